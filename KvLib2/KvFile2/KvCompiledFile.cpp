/*
 * Keeps many records in one archive and finds each through a table of file offsets indexed by the
 * first four bytes of its key. A record is a length, the key and the data; with a member open,
 * opens, searches, reads and writes go to that member, so members can nest. Writing puts bare
 * records into a data file and builds the table in memory; after Close, Save joins header, table
 * and data into the archive that a later read-only OpenEx accepts. The main stream rests at the
 * start of the next record while members work on clones of it, and CloseMember moves it on. A
 * failed member write sets m_writeFailed, which lasts until Init.
 */
#include "KvFile2/KvCompiledFile.h"

#include "KvFile2/KvCodecBits.h"
#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvMemoryFile.h"
#include "KvFile2/KvWin32File.h"
#include "KvUtil2/KvException.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

KV_DEFINE_GUID(CLSID_KvCompiledFile, 0x8BB13864, 0x3224, 0x41E0, 0x8F, 0x5C, 0x1E, 0xBB, 0xB0, 0xD4, 0xA5, 0x52);
KV_DEFINE_GUID(IID_IKvCompiledFile, 0x19B2A5D2, 0xA786, 0x4448, 0xAF, 0x70, 0xDE, 0x0B, 0x4B, 0x23, 0x37, 0xF8);

namespace {

// {CC61D9D0-F52F-4FD8-90A6-78A813FF9E07} and {2C97E018-26C6-4F4A-B884-56D19C68D2E3} in memory order.
const BYTE kPlainSignature[16] = {0xD0, 0xD9, 0x61, 0xCC, 0x2F, 0xF5, 0xD8, 0x4F,
                                  0x90, 0xA6, 0x78, 0xA8, 0x13, 0xFF, 0x9E, 0x07};
const BYTE kCompressedSignature[16] = {0x18, 0xE0, 0x97, 0x2C, 0xC6, 0x26, 0x4A, 0x4F,
                                       0xB8, 0x84, 0x56, 0xD1, 0x9C, 0x68, 0xD2, 0xE3};
// Counted in table entries, not bytes: one piece of 16384 entries is 65536 bytes. The two sizes
// below are in bytes.
constexpr DWORD kTableChunk = 16384;
constexpr DWORD kSaveChunk = 1u << 20;
constexpr DWORD kCopyChunk = 65536;

// The table index is the key's first four bytes, whatever key length the caller gives, so a
// non-null key must point to at least four readable bytes.
DWORD KeyIndex(const void* key)
{
    if (!key)
        throw KvFileFolderNotFoundException();
    return KvCodecLoadWord((const BYTE*)key);
}

void WriteU32(KvFileStream* stream, DWORD value)
{
    BYTE bytes[4];
    KvCodecStoreWord(bytes, value);
    KvWriteAllOrThrow(stream, bytes, 4, nullptr);
}

// A short read counts as a failure, so a caller that gets true may use the whole buffer.
bool ReadAll(KvFileStream* stream, void* buffer, DWORD size)
{
    DWORD got = 0;
    return stream->Read(buffer, size, &got, false) && got == size;
}

}  // namespace

// Failure shows as an exception from the owner, never as a false result.
bool KvCompiledFile::Reader::ReadExact(void* buffer, DWORD size)
{
    m_owner->ReadExact(buffer, size);
    return true;
}

// Returns true even with no member open or at a member's end; the caller has to look at `got`.
bool KvCompiledFile::Reader::Read(void* buffer, DWORD size, DWORD* got)
{
    m_owner->Read(buffer, size, got);
    return true;
}

DWORD KvCompiledFile::Reader::GetPosition()
{
    return m_owner->m_member ? m_owner->m_member->GetPosition() : 0xFFFFFFFFu;
}

KvCompiledFile::KvCompiledFile() = default;

KvCompiledFile::KvCompiledFile(IKvFile* file, DWORD headerValue, DWORD typeTag)
{
    Init(file, headerValue, typeTag);
}

// Shares the other archive's file under a reference of its own, but starts closed, with an empty
// table and the default compression settings.
KvCompiledFile::KvCompiledFile(KvCompiledFile* other)
{
    Init(other->m_file, other->m_headerValue, other->m_typeTag);
    m_errorHandler = other->m_errorHandler;
}

KvCompiledFile::~KvCompiledFile()
{
    try {
        Close();
        if (m_open)
            Close();  // a member that threw while closing is dropped by the second close
    } catch (...) {
    }
    // Runs even when Close threw, so streams and table are freed before the file reference is
    // given up.
    Reset();
    if (m_file)
        m_file->Release();
}

bool KvCompiledFile::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvCompiledFile>(this, iid, IID_IKvCompiledFile, out))
        return true;
    // Reading and seeking are answered by the m_reader member, which passes calls to the owner, so
    // a caller holding that interface reads whichever member is open at the time.
    if (KvAnswerInterface<IKvFileRead>(&m_reader, iid, IID_IKvFileRead, out))
        return true;
    if (KvAnswerInterface<IKvFileSeek>(static_cast<IKvFileRead*>(&m_reader), iid, IID_IKvFileSeek, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// Frees the streams and the table but does not close m_file; an open archive has to go through
// Close for that.
void KvCompiledFile::Reset()
{
    delete m_member;
    m_member = nullptr;
    delete m_mainStream;
    m_mainStream = nullptr;
    delete m_enumStream;
    m_enumStream = nullptr;
    m_table.clear();
    m_count = 0;
    m_open = false;
}

void KvCompiledFile::Init(IKvFile* file, DWORD headerValue, DWORD typeTag)
{
    Reset();
    // The new reference is taken before the old one is released, so passing the file already held
    // cannot destroy it in between.
    if (file)
        file->AddRef();
    if (m_file)
        m_file->Release();
    m_file = file;
    m_headerValue = headerValue;
    m_typeTag = typeTag;
    m_counter = 0;
    m_kind = 0;
    m_writeFailed = false;
    m_compressionLevel = 6;
    m_compressionOption = 0;
}

bool KvCompiledFile::ReadMain(void* buffer, DWORD size, bool streaming)
{
    DWORD got = 0;
    return m_mainStream->Read(buffer, size, &got, streaming) && got == size;
}

// Puts the object back into the closed state, so that OpenEx may be tried again. The main stream
// goes before the whole copy it may be reading from.
void KvCompiledFile::FailOpen()
{
    m_file->Close();
    delete m_mainStream;
    m_mainStream = nullptr;
    DropWhole();
    m_table.clear();
    m_count = 0;
    m_open = false;
}

// `create` counts only when writing and `streaming` only when reading. A refused header or a short
// table closes the file again before false is returned.
bool KvCompiledFile::OpenEx(bool create, bool write, bool streaming)
{
    if (m_open || !m_file)
        return false;
    DWORD flags = write ? (DWORD)(KV_FILE_READ | KV_FILE_WRITE | (create ? (DWORD)KV_FILE_CREATE : 0u))
                        : (DWORD)(KV_FILE_READ | (streaming ? (DWORD)KV_FILE_NO_WAIT : 0u));
    if (!m_file->Open(flags))
        return false;
    m_open = true;
    m_writeMode = write;
    if (!write && !streaming)
        TakeWhole();
    m_mainStream = new KvFileStream(ReadFrom());
    m_table.clear();
    m_count = 0;
    if (write) {
        // A data file has no header to read. The single empty slot, with m_count still 0, lets
        // Save tell an archive without members from one never opened, since it refuses an empty
        // table.
        m_table.assign(1, kKvArrayEmptySlot);
        return true;
    }
    BYTE header[24];
    if (!ReadMain(header, 24, streaming)) {
        FailOpen();
        return false;
    }
    if (memcmp(header, kPlainSignature, 16) == 0) {
        m_kind = 0;
    } else if (memcmp(header, kCompressedSignature, 16) == 0) {
        m_kind = 1;
    } else {
        FailOpen();
        return false;
    }
    // The type tag must match the one given to Init, while the header value is taken over from the
    // file.
    if (KvCodecLoadWord(header + 16) != m_typeTag) {
        FailOpen();
        return false;
    }
    m_headerValue = KvCodecLoadWord(header + 20);
    BYTE countBytes[4];
    DWORD count = ReadMain(countBytes, 4, streaming) ? KvCodecLoadWord(countBytes) : 0;
    // In pieces, so that a count larger than the file costs no more than the file holds.
    std::vector<BYTE> entry(4 * (size_t)std::min<DWORD>(count, kTableChunk));
    // A count of 20000 is read as 16384 entries and then 3616; a file that ends early fails at the
    // first piece it cannot fill.
    while (m_table.size() < count) {
        DWORD n = std::min<DWORD>(kTableChunk, count - (DWORD)m_table.size());
        if (!ReadMain(entry.data(), 4 * n, streaming)) {
            FailOpen();
            return false;
        }
        for (DWORD i = 0; i < n; ++i)
            m_table.push_back(KvCodecLoadWord(entry.data() + 4 * i));
    }
    m_count = count;
    return true;
}

// Archives up to this size are read whole at their open (pen shapes and styles are a few
// hundred bytes; larger archives keep being read record by record).
constexpr DWORD kWholeReadLimit = 256 * 1024;

// Tries to replace the file by a copy in memory before the main stream is made. Each way out
// without a copy leaves m_whole null, and the archive is then read from the file itself.
void KvCompiledFile::TakeWhole()
{
    DropWhole();
    if (KvInterfacePtr<IKvStreamingFile>(KvQuery<IKvStreamingFile>(m_file, IID_IKvStreamingFile)))
        return;  // its bytes arrive while it is read
    KvInterfacePtr<IKvFileRead> reader = KvQuery<IKvFileRead>(m_file, IID_IKvFileRead);
    const DWORD size = reader ? m_file->GetSize(false) : 0;
    // A size of 0 also stands for a file that offers no read interface, so `reader` is not null
    // when Seek is called.
    if (size == 0 || size > kWholeReadLimit || !reader->Seek(0, KV_SEEK_BEGIN))
        return;
    auto* whole = new KvMemoryFile;
    whole->Bytes().resize(size);
    DWORD got = 0;
    // A short or failed read leaves the file to be read as before, which then meets the fault.
    if (reader->Read(whole->Bytes().data(), size, &got) && got == size && whole->Open(KV_FILE_READ)) {
        m_whole = whole;
        return;
    }
    whole->Release();
    // The failed attempt may have moved the file's position, so it goes back to the beginning.
    reader->Seek(0, KV_SEEK_BEGIN);
}

void KvCompiledFile::DropWhole()
{
    if (!m_whole)
        return;
    m_whole->Close();
    m_whole->Release();
    m_whole = nullptr;
}

void KvCompiledFile::Close()
{
    if (!m_open)
        return;
    // CloseMember closes the innermost open entry, so a member with one entry open takes two
    // passes. If it throws, the archive stays open but the member is gone, and a second Close can
    // finish the work.
    while (m_member)
        CloseMember();
    delete m_mainStream;
    m_mainStream = nullptr;
    delete m_enumStream;
    m_enumStream = nullptr;
    DropWhole();
    m_file->Close();
    m_open = false;
    // After writing, the table and the count stay, because Save needs them once the data file is
    // closed.
    if (!m_writeMode) {
        m_table.clear();
        m_count = 0;
    }
}

// Bytes are dropped silently when no member is open, in read mode, or after a failed write; that
// failure was reported by the exception thrown when m_writeFailed was set.
void KvCompiledFile::Write(const void* buffer, DWORD size)
{
    if (!m_writeFailed && m_member && m_open && m_writeMode)
        m_member->Write(buffer, size);
}

void KvCompiledFile::Read(void* buffer, DWORD size, DWORD* got)
{
    *got = 0;
    if (m_member)
        m_member->Read(buffer, size, got);
}

// With no member open the count is 0, so asking for one byte or more throws.
void KvCompiledFile::ReadExact(void* buffer, DWORD size)
{
    DWORD got = 0;
    Read(buffer, size, &got);
    if (got != size)
        throw KvFileIncompleteReadException();
}

void KvCompiledFile::GetBodySize(DWORD* size)
{
    *size = 0;
    if (m_member)
        m_member->GetBodySize(size);
}

void KvCompiledFile::GetMemberSize(DWORD* size)
{
    *size = 0;
    if (m_member)
        m_member->GetSize(size);
}

bool KvCompiledFile::Seek(LONG offset, DWORD origin)
{
    return m_member ? m_member->Seek(offset, origin) : false;
}

void KvCompiledFile::OpenMember(const void* key, DWORD keyLength, bool write, bool inMemory, bool seekToBody)
{
    OpenMemberOfKind(key, keyLength, write, inMemory, seekToBody, m_kind == 1);
}

// Notes where the next record starts, so it must run before any byte of that record is written. If
// the first member has index 3, the table grows from 1 slot to 4, slots 0 to 2 stay empty and
// m_count becomes 4. Using an index again redirects its slot; the earlier record stays in the
// data, where enumeration still meets it.
void KvCompiledFile::GrowTable(DWORD index)
{
    if (index > kMaxMemberIndex)
        throw KvFileErrorException();
    if (index >= m_table.size())
        m_table.resize((size_t)index + 1, kKvArrayEmptySlot);
    if (index >= m_count)
        m_count = index + 1;
    m_table[index] = m_mainStream->GetPosition();
}

void KvCompiledFile::OpenMemberOfKind(const void* key, DWORD keyLength, bool write, bool inMemory, bool seekToBody,
                                      bool compressed)
{
    try {
        // With a member open, the key names an entry inside it, and neither this table nor
        // `compressed` is consulted.
        if (m_member) {
            m_member->OpenEntry(key, keyLength, write, inMemory, seekToBody);
            return;
        }
        if (!m_open)
            throw KvFileFolderNotFoundException();
        DWORD index = KeyIndex(key);
        KvFileStream* clone = nullptr;
        if (!write) {
            if (index >= m_count || m_table[index] == kKvArrayEmptySlot)
                throw KvFileFolderNotFoundException();
            // Offsets count from the first record. A data file being written begins with that
            // record, while a saved archive has its header and table in front. The limit below is
            // there because Seek takes a signed 32-bit offset.
            unsigned long long at = m_table[index] + (m_writeMode ? 0 : DataStart());
            if (at > 0x7FFFFFFFull)
                throw KvFileFolderNotFoundException();
            if (!m_mainStream->Clone(&clone))
                throw KvFileErrorException();
            // Owns the clone until release() hands it to a stream or folder, so the throws below
            // do not leak it.
            std::unique_ptr<KvFileStream> held(clone);
            clone->Seek((LONG)at, KV_SEEK_BEGIN);
            BYTE lengthBytes[4];
            if (!ReadAll(clone, lengthBytes, 4))
                throw KvFileFolderNotFoundException();
            DWORD length = KvCodecLoadWord(lengthBytes);
            // The stored length includes the key: 24 with a 4-byte key leaves 20 bytes of data.
            // Comparing the stored key catches a slot that leads to some other record.
            if (keyLength > 0) {
                std::vector<BYTE> stored(keyLength);
                if (keyLength > length || !ReadAll(clone, stored.data(), keyLength) ||
                    memcmp(stored.data(), key, keyLength) != 0)
                    throw KvFileFolderNotFoundException();
                length -= keyLength;
            }
            KvFileFolderRead* folder;
            // The folder gets the uncompressed length, since its reads come out of the
            // decompressor.
            if (compressed && !m_writeMode) {
                auto* stream = new KvCompressedFileStreamRead(held.release(), true, length);
                folder = new KvFileFolderRead(stream, stream->GetUncompressedLength());
            } else if (compressed) {
                // The member's records follow its stream header, first record length and tag
                // when the stream holds them in one stored record.
                if (length < 10)
                    throw KvFileFolderNotFoundException();
                clone->Seek(10, KV_SEEK_CURRENT);
                folder = new KvFileFolderRead(held.release(), length - 10);
            } else if (inMemory) {
                // Here the clone is not released: `held` deletes it on return, so the memory
                // stream must be finished with it once constructed.
                folder = new KvFileFolderRead(new KvMemoryFileStream(clone, length), length);
            } else {
                folder = new KvFileFolderRead(held.release(), length);
            }
            m_member = folder;
            if (seekToBody)
                folder->SeekToBody(0);
            return;
        }
        if (!m_writeMode)
            throw KvFileErrorException();
        // The slot is set and the clone made while the main stream is at the record's start. It
        // stays there until CloseMember writes the true length over the zero.
        GrowTable(index);
        if (!m_mainStream->Clone(&clone))
            throw KvFileErrorException();
        std::unique_ptr<KvFileStream> held(clone);
        WriteU32(clone, 0);  // back-patched when the member closes
        if (keyLength > 0)
            KvWriteAllOrThrow(clone, key, keyLength, nullptr);
        // The folder counts only what is written through it, and the key went directly to the
        // clone, so CloseMember has to add this.
        m_keyLength = keyLength;
        KvFileFolderWrite* folder;
        if (compressed) {
            auto* stream = new KvCompressedFileStreamWrite(held.release(), true, (DWORD)std::max<LONG>(m_compressionLevel, 0),
                                                           m_errorHandler, m_compressionOption == 1);
            folder = new KvFileFolderWrite(stream);
        } else {
            folder = new KvFileFolderWrite(held.release());
        }
        folder->SetErrorHandler(m_errorHandler);
        m_member = folder;
    } catch (...) {
        // Only a failed write spoils the archive; a member not found while reading can simply be
        // asked for again.
        if (write)
            m_writeFailed = true;
        throw;
    }
}

// Closes one level per call: an entry nested in the member if there is one, otherwise the member
// itself.
void KvCompiledFile::CloseMember()
{
    // After a failure the member is dropped without patching its length and without another
    // exception, which also lets the loop in Close end.
    if (m_writeFailed) {
        delete m_member;
        m_member = nullptr;
        return;
    }
    if (!m_member)
        return;
    try {
        if (m_member->CloseEntry())
            return;
        auto* writer = dynamic_cast<KvFileFolderWrite*>(m_member);
        if (!writer) {
            delete m_member;
            m_member = nullptr;
            return;
        }
        // The length has to be taken while the writer still exists.
        DWORD length = writer->GetLength() + m_keyLength;
        delete m_member;
        m_member = nullptr;
        // The main stream is still on the length field, so this replaces the placeholder and the
        // seek then skips key and data. For a record at 14 with a 4-byte key and 20 bytes of data,
        // 24 is written at 14 to 17 and the stream ends at 42, where the next record starts.
        WriteU32(m_mainStream, length);
        if (!m_mainStream->Seek((LONG)length, KV_SEEK_CURRENT))
            throw KvFileErrorException();
    } catch (...) {
        if (m_writeMode)
            m_writeFailed = true;
        delete m_member;
        m_member = nullptr;
        throw;
    }
}

// Reads one record's length and key, then skips its data, leaving the stream at the next record.
// The walk follows file order, not index order, and the end of the data shows as a failed length
// read. `key` must have room for keyLength bytes.
bool KvCompiledFile::EnumerationStep(void* key, DWORD keyLength)
{
    BYTE lengthBytes[4];
    if (!m_enumStream || !ReadAll(m_enumStream, lengthBytes, 4))
        return false;
    DWORD length = KvCodecLoadWord(lengthBytes);
    if (keyLength > length || !ReadAll(m_enumStream, key, keyLength))
        return false;
    // The stream's position is 32 bits wide: a record reaching past 4 GiB would wrap it back to
    // an earlier record (0xFFFFFFFC steps back onto its own length), and the walk would never end.
    const DWORD rest = length - keyLength;
    if ((unsigned long long)m_enumStream->GetPosition() + rest > 0xFFFFFFFFull)
        return false;
    if (!m_enumStream->Seek((LONG)rest, KV_SEEK_CURRENT))
        throw KvFileErrorException();
    return true;
}

// The walk has a stream of its own, so it does not move the main stream or an open member. That
// stream lives until the next search starts or the archive closes.
bool KvCompiledFile::FindFirstMember(void* key, DWORD keyLength)
{
    if (m_member)
        return m_member->FindFirstEntry(key, keyLength);
    delete m_enumStream;
    m_enumStream = nullptr;
    if (!m_open)
        return false;
    // An archive open for reading keeps its records behind the header and the table.
    m_enumStream = new KvFileStream(ReadFrom());
    m_enumStream->Seek(m_writeMode ? 0 : (LONG)DataStart(), KV_SEEK_BEGIN);
    return EnumerationStep(key, keyLength);
}

// Without an earlier FindFirstMember there is no stream, and the answer is false.
bool KvCompiledFile::FindNextMember(void* key, DWORD keyLength)
{
    if (m_member)
        return m_member->FindNextEntry(key, keyLength);
    return EnumerationStep(key, keyLength);
}

// Must come before OpenEx to make the archive compressed, as its kind is fixed while open. Level
// and option apply to members opened for writing afterwards.
void KvCompiledFile::SetCompression(LONG level, LONG option)
{
    if (!m_open)
        m_kind = 1;
    m_compressionLevel = level;
    m_compressionOption = option;
}

// Does nothing unless a member is open for writing.
void KvCompiledFile::BeginMemberBody(DWORD length, IKvFileStreamProgress* hook)
{
    auto* writer = dynamic_cast<KvFileFolderWrite*>(m_member);
    if (!writer || !m_writeMode)
        return;
    writer->SetBodyLength(length);
    if (hook)
        writer->GetStream()->SetProgressHook(hook, length);
}

// A file that is not streamed counts as finished with everything available. A failed download is
// finished too, so `finished` alone does not mean that all bytes arrived.
DWORD KvCompiledFile::GetDownloadState(bool* finished)
{
    KvInterfacePtr<IKvStreamingFile> streaming = KvQuery<IKvStreamingFile>(m_file, IID_IKvStreamingFile);
    if (!streaming) {
        *finished = true;
        return 0xFFFFFFFFu;
    }
    DWORD state = streaming->GetState();
    *finished = state == KV_DOWNLOAD_COMPLETE || state == KV_DOWNLOAD_FAILED;
    return streaming->GetAvailable();
}

// Takes the start of the next used slot as the end, which holds when records were written in
// rising index order. With slots 0, empty, 14 and 38 and data starting at 44, member 0 ends at 58.
// The last member's end comes from the data size that Save adds as a final slot. The 64-bit
// counter keeps index 0xFFFFFFFF from wrapping to 0.
DWORD KvCompiledFile::GetMemberEnd(DWORD index)
{
    for (unsigned long long i = (unsigned long long)index + 1; i < m_count; ++i)
        if (m_table[i] != kKvArrayEmptySlot)
            return (DWORD)(m_table[i] + DataStart());
    return 0;
}

bool KvCompiledFile::IsMemberAvailable(DWORD index)
{
    KvInterfacePtr<IKvStreamingFile> streaming = KvQuery<IKvStreamingFile>(m_file, IID_IKvStreamingFile);
    // An end of 0, meaning no later used slot, makes this true at once.
    return !streaming || streaming->GetAvailable() >= GetMemberEnd(index);
}

// dataPath names the file the members were written to. The archive is built under a temporary name
// and renamed at the end, so a failure leaves an existing archive as it was.
bool KvCompiledFile::Save(const char* archivePath, const char* dataPath, IKvFileErrorHandler* errorHandler,
                          IKvFileProgress* progress)
{
    if (m_table.empty() || !archivePath || !dataPath)
        return false;
    KvInterfacePtr<KvWin32File> data(new KvWin32File(dataPath));
    DWORD dataSize = data->GetSize(false);
    if (!data->Open(KV_FILE_READ))
        return false;

    // Through a symbolic link the file it leads to is replaced, beside itself; the link stays.
    std::string target;
    if (!KvWriteTarget(KvToNativePath(archivePath), target)) {
        data->Close();
        return false;
    }
    // Made beside the target, because rename works only within one file system.
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        data->Close();
        return false;
    }
    // mkstemp makes the file private; the archive is the user's, as any file they save.
    const bool moded = fchmod(fd, KvUserFileMode(target)) == 0;
    // mkstemp served to reserve the name and set the mode; the file is opened again by name below.
    close(fd);
    if (!moded) {
        unlink(temporary.c_str());
        data->Close();
        return false;
    }
    KvInterfacePtr<KvWin32File> archive(new KvWin32File(temporary.c_str()));
    archive->SetErrorHandler(errorHandler);
    bool ok = archive->Open(KV_FILE_WRITE);

    // Signature, tag, header value, the count N + 1, the N member offsets, the data size.
    std::vector<BYTE> header(32 + 4 * (size_t)m_count);
    memcpy(header.data(), m_kind == 1 ? kCompressedSignature : kPlainSignature, 16);
    KvCodecStoreWord(header.data() + 16, m_typeTag);
    KvCodecStoreWord(header.data() + 20, m_headerValue);
    KvCodecStoreWord(header.data() + 24, m_count + 1);
    for (DWORD i = 0; i < m_count; ++i)
        KvCodecStoreWord(header.data() + 28 + 4 * i, m_table[i]);
    KvCodecStoreWord(header.data() + 28 + 4 * (size_t)m_count, dataSize);
    DWORD written = 0;
    ok = ok && archive->Write(header.data(), (DWORD)header.size(), &written);

    std::vector<BYTE> chunk(kSaveChunk);
    unsigned long long total = 0;
    while (ok) {
        DWORD got = 0;
        if (!data->Read(chunk.data(), kSaveChunk, &got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        ok = archive->Write(chunk.data(), got, &written);
        total += got;
        // The size check avoids a division by zero. The callback's answer is ignored here, so a
        // save cannot be cancelled, unlike CopyMember.
        if (progress && dataSize)
            progress->OnProgress(KvFtolf((float)total * 100.0f / (float)dataSize));
    }
    data->Close();
    // The data file must have held exactly the bytes the table counts on, and all of them must
    // be on disk before the archive takes the place of an older one.
    ok = ok && total == dataSize && fsync(archive->GetDescriptor()) == 0;
    archive->Close();
    if (ok)
        ok = rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

// Copies the stored bytes without decoding them, so both archives must be of the same kind. Keys
// must be exactly the 4-byte index, and this archive must have no member open, as the main stream
// has to be at the start of a free record. Returns the bytes copied after the key.
DWORD KvCompiledFile::CopyMember(KvCompiledFile* source, DWORD sourceIndex, DWORD destinationIndex, DWORD,
                                 IKvFileProgress* progress)
{
    if (!source || !source->m_open || sourceIndex >= source->m_count || source->m_table[sourceIndex] == kKvArrayEmptySlot)
        throw KvFileFolderNotFoundException();
    if (!m_open || !m_writeMode)
        throw KvFileErrorException();
    KvFileStream* from = nullptr;
    if (!source->m_mainStream->Clone(&from))
        throw KvFileErrorException();
    std::unique_ptr<KvFileStream> heldFrom(from);
    unsigned long long at = source->m_table[sourceIndex] + (source->m_writeMode ? 0 : source->DataStart());
    if (at > 0x7FFFFFFFull)
        throw KvFileErrorException();
    from->Seek((LONG)at, KV_SEEK_BEGIN);
    BYTE head[8];
    // The key stored in the record must repeat the index it was found under.
    if (!ReadAll(from, head, 8) || KvCodecLoadWord(head + 4) != sourceIndex)
        throw KvFileErrorException();
    DWORD length = KvCodecLoadWord(head);
    if (length < 4)
        throw KvFileErrorException();

    GrowTable(destinationIndex);
    KvFileStream* to = nullptr;
    if (!m_mainStream->Clone(&to))
        throw KvFileErrorException();
    std::unique_ptr<KvFileStream> heldTo(to);
    // The length is known beforehand, so it needs no patching later; the key is replaced by the
    // new index.
    WriteU32(to, length);
    WriteU32(to, destinationIndex);
    std::vector<BYTE> chunk(kCopyChunk);
    DWORD body = length - 4;
    // A body of 150000 bytes goes in pieces of 65536, 65536 and 18928. An empty body skips the
    // loop, and with it the division by `body`.
    for (DWORD copied = 0; copied < body;) {
        DWORD n = std::min(kCopyChunk, body - copied);
        if (!ReadAll(from, chunk.data(), n))
            throw KvFileErrorException();
        DWORD written = 0;
        if (!to->Write(chunk.data(), n, &written) || written != n)
            throw KvFileIncompleteWriteException();
        copied += n;
        // An answer of 0 cancels the copy. This exception is thrown as a pointer, unlike the
        // others here, so a handler has to catch it as one.
        if (progress && progress->OnProgress(KvFtolf((float)copied / (float)body * 100.0f)) == 0)
            throw new KvUserExitException();
    }
    // Nothing was written through the main stream, so it skips the 4-byte length field as well.
    // After an exception it has not moved, and the next record starts where this one did.
    m_mainStream->Seek((LONG)(length + 4), KV_SEEK_CURRENT);
    return body;
}
