/*
 * Moves one polyline block between a disk file and a data holder. A reading open loads the block
 * and Read unpacks it into the holder; a writing open starts empty, Write packs a holder into the
 * block, and the last Close puts it on disk. The block lives only between the first open and the
 * last close, so it has to be read or filled in that span. Open and Close change the open count
 * under m_lock.
 */
#include "KvFile2/KvVectorFile.h"

#include "KvFile2/KvCodecBits.h"
#include "KvFile2/KvWin32File.h"
#include "platform/win32/KvWinPath.h"

#include "platform/win32/KvWinKernel.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

KV_DEFINE_GUID(CLSID_KvVectorFile, 0xE5586DBB, 0x3CE4, 0x4A17, 0xAD, 0xD7, 0x01, 0xC4, 0xB5, 0x5A, 0xDB, 0xA1);
KV_DEFINE_GUID(IID_IKvVectorFile, 0xC242888B, 0xA5A9, 0x4D53, 0xA9, 0x5D, 0x28, 0x78, 0x44, 0x81, 0x64, 0x50);

bool KvVectorFile::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerFileInterfaces(this, iid, out))
        return true;
    if (KvAnswerInterface<IKvVectorFile>(this, iid, IID_IKvVectorFile, out))
        return true;
    return KvFileBase::QueryInterface(iid, out);
}

bool KvVectorFile::Load()
{
    KvInterfacePtr<KvWin32File> file(new KvWin32File(m_path));
    if (!file->Open(KV_FILE_READ))
        return false;
    BYTE lengthBytes[4];
    bool ok = file->ReadExact(lengthBytes, 4);
    // The size test runs only after four bytes were read, so taking 4 from the file size cannot
    // wrap. A 30-byte file may promise at most 26.
    DWORD length = ok ? KvCodecLoadWord(lengthBytes) : 0;
    // A length word that promises more than the file holds is refused before anything is
    // allocated for it.
    ok = ok && length <= file->GetSize(false) - 4;
    if (ok) {
        m_block.resize(length);
        ok = file->ReadExact(m_block.data(), length);
    }
    file->Close();
    // A block that arrived only in part is dropped, so later reads find none.
    if (!ok)
        m_block.clear();
    m_size = ok ? length : 0;
    return ok;
}

bool KvVectorFile::Save()
{
    // The length word and the block go into one buffer, so a single replacing write carries both.
    std::string bytes(4 + m_block.size(), '\0');
    KvCodecStoreWord((BYTE*)bytes.data(), (DWORD)m_block.size());
    memcpy(bytes.data() + 4, m_block.data(), m_block.size());
    // Replaced whole or not at all, so that a failed save keeps the previous file.
    return KvWriteFileAtomic(KvToNativePath(m_path), bytes);
}

bool KvVectorFile::Open(DWORD flags)
{
    if (!m_path)
        return false;
    KvCriticalSectionLock guard(m_lock);
    // A nested open joins the one in progress: its flags are not looked at, and block, mode and
    // position stay as they are.
    if (m_openCount > 0) {
        ++m_openCount;
        return true;
    }
    if (flags == KV_FILE_READ) {
        if (!Exists() || !Load())
            return false;
        m_writing = false;
    } else if (flags == KV_FILE_WRITE) {
        m_block.clear();
        m_size = 0;
        m_writing = true;
    } else {
        return false;
    }
    // Reached only after a successful load or a fresh start, so a failed open leaves the count at
    // 0.
    m_openFlags = flags;
    m_openCount = 1;
    m_position = 0;
    return true;
}

void KvVectorFile::Close()
{
    KvCriticalSectionLock guard(m_lock);
    if (m_openCount == 0 || --m_openCount > 0)
        return;
    m_closeError = 0;
    // Cleared first so that an old errno is not taken for the reason of this save; a save that
    // fails without setting one is reported as EIO.
    errno = 0;
    // A writing open saves even when Write was never called, which leaves a file holding just a
    // zero length word.
    if (m_writing && !Save()) {
        m_closeError = errno ? (DWORD)errno : EIO;
        SetLastError(m_closeError);
    }
    m_writing = false;
    m_block.clear();
}

IKvFile* KvVectorFile::Duplicate()
{
    // Only the path is handed on, so block data not yet saved does not reach the duplicate.
    return KvNewNamedFile<KvVectorFile>(m_path);
}

bool KvVectorFile::ParseHeader(const BYTE* block, size_t size, KvVectorBlockHeader* header)
{
    if (!block || size < kKvVectorBlockHeaderSize)
        return false;
    header->value = (LONG)KvCodecLoadWord(block);
    // The words are little-endian, so bytes 4 and 8 are the low bytes of the two counts. Write
    // stores single-byte lengths there, leaving the upper three bytes zero.
    header->firstLength = block[4];
    header->secondLength = block[8];
    header->pointCount = KvCodecLoadWord(block + 12);
    header->rangeCount = KvCodecLoadWord(block + 16);
    header->flag = block[20] != 0;
    return true;
}

DWORD KvVectorFile::GetHeader(KvVectorBlockHeader* header)
{
    return ParseHeader(m_block.data(), m_block.size(), header) ? kKvVectorBlockHeaderSize : 0;
}

bool KvVectorFile::ReadBlock(const BYTE* block, size_t size, IKvVectorDataHolder* holder)
{
    KvVectorBlockHeader header;
    if (!holder || !ParseHeader(block, size, &header))
        return false;
    // Moves on only past parts that were taken; after one that does not fit, the next is tried at
    // the same offset.
    size_t at = kKvVectorBlockHeaderSize;
    // Every part is taken only when the block holds it whole; the counts are 32-bit values
    // from the file, so the sizes are worked out in 64 bits.
    auto fits = [&](unsigned long long bytes) { return at + bytes <= size; };
    std::vector<BYTE> first, second;
    if (fits(header.firstLength)) {
        first.assign(block + at, block + at + header.firstLength);
        at += header.firstLength;
    } else {
        header.firstLength = 0;
    }
    if (fits(header.secondLength)) {
        second.assign(block + at, block + at + header.secondLength);
        at += header.secondLength;
    } else {
        header.secondLength = 0;
    }
    // The pointers refer to local vectors and, further down, to the caller's block, so the holder
    // must copy what it wants to keep.
    holder->SetHeader(header, first.data(), second.data());
    unsigned long long points = (unsigned long long)header.pointCount * kKvVectorPointEntrySize;
    // The header has already been handed over with its counts, so a holder must not take
    // pointCount as proof that SetPoints follows. Three points need 30 bytes; a 50-byte block
    // without strings has 29 left, and the call is skipped.
    if (header.pointCount != 0 && fits(points)) {
        holder->SetPoints(block + at, (DWORD)points);
        at += (size_t)points;
    }
    unsigned long long ranges = (unsigned long long)header.rangeCount * kKvVectorRangeEntrySize;
    if (header.rangeCount != 0 && at < size && fits(ranges))
        holder->SetRanges(block + at, (DWORD)ranges);
    return true;
}

bool KvVectorFile::Read(void* buffer, DWORD, DWORD* got)
{
    if (got)
        *got = 0;
    return ReadBlock(m_block.data(), m_block.size(), static_cast<IKvVectorDataHolder*>(buffer));
}

bool KvVectorFile::ReadExact(void* buffer, DWORD size)
{
    return KvReadExactly(this, buffer, size);
}

bool KvVectorFile::Write(const void* buffer, DWORD, DWORD* written)
{
    if (written)
        *written = 0;
    const IKvVectorDataHolder* holder = static_cast<const IKvVectorDataHolder*>(buffer);
    if (!holder)
        return false;
    KvVectorBlockHeader header = holder->GetHeader();
    // Lengths 3 and 2 with two points and one range give 21 + 3 + 2 + 20 + 8 = 54 bytes.
    unsigned long long size = kKvVectorBlockHeaderSize + header.firstLength + header.secondLength +
                              (unsigned long long)header.pointCount * kKvVectorPointEntrySize +
                              (unsigned long long)header.rangeCount * kKvVectorRangeEntrySize;
    // Leaves room for the length word that Save puts in front, keeping the total within 32 bits.
    if (size > 0xFFFFFFFFull - 4)
        return false;
    // Built apart from m_block, so a refused write leaves the earlier block in place.
    std::vector<BYTE> block((size_t)size);
    KvCodecStoreWord(block.data(), (DWORD)header.value);
    KvCodecStoreWord(block.data() + 4, header.firstLength);
    KvCodecStoreWord(block.data() + 8, header.secondLength);
    KvCodecStoreWord(block.data() + 12, header.pointCount);
    KvCodecStoreWord(block.data() + 16, header.rangeCount);
    block[20] = header.flag ? 1 : 0;
    size_t at = kKvVectorBlockHeaderSize;
    // A null part still advances the offset: its bytes stay zero and the parts after it keep the
    // places the header implies.
    auto put = [&](const BYTE* bytes, size_t n) {
        if (n && bytes)
            memcpy(block.data() + at, bytes, n);
        at += n;
    };
    put(holder->GetFirst(), header.firstLength);
    put(holder->GetSecond(), header.secondLength);
    put(holder->GetPoints(), (size_t)header.pointCount * kKvVectorPointEntrySize);
    put(holder->GetRanges(), (size_t)header.rangeCount * kKvVectorRangeEntrySize);
    // Replaces the whole block rather than appending. Disk is untouched until the last Close, and
    // then only if the file was opened for writing.
    m_block.swap(block);
    m_size = (DWORD)m_block.size();
    return true;
}
