#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvVector/KvPolygon.h"

KV_DEFINE_GUID(IID_IKvPolygonRenderer, 0x9791C49F, 0x0B91, 0x4871, 0x8F, 0xFC, 0xF7, 0xB6, 0x58, 0x60, 0x2B, 0xD0);
KV_DEFINE_GUID(CLSID_KvPolygonRenderer, 0xF60ACE64, 0x6020, 0x469E, 0x90, 0x7A, 0xD8, 0x25, 0xF5, 0x50, 0x0B, 0x5D);

namespace {

constexpr LONG kRowMargin = 1000;    // coverage row reaches this far beyond the bounds on each side
constexpr int64_t kMaxRowWidth = 1 << 28;

// Partial-pixel rounding: nearest integer (ties to even) of v - 0.5.
inline LONG Q(float v) { return KvRoundEven(v - 0.5f); }

}  // namespace

IKvUnknown* KvCreatePolygonRenderer(LONG_PTR)
{
    KvPolygonRenderer* r = new (std::nothrow) KvPolygonRenderer();
    return r ? static_cast<IKvUnknown*>(static_cast<IKvPolygonRenderer*>(r)) : nullptr;
}

KvPolygonRenderer::KvPolygonRenderer() { m_rowBuffer.resize(6000); }

bool KvPolygonRenderer::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonRenderer>(this, iid, IID_IKvPolygonRenderer, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {

// The clip region as rectangles, one per band span, in band order. Only the region's band records
// are read (the surface library, which calls this renderer, owns the region code). An infinite
// region gives no rectangles and sets `infinite`.
void RegionRects(const KvGfxRegion& region, std::vector<KvRect>& out, bool& infinite)
{
    out.clear();
    infinite = region.GetKind() == KvGfxRegion::Infinite;
    if (region.GetKind() == KvGfxRegion::Empty || infinite)
        return;
    for (const KvGfxRegionBand* b = region.GetFirstBand(); b; b = b->next)
        for (LONG i = 0; i < b->spanCount; ++i)
            if (b->spans[i].x0 < b->spans[i].x1 && b->top < b->bottom)
                out.emplace_back(b->spans[i].x0, b->top, b->spans[i].x1, b->bottom);
}

// Locks an 8-bit plane over its own rectangle and places it at the offset; false when it has no
// pixels of one byte each.
bool PlaceMask(KvGfxSurfaceLock& lock, IKvAlphaSurface* surface, const KvPoint* offset, KvPolygonCoverageMask& out)
{
    const KvRect* rect = surface->GetRect();
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return false;
    lock.Lock(surface, *rect, KvGfxAccess::ReadOnly);
    const KvGfxSurfaceDib* dib = lock.Get();
    if (!dib || !dib->bits || dib->GetBitCount() != 8)
        return false;
    out.bits = dib->bits;
    out.pitch = dib->pitch;
    out.rect = dib->area;
    if (offset) {
        out.rect.left += offset->x;
        out.rect.right += offset->x;
        out.rect.top += offset->y;
        out.rect.bottom += offset->y;
    }
    return true;
}

}  // namespace

void KvPolygonRenderer::RenderAntiAliased(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon,
                                          KvMatrixList* transform, KvGfxDrawParams* params, BYTE nonZeroWinding,
                                          BYTE /*ignored*/, BYTE deliverUncovered, IKvAlphaSurface* mask,
                                          KvPoint* maskOffset)
{
    if (!callback || !polygon)
        return;
    // Opacity is the consumer's business (the brushes weight their colour by it); the renderer
    // only takes the clip. An infinite clip, or parameters without one, clip to the polygon.
    const KvRect* rects = nullptr;
    DWORD count = 0;
    if (params && params->clip) {
        bool infinite = false;
        RegionRects(*params->clip, m_clipRects, infinite);
        if (!infinite) {
            if (m_clipRects.empty())
                return;  // an empty clip paints nothing
            rects = m_clipRects.data();
            count = static_cast<DWORD>(m_clipRects.size());
        }
    }
    if (!mask) {
        RenderClipped(callback, context, polygon, transform, rects, count, nonZeroWinding, deliverUncovered, nullptr);
        return;
    }
    KvGfxSurfaceLock lock;
    KvPolygonCoverageMask placed{};
    if (!PlaceMask(lock, mask, maskOffset, placed))
        return;  // a plane without pixels covers nothing
    RenderClipped(callback, context, polygon, transform, rects, count, nonZeroWinding, deliverUncovered, &placed);
}

void KvPolygonRenderer::RenderSections(KvGfxSpanCallback callback, void* context, IKvAlphaSurface* mask,
                                       const KvPoint* offset, KvGfxDrawParams* params, BYTE invert)
{
    if (!callback || !mask || !params || !params->clip)
        return;
    KvGfxSurfaceLock lock;
    KvPolygonCoverageMask placed{};
    if (!PlaceMask(lock, mask, offset, placed))
        return;
    // The clip cut to the placed plane: rows and columns outside it have no mask bytes.
    bool infinite = false;
    RegionRects(*params->clip, m_clipRects, infinite);
    if (infinite)
        m_clipRects.assign(1, placed.rect);
    size_t kept = 0;
    for (const KvRect& r : m_clipRects) {
        const KvRect c(std::max(r.left, placed.rect.left), std::max(r.top, placed.rect.top),
                       std::min(r.right, placed.rect.right), std::min(r.bottom, placed.rect.bottom));
        if (c.left < c.right && c.top < c.bottom)
            m_clipRects[kept++] = c;
    }
    m_clipRects.resize(kept);
    if (!m_clipRects.empty())
        RenderMaskSections(callback, context, placed, m_clipRects.data(), static_cast<DWORD>(m_clipRects.size()),
                           invert);
}

void KvPolygonRenderer::RenderClipped(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon,
                                      const KvMatrixList* transform, const KvRect* clipRects, DWORD clipCount,
                                      BYTE nonZeroWinding, BYTE deliverUncovered, const KvPolygonCoverageMask* mask)
{
    if (!callback || !polygon)
        return;
    // 1. Bounds: the clip's, or the untransformed polygon's covering rectangle.
    if (clipRects && clipCount) {
        KvRect b = clipRects[0];
        for (DWORD i = 1; i < clipCount; ++i) {
            b.left = std::min(b.left, clipRects[i].left);
            b.top = std::min(b.top, clipRects[i].top);
            b.right = std::max(b.right, clipRects[i].right);
            b.bottom = std::max(b.bottom, clipRects[i].bottom);
        }
        m_bounds = b;
    } else {
        KvFloatRect fb;
        polygon->GetBounds(fb);
        m_bounds = KvRect(KvFloorRow(fb.left), KvFloorRow(fb.top), KvCeilRow(fb.right), KvCeilRow(fb.bottom));
        m_boundsRegion.assign(1, m_bounds);
        clipRects = m_boundsRegion.data();
        clipCount = 1;
    }
    // 2. The coverage row, reaching kRowMargin beyond the bounds on both sides.
    const int64_t width = static_cast<int64_t>(m_bounds.right) - m_bounds.left;
    if (width < 0 || width > kMaxRowWidth)
        return;  // no row to cover, or one no buffer can hold
    if (static_cast<size_t>(width) + 2 * kRowMargin > m_rowBuffer.size())
        m_rowBuffer.resize(static_cast<size_t>(width) + 2 * kRowMargin);
    m_rowMin = m_bounds.left - kRowMargin;
    m_rowMax = m_bounds.right + kRowMargin;

    // 3, 4. Edges of the polygon and the clip; a polygon that adds fewer than three edges to the
    // clip's four has nothing to fill.
    KvPolygonClipRects clip{clipRects, clipCount};
    KvPolygonRenderInputs inputs{{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &clip, 1}};
    const DWORD edgeCount = BuildEdges(inputs, transform);
    if (edgeCount <= 6)
        return;

    // 5. - 8.
    m_weightCarry = 0.0f;
    m_weightSum = 0;
    m_deliverUncovered = deliverUncovered ? 1 : 0;
    m_coverage = m_rowBuffer.data() - m_rowMin;
    BandContext ctx{};
    ctx.fillRule = nonZeroWinding ? KV_FILL_NON_ZERO : KV_FILL_EVEN_ODD;
    ctx.context = context;
    ctx.callback = callback;
    ctx.scale = 255.0f;
    ctx.fullWeight = 255;
    m_mask = mask;
    const LONG mode = KV_SWEEP_ANTIALIASED;
    const float step = 1.0f;
    Sweep(GetEdges(), edgeCount, &ctx, mode, step);
    m_mask = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Bands and coverage rows

bool KvPolygonRenderer::ProcessBand(const LONG& kind, const float& bandTop, const float& h,
                                    KvPolygonBandContext* base)
{
    BandContext* ctx = static_cast<BandContext*>(base);
    if (kind == KV_BAND_ROW_FIRST || kind == KV_BAND_WHOLE)
        std::memset(m_rowBuffer.data(), 0, static_cast<size_t>(m_rowMax - m_rowMin));
    m_rowY = KvFloorRow(bandTop);

    float weight = h * ctx->scale;
    LONG w;
    if (kind == KV_BAND_ROW_FIRST || kind == KV_BAND_ROW_MIDDLE) {
        weight += m_weightCarry;
        w = KvRoundEven(weight - 0.499f);
        m_weightCarry = weight - static_cast<float>(w);
        m_weightSum += w;
    } else if (kind == KV_BAND_ROW_LAST) {
        w = ctx->fullWeight - m_weightSum;  // the row's weights sum to exactly 255
        m_weightCarry = 0.0f;
        m_weightSum = 0;
    } else {
        w = ctx->fullWeight;
    }
    ctx->bandWeight = weight;
    ctx->bandWeightInt = w;

    m_currentSpan = -1;
    m_insidePolygon = m_insideClip = 0;
    m_prevInsidePolygon = m_prevInsideClip = 0;
    m_insideBoth = 0;
    VisitBand(h, base->fillRule, [&](KvPolygonEdge* e) { KvPolygonRenderer::EdgeSpan(e, h, kind, base); });

    if (kind == KV_BAND_WHOLE || kind == KV_BAND_ROW_LAST) {
        if (m_mask) {
            DeliverMaskedRow(ctx, m_rowY);
        } else if (m_spanCount > 0) {
            KvGfxScanLine line{m_coverage, m_rowY, m_spans.data(), static_cast<LONG>(m_spanCount)};
            ctx->callback(ctx->context, &line);
        }
    }
    return true;
}

void KvPolygonRenderer::AddInterior(LONG from, LONG to, LONG weight)
{
    from = std::max(from, m_rowMin);
    to = std::min(to, m_rowMax);
    const BYTE w = static_cast<BYTE>(weight);
    for (LONG x = from; x < to; ++x)
        m_coverage[x] = static_cast<BYTE>(m_coverage[x] + w);
}

// The area inside the shape in each pixel the edge touches: right of an entering edge (walking
// left from its last pixel), left of a leaving one (walking right from its first). The first
// pixel holds the corner triangle, the middle ones a trapezoid each (v falls by s per pixel),
// the last the remainder.
void KvPolygonRenderer::AddPartialCoverage(const KvPolygonEdge* e, float h, float dx, LONG xl, LONG xr, float xs,
                                           bool entering, float S)
{
    const float adx = std::fabs(dx);
    float f;
    LONG p, dir;
    // xr and xl are already the nearest integers to xs + 0.499 and xs - 0.499 (xs is the edge's
    // right end when entering, its left end when leaving).
    if (entering) {
        f = static_cast<float>(xr) - xs;
        p = xr - 1;
        dir = -1;
    } else {
        f = xs - static_cast<float>(xl);
        p = xl;
        dir = 1;
    }
    const float L = std::min(adx + f, static_cast<float>(xr - xl));
    auto add = [&](LONG at, LONG value) {
        if (at >= m_rowMin && at < m_rowMax)
            m_coverage[at] = static_cast<BYTE>(m_coverage[at] + static_cast<BYTE>(value));
    };
    if (L < 1.0f) {
        add(p, Q(S * h * (f + adx / 2.0f)));
        return;
    }
    const float g = 1.0f - f;
    const float s = S * e->invSlope;
    float v = S * h - (g + 0.5f) * s;
    if (g > 0.0f) {
        add(p, Q(S * h - (s / 2.0f) * g * g));
        p += dir;
    }
    float j = 2.0f;
    // An edge reaching far outside the row buffer: skip to where the buffer begins.
    const LONG outside = entering ? p - (m_rowMax - 1) : m_rowMin - p;
    if (outside > 0 && j + static_cast<float>(outside) <= L) {
        v -= s * static_cast<float>(outside);
        j += static_cast<float>(outside);
        p += dir * outside;
    }
    for (; j <= L; j += 1.0f) {
        if (entering ? p < m_rowMin : p >= m_rowMax)
            return;  // the rest lies beyond the row buffer
        add(p, Q(v));
        p += dir;
        v -= s;
    }
    add(p, Q((v + s + v) * 0.25f * (L - j + 1.0f)));
}

void KvPolygonRenderer::EdgeSpan(KvPolygonEdge* e, const float& h, const LONG& kind, KvPolygonBandContext* base)
{
    BandContext* ctx = static_cast<BandContext*>(base);
    const float S = ctx->scale;
    const LONG W = ctx->bandWeightInt;

    // 1. Toggle and classify.
    const BYTE P = m_insidePolygon, C = m_insideClip;
    if (e->tag == 0)
        m_insidePolygon ^= 1;
    else
        m_insideClip ^= 1;
    const bool bothNow = m_insidePolygon && m_insideClip;
    const bool entering = bothNow;
    const bool leaving = m_insideBoth && !bothNow;
    m_insideBoth = bothNow ? 1 : 0;

    // 2. The pixels the edge touches in this band.
    const float dx = e->slope * h;
    const float x0 = e->x, x1 = x0 + dx;
    const float xmin = std::min(x0, x1), xmax = std::max(x0, x1);
    LONG xl = KvFloorRow(xmin);
    const LONG xr = KvCeilRow(xmax);
    const float xs = entering ? xmax : xmin;

    // 3. Interior of a row cut into bands.
    if (kind != KV_BAND_WHOLE && leaving) {
        const LONG d = xl - m_prevRight;
        if (d >= 0)
            AddInterior(m_prevRight, xl, W);
        else
            AddInterior(xl, m_prevRight, -W);
    }
    // 4. Partial pixels.
    if (xl < xr && (entering || leaving))
        AddPartialCoverage(e, h, dx, xl, xr, xs, entering, S);

    // 5. Runs never reach back into the previous edge's pixels.
    if (!m_firstEdge && xl < m_prevRight)
        xl = m_prevRight;

    // 6. Runs, by the inside flags before and after this edge.
    if (kind == KV_BAND_WHOLE || kind == KV_BAND_ROW_LAST) {
        const bool whole = kind == KV_BAND_WHOLE;
        const BYTE P2 = m_insidePolygon, C2 = m_insideClip;
        auto open = [&](LONG x, LONG k) {
            PushSpan(x, x, k);
            m_currentSpan = static_cast<LONG>(m_spanCount) - 1;
        };
        auto close = [&](LONG x) {
            if (m_currentSpan >= 0) {
                KvGfxSpan& s = m_spans[m_currentSpan];
                s.x1 = std::max(s.x0, x);
            }
        };
        if (!P && !C) {
            if (C2) {  // clip entered outside the polygon
                if (whole) {
                    if (m_deliverUncovered)
                        open(xl, KV_SPAN_UNCOVERED);
                } else {
                    open(xl, KV_SPAN_COVERAGE);
                }
            }
        } else if (!P && C) {
            if (P2) {  // polygon entered inside the clip
                if (whole) {
                    if (m_deliverUncovered)
                        close(xl);
                    PushSpan(xl, xr, KV_SPAN_COVERAGE);
                    open(xr, KV_SPAN_FULL);
                }
            } else {  // clip left outside the polygon
                if (!whole || m_deliverUncovered)
                    close(xr);
            }
        } else if (P && !C) {
            if (C2) {  // clip entered inside the polygon
                if (whole) {
                    PushSpan(xl, xr, KV_SPAN_COVERAGE);
                    open(xr, KV_SPAN_FULL);
                } else {
                    open(xl, KV_SPAN_COVERAGE);
                }
            }
        } else {
            if (!P2) {  // polygon left inside the clip
                if (whole) {
                    close(xl);
                    PushSpan(xl, xr, KV_SPAN_COVERAGE);
                    if (m_deliverUncovered)
                        open(xr, KV_SPAN_UNCOVERED);
                }
            } else {  // clip left inside the polygon
                if (whole) {
                    close(xl);
                    PushSpan(xl, xr, KV_SPAN_COVERAGE);
                } else {
                    close(xr);
                }
            }
        }
    }
    // 7.
    m_prevRight = xr;
    m_prevInsidePolygon = m_insidePolygon;
    m_prevInsideClip = m_insideClip;
}

// ---------------------------------------------------------------------------------------------
// Masks

void KvPolygonRenderer::DeliverMaskedRow(BandContext* ctx, LONG y)
{
    const KvPolygonCoverageMask& m = *m_mask;
    if (m_spanCount == 0 || y < m.rect.top || y >= m.rect.bottom)
        return;
    const LONG l = std::max(m.rect.left, m_spans[0].x0);
    const LONG r = std::min(m.rect.right, m_spans[m_spanCount - 1].x1);
    if (l >= r)
        return;
    const BYTE* maskRow = m.bits + static_cast<ptrdiff_t>(y - m.rect.top) * m.pitch - m.rect.left;
    LONG c = l;
    for (DWORD i = 0; i < m_spanCount; ++i) {
        const KvGfxSpan& s = m_spans[i];
        if (s.x1 <= l)
            continue;
        if (s.x0 >= r)
            break;
        const LONG a = std::max(s.x0, l), b = std::min(s.x1, r);
        for (LONG x = c; x < a; ++x)
            m_coverage[x] = 0;
        c = std::max(c, b);
        if (b <= a)
            continue;
        if (s.kind == KV_SPAN_UNCOVERED) {
            for (LONG x = a; x < b; ++x)
                m_coverage[x] = 0;
        } else if (s.kind == KV_SPAN_FULL) {
            for (LONG x = a; x < b; ++x)
                m_coverage[x] = static_cast<BYTE>(255 - maskRow[x]);
        } else if (s.kind == KV_SPAN_COVERAGE) {
            for (LONG x = a; x < b; ++x)
                m_coverage[x] = static_cast<BYTE>((m_coverage[x] * (255 - maskRow[x])) >> 8);
        }
    }
    KvGfxSpan one{l, r, KV_SPAN_COVERAGE};
    KvGfxScanLine line{m_coverage, y, &one, 1};
    ctx->callback(ctx->context, &line);
}

void KvPolygonRenderer::RenderMaskSections(KvGfxSpanCallback callback, void* context,
                                           const KvPolygonCoverageMask& mask, const KvRect* clipRects,
                                           DWORD clipCount, BYTE invert)
{
    if (!callback || !mask.bits || !clipRects)
        return;
    std::vector<KvGfxSpan> runs;
    std::vector<BYTE> inverted;
    const LONG mw = mask.rect.right - mask.rect.left;
    if (invert && mw > 0)
        inverted.resize(static_cast<size_t>(mw));
    DWORD i = 0;
    while (i < clipCount) {
        // One band: consecutive rectangles sharing top and bottom, cut to the mask.
        const LONG top = std::max(clipRects[i].top, mask.rect.top);
        const LONG bottom = std::min(clipRects[i].bottom, mask.rect.bottom);
        runs.clear();
        DWORD j = i;
        for (; j < clipCount && clipRects[j].top == clipRects[i].top && clipRects[j].bottom == clipRects[i].bottom;
             ++j) {
            const LONG x0 = std::max(clipRects[j].left, mask.rect.left);
            const LONG x1 = std::min(clipRects[j].right, mask.rect.right);
            if (x0 < x1)
                runs.push_back({x0, x1, KV_SPAN_COVERAGE});
        }
        i = j;
        if (runs.empty())
            continue;
        for (LONG y = top; y < bottom; ++y) {
            const BYTE* row = mask.bits + static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch;
            BYTE* delivered = const_cast<BYTE*>(row) - mask.rect.left;
            if (invert) {
                for (const KvGfxSpan& s : runs)
                    for (LONG x = s.x0; x < s.x1; ++x)
                        inverted[x - mask.rect.left] = static_cast<BYTE>(row[x - mask.rect.left] ^ 0xFF);
                delivered = inverted.data() - mask.rect.left;
            }
            KvGfxScanLine line{delivered, y, runs.data(), static_cast<LONG>(runs.size())};
            callback(context, &line);
        }
    }
}
