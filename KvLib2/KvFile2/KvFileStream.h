// Byte streams over an IKvFile, each with a position of its own: every read and write first
// seeks the file to the stream's position, so several streams can share one open file. Streams
// are plain owned objects and hold no reference on their file.
#pragma once

#include "KvFile2/KvFileInterfaces.h"

// Told the bytes handled so far and the total set with the hook; supplied by the caller.
class IKvFileStreamProgress {
public:
    virtual void OnProgress(DWORD done, DWORD total) = 0;

protected:
    ~IKvFileStreamProgress() = default;
};

class KvFileStream {
public:
    KvFileStream() = default;
    explicit KvFileStream(IKvFile* file) : m_file(file) {}
    // Same file; starts (position and start) where the other stands; length 0, no hook.
    KvFileStream(const KvFileStream& other);
    KvFileStream& operator=(const KvFileStream&) = delete;
    virtual ~KvFileStream() = default;

    // With preferArrived, a streaming file is read from the bytes that have arrived first.
    virtual bool Read(void* buffer, DWORD size, DWORD* got, bool preferArrived);
    virtual bool Write(const void* buffer, DWORD size, DWORD* written);
    // Origin 0 from the start, 1 relative; from the end is not supported.
    virtual bool Seek(LONG offset, DWORD origin);
    virtual DWORD GetPosition() { return m_position; }
    virtual bool Clone(KvFileStream** out);
    virtual void Finish() {}
    virtual DWORD GetLength() { return m_length; }

    void SetProgressHook(IKvFileStreamProgress* hook, DWORD total)
    {
        m_progressHook = hook;
        m_progressTotal = total;
    }
    IKvFile* GetFile() const { return m_file; }

protected:
    DWORD m_position = 0;
    DWORD m_start = 0;
    IKvFile* m_file = nullptr;
    DWORD m_length = 0;
    IKvFileStreamProgress* m_progressHook = nullptr;
    DWORD m_progressTotal = 0;
};

// A read-only window of `limit` bytes beginning where its source stood when it was made,
// served from a buffer of at most 32768 bytes.
class KvMemoryFileStream : public KvFileStream {
public:
    static constexpr DWORD kBufferSize = 32768;

    KvMemoryFileStream(KvFileStream* source, DWORD limit);
    ~KvMemoryFileStream() override;

    bool Read(void* buffer, DWORD size, DWORD* got, bool preferArrived) override;
    bool Clone(KvFileStream** out) override;

private:
    explicit KvMemoryFileStream(KvMemoryFileStream* window);

    BYTE* m_buffer = nullptr;
    DWORD m_limit = 0;
    bool m_owner = true;
    KvFileStream* m_source = nullptr;  // owned clone of the source, or the window of a clone
    DWORD m_bufferedStart = 0;
    DWORD m_bufferedCount = 0;
    DWORD m_base = 0;
};

// A view of a master stream with a position of its own; the master is not owned.
class KvFileStreamSlave : public KvFileStream {
public:
    explicit KvFileStreamSlave(KvFileStream* master);

    bool Read(void* buffer, DWORD size, DWORD* got, bool preferArrived) override;
    bool Write(const void* buffer, DWORD size, DWORD* written) override;
    bool Clone(KvFileStream** out) override;

private:
    KvFileStreamSlave(KvFileStream* master, DWORD base) : m_master(master), m_base(base) {}

    KvFileStream* m_master;
    DWORD m_base;
};

// Writes every byte through the stream. A failed write asks the handler (true, last error) and a
// short one (false, 0); without a handler, or when it answers false, a failed write throws
// KvFileErrorException and a short one KvFileIncompleteWriteException.
void KvWriteAllOrThrow(KvFileStream* stream, const void* buffer, DWORD size, IKvFileErrorHandler* handler);
