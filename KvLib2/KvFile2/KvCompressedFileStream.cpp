/*
 * Packs a byte stream into a 4-byte uncompressed length followed by length-prefixed records, and
 * unpacks it again. Records tagged NC hold plain bytes, QH coded bytes, and ID a table of block
 * offsets. The writer gathers bytes in a buffer and emits them through CommitBlock; Finish then
 * goes back to the start to fill in the length and the table, so a stream is complete only after
 * Finish. The reader unpacks one block at a time on demand and, once it has met the table, uses it
 * to jump to the block that holds its position.
 */
#include "KvFile2/KvCompressedFileStream.h"

#include "KvFile2/KvCodec.h"
#include "KvFile2/KvCodecBits.h"
#include "KvFile2/KvFileException.h"
#include "KvUtil2/KvException.h"
#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvThreadSlot.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Indexed by compression level. Level 0 has a size too, since its data is still cut into blocks,
// only stored plainly.
constexpr DWORD kBlockSizes[10] = {32768, 16384, 32768, 65536, 131072, 262144, 524288, 786432, 1048576, 2097152};
constexpr DWORD kReadChunk = 65536;
// A coded record may state up to this many times its own length before it must prove the size.
constexpr DWORD kUnprovedRatio = 16;

// The writer whose block is being compressed on this thread, for the codec's progress callback.
constinit KvThreadValue<KvCompressedFileStreamWrite*> t_activeWriter;

// GMEM_FIXED makes the returned handle the memory's own address, so the codec can use it without
// GlobalLock.
void* GlobalAllocFixed(DWORD bytes)
{
    return GlobalAlloc(GMEM_FIXED, bytes);
}
void GlobalFreeBlock(void* memory)
{
    GlobalFree(memory);
}

}  // namespace

DWORD KvCompressionBlockSize(DWORD level)
{
    return kBlockSizes[std::min<DWORD>(level, 9)];
}

// `total` is the packed length, header included. m_consumed counts from the header's first byte,
// while m_base is the source position just behind the header.
KvCompressedFileStreamRead::KvCompressedFileStreamRead(KvFileStream* source, bool ownsSource, DWORD total)
    : m_total(total), m_source(source), m_ownsSource(ownsSource)
{
    if (total > 3) {
        BYTE header[4];
        DWORD got = 0;
        if (m_source->Read(header, 4, &got, false) && got == 4)
            m_uncompressedLength = KvCodecLoadWord(header);
        m_consumed = 4;
    }
    m_base = m_source->GetPosition();
}

KvCompressedFileStreamRead::~KvCompressedFileStreamRead()
{
    if (m_ownsSource)
        delete m_source;
}

bool KvCompressedFileStreamRead::Clone(KvFileStream** out)
{
    *out = new (std::nothrow) KvFileStreamSlave(this);
    return *out != nullptr;
}

bool KvCompressedFileStreamRead::Read(void* buffer, DWORD size, DWORD* got, bool)
{
    *got = 0;
    if (m_uncompressedLength == 0)
        return false;
    // Blocks can only be walked forwards, so a position before the current block restarts at the
    // first record, just behind the 4-byte header.
    if (m_position < m_blockStart) {
        m_source->Seek((LONG)m_base, KV_SEEK_BEGIN);
        m_blockStart = 0;
        m_blockLength = 0;
        m_consumed = 4;
    }
    BYTE* out = (BYTE*)buffer;
    while (*got < size) {
        bool jumped = false;
        // Repeats until the block covers the position; an ID record adds no data, so it simply
        // leads to another round.
        while (m_position - m_blockStart >= m_blockLength || m_position < m_blockStart) {
            // The index is trusted only for offsets inside the stream and only once per block,
            // so a damaged entry falls back to reading the records in order.
            if (!jumped && !m_index.empty() && m_indexBlockSize) {
                DWORD k = m_position / m_indexBlockSize;
                if (k < m_index.size() && m_index[k] >= 4 && m_index[k] < m_total &&
                    (unsigned long long)k * m_indexBlockSize <= 0xFFFFFFFFull) {
                    // Table offsets count from the header, 4 bytes before m_base. With 32768-byte
                    // blocks, position 70000 gives k = 2 and a block start of 65536. Zero entries,
                    // which the writer never filled, fail the `>= 4` test above.
                    m_source->Seek((LONG)(m_base - 4 + m_index[k]), KV_SEEK_BEGIN);
                    m_blockStart = k * m_indexBlockSize;
                    m_blockLength = 0;
                    m_consumed = m_index[k];
                }
                jumped = true;
            }
            if (!ReadNextBlock())
                return *got > 0;
        }
        DWORD n = std::min(m_blockLength - (m_position - m_blockStart), size - *got);
        memcpy(out + *got, m_block.data() + (m_position - m_blockStart), n);
        m_position += n;
        *got += n;
    }
    return true;
}

// Fails on a short read as well as on a read error, so a true answer means all `size` bytes are in
// `into`. A record of 150000 bytes arrives as 65536, 65536 and 18928.
bool KvCompressedFileStreamRead::ReadSource(std::vector<BYTE>& into, DWORD size)
{
    // In pieces, so that a record that claims more bytes than the source holds costs no more
    // memory than the bytes that are really there.
    into.clear();
    while (into.size() < size) {
        DWORD n = std::min<DWORD>(kReadChunk, size - (DWORD)into.size());
        size_t at = into.size();
        into.resize(at + n);
        DWORD got = 0;
        if (!m_source->Read(into.data() + at, n, &got, false) || got != n)
            return false;
    }
    return true;
}

// Loads the record at the source's current position and makes it the current block. A true answer
// can still leave the block empty, as after an ID record or an unknown tag, so callers must check
// the length and call again.
bool KvCompressedFileStreamRead::ReadNextBlock()
{
    if ((unsigned long long)m_consumed + 4 >= m_total)
        return false;
    // Moves past the old block first; after a jump m_blockLength is 0, so the start set by Read
    // stays as it is.
    m_blockStart += m_blockLength;
    m_blockLength = 0;
    BYTE lengthBytes[4];
    DWORD got = 0;
    if (!m_source->Read(lengthBytes, 4, &got, false) || got != 4)
        return false;
    DWORD length = KvCodecLoadWord(lengthBytes);
    // Each record needs its two tag bytes, which the checks below read without a further test.
    if (length < 2)
        return false;
    m_consumed += 4;
    if ((unsigned long long)m_consumed + length > m_total) {
        KV_TRACE("Read Next block...failed!");
        return false;
    }
    std::vector<BYTE>& record = m_record;
    bool read = ReadSource(record, length);
    m_consumed += length;
    if (!read)
        return false;

    if (record[0] == 'N' && record[1] == 'C') {
        DWORD n = length - 2;
        KV_TRACE("Read Next block...uncompressed, size=%ld, offset=%ld\n", (long)length, (long)m_blockStart);
        m_block.assign(record.begin() + 2, record.end());
        m_blockLength = n;
    } else if (record[0] == 'Q' && record[1] == 'H') {
        // The size comes from the record itself and is not yet proved. A 1000-byte record may
        // state up to 16015 bytes before it has to be measured.
        DWORD n = KvCodecGetSize(record.data(), length);
        if (n == 0 || n > kMaxBlockSize)
            return false;
        // Within the ratio a block of real data seldom passes, the record's length bounds the
        // buffer; a record that states more is decoded without output first, so a size that its
        // codes do not fill costs no buffer of that size.
        if (n / kUnprovedRatio > length && KvCodecMeasure(record.data(), length) != n)
            return false;
        // The buffer only grows here, so it may be longer than the block; m_blockLength, not the
        // vector's size, tells how much is valid.
        if (m_block.size() < n)
            m_block.resize(n);
        KV_TRACE("Read Next block...compressed, size=%ld, offset=%ld\n", (long)n, (long)m_blockStart);
        if (KvCodecDecompress(record.data(), length, m_block.data(), n) != n) {
            m_block.clear();
            m_block.shrink_to_fit();
            return false;
        }
        m_blockLength = n;
    } else if (record[0] == 'I' && record[1] == 'D' && length >= 6) {
        m_indexBlockSize = KvCodecLoadWord(record.data() + 2);
        m_index.resize((length - 6) / 4);
        for (size_t k = 0; k < m_index.size(); ++k)
            m_index[k] = KvCodecLoadWord(record.data() + 6 + 4 * k);
    }
    return true;
}

// Writes a zero length to hold the header's place until Finish. m_written counts bytes from the
// header and feeds the table, while m_nextRecord is the matching absolute position in the
// destination.
KvCompressedFileStreamWrite::KvCompressedFileStreamWrite(KvFileStream* destination, bool ownsDestination, DWORD level,
                                                         IKvFileErrorHandler* errorHandler, bool blockMode)
    : m_destination(destination),
      m_ownsDestination(ownsDestination),
      m_level(std::min<DWORD>(level, 9)),
      m_blockMode(blockMode),
      m_blockSize(KvCompressionBlockSize(level)),
      m_compress(level != 0),
      m_errorHandler(errorHandler)
{
    m_headerPosition = m_destination->GetPosition();
    WriteU32(0);
    m_written = 4;
    m_nextRecord = m_headerPosition + 4;
}

// Nothing is flushed here. Without Finish the header stays 0, which the reader takes as a stream
// with no data.
KvCompressedFileStreamWrite::~KvCompressedFileStreamWrite()
{
    if (m_ownsDestination)
        delete m_destination;
}

void KvCompressedFileStreamWrite::WriteRaw(const void* buffer, DWORD size)
{
    KvWriteAllOrThrow(m_destination, buffer, size, m_errorHandler);
}

void KvCompressedFileStreamWrite::WriteU32(DWORD value)
{
    BYTE bytes[4];
    KvCodecStoreWord(bytes, value);
    WriteRaw(bytes, 4);
}

// Builds the record with its length prefix: 3 entries give 22 bytes with a stated length of 18,
// being the tag (2), the block size (4) and the entries (12).
std::vector<BYTE> KvCompressedFileStreamWrite::IndexRecord() const
{
    DWORD n = (DWORD)m_index.size();
    std::vector<BYTE> record(10 + 4 * (size_t)n, 0);
    KvCodecStoreWord(record.data(), 6 + 4 * n);
    record[4] = 'I';
    record[5] = 'D';
    KvCodecStoreWord(record.data() + 6, m_blockSize);
    for (DWORD k = 0; k < n; ++k)
        KvCodecStoreWord(record.data() + 10 + 4 * k, m_index[k]);
    return record;
}

// Must be called before the first block is committed, because Finish rewrites the table directly
// behind the header. The slot count is fixed here: 100000 expected bytes in 32768-byte blocks give
// 4. Blocks beyond the last slot get no entry, and the reader reaches them in order.
void KvCompressedFileStreamWrite::EnableIndex(DWORD expectedLength)
{
    if (!m_destination)
        return;
    m_index.assign(expectedLength / m_blockSize + 1, 0);
    m_indexFill = 0;
    m_destination->Seek((LONG)m_nextRecord, KV_SEEK_BEGIN);
    DWORD n = (DWORD)m_index.size();
    std::vector<BYTE> record = IndexRecord();
    WriteRaw(record.data(), (DWORD)record.size());
    m_written += 10 + 4 * n;
    m_nextRecord += 10 + 4 * n;
}

bool KvCompressedFileStreamWrite::Write(const void* buffer, DWORD size, DWORD* written)
{
    // The header tells the stream's length: the furthest byte written. A sum of the write
    // sizes would count every back-patched entry header twice.
    m_total = std::max<DWORD>(m_total, m_position + size);
    const BYTE* in = (const BYTE*)buffer;
    // Without block mode the whole stream stays in memory until Finish, so any earlier byte can
    // still be rewritten.
    if (!m_blockMode) {
        size_t end = (size_t)m_position + size;
        if (m_buffer.size() < end)
            m_buffer.resize(end + 2048, 0xAF);
        memcpy(m_buffer.data() + m_position, in, size);
        m_position += size;
        m_buffered = std::max(m_buffered, m_position);
        *written = size;
        return true;
    }
    DWORD taken = 0;
    while (taken < size) {
        DWORD inBlock = m_position - m_blockStart;
        DWORD n = std::min(size - taken, m_blockSize - inBlock);
        if (m_buffer.empty())
            m_buffer.resize(m_blockSize);
        memcpy(m_buffer.data() + inBlock, in + taken, n);
        taken += n;
        m_position += n;
        // Taking the maximum keeps bytes beyond the position when a seek back has overwritten an
        // earlier part of the block.
        m_buffered = std::max(m_buffered, m_position - m_blockStart);
        // Committing as soon as the block is full leaves room for the next pass. With 32768-byte
        // blocks, a first write of 40000 bytes commits one block and leaves 7232 buffered.
        if (m_buffered == m_blockSize && m_position - m_blockStart == m_blockSize)
            CommitBlock();
    }
    *written = size;
    return true;
}

bool KvCompressedFileStreamWrite::Seek(LONG offset, DWORD origin)
{
    // Any origin but begin and current becomes -1 and is refused. The 64-bit sum keeps a negative
    // result from wrapping.
    long long target = origin == KV_SEEK_BEGIN ? offset : origin == KV_SEEK_CURRENT ? (long long)m_position + offset : -1;
    if (target < 0 || target > 0xFFFFFFFFll)
        return false;
    // Committed blocks are already written out, so in block mode only the current block can be
    // revisited.
    if (m_blockMode && (target < m_blockStart || target - m_blockStart >= m_blockSize))
        return false;
    m_position = (DWORD)target;
    return true;
}

bool KvCompressedFileStreamWrite::Clone(KvFileStream** out)
{
    *out = new (std::nothrow) KvFileStreamSlave(this);
    return *out != nullptr;
}

// Runs inside the codec, so a user's cancellation, thrown by value or by pointer, is caught here
// and turned into a 0 answer; CommitBlock throws it anew once the codec has returned.
int KvCompressedFileStreamWrite::CompressProgress(DWORD consumed, DWORD)
{
    KvCompressedFileStreamWrite* writer = t_activeWriter.Get();
    if (!writer || !writer->m_progressHook)
        return 1;
    try {
        writer->m_progressHook->OnProgress(writer->m_committed + consumed, writer->m_progressTotal);
    } catch (KvUserExitException&) {
        writer->m_cancelled = true;
        return 0;
    } catch (KvUserExitException* e) {
        delete e;
        writer->m_cancelled = true;
        return 0;
    }
    return 1;
}

bool KvCompressedFileStreamWrite::CommitBlock()
{
    if (m_buffered == 0)
        return true;
    if (!m_destination || !m_destination->Seek((LONG)m_nextRecord, KV_SEEK_BEGIN))
        return false;
    // Notes the record's offset from the header before m_written moves on.
    if (!m_index.empty() && m_indexFill < m_index.size())
        m_index[m_indexFill++] = m_written;
    bool stored = false;
    if (m_compress) {
        std::vector<BYTE> output(KvCodecWorstCase(m_buffered + 10));
        // The progress callback receives only two numbers, so it finds its writer through this
        // thread slot.
        t_activeWriter.Keep(this);
        DWORD n = KvCodecCompress(m_buffer.data(), m_buffered, output.data(), m_blockSize + 1, GlobalAllocFixed,
                                  GlobalFreeBlock, CompressProgress);
        t_activeWriter.Set(nullptr);
        if (n != 0 && !m_cancelled) {
            WriteU32(n);
            WriteRaw(output.data(), n);
            KV_TRACE("Compressed Folder: in size=%ld, out = %ld\n", (long)m_buffered, (long)n);
            m_written += n + 4;
            m_nextRecord += n + 4;
            stored = true;
        }
    }
    // Dropping the destination before the throw makes a later Finish return at once and keeps the
    // destructor from deleting it twice.
    if (m_cancelled) {
        if (m_ownsDestination)
            delete m_destination;
        m_destination = nullptr;
        throw KvUserExitException();
    }
    // Covers level 0 and a codec answer of 0. A plain record takes 6 bytes beyond its data, 4 for
    // the length and 2 for the tag, so 32768 bytes occupy 32774.
    if (!stored) {
        WriteU32(m_buffered + 2);
        WriteRaw("NC", 2);
        WriteRaw(m_buffer.data(), m_buffered);
        m_written += m_buffered + 6;
        m_nextRecord += m_buffered + 6;
        KV_TRACE("CommitBlock.. uncompressed. Size=%ld\n", (long)(m_buffered + 2));
    }
    m_committed += m_buffered;
    if (m_progressHook)
        m_progressHook->OnProgress(m_committed, m_progressTotal);
    m_buffered = 0;
    m_blockStart = m_position;
    return true;
}

// Does nothing when called again, as the destination is gone by then.
void KvCompressedFileStreamWrite::Finish()
{
    if (!m_destination)
        return;
    // Commits the last, partly filled block, or the entire stream when block mode is off. This
    // must precede the table's rewrite, since it may fill one more entry.
    CommitBlock();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_destination->Seek((LONG)m_headerPosition, KV_SEEK_BEGIN);
    WriteU32(m_total);
    if (!m_index.empty()) {
        // Has the same size as the placeholder from EnableIndex, so it overwrites exactly that and
        // leaves the first block intact.
        std::vector<BYTE> record = IndexRecord();
        WriteRaw(record.data(), (DWORD)record.size());
        m_index.clear();
    }
    if (m_ownsDestination)
        delete m_destination;
    m_destination = nullptr;
}
