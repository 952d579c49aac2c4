/*
 * Writes a folder as nested records whose lengths are known only when they close. OpenEntry leaves
 * m_cursor on the entry's header and lets the child write behind it through a clone; CloseEntry
 * takes the child's length, patches the header and moves m_cursor past the entry. Body bytes are
 * either gathered until Flush or written straight out under a length declared beforehand. While a
 * child is open, writes go down to the innermost one.
 */
#include "KvFile2/KvCodecBits.h"
#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void WriteHeader(KvFileFolderWrite* folder, KvFileStream* stream, DWORD header)
{
    BYTE bytes[4];
    KvCodecStoreWord(bytes, header);
    folder->WriteAll(stream, bytes, 4);
}

}  // namespace

KvFileFolderWrite::~KvFileFolderWrite()
{
    free(m_body);
}

void KvFileFolderWrite::WriteAll(KvFileStream* stream, const void* buffer, DWORD size)
{
    KvWriteAllOrThrow(stream, buffer, size, m_errorHandler);
}

void KvFileFolderWrite::OpenEntry(const void* name, DWORD nameLength, bool write, bool inMemory, bool seekToBody)
{
    if (m_child) {
        m_child->OpenEntry(name, nameLength, write, inMemory, seekToBody);
        return;
    }
    KvFileStream* entry = nullptr;
    if (!m_cursor->Clone(&entry))
        throw KvFileErrorException();
    try {
        WriteHeader(this, entry, 0);  // back-patched when the entry closes
        if (nameLength > 0)
            WriteAll(entry, name, nameLength);
    } catch (...) {
        delete entry;
        throw;
    }
    m_childNameLength = nameLength;
    m_child = new KvFileFolderWrite(entry);
}

bool KvFileFolderWrite::CloseEntry()
{
    if (!m_child) {
        // Puts the gathered body into the stream before the parent, told false, asks for this
        // folder's length.
        Flush();
        return false;
    }
    if (m_child->CloseEntry())
        return true;
    KvFileFolderWrite* child = static_cast<KvFileFolderWrite*>(m_child);
    DWORD length = child->GetLength();
    delete child;
    m_child = nullptr;
    length += m_childNameLength;
    if (length > kKvFolderLengthMask)
        throw KvFileCorruptFileException();  // cannot be told in 30 bits
    // A 4-byte name and a child of 16 bytes give a length of 20 and add 24 to m_bytesWritten;
    // m_cursor, now just behind the header, then skips those 20.
    WriteHeader(this, m_cursor, length | (m_childNameLength == 0 ? kKvFolderNoNameBit : 0));
    m_bytesWritten += length + 4;
    if (!m_cursor->Seek((LONG)length, KV_SEEK_CURRENT))
        throw KvFileErrorException();
    return true;
}

void KvFileFolderWrite::Write(const void* buffer, DWORD size)
{
    if (m_child) {
        m_child->Write(buffer, size);
        return;
    }
    if (m_buffered) {
        if ((unsigned long long)m_bodyUsed + size > m_bodyCapacity) {
            // The used part never exceeds the capacity, so adding at least size is enough: 1000
            // used of 1024 plus 3000 gives 4024. If realloc fails, m_body still owns the old
            // block.
            DWORD capacity = m_bodyCapacity + std::max<DWORD>(size, 1024);
            BYTE* grown = (BYTE*)realloc(m_body, capacity);
            if (!grown)
                throw KvFileErrorException();
            m_body = grown;
            m_bodyCapacity = capacity;
        }
        memcpy(m_body + m_bodyUsed, buffer, size);
        m_bodyUsed += size;
    } else {
        if (!m_bodyHeaderWritten) {
            WriteHeader(this, m_cursor, m_declaredLength | kKvFolderBodyBit);
            m_bodyHeaderWritten = true;
        }
        WriteAll(m_cursor, buffer, size);
        m_bytesWritten += size;
    }
    m_bodyBytes += size;
}

void KvFileFolderWrite::Flush()
{
    if (m_buffered)
        FlushBody();
}

void KvFileFolderWrite::FlushBody()
{
    // An empty body gets no record. Each later flush with bytes adds another body record, while
    // the reader's SeekToBody stops at the first.
    if (m_bodyUsed == 0)
        return;
    WriteHeader(this, m_cursor, m_bodyUsed | kKvFolderBodyBit);
    WriteAll(m_cursor, m_body, m_bodyUsed);
    m_bytesWritten += m_bodyUsed + 4;
    free(m_body);
    m_body = nullptr;
    m_bodyUsed = 0;
    m_bodyCapacity = 0;
    m_bodyFlushed = true;
}

DWORD KvFileFolderWrite::GetLength()
{
    // Finishing comes first because a compressed writer commits its last block there; its length
    // is not complete before.
    m_cursor->Finish();
    m_stream->Finish();
    if (auto* compressed = dynamic_cast<KvCompressedFileStreamWrite*>(m_stream))
        return compressed->GetLength();
    // Write leaves the header of a directly written body out of m_bytesWritten, so its 4 bytes are
    // added here; FlushBody counts its own.
    if (!m_buffered && m_bodyHeaderWritten)
        return m_bytesWritten + 4;
    return m_bytesWritten;
}

// Must come before the first Write, which puts the declared length into the body header, and
// before a compressed stream commits its first block.
void KvFileFolderWrite::SetBodyLength(DWORD length)
{
    m_declaredLength = length;
    m_buffered = false;
    if (auto* compressed = dynamic_cast<KvCompressedFileStreamWrite*>(m_stream))
        compressed->EnableIndex(length);
}

void KvFileFolderWrite::GetBodySize(DWORD* size)
{
    if (m_child)
        m_child->GetBodySize(size);
    else
        *size = m_bodyBytes;
}

bool KvFileFolderWrite::Seek(LONG offset, DWORD origin)
{
    if (m_child)
        return m_child->Seek(offset, origin);
    throw KvFileNotSupportedException();
}
