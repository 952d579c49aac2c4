/*
 * Keeps a disk file's name, asks the system for its status and compares two files by name, size
 * and time. The name is stored as given and turned into a native path for each status call. The
 * size is learned through the derived class's Open, which is expected to fill m_size.
 */
#include "KvFile2/KvFileBase.h"

#include "platform/win32/KvWinPath.h"

#include <cstring>
#include <sys/stat.h>

bool KvFileStat(const char* path, struct stat* status)
{
    if (!path || !*path)
        return false;
    return stat(KvOpenablePath(path).c_str(), status) == 0;
}

KvFileBase::~KvFileBase()
{
    delete[] m_path;
}

bool KvFileBase::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvFileExternal>(this, iid, IID_IKvFileExternal, out))
        return true;
    if (KvAnswerInterface<IKvFile>(this, iid, IID_IKvFile, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

DWORD KvFileBase::GetSize(bool)
{
    // Zero stands for a size not known yet, so an empty file is opened again on each call.
    if (m_size == 0 && Open(KV_FILE_READ))
        Close();
    return m_size;
}

void KvFileBase::GetName(KvString* out)
{
    *out = m_path ? m_path : "";
}

void KvFileBase::SetName(const char* path)
{
    if (m_openCount > 0)
        return;
    delete[] m_path;
    m_path = nullptr;
    m_pathLength = 0;
    if (path && *path) {
        m_pathLength = (DWORD)strlen(path);
        m_path = new char[m_pathLength + 1];
        memcpy(m_path, path, m_pathLength + 1);
    }
}

std::string KvFileBase::GetNativePath() const
{
    return m_path ? KvOpenablePath(m_path) : std::string();
}

DWORD KvFileBase::GetModifiedTime()
{
    struct stat status;
    return KvFileStat(m_path, &status) ? (DWORD)status.st_mtime : 0;
}

bool KvFileBase::Exists()
{
    struct stat status;
    return KvFileStat(m_path, &status);
}

bool KvFileBase::IsSameFile(IKvFile* other)
{
    KvFileBase* base = other ? dynamic_cast<KvFileBase*>(other) : nullptr;
    // Names must match byte for byte: two spellings of one path count as different files.
    if (!base || !m_path || !base->m_path || strcmp(m_path, base->m_path) != 0)
        return false;
    if (!Exists())
        return false;
    return GetSize(false) == base->GetSize(false) && GetModifiedTime() == base->GetModifiedTime();
}
