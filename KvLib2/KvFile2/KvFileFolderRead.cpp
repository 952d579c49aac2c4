// Every length read from the folder is checked against the folder's own length before it is
// used, so a damaged record ends the search or throws instead of reading past its folder.
#include "KvFile2/KvCodecBits.h"
#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvFolder.h"

#include <algorithm>
#include <cstring>
#include <vector>

KvFileFolderRead::KvFileFolderRead(KvFileStream* stream, DWORD length) : KvFileFolder(stream), m_length(length) {}

KvFileFolderRead::~KvFileFolderRead()
{
    delete m_bodyStream;
    delete m_enumStream;
}

bool KvFileFolderRead::ReadExact(KvFileStream* stream, void* buffer, DWORD size)
{
    DWORD got = 0;
    return stream->Read(buffer, size, &got, false) && got == size;
}

// Scans forward from where the last search stopped and never rewinds, so entries must be opened in
// stored order, and a second call with the same name finds the next entry of that name. While a
// child is open the call goes down to it, so the innermost open folder does the search. The bytes
// left in the matching record become the child's whole folder.
void KvFileFolderRead::OpenEntry(const void* name, DWORD nameLength, bool write, bool inMemory, bool seekToBody)
{
    if (m_child) {
        m_child->OpenEntry(name, nameLength, write, inMemory, seekToBody);
        return;
    }
    std::vector<BYTE> candidate(nameLength);
    KvFileStream* prepared = nullptr;
    DWORD remaining = 0;
    while (!prepared && m_scanPosition < m_length) {
        BYTE headerBytes[4];
        if (!ReadExact(m_cursor, headerBytes, 4))
            break;
        DWORD header = KvCodecLoadWord(headerBytes);
        m_scanPosition += 4;
        bool matched = false;
        if (!(header & kKvFolderBodyBit)) {
            if (nameLength == 0) {
                matched = true;
            } else if (!(header & kKvFolderNoNameBit)) {
                // A name longer than its record cannot be there: the record is damaged.
                if (nameLength > (header & kKvFolderLengthMask) || !ReadExact(m_cursor, candidate.data(), nameLength))
                    break;
                // The stored length counts the name too: a length of 20 with a 4-byte name leaves
                // 16 bytes for the child. The check above keeps the subtraction from borrowing
                // from the flag bits.
                header -= nameLength;
                m_scanPosition += nameLength;
                matched = memcmp(candidate.data(), name, nameLength) == 0;
            }
        }
        remaining = header & kKvFolderLengthMask;
        // Summed in 64 bits, so that a large length cannot wrap round and pass.
        bool runsPast = (unsigned long long)remaining + m_scanPosition > m_length;
        if (matched) {
            // An entry that runs past its folder is opened with what the folder holds of it.
            if (runsPast)
                remaining = m_length - m_scanPosition;
            if (inMemory && !dynamic_cast<KvMemoryFileStream*>(m_cursor)) {
                prepared = new KvMemoryFileStream(m_cursor, remaining);
            } else if (!m_cursor->Clone(&prepared)) {
                throw KvFileErrorException();
            }
        }
        if (runsPast)
            break;
        // Done after a match as well, so the next OpenEntry starts at the following record's
        // header.
        if (!m_cursor->Seek((LONG)remaining, KV_SEEK_CURRENT))
            throw KvFileErrorException();
        m_scanPosition += remaining;
    }
    if (!prepared)
        throw KvFileFolderNotFoundException();
    KvFileFolderRead* child = new KvFileFolderRead(prepared, remaining);
    m_child = child;
    if (seekToBody)
        child->SeekToBody(0);
}

bool KvFileFolderRead::CloseEntry()
{
    if (!m_child)
        return false;
    // False from the child means it had no entry open itself, so it is the innermost one and is
    // removed; each call closes one level.
    if (!m_child->CloseEntry()) {
        delete m_child;
        m_child = nullptr;
    }
    return true;
}

// Walks the records from the folder's start on a fresh clone of m_stream, which leaves m_cursor
// and the OpenEntry scan alone, and keeps the clone once it stands on the first body's data.
// Without a body record m_bodyStream stays null, and Read, Write and Seek on this folder throw.
void KvFileFolderRead::SeekToBody(DWORD)
{
    delete m_bodyStream;
    m_bodyStream = nullptr;
    m_bodyPosition = 0;
    KvFileStream* body = nullptr;
    if (!m_stream->Clone(&body))
        throw KvFileErrorException();
    DWORD walked = 0;
    while (walked < m_length) {
        BYTE headerBytes[4];
        if (!ReadExact(body, headerBytes, 4))
            break;
        DWORD header = KvCodecLoadWord(headerBytes);
        walked += 4;
        DWORD length = header & kKvFolderLengthMask;
        // With a 12-byte entry first, the body's header ends at 4 + 12 + 4 = 20, so a body of 100
        // bytes needs m_length to be at least 120.
        if ((unsigned long long)length + walked > m_length) {
            delete body;
            throw KvFileCorruptFileException();
        }
        if (header & kKvFolderBodyBit) {
            m_bodyStream = body;
            m_bodyLength = length;
            return;
        }
        if (!body->Seek((LONG)length, KV_SEEK_CURRENT)) {
            delete body;
            throw KvFileErrorException();
        }
        walked += length;
    }
    delete body;
}

// A reader has nothing to write out: this lets go of the body, and SeekToBody must run before the
// next Read here.
void KvFileFolderRead::Flush()
{
    delete m_bodyStream;
    m_bodyStream = nullptr;
    m_bodyLength = 0;
    m_bodyPosition = 0;
}

void KvFileFolderRead::Read(void* buffer, DWORD size, DWORD* got)
{
    if (m_child) {
        m_child->Read(buffer, size, got);
        return;
    }
    *got = 0;
    if (m_bodyLength == 0 || !m_bodyStream)
        throw KvFileIncompleteReadException();
    // At the body's end this becomes 0, and the call returns with *got 0 instead of throwing.
    size = std::min(size, m_bodyLength - m_bodyPosition);
    if (size == 0)
        return;
    if (!m_bodyStream->Read(buffer, size, got, false))
        throw KvFileErrorException();
    m_bodyPosition += *got;
}

void KvFileFolderRead::Write(const void* buffer, DWORD size)
{
    if (m_child) {
        m_child->Write(buffer, size);
        return;
    }
    if (m_bodyLength == 0 || !m_bodyStream)
        throw KvFileIncompleteReadException();
    // Writing overwrites in place. The record's length is fixed, so a write that would pass the
    // body's end is refused whole, before any byte goes out.
    if ((unsigned long long)size + m_bodyPosition > m_bodyLength)
        throw KvFileCorruptFileException();
    if (size == 0)
        return;
    DWORD written = 0;
    if (!m_bodyStream->Write(buffer, size, &written) || written != size)
        throw KvFileErrorException();
    m_bodyPosition += size;
}

bool KvFileFolderRead::Seek(LONG offset, DWORD origin)
{
    if (m_bodyLength == 0 || !m_bodyStream)
        throw KvFileCorruptFileException();
    long long target;
    if (origin == KV_SEEK_BEGIN)
        target = offset;
    else if (origin == KV_SEEK_CURRENT)
        target = (long long)m_bodyPosition + offset;
    else if (origin == KV_SEEK_END)
        target = (long long)m_bodyLength + offset;
    else
        return true;
    if (target < 0 || target > m_bodyLength)
        return false;
    // m_bodyPosition counts from the body's start and the stream's own position does not, so the
    // move is relative: at 30 in a 100-byte body, -10 from the end gives target 90 and a step of
    // +60.
    m_bodyStream->Seek((LONG)(target - m_bodyPosition), KV_SEEK_CURRENT);
    m_bodyPosition = (DWORD)target;
    return true;
}

void KvFileFolderRead::GetBodySize(DWORD* size)
{
    if (m_child)
        m_child->GetBodySize(size);
    else
        *size = m_bodyLength;
}

void KvFileFolderRead::GetSize(DWORD* size)
{
    if (m_child) {
        m_child->GetBodySize(size);
    } else if (auto* compressed = dynamic_cast<KvCompressedFileStreamRead*>(m_stream)) {
        *size = compressed->GetUncompressedLength();
    } else {
        *size = m_bodyLength;
    }
}

bool KvFileFolderRead::FindFirstEntry(void* name, DWORD nameLength)
{
    if (m_child)
        return m_child->FindFirstEntry(name, nameLength);
    // Enumeration has a stream and a position of its own, so it does not disturb the OpenEntry
    // scan; calling this again starts over.
    delete m_enumStream;
    m_enumStream = nullptr;
    if (!m_stream->Clone(&m_enumStream))
        throw KvFileErrorException();
    m_enumPosition = 0;
    return FindNextEntry(name, nameLength);
}

// Skips bodies and unnamed records. A record does not say how long its name is, so nameLength must
// be the length the names were written with. False means the end or a damaged record alike.
bool KvFileFolderRead::FindNextEntry(void* name, DWORD nameLength)
{
    if (m_child)
        return m_child->FindNextEntry(name, nameLength);
    if (!m_enumStream)
        return false;
    while (m_enumPosition < m_length) {
        BYTE headerBytes[4];
        if (!ReadExact(m_enumStream, headerBytes, 4))
            return false;
        DWORD header = KvCodecLoadWord(headerBytes);
        m_enumPosition += 4;
        DWORD length = header & kKvFolderLengthMask;
        bool named = !(header & (kKvFolderBodyBit | kKvFolderNoNameBit));
        if ((unsigned long long)length + m_enumPosition > m_length || (named && nameLength > length))
            return false;
        DWORD skip = length;
        if (named) {
            if (!ReadExact(m_enumStream, name, nameLength))
                return false;
            skip -= nameLength;
        }
        if (!m_enumStream->Seek((LONG)skip, KV_SEEK_CURRENT))
            throw KvFileErrorException();
        m_enumPosition += length;
        if (named)
            return true;
    }
    return false;
}
