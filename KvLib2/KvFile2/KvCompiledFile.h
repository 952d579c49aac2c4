// The folder archive: one file of numbered members, each a folder of records stored plainly or
// as one block-compressed stream, found through an offset table in the header and confirmed by
// a key stored in front of it. Writing appends member records to a data file; Save then writes
// the finished archive (header, table, data).
#pragma once

#include "KvFile2/KvFileInterfaces.h"
#include "KvFile2/KvFolder.h"

#include <vector>

KV_DECLARE_GUID(CLSID_KvCompiledFile);
KV_DECLARE_GUID(IID_IKvCompiledFile);

// The type tag of template vector pictures: the bytes "qzmc".
constexpr DWORD kKvTypeTagTemplateVector = 0x636D7A71u;
constexpr DWORD kKvArrayEmptySlot = 0xFFFFFFFFu;

// Progress of Save and CopyMember; a zero answer cancels a copy.
class IKvFileProgress {
public:
    virtual LONG OnProgress(LONG percent) = 0;

protected:
    ~IKvFileProgress() = default;
};

class KvFolderFile {
public:
    virtual ~KvFolderFile() = default;
    virtual bool Open(bool create, bool write) = 0;
    virtual void Close() = 0;
    virtual void Write(const void* buffer, DWORD size) = 0;
    virtual void ReadExact(void* buffer, DWORD size) = 0;
    virtual void Read(void* buffer, DWORD size, DWORD* got) = 0;
    virtual void OpenMember(const void* key, DWORD keyLength, bool write, bool inMemory, bool seekToBody) = 0;
    virtual void CloseMember() = 0;
    virtual bool FindFirstMember(void* key, DWORD keyLength) = 0;
    virtual bool FindNextMember(void* key, DWORD keyLength) = 0;
    virtual bool IsReady() = 0;
    virtual DWORD GetHeaderValue() = 0;
    virtual void GetBodySize(DWORD* size) = 0;
    virtual bool Seek(LONG offset, DWORD origin) = 0;
    virtual void IncrementCounter() = 0;
    virtual DWORD GetCounter() = 0;
    virtual bool IsMemberAvailable(DWORD index) = 0;
};

class IKvCompiledFile : public virtual IKvUnknown {
public:
    virtual void Init(IKvFile* file, DWORD headerValue, DWORD typeTag) = 0;
    virtual bool OpenEx(bool create, bool write, bool streaming) = 0;
    virtual bool Open(bool create, bool write) = 0;
    virtual void Close() = 0;
    virtual void ReadExact(void* buffer, DWORD size) = 0;
    virtual void Read(void* buffer, DWORD size, DWORD* got) = 0;
    virtual void OpenMember(const void* key, DWORD keyLength, bool write, bool inMemory, bool seekToBody) = 0;
    virtual void CloseMember() = 0;
    virtual void GetBodySize(DWORD* size) = 0;

protected:
    ~IKvCompiledFile() = default;
};

class KvCompiledFile : public virtual KvUnknown, public KvFolderFile, public virtual IKvCompiledFile {
public:
    // A member index above this is refused: the table grows to the index written, and a stray
    // index must not reserve gigabytes.
    static constexpr DWORD kMaxMemberIndex = (1u << 24) - 1;

    KvCompiledFile();
    KvCompiledFile(IKvFile* file, DWORD headerValue, DWORD typeTag);
    // Shares the other archive's file, type tag and header value; starts closed.
    explicit KvCompiledFile(KvCompiledFile* other);
    ~KvCompiledFile() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    void Init(IKvFile* file, DWORD headerValue, DWORD typeTag) override;
    bool OpenEx(bool create, bool write, bool streaming) override;
    bool Open(bool create, bool write) override { return OpenEx(create, write, false); }
    void Close() override;
    void Write(const void* buffer, DWORD size) override;
    void ReadExact(void* buffer, DWORD size) override;
    void Read(void* buffer, DWORD size, DWORD* got) override;
    void OpenMember(const void* key, DWORD keyLength, bool write, bool inMemory, bool seekToBody) override;
    void CloseMember() override;
    bool FindFirstMember(void* key, DWORD keyLength) override;
    bool FindNextMember(void* key, DWORD keyLength) override;
    bool IsReady() override { return true; }
    DWORD GetHeaderValue() override { return m_headerValue; }
    void GetBodySize(DWORD* size) override;
    bool Seek(LONG offset, DWORD origin) override;
    void IncrementCounter() override { ++m_counter; }
    DWORD GetCounter() override { return m_counter; }
    bool IsMemberAvailable(DWORD index) override;

    virtual void OpenMemberOfKind(const void* key, DWORD keyLength, bool write, bool inMemory, bool seekToBody,
                                  bool compressed);
    virtual void GetMemberSize(DWORD* size);

    void SetErrorHandler(IKvFileErrorHandler* handler) { m_errorHandler = handler; }
    void SetCompression(LONG level, LONG option);
    void ClearCompression()
    {
        m_compressionLevel = 0;
        m_compressionOption = 0;
    }
    void SetCompressionOption(LONG option) { m_compressionOption = option; }
    void BeginMemberBody(DWORD length, IKvFileStreamProgress* hook);
    // Writes the finished archive to archivePath from the data file at dataPath. The archive is
    // written under a temporary name and renamed over archivePath only when every byte is out,
    // so a failure leaves any older archive of that name untouched.
    bool Save(const char* archivePath, const char* dataPath, IKvFileErrorHandler* errorHandler,
              IKvFileProgress* progress);
    DWORD CopyMember(KvCompiledFile* source, DWORD sourceIndex, DWORD destinationIndex, DWORD unused,
                     IKvFileProgress* progress);
    DWORD GetDownloadState(bool* finished);
    // File position where the member after `index` begins; 0 when none follows.
    DWORD GetMemberEnd(DWORD index);

    bool IsOpen() const { return m_open; }
    bool HasWriteFailed() const { return m_writeFailed; }
    DWORD GetTableCount() const { return m_count; }
    const std::vector<DWORD>& GetTable() const { return m_table; }
    bool IsCompressedKind() const { return m_kind == 1; }

private:
    // IKvFileRead and IKvFileSeek of the archive: their operations share names with the folder
    // operations but answer bool, so they live on a part that shares the archive's count.
    class Reader : public virtual IKvFileRead {
    public:
        explicit Reader(KvCompiledFile* owner) : m_owner(owner) {}
        bool QueryInterface(const GUID& iid, void** out) override { return m_owner->QueryInterface(iid, out); }
        LONG AddRef() override { return m_owner->AddRef(); }
        LONG Release() override { return m_owner->Release(); }
        LONG Reserved2() override { return m_owner->Reserved2(); }
        void Reserved3(LONG v) override { m_owner->Reserved3(v); }
        bool ReadExact(void* buffer, DWORD size) override;
        bool Read(void* buffer, DWORD size, DWORD* got) override;
        bool Seek(LONG offset, DWORD origin) override { return m_owner->Seek(offset, origin); }
        DWORD GetPosition() override;

    private:
        KvCompiledFile* m_owner;
    };

    void Reset();
    void FailOpen();
    unsigned long long DataStart() const { return 28ull + 4ull * m_count; }
    void GrowTable(DWORD index);
    bool ReadMain(void* buffer, DWORD size, bool streaming);
    bool EnumerationStep(void* key, DWORD keyLength);
    IKvFile* ReadFrom() const { return m_whole ? m_whole : m_file; }
    void TakeWhole();
    void DropWhole();

    KvFolder* m_member = nullptr;
    bool m_writeMode = false;
    bool m_open = false;
    IKvFile* m_file = nullptr;
    // A small archive open for reading, read whole at its open: its records are then read from
    // memory rather than by a seek and a read of the file each.
    IKvFile* m_whole = nullptr;
    KvFileStream* m_mainStream = nullptr;
    KvFileStream* m_enumStream = nullptr;
    DWORD m_keyLength = 0;
    DWORD m_headerValue = 0;
    IKvFileErrorHandler* m_errorHandler = nullptr;
    bool m_writeFailed = false;
    std::vector<DWORD> m_table;  // its size is the capacity while writing
    DWORD m_count = 0;
    DWORD m_counter = 0;
    DWORD m_typeTag = 0;
    BYTE m_kind = 0;
    LONG m_compressionLevel = 6;
    LONG m_compressionOption = 0;
    Reader m_reader{this};
};
