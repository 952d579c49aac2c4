// Folders of records inside a stream. Each record is a u32 header H and H & 0x3FFFFFFF bytes of
// content: bit 31 set marks the folder's body; otherwise the content is a nested entry, which
// begins with its name unless bit 30 is set. Every content operation goes to the innermost open
// entry first.
#pragma once

#include "KvFile2/KvFileStream.h"

#include <string>

constexpr DWORD kKvFolderBodyBit = 0x80000000u;
constexpr DWORD kKvFolderNoNameBit = 0x40000000u;
constexpr DWORD kKvFolderLengthMask = 0x3FFFFFFFu;

class KvFolder {
public:
    virtual ~KvFolder() = default;
    virtual void Flush() = 0;
    virtual void Write(const void* buffer, DWORD size) = 0;
    virtual void Read(void* buffer, DWORD size, DWORD* got) = 0;
    virtual bool FindFirstEntry(void* name, DWORD nameLength) = 0;
    virtual bool FindNextEntry(void* name, DWORD nameLength) = 0;
    virtual void OpenEntry(const void* name, DWORD nameLength, bool write, bool inMemory, bool seekToBody) = 0;
    // False when this folder itself had no entry open.
    virtual bool CloseEntry() = 0;
    virtual void GetBodySize(DWORD* size) = 0;
    virtual void GetSize(DWORD* size) { GetBodySize(size); }
    virtual bool Seek(LONG offset, DWORD origin) = 0;
    virtual DWORD GetPosition() { return 0xFFFFFFFFu; }
    virtual bool Reserved12(DWORD) { return false; }
    virtual DWORD Reserved13() { return 0; }
};

class KvFileFolder : public KvFolder {
public:
    // Takes over the stream, which stands at the folder's first record, and clones it as the
    // cursor that walks or writes the records.
    explicit KvFileFolder(KvFileStream* stream);
    ~KvFileFolder() override;
    KvFileFolder(const KvFileFolder&) = delete;
    KvFileFolder& operator=(const KvFileFolder&) = delete;

    void Write(const void*, DWORD) override {}
    void Read(void*, DWORD, DWORD* got) override { *got = 0; }
    bool FindFirstEntry(void*, DWORD) override { return false; }
    bool FindNextEntry(void*, DWORD) override { return false; }
    virtual void SeekToBody(DWORD unused) = 0;

protected:
    KvFolder* m_child = nullptr;
    KvFileStream* m_stream;
    KvFileStream* m_cursor = nullptr;
};

// Reads a folder of length F from a stream: finds entries by name in file order, opens them as
// nested readers, and reads, overwrites or seeks within the body.
class KvFileFolderRead : public KvFileFolder {
public:
    KvFileFolderRead(KvFileStream* stream, DWORD length);
    ~KvFileFolderRead() override;

    void Flush() override;
    void Write(const void* buffer, DWORD size) override;
    void Read(void* buffer, DWORD size, DWORD* got) override;
    bool FindFirstEntry(void* name, DWORD nameLength) override;
    bool FindNextEntry(void* name, DWORD nameLength) override;
    void OpenEntry(const void* name, DWORD nameLength, bool write, bool inMemory, bool seekToBody) override;
    bool CloseEntry() override;
    void GetBodySize(DWORD* size) override;
    void GetSize(DWORD* size) override;
    bool Seek(LONG offset, DWORD origin) override;
    DWORD GetPosition() override { return m_bodyPosition; }
    void SeekToBody(DWORD unused) override;

private:
    bool ReadExact(KvFileStream* stream, void* buffer, DWORD size);

    DWORD m_length;
    DWORD m_scanPosition = 0;
    DWORD m_bodyPosition = 0;
    DWORD m_bodyLength = 0;
    KvFileStream* m_bodyStream = nullptr;
    KvFileStream* m_enumStream = nullptr;
    DWORD m_enumPosition = 0;
};

class KvFileFolderWriteBase : public KvFileFolder {
public:
    explicit KvFileFolderWriteBase(KvFileStream* stream) : KvFileFolder(stream) {}
    // Bytes the folder occupies in its stream so far.
    virtual DWORD GetLength() = 0;
};

// Writes a folder: entries with back-patched headers, and one body, gathered in memory (the
// default) or written straight through behind a header with a declared length.
class KvFileFolderWrite : public KvFileFolderWriteBase {
public:
    explicit KvFileFolderWrite(KvFileStream* stream) : KvFileFolderWriteBase(stream) {}
    ~KvFileFolderWrite() override;

    void Flush() override;
    void Write(const void* buffer, DWORD size) override;
    void OpenEntry(const void* name, DWORD nameLength, bool write, bool inMemory, bool seekToBody) override;
    bool CloseEntry() override;
    void GetBodySize(DWORD* size) override;
    bool Seek(LONG offset, DWORD origin) override;
    DWORD GetPosition() override { return m_bodyFlushed ? 1 : 0; }
    void SeekToBody(DWORD) override {}
    DWORD GetLength() override;
    virtual void FlushBody();

    void SetBodyLength(DWORD length);
    void SetErrorHandler(IKvFileErrorHandler* handler) { m_errorHandler = handler; }
    KvFileStream* GetStream() const { return m_stream; }
    // Writes every byte, retrying through the error handler; throws when it cannot.
    void WriteAll(KvFileStream* stream, const void* buffer, DWORD size);

private:
    IKvFileErrorHandler* m_errorHandler = nullptr;
    bool m_bodyFlushed = false;
    DWORD m_bytesWritten = 0;
    DWORD m_bodyBytes = 0;
    DWORD m_childNameLength = 0;
    BYTE* m_body = nullptr;
    DWORD m_bodyUsed = 0;
    DWORD m_bodyCapacity = 0;
    bool m_buffered = true;
    DWORD m_declaredLength = 0xFFFFFFFFu;
    bool m_bodyHeaderWritten = false;
};

// The path of an entry named `name` inside `folder`, for tools that unpack archives: names come
// from the file, so a name that could lead out of the folder is refused (empty, absolute, a
// drive letter, a ".." or "." part, an empty part, backslashes, control characters).
bool KvArchiveMemberPath(const std::string& folder, const void* name, DWORD length, std::string* path);
