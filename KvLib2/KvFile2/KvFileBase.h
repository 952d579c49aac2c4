// The part every disk-like file shares: the name, the open count and the size.
#pragma once

#include "KvFile2/KvFileInterfaces.h"

#include <new>
#include <string>

class KvFileBase : public virtual IKvFileExternal, public virtual IKvFile, public virtual KvUnknown {
public:
    KvFileBase() = default;
    ~KvFileBase() override;
    KvFileBase(const KvFileBase&) = delete;
    KvFileBase& operator=(const KvFileBase&) = delete;

    bool QueryInterface(const GUID& iid, void** out) override;

    // Opens and closes the file once to learn its size when it is not known yet.
    DWORD GetSize(bool flag) override;

    void GetName(KvString* out) override;
    // Ignored while the file is open; an empty path leaves the file unnamed.
    void SetName(const char* path) override;
    DWORD GetModifiedTime() override;
    bool Exists() override;
    bool IsSameFile(IKvFile* other) override;

    const char* GetPath() const { return m_path; }
    bool HasName() const { return m_path != nullptr; }
    DWORD GetOpenCount() const { return m_openCount; }
    DWORD GetOpenFlags() const { return m_openFlags; }
    // The name as a path of this system (backslashes turned, case resolved as Windows would).
    std::string GetNativePath() const;
    // For a file class that writes when it closes: the system's error code (errno) of the last
    // close whose writing failed, 0 when it wrote everything or had nothing to write.
    DWORD GetCloseError() const { return m_closeError; }

protected:
    char* m_path = nullptr;
    DWORD m_pathLength = 0;
    DWORD m_openFlags = 0;
    DWORD m_openCount = 0;
    DWORD m_size = 0;
    DWORD m_closeError = 0;
};

// A new, closed file of the class named by the path, for Duplicate; null when out of memory.
template <class T>
T* KvNewNamedFile(const char* path)
{
    T* file = new (std::nothrow) T;
    if (file)
        file->SetName(path);
    return file;
}

// The file status of a path of the library's form; false when it cannot be read.
bool KvFileStat(const char* path, struct stat* status);
