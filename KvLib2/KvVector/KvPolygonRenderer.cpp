// The render call (see KvPolygonRenderer.h): the bounds and the coverage row, the edges built and
// the choice between the sweep and the drawing by area, the sweeps kept between the calls that
// deliver one drawing's rows in bands, and the finished rows handed to the consumer, through a
// mask where there is one. The sweep's bands are walked in KvPolygonRendererBands.cpp, the
// drawing by area is in KvPolygonRendererArea.cpp.
#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

#include <emmintrin.h>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRendererRow.h"

using namespace kv_polygon_row;

namespace {

constexpr LONG kRowMargin = 1000;    // coverage row reaches this far beyond the bounds on each side
constexpr int64_t kMaxRowWidth = 1 << 28;
// The narrowest bounds whose cut rows add their interiors as steps: summing the steps over a
// narrow row (a small glyph's) costs more than adding its few short interiors straight.
constexpr int64_t kStepInteriorsWidth = 64;

// The row buffers hold this many cells beyond their last pixel, so that a sixteen-byte step may
// reach past the end of a range without leaving the buffer.
constexpr size_t kRowSlack = 16;

}  // namespace

KvPolygonRenderer::KvPolygonRenderer()
{
    m_rowBuffer.resize(6000 + kRowSlack);
    m_cellBuffer.resize(6000 + kRowSlack);
    m_interiorBuffer.resize(6000 + kRowSlack);
    m_crossingWorkLimits = kCrossingWork;
}

// ---------------------------------------------------------------------------------------------
// Entry points

void KvPolygonRenderer::RenderClipped(const KvPolygonRenderRequest& request, KvGfxSpanCallback callback, void* context)
{
    IKvPolygon* const polygon = request.polygon;
    const KvMatrixList* const transform = request.transform;
    const KvRect* clipRects = request.clipRects;
    DWORD clipCount = request.clipCount;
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
    ClearRow(true);  // in buffer offsets, which stay valid while the row moves
    // A call without a mask works out every byte under its coverage runs from the cells, and
    // leaves the bytes it wrote (from the bounds' left to seven past their right) as they are;
    // a masked row reads bytes outside its runs as well, which must then be 0 outside the
    // written part: a masked call clears the bytes the calls before it left.
    if (request.mask) {
        if (m_staleBytes > 0)
            std::memset(m_rowBuffer.data() + kRowMargin, 0, m_staleBytes);
        m_staleBytes = 0;
        m_clearBytes = true;
    } else {
        m_staleBytes = std::max(m_staleBytes, static_cast<size_t>(width) + 8);
        m_clearBytes = false;
    }
    if (static_cast<size_t>(width) + 2 * kRowMargin + kRowSlack > m_rowBuffer.size()) {
        m_rowBuffer.resize(static_cast<size_t>(width) + 2 * kRowMargin + kRowSlack);
        m_cellBuffer.resize(m_rowBuffer.size());
        m_interiorBuffer.resize(m_rowBuffer.size());
    }
    // Rows past the last one delivered are not swept; those before it are, so that the rows
    // delivered come out as a sweep of the whole clip gives them.
    m_sweepRows = {m_bounds.top, std::min(m_bounds.bottom, request.deliverBottom)};
    m_deliverRows = {request.deliverTop, request.deliverBottom};
    m_rowMin = m_bounds.left - kRowMargin;
    m_rowMax = m_bounds.right + kRowMargin;
    m_stepInteriors = width >= kStepInteriorsWidth;
    SetUncheckedRange();

    // A call that delivers only some of the drawing's rows may be a later band of a drawing by
    // area whose edges an earlier call kept.
    const LONG fillRule = request.nonZeroWinding ? KV_FILL_NON_ZERO : KV_FILL_EVEN_ODD;
    const bool last = request.deliverBottom >= m_bounds.bottom;
    const bool banded = request.deliverTop > m_bounds.top || !last;
    // Made only for a banded call: a key holds a transform, whose making costs a small glyph's
    // fill a few per cent.
    std::optional<AreaInputKey> inputKey;
    if (banded)
        inputKey.emplace();
    const bool inputKeyed = banded && MakeAreaInputKey(request, clipRects, clipCount, fillRule, *inputKey);
    KeptAreaDrawing* const kept =
        inputKeyed ? m_keptAreas.Find([&inputKey](const KeptAreaDrawing& d) { return d.key == *inputKey; }, true)
                   : nullptr;

    // 3, 4. Edges of the polygon and the clip; a polygon that adds fewer than three edges to the
    // clip's four has nothing to fill. Its uncovered runs are the whole clip all the same: a call
    // that asks for them gets them, whatever the polygon adds (a line, or nothing).
    KvPolygonClipRects clip{clipRects, clipCount};
    const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &clip, 1}};
    // Sorted only for a sweep: a drawing by area needs no order among its edges. A call that
    // delivers the whole drawing under one clip rectangle, and nothing of it kept, may sweep
    // without the rectangle's edges (BuildEdges sets them aside where that gives the same rows).
    const bool sidesMayGo =
        clipCount == 1 && !request.uncoveredRuns && !banded && m_savedSweeps.Empty() && !m_clipSidesBuilt;
    const DWORD edgeCount = kept ? 0 : BuildEdges(inputs, transform, false, sidesMayGo);
    const DWORD builtCount = edgeCount + (m_sidesOut ? 4 : 0);  // with the sides set aside
    m_renderEdgeCount = builtCount;
    if (!kept && builtCount <= 6 && !request.uncoveredRuns)
        return;
    m_spanCount = 0;

    // 5. - 8.
    m_weightCarry = 0.0f;
    m_weightSum = 0;
    m_deliverUncovered = request.uncoveredRuns ? 1 : 0;
    m_coverage = m_rowBuffer.data() - m_rowMin;
    m_cells = m_cellBuffer.data() - m_rowMin;
    m_interior = m_interiorBuffer.data() - m_rowMin;
    BandContext ctx{};
    ctx.fillRule = fillRule;
    ctx.context = context;
    ctx.callback = callback;
    ctx.scale = 255.0f;
    ctx.fullWeight = 255;
    m_mask = request.mask;
    m_areaRowOpen = false;
    // A call that delivers rows from below the clip's top may go on from a sweep an earlier call
    // over the same edges left there; one that stops above the clip's bottom leaves its sweep for
    // the next.
    m_resume = false;
    m_saveRow = kNoSavedRow;
    if (kept) {
        RenderByArea(ctx, clipRects, clipCount, kept->edges);
        // A call that delivers the last rows ends the drawing: its edges go.
        if (last)
            m_keptAreas.Remove([kept](const KeptAreaDrawing& d) { return &d == kept; });
        m_mask = nullptr;
        return;
    }
    // A call that delivers the last rows ends the drawing: what was kept of its sweep goes.
    const bool keyed = request.deliverTop > m_bounds.top || !last || !m_savedSweeps.Empty();
    const SweepKey key = keyed ? MakeSweepKey(ctx.fillRule) : SweepKey{};
    m_areaEdgesCollected = false;
    // The first call of a drawing by area whose later calls are to come keeps the area edges of
    // all its rows (the estimate collected them already, unless the decision was taken before),
    // where they fit in what may be kept; any other call needs only its own rows'.
    const bool keep = inputKeyed && !last && request.deliverTop <= m_bounds.top &&
                      static_cast<size_t>(m_edgeCount) * sizeof(AreaEdge) <= kKeptAreaBytes;
    const bool byArea = DrawByArea(request, fillRule, keyed ? &key : nullptr, clipRects, clipCount) &&
                        (m_areaEdgesCollected ||
                         (keep ? CollectAreaEdges(m_areaEdges)
                               : CollectAreaEdges(m_areaEdges, request.deliverTop, request.deliverBottom)));
    if (byArea)
        RenderByArea(ctx, clipRects, clipCount, m_areaEdges);
    // The whole drawing's area edges serve its later calls; the edge records are not needed for
    // them.
    if (byArea && keep) {
        KeepAreaEdges(std::move(*inputKey));
        if (m_edges.capacity() > (size_t{1} << 16))
            m_edges = std::vector<KvPolygonEdge>();
    }
    // A large drawing's lists are not kept for the small ones after it. (Assigning {} would pick
    // the assignment from an empty initializer list, which keeps the room.)
    if (m_areaEdges.capacity() > (size_t{1} << 16)) {
        m_areaEdges = std::vector<AreaEdge>();
        m_edgeBefore = std::vector<LONG>();
    }
    if (byArea) {
        m_mask = nullptr;
        return;
    }
    // Room for the sweep's runs, two per edge; a drawing by area grows its runs as a row needs them.
    ReserveRuns();
    SortBuiltEdges();
    if (keyed) {
        if (request.deliverTop > m_bounds.top)
            m_resume = ResumeSweep(key, request.deliverTop);
        if (!last) {
            m_saveRow = request.deliverBottom;
            m_saveKey = key;
        }
    }
    SweepRows(edgeCount, ctx);
    m_resume = false;
    m_saveRow = kNoSavedRow;
    m_mask = nullptr;
    if (keyed && last)
        m_savedSweeps.Remove([&key](const SavedSweep& s) { return s.key == key; });
}

size_t KvPolygonRenderer::KeptSweepBytes() const
{
    size_t n = 0;
    m_savedSweeps.ForEach([&n](const SavedSweep& s) {
        n += s.edges.capacity() * sizeof(KvPolygonEdge) + s.links.capacity() * sizeof(LONG);
    });
    return n;
}

// ---------------------------------------------------------------------------------------------
// Sweeps kept between calls

namespace {

template <class T>
inline uint64_t Bits(T v)
{
    uint64_t out = 0;
    std::memcpy(&out, &v, sizeof v);
    return out;
}

}  // namespace

// The edges as built (before the sweep moves them; their order follows from them), with the row
// range and the rules they are swept under. Two independent 64-bit hashes stand for the edges themselves.
KvPolygonRenderer::SweepKey KvPolygonRenderer::MakeSweepKey(LONG fillRule) const
{
    SweepKey key;
    key.edgeCount = m_edgeCount;
    key.bounds = m_bounds;
    key.fillRule = fillRule;
    key.uncovered = m_deliverUncovered;
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    for (DWORD i = 0; i < m_edgeCount; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        const uint64_t words[6] = {
            Bits(e.pending) | (Bits(e.horizontal) << 8) | (Bits(e.x) << 32),
            Bits(e.topY) | (Bits(e.slope) << 32),
            Bits(e.index) | (Bits(e.next) << 32),
            Bits(e.tag) | (Bits(e.direction) << 32),
            Bits(e.invSlope) | (Bits(e.chainId) << 32),
            Bits(e.endY) | (Bits(e.endX) << 32),
        };
        for (uint64_t w : words) {
            a = KvKeyMix(a, w, 0xBF58476D1CE4E5B9ull);
            b = KvKeyMix(b, w ^ i, 0x94D049BB133111EBull);
        }
    }
    key.hash[0] = a;
    key.hash[1] = b;
    return key;
}

// Puts back a kept sweep of these edges that stopped at or above deliverTop.
bool KvPolygonRenderer::ResumeSweep(const SweepKey& key, LONG deliverTop)
{
    SavedSweep* const saved =
        m_savedSweeps.Find([&key, deliverTop](const SavedSweep& s) { return s.key == key && s.row <= deliverTop; }, true);
    if (!saved)
        return false;
    const SavedSweep& s = *saved;
    KvPolygonEdge* base = m_edges.data();
    auto edge = [base](LONG i) { return i < 0 ? nullptr : base + i; };
    std::copy(s.edges.begin(), s.edges.end(), base);
    for (size_t i = 0; i < s.edges.size(); ++i) {
        base[i].nextActive = edge(s.links[2 * i]);
        base[i].prevActive = edge(s.links[2 * i + 1]);
    }
    m_activeHead = edge(s.activeHead);
    m_activeCount = 0;
    for (const KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
        ++m_activeCount;
    m_crossBefore = edge(s.crossBefore);
    m_crossLeft = edge(s.crossLeft);
    m_crossRight = edge(s.crossRight);
    m_orderBreakAt = edge(s.orderBreakAt);
    m_chainCounter = s.chainCounter;
    m_equalSlope = s.equalSlope;
    m_activeSorted = s.activeSorted;
    m_orderBreaks = s.orderBreaks;
    m_weightCarry = s.weightCarry;
    m_weightSum = s.weightSum;
    m_resumePoint = s.point;
    return true;
}

void KvPolygonRenderer::SaveSweep(const SweepPoint& point)
{
    const size_t bytes = static_cast<size_t>(m_edgeCount) * (sizeof(KvPolygonEdge) + 2 * sizeof(LONG));
    if (bytes > kSavedSweepBytes)
        return;
    // The slot of the same edges (which take the same bytes), else room made by dropping the
    // sweeps used longest ago.
    SavedSweep* slot = m_savedSweeps.Find([this](const SavedSweep& s) { return s.key == m_saveKey; }, true);
    if (!slot)
        slot = m_savedSweeps.Add(bytes);
    const KvPolygonEdge* base = m_edges.data();
    const KvPolygonEdge* const end = base + m_edgeCount;
    // A pointer left by an earlier call (the crossing pair before any crossing is found) is kept
    // as none.
    auto index = [base, end](const KvPolygonEdge* e) {
        return (e && std::less_equal<>{}(base, e) && std::less<>{}(e, end)) ? static_cast<LONG>(e - base) : -1;
    };
    slot->key = m_saveKey;
    slot->row = m_saveRow;
    slot->point = point;
    slot->edges.assign(m_edges.begin(), m_edges.begin() + m_edgeCount);
    slot->links.resize(2 * static_cast<size_t>(m_edgeCount));
    for (DWORD i = 0; i < m_edgeCount; ++i) {
        slot->links[2 * i] = index(base[i].nextActive);
        slot->links[2 * i + 1] = index(base[i].prevActive);
    }
    slot->activeHead = index(m_activeHead);
    slot->crossBefore = index(m_crossBefore);
    slot->crossLeft = index(m_crossLeft);
    slot->crossRight = index(m_crossRight);
    slot->orderBreakAt = index(m_orderBreakAt);
    slot->chainCounter = m_chainCounter;
    slot->equalSlope = m_equalSlope;
    slot->activeSorted = m_activeSorted;
    slot->orderBreaks = m_orderBreaks;
    slot->weightCarry = m_weightCarry;
    slot->weightSum = m_weightSum;
}

// The pixel ranges AddPartialCoverage walks without a check: those that start past rowMin and
// end before rowMax, shorter than the longest walk whose pixel borders the float count keeps
// exact.
inline void KvPolygonRenderer::SetUncheckedRange()
{
    constexpr int64_t kLongestUncheckedWalk = int64_t{1} << 22;
    m_uncheckedFrom = static_cast<uint32_t>(static_cast<int64_t>(m_rowMin) + 1);
    const int64_t inside = static_cast<int64_t>(m_rowMax) - m_rowMin - 1;
    m_uncheckedWidth = static_cast<uint64_t>(std::clamp<int64_t>(inside, 0, kLongestUncheckedWalk));
}

// ---------------------------------------------------------------------------------------------
// Rows delivered

// The finished row m_rowY, its runs in m_spans, to the consumer (through the mask when there is one).
void KvPolygonRenderer::DeliverRow(BandContext* ctx)
{
    DeliverSweptRow(ctx);
}

// The row's interior steps summed into its cells, eight cells a step, and cleared: those over
// the row's written part and the cell after it, where the last interior of a band may end. The
// steps past those are 0 and so is the sum there (each weight added is taken off again), so the
// last step adds 0 to the cells it reaches beyond, which lie inside the buffer's slack at most.
// A stretch of steps of 0 with a sum of 0 before it adds nothing and is passed.
void KvPolygonRenderer::FoldInterior()
{
    if (!m_interiorSteps || m_writtenBegin >= m_writtenEnd)
        return;
    KvCoverageCell* steps = m_interiorBuffer.data();
    KvCoverageCell* cells = m_cellBuffer.data();
    const __m128i zero = _mm_setzero_si128();
    __m128i carry = zero;
    auto fold = [&](size_t i) {
        __m128i* at = reinterpret_cast<__m128i*>(steps + i);
        __m128i v = _mm_loadu_si128(at);
        _mm_storeu_si128(at, zero);
        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi16(v, carry);
        carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0xFF), 0xFF);
        __m128i* cell = reinterpret_cast<__m128i*>(cells + i);
        _mm_storeu_si128(cell, _mm_add_epi16(_mm_loadu_si128(cell), v));
    };
    // Sixteen steps at a time; the last may reach fifteen past the range, into the slack.
    for (size_t i = m_writtenBegin; i <= m_writtenEnd; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + i + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(_mm_or_si128(lo, hi), carry), zero)) == 0xFFFF)
            continue;
        fold(i);
        fold(i + 8);
    }
    m_interiorSteps = false;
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
    // The row ends at the plane's edge, which may lie past the last run that starts before it:
    // nothing between that run and the edge is inside the clip.
    for (LONG x = done; x < rowRight; ++x)
        m_coverage[x] = 0;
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
