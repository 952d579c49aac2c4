// Coverage: an outline rendered into the engine's 8-bit output (FreeType's rasteriser, or its
// stroker for an outlined type), into a glyph's own box (the coverage walk of KvGlyphCoverage.cpp,
// FreeType where the walk declines) and into a buffer of its own; and whether a glyph leaves any
// ink, by the polygon renderer that fills the headline's letters.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "KvText/KvDraw.h"
#include "KvText/KvFontEngineShared.h"
#include "KvText/KvGlyphCoverage.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRenderer.h"

namespace {

// Coverage spans into the 8-bit surface; overlapping glyphs keep the larger coverage.
struct SpanTarget {
    KvDrawSurfaceRecord* s;
    bool inked;
    const LONG* clip;  // x0, y0, x1, y1; null for the whole surface
    bool aliased;
    const BYTE* curve;  // the coverage painted for each coverage; null for the coverage itself
};
void PaintSpans(int y, int count, const FT_Span* spans, void* user)
{
    const SpanTarget* target = static_cast<SpanTarget*>(user);
    KvDrawSurfaceRecord* s = target->s;
    int row = s->height - 1 - y;
    if (row < 0 || row >= s->height)
        return;
    const LONG* c = target->clip;
    if (c && (row < c[1] || row >= c[3]))
        return;
    BYTE* line = s->bits + (ptrdiff_t)row * s->pitch;
    const int left = c ? std::max<int>(0, c[0]) : 0, right = c ? std::min<int>(s->width, c[2]) : s->width;
    const FT_Span* end = spans + count;
    if (const BYTE* curve = target->curve; curve && !target->aliased) {
        for (; spans < end; ++spans) {
            const BYTE coverage = curve[spans->coverage];
            for (int xx = std::max<int>(spans->x, left), e = std::min<int>(spans->x + spans->len, right); xx < e; ++xx)
                line[xx] = target->inked ? std::min<BYTE>(line[xx], (BYTE)(255 - coverage))
                                         : std::max<BYTE>(line[xx], coverage);
        }
        return;
    }
    if (target->aliased) {
        for (; spans < end; ++spans) {
            const int x0 = std::max<int>(spans->x, left), x1 = std::min<int>(spans->x + spans->len, right);
            const BYTE coverage = spans->coverage >= 128 ? 255 : 0;
            if (target->inked)
                for (int xx = x0; xx < x1; ++xx)
                    line[xx] = std::min<BYTE>(line[xx], (BYTE)(255 - coverage));
            else
                for (int xx = x0; xx < x1; ++xx)
                    line[xx] = std::max<BYTE>(line[xx], coverage);
        }
        return;
    }
    // Most spans of small text are a pixel long: the edges of the letters.
    if (target->inked) {
        for (; spans < end; ++spans) {
            const int x0 = spans->x, x1 = x0 + spans->len;
            const BYTE value = (BYTE)(255 - spans->coverage);
            if (x0 >= left && x1 <= right) {
                BYTE* p = line + x0;
                if (spans->len == 1) {
                    *p = *p < value ? *p : value;
                    continue;
                }
                for (BYTE* q = p + spans->len; p < q; ++p)
                    *p = *p < value ? *p : value;
                continue;
            }
            for (int xx = std::max(x0, left), e = std::min(x1, right); xx < e; ++xx)
                line[xx] = std::min<BYTE>(line[xx], value);
        }
    } else {
        for (; spans < end; ++spans) {
            const BYTE coverage = spans->coverage;
            for (int xx = std::max<int>(spans->x, left), e = std::min<int>(spans->x + spans->len, right); xx < e; ++xx)
                line[xx] = std::max<BYTE>(line[xx], coverage);
        }
    }
}

}  // namespace

void KvFontEngine::RasterCoverage(void* outline, KvGlyphMask& mask)
{
    FT_Outline& o = *static_cast<FT_Outline*>(outline);
    // What the walk does not take (large glyphs, or another FreeType): FreeType's own rendering.
    if (!KvOutlineCoverage(o, mask.coverage.data(), mask.width, mask.height, mask.Pitch()))
        KvFreeTypeCoverage(m_lib, o, mask.coverage.data(), mask.width, mask.height, mask.Pitch());
}

void KvFontEngine::RasterOutline(void* outline, const Type& t, KvDrawSurfaceRecord* surface, bool inked,
                                 const LONG* clip, const long* within)
{
    FT_Outline* o = static_cast<FT_Outline*>(outline);
    SpanTarget target{surface, inked, clip, m_rasterMode == 0, Curve()};
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = PaintSpans;
    params.user = &target;
    params.clip_box = {0, 0, surface->width, surface->height};
    if (within && t.value <= 0) {
        // The rasteriser sweeps every row and column of its box: a box that holds the whole
        // outline, or all of it the output holds, gives the same coverage for less work.
        params.clip_box.xMin = std::max<FT_Pos>(0, within[0]);
        params.clip_box.yMin = std::max<FT_Pos>(0, within[1]);
        params.clip_box.xMax = std::min<FT_Pos>(surface->width, within[2]);
        params.clip_box.yMax = std::min<FT_Pos>(surface->height, within[3]);
        if (params.clip_box.xMax <= params.clip_box.xMin || params.clip_box.yMax <= params.clip_box.yMin)
            return;
    }
    if (t.value <= 0) {
        FT_Outline_Render(m_lib, o, &params);
        return;
    }
    // A positive effect value draws the glyph as its outline, stroked that wide.
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(m_lib, &stroker) != 0)
        return;
    FT_Stroker_Set(stroker, (FT_Fixed)std::lround(t.value * 64 / 200.0), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Outline stroked{};
    FT_UInt points = 0, contours = 0;
    if (FT_Stroker_ParseOutline(stroker, o, false) == 0 && FT_Stroker_GetCounts(stroker, &points, &contours) == 0 &&
        FT_Outline_New(m_lib, points, (FT_Int)contours, &stroked) == 0) {
        stroked.n_points = 0;
        stroked.n_contours = 0;
        FT_Stroker_Export(stroker, &stroked);
        FT_Outline_Render(m_lib, &stroked, &params);
        FT_Outline_Done(m_lib, &stroked);
    }
    FT_Stroker_Done(stroker);
}

bool KvFontEngine::RenderToBuffer(USHORT code, double x, double y, KvDrawBufferRecord* record)
{
    if (!record)
        return false;
    *record = KvDrawBufferRecord{};
    const Type* t = FindType(m_currentType);
    Font* f = t ? FindFont(t->font) : nullptr;
    if (!f)
        return false;
    const unsigned glyph = GlyphIndex(*f, code);
    if (!glyph || !LoadDesign(*f, glyph))
        return false;
    FT_Outline& o = f->face->glyph->outline;
    // Placed on an output whose bottom row is y = 0 of FreeType, then measured: the buffer
    // covers the control box grown by a pixel for the effect and the anti-aliasing.
    const LONG big = 1 << 16;
    PlaceOutline(&o, *t, 0.0, x, y, big);
    FT_BBox box;
    FT_Outline_Get_CBox(&o, &box);
    const LONG grow = 1 + (t->value > 0 ? (LONG)std::ceil(t->value / 200.0) : 0);
    const LONG left = (LONG)std::floor(box.xMin / 64.0) - grow, right = (LONG)std::ceil(box.xMax / 64.0) + grow;
    const LONG bottom = (LONG)std::floor(box.yMin / 64.0) - grow, top = (LONG)std::ceil(box.yMax / 64.0) + grow;
    const LONG width = right - left, height = top - bottom;
    if (box.xMax <= box.xMin || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    BYTE* bits = static_cast<BYTE*>(calloc((size_t)width * (size_t)height, 1));
    if (!bits)
        return false;
    FT_Outline_Translate(&o, -left * 64, -bottom * 64);
    KvDrawSurfaceRecord surface{bits, width, height, width};
    RasterOutline(&o, *t, &surface, false, nullptr);
    record->x = left;
    record->y = big - top;
    record->width = width;
    record->height = height;
    record->buffer = bits;
    record->size = width * height;
    return true;
}

namespace {

// The longer side of a glyph's box in pixels where its ink is looked for: an area the renderer
// gives no coverage at this size is under 1/255 of a pixel there.
constexpr double kInkBoxPixels = 256.0;

void AddCoverage(void* context, KvGfxScanLine* line)
{
    uint64_t& sum = *static_cast<uint64_t*>(context);
    for (LONG i = 0; i < line->spanCount; ++i) {
        const KvGfxSpan& run = line->spans[i];
        if (run.kind == KV_SPAN_FULL)
            sum += 255u * (uint64_t)std::max<LONG>(run.x1 - run.x0, 0);
        else if (run.kind == KV_SPAN_COVERAGE)
            for (LONG x = run.x0; x < run.x1; ++x)
                sum += line->coverage[x];
    }
}

}  // namespace

bool KvFontEngine::CharHasLines(SHORT fontId, USHORT code)
{
    Font* f = FindFont(fontId);
    const Glyph* g = f ? GetGlyph(*f, GlyphIndex(*f, code)) : nullptr;
    return g && !g->types.empty() && (g->box.xMax > g->box.xMin || g->box.yMax > g->box.yMin);
}

bool KvFontEngine::CharDrawsInk(SHORT fontId, USHORT code)
{
    Font* f = FindFont(fontId);
    const Glyph* g = f ? GetGlyph(*f, GlyphIndex(*f, code)) : nullptr;
    if (!g || g->types.empty())
        return false;
    const double w = (double)g->box.xMax - (double)g->box.xMin, h = (double)g->box.yMax - (double)g->box.yMin;
    if (!(w > 0) || !(h > 0))
        return false;
    // The design outline moved to the origin, scaled to the box's size and turned y down.
    const double scale = kInkBoxPixels / std::max(w, h);
    const size_t n = g->types.size();
    std::vector<double> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = ((double)g->x[i] - (double)g->box.xMin) * scale;
        y[i] = ((double)g->box.yMax - (double)g->y[i]) * scale;
    }
    KvInterfacePtr<IKvPolygon> polygon(static_cast<IKvPolygon*>(new KvPolygon()));
    KvAppendEngineOutline(polygon.Get(), x.data(), y.data(), g->types.data(), (LONG)n, 0, 0);
    uint64_t sum = 0;
    KvPolygonRenderer renderer;
    renderer.RenderClipped({.polygon = polygon.Get(), .nonZeroWinding = true}, &AddCoverage, &sum);
    return sum > 0;
}
