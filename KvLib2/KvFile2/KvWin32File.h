// The disk file: a KvFileBase over one POSIX file descriptor, readable, writable and seekable,
// with the Windows share modes of its open flags kept between the opens of this process.
#pragma once

#include "KvFile2/KvFileBase.h"
#include "platform/win32/KvWinKernel.h"

KV_DECLARE_GUID(CLSID_KvWin32File);

class KvWin32File : public KvFileBase, public virtual IKvFileRead, public virtual IKvFileStreamWrite {
public:
    KvWin32File() = default;
    explicit KvWin32File(const char* path) { SetName(path); }
    ~KvWin32File() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    bool Open(DWORD flags) override;
    void Close() override;
    IKvFile* Duplicate() override;
    DWORD GetSize(bool flag) override { return KvFileBase::GetSize(flag); }

    // Origins 0, 1, 2 are start, current, end; any other is taken as current. 32-bit offsets.
    bool Seek(LONG offset, DWORD origin) override;
    // 0xFFFFFFFF while closed.
    DWORD GetPosition() override;
    bool Read(void* buffer, DWORD size, DWORD* got) override;
    bool ReadExact(void* buffer, DWORD size) override;
    // Retries through the error handler; without one a failed or short write answers false.
    bool Write(const void* buffer, DWORD size, DWORD* written) override;

    // The times of the open file (see KvGetFileTime / KvSetFileTime); false while closed.
    bool GetFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
    bool SetFileTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

    void SetErrorHandler(IKvFileErrorHandler* handler) { m_errorHandler = handler; }
    int GetDescriptor() const { return m_fd; }

private:
    void CloseDescriptor();

    int m_fd = -1;
    IKvFileErrorHandler* m_errorHandler = nullptr;
    unsigned long long m_shareKey[2] = {0, 0};  // device and inode while open
};

IKvUnknown* KvCreateWin32File(LONG_PTR arg);
