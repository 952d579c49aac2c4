// The compressor: the candidates of a byte pair looked at newest first, a cost model in bits that
// chooses between a match and a literal with one step of lazy evaluation, and literal widths
// chosen per 1024 input bytes. It never writes raw groups: a block that does not shrink is left
// to the caller to store, which costs less than coding it.
//
// A search looks at no more than the 16 newest earlier positions of its pair, so each pair keeps
// just those, in a row of 16 slots that is one cache line: a search reads one line and then
// compares candidates whose addresses are all known at once, where a chain of links would make
// every step wait for the load before it. The candidates, and so the blocks, are those of a
// chain walked 16 steps.
#include "KvFile2/KvCodec.h"
#include "KvFile2/KvCodecBits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxChainSteps = 16;       // bounds the search on repetitive data: the slots a pair keeps
constexpr unsigned kPairs = 65536;
constexpr DWORD kGoodEnoughLength = 512;  // a match this long ends the walk
constexpr DWORD kLazyLimit = 32;
constexpr DWORD kLiteralWidthInterval = 1024;
constexpr int kProgressInterval = 96;

class KvCodecBitWriter {
public:
    KvCodecBitWriter(BYTE* out, DWORD capacity) : m_out(out), m_capacity(capacity), m_pos(kKvCodecHeaderSize) {}

    void PutBits(DWORD value, int count)
    {
        for (int shift = count; shift > 0;) {
            int take = std::min(shift, 32 - m_count);
            shift -= take;
            DWORD part = (DWORD)((value >> shift) & ((1ull << take) - 1));
            m_word = (DWORD)(((uint64_t)m_word << take) | part);
            m_count += take;
            if (m_count == 32)
                FlushWord();
        }
    }
    void PutBit(DWORD bit) { PutBits(bit, 1); }
    // The bits of v (at least 2) after its leading 1, each followed by a continue bit.
    void PutGamma(DWORD v)
    {
        const int top = 31 - __builtin_clz(v);
        uint64_t code = 0;
        for (int i = top - 1; i >= 0; --i)
            code = (code << 2) | (((v >> i) & 1) << 1) | (i > 0 ? 1 : 0);
        const int count = 2 * top;
        if (count > 32)
            PutBits((DWORD)(code >> 32), count - 32);
        PutBits((DWORD)code, std::min(count, 32));
    }
    // Pads the last word with 0 bits.
    void Finish()
    {
        if (m_count > 0) {
            m_word <<= 32 - m_count;
            m_count = 32;
            FlushWord();
        }
    }
    // Bytes the block holds so far, the unfinished word counted whole.
    DWORD Size() const { return m_pos + (m_count ? 4 : 0); }
    bool Overflowed() const { return m_overflow; }
    BYTE* Out() const { return m_out; }

private:
    void FlushWord()
    {
        if (m_pos + 4 > m_capacity)
            m_overflow = true;
        else
            KvCodecStoreWord(m_out + m_pos, m_word);
        m_pos += 4;
        m_word = 0;
        m_count = 0;
    }

    BYTE* m_out;
    DWORD m_capacity;
    DWORD m_pos;
    DWORD m_word = 0;
    int m_count = 0;
    bool m_overflow = false;
};

int BitLength(DWORD v)
{
    return v ? 32 - __builtin_clz(v) : 0;
}

struct Candidate {
    DWORD offset = 0;
    DWORD length = 0;
    int saving = 0;
    bool Exists() const { return length != 0; }
};

class KvCodecCompressor {
public:
    KvCodecCompressor(const BYTE* in, DWORD length, BYTE* out, DWORD window)
        : m_in(in), m_length(length), m_window(window), m_bits(out, KvCodecWorstCase(length))
    {
    }

    bool Allocate(KvCodecAllocFn allocate, KvCodecFreeFn release)
    {
        m_release = release;
        m_fill = (BYTE*)allocate(kPairs);
        // One spare line, so that the rows can start on a line boundary.
        m_rowMemory = (BYTE*)allocate(kPairs * kMaxChainSteps * sizeof(DWORD) + 64);
        if (!m_fill || !m_rowMemory)
            return false;
        m_rows = (DWORD*)(m_rowMemory + (64 - (uintptr_t)m_rowMemory % 64) % 64);
        std::fill(m_fill, m_fill + kPairs, BYTE(0));
        return true;
    }
    ~KvCodecCompressor()
    {
        KvCodecFreeIfSet(m_release, m_fill);
        KvCodecFreeIfSet(m_release, m_rowMemory);
    }

    DWORD Run(KvCodecProgressFn progress);

private:
    unsigned PairAt(DWORD p) const { return m_in[p] | (m_in[p + 1] << 8); }

    // A pair's fill byte: the slot written next (low 4 bits) and 16 once every slot holds a
    // position.
    static DWORD Filled(BYTE fill) { return fill & 16 ? 16 : fill & 15; }

    // Enters every position before `end` that has a byte pair into its pair's row, over the
    // oldest there.
    void InsertUpTo(DWORD end)
    {
        end = std::min(end, m_length - 1);
        for (; m_inserted < end; ++m_inserted) {
            const unsigned pair = PairAt(m_inserted);
            const BYTE fill = m_fill[pair];
            m_rows[pair * kMaxChainSteps + (fill & 15)] = m_inserted;
            m_fill[pair] = BYTE(((fill + 1) & 15) | ((fill & 15) == 15 ? 16 : fill & 16));
        }
    }

    int Cost(DWORD offset, DWORD length) const
    {
        if (offset != m_lastOffset && offset < 128 && length <= 5)
            return 9;
        int offsetCost = offset == m_lastOffset ? -1 : 2 * (BitLength((offset >> m_offsetBits) + 3) - 1) + 10;
        DWORD coded = offset == m_lastOffset ? length : length - std::min(length, KvCodecLengthAdjustment(offset));
        if (coded < 2)
            return -1000;
        return offsetCost + 2 * (BitLength(coded) - 1);
    }

    // What a match saves against its bytes as literals; 0 for one that cannot be coded.
    int Saving(DWORD offset, DWORD length) const
    {
        const int cost = Cost(offset, length);
        return cost < -999 ? 0 : (int)(8 * length + 1) - cost;
    }

    Candidate ChooseMatch(DWORD p) const;
    void WriteLiteralWidth();
    void ChooseLiteralWidth(DWORD from);
    void WriteLiteral(DWORD p);
    void WriteMatch(const Candidate& c);
    void UpdateOffsetBits(DWORD consumed);

    const BYTE* m_in;
    DWORD m_length;
    DWORD m_window;
    KvCodecBitWriter m_bits;
    KvCodecFreeFn m_release = nullptr;
    BYTE* m_fill = nullptr;
    BYTE* m_rowMemory = nullptr;
    DWORD* m_rows = nullptr;
    DWORD m_inserted = 0;
    DWORD m_lastOffset = 1;
    int m_offsetBits = 8;
    int m_width = 8;
    DWORD m_base = 0;
};

// The length of the run two positions have in common, at most `limit`: eight bytes at a time.
inline DWORD CommonLength(const BYTE* a, const BYTE* b, DWORD from, DWORD limit)
{
    DWORD n = from;
    for (; n + 8 <= limit; n += 8) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y)
            return n + (DWORD)(__builtin_ctzll(x ^ y) >> 3);
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

Candidate KvCodecCompressor::ChooseMatch(DWORD p) const
{
    Candidate best;
    if (p + 2 > m_length)
        return best;
    DWORD remaining = m_length - p;
    DWORD minimum = 2;
    int steps = 0;
    const BYTE* const here = m_in + p;
    // The next call looks one position on: its row is fetched meanwhile.
    if (p + 3 <= m_length)
        __builtin_prefetch(m_rows + PairAt(p + 1) * kMaxChainSteps);
    const unsigned pair = PairAt(p);
    const DWORD* const row = m_rows + pair * kMaxChainSteps;
    const BYTE fill = m_fill[pair];
    const int count = (int)Filled(fill);
    // Where eight bytes can be read, a candidate's first eight are compared at once: its length
    // comes out of the first difference without a branch per byte, and only a candidate that
    // agrees in all eight is followed further.
    const bool wide = remaining >= 8;
    uint64_t head = 0;
    if (wide)
        memcpy(&head, here, 8);
    for (int slot = (fill & 15) + kMaxChainSteps - 1; steps < count; ++steps, --slot) {
        const DWORD at = row[slot & 15];
        if (at >= p)
            continue;
        const DWORD offset = p - at;
        if (offset > m_window)
            break;
        const BYTE* there = m_in + at;
        if (wide) {
            uint64_t start;
            memcpy(&start, there, 8);
            if (const uint64_t differ = start ^ head) {
                // Most candidates end here; the choice is made without branches, so that a
                // candidate passed over costs no mispredicted jump.
                const DWORD length = (DWORD)(__builtin_ctzll(differ) >> 3);
                const bool taken = length >= minimum;
                minimum = taken ? length : minimum;
                const int saving = Saving(offset, length);
                const bool better = taken & (saving > best.saving);
                best.offset = better ? offset : best.offset;
                best.length = better ? length : best.length;
                best.saving = better ? saving : best.saving;
                if (best.offset == 1 && best.length > 64)
                    break;
                continue;
            }
        }
        // The byte that ends the wanted length first: most candidates fail there.
        if (minimum > remaining || there[minimum - 1] != here[minimum - 1])
            continue;
        // Every candidate starts with the same byte pair.
        const DWORD length = CommonLength(there, here, wide ? 8 : 2, remaining);
        if (length < minimum)
            continue;
        minimum = length;
        const int saving = Saving(offset, length);
        if (saving > best.saving) {
            best.offset = offset;
            best.length = length;
            best.saving = saving;
        }
        if (length >= kGoodEnoughLength || (best.offset == 1 && best.length > 64) || length == remaining)
            break;
    }
    return best;
}

void KvCodecCompressor::WriteLiteralWidth()
{
    m_bits.PutBits(0x20, 8);  // 001, b(4) = 0, then 0
    m_bits.PutBit(m_width == 8 ? 1 : 0);
    if (m_width == 7)
        m_bits.PutBits(m_base, 8);
}

// The rule keeps the current width and base when every non-zero byte of the sample equals its
// first byte; otherwise a sample whose non-zero bytes span at most 127 values gets 7-bit literals
// counted from its smallest non-zero byte.
void KvCodecCompressor::ChooseLiteralWidth(DWORD from)
{
    DWORD end = std::min(m_length, from + kLiteralWidthInterval);
    BYTE low = 255, high = 0;
    for (DWORD i = from; i < end; ++i) {
        BYTE b = m_in[i];
        if (b != 0 && b < low)
            low = b;
        high = std::max(high, b);
    }
    BYTE spread = (BYTE)(high - low);
    if (spread == 0 && m_in[from] == low)
        return;
    DWORD v = spread ? spread : m_in[from];
    m_width = v <= 127 ? 7 : 8;
    m_base = m_width == 7 ? low : 0;
}

void KvCodecCompressor::WriteLiteral(DWORD p)
{
    BYTE b = m_in[p];
    if (b == 0) {
        m_bits.PutBits(0x11, 7);  // 001 0001
        return;
    }
    for (DWORD d = 1; d <= std::min<DWORD>(p, 14); ++d) {
        if (m_in[p - d] == b) {
            m_bits.PutBits(0x10 | (d + 1), 7);  // 001, b(4) = distance + 1
            return;
        }
    }
    DWORD value = (b - m_base) & 0xFF;
    if (m_width == 7 && value > 127) {
        // The byte lies outside the sampled range (only possible when the width was kept).
        m_width = 8;
        m_base = 0;
        WriteLiteralWidth();
        value = b;
    }
    m_bits.PutBit(1);
    m_bits.PutBits(value, m_width);
}

void KvCodecCompressor::WriteMatch(const Candidate& c)
{
    if (c.offset == m_lastOffset) {
        m_bits.PutBits(1, 2);  // 01
        m_bits.PutGamma(2);
        m_bits.PutGamma(c.length);
        return;
    }
    if (c.offset < 128 && c.length <= 5) {
        m_bits.PutBits(0, 3);
        m_bits.PutBits(c.offset, 7);
        m_bits.PutBits(c.length - 2, 2);
    } else {
        m_bits.PutBits(1, 2);
        m_bits.PutGamma((c.offset >> m_offsetBits) + 3);
        m_bits.PutBits(c.offset & ((1u << m_offsetBits) - 1), m_offsetBits);
        m_bits.PutGamma(c.length - KvCodecLengthAdjustment(c.offset));
    }
    m_lastOffset = c.offset;
}

void KvCodecCompressor::UpdateOffsetBits(DWORD consumed)
{
    DWORD reach = std::min(consumed, m_window);
    int wanted = reach > 0x10000 ? 10 : reach > 0xC000 ? 9 : 8;
    if (wanted > m_offsetBits) {
        m_offsetBits = wanted;
        m_bits.PutBits(0, 3);
        m_bits.PutBits(0, 7);
        m_bits.PutBits(1, 2);
        m_bits.PutBits((DWORD)wanted, 4);
    }
}

DWORD KvCodecCompressor::Run(KvCodecProgressFn progress)
{
    BYTE* out = m_bits.Out();
    out[0] = kKvCodecSignature[0];
    out[1] = kKvCodecSignature[1];
    KvCodecStoreWord(out + 2, m_length);

    m_width = 8;
    m_base = 0;
    DWORD widthChosenAt = 0;
    ChooseLiteralWidth(0);
    WriteLiteralWidth();
    WriteLiteral(0);

    Candidate carried;
    int steps = 0;
    DWORD p = 1;
    while (p < m_length) {
        UpdateOffsetBits(p);
        if (p - widthChosenAt >= kLiteralWidthInterval) {
            widthChosenAt = p;
            int width = m_width;
            DWORD base = m_base;
            ChooseLiteralWidth(p);
            if (width != m_width || base != m_base)
                WriteLiteralWidth();
        }
        if (m_length - p <= 3) {
            InsertUpTo(p + 1);
            WriteLiteral(p++);
            carried = Candidate();
        } else {
            Candidate current = carried.Exists() ? carried : ChooseMatch(p);
            // A carried candidate was costed before the step; cost it again with today's state.
            if (carried.Exists()) {
                current.saving = Saving(current.offset, current.length);
                if (current.saving <= 0)
                    current = Candidate();
            }
            InsertUpTo(p + 1);
            // A long match is taken as it is: the candidate one byte later could at best save
            // a few bits, and looking costs a whole chain walk.
            Candidate next = current.length >= kLazyLimit ? Candidate() : ChooseMatch(p + 1);
            int lowered = next.saving >= 3 ? next.saving - 3 : next.saving;
            if (!current.Exists() || (next.Exists() && lowered > current.saving) || current.saving < 8 - m_width) {
                WriteLiteral(p++);
                carried = next;
            } else {
                WriteMatch(current);
                p += current.length;
                InsertUpTo(p);
                carried = Candidate();
            }
        }
        if (m_bits.Overflowed() || m_bits.Size() > m_length)
            return 0;
        if (progress && ++steps % kProgressInterval == 0 && progress(p, m_bits.Size()) == 0)
            return 0;
    }
    if (progress)
        progress(m_length, m_bits.Size());
    m_bits.PutBits(0, 12);  // end code
    m_bits.Finish();
    if (m_bits.Overflowed() || m_bits.Size() > m_length)
        return 0;
    return m_bits.Size();
}

}  // namespace

DWORD KvCodecCompress(const void* input, DWORD length, void* output, DWORD window, KvCodecAllocFn allocate,
                      KvCodecFreeFn release, KvCodecProgressFn progress)
{
    // A block is at least its header and one word: below that no block can be smaller than its
    // input, and the caller's room (length + 4) would not even hold the header.
    if (!input || !output || length < kKvCodecHeaderSize + 4 || !allocate || !release)
        return 0;
    window = std::max<DWORD>(window, 1024);
    window = std::min<DWORD>(window, 0xFFFFFFE);
    window = std::min(window, length);
    KvCodecCompressor compressor((const BYTE*)input, length, (BYTE*)output, window);
    if (!compressor.Allocate(allocate, release))
        return 0;
    return compressor.Run(progress);
}
