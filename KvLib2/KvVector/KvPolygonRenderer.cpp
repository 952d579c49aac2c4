#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "KvVector/KvPolygon.h"

namespace {

constexpr LONG kRowMargin = 1000;    // coverage row reaches this far beyond the bounds on each side
constexpr int64_t kMaxRowWidth = 1 << 28;

// A partial pixel's coverage from its exact area on the 0..255 scale: the nearest integer (ties to
// even) of area - 0.5.
inline LONG RoundCoverage(float area) { return KvRoundEven(area - 0.5f); }

// Rows that are one band, and the last band of a cut row, hand their runs to the consumer.
inline bool DeliversRuns(LONG kind) { return kind == KV_BAND_WHOLE || kind == KV_BAND_ROW_LAST; }

}  // namespace

KvPolygonRenderer::KvPolygonRenderer() { m_rowBuffer.resize(6000); }

// ---------------------------------------------------------------------------------------------
// Entry points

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
    ClearRow();  // in buffer offsets, which stay valid while the row moves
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

bool KvPolygonRenderer::ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                                    KvPolygonBandContext* base)
{
    BandContext* ctx = static_cast<BandContext*>(base);
    if (kind == KV_BAND_ROW_FIRST || kind == KV_BAND_WHOLE)
        ClearRow();
    m_rowY = KvFloorRow(bandTop);
    ctx->bandWeight = TakeBandWeight(kind, bandHeight, *ctx);

    m_openRun = kNoOpenRun;
    m_insidePolygon = m_insideClip = 0;
    VisitBand(bandHeight, base->fillRule,
              [&](KvPolygonEdge* e) { KvPolygonRenderer::EdgeSpan(e, bandHeight, kind, base); });

    if (!DeliversRuns(kind))
        return true;
    if (m_mask) {
        DeliverMaskedRow(ctx, m_rowY);
    } else if (m_spanCount > 0) {
        KvGfxScanLine line{m_coverage, m_rowY, m_spans.data(), static_cast<LONG>(m_spanCount)};
        ctx->callback(ctx->context, &line);
    }
    return true;
}

// The bands of a cut row each take their height's share of the full weight, rounded, and carry
// the rounding error on to the next band; the last band takes what the others left, so that a
// pixel inside the shape in every band of the row ends at exactly the full weight.
inline LONG KvPolygonRenderer::TakeBandWeight(LONG kind, float bandHeight, const BandContext& ctx)
{
    switch (kind) {
    case KV_BAND_ROW_FIRST:
    case KV_BAND_ROW_MIDDLE: {
        const float exact = bandHeight * ctx.scale + m_weightCarry;
        const LONG weight = KvRoundEven(exact - 0.499f);
        m_weightCarry = exact - static_cast<float>(weight);
        m_weightSum += weight;
        return weight;
    }
    case KV_BAND_ROW_LAST: {
        const LONG weight = ctx.fullWeight - m_weightSum;
        m_weightCarry = 0.0f;
        m_weightSum = 0;
        return weight;
    }
    default:
        return ctx.fullWeight;
    }
}

// Only the part of the coverage row written since the last clear is cleared: the row reaches
// far beyond the bounds, and clearing all of it cost more than a small glyph's whole row.
inline void KvPolygonRenderer::MarkWritten(LONG from, LONG to)
{
    from = std::max(from, m_rowMin);
    to = std::min(to, m_rowMax);
    if (from >= to)
        return;
    const size_t lo = static_cast<size_t>(from - m_rowMin), hi = static_cast<size_t>(to - m_rowMin);
    if (m_writtenBegin >= m_writtenEnd) {
        m_writtenBegin = lo;
        m_writtenEnd = hi;
    } else {
        m_writtenBegin = std::min(m_writtenBegin, lo);
        m_writtenEnd = std::max(m_writtenEnd, hi);
    }
}

inline void KvPolygonRenderer::ClearRow()
{
    if (m_writtenBegin < m_writtenEnd)
        std::memset(m_rowBuffer.data() + m_writtenBegin, 0, m_writtenEnd - m_writtenBegin);
    m_writtenBegin = m_writtenEnd = 0;
}

void KvPolygonRenderer::AddInterior(LONG from, LONG to, LONG weight)
{
    from = std::max(from, m_rowMin);
    to = std::min(to, m_rowMax);
    MarkWritten(from, to);
    // Held in locals: a store through a byte pointer could otherwise change any member.
    BYTE* const coverage = m_coverage;
    const BYTE w = static_cast<BYTE>(weight);
    for (LONG x = from; x < to; ++x)
        coverage[x] = static_cast<BYTE>(coverage[x] + w);
}

// The pixels between the entering edge's last pixel and this leaving edge's first are inside for
// the whole band. Where the two edges share pixels the band weight is taken off them once, since
// both edges' partial areas already count the band's whole height there.
inline void KvPolygonRenderer::AddBandInterior(LONG leavingLeft, LONG weight)
{
    if (leavingLeft >= m_prevRight)
        AddInterior(m_prevRight, leavingLeft, weight);
    else
        AddInterior(leavingLeft, m_prevRight, -weight);
}

inline KvPolygonRenderer::EdgePixels KvPolygonRenderer::PixelsTouched(const KvPolygonEdge& edge, float bandHeight)
{
    EdgePixels pixels;
    pixels.dx = edge.slope * bandHeight;
    const float top = edge.x, bottom = top + pixels.dx;
    pixels.leftEnd = std::min(top, bottom);
    pixels.rightEnd = std::max(top, bottom);
    pixels.first = KvFloorRow(pixels.leftEnd);
    pixels.end = KvCeilRow(pixels.rightEnd);
    return pixels;
}

// The area inside the shape in each pixel the edge touches: right of an entering edge, left of a
// leaving one. The walk starts in the pixel that holds the edge's inner end (its right end when
// entering, its left end when leaving) and goes outwards. That first pixel holds the corner
// triangle, each pixel the edge crosses whole a trapezoid (the coverage falls by a fixed step
// per pixel), and the last pixel the remainder.
void KvPolygonRenderer::AddPartialCoverage(const KvPolygonEdge& edge, float bandHeight, const EdgePixels& pixels,
                                           bool entering, float scale)
{
    MarkWritten(pixels.first, pixels.end);
    const float width = std::fabs(pixels.dx);
    // The part of the first pixel that lies beyond the edge's inner end, wholly inside. The
    // pixel bounds are already the nearest integers to the ends -/+ 0.499.
    float innerGap;
    LONG pixel, step;
    if (entering) {
        innerGap = static_cast<float>(pixels.end) - pixels.rightEnd;
        pixel = pixels.end - 1;
        step = -1;
    } else {
        innerGap = pixels.leftEnd - static_cast<float>(pixels.first);
        pixel = pixels.first;
        step = 1;
    }
    const float walk = std::min(width + innerGap, static_cast<float>(pixels.end - pixels.first));
    // Held in locals: a store through a byte pointer could otherwise change any member.
    BYTE* const cov = m_coverage;
    const LONG rowMin = m_rowMin, rowMax = m_rowMax;
    auto add = [cov, rowMin, rowMax](LONG at, LONG value) {
        if (at >= rowMin && at < rowMax)
            cov[at] = static_cast<BYTE>(cov[at] + static_cast<BYTE>(value));
    };
    if (walk < 1.0f) {  // the edge stays inside one pixel
        add(pixel, RoundCoverage(scale * bandHeight * (innerGap + width / 2.0f)));
        return;
    }
    const float cornerWidth = 1.0f - innerGap;  // the edge's share of the first pixel
    const float fallPerPixel = scale * edge.invSlope;
    float coverage = scale * bandHeight - (cornerWidth + 0.5f) * fallPerPixel;
    if (cornerWidth > 0.0f) {
        add(pixel, RoundCoverage(scale * bandHeight - (fallPerPixel / 2.0f) * cornerWidth * cornerWidth));
        pixel += step;
    }
    // How far the walk reaches at the outer border of the pixel after the current one.
    float farBorder = 2.0f;
    // An edge reaching far outside the row buffer: skip to where the buffer begins.
    const LONG outside = entering ? pixel - (rowMax - 1) : rowMin - pixel;
    if (outside > 0 && farBorder + static_cast<float>(outside) <= walk) {
        coverage -= fallPerPixel * static_cast<float>(outside);
        farBorder += static_cast<float>(outside);
        pixel += step * outside;
    }
    for (; farBorder <= walk; farBorder += 1.0f) {
        if (entering ? pixel < rowMin : pixel >= rowMax)
            return;  // the rest lies beyond the row buffer
        add(pixel, RoundCoverage(coverage));
        pixel += step;
        coverage -= fallPerPixel;
    }
    add(pixel, RoundCoverage((coverage + fallPerPixel + coverage) * 0.25f * (walk - farBorder + 1.0f)));
}

inline KvPolygonRenderer::Crossing KvPolygonRenderer::Cross(const KvPolygonEdge& edge)
{
    const bool clipEdge = edge.tag != 0;
    BYTE& crossed = clipEdge ? m_insideClip : m_insidePolygon;
    const BYTE other = clipEdge ? m_insidePolygon : m_insideClip;
    crossed ^= 1;
    // The enumerators are numbered by these three answers.
    return static_cast<Crossing>((clipEdge ? 4 : 0) | (other ? 2 : 0) | (crossed ? 0 : 1));
}

inline void KvPolygonRenderer::OpenRun(LONG x, LONG kind)
{
    PushSpan(x, x, kind);
    m_openRun = static_cast<LONG>(m_spanCount) - 1;
}

inline void KvPolygonRenderer::CloseRun(LONG x)
{
    if (m_openRun == kNoOpenRun)
        return;
    KvGfxSpan& run = m_spans[m_openRun];
    run.x1 = std::max(run.x0, x);
}

// A row that is one band goes out as fully covered runs between its edges' pixels, coverage runs
// over those pixels and, on request, uncovered runs inside the clip outside the polygon. A cut
// row was summed into the coverage row, so it goes out as coverage runs from clip edge to clip
// edge. `left` never reaches back into the previous edge's pixels.
inline void KvPolygonRenderer::AddRuns(Crossing crossing, LONG left, LONG right, bool wholeRow)
{
    if (!wholeRow) {
        switch (crossing) {
        case Crossing::ClipEnteredOutsidePolygon:
        case Crossing::ClipEnteredInsidePolygon:
            OpenRun(left, KV_SPAN_COVERAGE);
            break;
        case Crossing::ClipLeftOutsidePolygon:
        case Crossing::ClipLeftInsidePolygon:
            CloseRun(right);
            break;
        default:
            break;  // polygon edges lie within the clip's runs
        }
        return;
    }
    switch (crossing) {
    case Crossing::ClipEnteredOutsidePolygon:
        if (m_deliverUncovered)
            OpenRun(left, KV_SPAN_UNCOVERED);
        break;
    case Crossing::ClipLeftOutsidePolygon:
        if (m_deliverUncovered)
            CloseRun(right);
        break;
    case Crossing::PolygonEnteredInsideClip:
        if (m_deliverUncovered)
            CloseRun(left);
        PushSpan(left, right, KV_SPAN_COVERAGE);
        OpenRun(right, KV_SPAN_FULL);
        break;
    case Crossing::ClipEnteredInsidePolygon:
        PushSpan(left, right, KV_SPAN_COVERAGE);
        OpenRun(right, KV_SPAN_FULL);
        break;
    case Crossing::PolygonLeftInsideClip:
        CloseRun(left);
        PushSpan(left, right, KV_SPAN_COVERAGE);
        if (m_deliverUncovered)
            OpenRun(right, KV_SPAN_UNCOVERED);
        break;
    case Crossing::ClipLeftInsidePolygon:
        CloseRun(left);
        PushSpan(left, right, KV_SPAN_COVERAGE);
        break;
    default:
        break;  // polygon edges outside the clip paint nothing
    }
}

void KvPolygonRenderer::EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                                 KvPolygonBandContext* base)
{
    const BandContext* ctx = static_cast<const BandContext*>(base);
    const Crossing crossing = Cross(*edge);
    const EdgePixels pixels = PixelsTouched(*edge, bandHeight);

    if (kind != KV_BAND_WHOLE && Leaves(crossing))
        AddBandInterior(pixels.first, ctx->bandWeight);
    if ((Enters(crossing) || Leaves(crossing)) && pixels.first < pixels.end)
        AddPartialCoverage(*edge, bandHeight, pixels, Enters(crossing), ctx->scale);
    if (DeliversRuns(kind)) {
        const LONG runLeft = !m_firstEdge && pixels.first < m_prevRight ? m_prevRight : pixels.first;
        AddRuns(crossing, runLeft, pixels.end, kind == KV_BAND_WHOLE);
    }
    m_prevRight = pixels.end;
}

// ---------------------------------------------------------------------------------------------
// Masks

// The row's runs seen through the mask, which lets 255 - its byte through: coverage runs are
// weighted by it, fully covered runs take it as their coverage, and uncovered runs and the gaps
// between runs get 0. The row goes out as one coverage run over the part of the runs the mask
// covers.
void KvPolygonRenderer::DeliverMaskedRow(BandContext* ctx, LONG y)
{
    const KvPolygonCoverageMask& mask = *m_mask;
    if (m_spanCount == 0 || y < mask.rect.top || y >= mask.rect.bottom)
        return;
    const LONG rowLeft = std::max(mask.rect.left, m_spans[0].x0);
    const LONG rowRight = std::min(mask.rect.right, m_spans[m_spanCount - 1].x1);
    if (rowLeft >= rowRight)
        return;
    const BYTE* maskAt = mask.bits + static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch - mask.rect.left;
    MarkWritten(rowLeft, rowRight);
    LONG done = rowLeft;  // the coverage row is final left of this
    for (DWORD i = 0; i < m_spanCount; ++i) {
        const KvGfxSpan& run = m_spans[i];
        if (run.x1 <= rowLeft)
            continue;
        if (run.x0 >= rowRight)
            break;
        const LONG from = std::max(run.x0, rowLeft), to = std::min(run.x1, rowRight);
        for (LONG x = done; x < from; ++x)
            m_coverage[x] = 0;
        done = std::max(done, to);
        if (to <= from)
            continue;
        if (run.kind == KV_SPAN_UNCOVERED) {
            for (LONG x = from; x < to; ++x)
                m_coverage[x] = 0;
        } else if (run.kind == KV_SPAN_FULL) {
            for (LONG x = from; x < to; ++x)
                m_coverage[x] = static_cast<BYTE>(255 - maskAt[x]);
        } else if (run.kind == KV_SPAN_COVERAGE) {
            for (LONG x = from; x < to; ++x)
                m_coverage[x] = static_cast<BYTE>((m_coverage[x] * (255 - maskAt[x])) >> 8);
        }
    }
    KvGfxSpan whole{rowLeft, rowRight, KV_SPAN_COVERAGE};
    KvGfxScanLine line{m_coverage, y, &whole, 1};
    ctx->callback(ctx->context, &line);
}

namespace {

// The clip rectangles of one band (consecutive rectangles with the same top and bottom) from
// `first` on, cut to the mask's columns; answers the index after the band.
DWORD CutBandToMask(const KvRect* clipRects, DWORD first, DWORD clipCount, const KvRect& maskRect,
                    std::vector<KvGfxSpan>& runs)
{
    runs.clear();
    DWORD next = first;
    for (; next < clipCount && clipRects[next].top == clipRects[first].top &&
           clipRects[next].bottom == clipRects[first].bottom;
         ++next) {
        const LONG x0 = std::max(clipRects[next].left, maskRect.left);
        const LONG x1 = std::min(clipRects[next].right, maskRect.right);
        if (x0 < x1)
            runs.push_back({x0, x1, KV_SPAN_COVERAGE});
    }
    return next;
}

}  // namespace

void KvPolygonRenderer::RenderMaskSections(KvGfxSpanCallback callback, void* context,
                                           const KvPolygonCoverageMask& mask, const KvRect* clipRects,
                                           DWORD clipCount, BYTE invert)
{
    if (!callback || !mask.bits || !clipRects)
        return;
    std::vector<KvGfxSpan> runs;
    std::vector<BYTE> inverted;  // one mask row, inverted under the runs; index 0 is the mask's left
    const LONG maskWidth = mask.rect.right - mask.rect.left;
    if (invert && maskWidth > 0)
        inverted.resize(static_cast<size_t>(maskWidth));
    for (DWORD band = 0; band < clipCount;) {
        const LONG top = std::max(clipRects[band].top, mask.rect.top);
        const LONG bottom = std::min(clipRects[band].bottom, mask.rect.bottom);
        band = CutBandToMask(clipRects, band, clipCount, mask.rect, runs);
        if (runs.empty())
            continue;
        for (LONG y = top; y < bottom; ++y) {
            const BYTE* maskRow = mask.bits + static_cast<ptrdiff_t>(y - mask.rect.top) * mask.pitch;
            const BYTE* delivered = maskRow;
            if (invert) {
                for (const KvGfxSpan& run : runs)
                    for (LONG x = run.x0; x < run.x1; ++x)
                        inverted[x - mask.rect.left] = static_cast<BYTE>(maskRow[x - mask.rect.left] ^ 0xFF);
                delivered = inverted.data();
            }
            // Scan lines index their coverage by x.
            KvGfxScanLine line{const_cast<BYTE*>(delivered) - mask.rect.left, y, runs.data(),
                               static_cast<LONG>(runs.size())};
            callback(context, &line);
        }
    }
}
