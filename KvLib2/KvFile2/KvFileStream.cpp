#include "KvFile2/KvFileStream.h"

#include "KvFile2/KvFileException.h"
#include "platform/win32/KvWinKernel.h"

#include <algorithm>
#include <cstring>
#include <new>

KvFileStream::KvFileStream(const KvFileStream& other)
    : m_position(other.m_position), m_start(other.m_position), m_file(other.m_file)
{
}

bool KvFileStream::Read(void* buffer, DWORD size, DWORD* got, bool preferArrived)
{
    *got = 0;
    if (size == 0)
        return true;
    if (preferArrived) {
        KvInterfacePtr<IKvStreamingFile> streaming = KvQuery<IKvStreamingFile>(m_file, IID_IKvStreamingFile);
        if (streaming && streaming->SeekAvailable((LONG)m_position, KV_SEEK_BEGIN) &&
            streaming->ReadAvailable(buffer, size, got)) {
            m_position += *got;
            m_length += *got;
            return true;
        }
        *got = 0;
    }
    KvInterfacePtr<IKvFileRead> reader = KvQuery<IKvFileRead>(m_file, IID_IKvFileRead);
    if (reader && reader->Seek((LONG)m_position, KV_SEEK_BEGIN) && reader->Read(buffer, size, got)) {
        m_position += *got;
        m_length += *got;
        return true;
    }
    return false;
}

bool KvFileStream::Write(const void* buffer, DWORD size, DWORD* written)
{
    *written = 0;
    KvInterfacePtr<IKvFileStreamWrite> writer = KvQuery<IKvFileStreamWrite>(m_file, IID_IKvFileStreamWrite);
    if (!writer || !writer->Seek((LONG)m_position, KV_SEEK_BEGIN))
        return false;
    bool ok = writer->Write(buffer, size, written);
    // Bytes that reached the file count even when the write stopped short, so that a retry
    // continues behind them.
    m_position += *written;
    if (m_position - m_start > m_length)
        m_length = m_position - m_start;
    if (!ok)
        return false;
    if (m_progressHook)
        m_progressHook->OnProgress(m_length, m_progressTotal);
    return true;
}

bool KvFileStream::Seek(LONG offset, DWORD origin)
{
    if (origin == KV_SEEK_BEGIN)
        m_position = (DWORD)offset;
    else if (origin == KV_SEEK_CURRENT)
        m_position += (DWORD)offset;
    else
        return false;
    return true;
}

bool KvFileStream::Clone(KvFileStream** out)
{
    *out = new (std::nothrow) KvFileStream(*this);
    return *out != nullptr;
}

KvMemoryFileStream::KvMemoryFileStream(KvFileStream* source, DWORD limit) : KvFileStream(*source), m_limit(limit)
{
    m_position = 0;
    m_start = 0;
    if (!source->Clone(&m_source))
        m_source = nullptr;
    m_base = m_source ? m_source->GetPosition() : 0;
}

KvMemoryFileStream::KvMemoryFileStream(KvMemoryFileStream* window)
    : KvFileStream(*window), m_limit(window->m_limit), m_owner(false), m_source(window), m_base(window->GetPosition())
{
    m_position = 0;
    m_start = 0;
}

KvMemoryFileStream::~KvMemoryFileStream()
{
    if (m_owner) {
        delete[] m_buffer;
        delete m_source;
    }
}

bool KvMemoryFileStream::Read(void* buffer, DWORD size, DWORD* got, bool preferArrived)
{
    *got = 0;
    if (!m_source)
        return true;
    if (!m_owner) {
        DWORD remembered = m_source->GetPosition();
        m_source->Seek((LONG)(m_position + m_base), KV_SEEK_BEGIN);
        bool ok = m_source->Read(buffer, size, got, preferArrived);
        m_source->Seek((LONG)remembered, KV_SEEK_BEGIN);
        if (ok)
            m_position += *got;
        return ok;
    }
    BYTE* out = (BYTE*)buffer;
    while (*got < size) {
        if (m_position >= m_bufferedStart && m_position - m_bufferedStart < m_bufferedCount) {
            DWORD n = std::min(size - *got, m_bufferedStart + m_bufferedCount - m_position);
            memcpy(out + *got, m_buffer + (m_position - m_bufferedStart), n);
            m_position += n;
            *got += n;
        }
        if (*got == size || m_position >= m_limit)
            break;
        DWORD count = std::min(kBufferSize, m_limit - m_position);
        if (!m_buffer) {
            m_buffer = new (std::nothrow) BYTE[std::min(kBufferSize, m_limit)];
            if (!m_buffer)
                break;
        }
        DWORD brought = 0;
        if (!m_source->Seek((LONG)(m_position + m_base), KV_SEEK_BEGIN) ||
            !m_source->Read(m_buffer, count, &brought, preferArrived) || brought == 0) {
            m_bufferedCount = 0;
            break;
        }
        m_bufferedStart = m_position;
        m_bufferedCount = brought;
    }
    return true;
}

bool KvMemoryFileStream::Clone(KvFileStream** out)
{
    *out = new (std::nothrow) KvMemoryFileStream(this);
    return *out != nullptr;
}

KvFileStreamSlave::KvFileStreamSlave(KvFileStream* master) : m_master(master), m_base(master->GetPosition()) {}

bool KvFileStreamSlave::Read(void* buffer, DWORD size, DWORD* got, bool preferArrived)
{
    *got = 0;
    DWORD remembered = m_master->GetPosition();
    // A master that cannot stand there (a compressed writer outside its current block) must
    // not be read or written at the wrong place.
    if (!m_master->Seek((LONG)(m_position + m_base), KV_SEEK_BEGIN))
        return false;
    bool ok = m_master->Read(buffer, size, got, preferArrived);
    if (ok) {
        m_position += *got;
        m_length += *got;
    }
    m_master->Seek((LONG)remembered, KV_SEEK_BEGIN);
    return ok;
}

bool KvFileStreamSlave::Write(const void* buffer, DWORD size, DWORD* written)
{
    *written = 0;
    DWORD remembered = m_master->GetPosition();
    if (!m_master->Seek((LONG)(m_position + m_base), KV_SEEK_BEGIN))
        return false;
    bool ok = m_master->Write(buffer, size, written);
    if (ok) {
        m_position += *written;
        if (m_position > m_length)
            m_length = m_position;
    }
    m_master->Seek((LONG)remembered, KV_SEEK_BEGIN);
    return ok;
}

bool KvFileStreamSlave::Clone(KvFileStream** out)
{
    *out = new (std::nothrow) KvFileStreamSlave(m_master, m_position + m_base);
    return *out != nullptr;
}

void KvWriteAllOrThrow(KvFileStream* stream, const void* buffer, DWORD size, IKvFileErrorHandler* handler)
{
    DWORD done = 0;
    while (done < size) {
        DWORD n = 0;
        bool ok = stream->Write((const BYTE*)buffer + done, size - done, &n);
        done += n;
        if (done == size)
            break;
        if (!ok && n == 0) {
            if (handler && handler->OnError(true, GetLastError()))
                continue;
            throw KvFileErrorException();
        }
        if (handler && handler->OnError(false, 0))
            continue;
        throw KvFileIncompleteWriteException();
    }
}
