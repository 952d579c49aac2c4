#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>

#include <emmintrin.h>

#include "KvVector/KvPolygon.h"

namespace {

constexpr LONG kRowMargin = 1000;    // coverage row reaches this far beyond the bounds on each side
constexpr int64_t kMaxRowWidth = 1 << 28;

// A partial pixel's coverage from its exact area on the 0..255 scale: the nearest integer (ties to
// even) of area - 0.5.
inline LONG RoundCoverage(float area) { return KvRoundEven(area - 0.5f); }

// Coverage adds in 16 bits, modulo 65536: the edges of one pixel may take it past 255 and back
// on the way (an entering and a leaving edge that share it add their areas and the band's weight
// is taken off once), and only the sum is a coverage. Each edge's share is rounded on its own, so
// the sum of a pixel that pieces abutting there cover whole may come out at 256 or -1; the row is
// handed out saturated to 0..255 (DeliverCoverage), where bytes that wrapped would have turned a
// full pixel empty and an empty one full.
inline void AddCoverage(KvCoverageCell* at, LONG value)
{
    *at = static_cast<KvCoverageCell>(*at + static_cast<KvCoverageCell>(value));
}

// The row buffers hold this many cells beyond their last pixel, so that a sixteen-byte step may
// reach past the end of a range without leaving the buffer.
constexpr size_t kRowSlack = 16;

// Adds w to n cells, modulo 65536, eight at a time; the last step adds 0 to the cells past the
// end, which needs kRowSlack cells of room after p + n.
inline void AddToCells(KvCoverageCell* p, size_t n, KvCoverageCell w)
{
    alignas(16) static constexpr KvCoverageCell kFirstCells[16] = {
        0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    };
    const __m128i add = _mm_set1_epi16(static_cast<short>(w));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), add));
    }
    if (i < n) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstCells + 8 - (n - i)));
        __m128i* at = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), _mm_and_si128(add, first)));
    }
}

// The coverage bytes of cells from .. to - 1: each cell read as a signed sum and held to 0..255.
// The last step of eight may reach up to seven cells past `to`, into the row or its slack: their
// bytes get what a delivery gives them (0 for the cells outside the written part, which are 0).
inline void SaturateCells(BYTE* out, const KvCoverageCell* cells, LONG from, LONG to)
{
    for (LONG x = from; x < to; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
    }
}

// Zeroes n bytes; a small range in sixteen-byte steps that may reach fifteen bytes past the end,
// into bytes that are already 0 (the row's slack or its unwritten part).
inline void ClearBytes(void* p, size_t n)
{
    if (n > 256) {
        std::memset(p, 0, n);
        return;
    }
    BYTE* b = static_cast<BYTE*>(p);
    for (size_t i = 0; i < n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), _mm_setzero_si128());
}

// Rows that are one band, and the last band of a cut row, hand their runs to the consumer.
inline bool DeliversRuns(LONG kind) { return kind == KV_BAND_WHOLE || kind == KV_BAND_ROW_LAST; }

}  // namespace

KvPolygonRenderer::KvPolygonRenderer()
{
    m_rowBuffer.resize(6000 + kRowSlack);
    m_cellBuffer.resize(6000 + kRowSlack);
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
    }
    // Rows past the last one delivered are not swept; those before it are, so that the rows
    // delivered come out as a sweep of the whole clip gives them.
    m_sweepRows = {m_bounds.top, std::min(m_bounds.bottom, request.deliverBottom)};
    m_deliverRows = {request.deliverTop, request.deliverBottom};
    m_rowMin = m_bounds.left - kRowMargin;
    m_rowMax = m_bounds.right + kRowMargin;

    // 3, 4. Edges of the polygon and the clip; a polygon that adds fewer than three edges to the
    // clip's four has nothing to fill.
    KvPolygonClipRects clip{clipRects, clipCount};
    const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &clip, 1}};
    // Sorted only for a sweep: a drawing by area needs no order among its edges.
    const DWORD edgeCount = BuildEdges(inputs, transform, false);
    m_renderEdgeCount = edgeCount;
    if (edgeCount <= 6)
        return;
    m_spanCount = 0;
    ReserveRuns();

    // 5. - 8.
    m_weightCarry = 0.0f;
    m_weightSum = 0;
    m_deliverUncovered = request.uncoveredRuns ? 1 : 0;
    m_coverage = m_rowBuffer.data() - m_rowMin;
    m_cells = m_cellBuffer.data() - m_rowMin;
    BandContext ctx{};
    ctx.fillRule = request.nonZeroWinding ? KV_FILL_NON_ZERO : KV_FILL_EVEN_ODD;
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
    // A call that delivers the last rows ends the drawing: what was kept of its sweep goes.
    const bool last = request.deliverBottom >= m_bounds.bottom;
    const bool keyed = request.deliverTop > m_bounds.top || !last || !m_savedSweeps.empty();
    const SweepKey key = keyed ? MakeSweepKey(ctx.fillRule) : SweepKey{};
    m_areaEdgesCollected = false;
    const bool byArea = DrawByArea(keyed ? &key : nullptr, clipRects, clipCount) &&
                        (m_areaEdgesCollected || CollectAreaEdges(m_areaEdges, request.deliverTop, request.deliverBottom));
    if (byArea)
        RenderByArea(ctx, clipRects, clipCount);
    // A large drawing's lists are not kept for the small ones after it.
    if (m_areaEdges.capacity() > (size_t{1} << 16)) {
        m_areaEdges = {};
        m_edgeBefore = {};
    }
    if (byArea) {
        m_mask = nullptr;
        return;
    }
    SortBuiltEdges();
    if (keyed) {
        if (request.deliverTop > m_bounds.top)
            m_resume = ResumeSweep(key, request.deliverTop);
        if (!last) {
            m_saveRow = request.deliverBottom;
            m_saveKey = key;
        }
    }
    const LONG mode = KV_SWEEP_ANTIALIASED;
    const float step = 1.0f;
    Sweep(GetEdges(), edgeCount, &ctx, mode, step);
    m_resume = false;
    m_saveRow = kNoSavedRow;
    m_mask = nullptr;
    if (keyed && last)
        std::erase_if(m_savedSweeps, [&key](const SavedSweep& s) { return s.key == key; });
}

size_t KvPolygonRenderer::KeptSweepBytes() const
{
    size_t n = 0;
    for (const SavedSweep& s : m_savedSweeps)
        n += s.edges.capacity() * sizeof(KvPolygonEdge) + s.links.capacity() * sizeof(LONG);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Sweeps kept between calls

namespace {

inline uint64_t MixWord(uint64_t h, uint64_t v, uint64_t k)
{
    h ^= v * k;
    h = (h << 29) | (h >> 35);
    return h * 0x9E3779B97F4A7C15ull;
}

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
            a = MixWord(a, w, 0xBF58476D1CE4E5B9ull);
            b = MixWord(b, w ^ i, 0x94D049BB133111EBull);
        }
    }
    key.hash[0] = a;
    key.hash[1] = b;
    return key;
}

// Puts back a kept sweep of these edges that stopped at or above deliverTop.
bool KvPolygonRenderer::ResumeSweep(const SweepKey& key, LONG deliverTop)
{
    for (SavedSweep& s : m_savedSweeps) {
        if (!(s.key == key) || s.row > deliverTop)
            continue;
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
        s.lastUse = ++m_sweepUse;
        return true;
    }
    return false;
}

void KvPolygonRenderer::SaveSweep(const SweepPoint& point)
{
    const size_t bytes = static_cast<size_t>(m_edgeCount) * (sizeof(KvPolygonEdge) + 2 * sizeof(LONG));
    if (bytes > kSavedSweepBytes)
        return;
    // The slot of the same edges, else room made by dropping the sweeps used longest ago.
    SavedSweep* slot = nullptr;
    for (SavedSweep& s : m_savedSweeps)
        if (s.key == m_saveKey)
            slot = &s;
    if (!slot) {
        auto held = [this] {
            size_t n = 0;
            for (const SavedSweep& s : m_savedSweeps)
                n += s.edges.size() * (sizeof(KvPolygonEdge) + 2 * sizeof(LONG));
            return n;
        };
        while (!m_savedSweeps.empty() && held() + bytes > kSavedSweepBytes) {
            auto oldest = std::min_element(m_savedSweeps.begin(), m_savedSweeps.end(),
                                           [](const SavedSweep& l, const SavedSweep& r) { return l.lastUse < r.lastUse; });
            m_savedSweeps.erase(oldest);
        }
        slot = &m_savedSweeps.emplace_back();
    }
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
    slot->lastUse = ++m_sweepUse;
}

// ---------------------------------------------------------------------------------------------
// Bands and coverage rows

// Calls fn with the band pass of a band kind, as a compile-time constant.
template <class Fn>
inline void KvPolygonRenderer::ForBandPass(LONG kind, bool uncovered, Fn&& fn)
{
    switch (kind) {
    case KV_BAND_WHOLE:
        if (uncovered)
            fn(std::integral_constant<BandPass, BandPass::WholeRowUncovered>{});
        else
            fn(std::integral_constant<BandPass, BandPass::WholeRow>{});
        break;
    case KV_BAND_ROW_LAST:
        fn(std::integral_constant<BandPass, BandPass::CutRowLast>{});
        break;
    default:
        fn(std::integral_constant<BandPass, BandPass::CutRow>{});
        break;
    }
}

bool KvPolygonRenderer::ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                                    KvPolygonBandContext* base)
{
    BandContext* ctx = static_cast<BandContext*>(base);
    if (kind == KV_BAND_ROW_FIRST || kind == KV_BAND_WHOLE)
        ClearRow(m_clearBytes);
    m_rowY = KvFloorRow(bandTop);
    ctx->bandWeight = TakeBandWeight(kind, bandHeight, *ctx);
    // A row above those delivered only moves the edges on, to where its visit would leave them:
    // its coverage and runs would go nowhere, and the next row starts from clear cells.
    if (m_rowY < m_deliverRows.top) {
        VisitBand<false>(bandHeight, ctx->fillRule, [](KvPolygonEdge*) {});
        return true;
    }

    ForBandPass(kind, m_deliverUncovered != 0,
                [&](auto pass) { VisitEdges<decltype(pass)::value>(bandHeight, *ctx); });

    if (DeliversRuns(kind))
        DeliverRow(ctx);
    return true;
}

// The finished row m_rowY, its runs in m_spans, to the consumer (through the mask when there is one).
void KvPolygonRenderer::DeliverRow(BandContext* ctx)
{
    if (!DeliverCoverage())
        return;
    if (m_mask) {
        DeliverMaskedRow(ctx, m_rowY);
    } else if (m_spanCount > 0) {
        KvGfxScanLine line{m_coverage, m_rowY, m_spans.data(), static_cast<LONG>(m_spanCount)};
        ctx->callback(ctx->context, &line);
    }
}

// ---------------------------------------------------------------------------------------------
// Rows finished by area

namespace {

constexpr int32_t kAreaUnits = 65536;  // a pixel's area

// Where y lies below the top of its row, in area units, held to the row.
inline int32_t AreaUnitsBelow(double y, LONG row)
{
    const double below = (y - row) * kAreaUnits;
    if (!(below > 0.0))
        return 0;
    return below >= kAreaUnits ? kAreaUnits : _mm_cvtsd_si32(_mm_set_sd(below));
}

// The nearest integer, ties to even, as std::nearbyint in the default rounding mode gives it, for
// values well inside the range of int32_t (the processor's conversion, without the library call).
inline int32_t RoundShare(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

// v held to lo .. hi (NaN to lo) as a row or column number.
inline LONG HeldTo(double v, LONG lo, LONG hi)
{
    if (!(v > lo))
        return lo;
    return v < hi ? static_cast<LONG>(v) : hi;
}

}  // namespace

bool KvPolygonRenderer::CollectAreaEdges(std::vector<AreaEdge>& out, LONG rowTop, LONG rowBottom)
{
    const DWORD n = m_edgeCount;
    // An edge whose y falls along the path has its lower end where the edge before it ends.
    m_edgeBefore.assign(n, -1);
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        if (e.tag == 0 && e.next >= 0 && static_cast<DWORD>(e.next) < n)
            m_edgeBefore[static_cast<size_t>(e.next)] = static_cast<LONG>(i);
    }
    out.clear();
    const float above = static_cast<float>(rowBottom), below = static_cast<float>(rowTop);
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        if (e.tag != 0 || e.horizontal)
            continue;
        float bottom = e.endY;
        if (e.direction < 0) {
            const LONG before = m_edgeBefore[i];
            if (before < 0)
                return false;
            bottom = m_edges[static_cast<size_t>(before)].endY;
        }
        // An edge adds to the rows from the floor of its top to the ceiling of its bottom.
        if (!(bottom > e.topY) || !(e.topY < above) || !(bottom > below))
            continue;
        out.push_back({e.topY, bottom, e.x, e.slope, e.direction < 0 ? -1 : 1});
    }
    std::sort(out.begin(), out.end(), [](const AreaEdge& a, const AreaEdge& b) { return a.top < b.top; });
    return true;
}

// The sweep visits a row's active edges once per band: once for the row, as a drawing by area
// visits each of them once too, and again after each vertex in the row and each crossing of two
// of its edges. Those further visits are the work counted. The active edges of each row and its
// vertices are counted from the edges' ends. A row's crossings are counted as the pairs of its
// edges (and the clip's sides) that change order between the row's top and its bottom, an edge
// that starts or ends inside the row taken as upright above or below its end: sorted by their x at
// the row's bottom from their order at its top, each pair an edge passes is one. The count stops
// as soon as the bound is passed.
bool KvPolygonRenderer::SweepWorkPast(uint64_t limit, const KvRect* clipRects, DWORD clipCount)
{
    const LONG top = m_bounds.top, bottom = m_bounds.bottom;
    // Rows beyond any image's are swept as they come.
    if (bottom <= top || m_edgeCount == 0 || static_cast<int64_t>(bottom) - top > (int64_t{1} << 22))
        return false;
    const double n = m_edgeCount;
    // At most every edge in a band per vertex and three per pair of edges (an edge taken as upright
    // past its ends can meet another three times).
    if (n * n + 1.5 * n * n * n <= static_cast<double>(limit))
        return false;
    // The polygon's edges (kept for a drawing by area) and the clip's sides, in order of their tops.
    if (!CollectAreaEdges(m_areaEdges))
        return false;
    m_areaEdgesCollected = true;
    std::vector<AreaEdge> sides;
    for (DWORD i = 0; i < clipCount; ++i) {
        const KvRect& r = clipRects[i];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        const float t = static_cast<float>(r.top), b = static_cast<float>(r.bottom);
        sides.push_back({t, b, static_cast<float>(r.left), 0.0f, 1});
        sides.push_back({t, b, static_cast<float>(r.right), 0.0f, 1});
    }
    std::stable_sort(sides.begin(), sides.end(), [](const AreaEdge& a, const AreaEdge& b) { return a.top < b.top; });
    // Line k is edge k, or past the edges the clip's side k - edges; byTop holds them in order.
    const size_t edges = m_areaEdges.size(), lineCount = edges + sides.size();
    auto line = [&](size_t k) -> const AreaEdge& { return k < edges ? m_areaEdges[k] : sides[k - edges]; };
    std::vector<uint32_t> byTop(lineCount);
    for (size_t i = 0, j = 0, k = 0; k < lineCount; ++k)
        byTop[k] = static_cast<uint32_t>(j >= sides.size() || (i < edges && !(sides[j].top < m_areaEdges[i].top))
                                             ? i++
                                             : edges + j++);
    const size_t count = static_cast<size_t>(bottom - top);
    std::vector<int64_t> activeSteps(count + 1, 0);
    std::vector<uint32_t> vertices(count, 0);
    for (size_t k = 0; k < lineCount; ++k) {
        const AreaEdge& l = line(k);
        const LONG r0 = HeldTo(std::floor(l.top), top, bottom), r1 = HeldTo(std::ceil(l.bottom), top, bottom);
        ++activeSteps[static_cast<size_t>(r0 - top)];
        --activeSteps[static_cast<size_t>(r1 - top)];
    }
    // Vertices above the first row are met in it; those below the last are never met.
    for (DWORD i = 0; i < m_edgeCount; ++i)
        if (m_edges[i].tag == 0 && !(m_edges[i].endY >= static_cast<float>(bottom)))
            ++vertices[static_cast<size_t>(HeldTo(std::floor(m_edges[i].endY), top, bottom - 1) - top)];
    for (DWORD i = 0; i < clipCount; ++i) {
        vertices[static_cast<size_t>(HeldTo(clipRects[i].top, top, bottom - 1) - top)] += 2;
        vertices[static_cast<size_t>(HeldTo(clipRects[i].bottom, top, bottom - 1) - top)] += 2;
    }
    uint64_t work = 0, mostActive = 0;
    int64_t active = 0;
    for (size_t r = 0; r < count; ++r) {
        active += activeSteps[r];
        const uint64_t a = static_cast<uint64_t>(std::max<int64_t>(active, 0));
        work += uint64_t{vertices[r]} * a;
        mostActive = std::max(mostActive, a);
        if (work > limit)
            return true;
    }
    const double pairs = 1.5 * static_cast<double>(lineCount) * static_cast<double>(lineCount);
    if (static_cast<double>(work) + pairs * static_cast<double>(mostActive) <= static_cast<double>(limit))
        return false;

    // The lines of the row in order of their x at its top, with those x.
    std::vector<uint32_t> order;
    std::vector<double> xs, below;
    size_t next = 0;
    for (LONG row = top; row < bottom; ++row) {
        const double y0 = row, y1 = row + 1.0;
        size_t kept = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if (line(order[i]).bottom > y0) {
                order[kept] = order[i];
                xs[kept++] = xs[i];
            }
        order.resize(kept);
        xs.resize(kept);
        for (; next < lineCount && line(byTop[next]).top < y1; ++next) {
            const AreaEdge& l = line(byTop[next]);
            if (!(l.bottom > y0))
                continue;
            const double x = l.x + static_cast<double>(l.slope) * (std::max(y0, static_cast<double>(l.top)) - l.top);
            const size_t at = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
            xs.insert(xs.begin() + static_cast<ptrdiff_t>(at), x);
            order.insert(order.begin() + static_cast<ptrdiff_t>(at), byTop[next]);
        }
        const uint64_t a = order.size();
        below.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const AreaEdge& l = line(order[i]);
            below[i] = l.x + static_cast<double>(l.slope) * (std::min(y1, static_cast<double>(l.bottom)) - l.top);
        }
        // An insertion sort moves each line past the lines it crosses.
        for (size_t i = 1; i < below.size(); ++i) {
            const double x = below[i];
            const uint32_t line = order[i];
            size_t j = i;
            for (; j > 0 && below[j - 1] > x; --j) {
                below[j] = below[j - 1];
                order[j] = order[j - 1];
                work += a;
                if (work > limit)
                    return true;
            }
            below[j] = x;
            order[j] = line;
        }
        xs.swap(below);
    }
    return false;
}

bool KvPolygonRenderer::DrawByArea(const SweepKey* key, const KvRect* clipRects, DWORD clipCount)
{
    if (key)
        for (const auto& [k, area] : m_areaDecisions)
            if (k == *key)
                return area;
    const bool area = SweepWorkPast(m_sweepWorkLimit, clipRects, clipCount);
    if (key) {
        if (m_areaDecisions.size() >= 16)
            m_areaDecisions.erase(m_areaDecisions.begin());
        m_areaDecisions.emplace_back(*key, area);
    }
    return area;
}

// Strips of rows, each with one array of sums a row: every edge adds its part of each row of the
// strip, then the rows go out in order. Only the part of a row from the first pixel an edge
// touched to one past the last can be covered, unless an edge lies right of the bounds (then the
// row is covered up to the bounds' right).
void KvPolygonRenderer::RenderByArea(BandContext& ctx, const KvRect* clipRects, DWORD clipCount)
{
    const LONG left = m_bounds.left, right = m_bounds.right;
    const LONG width = right - left;
    LONG rowTop = std::max(m_bounds.top, m_deliverRows.top);
    LONG rowBottom = std::min(m_bounds.bottom, m_deliverRows.bottom);
    const bool trim = m_deliverUncovered == 0;
    if (trim) {
        if (m_areaEdges.empty())
            return;
        double lowest = m_areaEdges.front().bottom;
        for (const AreaEdge& e : m_areaEdges)
            lowest = std::max(lowest, static_cast<double>(e.bottom));
        rowTop = std::max(rowTop, HeldTo(std::floor(m_areaEdges.front().top), rowTop, rowBottom));
        rowBottom = std::min(rowBottom, HeldTo(std::ceil(lowest), rowTop, rowBottom));
    }
    if (rowTop >= rowBottom || width <= 0)
        return;
    const size_t pitch = static_cast<size_t>(width) + 2;
    const LONG strip = static_cast<LONG>(std::clamp<size_t>((size_t{1} << 20) / pitch, 1, 64));
    m_areaSteps.resize(pitch * static_cast<size_t>(strip));
    // The leftmost and rightmost x the edges reach in each row of the strip.
    std::vector<double> rowLo(static_cast<size_t>(strip)), rowHi(static_cast<size_t>(strip));
    // The clip's rectangles over a row: those begun above it and not yet ended.
    std::vector<DWORD> rects(clipCount);
    for (DWORD i = 0; i < clipCount; ++i)
        rects[i] = i;
    std::stable_sort(rects.begin(), rects.end(),
                     [clipRects](DWORD a, DWORD b) { return clipRects[a].top < clipRects[b].top; });
    std::vector<DWORD> rectsOver;
    size_t nextRect = 0;
    std::vector<uint32_t> active;
    size_t next = 0;
    const LONG fillRule = ctx.fillRule;
    for (LONG s = rowTop; s < rowBottom; s += strip) {
        const LONG sEnd = std::min(s + strip, rowBottom);
        const size_t rows = static_cast<size_t>(sEnd - s);
        std::fill_n(m_areaSteps.begin(), pitch * rows, 0);
        std::fill_n(rowLo.begin(), rows, INFINITY);
        std::fill_n(rowHi.begin(), rows, -INFINITY);
        for (; next < m_areaEdges.size() && m_areaEdges[next].top < sEnd; ++next)
            active.push_back(static_cast<uint32_t>(next));
        size_t kept = 0;
        for (const uint32_t k : active) {
            const AreaEdge& e = m_areaEdges[k];
            if (!(e.bottom > s))
                continue;
            active[kept++] = k;
            const double top = e.top, bottom = e.bottom, x = e.x, slope = e.slope;
            const LONG r0 = HeldTo(std::floor(top), s, sEnd), r1 = HeldTo(std::ceil(bottom), s, sEnd);
            for (LONG r = r0; r < r1; ++r) {
                const double ya = std::max(top, static_cast<double>(r));
                const double yb = std::min(bottom, static_cast<double>(r) + 1.0);
                const int32_t units = AreaUnitsBelow(yb, r) - AreaUnitsBelow(ya, r);
                if (units == 0)
                    continue;
                const double xa = x + slope * (ya - top), xb = x + slope * (yb - top);
                const size_t at = static_cast<size_t>(r - s);
                AddAreaEdge(m_areaSteps.data() + at * pitch, xa, xb, e.sign * units);
                // A NaN x adds nothing (and is left out here too).
                rowLo[at] = std::min(rowLo[at], std::min(xa, xb));
                rowHi[at] = std::max(rowHi[at], std::max(xa, xb));
            }
        }
        active.resize(kept);
        for (LONG r = s; r < sEnd; ++r) {
            const size_t at = static_cast<size_t>(r - s);
            // The pixels from the first an edge touches to one past the last (an edge right of the
            // bounds covers the row to their end).
            const LONG lo = HeldTo(std::floor(rowLo[at]) - left, 0, width);
            const LONG hi = HeldTo(std::floor(rowHi[at]) - left + 2, 0, width);
            if (trim && !(rowLo[at] <= rowHi[at] && lo < hi))
                continue;
            // The clip's sides over the row, in order.
            for (; nextRect < rects.size() && clipRects[rects[nextRect]].top <= r; ++nextRect)
                rectsOver.push_back(rects[nextRect]);
            std::erase_if(rectsOver, [&](DWORD i) { return clipRects[i].bottom <= r; });
            m_areaClip.clear();
            for (const DWORD i : rectsOver) {
                m_areaClip.push_back(clipRects[i].left);
                m_areaClip.push_back(clipRects[i].right);
            }
            std::sort(m_areaClip.begin(), m_areaClip.end());
            ClearRow(m_clearBytes);
            m_rowY = r;
            AddAreaRow(m_areaSteps.data() + at * pitch, kAreaUnits, ctx.fullWeight, fillRule, trim ? lo : 0,
                       trim ? hi : width, trim);
            DeliverRow(&ctx);
        }
    }
    ClearRow(m_clearBytes);
    if (m_areaSteps.capacity() > (size_t{1} << 18))
        m_areaSteps = {};
}

void KvPolygonRenderer::AreaBand(const float& bandTop, const float& bandHeight, KvPolygonBandContext* context)
{
    const LONG row = KvFloorRow(bandTop);
    if (!m_areaRowOpen) {
        m_areaRowOpen = true;
        m_rowY = row;
        m_areaTop = AreaUnitsBelow(bandTop, row);
        // One sum per pixel of the bounds and one past them.
        m_areaSteps.assign(static_cast<size_t>(m_bounds.right - m_bounds.left) + 2, 0);
    }
    if (m_rowY >= m_deliverRows.top) {
        const int32_t units = AreaUnitsBelow(bandTop + bandHeight, row) - AreaUnitsBelow(bandTop, row);
        for (const KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
            if (e->tag == 0)
                AddAreaEdge(m_areaSteps.data(), e->x, e->x + e->slope * bandHeight, e->direction < 0 ? -units : units);
    }
    KvPolygonRenderBase::AreaBand(bandTop, bandHeight, context);
}

// One edge's part of a band: from x = top at the band's top to x = bottom at its bottom, `units`
// high, signed by its direction. A pixel it crosses gets the area right of it within the pixel
// (its winding covers that part); every pixel further right gets the whole height. A pixel left
// of the bounds is taken as the bounds' first, one right of them as nothing: only the bounds are
// delivered. The height is shared out along the edge so that the shares sum to it exactly.
void KvPolygonRenderer::AddAreaEdge(int32_t* steps, double top, double bottom, int32_t units)
{
    if (units == 0 || !(top == top) || !(bottom == bottom))
        return;
    const double x0 = std::min(top, bottom), x1 = std::max(top, bottom);
    const LONG left = m_bounds.left, right = m_bounds.right;
    if (!(x0 < right))
        return;
    if (x1 <= left) {
        steps[0] += units;
        return;
    }
    const double first = std::floor(x0);
    if (first == std::floor(x1) || x1 - x0 <= 0.0) {  // within one pixel (first >= left, as x1 > left)
        const LONG at = static_cast<LONG>(first) - left;
        const int32_t inPixel = RoundShare(units * (first + 1.0 - (x0 + x1) * 0.5));
        steps[at] += inPixel;
        steps[at + 1] += units - inPixel;
        return;
    }
    const double perX = units / (x1 - x0);  // the height a unit of x takes
    LONG x = left;
    int32_t done = 0;
    if (x0 < left) {  // the part left of the bounds
        done = RoundShare(perX * (left - x0));
        steps[0] += done;
    } else {
        x = static_cast<LONG>(first);
    }
    const LONG last = x1 >= right ? right - 1 : static_cast<LONG>(std::ceil(x1)) - 1;
    for (; x <= last; ++x) {
        const double from = std::max(x0, static_cast<double>(x)), to = std::min(x1, static_cast<double>(x) + 1.0);
        const int32_t upTo = to >= x1 ? units : RoundShare(perX * (to - x0));
        const int32_t share = upTo - done;
        done = upTo;
        const int32_t inPixel = RoundShare(share * (x + 1.0 - (from + to) * 0.5));
        steps[x - left] += inPixel;
        steps[x - left + 1] += share - inPixel;
    }
}

// The row's sums under the fill rule, each weighted by what the row's bands above left of the
// row's weight, added to the coverage of the clip's stretches; the stretches go out as the row's runs.
void KvPolygonRenderer::AreaRowEnd(KvPolygonBandContext* base)
{
    BandContext* ctx = static_cast<BandContext*>(base);
    if (!m_areaRowOpen)
        return;
    m_areaRowOpen = false;
    const int64_t weight = std::max<int64_t>(0, ctx->fullWeight - m_weightSum);
    m_weightCarry = 0.0f;
    m_weightSum = 0;
    if (m_rowY < m_deliverRows.top)
        return;
    // The clip's sides are upright and end on whole rows: those active now bound it over the row.
    m_areaClip.clear();
    for (const KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
        if (e->tag != 0)
            m_areaClip.push_back(KvRoundEven(e->x));
    std::sort(m_areaClip.begin(), m_areaClip.end());
    AddAreaRow(m_areaSteps.data(), kAreaUnits - m_areaTop, weight, ctx->fillRule, 0, m_bounds.right - m_bounds.left,
               false);
    DeliverRow(ctx);
}

void KvPolygonRenderer::AddAreaRow(const int32_t* steps, int64_t full, int64_t weight, LONG fillRule, LONG lo, LONG hi,
                                   bool trim)
{
    const bool nonZero = fillRule == KV_FILL_NON_ZERO;
    const bool evenOdd = fillRule == KV_FILL_EVEN_ODD;
    const LONG left = m_bounds.left, right = m_bounds.right;
    m_spanCount = 0;
    // The sums left of the first one written are 0.
    LONG x = left + lo;
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < m_areaClip.size(); i += 2) {
        LONG from = std::max(m_areaClip[i], left), to = std::min(m_areaClip[i + 1], right);
        if (trim) {
            from = std::max(from, left + lo);
            to = std::min(to, left + hi);
        }
        if (from >= to)
            continue;
        for (; x < from; ++x)
            sum += static_cast<uint32_t>(steps[x - left]);
        // A drawing by area hands out its stretches of whole pixels as fully covered runs, as the
        // sweep does (a mask then gives them its own level, not one scaled from 255).
        LONG runStart = from;
        LONG runKind = KV_SPAN_COVERAGE;
        for (; x < to; ++x) {
            sum += static_cast<uint32_t>(steps[x - left]);
            if (full <= 0)
                continue;
            const int64_t wound = std::abs(static_cast<int64_t>(static_cast<int32_t>(sum)));
            int64_t inside = 0;
            if (nonZero) {
                inside = std::min(wound, full);
            } else if (evenOdd) {
                inside = wound % (2 * full);
                inside = inside > full ? 2 * full - inside : inside;
            }
            const LONG value = static_cast<LONG>((2 * inside * weight + full) / (2 * full));
            AddCoverage(m_cells + x, value);
            if (trim) {
                const LONG kind = value >= 255 ? KV_SPAN_FULL : KV_SPAN_COVERAGE;
                if (kind != runKind) {
                    if (x > runStart)
                        PushSpan(runStart, x, runKind);
                    runStart = x;
                    runKind = kind;
                }
            }
        }
        MarkWritten(from, to);
        PushSpan(runStart, to, runKind);
    }
}


// One edge on its own, for callers that visit the band themselves.
void KvPolygonRenderer::EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                                 KvPolygonBandContext* base)
{
    BandWalk w;
    StartWalk(w, bandHeight, *static_cast<const BandContext*>(base), m_firstEdge != 0);
    ForBandPass(kind, m_deliverUncovered != 0, [&](auto pass) { StepEdge<decltype(pass)::value>(w, *edge); });
    EndWalk(w);
}

template <KvPolygonRenderer::BandPass Pass>
void KvPolygonRenderer::VisitEdges(const float& bandHeight, const BandContext& ctx)
{
    BandWalk w;  // no pointer reaches it, so that it can live in registers
    StartBand(w, bandHeight, ctx);
    // Rows cut into bands drop coincident edge pairs; a row that is one band keeps them, its
    // partial pixels there sum to within a level of full.
    constexpr bool dropCoincident = Pass == BandPass::CutRow || Pass == BandPass::CutRowLast;
    VisitBand<dropCoincident>(bandHeight, ctx.fillRule, [&w](KvPolygonEdge* e) { StepEdge<Pass>(w, *e); });
    EndWalk(w);
}

// A band pushes at most two runs per edge it visits, so room for two per edge of the render
// call, made once per band, lets the visit push without checking.
inline void KvPolygonRenderer::ReserveRuns()
{
    const size_t needed = static_cast<size_t>(m_spanCount) + 2 * static_cast<size_t>(std::max<DWORD>(m_renderEdgeCount, 1));
    if (m_spans.size() < needed)
        m_spans.resize(needed);
}

// A band visit starts before its first edge, outside the polygon and the clip, with no run open;
// the sweep starts every band with no runs, and the render call made room for two per edge.
inline void KvPolygonRenderer::StartBand(BandWalk& w, float bandHeight, const BandContext& ctx)
{
    w.coverage = m_cells;
    w.rowMin = m_rowMin;
    w.rowMax = m_rowMax;
    w.scale = ctx.scale;
    w.bandHeight = bandHeight;
    w.fullCoverage = ctx.scale * bandHeight;
    w.bandWeight = ctx.bandWeight;
    w.prevRight = kNoEdgeYet;
    w.insidePolygon = w.insideClip = 0;
    w.writtenLo = std::numeric_limits<LONG>::max();
    w.writtenHi = std::numeric_limits<LONG>::min();
    w.spans = m_spans.data();
    w.spanCount = m_spanCount;
    w.openRun = &m_noRun;
}

inline void KvPolygonRenderer::StartWalk(BandWalk& w, float bandHeight, const BandContext& ctx, bool firstEdge)
{
    ReserveRuns();
    w.coverage = m_cells;
    w.rowMin = m_rowMin;
    w.rowMax = m_rowMax;
    w.scale = ctx.scale;
    w.bandHeight = bandHeight;
    w.fullCoverage = ctx.scale * bandHeight;
    w.bandWeight = ctx.bandWeight;
    w.prevRight = firstEdge ? kNoEdgeYet : m_prevRight;
    w.insidePolygon = m_insidePolygon;
    w.insideClip = m_insideClip;
    w.writtenLo = std::numeric_limits<LONG>::max();
    w.writtenHi = std::numeric_limits<LONG>::min();
    w.spans = m_spans.data();
    w.spanCount = m_spanCount;
    w.openRun = m_openRun == kNoOpenRun ? &m_noRun : w.spans + m_openRun;
}

inline void KvPolygonRenderer::EndWalk(const BandWalk& w)
{
    m_prevRight = w.prevRight;
    m_insidePolygon = w.insidePolygon;
    m_insideClip = w.insideClip;
    m_openRun = w.openRun == &m_noRun ? kNoOpenRun : static_cast<LONG>(w.openRun - w.spans);
    m_spanCount = w.spanCount;
    if (w.writtenLo < w.writtenHi)
        MarkWritten(w.writtenLo, w.writtenHi);
}

// What one edge does to the band: it crosses a boundary (the polygon's or the clip's) into it or
// out of it, while the sweep is inside the other boundary or not. Only an edge crossed inside the
// other boundary bounds the painted area, which is inside both: it adds its partial pixels (and,
// leaving, the interior before it); the runs follow from the same three answers.
template <KvPolygonRenderer::BandPass Pass>
inline void KvPolygonRenderer::StepEdge(BandWalk& w, const KvPolygonEdge& edge)
{
    const EdgePixels pixels = PixelsTouched(edge, w.bandHeight);
    const bool clipEdge = edge.tag != 0;
    bool inside, insideOther;
    if (clipEdge) {
        w.insideClip ^= 1;
        inside = w.insideClip != 0;
        insideOther = w.insidePolygon != 0;
    } else {
        w.insidePolygon ^= 1;
        inside = w.insidePolygon != 0;
        insideOther = w.insideClip != 0;
    }

    if (insideOther) {
        if (Pass == BandPass::CutRow || Pass == BandPass::CutRowLast) {
            if (!inside)
                AddBandInterior(w, pixels.first);
        } else if (!inside && pixels.first < w.prevRight) {
            // Pixels that an entering and this leaving edge share hold both edges' areas, the
            // whole pixel once too many; bytes dropped it as 256.
            AddInterior(w, pixels.first, w.prevRight, -256);
        }
        if (pixels.first < pixels.end)
            AddPartialCoverage(w, edge, pixels, inside);
    }

    // A row that is one band goes out as fully covered runs between its edges' pixels, coverage
    // runs over those pixels and, on request, uncovered runs inside the clip outside the polygon.
    // A cut row was summed into the coverage row, so it goes out as coverage runs from clip edge
    // to clip edge. A run's left end never reaches back into the previous edge's pixels.
    const LONG left = pixels.first < w.prevRight ? w.prevRight : pixels.first;
    const LONG right = pixels.end;
    constexpr bool uncovered = Pass == BandPass::WholeRowUncovered;
    if (Pass == BandPass::CutRowLast) {
        if (clipEdge) {
            if (inside)
                OpenRun(w, left, KV_SPAN_COVERAGE);
            else
                CloseRun(w, right);
        }
    } else if (Pass == BandPass::WholeRow || Pass == BandPass::WholeRowUncovered) {
        if (!insideOther) {
            if (uncovered && clipEdge) {  // polygon edges outside the clip paint nothing
                if (inside)
                    OpenRun(w, left, KV_SPAN_UNCOVERED);
                else
                    CloseRun(w, right);
            }
        } else if (inside) {
            if (uncovered && !clipEdge)
                CloseRun(w, left);
            PushRun(w, left, right, KV_SPAN_COVERAGE);
            OpenRun(w, right, KV_SPAN_FULL);
        } else {
            CloseRun(w, left);
            PushRun(w, left, right, KV_SPAN_COVERAGE);
            if (uncovered && !clipEdge)
                OpenRun(w, right, KV_SPAN_UNCOVERED);
        }
    }
    w.prevRight = pixels.end;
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

inline void KvPolygonRenderer::ClearRow(bool bytesToo)
{
    if (m_writtenBegin < m_writtenEnd) {
        if (bytesToo)
            ClearBytes(m_rowBuffer.data() + m_writtenBegin, m_writtenEnd - m_writtenBegin);
        ClearBytes(m_cellBuffer.data() + m_writtenBegin, (m_writtenEnd - m_writtenBegin) * sizeof(KvCoverageCell));
    }
    m_writtenBegin = m_writtenEnd = 0;
}

// The finished row: its runs held to the bounds, and its coverage runs given their bytes from the
// cells (the whole run, or only its written part when the bytes are kept clear); answers false
// for a row outside the bounds, which is not delivered.
//
// Every run of a sound polygon lies between the clip's edges. Coordinates near the float limits
// (edges of slopes past 1e30, x beyond 2^24) can leave the active list out of order, and then a run
// may reach far past the coverage row and its consumer read and write out of bounds. The bytes
// outside the written part stay 0, as the cells there are.
bool KvPolygonRenderer::DeliverCoverage()
{
    if (m_rowY < m_bounds.top || m_rowY >= m_bounds.bottom || m_rowY < m_deliverRows.top ||
        m_rowY >= m_deliverRows.bottom)
        return false;
    const LONG left = m_bounds.left, right = m_bounds.right;
    KvGfxSpan* spans = m_spans.data();
    if (!m_clearBytes) {
        for (DWORD i = 0; i < m_spanCount; ++i) {
            KvGfxSpan& run = spans[i];
            if (run.x0 < left || run.x1 > right || run.x1 < run.x0) {
                run.x0 = std::clamp(run.x0, left, right);
                run.x1 = std::clamp(run.x1, run.x0, right);
            }
            if (run.kind == KV_SPAN_COVERAGE)
                SaturateCells(m_coverage, m_cells, run.x0, run.x1);
        }
        return true;
    }
    const bool written = m_writtenBegin < m_writtenEnd;
    const LONG lo = m_rowMin + static_cast<LONG>(m_writtenBegin), hi = m_rowMin + static_cast<LONG>(m_writtenEnd);
    for (DWORD i = 0; i < m_spanCount; ++i) {
        KvGfxSpan& run = spans[i];
        if (run.x0 < left || run.x1 > right || run.x1 < run.x0) {
            run.x0 = std::clamp(run.x0, left, right);
            run.x1 = std::clamp(run.x1, run.x0, right);
        }
        if (run.kind != KV_SPAN_COVERAGE || !written)
            continue;
        const LONG from = std::max(run.x0, lo), to = std::min(run.x1, hi);
        if (from < to)
            SaturateCells(m_coverage, m_cells, from, to);
    }
    return true;
}

inline void KvPolygonRenderer::AddInterior(BandWalk& w, LONG from, LONG to, LONG weight)
{
    from = std::max(from, w.rowMin);
    to = std::min(to, w.rowMax);
    if (from >= to)
        return;
    w.writtenLo = std::min(w.writtenLo, from);
    w.writtenHi = std::max(w.writtenHi, to);
    AddToCells(w.coverage + from, static_cast<size_t>(to - from), static_cast<KvCoverageCell>(weight));
}

// The pixels between the entering edge's last pixel and this leaving edge's first are inside for
// the whole band. Where the two edges share pixels the band weight is taken off them once, since
// both edges' partial areas already count the band's whole height there.
inline void KvPolygonRenderer::AddBandInterior(BandWalk& w, LONG leavingLeft)
{
    if (leavingLeft >= w.prevRight)
        AddInterior(w, w.prevRight, leavingLeft, w.bandWeight);
    else
        AddInterior(w, leavingLeft, w.prevRight, -w.bandWeight);
}

inline KvPolygonRenderer::EdgePixels KvPolygonRenderer::PixelsTouched(const KvPolygonEdge& edge,
                                                                            float bandHeight)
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
//
// The walk writes the pixels first - 1 .. end at most (the one beyond the range gets a zero
// remainder when the walk ends on a pixel border), so an edge whose range lies that far inside
// the row buffer walks without a bounds check per pixel; the few others take the checked walk.
// Both compute every value with the same operations in the same order.
inline void KvPolygonRenderer::AddPartialCoverage(BandWalk& w, const KvPolygonEdge& edge,
                                                          const EdgePixels& pixels, bool entering)
{
    w.writtenLo = std::min(w.writtenLo, pixels.first);
    w.writtenHi = std::max(w.writtenHi, pixels.end);
    // The walk counts pixel borders in float, exact far beyond this length.
    constexpr LONG kLongestUncheckedWalk = 1 << 22;
    if (pixels.first > w.rowMin && pixels.end < w.rowMax && pixels.end - pixels.first < kLongestUncheckedWalk) {
        if (entering)
            WalkPixels<true>(w, edge, pixels);
        else
            WalkPixels<false>(w, edge, pixels);
    } else {
        WalkPixelsNearRowEnds(w.coverage, w.rowMin, w.rowMax, w.scale, w.bandHeight, edge, entering);
    }
}

template <bool Entering>
inline void KvPolygonRenderer::WalkPixels(BandWalk& w, const KvPolygonEdge& edge, const EdgePixels& pixels)
{
    const float width = std::fabs(pixels.dx);
    // The part of the first pixel that lies beyond the edge's inner end, wholly inside. The
    // pixel bounds are already the nearest integers to the ends -/+ 0.499.
    const float innerGap = Entering ? static_cast<float>(pixels.end) - pixels.rightEnd
                                    : pixels.leftEnd - static_cast<float>(pixels.first);
    constexpr LONG step = Entering ? -1 : 1;
    KvCoverageCell* pixel = w.coverage + (Entering ? pixels.end - 1 : pixels.first);
    const float walk = std::min(width + innerGap, static_cast<float>(pixels.end - pixels.first));
    if (walk < 1.0f) {  // the edge stays inside one pixel
        AddCoverage(pixel, RoundCoverage(w.fullCoverage * (innerGap + width / 2.0f)));
        return;
    }
    const float cornerWidth = 1.0f - innerGap;  // the edge's share of the first pixel
    const float fallPerPixel = w.scale * edge.invSlope;
    float coverage = w.fullCoverage - (cornerWidth + 0.5f) * fallPerPixel;
    if (cornerWidth > 0.0f) {
        AddCoverage(pixel, RoundCoverage(w.fullCoverage - (fallPerPixel / 2.0f) * cornerWidth * cornerWidth));
        pixel += step;
    }
    // How far the walk reaches at the outer border of the pixel after the current one.
    float farBorder = 2.0f;
    for (; farBorder <= walk; farBorder += 1.0f) {
        AddCoverage(pixel, RoundCoverage(coverage));
        pixel += step;
        coverage -= fallPerPixel;
    }
    AddCoverage(pixel, RoundCoverage((coverage + fallPerPixel + coverage) * 0.25f * (walk - farBorder + 1.0f)));
}

// The walk of an edge that reaches the ends of the row buffer: each pixel is checked against the
// buffer, and an edge reaching far beyond it skips to where the buffer begins.
void KvPolygonRenderer::WalkPixelsNearRowEnds(KvCoverageCell* const cov, const LONG rowMin, const LONG rowMax, const float scale,
                                              const float bandHeight, const KvPolygonEdge& edge, const bool entering)
{
    // Worked out again here rather than passed: the same values, and the common path keeps them
    // in registers.
    const EdgePixels pixels = PixelsTouched(edge, bandHeight);
    const float fullCoverage = scale * bandHeight;
    const float width = std::fabs(pixels.dx);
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
    auto add = [cov, rowMin, rowMax](LONG at, LONG value) {
        if (at >= rowMin && at < rowMax)
            AddCoverage(cov + at, value);
    };
    if (walk < 1.0f) {
        add(pixel, RoundCoverage(fullCoverage * (innerGap + width / 2.0f)));
        return;
    }
    const float cornerWidth = 1.0f - innerGap;
    const float fallPerPixel = scale * edge.invSlope;
    float coverage = fullCoverage - (cornerWidth + 0.5f) * fallPerPixel;
    if (cornerWidth > 0.0f) {
        add(pixel, RoundCoverage(fullCoverage - (fallPerPixel / 2.0f) * cornerWidth * cornerWidth));
        pixel += step;
    }
    float farBorder = 2.0f;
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

inline void KvPolygonRenderer::PushRun(BandWalk& w, LONG x0, LONG x1, LONG kind)
{
    KvGfxSpan& s = w.spans[w.spanCount++];
    s.x0 = x0;
    s.x1 = x1 < x0 ? x0 : x1;
    s.kind = kind;
}

inline void KvPolygonRenderer::OpenRun(BandWalk& w, LONG x, LONG kind)
{
    w.openRun = w.spans + w.spanCount;
    PushRun(w, x, x, kind);
}

inline void KvPolygonRenderer::CloseRun(BandWalk& w, LONG x)
{
    KvGfxSpan& run = *w.openRun;
    run.x1 = std::max(run.x0, x);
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
