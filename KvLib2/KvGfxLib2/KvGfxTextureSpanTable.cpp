/*
 * Supplies the tables from which span renderers are picked, and a readable name for each texture
 * renderer. A processor row and a kind column of KvGfxTexSpanCpuTable give a sub-table number;
 * mode and format then give the place inside that sub-table. The names are put together from
 * kSubTables, whose order has to match those sub-table numbers.
 */
#include "KvGfxLib2/KvGfxTextureSpanTable.h"

#include <array>
#include <string>

// Draws nothing and returns the summed width of the line's spans: 10..14 and 20..20 give 4. A null
// line gives 0.
LONG KvGfxMapSpanStub(KvGfxMapRenderContext*, KvGfxScanLine* line, float, float, float*, float*)
{
    LONG walked = 0;
    for (LONG i = 0; line && i < line->spanCount; ++i)
        walked += line->spans[i].x1 > line->spans[i].x0 ? line->spans[i].x1 - line->spans[i].x0 : 0;
    return walked;
}

// Every slot is a stub until the texture families are generated; the layout is final.
const KvGfxMapSpanRenderer KvGfxTexSpanTable[KvGfxTexSpanCount] = {
#define KV_STUB4 KvGfxMapSpanStub, KvGfxMapSpanStub, KvGfxMapSpanStub, KvGfxMapSpanStub
#define KV_STUB20 KV_STUB4, KV_STUB4, KV_STUB4, KV_STUB4, KV_STUB4
    KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20,
    KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20, KV_STUB20,
};

//                                    nearest, nearest+opacity, translate, translate+opacity, bilinear
const int KvGfxTexSpanCpuTable[4][5] = {
    {0, 3, 2, 4, 1},      // X87
    {5, 7, 6, 8, 1},      // MMX
    {9, 11, 10, 12, 1},   // 3DNow
    {13, 15, 14, 16, 1},  // SSE
};

const KvGfxMapSpanRenderer KvGfxMaskSpanTable[4] = {KV_STUB4};
const char* const KvGfxMaskSpanNames[4] = {"MaskSpanX87", "MaskSpanMMX", "MaskSpan3DNow", "MaskSpanSSE"};
const KvGfxMapSpanRenderer KvGfxBumpSpanTable[4] = {KV_STUB4};
const char* const KvGfxBumpSpanNames[4] = {"BumpSpan555X87", "BumpSpan565X87", "BumpSpan24X87", "BumpSpan32X87"};
#undef KV_STUB20
#undef KV_STUB4

namespace {

struct SubTable {
    const char* variant;
    const char* cpu;
};

// Sub-tables in table order.
constexpr SubTable kSubTables[KvGfxTexSpanSubTables] = {
    {"Nearest", "X87"},         {"Bilinear", "X87"},
    {"TranslateNearest", "X87"}, {"NearestOpacity", "X87"}, {"TranslateNearestOpacity", "X87"},
    {"Nearest", "MMX"},         {"TranslateNearest", "MMX"}, {"NearestOpacity", "MMX"},
    {"TranslateNearestOpacity", "MMX"},
    {"Nearest", "3DNow"},       {"TranslateNearest", "3DNow"}, {"NearestOpacity", "3DNow"},
    {"TranslateNearestOpacity", "3DNow"},
    {"Nearest", "SSE"},         {"TranslateNearest", "SSE"}, {"NearestOpacity", "SSE"},
    {"TranslateNearestOpacity", "SSE"},
};
// Modes 3 and 4 share one word, so two different indices can carry the same name.
constexpr const char* kModes[5] = {"", "SrcAlpha", "DstAlpha", "SrcDstAlpha", "SrcDstAlpha"};
constexpr const char* kFormats[4] = {"555", "565", "24", "32"};

}  // namespace

const char* KvGfxTexSpanName(int index)
{
    // Built once, on the first call. The strings are static, so the pointers returned below stay
    // valid after the call.
    static const std::array<std::string, KvGfxTexSpanCount> names = [] {
        std::array<std::string, KvGfxTexSpanCount> n;
        for (int i = 0; i < KvGfxTexSpanCount; ++i) {
            // Index 153 is sub-table 7 (NearestOpacity, MMX), entry 13: mode 3, format 1, hence
            // TexSpanNearestOpacitySrcDstAlpha565MMX.
            const SubTable& s = kSubTables[i / KvGfxTexSpanSubTableSize];
            const int entry = i % KvGfxTexSpanSubTableSize;
            n[size_t(i)] = std::string("TexSpan") + s.variant + kModes[entry / 4] + kFormats[entry % 4] + s.cpu;
        }
        return n;
    }();
    return index >= 0 && index < KvGfxTexSpanCount ? names[size_t(index)].c_str() : "";
}
