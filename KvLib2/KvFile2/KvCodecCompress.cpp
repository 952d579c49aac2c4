// The compressor: a cost model in bits that chooses between a match and a literal with one step
// of lazy evaluation, and literal widths chosen per 1024 input bytes. It never writes raw groups:
// a block that does not shrink is left to the caller to store, which costs less than coding it.
//
// Candidates come from four places, nearest first: the last offset (a repeat costs almost
// nothing, so it is always tried), the newest earlier position of the first three bytes, that of
// the byte pair (two-byte matches only pay at short offsets) and a chain of the positions that
// share their first four bytes. Keying the chain by four bytes spares it the crowd of candidates
// that agree in two or three bytes only, so that its steps go to candidates that can be long; a
// walk that finds long matches may go further, since what it finds then covers many bytes, and
// the look one byte past a match only asks for a longer one, in a few steps. The tables stay in
// the second-level cache: the pair and three-byte heads hold the low 16 bits of a position (every
// candidate is compared before it is used, so an old entry is only a wasted comparison) and the
// chain links are 16-bit steps back, kept for the last 64 KiB.
#include "KvFile2/KvCodec.h"
#include "KvFile2/KvCodecBits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kChainSteps = 16;     // chain steps of a search,
constexpr int kLazySteps = 4;       // ... and of one that looks one byte past a match; raised to
constexpr int kMaxChainSteps = 32;  // ... the length of the longest match found, up to this many
constexpr DWORD kNiceLength = 128;  // a match this long ends the search
constexpr DWORD kLazyLimit = 12;    // a match this long is taken without looking one byte on
constexpr DWORD kInsertAhead = 8;   // positions ahead whose chain head an insertion fetches
constexpr DWORD kInsertAllLength = 32;  // every position of a match up to this long is entered
constexpr int kMaxHashBits = 16;  // entries of each head table: 2^16, fewer for a short input
constexpr int kMinHashBits = 10;
constexpr DWORD kLinkReach = 65536;  // chain links kept for this many positions
constexpr DWORD kShortMatchReach = 639;  // two-byte matches cost more than literals beyond this
constexpr DWORD kNone = 0xFFFFFFFF;
constexpr DWORD kLiteralWidthInterval = 1024;
constexpr int kProgressInterval = 96;

class KvCodecBitWriter {
public:
    KvCodecBitWriter(BYTE* out, DWORD capacity) : m_out(out), m_capacity(capacity), m_pos(kKvCodecHeaderSize) {}

    // At most 32 bits. The pending bits are the low ones of a 64-bit buffer, so a code is added
    // with one shift and a whole word is written once 32 have gathered.
    void PutBits(DWORD value, int count)
    {
        m_pending = (m_pending << count) | (value & ((1ull << count) - 1));
        m_count += count;
        if (m_count >= 32) {
            m_count -= 32;
            FlushWord((DWORD)(m_pending >> m_count));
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
            FlushWord((DWORD)(m_pending << (32 - m_count)));
            m_count = 0;
        }
    }
    // Bytes the block holds so far, the unfinished word counted whole.
    DWORD Size() const { return m_pos + (m_count ? 4 : 0); }
    bool Overflowed() const { return m_overflow; }
    BYTE* Out() const { return m_out; }

private:
    void FlushWord(DWORD word)
    {
        if (m_pos + 4 > m_capacity)
            m_overflow = true;
        else
            KvCodecStoreWord(m_out + m_pos, word);
        m_pos += 4;
    }

    BYTE* m_out;
    DWORD m_capacity;
    DWORD m_pos;
    uint64_t m_pending = 0;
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
        // Tables sized to the input, so that a short block does not pay for clearing large ones.
        m_hashBits = std::clamp(BitLength(m_length), kMinHashBits, kMaxHashBits);
        const DWORD heads = 1u << m_hashBits;
        const DWORD links = std::min(m_length, kLinkReach);
        m_memory = (BYTE*)allocate(heads * sizeof(DWORD) + (2 * heads + links) * sizeof(WORD));
        if (!m_memory)
            return false;
        m_fourHeads = (DWORD*)m_memory;
        m_pairHeads = (WORD*)(m_fourHeads + heads);
        m_threeHeads = m_pairHeads + heads;
        m_links = m_threeHeads + heads;
        // The links are read only where a position wrote them; the heads are read from the start.
        std::fill(m_fourHeads, m_fourHeads + heads, kNone);
        std::fill(m_pairHeads, m_pairHeads + 2 * heads, WORD(0));
        return true;
    }
    ~KvCodecCompressor() { KvCodecFreeIfSet(m_release, m_memory); }

    DWORD Run(KvCodecProgressFn progress);

private:
    // The pair's bits mixed by an odd factor, which keeps all 16 when the table has room for them.
    unsigned PairIndex(DWORD p) const { return (((m_in[p] | (m_in[p + 1] << 8)) * 40503u) & 0xFFFF) >> (16 - m_hashBits); }
    // Both from the four bytes at p, which must lie inside the input.
    DWORD FourAt(DWORD p) const
    {
        DWORD four;
        memcpy(&four, m_in + p, 4);
        return four;
    }
    unsigned ThreeHash(DWORD four) const { return ((four & 0xFFFFFF) * 2654435761u) >> (32 - m_hashBits); }
    unsigned FourHash(DWORD four) const { return (four * 2246822519u) >> (32 - m_hashBits); }

    // The table entries a search at p reads, fetched ahead of it.
    void Prefetch(DWORD p) const
    {
        const DWORD four = FourAt(p);
        __builtin_prefetch(m_pairHeads + PairIndex(p));
        __builtin_prefetch(m_threeHeads + ThreeHash(four));
        __builtin_prefetch(m_fourHeads + FourHash(four));
    }

    // The offset back to the position whose low 16 bits a head holds; 0 when there is none.
    static DWORD ShortOffset(DWORD p, WORD head) { return std::min<DWORD>((WORD)(p - head), p); }

    void InsertUpTo(DWORD end)
    {
        end = std::min(end, m_length - 1);
        for (; m_inserted < end; ++m_inserted) {
            const DWORD p = m_inserted;
            m_pairHeads[PairIndex(p)] = (WORD)p;
            if (p + 4 > m_length)
                continue;
            const DWORD four = FourAt(p);
            if (p + kInsertAhead + 4 <= end)
                __builtin_prefetch(m_fourHeads + FourHash(FourAt(p + kInsertAhead)));
            m_threeHeads[ThreeHash(four)] = (WORD)p;
            DWORD& head = m_fourHeads[FourHash(four)];
            m_links[p % kLinkReach] = head != kNone && p - head < kLinkReach ? (WORD)(p - head) : 0;
            head = p;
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

    // The best match at p. The chain passes over candidates shorter than `floor`: a search one
    // byte past a match of that length only asks whether a longer one starts there.
    Candidate ChooseMatch(DWORD p, DWORD floor) const;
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
    BYTE* m_memory = nullptr;
    int m_hashBits = kMaxHashBits;
    DWORD* m_fourHeads = nullptr;  // newest position of each four-byte hash
    WORD* m_pairHeads = nullptr;   // low 16 bits of the newest position of each byte pair (hashed)
    WORD* m_threeHeads = nullptr;  // the same for each three-byte hash
    WORD* m_links = nullptr;       // per position: the step back to the previous one of its four-byte hash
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

Candidate KvCodecCompressor::ChooseMatch(DWORD p, DWORD floor) const
{
    Candidate best;
    if (p + 2 > m_length)
        return best;
    const DWORD remaining = m_length - p;
    const BYTE* const here = m_in + p;
    // A search one position on usually follows.
    if (remaining >= 5)
        Prefetch(p + 1);
    // Only a candidate at least as long as every one before it is costed: the sources come
    // nearest first, so a shorter one later would seldom save more.
    DWORD longest = 0;
    auto offer = [&](DWORD offset, DWORD length) {
        if (length < longest)
            return;
        longest = length;
        const int saving = Saving(offset, length);
        if (saving > best.saving) {
            best.offset = offset;
            best.length = length;
            best.saving = saving;
        }
    };
    if (m_lastOffset <= p && m_lastOffset <= m_window) {
        const DWORD length = CommonLength(here - m_lastOffset, here, 0, remaining);
        if (length >= 2)
            offer(m_lastOffset, length);
        if (length >= kNiceLength || length == remaining)
            return best;
    }
    if (remaining >= 4) {
        const DWORD threeOffset = ShortOffset(p, m_threeHeads[ThreeHash(FourAt(p))]);
        if (threeOffset && threeOffset <= m_window && threeOffset != m_lastOffset) {
            const DWORD length = CommonLength(here - threeOffset, here, 0, remaining);
            if (length >= 3)
                offer(threeOffset, length);
        }
    }
    // The pair's newest position is at least as near as that of the three bytes, so it is only
    // asked when they found nothing: a two-byte match seldom beats a longer one. It is costed
    // whatever the length before it, since a short offset can make it the cheaper.
    if (longest < 3) {
        const DWORD pairOffset = ShortOffset(p, m_pairHeads[PairIndex(p)]);
        if (pairOffset && pairOffset < kShortMatchReach && pairOffset <= m_window && pairOffset != m_lastOffset) {
            const DWORD length = CommonLength(here - pairOffset, here, 0, remaining);
            const int saving = length >= 2 ? Saving(pairOffset, length) : 0;
            if (saving > best.saving) {
                best.offset = pairOffset;
                best.length = length;
                best.saving = saving;
            }
            longest = std::max(longest, length);
        }
    }
    if (remaining < 4)
        return best;
    DWORD minimum = std::max<DWORD>(std::max<DWORD>(longest, 4), floor);
    DWORD at = m_fourHeads[FourHash(FourAt(p))];
    int steps = floor ? kLazySteps : kChainSteps;
    for (int done = 0; at < p && done < steps; ++done) {
        const DWORD offset = p - at;
        if (offset > m_window)
            break;
        const BYTE* there = m_in + at;
        // The byte that ends the wanted length first: most candidates fail there.
        if (minimum <= remaining && there[minimum - 1] == here[minimum - 1]) {
            const DWORD length = CommonLength(there, here, 0, remaining);
            if (length >= minimum) {
                minimum = length;
                if (offset != m_lastOffset)
                    offer(offset, length);
                if (length >= kNiceLength || (best.offset == 1 && best.length > 64) || length == remaining)
                    break;
                steps = std::max(steps, (int)std::min<DWORD>(kMaxChainSteps, length));
            }
        }
        if (offset >= kLinkReach || m_links[at % kLinkReach] == 0)
            break;
        at -= m_links[at % kLinkReach];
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
    // Without a branch, so that the loop runs many bytes a step.
    for (DWORD i = from; i < end; ++i) {
        const BYTE b = m_in[i];
        low = std::min(low, (BYTE)(b - 1));
        high = std::max(high, b);
    }
    low = (BYTE)(low + 1);  // 0 wrapped to 255, past every non-zero byte less one
    if (low == 0)
        low = 255;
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
    // The nearest of the 14 bytes before: one comparison of the eight below p and then of the
    // six below those, each as a mask of equal bytes.
    const DWORD reach = std::min<DWORD>(p, 14);
    DWORD d = 0;
    if (reach == 14) {
        uint64_t near, far;
        memcpy(&near, m_in + p - 8, 8);
        memcpy(&far, m_in + p - 14, 8);  // bytes p - 14 .. p - 7; the two highest repeat near's
        const uint64_t ones = 0x0101010101010101ull * b;
        auto equal = [](uint64_t x) {  // the high bit of each zero byte of x, and of no other
            const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
            return ~(((x & low7) + low7) | x | low7);
        };
        if (const uint64_t m = equal(near ^ ones))
            d = 8 - (63 - __builtin_clzll(m)) / 8;
        else if (const uint64_t m = equal(far ^ ones) & 0x0000808080808080ull)
            d = 14 - (63 - __builtin_clzll(m)) / 8;
    } else {
        for (DWORD k = 1; k <= reach && !d; ++k)
            d = m_in[p - k] == b ? k : 0;
    }
    if (d) {
        m_bits.PutBits(0x10 | (d + 1), 7);  // 001, b(4) = distance + 1
        return;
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
            Candidate current = carried.Exists() ? carried : ChooseMatch(p, 0);
            // A carried candidate was costed before the step; cost it again with today's state.
            if (carried.Exists()) {
                current.saving = Saving(current.offset, current.length);
                if (current.saving <= 0)
                    current = Candidate();
            }
            InsertUpTo(p + 1);
            // A long match or a repeat of the last offset is taken as it is: the candidate one
            // byte later could at best save a few bits, and looking costs a search.
            const bool settled = current.length >= kLazyLimit || (current.Exists() && current.offset == m_lastOffset);
            Candidate next = settled ? Candidate() : ChooseMatch(p + 1, current.length);
            int lowered = next.saving >= 3 ? next.saving - 3 : next.saving;
            if (!current.Exists() || (next.Exists() && lowered > current.saving) || current.saving < 8 - m_width) {
                WriteLiteral(p++);
                carried = next;
            } else {
                WriteMatch(current);
                p += current.length;
                // Inside a long match only its ends are entered: positions in its middle are
                // found again from its start, and entering each would cost more than it finds.
                if (current.length > kInsertAllLength) {
                    InsertUpTo(p - current.length + kInsertAllLength / 2);
                    m_inserted = std::max(m_inserted, p - kInsertAllLength / 4);
                }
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
