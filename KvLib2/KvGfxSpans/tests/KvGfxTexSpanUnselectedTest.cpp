// The texture span names that no selection returns: the translation-only filtered block, the
// filtered blocks with a constant opacity and the translation-only filtered block with opacity.
// Each block against the worked values of its per-pixel rule, called by its own names in every
// processor slot; then the names against the routines they stand for, the whole table against
// empty slots, and the guards these routines need (coordinates that are no numbers, wide
// textures, placements past the texture's edge, zero weights, shared working storage).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxTexSpanTestNames.h"

namespace {

const int kBytes[4] = {2, 2, 3, 4};
const char* const kCpus[5] = {"X87", "MMX", "3DNow", "Stub", "SSE"};

// ---- one scan line ------------------------------------------------------------------------

// A texture of rows x width texels and one destination row, painted by a named routine through
// a render context made the way the map base makes it; every buffer ends in guard bytes that
// must survive the call.
struct Row {
    int f = 3;
    int width = 2, rows = 2;
    std::vector<DWORD> texels;    // row-major, rows * width
    std::vector<BYTE> texAlpha;   // row-major, rows * width
    std::vector<DWORD> dest;
    std::vector<BYTE> destAlpha;
    std::vector<BYTE> coverage;   // indexed by x
    std::vector<KvGfxSpan> runs;
    BYTE transparency = 0;
    float u0 = 0, v0 = 0, du = 1, dv = 0;
    LONG originX = 0;
    LONG clamp[4] = {0, 0, -1, -1};  // uMin, vMin, uMax, vMax; a maximum below 0 is the texture's edge
    LONG result = -1;

    // A row of n destination pixels over a one-row texture of n texels, all of the given values.
    static Row Flat(int format, int n, DWORD texel, BYTE ta, DWORD d, BYTE da)
    {
        Row r;
        r.f = format;
        r.width = n;
        r.rows = 1;
        r.texels.assign(size_t(n), texel);
        r.texAlpha.assign(size_t(n), ta);
        r.dest.assign(size_t(n), d);
        r.destAlpha.assign(size_t(n), da);
        r.coverage.assign(size_t(n), 255);
        return r;
    }

    void Paint(const std::string& name)
    {
        const int b = kBytes[f];
        const BYTE guard = 0xE7;
        const size_t texBytes = size_t(width) * size_t(rows) * size_t(b);
        std::vector<BYTE> tex(texBytes + 8, guard), ta(texAlpha.size() + 8, guard);
        for (size_t i = 0; i < texels.size(); ++i)
            memcpy(tex.data() + i * size_t(b), &texels[i], size_t(b));
        std::copy(texAlpha.begin(), texAlpha.end(), ta.begin());
        std::vector<BYTE> row(dest.size() * size_t(b) + 8, guard), alpha(destAlpha.size() + 8, guard);
        for (size_t i = 0; i < dest.size(); ++i)
            memcpy(row.data() + i * size_t(b), &dest[i], size_t(b));
        std::copy(destAlpha.begin(), destAlpha.end(), alpha.begin());
        const std::vector<BYTE> texBefore = tex, taBefore = ta;

        KvGfxMapRenderContext ctx;
        ctx.uMin = clamp[0];
        ctx.vMin = clamp[1];
        ctx.uMax = clamp[2] < 0 ? width - 1 : clamp[2];
        ctx.vMax = clamp[3] < 0 ? rows - 1 : clamp[3];
        ctx.transparency = transparency;
        ctx.originX = originX;
        ctx.destRow = row.data();
        ctx.destAlphaRow = alpha.data();
        ctx.texBits = tex.data();
        ctx.texPitch = width * b;
        ctx.texAlphaBits = ta.data();
        ctx.texAlphaPitch = width;
        KvGfxScanLine line{coverage.data(), 7, runs.data(), LONG(runs.size())};
        float stepU = du, stepV = dv;
        result = TexSpanNamed(name)(&ctx, &line, u0, v0, &stepU, &stepV);

        for (size_t i = 0; i < dest.size(); ++i) {
            dest[i] = 0;
            memcpy(&dest[i], row.data() + i * size_t(b), size_t(b));
        }
        std::copy(alpha.begin(), alpha.begin() + ptrdiff_t(destAlpha.size()), destAlpha.begin());
        for (size_t i = dest.size() * size_t(b); i < row.size(); ++i)
            EXPECT_EQ(row[i], guard) << name << " wrote past its row";
        for (size_t i = destAlpha.size(); i < alpha.size(); ++i)
            EXPECT_EQ(alpha[i], guard) << name << " wrote past its alpha row";
        EXPECT_EQ(tex, texBefore) << name << " wrote into its texture";
        EXPECT_EQ(ta, taBefore) << name << " wrote into its texture alpha";
    }
};

DWORD kPixelMaskOf(int f) { return f < 2 ? 0xFFFFu : f == 2 ? 0xFFFFFFu : 0xFFFFFFFFu; }

std::string Name(const std::string& family, int f, const char* cpu)
{
    return family + KvGfxFormatNames[f] + cpu;
}

// ---- one pixel, every processor slot -----------------------------------------------------

// One destination pixel over a 2 x 2 texture whose four texels and alpha bytes are given
// (top-left, top-right, bottom-left, bottom-right); kind 1 paints a full run, kind 2 a coverage
// run with the coverage byte given; u and v place the pixel.
struct PixelCase {
    const char* family;  // the name without its format and processor
    int f;
    DWORD texel[4];
    BYTE ta[4];
    DWORD dest;
    BYTE da;
    int kind;
    BYTE coverage;
    BYTE transparency;
    float u, v;
    DWORD want[2];  // the x87 member's pixel, then the other members'
    BYTE wantAlpha;
};

#define T4(t) {t, t, t, t}
#define A4(a) {a, a, a, a}

// cpus: the slots to run; the x87 slot expects want[0], every other slot want[1].
void ExpectPixels(const PixelCase* cases, size_t count, std::initializer_list<int> cpus)
{
    for (size_t i = 0; i < count; ++i) {
        const PixelCase& c = cases[i];
        for (int cpu : cpus) {
            Row r;
            r.f = c.f;
            r.texels.assign(c.texel, c.texel + 4);
            r.texAlpha.assign(c.ta, c.ta + 4);
            r.dest = {c.dest};
            r.destAlpha = {c.da};
            r.coverage = {c.coverage};
            r.runs = {{0, 1, c.kind}};
            r.transparency = c.transparency;
            r.u0 = c.u;
            r.v0 = c.v;
            const std::string name = Name(c.family, c.f, kCpus[cpu]);
            r.Paint(name);
            EXPECT_EQ(r.dest[0], c.want[cpu == KvGfxCpuX87 ? 0 : 1])
                << name << " case " << i << std::hex << " texel " << c.texel[0] << " dest " << c.dest;
            EXPECT_EQ(r.destAlpha[0], c.wantAlpha) << name << " case " << i;
            EXPECT_EQ(r.result, 1) << name;
        }
    }
}

const std::initializer_list<int> kAllCpus = {KvGfxCpuX87, KvGfxCpuMMX, KvGfxCpu3DNow, KvGfxCpuStub, KvGfxCpuSSE};
const std::initializer_list<int> kFilteringCpus = {KvGfxCpuX87, KvGfxCpuMMX};

// ---- the translation-only filtered block ---------------------------------------------------

// Plain mode: copies at full coverage, the coverage mix floor((d (256 - a) + t a) / 256) per
// field, bit 15 of a mixed 5-5-5 pixel 0, the fourth byte of a mixed 32-bit pixel 0 from the
// x87 member and the destination's from the others.
TEST(KvGfxTexSpanUnselected, TranslationFilteredPlainPixels)
{
    const PixelCase cases[] = {
        {"TexSpanTranslateBilinear", 1, T4(0x0000), A4(255), 0xFFFF, 9, 2, 64, 0, 0, 0, {0xBDF7, 0xBDF7}, 9},
        {"TexSpanTranslateBilinear", 0, T4(0x0000), A4(255), 0xFFFF, 9, 2, 128, 0, 0, 0, {0x3DEF, 0x3DEF}, 9},
        {"TexSpanTranslateBilinear", 2, T4(0xFF6400), A4(255), 0x0064C8, 9, 2, 100, 0, 0, 0, {0x636479, 0x636479}, 9},
        {"TexSpanTranslateBilinear", 3, T4(0x00000000), A4(255), 0x80FFFFFF, 9, 2, 128, 0, 0, 0, {0x007F7F7F, 0x807F7F7F}, 9},
        // Full coverage copies every bit; coverage 0 leaves the pixel.
        {"TexSpanTranslateBilinear", 0, T4(0x8001), A4(255), 0x1234, 9, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 9},
        {"TexSpanTranslateBilinear", 3, T4(0xAA112233), A4(255), 0x55000000, 9, 1, 0, 0, 0, 0, {0xAA112233, 0xAA112233}, 9},
        {"TexSpanTranslateBilinear", 3, T4(0xAA112233), A4(255), 0x55000000, 9, 2, 255, 0, 0, 0, {0xAA112233, 0xAA112233}, 9},
        {"TexSpanTranslateBilinear", 3, T4(0xAA112233), A4(255), 0x55000000, 9, 2, 0, 0, 0, 0, {0x55000000, 0x55000000}, 9},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
}

// Source alpha: the weight is the alpha byte at full coverage and (c * a) >> 8 below it, so a
// partly covered pixel is never copied; weight 0 leaves the pixel.
TEST(KvGfxTexSpanUnselected, TranslationFilteredSourceAlphaPixels)
{
    const char* fam = "TexSpanTranslateBilinearSrcAlpha";
    const PixelCase cases[] = {
        {fam, 0, T4(0x8001), A4(0), 0x1234, 9, 1, 0, 0, 0, 0, {0x1234, 0x1234}, 9},
        {fam, 0, T4(0x8001), A4(255), 0x1234, 9, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 9},
        {fam, 0, T4(0xFC1F), A4(128), 0x83E0, 9, 1, 0, 0, 0, 0, {0x3DEF, 0x3DEF}, 9},
        {fam, 3, T4(0xAA112233), A4(100), 0x55445566, 9, 1, 0, 0, 0, 0, {0x00304152, 0x55304152}, 9},
        {fam, 2, T4(0xFFFFFF), A4(254), 0x000000, 9, 1, 0, 0, 0, 0, {0xFDFDFD, 0xFDFDFD}, 9},
        // Coverage 200 with alpha 255 weighs 199, coverage 254 weighs 253, coverage 1 nothing.
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 200, 0, 0, 0, {0xC6C6C6, 0xC6C6C6}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 254, 0, 0, 0, {0xFCFCFC, 0xFCFCFC}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x123456, 9, 2, 1, 0, 0, 0, {0x123456, 0x123456}, 9},
        {fam, 2, T4(0xFFFFFF), A4(1), 0x123456, 9, 2, 128, 0, 0, 0, {0x123456, 0x123456}, 9},
        {fam, 2, T4(0x000000), A4(16), 0x0000FF, 9, 2, 16, 0, 0, 0, {0x0000FE, 0x0000FE}, 9},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
}

// Destination alpha: copies at full coverage and over alpha 0, the blend over alpha 255, the
// composite between: the x87 members per field in place, the others in bytes, multiples of 4.
TEST(KvGfxTexSpanUnselected, TranslationFilteredDestinationAlphaPixels)
{
    const char* fam = "TexSpanTranslateBilinearDstAlpha";
    const PixelCase cases[] = {
        {fam, 3, T4(0x00C86432), A4(0), 0x003296FA, 128, 2, 128, 0, 0, 0, {0x00957473, 0x00947070}, 192},
        {fam, 3, T4(0x00FFFFFF), A4(0), 0x00000000, 50, 2, 200, 0, 0, 0, {0x00F1F1F1, 0x00F0F0F0}, 211},
        {fam, 3, T4(0x00C86432), A4(0), 0x003296FA, 254, 2, 254, 0, 0, 0, {0x00C66332, 0x00C46030}, 255},
        {fam, 3, T4(0x00898989), A4(0), 0x006D6D6D, 1, 2, 1, 0, 0, 0, {0x007A7A44, 0x00444444}, 2},
        {fam, 3, T4(0x00FFFFFF), A4(0), 0x00FFFFFF, 128, 2, 128, 0, 0, 0, {0x00FEFEFD, 0x00FCFCFC}, 192},
        {fam, 3, T4(0x11C86432), A4(0), 0x993296FA, 255, 2, 64, 0, 0, 0, {0x005789C8, 0x995789C8}, 255},
        {fam, 3, T4(0x11C86432), A4(0), 0x993296FA, 0, 2, 100, 0, 0, 0, {0x11C86432, 0x11C86432}, 100},
        {fam, 3, T4(0x11C86432), A4(0), 0x993296FA, 77, 1, 0, 0, 0, 0, {0x11C86432, 0x11C86432}, 255},
        {fam, 3, T4(0x11C86432), A4(0), 0x993296FA, 77, 2, 255, 0, 0, 0, {0x11C86432, 0x11C86432}, 255},
        {fam, 3, T4(0x11C86432), A4(0), 0x993296FA, 77, 2, 0, 0, 0, 0, {0x993296FA, 0x993296FA}, 77},
        {fam, 2, T4(0xC86432), A4(0), 0x3296FA, 128, 2, 128, 0, 0, 0, {0x957473, 0x947070}, 192},
        {fam, 1, T4(0xCE46), A4(0), 0x319E, 128, 2, 128, 0, 0, 0, {0x94AD, 0x94AD}, 192},
        {fam, 1, T4(0xCE46), A4(0), 0x319E, 254, 2, 254, 0, 0, 0, {0xC626, 0xC625}, 255},
        {fam, 0, T4(0x6686), A4(0), 0x199E, 254, 2, 254, 0, 0, 0, {0x6266, 0x6265}, 255},
        {fam, 0, T4(0x8001), A4(0), 0x1234, 0, 2, 100, 0, 0, 0, {0x8001, 0x8001}, 100},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
}

// Both planes: the weight of the source-alpha mode composited as the destination-alpha mode
// does it; an opaque texel at full coverage replaces pixel and alpha byte whatever they held.
TEST(KvGfxTexSpanUnselected, TranslationFilteredBothPlanesPixels)
{
    const char* fam = "TexSpanTranslateBilinearSrcDstAlpha";
    const DWORD t = 0x00C86432, d = 0x003296FA, white = 0x00FFFFFF;
    const PixelCase cases[] = {
        {fam, 3, T4(t), A4(128), d, 128, 2, 255, 0, 0, 0, {0x00957473, 0x00947070}, 192},
        {fam, 3, T4(t), A4(255), d, 128, 2, 128, 0, 0, 0, {0x00957474, 0x00947474}, 191},
        {fam, 3, T4(white), A4(200), 0, 100, 1, 0, 0, 0, 0, {0x00E5E5E5, 0x00E4E4E4}, 222},
        {fam, 3, T4(white), A4(200), 0, 50, 2, 200, 0, 0, 0, {0x00E1E1E1, 0x00E0E0E0}, 176},
        {fam, 3, T4(t), A4(254), d, 254, 2, 255, 0, 0, 0, {0x00C66332, 0x00C46030}, 255},
        {fam, 3, T4(0x00898989), A4(255), 0x006D6D6D, 1, 2, 2, 0, 0, 0, {0x007A7A44, 0x00444444}, 2},
        {fam, 3, T4(white), A4(128), white, 128, 2, 255, 0, 0, 0, {0x00FEFEFD, 0x00FCFCFC}, 192},
        {fam, 3, T4(0x11C86432), A4(64), 0x993296FA, 255, 1, 0, 0, 0, 0, {0x005789C8, 0x995789C8}, 255},
        {fam, 3, T4(0x11C86432), A4(255), d, 0, 2, 100, 0, 0, 0, {0x11C86432, 0x11C86432}, 99},
        {fam, 3, T4(0x11C86432), A4(255), d, 77, 1, 0, 0, 0, 0, {0x11C86432, 0x11C86432}, 255},
        // Transparent texels and vanishing products touch nothing.
        {fam, 3, T4(white), A4(0), d, 77, 1, 0, 0, 0, 0, {d, d}, 77},
        {fam, 3, T4(white), A4(255), d, 77, 2, 1, 0, 0, 0, {d, d}, 77},
        {fam, 0, T4(0x6686), A4(254), 0x199E, 254, 1, 0, 0, 0, 0, {0x6266, 0x6265}, 255},
        {fam, 0, T4(0x6686), A4(128), 0x199E, 128, 1, 0, 0, 0, 0, {0x4A2D, 0x4A2D}, 192},
        {fam, 0, T4(0x7FFF), A4(254), 0x7FFF, 10, 1, 0, 0, 0, 0, {0x7BDE, 0x7BDE}, 255},
        {fam, 0, T4(0x0011), A4(2), 0x001B, 7, 1, 0, 0, 0, 0, {0x0003, 0x0015}, 9},
        {fam, 1, T4(0xCE46), A4(254), 0x319E, 254, 1, 0, 0, 0, 0, {0xC626, 0xC625}, 255},
        {fam, 1, T4(0xCE46), A4(128), 0x319E, 128, 1, 0, 0, 0, 0, {0x94AD, 0x94AD}, 192},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
}

// The walk: stretches of coverage 0 and 255 inside a coverage run, and inside a full stretch the
// stretches of texture alpha 0 and 255; the run start placed from u0 by du once, then one texel
// per pixel along one row.
TEST(KvGfxTexSpanUnselected, TranslationFilteredWalk)
{
    for (int cpu : kAllCpus) {
        // Eleven pixels: five uncovered, five full, one at coverage 7.
        Row r = Row::Flat(2, 11, 0xFFFFFF, 255, 0x000000, 9);
        r.coverage = {0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 7};
        r.runs = {{0, 11, KV_SPAN_COVERAGE}};
        r.Paint(Name("TexSpanTranslateBilinear", 2, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x060606}))
            << kCpus[cpu];

        // Eight fully covered pixels over texture alpha 0, 0, 255 x 5, 7.
        r = Row::Flat(2, 8, 0xFFFFFF, 255, 0x000000, 9);
        r.texAlpha = {0, 0, 255, 255, 255, 255, 255, 7};
        r.runs = {{0, 8, KV_SPAN_COVERAGE}};
        r.Paint(Name("TexSpanTranslateBilinearSrcAlpha", 2, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x060606}))
            << kCpus[cpu];

        // Coverage 255, 255, 255, 255, 100 over alpha 0, 255, 255, 128, 255 and alpha 0.
        r = Row::Flat(3, 5, 0x00FFFFFF, 255, 0x00000000, 0);
        r.texAlpha = {0, 255, 255, 128, 255};
        r.coverage = {255, 255, 255, 255, 100};
        r.destAlpha = {5, 6, 7, 0, 0};
        r.runs = {{0, 5, KV_SPAN_COVERAGE}};
        r.Paint(Name("TexSpanTranslateBilinearSrcDstAlpha", 3, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF})) << kCpus[cpu];
        EXPECT_EQ(r.destAlpha, (std::vector<BYTE>{5, 255, 255, 128, 99})) << kCpus[cpu];

        // Runs of kinds 0, 1, 3 and an empty run: only the kind-1 run paints.
        r = Row::Flat(3, 8, 0x01020304, 255, 0xEEEEEEEE, 9);
        r.runs = {{0, 2, 0}, {2, 4, KV_SPAN_FULL}, {4, 6, 3}, {7, 7, KV_SPAN_FULL}, {7, 6, KV_SPAN_COVERAGE}};
        r.Paint(Name("TexSpanTranslateBilinear", 3, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0xEEEEEEEE, 0xEEEEEEEE, 0x01020304, 0x01020304, 0xEEEEEEEE, 0xEEEEEEEE,
                                              0xEEEEEEEE, 0xEEEEEEEE}))
            << kCpus[cpu];
    }
}

// The texels a run takes: 32-bit texels numbered by column and row, a full run of n pixels.
std::vector<LONG> Texels(const std::string& name, float u0, float v0, float du, float dv, LONG originX, LONG x0,
                         LONG n, int width = 16, int rows = 4)
{
    Row r;
    r.width = width;
    r.rows = rows;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < width; ++i)
            r.texels.push_back(DWORD(j * 100 + i));
    r.texAlpha.assign(r.texels.size(), 255);
    r.dest.assign(size_t(x0 + n), 0xFFFFFFFFu);
    r.destAlpha.assign(r.dest.size(), 255);
    r.coverage.assign(r.dest.size(), 255);
    r.runs = {{x0, x0 + n, KV_SPAN_FULL}};
    r.u0 = u0;
    r.v0 = v0;
    r.du = du;
    r.dv = dv;
    r.originX = originX;
    r.Paint(name);
    return std::vector<LONG>(r.dest.begin() + x0, r.dest.end());
}

TEST(KvGfxTexSpanUnselected, TranslationRunsStartAtTheirTruncatedTexel)
{
    using V = std::vector<LONG>;
    for (const char* family : {"TexSpanTranslateBilinear", "TexSpanTranslateBilinearOpacity"})
        for (int cpu : kAllCpus) {
            const std::string name = Name(family, 3, kCpus[cpu]);
            EXPECT_EQ(Texels(name, 2.75f, 0, 1, 0, 10, 10, 2), (V{2, 3})) << name;
            EXPECT_EQ(Texels(name, -0.5f, 0, 1, 0, 0, 0, 2), (V{0, 1})) << name;
            EXPECT_EQ(Texels(name, 2.75f, 0, 1, 0, 10, 13, 1), (V{5})) << name;
            EXPECT_EQ(Texels(name, 2.9f, 0, 1, 0, 0, 0, 1), (V{2})) << name;
            // 1 + 0.99999994 rounds to 2 in single precision.
            EXPECT_EQ(Texels(name, 0.99999994f, 0, 1, 0, 0, 1, 1), (V{2})) << name;
            // du and dv place the start only; the run steps one texel along one row.
            EXPECT_EQ(Texels(name, 0, 0, 2, 0.5f, 0, 3, 3), (V{106, 107, 108})) << name;
        }
}

// ---- the filtered blocks with a constant opacity -----------------------------------------

// Plain and destination alpha, x87 and MMX: the 2 x 2 filter with the opacity as the mix weight.
TEST(KvGfxTexSpanUnselected, FilteredOpacityPlainAndDestinationAlphaPixels)
{
    const char* plain = "TexSpanBilinearOpacity";
    const char* dst = "TexSpanBilinearOpacityDstAlpha";
    const DWORD white = 0x00FFFFFF;
    const PixelCase cases[] = {
        // u = 0.5: each channel is the sum of two halves, each truncated (1 + 1 gives 0).
        {plain, 3, {0xAA000001, 0xBB000001, 0, 0}, A4(255), 0x12345678, 9, 1, 0, 0, 0.5f, 0, {0, 0}, 9},
        // fu 255, fv 128: the right column at 127 / 256 each: 126 + 126.
        {plain, 3, {0, white, 0, white}, A4(255), 0x12345678, 9, 1, 0, 0, 255.0f / 256, 0.5f, {0x00FCFCFC, 0x00FCFCFC}, 9},
        // Past the clamp rectangle: its edge texel, taken as stored.
        {plain, 3, {0, 0xAA123456, 0, 0}, A4(255), 0, 9, 1, 0, 0, 5.0f, 0, {0xAA123456, 0xAA123456}, 9},
        // Coverage 255 at opacity 255 weighs 254; coverage 1 weighs nothing.
        {plain, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 255, 0, 0, 0, {0xFDFDFD, 0xFDFDFD}, 9},
        {plain, 2, T4(0xFFFFFF), A4(255), 0x123456, 9, 2, 1, 0, 0, 0, {0x123456, 0x123456}, 9},
        {plain, 1, T4(0x07E0), A4(255), 0x0000, 9, 1, 0, 127, 0, 0, {0x03E0, 0x03E0}, 9},
        {plain, 3, T4(0x00F0C0A0), A4(255), 0xAA102030, 9, 1, 0, 127, 0, 0, {0x00807068, 0xAA807068}, 9},
        // Over a destination alpha.
        {dst, 3, T4(white), A4(255), white, 128, 1, 0, 127, 0, 0, {0x00FEFEFD, 0x00FCFCFC}, 192},
        {dst, 3, T4(white), A4(255), white, 254, 1, 0, 55, 0, 0, {0x00FDFDFD, 0x00FCFCFC}, 255},
        {dst, 0, T4(0x7FFF), A4(255), 0x0000, 255, 1, 0, 127, 0, 0, {0x3DEF, 0x3DEF}, 255},
        {dst, 2, T4(0xFFFFFF), A4(255), 0x000000, 255, 2, 255, 0, 0, 0, {0xFDFDFD, 0xFDFDFD}, 255},
        {dst, 3, T4(0xAA112233), A4(255), 0x55000000, 0, 1, 0, 100, 0, 0, {0xAA112233, 0xAA112233}, 155},
        {dst, 0, T4(0x8001), A4(255), 0x1234, 0, 1, 0, 100, 0, 0, {0x8001, 0x8001}, 155},
        {dst, 3, T4(0xAA112233), A4(255), 0x55000000, 77, 1, 0, 0, 0, 0, {0xAA112233, 0xAA112233}, 255},
        {dst, 3, T4(0x00C8C8C8), A4(255), 0xAA646464, 255, 1, 0, 127, 0, 0, {0x00969696, 0xAA969696}, 255},
    };
    ExpectPixels(cases, std::size(cases), kFilteringCpus);
}

// Source alpha and both planes, x87 and MMX: the filtered alpha, the colour weighted by each
// texel's alpha and divided by the filtered alpha, the source weight of alpha and opacity.
TEST(KvGfxTexSpanUnselected, FilteredOpacitySourceAlphaPixels)
{
    const char* src = "TexSpanBilinearOpacitySrcAlpha";
    const char* both = "TexSpanBilinearOpacitySrcDstAlpha";
    const DWORD white = 0x00FFFFFF, grey = 0x00C8C8C8;
    const PixelCase cases[] = {
        // All transparent: untouched.
        {src, 3, T4(white), A4(0), 0xAA123456, 9, 1, 0, 0, 0.5f, 0.5f, {0xAA123456, 0xAA123456}, 9},
        // Opaque at opacity 128 weighs 127; at opacity 255 the sample is written whole.
        {src, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 1, 0, 127, 0, 0, {0x7E7E7E, 0x7E7E7E}, 9},
        {src, 3, T4(0xAA112233), A4(255), 0x55000000, 9, 1, 0, 0, 0, 0, {0xAA112233, 0xAA112233}, 9},
        // Coverage 255 at opacity 255 weighs 254, so an opaque texel weighs 253.
        {src, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 255, 0, 0, 0, {0xFCFCFC, 0xFCFCFC}, 9},
        {src, 2, T4(0xFFFFFF), A4(255), 0x123456, 9, 2, 1, 0, 0, 0, {0x123456, 0x123456}, 9},
        // A transparent neighbour lends no colour: red beside a transparent green, halfway.
        {src, 3, {0x00FF0000, 0x0000FF00, 0x00FF0000, 0x0000FF00}, {255, 0, 255, 0}, 0, 9, 1, 0, 0, 0.5f, 0,
         {0x007E0000, 0x007E0000}, 9},
        // An opaque white texel weighted 129/256 beside a transparent one: the filtered alpha is
        // 128 and the alpha-weighted colour comes to 256 per channel, held at 255 (kept to its
        // own bits it would turn black).
        {src, 3, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, {255, 0, 0, 0}, 0, 9, 1, 0, 0, 127.0f / 256, 0,
         {0x007F7F7F, 0x007F7F7F}, 9},
        {both, 3, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, {255, 0, 0, 0}, 0x12345678, 0, 1, 0, 0, 127.0f / 256, 0,
         {0x00FFFFFF, 0x00FFFFFF}, 128},
        // Both planes.
        {both, 3, T4(grey), A4(255), grey, 128, 1, 0, 126, 0, 0, {0x00C7C7C7, 0x00C4C4C4}, 192},
        {both, 3, T4(white), A4(255), white, 128, 1, 0, 126, 0, 0, {0x00FEFEFD, 0x00FCFCFC}, 192},
        {both, 3, T4(grey), A4(255), 0xAA646464, 255, 1, 0, 126, 0, 0, {0x00969696, 0xAA969696}, 255},
        {both, 3, T4(0xAA112233), A4(255), 0x55000000, 0, 1, 0, 55, 0, 0, {0xAA112233, 0xAA112233}, 199},
        {both, 3, T4(0xAA112233), A4(255), 0x55000000, 77, 1, 0, 0, 0, 0, {0xAA112233, 0xAA112233}, 255},
        {both, 3, T4(white), A4(0), 0x55000000, 77, 1, 0, 0, 0.5f, 0.5f, {0x55000000, 0x55000000}, 77},
        {both, 0, T4(0x8001), A4(255), 0x1234, 0, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 255},
    };
    ExpectPixels(cases, std::size(cases), kFilteringCpus);
}

// The 3DNow! and SSE names of the filtered opacity blocks take one texel, truncated on 3DNow!,
// nearest on SSE, and composite in bytes; the empty slot paints nothing and counts its runs.
TEST(KvGfxTexSpanUnselected, FilteredOpacityNamesOfTheOtherProcessors)
{
    const char* plain = "TexSpanBilinearOpacity";
    const char* dst = "TexSpanBilinearOpacityDstAlpha";
    const char* src = "TexSpanBilinearOpacitySrcAlpha";
    const char* both = "TexSpanBilinearOpacitySrcDstAlpha";
    // want[0] is unused: no x87 slot runs here.
    const PixelCase cases[] = {
        {plain, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 255, 0, 0, 0, {0, 0xFDFDFD}, 9},
        {plain, 2, T4(0x000000), A4(255), 0xFFFFFF, 9, 2, 255, 0, 0, 0, {0, 0x010101}, 9},
        {plain, 3, T4(0x00000000), A4(255), 0x80FFFFFF, 9, 1, 0, 127, 0, 0, {0, 0x807F7F7F}, 9},
        {dst, 2, T4(0xFFFFFF), A4(255), 0x000000, 128, 1, 0, 127, 0, 0, {0, 0xA8A8A8}, 192},
        {dst, 2, T4(0xFFFFFF), A4(255), 0xFFFFFF, 1, 1, 0, 254, 0, 0, {0, 0x7C7C7C}, 2},
        {dst, 2, T4(0xFFFFFF), A4(255), 0xFFFFFF, 254, 1, 0, 1, 0, 0, {0, 0xFCFCFC}, 255},
        {dst, 3, T4(0xAA112233), A4(255), 0x55000000, 0, 2, 100, 0, 0, 0, {0, 0xAA112233}, 99},
        {dst, 3, T4(0x00C8C8C8), A4(255), 0x80646464, 255, 1, 0, 127, 0, 0, {0, 0x80969696}, 255},
        {src, 3, T4(0x00FFFFFF), A4(128), 0x99000000, 9, 1, 0, 0, 0, 0, {0, 0x997F7F7F}, 9},
        {src, 3, T4(0x00FFFFFF), A4(255), 0x99000000, 9, 1, 0, 1, 0, 0, {0, 0x99FCFCFC}, 9},
        {src, 3, T4(0x00FFFFFF), A4(255), 0x99000000, 9, 2, 255, 0, 0, 0, {0, 0x99FCFCFC}, 9},
        {src, 0, T4(0x8001), A4(255), 0x1234, 9, 1, 0, 0, 0, 0, {0, 0x8001}, 9},
        {both, 3, T4(0x00FFFFFF), A4(128), 0x00FFFFFF, 128, 1, 0, 0, 0, 0, {0, 0x00FCFCFC}, 192},
        {both, 3, T4(0x00C8C8C8), A4(100), 0x99646464, 255, 1, 0, 0, 0, 0, {0, 0x998B8B8B}, 255},
        {both, 0, T4(0x8001), A4(255), 0x1234, 77, 1, 0, 0, 0, 0, {0, 0x8001}, 255},
        {both, 3, T4(0x00FFFFFF), A4(255), 0x12345678, 50, 2, 1, 0, 0, 0, {0, 0x12345678}, 50},
    };
    ExpectPixels(cases, std::size(cases), {KvGfxCpu3DNow, KvGfxCpuSSE});

    // Truncation against rounding to nearest with ties to even.
    using V = std::vector<LONG>;
    EXPECT_EQ(Texels("TexSpanBilinearOpacity323DNow", 2.5f, 0, 1, 0, 0, 0, 4), (V{2, 3, 4, 5}));
    EXPECT_EQ(Texels("TexSpanBilinearOpacitySrcDstAlpha32SSE", 2.5f, 0, 1, 0, 0, 0, 4), (V{2, 4, 4, 6}));
    EXPECT_EQ(Texels("TexSpanBilinearOpacityDstAlpha32SSE", 3.5f, 0, 0, 0, 0, 0, 1), (V{4}));
    EXPECT_EQ(Texels("TexSpanBilinearOpacitySrcAlpha323DNow", 2.7f, 0, 0, 0, 0, 0, 1), (V{2}));

    // The empty slot walks its runs and paints nothing.
    for (const char* mode : {"", "SrcAlpha", "DstAlpha", "SrcDstAlpha"})
        for (int f = 0; f < 4; ++f) {
            Row r = Row::Flat(f, 4, 0x00FFFFFF, 255, 0x1234, 7);
            r.runs = {{0, 4, KV_SPAN_FULL}, {0, 2, 0}, {0, 4, KV_SPAN_COVERAGE}};
            const std::string name = Name(std::string("TexSpanBilinearOpacity") + mode, f, "Stub");
            r.Paint(name);
            EXPECT_EQ(r.dest, std::vector<DWORD>(4, 0x1234)) << name;
            EXPECT_EQ(r.destAlpha, std::vector<BYTE>(4, 7)) << name;
            EXPECT_EQ(r.result, 3) << name;
        }
}

// ---- the translation-only filtered block with opacity ------------------------------------

// Plain mode: weight o on full runs and full stretches, (c * o) >> 8 on covered pixels.
TEST(KvGfxTexSpanUnselected, TranslationOpacityPlainPixels)
{
    const char* fam = "TexSpanTranslateBilinearOpacity";
    const PixelCase cases[] = {
        {fam, 1, T4(0x0000), A4(255), 0xFFFF, 9, 1, 0, 127, 0, 0, {0x7BEF, 0x7BEF}, 9},
        {fam, 0, T4(0xFFFF), A4(255), 0x0000, 9, 1, 0, 1, 0, 0, {0x7BDE, 0x7BDE}, 9},
        {fam, 3, T4(0x00000000), A4(255), 0x80FFFFFF, 9, 1, 0, 127, 0, 0, {0x007F7F7F, 0x807F7F7F}, 9},
        {fam, 0, T4(0x8001), A4(255), 0x1234, 9, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 9},
        {fam, 3, T4(0xAA112233), A4(255), 0x55000000, 9, 2, 255, 0, 0, 0, {0xAA112233, 0xAA112233}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 128, 0, 0, 0, {0x7E7E7E, 0x7E7E7E}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x123456, 9, 2, 1, 0, 0, 0, {0x123456, 0x123456}, 9},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
    for (int cpu : kAllCpus) {
        Row r = Row::Flat(2, 11, 0xFFFFFF, 255, 0x000000, 9);
        r.coverage = {0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 17};
        r.runs = {{0, 11, KV_SPAN_COVERAGE}};
        r.transparency = 55;
        r.Paint(Name("TexSpanTranslateBilinearOpacity", 2, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0, 0, 0, 0, 0, 0xC7C7C7, 0xC7C7C7, 0xC7C7C7, 0xC7C7C7, 0xC7C7C7, 0x0C0C0C}))
            << kCpus[cpu];
    }
}

// Destination alpha: the opaque blend alike in every slot, the composite per field in place
// (x87) or in widened bytes (the others).
TEST(KvGfxTexSpanUnselected, TranslationOpacityDestinationAlphaPixels)
{
    const char* fam = "TexSpanTranslateBilinearOpacityDstAlpha";
    // Full runs: the weight is the opacity, 255 - transparency.
    const PixelCase cases[] = {
        {fam, 0, T4(0x7FFF), A4(0), 0x0000, 255, 1, 0, 127, 0, 0, {0x3DEF, 0x3DEF}, 255},
        {fam, 1, T4(0xFFFF), A4(0), 0x0000, 255, 1, 0, 127, 0, 0, {0x7BEF, 0x7BEF}, 255},
        {fam, 0, T4(0x7C00), A4(0), 0x001F, 128, 1, 0, 127, 0, 0, {0x5009, 0x500A}, 192},
        {fam, 1, T4(0xF800), A4(0), 0x001F, 128, 1, 0, 127, 0, 0, {0xA009, 0xA00A}, 192},
        {fam, 0, T4(0x7FFF), A4(0), 0x7FFF, 254, 1, 0, 1, 0, 0, {0x7BDE, 0x7BDE}, 255},
        {fam, 1, T4(0xFFFF), A4(0), 0xFFFF, 254, 1, 0, 1, 0, 0, {0xF7DE, 0xF7DE}, 255},
        {fam, 0, T4(0x7C00), A4(0), 0x7C00, 1, 1, 0, 254, 0, 0, {0x0000, 0x3C00}, 2},
        {fam, 0, T4(0x0000), A4(0), 0x0000, 50, 2, 2, 0, 0, 0, {0x0000, 0x0000}, 51},
        {fam, 0, T4(0x8001), A4(0), 0x1234, 0, 2, 128, 0, 0, 0, {0x8001, 0x8001}, 127},
        {fam, 0, T4(0x8001), A4(0), 0x1234, 9, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 255},
        {fam, 2, T4(0xC8C8C8), A4(0), 0x646464, 128, 1, 0, 127, 0, 0, {0xA6A6A6, 0xA4A4A4}, 192},
        {fam, 2, T4(0x000000), A4(0), 0xFFFFFF, 128, 1, 0, 127, 0, 0, {0x545453, 0x505050}, 192},
        {fam, 2, T4(0xFFFFFF), A4(0), 0xFFFFFF, 128, 1, 0, 127, 0, 0, {0xFEFEFD, 0xFCFCFC}, 192},
        {fam, 2, T4(0x1E140A), A4(0), 0x3264C8, 200, 1, 0, 191, 0, 0, {0x2B4B8E, 0x28488C}, 214},
        {fam, 2, T4(0xFFFFFF), A4(0), 0x000000, 100, 1, 0, 1, 0, 0, {0xFDFDFD, 0xFCFCFC}, 255},
        {fam, 2, T4(0x8E8E8E), A4(0), 0xDEDEDE, 1, 1, 0, 252, 0, 0, {0xA1A16A, 0x686868}, 4},
        {fam, 2, T4(0xC8C8C8), A4(0), 0x646464, 255, 1, 0, 127, 0, 0, {0x969696, 0x969696}, 255},
        {fam, 2, T4(0x000000), A4(0), 0xFFFFFF, 255, 1, 0, 254, 0, 0, {0xFEFEFE, 0xFEFEFE}, 255},
        {fam, 3, T4(0x11C8C8C8), A4(0), 0x80646464, 128, 1, 0, 127, 0, 0, {0x00A6A6A6, 0x00A4A4A4}, 192},
        {fam, 3, T4(0x11C8C8C8), A4(0), 0x80646464, 255, 1, 0, 127, 0, 0, {0x00969696, 0x80969696}, 255},
        {fam, 3, T4(0x11C8C8C8), A4(0), 0x80646464, 0, 2, 128, 0, 0, 0, {0x11C8C8C8, 0x11C8C8C8}, 127},
        {fam, 3, T4(0x11C8C8C8), A4(0), 0x80646464, 255, 2, 255, 0, 0, 0, {0x11C8C8C8, 0x11C8C8C8}, 255},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
}

// Source alpha: the texture alpha folded into the weight on each path of the walk.
TEST(KvGfxTexSpanUnselected, TranslationOpacitySourceAlphaPixels)
{
    const char* fam = "TexSpanTranslateBilinearOpacitySrcAlpha";
    const PixelCase cases[] = {
        // An opaque texel at opacity 200: 199 on a full run, 200 inside a full stretch.
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 1, 0, 55, 0, 0, {0xC6C6C6, 0xC6C6C6}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 255, 55, 0, 0, {0xC7C7C7, 0xC7C7C7}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 9, 2, 128, 0, 0, 0, {0x7D7D7D, 0x7D7D7D}, 9},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x123456, 9, 2, 1, 0, 0, 0, {0x123456, 0x123456}, 9},
        {fam, 0, T4(0x8001), A4(255), 0x1234, 9, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 9},
        {fam, 0, T4(0x8001), A4(255), 0x1234, 9, 2, 255, 0, 0, 0, {0x8001, 0x8001}, 9},
        {fam, 0, T4(0x8001), A4(0), 0x1234, 9, 1, 0, 0, 0, 0, {0x1234, 0x1234}, 9},
        {fam, 0, T4(0x001F), A4(128), 0x0000, 9, 1, 0, 0, 0, 0, {0x000F, 0x000F}, 9},
        {fam, 2, T4(0x000000), A4(1), 0xFFFFFF, 9, 1, 0, 0, 0, 0, {0xFEFEFE, 0xFEFEFE}, 9},
        {fam, 2, T4(0xFFFFFF), A4(254), 0x000000, 9, 1, 0, 0, 0, 0, {0xFDFDFD, 0xFDFDFD}, 9},
        {fam, 3, T4(0x11FFFFFF), A4(128), 0x80000000, 9, 1, 0, 0, 0, 0, {0x007F7F7F, 0x807F7F7F}, 9},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
    for (int cpu : kAllCpus) {
        Row r = Row::Flat(2, 4, 0xFFFFFF, 255, 0x000000, 9);
        r.coverage = {255, 255, 255, 100};
        r.runs = {{0, 4, KV_SPAN_COVERAGE}};
        r.Paint(Name(fam, 2, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x616161})) << kCpus[cpu];
        r = Row::Flat(2, 8, 0xFFFFFF, 255, 0x000000, 9);
        r.texAlpha = {0, 0, 255, 255, 255, 255, 0, 7};
        r.runs = {{0, 8, KV_SPAN_COVERAGE}};
        r.Paint(Name(fam, 2, kCpus[cpu]));
        EXPECT_EQ(r.dest, (std::vector<DWORD>{0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0x060606})) << kCpus[cpu];
    }
}

// Both planes: full runs at opacity 255 whose texture alpha is the weight.
TEST(KvGfxTexSpanUnselected, TranslationOpacityBothPlanesPixels)
{
    const char* fam = "TexSpanTranslateBilinearOpacitySrcDstAlpha";
    const PixelCase cases[] = {
        {fam, 0, T4(0x0000), A4(128), 0x7FFF, 128, 1, 0, 0, 0, 0, {0x2549, 0x294A}, 192},
        {fam, 1, T4(0x0000), A4(128), 0xFFFF, 128, 1, 0, 0, 0, 0, {0x5289, 0x528A}, 192},
        {fam, 1, T4(0x07E0), A4(200), 0xF81F, 60, 1, 0, 0, 0, 0, {0x0F61, 0x0F41}, 213},
        {fam, 0, T4(0x001F), A4(64), 0x7C00, 200, 1, 0, 0, 0, 0, {0x5409, 0x5409}, 214},
        {fam, 0, T4(0x7FFF), A4(254), 0x0000, 254, 1, 0, 0, 0, 0, {0x7BDE, 0x7BDE}, 255},
        {fam, 0, T4(0x7FFF), A4(100), 0x0000, 255, 1, 0, 0, 0, 0, {0x318C, 0x318C}, 255},
        {fam, 0, T4(0x8001), A4(255), 0x1234, 77, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 255},
        {fam, 0, T4(0x8001), A4(100), 0x1234, 0, 1, 0, 0, 0, 0, {0x8001, 0x8001}, 100},
        {fam, 2, T4(0xFFFFFF), A4(128), 0xFFFFFF, 128, 1, 0, 0, 0, 0, {0xFEFEFD, 0xFCFCFC}, 192},
        {fam, 2, T4(0xC8C8C8), A4(128), 0x646464, 128, 1, 0, 0, 0, 0, {0xA6A6A6, 0xA4A4A4}, 192},
        {fam, 2, T4(0xF08010), A4(64), 0x0040F0, 200, 1, 0, 0, 0, 0, {0x4752AB, 0x4450A8}, 214},
        {fam, 2, T4(0x0000FF), A4(100), 0xFF0000, 30, 1, 0, 0, 0, 0, {0x2600D6, 0x2400D4}, 119},
        {fam, 2, T4(0x0A0A0A), A4(200), 0xFAFAFA, 254, 1, 0, 0, 0, 0, {0x3D3D3D, 0x3C3C3C}, 255},
        {fam, 2, T4(0x000000), A4(1), 0xFEFEFE, 1, 1, 0, 0, 0, 0, {0x7E7E00, 0x000000}, 2},
        {fam, 2, T4(0xC8C8C8), A4(100), 0x646464, 255, 1, 0, 0, 0, 0, {0x8B8B8B, 0x8B8B8B}, 255},
        {fam, 2, T4(0xF08010), A4(64), 0x0040F0, 255, 1, 0, 0, 0, 0, {0x3C50B8, 0x3C50B8}, 255},
        // The fourth byte: 0 after a composite, the x87 0 or the destination's after a blend.
        {fam, 3, T4(0x11F08010), A4(64), 0x990040F0, 200, 1, 0, 0, 0, 0, {0x004752AB, 0x004450A8}, 214},
        {fam, 3, T4(0x11F08010), A4(64), 0x990040F0, 255, 1, 0, 0, 0, 0, {0x003C50B8, 0x993C50B8}, 255},
        // An opaque texel at opacity 128 over an opaque pixel: 127 on a full run, 128 in a stretch.
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 255, 1, 0, 127, 0, 0, {0x7E7E7E, 0x7E7E7E}, 255},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 255, 2, 255, 127, 0, 0, {0x7F7F7F, 0x7F7F7F}, 255},
        {fam, 2, T4(0xFFFFFF), A4(255), 0x000000, 255, 2, 128, 0, 0, 0, {0x7D7D7D, 0x7D7D7D}, 255},
        {fam, 2, T4(0xFFFFFF), A4(1), 0x123456, 77, 2, 255, 55, 0, 0, {0x123456, 0x123456}, 77},
    };
    ExpectPixels(cases, std::size(cases), kAllCpus);
}

// The composite of 16-bit pixels over a partial alpha, x87 against the others, over every
// weight, every destination alpha and every pair of field values: the differences stay in the
// ranges the two rules give, and the alpha bytes never differ.
TEST(KvGfxTexSpanUnselected, TranslationOpacityCompositeDifferencesOverAllInputs)
{
    struct Range {
        int lo = 1 << 20, hi = -(1 << 20);
        void Add(int d) { lo = std::min(lo, d), hi = std::max(hi, d); }
    };
    for (int f : {0, 1}) {
        const int n = f == 0 ? 1024 : 4096;
        const int greenBits = f == 0 ? 5 : 6;
        std::vector<WORD> texels(static_cast<size_t>(n)), dests(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const DWORD t5 = DWORD(i >> 5) & 31, d5 = DWORD(i) & 31;
            const DWORD tg = f == 0 ? t5 : DWORD(i >> 6), dg = f == 0 ? d5 : DWORD(i) & 63;
            const int redShift = f == 0 ? 10 : 11;
            texels[size_t(i)] = WORD(t5 | tg << 5 | t5 << redShift);
            dests[size_t(i)] = WORD(d5 | dg << 5 | d5 << redShift);
        }
        const KvGfxMapSpanRenderer x87 = TexSpanNamed(Name("TexSpanTranslateBilinearOpacitySrcDstAlpha", f, "X87"));
        const KvGfxMapSpanRenderer mmx = TexSpanNamed(Name("TexSpanTranslateBilinearOpacitySrcDstAlpha", f, "MMX"));
        const int workers = 4;
        std::vector<Range> ranges(size_t(workers) * 3);
        std::vector<long> alphaDiffers(size_t(workers), 0);
        std::vector<std::thread> pool;
        for (int k = 0; k < workers; ++k)
            pool.emplace_back([&, k] {
                std::vector<WORD> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
                std::vector<BYTE> ta(static_cast<size_t>(n)), aa(static_cast<size_t>(n)), ab(static_cast<size_t>(n));
                KvGfxSpan run{0, n, KV_SPAN_FULL};
                KvGfxScanLine line{nullptr, 0, &run, 1};
                float du = 1, dv = 0;
                for (DWORD w = 1 + DWORD(k); w <= 254; w += DWORD(workers)) {
                    std::fill(ta.begin(), ta.end(), BYTE(w));
                    for (DWORD da = 1; da <= 254; ++da) {
                        a = dests;
                        b = dests;
                        std::fill(aa.begin(), aa.end(), BYTE(da));
                        std::fill(ab.begin(), ab.end(), BYTE(da));
                        KvGfxMapRenderContext ctx;
                        ctx.uMax = n - 1;
                        ctx.texBits = reinterpret_cast<BYTE*>(texels.data());
                        ctx.texPitch = n * 2;
                        ctx.texAlphaBits = ta.data();
                        ctx.texAlphaPitch = n;
                        ctx.destRow = reinterpret_cast<BYTE*>(a.data());
                        ctx.destAlphaRow = aa.data();
                        x87(&ctx, &line, 0, 0, &du, &dv);
                        ctx.destRow = reinterpret_cast<BYTE*>(b.data());
                        ctx.destAlphaRow = ab.data();
                        mmx(&ctx, &line, 0, 0, &du, &dv);
                        alphaDiffers[size_t(k)] += aa != ab;
                        for (int i = 0; i < n; ++i) {
                            const int pa = a[size_t(i)], pb = b[size_t(i)];
                            ranges[size_t(k) * 3 + 0].Add((pb & 31) - (pa & 31));
                            ranges[size_t(k) * 3 + 1].Add(((pb >> 5) & ((1 << greenBits) - 1)) -
                                                          ((pa >> 5) & ((1 << greenBits) - 1)));
                            ranges[size_t(k) * 3 + 2].Add((pb >> (5 + greenBits)) - (pa >> (5 + greenBits)));
                        }
                    }
                }
            });
        for (std::thread& t : pool)
            t.join();
        Range blue, green, red;
        for (int k = 0; k < workers; ++k) {
            blue.Add(ranges[size_t(k) * 3].lo), blue.Add(ranges[size_t(k) * 3].hi);
            green.Add(ranges[size_t(k) * 3 + 1].lo), green.Add(ranges[size_t(k) * 3 + 1].hi);
            red.Add(ranges[size_t(k) * 3 + 2].lo), red.Add(ranges[size_t(k) * 3 + 2].hi);
            EXPECT_EQ(alphaDiffers[size_t(k)], 0) << "alpha bytes differ, format " << f;
        }
        EXPECT_EQ(blue.lo, -3) << f;
        EXPECT_EQ(blue.hi, 25) << f;
        EXPECT_EQ(green.lo, f == 0 ? -12 : -28) << f;
        EXPECT_EQ(green.hi, 1) << f;
        EXPECT_EQ(red.lo, f == 0 ? -10 : -15) << f;
        EXPECT_EQ(red.hi, f == 0 ? 20 : 15) << f;
    }
}

// ---- names, routines and the table ----------------------------------------------------------

const char* const kModes[4] = {"", "SrcAlpha", "DstAlpha", "SrcDstAlpha"};
const char* const kBlocks[3] = {"TexSpanTranslateBilinear", "TexSpanBilinearOpacity", "TexSpanTranslateBilinearOpacity"};

// Every name of the four unselected blocks, with its mode, format and processor.
struct BlockName {
    std::string name;
    int block, mode, format, cpu;
};
std::vector<BlockName> BlockNames()
{
    std::vector<BlockName> out;
    for (int b = 0; b < 3; ++b)
        for (int m = 0; m < 4; ++m)
            for (int c = 0; c < 5; ++c)
                for (int f = 0; f < 4; ++f)
                    out.push_back({Name(std::string(kBlocks[b]) + kModes[m], f, kCpus[c]), b, m, f, c});
    return out;
}

// The names that are other routines stand for the routine each block names: the translation
// copy of the same mode, format and processor (with or without opacity), or, for the filtered
// opacity names outside the x87 and MMX slots, the nearest opacity routine of that slot. Where
// that routine serves a directory, the name is the very routine of the table's slot; the x87
// and MMX filtered opacity names are routines of their own.
TEST(KvGfxTexSpanUnselected, EveryNameIsTheRoutineItsBlockNames)
{
    std::set<KvGfxMapSpanRenderer> tableRoutines(std::begin(KvGfxTexSpanTable), std::end(KvGfxTexSpanTable));
    std::set<std::string> seen;
    int twins = 0, own = 0;
    for (const BlockName& n : BlockNames()) {
        EXPECT_TRUE(seen.insert(n.name).second) << n.name;
        const KvGfxMapSpanRenderer routine = TexSpanNamed(n.name);
        ASSERT_NE(routine, nullptr) << n.name;
        const bool filtered = n.block == 1 && (n.cpu == KvGfxCpuX87 || n.cpu == KvGfxCpuMMX);
        if (filtered) {
            ++own;
            EXPECT_EQ(tableRoutines.count(routine), 0u) << n.name << " is a table routine";
            const std::string nearest = Name(std::string("TexSpanNearestOpacity") + kModes[n.mode], n.format, kCpus[n.cpu]);
            EXPECT_NE(routine, TexSpanNamed(nearest)) << n.name;
            continue;
        }
        ++twins;
        const char* twinFamily = n.block == 0 ? "TexSpanTranslateNearest"
                                 : n.block == 1 ? "TexSpanNearestOpacity"
                                                : "TexSpanTranslateNearestOpacity";
        const std::string twin = Name(std::string(twinFamily) + kModes[n.mode], n.format, kCpus[n.cpu]);
        EXPECT_EQ(routine, TexSpanNamed(twin)) << n.name << " is not " << twin;
        if (n.cpu != KvGfxCpuStub) {
            const int kind = n.block == 0 ? KvGfxTexSpanTranslate
                             : n.block == 1 ? KvGfxTexSpanNearestOpacity
                                            : KvGfxTexSpanTranslateOpacity;
            // The table's mode column: source alpha 1, destination alpha 2.
            const int mode = n.mode == 1 ? 1 : n.mode == 2 ? 2 : n.mode;
            const int slot = KvGfxTexSpanSlot(KvGfxTexSpanDirectory(KvGfxCpuVariant(n.cpu)), kind, mode, n.format);
            ASSERT_GE(slot, 0) << n.name;
            EXPECT_EQ(routine, KvGfxTexSpanTable[slot]) << n.name << " is not slot " << KvGfxTexSpanName(slot);
        }
    }
    EXPECT_EQ(twins, KvGfxTexSpanTwinCount);
    EXPECT_EQ(own, 32);
    // Every twin line is one of these names, so no twin name lies outside the four blocks.
    for (const KvGfxTexSpanTwin& t : KvGfxTexSpanTwins)
        EXPECT_EQ(seen.count(t.name), 1u) << t.name;
}

// No slot of the table is empty: each paints a full run of its texels at full opacity. Outside
// the table only the empty processor slot of the sampling kinds paints nothing; the translation
// kinds' empty slot holds their MMX code.
TEST(KvGfxTexSpanUnselected, NoSlotIsEmptyUnlessItsBlockSaysSo)
{
    const auto paints = [](const std::string& name, KvGfxMapSpanRenderer routine, int f) {
        Row r = Row::Flat(f, 4, 0, 255, 0, 0);
        r.rows = 2;
        for (int i = 0; i < 4; ++i)
            r.texels[size_t(i)] = DWORD(0x8000 + 0x1111 * DWORD(i + 1)) & kPixelMaskOf(f);
        r.texels.insert(r.texels.end(), r.texels.begin(), r.texels.end());
        r.texAlpha.assign(8, 255);
        r.runs = {{0, 4, KV_SPAN_FULL}};
        r.Paint(name);
        EXPECT_EQ(TexSpanNamed(name), routine) << name;
        EXPECT_EQ(r.result, 1) << name;
        return r.dest == std::vector<DWORD>(r.texels.begin(), r.texels.begin() + 4);
    };
    for (int s = 0; s < KvGfxTexSpanCount; ++s) {
        const KvGfxTexSpanAxes& a = KvGfxTexSpanSlotAxes[s];
        EXPECT_NE(a.cpu, KvGfxCpuStub) << KvGfxTexSpanName(s);
        EXPECT_TRUE(paints(KvGfxTexSpanName(s), KvGfxTexSpanTable[s], a.format)) << KvGfxTexSpanName(s) << " is empty";
    }
    for (int m = 0; m < KvGfxTexSpanMemberCount; ++m) {
        const KvGfxTexSpanAxes& a = KvGfxTexSpanMemberAxes[m];
        EXPECT_EQ(paints(KvGfxTexSpanMemberNames[m], KvGfxTexSpanMembers[m], a.format), !TexSpanPaintsNothing(a))
            << KvGfxTexSpanMemberNames[m];
    }
    for (const BlockName& n : BlockNames()) {
        const bool empty = n.cpu == KvGfxCpuStub && n.block == 1;
        EXPECT_EQ(paints(n.name, TexSpanNamed(n.name), n.format), !empty) << n.name;
    }
}

// ---- what the blocks must never do -------------------------------------------------------------

// Coordinates that are no numbers or infinite, in the start or in the step: every pixel painted
// takes a texel of the clamp rectangle, whatever the block's rule leaves open.
TEST(KvGfxTexSpanUnselected, CoordinatesThatAreNoNumbersReadInsideTheRectangle)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float starts[][4] = {{nan, 1, 1, 0}, {1, nan, 1, 0}, {inf, 1, 1, 0}, {-inf, -inf, 1, 0},
                               {2, 1, nan, nan}, {2, 1, inf, -inf}, {3e9f, -3e9f, 1, 0}};
    for (const BlockName& n : BlockNames()) {
        if (n.format != 3)
            continue;
        for (const auto& st : starts) {
            Row r;
            r.width = 12;
            r.rows = 6;
            for (int j = 0; j < r.rows; ++j)
                for (int i = 0; i < r.width; ++i)
                    r.texels.push_back(0x01000000u | DWORD(j * 100 + i));
            r.texAlpha.assign(r.texels.size(), 255);
            r.dest.assign(6, 0xFFFFFFFFu);
            r.destAlpha.assign(6, 0);
            r.coverage = {255, 200, 0, 255, 255, 100};
            r.runs = {{0, 3, KV_SPAN_FULL}, {3, 6, KV_SPAN_COVERAGE}};
            r.clamp[0] = 3, r.clamp[1] = 2, r.clamp[2] = 8, r.clamp[3] = 4;
            r.u0 = st[0], r.v0 = st[1], r.du = st[2], r.dv = st[3];
            r.Paint(n.name);
            for (size_t x = 0; x < r.dest.size(); ++x) {
                const DWORD p = r.dest[x];
                if (p == 0xFFFFFFFFu)
                    continue;
                const DWORD col = (p & 0xFFFF) % 100, row = (p & 0xFFFF) / 100;
                // A mixed pixel is not a texel; a copied one must lie in the rectangle.
                if ((p >> 24) == 1) {
                    EXPECT_TRUE(col >= 3 && col <= 8 && row >= 2 && row <= 4) << n.name << " x " << x << " read " << p;
                }
            }
        }
    }
}

// A translation that would carry a run past the texture's last column or row, or before its
// first, repeats the edge texels of the clamp rectangle: nothing outside the texture is read (the
// bytes after its storage are guard bytes that would show in the pixels).
TEST(KvGfxTexSpanUnselected, TranslationsPastTheTextureRepeatItsEdge)
{
    using V = std::vector<LONG>;
    for (const BlockName& n : BlockNames()) {
        if (n.block == 1 || n.format != 3)
            continue;
        EXPECT_EQ(Texels(n.name, 13.0f, 3, 1, 0, 0, 0, 5), (V{313, 314, 315, 315, 315})) << n.name;
        EXPECT_EQ(Texels(n.name, -2.0f, 9, 1, 0, 0, 0, 4), (V{300, 300, 300, 301})) << n.name;
        EXPECT_EQ(Texels(n.name, 1.0f, -7, 1, 0, 0, 0, 2), (V{1, 2})) << n.name;
        EXPECT_EQ(Texels(n.name, 20.0f, 1, 1, 0, 0, 0, 2), (V{115, 115})) << n.name;
    }
}

// A weight of 0 changes nothing on any path, in every block: a fully transparent fill, a
// transparent texel or a vanishing coverage product leaves colour, bit 15, the fourth byte and
// the alpha byte as they were (the per-pixel rules of several blocks would rewrite the pixel,
// clear those bits or darken a partly covered pixel).
TEST(KvGfxTexSpanUnselected, ZeroWeightsTouchNothing)
{
    // Each setting and what makes its weight 0: the opacity (the opacity blocks), the texture
    // alpha (the source-alpha modes), either of them (a coverage of 1 scaled by either), or
    // both (a texture alpha of 1 scaled by a partial opacity).
    enum Needs { kOpacity, kAlpha, kEither, kBoth };
    struct Setting {
        BYTE transparency, ta;
        int kind;
        BYTE coverage;
        int needs;
    };
    const Setting settings[] = {{255, 255, 1, 0, kOpacity}, {255, 255, 2, 255, kOpacity}, {255, 255, 2, 128, kOpacity},
                                {0, 0, 1, 0, kAlpha},       {0, 0, 2, 255, kAlpha},       {0, 255, 2, 1, kEither},
                                {55, 1, 2, 255, kBoth},      {55, 1, 1, 0, kBoth}};
    for (const BlockName& n : BlockNames()) {
        const bool opacity = n.block != 0, texAlpha = n.mode == 1 || n.mode == 3;
        for (const Setting& st : settings) {
            const bool zero = st.needs == kOpacity ? opacity
                              : st.needs == kAlpha ? texAlpha
                              : st.needs == kEither ? opacity || texAlpha
                                                    : opacity && texAlpha;
            if (!zero)
                continue;
            for (const BYTE da : {BYTE(0), BYTE(1), BYTE(128), BYTE(255)}) {
                const DWORD dest = n.format == 0 ? 0xFFFF : n.format == 1 ? 0xFFFF : n.format == 2 ? 0x123456 : 0xAA123456;
                Row r = Row::Flat(n.format, 3, n.format < 2 ? 0x0000 : 0x00000000, st.ta, dest, da);
                r.coverage.assign(3, st.coverage);
                r.runs = {{0, 3, st.kind}};
                r.transparency = st.transparency;
                r.Paint(n.name);
                EXPECT_EQ(r.dest, std::vector<DWORD>(3, dest))
                    << n.name << " transparency " << int(st.transparency) << " alpha " << int(st.ta) << " kind "
                    << st.kind << " coverage " << int(st.coverage) << " dest alpha " << int(da);
                EXPECT_EQ(r.destAlpha, std::vector<BYTE>(3, da)) << n.name;
            }
        }
    }
}

// The processor variants that keep their working values in storage of their own would paint
// each other's lines when two calls overlap; these keep everything in the call, so the same
// routine on four threads paints exactly what it paints alone.
TEST(KvGfxTexSpanUnselected, SameRoutineOnManyThreadsPaintsAsAlone)
{
    for (const char* name : {"TexSpanBilinearOpacitySrcDstAlpha323DNow", "TexSpanBilinearOpacityDstAlpha24SSE",
                             "TexSpanBilinearOpacitySrcAlpha565SSE", "TexSpanBilinearOpacity323DNow"}) {
        const int f = TexSpanFormatOfName(name);
        const auto scene = [&](int seed) {
            Row r = Row::Flat(f, 64, 0, 255, 0, 0);
            r.rows = 2;
            r.texels.resize(128);
            r.texAlpha.resize(128);
            for (int i = 0; i < 128; ++i) {
                r.texels[size_t(i)] = DWORD(i * 2654435761u + DWORD(seed) * 40503u) & kPixelMaskOf(f);
                r.texAlpha[size_t(i)] = BYTE(i * 37 + seed);
            }
            for (int x = 0; x < 64; ++x) {
                r.dest[size_t(x)] = DWORD(x * 97 + seed * 13) * 16777619u & kPixelMaskOf(f);
                r.destAlpha[size_t(x)] = BYTE(x * 29 + seed);
                r.coverage[size_t(x)] = BYTE(x % 5 == 0 ? 0 : x % 3 == 0 ? 255 : x * 11 + seed);
            }
            r.runs = {{0, 21, KV_SPAN_FULL}, {21, 64, KV_SPAN_COVERAGE}};
            r.transparency = BYTE(seed * 7);
            r.u0 = 0.25f * float(seed % 4);
            r.v0 = 0.6f;
            r.du = 0.8f + 0.05f * float(seed % 3);
            return r;
        };
        std::vector<Row> alone;
        for (int seed = 0; seed < 8; ++seed) {
            alone.push_back(scene(seed));
            alone.back().Paint(name);
        }
        std::vector<std::thread> pool;
        std::vector<int> mismatches(4, 0);
        for (int t = 0; t < 4; ++t)
            pool.emplace_back([&, t] {
                for (int round = 0; round < 200; ++round) {
                    const int seed = (t * 3 + round) % 8;
                    Row r = scene(seed);
                    r.Paint(name);
                    mismatches[size_t(t)] += r.dest != alone[size_t(seed)].dest || r.destAlpha != alone[size_t(seed)].destAlpha;
                }
            });
        for (std::thread& t : pool)
            t.join();
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(mismatches[size_t(t)], 0) << name << " thread " << t;
    }
}

}  // namespace
