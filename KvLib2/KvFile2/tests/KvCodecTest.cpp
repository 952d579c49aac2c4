/*
 * Tests the codec with bit streams worked out by hand, with blocks whose header or stream lies,
 * and with generated data compressed and read back. BlockBuilder writes the codes a decoder reads,
 * and Decode runs a block through both decoders and the measure and demands that they agree.
 * RoundTrip starts from the compressor instead. The generated data comes from fixed seeds, so each
 * run sees the same bytes, which the pinned sizes and hashes rely on.
 */
#include "KvFile2/KvCodec.h"
#include "KvFile2/KvCodecBits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

void* Allocate(DWORD n)
{
    return malloc(n);
}
void Release(void* p)
{
    free(p);
}

// Builds a codec block bit by bit, most significant bit of each word first.
class BlockBuilder {
public:
    // Appends the low count bits of value, highest first: Bits(0b001, 3) adds 0, 0, 1. Returns the
    // builder so that calls can be chained in stream order.
    BlockBuilder& Bits(DWORD value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            m_bits.push_back((value >> i) & 1);
        return *this;
    }
    // Writes the bits below the leading 1, each followed by a bit that says whether more come. 2
    // becomes 0 0, 3 becomes 1 0 and 4 becomes 0 1 0 0. The value must be at least 2: 1 would
    // write nothing, and __builtin_clz is undefined for 0.
    BlockBuilder& Gamma(DWORD v)
    {
        int top = 31 - __builtin_clz(v);
        for (int i = top - 1; i >= 0; --i)
            Bits((v >> i) & 1, 1).Bits(i > 0, 1);
        return *this;
    }
    BlockBuilder& Width8() { return Bits(0b00100000, 8).Bits(1, 1); }
    // The same command with a 0 bit picks 7-bit literals, followed by the base that is added to
    // each: base 0x40 and literal 1 give 0x41.
    BlockBuilder& Width7(BYTE base) { return Bits(0b00100000, 8).Bits(0, 1).Bits(base, 8); }
    // The fields of a short match (3-bit code, 7-bit distance, 2-bit length), all zero.
    BlockBuilder& End() { return Bits(0, 12); }
    std::vector<BYTE> Block(DWORD size) const
    {
        // Two signature bytes and the stated size, 6 bytes in all, come before the words of the
        // stream. The size is the caller's claim and is not checked against the bits, which lets
        // tests build blocks that lie.
        std::vector<BYTE> block = {'Q', 'H', 0, 0, 0, 0};
        KvCodecStoreWord(block.data() + 2, size);
        // Rounds up to whole words and fills the last one with zero bits. The 50 bits of the
        // stream of zeros below take two words, so its block is 6 + 8 = 14 bytes.
        for (size_t w = 0; w < (m_bits.size() + 31) / 32; ++w) {
            DWORD word = 0;
            for (size_t i = 0; i < 32; ++i) {
                size_t at = w * 32 + i;
                word = (word << 1) | (at < m_bits.size() ? m_bits[at] : 0);
            }
            block.resize(block.size() + 4);
            KvCodecStoreWord(block.data() + block.size() - 4, word);
        }
        return block;
    }

private:
    std::vector<int> m_bits;
};

std::vector<BYTE> Decode(const std::vector<BYTE>& block, DWORD room, DWORD* result)
{
    std::vector<BYTE> out(room);
    *result = KvCodecDecompress(block.data(), (DWORD)block.size(), out.data(), room);
    // Writes into the same buffer as the first decoder, so the bytes handed back are those of this
    // one.
    DWORD small = KvCodecDecompressSmall(block.data(), (DWORD)block.size(), out.data(), room);
    EXPECT_EQ(*result, small) << "the two decoders disagree";
    // The measure is given no room, so it can only agree with the decoders when the stated size
    // fits; a block refused for lack of room would measure as its full size.
    if (KvCodecGetSize(block.data(), (DWORD)block.size()) <= room) {
        EXPECT_EQ(*result, KvCodecMeasure(block.data(), (DWORD)block.size())) << "the measure disagrees";
    }
    // A refused block has the result 0 and so gives an empty vector.
    out.resize(*result);
    return out;
}

TEST(KvCodecDecode, HandWorkedStreams)
{
    DWORD n = 0;
    // Literal width command, zero byte, repeat of the initial offset 1 for 999 bytes, end.
    auto zeros = Decode(BlockBuilder().Width8().Bits(0b0010001, 7).Bits(1, 2).Gamma(2).Gamma(999).End().Block(1000),
                        1000, &n);
    ASSERT_EQ(n, 1000u);
    EXPECT_EQ(zeros, std::vector<BYTE>(1000, 0));

    // 7-bit literal from base 0x40, then a short match of distance 1 (k = 3: 5 bytes), then the
    // match code with g = 3, offset 1 and gamma 16 + adjustment 4 = 20 bytes.
    auto run = Decode(BlockBuilder()
                          .Width7(0x40)
                          .Bits(1, 1)
                          .Bits(1, 7)
                          .Bits(0, 3)
                          .Bits(1, 7)
                          .Bits(3, 2)
                          .Bits(1, 2)
                          .Gamma(3)
                          .Bits(1, 8)
                          .Gamma(16)
                          .End()
                          .Block(26),
                      26, &n);
    // One literal, 5 bytes and 20 bytes make 26. Both matches look one byte back, so the literal
    // 0x40 + 1 = 0x41 fills them all.
    ASSERT_EQ(n, 26u);
    EXPECT_EQ(run, std::vector<BYTE>(26, 0x41));

    // One-byte copies: v = 15 copies the byte 14 back, v = 1 writes a zero byte.
    BlockBuilder copies;
    copies.Width8();
    // Fourteen different literals, 0x61 to 0x6E, so that only a distance of exactly 14 brings back
    // 0x61.
    for (int i = 0; i < 14; ++i)
        copies.Bits(1, 1).Bits(0x61 + i, 8);
    copies.Bits(0b001, 3).Bits(15, 4).Bits(0b001, 3).Bits(1, 4).End();
    auto copied = Decode(copies.Block(16), 16, &n);
    ASSERT_EQ(n, 16u);
    EXPECT_EQ(copied[14], 0x61);
    EXPECT_EQ(copied[15], 0);

    // Raw groups: the code, then 256 bytes, continue bit 1, 256 bytes, continue bit 0.
    BlockBuilder raw;
    // The one-byte copy code with v = 0 is a command: a further 1 bit starts raw groups, where a 0
    // bit would set the literal width.
    raw.Width8().Bits(0b001, 3).Bits(0, 4).Bits(1, 1);
    for (int g = 0; g < 2; ++g) {
        // The second group is shifted by one, so that a decoder repeating the first group would be
        // caught.
        for (int i = 0; i < 256; ++i)
            raw.Bits((BYTE)(i + g), 8);
        raw.Bits(g == 0 ? 1 : 0, 1);
    }
    auto groups = Decode(raw.End().Block(512), 512, &n);
    ASSERT_EQ(n, 512u);
    EXPECT_EQ(groups[256 + 255], 0);  // (255 + 1) mod 256

    // Set offset bits with k = 1 (a 4-bit value: 4), then a match whose offset is
    // ((g - 3) << 4) | low: g = 4, low = 2 gives 18 (adjustment 4).
    BlockBuilder bits;
    bits.Width8();
    for (int i = 0; i < 18; ++i)
        bits.Bits(1, 1).Bits(0x30 + i, 8);
    // A short match with distance 0 is a command too: length field 1 sets the offset bits, length
    // field 0 would be the end code.
    bits.Bits(0, 3).Bits(0, 7).Bits(1, 2).Bits(4, 4);
    bits.Bits(1, 2).Gamma(4).Bits(2, 4).Gamma(2).End();
    auto far = Decode(bits.Block(24), 24, &n);
    ASSERT_EQ(n, 24u);
    // Eighteen literals are followed by gamma 2 + adjustment 4 = 6 copied bytes, which makes 24.
    // Bytes 18 to 23 repeat bytes 0 to 5, that is 0x30 to 0x35.
    EXPECT_EQ(far[18], 0x30);
    EXPECT_EQ(far[23], 0x35);
}

TEST(KvCodecDecode, RefusesLyingBlocks)
{
    DWORD n = 0;
    struct Case {
        const char* what;
        std::vector<BYTE> block;
        DWORD room;
    };
    auto zeros = BlockBuilder().Width8().Bits(0b0010001, 7).Bits(1, 2).Gamma(2).Gamma(999).End();
    std::vector<BYTE> good = zeros.Block(1000);
    // Drops the second of the two stream words. The end code starts at bit 38, so it is lost
    // whole.
    std::vector<BYTE> truncated(good.begin(), good.end() - 4);
    std::vector<BYTE> wrongSignature = good;
    wrongSignature[0] = 'X';
    // The room is chosen to single out the rule at work: the block that states 999 gets room for
    // 1000, so only the stated size can stop the last byte, while the good block gets 999 and
    // fails for room alone.
    const Case cases[] = {
        {"stated size larger than the stream writes", zeros.Block(1001), 1001},
        {"stream writes past the stated size", zeros.Block(999), 1000},
        {"stated size beyond the output", good, 999},
        {"stream cut before its end code", truncated, 1000},
        {"wrong signature", wrongSignature, 1000},
        {"copy from before the output", BlockBuilder().Width8().Bits(0, 3).Bits(5, 7).Bits(0, 2).End().Block(2), 2},
        {"no end code at all", BlockBuilder().Width8().Block(0), 16},
    };
    for (const Case& c : cases) {
        Decode(c.block, c.room, &n);
        EXPECT_EQ(n, 0u) << c.what;
    }
    EXPECT_EQ(KvCodecGetSize(wrongSignature.data(), (DWORD)wrongSignature.size()), 0u);
    // Five bytes are fewer than the 6-byte header.
    EXPECT_EQ(KvCodecGetSize(good.data(), 5), 0u);
    EXPECT_EQ(KvCodecGetSize(nullptr, 100), 0u);
}

// Draws words until the size is reached and cuts the last one. The seed is fixed, so a shorter
// text is the start of a longer one. The 11 below must stay the number of words in the table.
std::vector<BYTE> SampleText(size_t size)
{
    static const char* words[] = {"polygon ", "contour ", "the ", "scan line ", "brush ", "fill ", "texture ",
                                  "alpha\n", "span ", "0x7F ", "archive "};
    std::mt19937 random(7);
    std::vector<BYTE> text;
    while (text.size() < size) {
        const char* w = words[random() % 11];
        text.insert(text.end(), w, w + strlen(w));
    }
    text.resize(size);
    return text;
}

std::vector<BYTE> RoundTrip(const std::vector<BYTE>& input, DWORD* blockSize)
{
    std::vector<BYTE> block(KvCodecWorstCase((DWORD)input.size()));
    *blockSize = KvCodecCompress(input.data(), (DWORD)input.size(), block.data(), (DWORD)input.size() + 1, Allocate,
                                 Release, nullptr);
    // Size 0 means that the compressor gave no block. The input goes back as it came, so the
    // caller's comparison holds; callers that expect a block must look at blockSize.
    if (*blockSize == 0)
        return input;
    EXPECT_LE(*blockSize, input.size());
    std::vector<BYTE> out(input.size());
    EXPECT_EQ(KvCodecDecompress(block.data(), *blockSize, out.data(), (DWORD)out.size()), input.size());
    EXPECT_EQ(KvCodecMeasure(block.data(), *blockSize), input.size());
    return out;
}

TEST(KvCodecCompress, RoundTripsEveryKindOfInput)
{
    std::mt19937 random(3);
    std::vector<BYTE> noise(256);
    for (BYTE& b : noise)
        b = (BYTE)random();
    std::vector<BYTE> narrow(5000);  // first byte 0, the rest within a range narrower than 128
    for (size_t i = 1; i < narrow.size(); ++i)
        narrow[i] = (BYTE)(100 + random() % 60);
    std::vector<BYTE> mixed = SampleText(200000);
    for (size_t i = 70000; i < 90000; ++i)
        mixed[i] = (BYTE)random();  // literal widths must switch back and forth
    std::vector<BYTE> farRepeats = SampleText(70000);
    farRepeats.insert(farRepeats.end(), farRepeats.begin(), farRepeats.begin() + 30000);

    struct Case {
        const char* what;
        std::vector<BYTE> input;
        bool mustShrink;
    };
    const Case cases[] = {
        {"one byte", {0x55}, false},
        {"random 256 bytes", noise, false},
        {"zeros", std::vector<BYTE>(100000, 0), true},
        {"narrow range", narrow, true},
        {"text", SampleText(300000), true},
        {"text with a noisy middle", mixed, true},
        {"repeats beyond 64 KiB", farRepeats, true},
    };
    for (const Case& c : cases) {
        DWORD size = 0;
        EXPECT_EQ(RoundTrip(c.input, &size), c.input) << c.what;
        // Without this check an input the compressor gave up on would pass, since RoundTrip then
        // answers the input itself.
        if (c.mustShrink) {
            EXPECT_GT(size, 0u) << c.what;
        }
    }
}

TEST(KvCodecCompress, ProgressStopsAndFailedAllocationGiveNoBlock)
{
    std::vector<BYTE> input = SampleText(50000);
    std::vector<BYTE> block(KvCodecWorstCase((DWORD)input.size()));
    // A progress callback that answers 0 stops the compression, which then reports size 0 like a
    // failed allocation.
    auto stop = [](DWORD, DWORD) { return 0; };
    EXPECT_EQ(KvCodecCompress(input.data(), (DWORD)input.size(), block.data(), 65537, Allocate, Release, stop), 0u);
    auto refuse = [](DWORD) -> void* { return nullptr; };
    EXPECT_EQ(KvCodecCompress(input.data(), (DWORD)input.size(), block.data(), 65537, refuse, Release, nullptr), 0u);
}

// The blocks themselves are pinned, so that a change of the match search is a deliberate one: a
// new search must not make them larger (the sizes here are those of the four-byte chain, below
// the 33034 and 33578 bytes of the pair rows before it). A window shorter than the input cuts the
// search at its reach.
TEST(KvCodecCompress, BlocksStayTheSameBytes)
{
    std::vector<BYTE> input = SampleText(120000);
    std::mt19937 random(5);
    for (size_t i = 40000; i < 50000; ++i)
        input[i] = (BYTE)random();
    std::fill(input.begin() + 60000, input.begin() + 61000, 0);
    input.insert(input.end(), input.begin() + 1000, input.begin() + 9000);
    // A window of 65537 and one longer than the whole input are pinned to the same block; only the
    // window of 4096 gives another.
    const struct {
        DWORD window, size;
        unsigned long long hash;  // FNV-1a over the block
    } cases[] = {
        {4096, 33002, 0x5611b8f072ec04d2ull},
        {65537, 33470, 0xc4cc677df2ecc5e7ull},
        {(DWORD)input.size() + 1, 33470, 0xc4cc677df2ecc5e7ull},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> block(KvCodecWorstCase((DWORD)input.size()));
        const DWORD n = KvCodecCompress(input.data(), (DWORD)input.size(), block.data(), c.window, Allocate, Release, nullptr);
        unsigned long long h = 1469598103934665603ull;
        for (DWORD i = 0; i < n; ++i)
            h = (h ^ block[i]) * 1099511628211ull;
        // The size tells whether a new search does better or worse; the hash also catches a change
        // that keeps the size.
        EXPECT_EQ(n, c.size) << c.window;
        EXPECT_EQ(h, c.hash) << c.window;
    }
}

}  // namespace

namespace {

// Fresh memory from malloc often happens to be zero; the 0xCD fill makes sure that zeros found
// later were written by the function under test.
void* DirtyAlloc(DWORD bytes)
{
    void* p = std::malloc(bytes);
    if (p)
        std::memset(p, 0xCD, bytes);
    return p;
}

void* NoAlloc(DWORD) { return nullptr; }

}  // namespace

TEST(KvCodecHelpers, InfoWordsAndZeroedAllocation)
{
    DWORD info[4] = {};
    KvCodecGetInfo(info);
    EXPECT_EQ(info[0], 5u);
    EXPECT_EQ(info[1], 22u);
    EXPECT_EQ(info[2], 620u);
    EXPECT_EQ(info[3], 384u);

    // 37 is no multiple of 4, so the odd byte after the last whole word is checked as well.
    auto* p = static_cast<unsigned char*>(KvCodecAllocZeroed(DirtyAlloc, 37));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(p[i], 0) << i;
    KvCodecFreeIfSet(std::free, p);
    EXPECT_EQ(KvCodecAllocZeroed(NoAlloc, 16), nullptr);  // a refused allocation is passed on
}
