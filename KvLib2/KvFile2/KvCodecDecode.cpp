// Both decoders trust nothing in the block: every bit read, every byte written and every copy
// distance is checked against the block's length and its stated size, so a damaged or hostile
// block gives 0, never a read or write outside the buffers.
#include "KvFile2/KvCodec.h"
#include "KvFile2/KvCodecBits.h"

#include <cstdint>
#include <cstring>

namespace {

// v = 1; repeat { v = 2v + next bit } while the next bit is 1. A value beyond 32 bits, which no
// block holds, marks the stream bad.
template <class Reader>
DWORD KvCodecReadGamma(Reader& in, bool& bad)
{
    DWORD v = 1;
    for (int i = 0; i < 32; ++i) {
        v = 2 * v + in.GetBit();
        if (!in.GetBit())
            return v;
    }
    bad = true;
    return 0;
}

// Reads the words into a 64-bit accumulator, left-aligned, up to 32 bits at a time.
class KvCodecBitReader {
public:
    KvCodecBitReader(const BYTE* words, const BYTE* end) : m_next(words), m_end(end) {}

    DWORD GetBits(int count)
    {
        if (count == 0)
            return 0;
        if (m_count < count) {
            Refill();
            if (m_count < count) {
                m_bad = true;
                return 0;
            }
        }
        DWORD v = (DWORD)(m_bits >> (64 - count));
        m_bits <<= count;
        m_count -= count;
        return v;
    }
    DWORD GetBit() { return GetBits(1); }
    DWORD GetGamma() { return KvCodecReadGamma(*this, m_bad); }
    bool Bad() const { return m_bad; }

private:
    void Refill()
    {
        while (m_count <= 32 && m_end - m_next >= 4) {
            m_bits |= (uint64_t)KvCodecLoadWord(m_next) << (32 - m_count);
            m_count += 32;
            m_next += 4;
        }
    }

    const BYTE* m_next;
    const BYTE* m_end;
    uint64_t m_bits = 0;
    int m_count = 0;
    bool m_bad = false;
};

class KvCodecOutput {
public:
    KvCodecOutput(BYTE* out, DWORD size) : m_out(out), m_size(size) {}

    bool Put(BYTE b)
    {
        if (m_pos >= m_size)
            return false;
        m_out[m_pos++] = b;
        return true;
    }
    // Byte by byte from the front, so a distance shorter than the length repeats a run.
    bool Copy(DWORD distance, DWORD length)
    {
        if (distance == 0 || distance > m_pos || length > m_size - m_pos)
            return false;
        BYTE* dst = m_out + m_pos;
        const BYTE* src = dst - distance;
        if (distance >= length) {
            memcpy(dst, src, length);
        } else {
            for (DWORD i = 0; i < length; ++i)
                dst[i] = src[i];
        }
        m_pos += length;
        return true;
    }
    DWORD Position() const { return m_pos; }

private:
    BYTE* m_out;
    DWORD m_size;
    DWORD m_pos = 0;
};

// Keeps only the count of the bytes a block gives, with the same checks as the output: a block
// can be proved whole before a buffer of the size it states is made.
class KvCodecCount {
public:
    explicit KvCodecCount(DWORD size) : m_size(size) {}

    bool Put(BYTE)
    {
        if (m_pos >= m_size)
            return false;
        ++m_pos;
        return true;
    }
    bool Copy(DWORD distance, DWORD length)
    {
        if (distance == 0 || distance > m_pos || length > m_size - m_pos)
            return false;
        m_pos += length;
        return true;
    }
    DWORD Position() const { return m_pos; }

private:
    DWORD m_size;
    DWORD m_pos = 0;
};

struct KvCodecDecoderState {
    DWORD lastOffset = 1;
    int offsetBits = 8;
    int width = 8;  // before the first literal-width command, which every block begins with
    DWORD base = 0;
};

// One code of the table; false ends decoding (the end code sets `ended`).
template <class Reader, class Output>
bool KvCodecDecodeStep(Reader& in, Output& out, KvCodecDecoderState& s, bool& ended)
{
    if (in.GetBit())
        return out.Put((BYTE)(in.GetBits(s.width) + s.base));
    if (in.GetBit()) {
        DWORD g = in.GetGamma();
        if (g == 2)
            return out.Copy(s.lastOffset, in.GetGamma());
        uint64_t offset = ((uint64_t)(g - 3) << s.offsetBits) | in.GetBits(s.offsetBits);
        DWORD n = in.GetGamma();
        if (offset > 0xFFFFFFFFu || in.Bad())
            return false;
        s.lastOffset = (DWORD)offset;
        return out.Copy(s.lastOffset, n + KvCodecLengthAdjustment(s.lastOffset));
    }
    if (!in.GetBit()) {
        DWORD o = in.GetBits(7), k = in.GetBits(2);
        if (o != 0) {
            s.lastOffset = o;
            return out.Copy(o, k + 2);
        }
        if (k == 0) {
            ended = true;
            return false;
        }
        DWORD bits = in.GetBits((int)k + 3);
        if (bits > 31)
            return false;
        s.offsetBits = (int)bits;
        return true;
    }
    DWORD v = in.GetBits(4);
    if (v == 1)
        return out.Put(0);
    if (v >= 2)
        return out.Copy(v - 1, 1);
    if (in.GetBit()) {
        do {
            for (int i = 0; i < 256; ++i)
                if (!out.Put((BYTE)in.GetBits(8)))
                    return false;
        } while (in.GetBit() && !in.Bad());
        return true;
    }
    s.width = 7 + (int)in.GetBits(1);
    s.base = s.width == 7 ? in.GetBits(8) : 0;
    return true;
}

template <class Reader, class Output>
DWORD KvCodecRun(const BYTE* bytes, DWORD blockLength, DWORD size, Output& out)
{
    Reader in(bytes + kKvCodecHeaderSize, bytes + blockLength);
    KvCodecDecoderState state;
    bool ended = false;
    while (KvCodecDecodeStep(in, out, state, ended) && !in.Bad()) {
    }
    return ended && !in.Bad() && out.Position() == size ? size : 0;
}

template <class Reader>
DWORD KvCodecDecode(const void* block, DWORD blockLength, void* output, DWORD outputSize)
{
    DWORD size = KvCodecGetSize(block, blockLength);
    if (size == 0 || size > outputSize || !output)
        return 0;
    KvCodecOutput out((BYTE*)output, size);
    return KvCodecRun<Reader>((const BYTE*)block, blockLength, size, out);
}

// One bit at a time: slower, but each step is plainly the stream's definition.
class KvCodecSmallReader {
public:
    KvCodecSmallReader(const BYTE* words, const BYTE* end) : m_next(words), m_end(end) {}
    DWORD GetBit()
    {
        if (m_left == 0) {
            if (m_end - m_next < 4) {
                m_bad = true;
                return 0;
            }
            m_word = KvCodecLoadWord(m_next);
            m_next += 4;
            m_left = 32;
        }
        --m_left;
        return (m_word >> m_left) & 1;
    }
    DWORD GetBits(int count)
    {
        DWORD v = 0;
        while (count-- > 0)
            v = (v << 1) | GetBit();
        return v;
    }
    DWORD GetGamma() { return KvCodecReadGamma(*this, m_bad); }
    bool Bad() const { return m_bad; }

private:
    const BYTE* m_next;
    const BYTE* m_end;
    DWORD m_word = 0;
    int m_left = 0;
    bool m_bad = false;
};

}  // namespace

DWORD KvCodecGetSize(const void* block, DWORD blockLength)
{
    const BYTE* bytes = (const BYTE*)block;
    if (!bytes || blockLength < kKvCodecHeaderSize || bytes[0] != kKvCodecSignature[0] ||
        bytes[1] != kKvCodecSignature[1])
        return 0;
    return KvCodecLoadWord(bytes + 2);
}

DWORD KvCodecDecompress(const void* block, DWORD blockLength, void* output, DWORD outputSize)
{
    return KvCodecDecode<KvCodecBitReader>(block, blockLength, output, outputSize);
}

DWORD KvCodecDecompressSmall(const void* block, DWORD blockLength, void* output, DWORD outputSize)
{
    return KvCodecDecode<KvCodecSmallReader>(block, blockLength, output, outputSize);
}

DWORD KvCodecMeasure(const void* block, DWORD blockLength)
{
    DWORD size = KvCodecGetSize(block, blockLength);
    if (size == 0)
        return 0;
    KvCodecCount out(size);
    return KvCodecRun<KvCodecBitReader>((const BYTE*)block, blockLength, size, out);
}

void KvCodecGetInfo(DWORD info[4])
{
    info[0] = 5;
    info[1] = 22;
    info[2] = 620;
    info[3] = 384;
}

void* KvCodecAllocZeroed(KvCodecAllocFn allocate, DWORD bytes)
{
    void* p = allocate(bytes);
    if (p)
        memset(p, 0, bytes);
    return p;
}

void KvCodecFreeIfSet(KvCodecFreeFn release, void* memory)
{
    if (memory)
        release(memory);
}
