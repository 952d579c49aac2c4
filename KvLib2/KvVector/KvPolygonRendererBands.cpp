// The sweep's bands (see KvPolygonRenderer.h): the loop over a drawing's bands, the weight each
// band of a row takes, and the band visits that walk a band's active edges and step each of them
// (KvPolygonRendererEdge.inc), their kind of walk chosen per drawing and per band. The loop
// and the visits it calls are compiled here together, so that each visit is called with its
// arguments in registers.
#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <emmintrin.h>

#include "KvVector/KvPolygonRenderBaseSweep.inc"
#include "KvVector/KvPolygonRendererRow.h"

using namespace kv_polygon_row;

#include "KvVector/KvPolygonRendererEdge.inc"

namespace {

// Rows that are one band, and the last band of a cut row, hand their runs to the consumer.
inline bool DeliversRuns(LONG kind) { return kind == KV_BAND_WHOLE || kind == KV_BAND_ROW_LAST; }

}  // namespace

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
