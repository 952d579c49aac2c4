// A block of data stored at the end of another disk file, behind the host's own content, read
// and written as a file of its own. The block is followed by a trailer: its u32 length and a
// 16-byte signature; only the last block, whose trailer ends the host file, is reachable.
#pragma once

#include "KvFile2/KvWin32File.h"

KV_DECLARE_GUID(CLSID_KvEmbeddedFile);

constexpr DWORD kKvEmbeddedTrailerSize = 20;
// {ED723A80-BFF3-11D2-808B-000000000000} in memory order.
extern const BYTE kKvEmbeddedSignature[16];

class KvEmbeddedFile : public KvFileBase, public virtual IKvFileRead, public virtual IKvFileStreamWrite {
public:
    KvEmbeddedFile() = default;
    explicit KvEmbeddedFile(const char* path) { SetName(path); }
    ~KvEmbeddedFile() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // Reading takes the window from the trailer; writing starts an empty window where a new
    // block begins (over the old signature, or at the end of a host without one).
    bool Open(DWORD flags) override;
    // The last close of a writing open writes the window's length and the signature behind it.
    // Where a write of the block or of its trailer failed, the host is put back as it was (its
    // size, and its earlier block's signature) and GetCloseError says why.
    void Close() override;
    IKvFile* Duplicate() override;
    // The whole host file's size.
    DWORD GetSize(bool flag) override { return KvFileBase::GetSize(flag); }

    bool Seek(LONG offset, DWORD origin) override;
    DWORD GetPosition() override;
    bool Read(void* buffer, DWORD size, DWORD* got) override;
    bool ReadExact(void* buffer, DWORD size) override;
    bool Write(const void* buffer, DWORD size, DWORD* written) override;

    void SetErrorHandler(IKvFileErrorHandler* handler)
    {
        m_errorHandler = handler;
        if (m_host)
            m_host->SetErrorHandler(handler);
    }
    DWORD GetWindowOffset() const { return m_windowOffset; }
    DWORD GetWindowLength() const { return m_windowLength; }

private:
    KvInterfacePtr<KvWin32File> m_host;
    IKvFileErrorHandler* m_errorHandler = nullptr;
    DWORD m_windowOffset = 0;
    DWORD m_windowLength = 0;
    DWORD m_hostSize = 0;     // of a writing open, before its block
    bool m_hadTrailer = false;
    DWORD m_writeError = 0;   // the first failed write's code
};

// True when the bytes end with a trailer; *length is then the block's stated length, checked
// against the bytes before the trailer.
bool KvFindEmbeddedTrailer(const BYTE* tail, DWORD tailSize, DWORD hostSize, DWORD* length);
