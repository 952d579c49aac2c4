// The file library's interfaces. Every kind of file (disk, window inside another file, image,
// vector data, download, archive) is reached through these, so a reader never needs to know
// which kind it holds.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvString.h"

KV_DECLARE_GUID(IID_IKvFile);
KV_DECLARE_GUID(IID_IKvFileExternal);
KV_DECLARE_GUID(IID_IKvFileSeek);
KV_DECLARE_GUID(IID_IKvFileRead);
KV_DECLARE_GUID(IID_IKvFileStreamWrite);
KV_DECLARE_GUID(IID_IKvStreamingFile);

// Open flags of IKvFile::Open.
enum : DWORD {
    KV_FILE_READ = 0x01,
    KV_FILE_WRITE = 0x02,
    KV_FILE_CREATE = 0x04,      // make a new file, replacing an existing one
    KV_FILE_DENY_READ = 0x08,   // others may only write
    KV_FILE_DENY_WRITE = 0x10,  // others may only read; with 0x08 others may do neither
    KV_FILE_NO_WAIT = 0x20,     // internet files: do not wait for the download to begin
};

enum : DWORD {
    KV_SEEK_BEGIN = 0,
    KV_SEEK_CURRENT = 1,
    KV_SEEK_END = 2,
};

class IKvFile : public virtual IKvUnknown {
public:
    virtual bool Open(DWORD flags) = 0;
    virtual void Close() = 0;
    // A new, closed file naming the same file, with one reference for the caller.
    virtual IKvFile* Duplicate() = 0;
    // The flag is read by no file class; callers pass false.
    virtual DWORD GetSize(bool flag) = 0;

protected:
    ~IKvFile() = default;
};

class IKvFileExternal : public virtual IKvUnknown {
public:
    virtual void GetName(KvString* out) = 0;
    virtual void SetName(const char* path) = 0;
    // Seconds since 1 January 1970; 0 when the file's status cannot be read.
    virtual DWORD GetModifiedTime() = 0;
    virtual bool Exists() = 0;
    virtual bool IsSameFile(IKvFile* other) = 0;

protected:
    ~IKvFileExternal() = default;
};

class IKvFileSeek : public virtual IKvUnknown {
public:
    virtual bool Seek(LONG offset, DWORD origin) = 0;
    virtual DWORD GetPosition() = 0;

protected:
    ~IKvFileSeek() = default;
};

class IKvFileRead : public virtual IKvFileSeek {
public:
    // True only when all `size` bytes were read.
    virtual bool ReadExact(void* buffer, DWORD size) = 0;
    // False on a read error; true with fewer bytes at the end of the file.
    virtual bool Read(void* buffer, DWORD size, DWORD* got) = 0;

protected:
    ~IKvFileRead() = default;
};

class IKvFileStreamWrite : public virtual IKvFileSeek, public virtual IKvFile {
public:
    // True when all bytes were written; `written` counts what reached the file either way.
    virtual bool Write(const void* buffer, DWORD size, DWORD* written) = 0;

protected:
    ~IKvFileStreamWrite() = default;
};

class KvIEInternetFile;

// Supplied by the caller of a download; not reference counted.
class IKvStreamingFileCallback {
public:
    virtual void OnStart(KvIEInternetFile* file) = 0;
    virtual void OnComplete(KvIEInternetFile* file, bool success) = 0;
    // False cancels the download.
    virtual bool OnProgress(KvIEInternetFile* file, DWORD progress, DWORD maximum) = 0;
    virtual void OnDetach() = 0;
    virtual void OnAttach() = 0;

protected:
    ~IKvStreamingFileCallback() = default;
};

// Download states of IKvStreamingFile::GetState.
enum : DWORD {
    KV_DOWNLOAD_NOT_BEGUN = 0,
    KV_DOWNLOAD_RECEIVING = 1,
    KV_DOWNLOAD_COMPLETE = 2,
    KV_DOWNLOAD_FAILED = 3,
};

// A file whose bytes arrive over time.
class IKvStreamingFile : public virtual IKvFile {
public:
    // Reads only bytes that have arrived; never waits.
    virtual bool ReadAvailable(void* buffer, DWORD size, DWORD* got) = 0;
    // Origin 1 relative, anything else from the start; false beyond the bytes that arrived.
    virtual bool SeekAvailable(LONG offset, DWORD origin) = 0;
    virtual DWORD GetState() = 0;
    virtual DWORD GetAvailable() = 0;
    virtual void SetCallback(IKvStreamingFileCallback* callback) = 0;

protected:
    ~IKvStreamingFile() = default;
};

// Caller-supplied answer to a failed or short write: true asks the writer to try again.
// `failed` is true with the system's error code after a failed call, false with 0 after a
// call that wrote fewer bytes than asked.
class IKvFileErrorHandler {
public:
    virtual bool OnError(bool failed, DWORD code) = 0;

protected:
    ~IKvFileErrorHandler() = default;
};

// Answers the seek, read and stream-write interfaces of a file class that implements all three.
template <class C>
bool KvAnswerFileInterfaces(C* self, const GUID& iid, void** out)
{
    return KvAnswerInterface<IKvFileSeek>(static_cast<IKvFileRead*>(self), iid, IID_IKvFileSeek, out) ||
           KvAnswerInterface<IKvFileRead>(self, iid, IID_IKvFileRead, out) ||
           KvAnswerInterface<IKvFileStreamWrite>(self, iid, IID_IKvFileStreamWrite, out);
}

// The ReadExact of every file class: Read, and all `size` bytes came.
inline bool KvReadExactly(IKvFileRead* reader, void* buffer, DWORD size)
{
    DWORD got = 0;
    return reader->Read(buffer, size, &got) && got == size;
}

// Holds an interface asked of another object, released when it goes out of scope.
template <class I>
KvInterfacePtr<I> KvQuery(IKvUnknown* object, const GUID& iid)
{
    KvInterfacePtr<I> result;
    if (object)
        object->QueryInterface(iid, &result);
    return result;
}
