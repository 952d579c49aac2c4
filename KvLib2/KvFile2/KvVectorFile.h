// The vector data file: one serialised polyline block held in memory, loaded from disk (a u32
// length, then the block) by a reading open and saved by the last close of a writing open.
// The block converts to and from a polyline holder through the file's read and write slots.
//
// Block layout (little-endian): u32 value, u32 count A, u32 count B, u32 point count P, u32
// range count Q, u8 flag, A bytes, B bytes, P 10-byte point entries, Q 8-byte range entries.
#pragma once

#include "KvFile2/KvFileBase.h"
#include "KvUtil2/KvCriticalSection.h"

#include <vector>

KV_DECLARE_GUID(CLSID_KvVectorFile);
KV_DECLARE_GUID(IID_IKvVectorFile);

constexpr DWORD kKvVectorBlockHeaderSize = 21;
constexpr DWORD kKvVectorPointEntrySize = 10;
constexpr DWORD kKvVectorRangeEntrySize = 8;

// The header of a polyline block. The counts A and B are single bytes here although the block
// stores them in 32 bits: only their low byte is read back.
struct KvVectorBlockHeader {
    bool flag = false;
    BYTE firstLength = 0;
    BYTE secondLength = 0;
    DWORD pointCount = 0;
    DWORD rangeCount = 0;
    LONG value = 1;
};

// What a vector data file reads a block into and serialises a block from. The vector library's
// polyline data set implements it; the file library knows nothing of polygons.
class IKvVectorDataHolder {
public:
    // The header with its two byte strings (firstLength and secondLength bytes).
    virtual void SetHeader(const KvVectorBlockHeader& header, const BYTE* first, const BYTE* second) = 0;
    virtual void SetPoints(const BYTE* bytes, DWORD size) = 0;
    virtual void SetRanges(const BYTE* bytes, DWORD size) = 0;
    virtual KvVectorBlockHeader GetHeader() const = 0;
    virtual const BYTE* GetFirst() const = 0;
    virtual const BYTE* GetSecond() const = 0;
    // pointCount x 10 and rangeCount x 8 bytes; null when there are none.
    virtual const BYTE* GetPoints() const = 0;
    virtual const BYTE* GetRanges() const = 0;

protected:
    ~IKvVectorDataHolder() = default;
};

// A plain holder: the header, the two strings and the entries as bytes, for callers that need
// no polygons (tools, tests).
class KvVectorDataBlock : public IKvVectorDataHolder {
public:
    void SetHeader(const KvVectorBlockHeader& h, const BYTE* a, const BYTE* b) override
    {
        header = h;
        first.assign(a, a + h.firstLength);
        second.assign(b, b + h.secondLength);
    }
    void SetPoints(const BYTE* bytes, DWORD size) override { points.assign(bytes, bytes + size); }
    void SetRanges(const BYTE* bytes, DWORD size) override { ranges.assign(bytes, bytes + size); }
    KvVectorBlockHeader GetHeader() const override { return header; }
    const BYTE* GetFirst() const override { return first.data(); }
    const BYTE* GetSecond() const override { return second.data(); }
    const BYTE* GetPoints() const override { return points.data(); }
    const BYTE* GetRanges() const override { return ranges.data(); }

    KvVectorBlockHeader header;
    std::vector<BYTE> first, second, points, ranges;
};

class IKvVectorFile : public virtual IKvUnknown {
public:
    // Fills the header from the block and answers 21, the offset of the block's variable part;
    // answers 0 and leaves the header alone when there is no complete block header.
    virtual DWORD GetHeader(KvVectorBlockHeader* header) = 0;

protected:
    ~IKvVectorFile() = default;
};

class KvVectorFile : public KvFileBase,
                     public virtual IKvFileRead,
                     public virtual IKvFileStreamWrite,
                     public virtual IKvVectorFile {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    // Flags must be exactly read (loads the file) or write (starts an empty block).
    bool Open(DWORD flags) override;
    // The last close of a writing open saves the block, replacing the file whole or not at all:
    // a save that fails keeps the file that was there and says why in GetCloseError.
    void Close() override;
    IKvFile* Duplicate() override;
    DWORD GetSize(bool flag) override { return KvFileBase::GetSize(flag); }

    // `buffer` is an IKvVectorDataHolder: its data replaces the block. True when serialised.
    bool Write(const void* buffer, DWORD size, DWORD* written) override;
    // `buffer` is an IKvVectorDataHolder that receives the block; parts of the block that the
    // block does not hold whole are not copied. True when a block was there to read.
    bool Read(void* buffer, DWORD size, DWORD* got) override;
    bool ReadExact(void* buffer, DWORD size) override;
    bool Seek(LONG, DWORD) override { return false; }
    DWORD GetPosition() override { return m_position; }
    DWORD GetHeader(KvVectorBlockHeader* header) override;

    const std::vector<BYTE>& GetBlock() const { return m_block; }
    // The same conversion for a block that is already in memory.
    static bool ReadBlock(const BYTE* block, size_t size, IKvVectorDataHolder* holder);
    static bool ParseHeader(const BYTE* block, size_t size, KvVectorBlockHeader* header);

private:
    bool Load();
    bool Save();

    KvCriticalSection m_lock;
    std::vector<BYTE> m_block;
    bool m_writing = false;
    DWORD m_position = 0;
};
