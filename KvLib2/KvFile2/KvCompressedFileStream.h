// Block-compressed streams: a u32 uncompressed length, an optional block index record ("ID"),
// then one length-prefixed record per block, stored ("NC") or as a codec block ("QH"). The
// reader serves any position from one decoded block at a time; the writer gathers written
// bytes into blocks and commits each as a record.
#pragma once

#include "KvFile2/KvFileStream.h"

#include <vector>

// Block size of each compression level 0 to 9; level 0 stores every block.
DWORD KvCompressionBlockSize(DWORD level);

class KvCompressedFileStreamRead : public KvFileStream {
public:
    // A block larger than this is taken for a damaged stream: no writer makes one, and a lying
    // size must not make the reader reserve gigabytes.
    static constexpr DWORD kMaxBlockSize = 256u << 20;

    // `total` is the length of the stored stream in the source, header included.
    KvCompressedFileStreamRead(KvFileStream* source, bool ownsSource, DWORD total);
    ~KvCompressedFileStreamRead() override;

    bool Read(void* buffer, DWORD size, DWORD* got, bool preferArrived) override;
    bool Write(const void*, DWORD, DWORD* written) override
    {
        *written = 0;
        return false;
    }
    bool Clone(KvFileStream** out) override;

    DWORD GetUncompressedLength() const { return m_uncompressedLength; }
    // Reads the next record; false at the end of the stream or on a damaged record.
    bool ReadNextBlock();

private:
    bool ReadSource(std::vector<BYTE>& into, DWORD size);

    std::vector<BYTE> m_block;
    std::vector<BYTE> m_record;  // the record being read, kept for its capacity
    DWORD m_blockLength = 0;
    DWORD m_blockStart = 0;
    DWORD m_total;
    DWORD m_consumed = 0;
    KvFileStream* m_source;
    bool m_ownsSource;
    DWORD m_uncompressedLength = 0;
    DWORD m_base = 0;
    std::vector<DWORD> m_index;
    DWORD m_indexBlockSize = 0;
};

class KvCompressedFileStreamWrite : public KvFileStream {
public:
    // Writes the header (a u32 0 until Finish) at once. In block mode every full block is
    // committed; otherwise everything is kept in one buffer and committed as one block.
    KvCompressedFileStreamWrite(KvFileStream* destination, bool ownsDestination, DWORD level,
                                IKvFileErrorHandler* errorHandler, bool blockMode);
    // Does not finish the stream: the owner calls Finish first.
    ~KvCompressedFileStreamWrite() override;

    // Writes an index record sized for `expectedLength` bytes right after the header; must come
    // before the first block is committed.
    void EnableIndex(DWORD expectedLength);

    bool Read(void*, DWORD, DWORD* got, bool) override
    {
        *got = 0;
        return false;
    }
    // Always true: failures of the destination throw.
    bool Write(const void* buffer, DWORD size, DWORD* written) override;
    // In block mode the position must stay within the current block.
    bool Seek(LONG offset, DWORD origin) override;
    bool Clone(KvFileStream** out) override;
    // Commits the last block, writes the header and the index, and lets go of the destination.
    void Finish() override;
    DWORD GetLength() override { return m_written; }

    bool CommitBlock();

private:
    static int CompressProgress(DWORD consumed, DWORD produced);
    void WriteRaw(const void* buffer, DWORD size);
    void WriteU32(DWORD value);
    std::vector<BYTE> IndexRecord() const;

    std::vector<BYTE> m_buffer;
    DWORD m_blockStart = 0;
    DWORD m_buffered = 0;
    KvFileStream* m_destination;
    bool m_ownsDestination;
    DWORD m_level;
    DWORD m_written = 0;
    DWORD m_nextRecord = 0;
    bool m_blockMode;
    DWORD m_committed = 0;
    DWORD m_blockSize;
    bool m_compress;
    DWORD m_headerPosition = 0;
    DWORD m_total = 0;
    IKvFileErrorHandler* m_errorHandler;
    bool m_cancelled = false;
    std::vector<DWORD> m_index;
    DWORD m_indexFill = 0;
};
