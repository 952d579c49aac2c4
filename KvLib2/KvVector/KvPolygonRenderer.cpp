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
#include "KvVector/KvPolygonRenderBaseSweep.inc"
#include "KvVector/KvPolygonRendererRow.h"

using namespace kv_polygon_row;

namespace {

constexpr LONG kRowMargin = 1000;    // coverage row reaches this far beyond the bounds on each side
constexpr int64_t kMaxRowWidth = 1 << 28;
// The narrowest bounds whose cut rows add their interiors as steps: summing the steps over a
// narrow row (a small glyph's) costs more than adding its few short interiors straight.
constexpr int64_t kStepInteriorsWidth = 64;

// A partial pixel's coverage from its exact area on the 0..255 scale: the nearest integer (ties to
// even) of area - 0.5.
inline LONG RoundCoverage(float area) { return KvRoundEven(area - 0.5f); }
// The same for an area of one pixel of a cut row's band, which is at most the full coverage of a
// band at most a row high, far inside the range RoundCoverage holds to.
inline LONG RoundPixelCoverage(float area) { return _mm_cvtss_si32(_mm_set_ss(area - 0.5f)); }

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

// Rows that are one band, and the last band of a cut row, hand their runs to the consumer.
inline bool DeliversRuns(LONG kind) { return kind == KV_BAND_WHOLE || kind == KV_BAND_ROW_LAST; }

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
    KeptAreaDrawing* kept = nullptr;
    if (inputKeyed)
        for (KeptAreaDrawing& d : m_keptAreas)
            if (d.key == *inputKey)
                kept = &d;

    // 3, 4. Edges of the polygon and the clip; a polygon that adds fewer than three edges to the
    // clip's four has nothing to fill. Its uncovered runs are the whole clip all the same: a call
    // that asks for them gets them, whatever the polygon adds (a line, or nothing).
    KvPolygonClipRects clip{clipRects, clipCount};
    const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &clip, 1}};
    // Sorted only for a sweep: a drawing by area needs no order among its edges. A call that
    // delivers the whole drawing under one clip rectangle, and nothing of it kept, may sweep
    // without the rectangle's edges (BuildEdges sets them aside where that gives the same rows).
    const bool sidesMayGo =
        clipCount == 1 && !request.uncoveredRuns && !banded && m_savedSweeps.empty() && !m_clipSidesBuilt;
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
        kept->lastUse = ++m_keptUse;
        RenderByArea(ctx, clipRects, clipCount, kept->edges);
        // A call that delivers the last rows ends the drawing: its edges go.
        if (last)
            std::erase_if(m_keptAreas, [kept](const KeptAreaDrawing& d) { return &d == kept; });
        m_mask = nullptr;
        return;
    }
    // A call that delivers the last rows ends the drawing: what was kept of its sweep goes.
    const bool keyed = request.deliverTop > m_bounds.top || !last || !m_savedSweeps.empty();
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
inline void KvPolygonRenderer::ForBandPass(LONG kind, bool uncovered, bool steps, Fn&& fn)
{
    switch (kind) {
    case KV_BAND_WHOLE:
        if (uncovered)
            fn(std::integral_constant<BandPass, BandPass::WholeRowUncovered>{});
        else
            fn(std::integral_constant<BandPass, BandPass::WholeRow>{});
        break;
    case KV_BAND_ROW_LAST:
        if (steps)
            fn(std::integral_constant<BandPass, BandPass::CutRowLastSteps>{});
        else
            fn(std::integral_constant<BandPass, BandPass::CutRowLast>{});
        break;
    default:
        if (steps)
            fn(std::integral_constant<BandPass, BandPass::CutRowSteps>{});
        else
            fn(std::integral_constant<BandPass, BandPass::CutRow>{});
        break;
    }
}

void KvPolygonRenderer::Sweep(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context, const LONG& mode,
                              const float& step)
{
    KvPolygonRenderBase::Sweep(edges, edgeCount, context, mode, step);
    // The sweep may end inside a row, its last band not walked.
    MarkBandsWritten();
}

bool KvPolygonRenderer::ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                                    KvPolygonBandContext* base)
{
    VisitRowBand(kind, bandTop, bandHeight, *static_cast<BandContext*>(base));
    return true;
}

bool KvPolygonRenderer::FindNextCrossing(const float& /*sweepY*/, float& step, KvSweepEvent& crossing)
{
    return SearchNextCrossing(step, crossing);
}

template <bool Observed, bool ClipInList, bool SidesAside>
struct KvPolygonRenderer::DirectSteps {
    static constexpr RowWalk kWalk = ClipInList ? RowWalk::ClipInList : SidesAside ? RowWalk::SidesAside : RowWalk::Other;
    KvPolygonRenderer& renderer;
    [[gnu::always_inline]] bool Search(float /*y*/, float& step)
    {
        const bool found = renderer.SearchNextCrossing(step, renderer.m_crossingEvent);
        if constexpr (Observed)
            renderer.OnCrossingSearch(found);
        return found;
    }
    [[gnu::always_inline]] void Band(LONG kind, float y, float height, KvPolygonBandContext* context)
    {
        if constexpr (Observed)
            renderer.OnBand(kind, y, height, context);
        renderer.VisitRowBand<kWalk>(kind, y, height, *static_cast<BandContext*>(context));
    }
};

void KvPolygonRenderer::SweepRows(DWORD edgeCount, BandContext& ctx)
{
    auto sweep = [&](auto steps) {
        RowBands<decltype(steps)> step{*this, steps};
        SweepBands(GetEdges(), edgeCount, &ctx, step);
    };
    // A sweep whose clip's sides were not set aside holds every edge in its list throughout.
    const bool clipInList = !m_sidesOut && !m_walkByVisitEdges;
    const bool sidesAside = m_sidesOut && !m_walkByVisitEdges &&
                            (ctx.fillRule == KV_FILL_EVEN_ODD || ctx.fillRule == KV_FILL_NON_ZERO);
    auto sweepObserved = [&](auto observed) {
        constexpr bool kObserved = decltype(observed)::value;
        if (clipInList)
            sweep(DirectSteps<kObserved, true, false>{*this});
        else if (sidesAside)
            sweep(DirectSteps<kObserved, false, true>{*this});
        else
            sweep(DirectSteps<kObserved, false, false>{*this});
    };
    if (m_observeSweep)
        sweepObserved(std::true_type{});
    else
        sweepObserved(std::false_type{});
    // The sweep may end inside a row, its last band not walked.
    MarkBandsWritten();
}

template <KvPolygonRenderer::RowWalk Walk>
inline void KvPolygonRenderer::VisitRowBand(LONG kind, float bandTop, float bandHeight, BandContext& context)
{
    BandContext* ctx = &context;
    if (kind == KV_BAND_ROW_FIRST || kind == KV_BAND_WHOLE)
        ClearRow(m_clearBytes);
    m_rowY = KvFloorRow(bandTop);
    ctx->bandWeight = TakeBandWeight(kind, bandHeight, *ctx);
    // A row above those delivered only moves the edges on, to where its visit would leave them:
    // its coverage and runs would go nowhere, and the next row starts from clear cells.
    if (m_rowY < m_deliverRows.top) {
        VisitBand<false>(bandHeight, ctx->fillRule, [](KvPolygonEdge*) {});
        return;
    }

    ForBandPass(kind, m_deliverUncovered != 0, m_stepInteriors, [&](auto pass) __attribute__((always_inline)) {
        constexpr BandPass kPass = decltype(pass)::value;
        if constexpr (Walk == RowWalk::ClipInList && CutPass(kPass)) {
            if (ctx->fillRule == KV_FILL_EVEN_ODD || ctx->fillRule == KV_FILL_NON_ZERO) {
                VisitCutEdges<kPass>(bandHeight, *ctx);
                return;
            }
        } else if constexpr (Walk == RowWalk::SidesAside && (CutPass(kPass) || kPass == BandPass::WholeRow)) {
            if (m_sidesAside) {
                VisitAsideEdges<kPass>(bandHeight, *ctx);
                return;
            }
        } else if constexpr (Walk == RowWalk::Any && (CutPass(kPass) || kPass == BandPass::WholeRow)) {
            if (m_sidesAside && m_sidesOut && !m_walkByVisitEdges &&
                (ctx->fillRule == KV_FILL_EVEN_ODD || ctx->fillRule == KV_FILL_NON_ZERO)) {
                VisitAsideEdges<kPass>(bandHeight, *ctx);
                return;
            }
        }
        VisitEdges<kPass>(bandHeight, *ctx);
    });

    if (DeliversRuns(kind))
        DeliverSweptRow(ctx);
}

// The finished row m_rowY, its runs in m_spans, to the consumer (through the mask when there is one).
void KvPolygonRenderer::DeliverRow(BandContext* ctx)
{
    DeliverSweptRow(ctx);
}

// DeliverRow, inline in the sweep's band loop.
inline void KvPolygonRenderer::DeliverSweptRow(BandContext* ctx)
{
    // A row with no interior steps (most of a small drawing's rows) passes the fold without a call.
    if (m_interiorSteps)
        FoldInterior();
    if (!DeliverCoverage())
        return;
    if (m_mask) {
        DeliverMaskedRow(ctx, m_rowY);
    } else if (m_spanCount > 0) {
        KvGfxScanLine line{m_coverage, m_rowY, m_spans.data(), static_cast<LONG>(m_spanCount)};
        ctx->callback(ctx->context, &line);
    }
}


// One edge on its own, for callers that visit the band themselves.
void KvPolygonRenderer::EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                                 KvPolygonBandContext* base)
{
    BandWalk w;
    StartWalk(w, bandHeight, *static_cast<const BandContext*>(base), m_firstEdge != 0);
    ForBandPass(kind, m_deliverUncovered != 0, m_stepInteriors,
                [&](auto pass) { StepEdge<decltype(pass)::value>(w, *edge); });
    EndWalk(w, kind != KV_BAND_WHOLE && m_stepInteriors, true);
}

template <KvPolygonRenderer::BandPass Pass>
void KvPolygonRenderer::VisitEdges(const float& bandHeight, const BandContext& ctx)
{
    BandWalk w;  // no pointer reaches it, so that it can live in registers
    StartBand(w, bandHeight, ctx);
    // Rows cut into bands drop coincident edge pairs; a row that is one band keeps them, its
    // partial pixels there sum to within a level of full.
    constexpr bool dropCoincident = CutPass(Pass);
    // Clip sides set aside are visited first and last, as the list would hold them; a visit
    // under no fill rule visits no edge.
    const bool sides = m_sidesAside && (ctx.fillRule == KV_FILL_EVEN_ODD || ctx.fillRule == KV_FILL_NON_ZERO);
    if (sides)
        StepSide<Pass>(w, m_asideSide[0]);
    // With the clip's sides out of the list, the list holds the polygon's edges only (the clip is
    // one rectangle, which added no other edge), and the band's first side put the walk inside the
    // clip: each edge then needs neither its tag nor the clip's state.
    if (sides && m_sidesOut)
        VisitBand<dropCoincident, true>(bandHeight, ctx.fillRule,
                                        [&w](KvPolygonEdge* e) { StepEdge<Pass, true>(w, *e); });
    else
        // A polygon edge met inside the clip (the common one) takes the same step without the
        // clip's state.
        VisitBand<dropCoincident>(bandHeight, ctx.fillRule, [&w](KvPolygonEdge* e) {
            if (e->tag == 0 && w.insideClip)
                StepEdge<Pass, true>(w, *e);
            else
                StepEdge<Pass>(w, *e);
        });
    if (sides)
        StepSide<Pass>(w, m_asideSide[1]);
    EndBand(w, StepsPass(Pass), !CutPass(Pass) || LastPass(Pass));
}

// A band of a cut row whose list holds every edge it visits (no clip side set aside) under either
// fill rule: what VisitEdges does with it, its edges walked by VisitCutBand.
template <KvPolygonRenderer::BandPass Pass>
void KvPolygonRenderer::VisitCutEdges(const float& bandHeight, const BandContext& ctx)
{
    BandWalk w;  // no pointer reaches it, so that it can live in registers
    StartBand(w, bandHeight, ctx);
    if (ctx.fillRule == KV_FILL_NON_ZERO)
        VisitCutBand<Pass, false, true>(w, bandHeight);
    else
        VisitCutBand<Pass, false, false>(w, bandHeight);
    EndWalk(w, StepsPass(Pass), !CutPass(Pass) || LastPass(Pass));
}

// A band of a cut row or a row that is one band whose clip's sides are set aside, under either
// fill rule: what VisitEdges does with it, the sides stepped first and last and the polygon's
// edges between them walked inside the clip.
template <KvPolygonRenderer::BandPass Pass>
void KvPolygonRenderer::VisitAsideEdges(const float& bandHeight, const BandContext& ctx)
{
    BandWalk w;  // no pointer reaches it, so that it can live in registers
    StartBand(w, bandHeight, ctx);
    StepSide<Pass>(w, m_asideSide[0]);
    if constexpr (CutPass(Pass)) {
        if (ctx.fillRule == KV_FILL_NON_ZERO)
            VisitCutBand<Pass, true, true>(w, bandHeight);
        else
            VisitCutBand<Pass, true, false>(w, bandHeight);
    } else if (ctx.fillRule == KV_FILL_NON_ZERO) {
        VisitAsideWholeBand<Pass, true>(w, bandHeight);
    } else {
        VisitAsideWholeBand<Pass, false>(w, bandHeight);
    }
    StepSide<Pass>(w, m_asideSide[1]);
    EndBand(w, StepsPass(Pass), !CutPass(Pass) || LastPass(Pass));
}

// The polygon's edges of a row that is one band, the clip's sides set aside, as VisitBand visits
// them with StepEdge inside the clip: every edge the fill rule counts is stepped, coincident
// pairs kept, and each edge moves down the band after its step has read its x.
template <KvPolygonRenderer::BandPass Pass, bool NonZero>
inline void KvPolygonRenderer::VisitAsideWholeBand(BandWalk& w, const float bandHeight)
{
    static_assert(!CutPass(Pass));
    KvPolygonEdge* e = m_activeHead;
    DWORD breaks = 0;
    const KvPolygonEdge* breakAt = nullptr;
    float last = -INFINITY;
    LONG winding = 0;
    for (; e; e = e->nextActive) {
        const float bottom = e->x + e->slope * bandHeight;
        if (!(bottom >= last)) {
            ++breaks;
            breakAt = e;
        }
        last = bottom;
        bool counts = true;
        if constexpr (NonZero) {
            const LONG d = e->direction;
            counts = (winding == 0) | (winding + d == 0);
            winding += d;
        }
        if (counts)
            StepEdge<Pass, true>(w, *e);
        e->x = bottom;
    }
    m_activeSorted = breaks == 0;
    m_orderBreaks = breaks;
    m_orderBreakAt = breakAt;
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
    // Read by the cut-row walks' wide passes only; the others' walks keep no place for it.
    w.rowWidth = static_cast<uint32_t>(static_cast<int64_t>(m_rowMax) - m_rowMin);
    w.uncheckedFrom = m_uncheckedFrom;
    w.uncheckedWidth = m_uncheckedWidth;
    w.scale = ctx.scale;
    w.bandHeight = bandHeight;
    w.fullCoverage = ctx.scale * bandHeight;
    w.bandWeight = ctx.bandWeight;
    w.prevRight = kNoEdgeYet;
    w.insidePolygon = w.insideClip = 0;
    w.writtenLo = m_bandsWrittenLo;
    w.writtenHi = m_bandsWrittenHi;
    w.interior = m_interior;
    w.spans = m_spans.data();
    w.spanCount = m_spanCount;
    w.openRun = &m_noRun;
}

inline void KvPolygonRenderer::StartWalk(BandWalk& w, float bandHeight, const BandContext& ctx, bool firstEdge)
{
    ReserveRuns();
    StartBand(w, bandHeight, ctx);
    // The walk goes on from the state the calls before left.
    if (!firstEdge)
        w.prevRight = m_prevRight;
    w.insidePolygon = m_insidePolygon;
    w.insideClip = m_insideClip;
    // An edge on its own may leave a boundary before any edge of the band was visited (the
    // walk's state comes from the calls before): its interior reaches back to the row buffer's
    // start, which is written then.
    if (firstEdge && (m_insidePolygon || m_insideClip))
        w.writtenLo = std::min(w.writtenLo, m_rowMin);
    if (m_openRun != kNoOpenRun)
        w.openRun = w.spans + m_openRun;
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

inline void KvPolygonRenderer::EndWalk(const BandWalk& w, bool steps, bool rowEnd)
{
    m_prevRight = w.prevRight;
    m_insidePolygon = w.insidePolygon;
    m_insideClip = w.insideClip;
    m_openRun = w.openRun == &m_noRun ? kNoOpenRun : static_cast<LONG>(w.openRun - w.spans);
    EndBand(w, steps, rowEnd);
}

inline void KvPolygonRenderer::EndBand(const BandWalk& w, bool steps, bool rowEnd)
{
    m_spanCount = w.spanCount;
    if (!rowEnd) {
        m_bandsWrittenLo = w.writtenLo;
        m_bandsWrittenHi = w.writtenHi;
        return;
    }
    m_bandsWrittenLo = std::numeric_limits<LONG>::max();
    m_bandsWrittenHi = std::numeric_limits<LONG>::min();
    if (w.writtenLo < w.writtenHi) {
        MarkWritten(w.writtenLo, w.writtenHi);
        m_interiorSteps = m_interiorSteps || steps;
    }
}

// What one edge does to the band: it crosses a boundary (the polygon's or the clip's) into it or
// out of it, while the sweep is inside the other boundary or not. Only an edge crossed inside the
// other boundary bounds the painted area, which is inside both: it adds its partial pixels (and,
// leaving, the interior before it); the runs follow from the same three answers.
template <KvPolygonRenderer::BandPass Pass, bool PolygonInClip>
inline void KvPolygonRenderer::StepEdge(BandWalk& w, const KvPolygonEdge& edge)
{
    // A polygon edge met inside the clip rounds its pixel bounds as a cut row's walk does.
    const EdgePixels pixels = PolygonInClip ? PixelsBetweenNear(edge.x, edge.slope * w.bandHeight,
                                                                edge.x + edge.slope * w.bandHeight)
                                            : PixelsTouched(edge, w.bandHeight);
    const bool clipEdge = !PolygonInClip && edge.tag != 0;
    bool inside, insideOther;
    if (PolygonInClip) {
        w.insidePolygon ^= 1;
        inside = w.insidePolygon != 0;
        insideOther = true;
    } else if (clipEdge) {
        w.insideClip ^= 1;
        inside = w.insideClip != 0;
        insideOther = w.insidePolygon != 0;
    } else {
        w.insidePolygon ^= 1;
        inside = w.insidePolygon != 0;
        insideOther = w.insideClip != 0;
    }

    if (insideOther) {
        // Only an edge crossed inside the other boundary writes; an interior lies between the
        // pixels of two such edges, the last one before it and this one.
        w.writtenLo = std::min(w.writtenLo, pixels.first);
        w.writtenHi = std::max(w.writtenHi, pixels.end);
        if (CutPass(Pass)) {
            if (!inside)
                AddBandInterior<StepsPass(Pass)>(w, pixels.first);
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
    if (LastPass(Pass)) {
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

// The walk is two alternating phases, written out as places in the code: a counted polygon edge
// held outside the polygon enters it, one held inside leaves it, so that neither the polygon's
// inside flag nor whether an edge is held is tested per edge. Each place's edges are visited,
// their x moved and coincident pairs dropped in the order the list gives, as one loop over it
// with the flag and the held edge as state would.
template <KvPolygonRenderer::BandPass Pass, bool PolygonOnly, bool NonZero>
inline void KvPolygonRenderer::VisitCutBand(BandWalk& w, const float bandHeight)
{
    static_assert(CutPass(Pass));
    KvPolygonEdge* e = m_activeHead;
    if constexpr (!PolygonOnly)
        m_firstEdge = e ? 0 : 1;
    // The order breaks are rare: kept in memory in a wide row's walk, they take no register
    // from it.
    std::conditional_t<StepsPass(Pass), volatile DWORD, DWORD> breaks = 0;
    std::conditional_t<StepsPass(Pass), const KvPolygonEdge* volatile, const KvPolygonEdge*> breakAt = nullptr;
    float last = -INFINITY;
    LONG winding = 0;
    // The edge `e` found by `next`: its x at the band's top and bottom and its run.
    float top = 0.0f, dx = 0.0f, bottom = 0.0f;
    // The counted polygon edge held back until the next counted edge shows whether the two
    // coincide; its record keeps the top x until it is visited.
    KvPolygonEdge* held = nullptr;
    float heldTop = 0.0f, heldDx = 0.0f, heldBottom = 0.0f;
    enum Found { kEnd, kClipEdge, kCounted };
    // From `e` on, the next edge that counts (a clip edge, or a polygon edge the fill rule
    // counts); the polygon edges passed only move down the band. Under the non-zero rule an edge
    // counts where the winding before it or after it is 0. Every polygon edge winds by +1 or -1,
    // so the winding is 0 outside the polygon with no edge held and with a leaving edge held, and
    // not 0 in the other two places: where it is 0 the next polygon edge counts whatever its
    // direction, elsewhere the edge that brings it back to 0.
    auto next = [&](auto atZero) __attribute__((always_inline)) -> Found {
        constexpr bool windingZero = decltype(atZero)::value;
        for (; e; e = e->nextActive) {
            top = e->x;
            dx = e->slope * bandHeight;
            bottom = top + dx;
            if (__builtin_expect(!(bottom >= last), 0)) {
                breaks = breaks + 1;
                breakAt = e;
            }
            last = bottom;
            if (!PolygonOnly && e->tag != 0)
                return kClipEdge;  // a clip edge always counts and does not wind
            if constexpr (NonZero) {
                winding += e->direction;
                if (!windingZero && winding != 0) {
                    e->x = bottom;
                    continue;
                }
            }
            return kCounted;
        }
        return kEnd;
    };
    auto hold = [&]() __attribute__((always_inline)) {
        held = e;
        heldTop = top;
        heldDx = dx;
        heldBottom = bottom;
        e = e->nextActive;
    };
    // The walk's polygon flag is set only where a step reads it (StepEdge) and at the band's end;
    // each place knows it.
    auto stepClip = [&](BYTE insidePolygon) __attribute__((always_inline)) {
        w.insidePolygon = insidePolygon;
        StepEdge<Pass>(w, *e);
        e->x = bottom;
        e = e->nextActive;
    };
    // |a - b| <= kCoincident told by the difference's bits without its sign, which for a NaN lie
    // above those of any number.
    auto near = [](float a, float b) __attribute__((always_inline)) {
        uint32_t bits;
        const float d = a - b;
        std::memcpy(&bits, &d, sizeof bits);
        uint32_t limit;
        std::memcpy(&limit, &kCoincident, sizeof limit);
        return (bits & 0x7FFFFFFFu) <= limit;
    };
    auto coincide = [&]() __attribute__((always_inline)) {
        return near(heldTop, top) && near(heldBottom, bottom);
    };
    auto drop = [&]() __attribute__((always_inline)) {
        held->x = heldBottom;
        e->x = bottom;
        e = e->nextActive;
    };
    auto release = [&](auto entering) __attribute__((always_inline)) {
        if (PolygonOnly || w.insideClip)
            StepCutEdgeInClip<Pass, decltype(entering)::value>(
                w, *held, PixelsBetweenNear(heldTop, heldDx, heldBottom));
        else {
            w.insidePolygon = decltype(entering)::value ? 0 : 1;
            StepEdge<Pass>(w, *held);
        }
        held->x = heldBottom;
    };
    using Entering = std::true_type;
    using Leaving = std::false_type;
    using AtZero = std::true_type;
    using AwayFromZero = std::false_type;

outside:  // outside the polygon, no edge held
    switch (next(AtZero{})) {
    case kEnd:
        goto doneOutside;
    case kClipEdge:
        stepClip(0);
        goto outside;
    case kCounted:
        hold();
        break;
    }
heldEntering:
    switch (next(AwayFromZero{})) {
    case kEnd:
        release(Entering{});
        goto doneInside;
    case kClipEdge:
        release(Entering{});
        stepClip(1);
        goto inside;
    case kCounted:
        if (coincide()) {
            drop();
            goto outside;
        }
        release(Entering{});
        hold();
        break;
    }
heldLeaving:
    switch (next(AtZero{})) {
    case kEnd:
        release(Leaving{});
        goto doneOutside;
    case kClipEdge:
        release(Leaving{});
        stepClip(0);
        goto outside;
    case kCounted:
        if (coincide()) {
            drop();
            goto inside;
        }
        release(Leaving{});
        hold();
        goto heldEntering;
    }
inside:  // inside the polygon, no edge held
    switch (next(AwayFromZero{})) {
    case kEnd:
        goto doneInside;
    case kClipEdge:
        stepClip(1);
        goto inside;
    case kCounted:
        hold();
        goto heldLeaving;
    }
doneInside:
    w.insidePolygon = 1;
    goto done;
doneOutside:
    w.insidePolygon = 0;
done:
    const DWORD found = breaks;
    m_activeSorted = found == 0;
    m_orderBreaks = found;
    m_orderBreakAt = breakAt;
}

// What StepEdge does with a counted polygon edge met inside the clip in a cut row, from its
// pixels, the edge entering the polygon or leaving it; the walk's polygon flag is left to the
// caller.
template <KvPolygonRenderer::BandPass Pass, bool Entering>
inline void KvPolygonRenderer::StepCutEdgeInClip(BandWalk& w, const KvPolygonEdge& edge, const EdgePixels& pixels)
{
    static_assert(CutPass(Pass));
    w.writtenLo = std::min(w.writtenLo, pixels.first);
    w.writtenHi = std::max(w.writtenHi, pixels.end);
    if constexpr (StepsPass(Pass)) {
        if (pixels.first < pixels.end) {
            // Most edges stay within one pixel for the band: that pixel takes the area WalkPixels
            // gives it where it lies in the row buffer (the checked walk gives it the same there,
            // and nothing outside), and every other edge takes the whole walk. A leaving edge's
            // first pixel then lies in the row buffer, so its interior is held to the buffer at
            // its other end only.
            const float width = std::fabs(pixels.dx);
            const float innerGap = Entering ? static_cast<float>(pixels.end) - pixels.rightEnd
                                            : pixels.leftEnd - static_cast<float>(pixels.first);
            const LONG at = Entering ? pixels.end - 1 : pixels.first;
            if (__builtin_expect(width + innerGap < 1.0f, 1) &&
                static_cast<uint32_t>(at) - static_cast<uint32_t>(w.rowMin) < w.rowWidth) {
                if (!Entering)
                    AddBandInteriorStepInRow(w, pixels.first);
                AddCoverage(w.coverage + at, RoundPixelCoverage(w.fullCoverage * (innerGap + width / 2.0f)));
                w.prevRight = pixels.end;
                return;
            }
        }
        if (!Entering)
            AddBandInterior<true>(w, pixels.first);
        if (pixels.first < pixels.end)
            AddPartialCoverage(w, edge, pixels, Entering);
    } else {
        if (!Entering)
            AddBandInterior<false>(w, pixels.first);
        if (pixels.first < pixels.end) {
            // Most edges stay within one pixel for the band: that pixel, away from the row buffer's
            // ends, takes the area WalkPixels gives it, and every other edge takes the whole walk.
            const float width = std::fabs(pixels.dx);
            const float innerGap = Entering ? static_cast<float>(pixels.end) - pixels.rightEnd
                                            : pixels.leftEnd - static_cast<float>(pixels.first);
            const LONG at = Entering ? pixels.end - 1 : pixels.first;
            if (__builtin_expect(width + innerGap < 1.0f, 1) &&
                static_cast<uint32_t>(at) - w.uncheckedFrom < w.uncheckedWidth)
                AddCoverage(w.coverage + at, RoundCoverage(w.fullCoverage * (innerGap + width / 2.0f)));
            else
                AddPartialCoverage(w, edge, pixels, Entering);
        }
    }
    w.prevRight = pixels.end;
}

// A clip side set aside, as StepEdge steps it: upright on a whole x, it touches no pixel (its
// first pixel is its end), so outside the polygon it only opens or closes a run where the pass
// has one; inside (a visit whose polygon edges left it inside) StepEdge takes it.
template <KvPolygonRenderer::BandPass Pass>
inline void KvPolygonRenderer::StepSide(BandWalk& w, const KvPolygonEdge& side)
{
    if (w.insidePolygon) {
        StepEdge<Pass>(w, side);
        return;
    }
    const LONG at = static_cast<LONG>(side.x);
    w.insideClip ^= 1;
    const LONG left = at < w.prevRight ? w.prevRight : at;
    if (LastPass(Pass) || Pass == BandPass::WholeRowUncovered) {
        constexpr LONG kind = LastPass(Pass) ? KV_SPAN_COVERAGE : KV_SPAN_UNCOVERED;
        if (w.insideClip)
            OpenRun(w, left, kind);
        else
            CloseRun(w, at);
    }
    w.prevRight = at;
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

// The finished row: its runs held to the bounds, and its coverage runs given their bytes from the
// cells (the whole run, or only its written part when the bytes are kept clear); answers false
// for a row outside the bounds, which is not delivered.
//
// Every run of a sound polygon lies between the clip's edges. Coordinates near the float limits
// (edges of slopes past 1e30, x beyond 2^24) can leave the active list out of order, and then a run
// may reach far past the coverage row and its consumer read and write out of bounds. The bytes
// outside the written part stay 0, as the cells there are.
inline bool KvPolygonRenderer::DeliverCoverage()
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
    AddToCells(w.coverage + from, static_cast<size_t>(to - from), static_cast<KvCoverageCell>(weight));
}

// What AddInterior adds to the cells from .. to - 1, as two steps in `interior`: the weight from
// `from` on, taken off again from `to` on. The step at `to` may lie at rowMax, inside the
// buffer's slack.
namespace {
inline void AddInteriorStep(KvCoverageCell* interior, LONG rowMin, LONG rowMax, LONG from, LONG to, LONG weight)
{
    from = std::max(from, rowMin);
    to = std::min(to, rowMax);
    if (from >= to)
        return;
    AddCoverage(interior + from, weight);
    AddCoverage(interior + to, -weight);
}
}  // namespace

// The pixels between the entering edge's last pixel and this leaving edge's first are inside for
// the whole band. Where the two edges share pixels the band weight is taken off them once, since
// both edges' partial areas already count the band's whole height there.
template <bool Steps>
inline void KvPolygonRenderer::AddBandInterior(BandWalk& w, LONG leavingLeft)
{
    // A band's first edge enters (the walk starts outside both boundaries), so the interior
    // starts at the pixels of an edge the band wrote.
    if (leavingLeft >= w.prevRight) {
        if (Steps)
            AddInteriorStep(w.interior, w.rowMin, w.rowMax, w.prevRight, leavingLeft, w.bandWeight);
        else
            AddInterior(w, w.prevRight, leavingLeft, w.bandWeight);
    } else if (Steps) {
        AddInteriorStep(w.interior, w.rowMin, w.rowMax, leavingLeft, w.prevRight, -w.bandWeight);
    } else {
        AddInterior(w, leavingLeft, w.prevRight, -w.bandWeight);
    }
}

// What AddBandInterior<true> adds for a leaving edge whose first pixel lies in the row buffer
// (rowMin <= leavingLeft < rowMax), which holds only the other end to the buffer.
inline void KvPolygonRenderer::AddBandInteriorStepInRow(BandWalk& w, LONG leavingLeft)
{
    if (leavingLeft >= w.prevRight) {
        const LONG from = std::max(w.prevRight, w.rowMin);
        if (from >= leavingLeft)
            return;
        AddCoverage(w.interior + from, w.bandWeight);
        AddCoverage(w.interior + leavingLeft, -w.bandWeight);
    } else {
        const LONG to = std::min(w.prevRight, w.rowMax);
        if (leavingLeft >= to)
            return;
        AddCoverage(w.interior + leavingLeft, -w.bandWeight);
        AddCoverage(w.interior + to, w.bandWeight);
    }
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

inline KvPolygonRenderer::EdgePixels KvPolygonRenderer::PixelsTouched(const KvPolygonEdge& edge,
                                                                            float bandHeight)
{
    const float dx = edge.slope * bandHeight;
    return PixelsBetween(edge.x, dx, edge.x + dx);
}

inline KvPolygonRenderer::EdgePixels KvPolygonRenderer::PixelsBetween(float top, float dx, float bottom)
{
    EdgePixels pixels;
    pixels.dx = dx;
    pixels.leftEnd = std::min(top, bottom);
    pixels.rightEnd = std::max(top, bottom);
    pixels.first = KvFloorRow(pixels.leftEnd);
    pixels.end = KvCeilRow(pixels.rightEnd);
    return pixels;
}

inline KvPolygonRenderer::EdgePixels KvPolygonRenderer::PixelsBetweenNear(float top, float dx, float bottom)
{
    constexpr float kNear = 536870912.0f;  // 2^29: within it, v -/+ 0.499 lies inside +-2^30
    EdgePixels pixels;
    pixels.dx = dx;
    pixels.leftEnd = std::min(top, bottom);
    pixels.rightEnd = std::max(top, bottom);
    if (__builtin_expect(pixels.leftEnd > -kNear && pixels.rightEnd < kNear, 1)) {
        pixels.first = _mm_cvtss_si32(_mm_set_ss(pixels.leftEnd - 0.499f));
        pixels.end = _mm_cvtss_si32(_mm_set_ss(pixels.rightEnd + 0.499f));
    } else {
        pixels.first = KvFloorRow(pixels.leftEnd);
        pixels.end = KvCeilRow(pixels.rightEnd);
    }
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
    // first > rowMin, end < rowMax and end - first < kLongestUncheckedWalk at once (first <= end
    // always): first's distance past rowMin + 1, 2^32 and more when first is not past it, and the
    // range's length, below the smaller of the row buffer's width inside its ends and the walk.
    const uint64_t past = static_cast<uint32_t>(static_cast<uint32_t>(pixels.first) - w.uncheckedFrom);
    const uint64_t length = static_cast<uint32_t>(pixels.end - pixels.first);
    if (past + length < w.uncheckedWidth) {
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
    // The edge stays inside one pixel where the walk is under 1; the range holds a pixel at the
    // least (the callers walk only then), so that is where its reach is under 1.
    const float reach = width + innerGap;
    if (reach < 1.0f) {
        AddCoverage(pixel, RoundCoverage(w.fullCoverage * (innerGap + width / 2.0f)));
        return;
    }
    const float walk = std::min(reach, static_cast<float>(pixels.end - pixels.first));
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
