// An image file presented through the file interfaces as the bytes of a packed DIB: opening
// decodes a BMP or PNG file into memory, and reads return the header, the colour table and the
// pixel rows of the decoded picture.
#pragma once

#include "KvFile2/KvFileBase.h"
#include "KvUtil2/KvCriticalSection.h"

#include <vector>

KV_DECLARE_GUID(CLSID_KvImageFile);

// Decodes one image file into packed DIB bytes, with optional process-wide progress callbacks.
class KvImageFileDecoder {
public:
    typedef void (*BeginCallback)(const char* path);
    typedef void (*ProgressCallback)(int percent);
    typedef void (*EndCallback)();

    KvImageFileDecoder();
    // By extension (any case), of a format whose table row decodes whole files (BMP, PNG); false
    // for others and on any decoding failure, GetError then saying why for either format:
    // kKvBmpCannotOpen (missing, empty, no regular file), kKvBmpBadFile (damaged, cut short).
    bool Load(const char* path);

    const std::vector<BYTE>& GetDib() const { return m_dib; }
    int GetError() const { return m_error; }
    LONG GetColourKey() const { return m_colourKey; }
    bool HasAlpha() const { return m_alpha; }

    static void SetCallbacks(BeginCallback begin, ProgressCallback progress, EndCallback end);
    // Answers whether a load is running and, when one is, asks it to stop.
    static bool RequestCancel();

private:
    std::vector<BYTE> m_dib;
    int m_error = 0;
    LONG m_colourKey = -1;
    bool m_alpha = false;
};

class KvImageFile : public KvFileBase, public virtual IKvFileRead {
public:
    ~KvImageFile() override;
    bool QueryInterface(const GUID& iid, void** out) override;

    bool Open(DWORD flags) override;
    void Close() override;
    IKvFile* Duplicate() override;
    DWORD GetSize(bool flag) override { return KvFileBase::GetSize(flag); }

    bool Read(void* buffer, DWORD size, DWORD* got) override;
    bool ReadExact(void* buffer, DWORD size) override;
    // The new position must lie in [0, size).
    bool Seek(LONG offset, DWORD origin) override;
    DWORD GetPosition() override { return m_position; }

    LONG GetColourKey() const { return m_colourKey; }
    bool HasAlpha() const { return m_alpha; }

private:
    DWORD m_position = 0;
    KvImageFileDecoder* m_decoder = nullptr;
    LONG m_colourKey = -1;
    KvCriticalSection m_lock;
    bool m_alpha = false;
};
