/*
 * Serves reads, seeks and writes from one byte vector, with m_position as the cursor they share.
 * The outermost open rewinds it, while nested opens only count. A read at the end succeeds with
 * zero bytes, but a write cut short by the limit reports failure.
 */
#include "KvFile2/KvMemoryFile.h"

#include <algorithm>
#include <cstring>
#include <new>

bool KvMemoryFile::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerFileInterfaces(this, iid, out))
        return true;
    if (KvAnswerInterface<IKvFile>(this, iid, IID_IKvFile, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

bool KvMemoryFile::Open(DWORD flags)
{
    if (m_openCount++ == 0) {
        m_position = 0;
        if (flags & KV_FILE_CREATE)
            m_bytes.clear();
    }
    return true;
}

void KvMemoryFile::Close()
{
    if (m_openCount > 0)
        --m_openCount;
}

IKvFile* KvMemoryFile::Duplicate()
{
    return new (std::nothrow) KvMemoryFile(m_bytes.data(), m_bytes.size());
}

bool KvMemoryFile::Seek(LONG offset, DWORD origin)
{
    long long base = origin == KV_SEEK_BEGIN ? 0 : origin == KV_SEEK_END ? (long long)m_bytes.size() : m_position;
    long long target = base + offset;
    // Worked out in 64 bits so that a sum outside the DWORD range is seen; a refused seek leaves
    // the position alone.
    if (target < 0 || target > 0xFFFFFFFFll)
        return false;
    m_position = (DWORD)target;
    return true;
}

bool KvMemoryFile::Read(void* buffer, DWORD size, DWORD* got)
{
    DWORD n = 0;
    // The position may lie beyond the end, where the unsigned subtraction would wrap.
    if (m_position < m_bytes.size())
        n = (DWORD)std::min<size_t>(size, m_bytes.size() - m_position);
    if (n)
        memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    if (got)
        *got = n;
    return true;
}

bool KvMemoryFile::ReadExact(void* buffer, DWORD size)
{
    return KvReadExactly(this, buffer, size);
}

bool KvMemoryFile::Write(const void* buffer, DWORD size, DWORD* written)
{
    unsigned long long end = (unsigned long long)m_position + size;
    DWORD n = size;
    // With limit 10, position 8 and size 5, n becomes 2: two bytes are stored and reported, and
    // the result is false.
    if (end > m_writeLimit)
        n = m_position >= m_writeLimit ? 0 : m_writeLimit - m_position;
    if (n) {
        if (m_position + n > m_bytes.size())
            m_bytes.resize(m_position + n);
        memcpy(m_bytes.data() + m_position, buffer, n);
        m_position += n;
    }
    if (written)
        *written = n;
    return n == size;
}
