// The anti-aliased scan converter through which every fill is painted.
//
// Coverage is exact area, not sub-sampling. Each pixel row is cut into bands (KvPolygonRenderBase)
// so that inside a band every active edge is a straight piece that neither starts, ends nor
// crosses another. For one edge in a band of height h, the pixels it touches get the area that
// lies inside the shape (right of an entering edge, left of a leaving one), on a 0..255 scale
// weighted by h. Pixels between an entering and a leaving edge are wholly inside:
//   - a row that is one band (kind 4) hands them to the consumer as a fully covered run, so the
//     consumer paints interiors without blending;
//   - a row cut into bands accumulates them in the coverage row with integer band weights whose
//     sum over the row is exactly 255, and is delivered as coverage runs after its last band.
// Coverage sums add in 16-bit cells; where the two edges of a thin stretch share pixels the interior
// weight is taken off once so that the sum is the area between them. The sums are handed out held
// to 0..255: edges rounded apart can leave a pixel that abutting pieces cover whole at 256.
//
// A drawing whose sweep would cost too much (an outline that crosses itself all over, such as a
// star of thousands of points, or the stroke of one, whose hundreds of thousands of edges are
// active together) is drawn by area instead, every row of it. Before the sweep the converter
// works out the active-edge visits the sweep would make beyond the one visit a row that a drawing
// by area makes too (SweepWorkPast): each row visits its active edges once more for each of its
// vertices and each crossing of two of its edges, counted as the changes of order of the edges
// between the row's top and its bottom. A drawing whose rows' active edges and vertices alone keep
// that within the bound (a row's edges change order at most once per pair), or failing that whose
// rows' pairs of edges with meeting x ranges in the row do (no other pair can cross there), is
// swept without the count. The answer, the count's or the bound's alone, is kept for the same drawing coming back,
// and looked up before either is worked out. Past kSweepWork the drawing goes by area: every
// polygon edge adds the exact
// area of the winding it makes in each pixel, signed by its direction and summed whatever the
// edges' order, and the fill rule is applied to each pixel's sum: non-zero winding covers up to
// the whole pixel, even-odd folds the sum by two pixels. That is exact wherever the winding over
// a pixel is 0 or of one kind (inside or outside); a pixel that crossings cut into parts of both
// gets the area weighted by how many times it is wound. The work is the edges' length in pixels
// and the rows' width, whatever the crossings. The outlines of real fonts and their strokes at
// the effects' pen widths stay far below the bound, and are swept.
//
// The sweep keeps a guard of its own (kCrossingWork): should a row's crossings cost more than
// the estimate allows, the rest of that row is finished by area, so that no outline the estimate
// misjudges can hold the sweep for long. A drawing under kSweepWork never reaches it.
#pragma once

#include "KvVector/KvPolygonRenderBase.h"
#include "KvVector/KvPolygonRendererKept.h"
#include <limits>

class IKvPolygon;

// One pixel's coverage sum while its row is built.
using KvCoverageCell = uint16_t;

// An 8-bit mask placed over the target: mask[x] for pixel (x, y) is at
// bits + (y - rect.top) * pitch + (x - rect.left), where rect is the mask's rectangle already
// moved by the caller's offset.
struct KvPolygonCoverageMask {
    const BYTE* bits;
    LONG pitch;
    KvRect rect;
};

// A polygon for the converter, by name. Left at their defaults the fields ask for the even-odd
// rule, covered runs only, no mask, and the untransformed polygon's covering rectangle as the clip.
struct KvPolygonRenderRequest {
    IKvPolygon* polygon = nullptr;                // none: nothing is rendered
    const KvMatrixList* transform = nullptr;      // applied to the polygon's points
    const KvRect* clipRects = nullptr;            // the clip, one rectangle per region span (bounds =
    DWORD clipCount = 0;                          // their union); none: the polygon's covering rectangle
    bool nonZeroWinding = false;                  // the fill rule: non-zero winding, else even-odd
    bool uncoveredRuns = false;                   // the callback also gets the runs of uncovered pixels
    const KvPolygonCoverageMask* mask = nullptr;  // placed already; it also clips
    LONG deliverTop = -0x7FFFFFFF;                // only rows deliverTop <= y < deliverBottom are
    LONG deliverBottom = 0x7FFFFFFF;              // delivered; the rows above are swept all the same
};

// The converter speaks only in its own terms: the clip comes as rectangles and the mask as a view
// of its bytes. The surface library above turns its draw parameters, clip regions and locked
// planes into these at the call (KvGfxPolygonRenderer).
class KvPolygonRenderer : public KvPolygonRenderBase {
public:
    KvPolygonRenderer();
    ~KvPolygonRenderer() override = default;

    // Each finished row of the request's polygon, under its clip and mask, to callback(context, line).
    void RenderClipped(const KvPolygonRenderRequest& request, KvGfxSpanCallback callback, void* context);
    // Sends the mask rows themselves over the clip rectangles as coverage runs (inverted on request).
    void RenderMaskSections(KvGfxSpanCallback callback, void* context, const KvPolygonCoverageMask& mask,
                            const KvRect* clipRects, DWORD clipCount, BYTE invert);

    // The bytes of the sweeps kept for drawings whose last rows have not been delivered yet.
    size_t KeptSweepBytes() const;

    // A sweep through the virtual steps below, which leaves the row buffer as a render call's
    // sweep does.
    void Sweep(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context, const LONG& mode,
               const float& step) override;
    // The sweep of a render call visits its bands and looks for crossings without these virtual
    // steps; a renderer that would look on sets m_observeSweep and overrides OnBand and
    // OnCrossingSearch.
    bool ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                     KvPolygonBandContext* context) final;
    bool FindNextCrossing(const float& sweepY, float& step, KvSweepEvent& crossing) final;
    void EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                  KvPolygonBandContext* context) override;
    void AreaBand(const float& bandTop, const float& bandHeight, KvPolygonBandContext* context) override;
    void AreaRowEnd(KvPolygonBandContext* context) override;

    // The sweep's active-edge visits, beyond a drawing by area's, past which a drawing is drawn by
    // area (2^26: some 4000 crossings in each of 16 rows among 1000 active edges, a few tenths of
    // a second). The most the effects' letters cost at the sample's size is some 2.5 10^7 (the
    // furry strokes), a glyph of a real font far less; a hostile font's letter costs 10^9 and more.
    static constexpr uint64_t kSweepWork = uint64_t{1} << 26;
    // The sweep's own guard: the crossing bands of one row, or of the drawing, past the estimate's
    // bound.
    static constexpr KvCrossingWorkLimits kCrossingWork{kSweepWork, kSweepWork, uint64_t{1} << 16};

    struct BandContext : KvPolygonBandContext {
        void* context;
        KvGfxSpanCallback callback;
        float scale;       // coverage of a whole pixel over a whole row
        LONG fullWeight;   // the weight of a whole row, which its bands share
        LONG bandWeight;   // this band's share
    };

protected:
    // With m_observeSweep set, the sweep of a render call tells OnBand of each band before it is
    // visited (the active list as it stands at the band's top) and OnCrossingSearch of each
    // crossing search after it; the bands and the searches are the same either way.
    bool m_observeSweep = false;
    virtual void OnBand(LONG /*kind*/, float /*bandTop*/, float /*bandHeight*/, KvPolygonBandContext* /*context*/) {}
    virtual void OnCrossingSearch(bool /*found*/) {}

    // The estimated sweep work past which a drawing is drawn by area.
    uint64_t m_sweepWorkLimit = kSweepWork;
    // Set by the tests that compare the two: a drawing by area shares every row of every edge
    // out on its own, rather than the rows an edge crosses whole several at a time (which give
    // the same bits).
    bool m_areaRowByRow = false;
    // Set by the tests that compare the two: a clip's edges are always built, never set aside.
    bool m_clipSidesBuilt = false;
    // Set by the tests that compare the walks: every band is walked by VisitEdges, the clip's
    // sides in the list or not.
    bool m_walkByVisitEdges = false;

    // Whether the sweep of the edges built would make more than `limit` active-edge visits, by an
    // upper bound on them worked out without sweeping.
    bool SweepWorkPast(uint64_t limit, const KvRect* clipRects, DWORD clipCount);
    // A bound on what SweepWorkPast counts, from each row's active lines and vertices alone (the
    // lines of a row change order at most once per pair), with no edge list collected or sorted;
    // past `limit` it answers limit + 1. A drawing within it is swept without the count.
    uint64_t SweepWorkBound(uint64_t limit, const KvRect* clipRects, DWORD clipCount);
    // Whether SweepWorkBound answers from the bounds and the edge count alone, with no row worked
    // out: then `bound` is its answer, within `limit`.
    bool SweepWorkBoundAtOnce(uint64_t limit, uint64_t& bound) const;
    // A bound on what SweepWorkPast counts from the x ranges each row's lines take in it (only
    // lines whose ranges meet can cross), tried where SweepWorkBound is past the limit; past
    // `limit` it answers limit + 1. A drawing within it is swept without the count.
    uint64_t SweepWorkOverlapBound(uint64_t limit, const KvRect* clipRects, DWORD clipCount);
    // Both bounds from the rows made once: `rowsBound` as SweepWorkBound gives it, and
    // `overlapBound` as SweepWorkOverlapBound does where the rows' bound is past `limit` (the
    // rows' bound again where it is not).
    void SweepWorkBounds(uint64_t limit, const KvRect* clipRects, DWORD clipCount, uint64_t& rowsBound,
                         uint64_t& overlapBound);

private:
    // A sweep left at the top of a row below the rows a call delivered, kept so that a later call
    // over the same edges delivering rows from there on goes on from it rather than sweeping the
    // rows above again: the rows it delivers come out as a sweep from the clip's top gives them.
    struct SweepKey {
        uint64_t hash[2] = {0, 0};
        DWORD edgeCount = 0;
        KvRect bounds{0, 0, -1, -1};
        LONG fillRule = 0;
        BYTE uncovered = 0;
        bool operator==(const SweepKey&) const = default;
    };
    struct SavedSweep {
        SweepKey key;
        LONG row = 0;  // the first row not swept yet
        SweepPoint point;
        std::vector<KvPolygonEdge> edges;
        std::vector<LONG> links;  // each edge's next and previous active edge, as indices (-1: none)
        LONG activeHead = -1, crossBefore = -1, crossLeft = -1, crossRight = -1, orderBreakAt = -1;
        LONG chainCounter = 0;
        BYTE equalSlope = 0, activeSorted = 0;
        DWORD orderBreaks = 0;
        float weightCarry = 0.0f;
        LONG weightSum = 0;
    };
    static constexpr size_t kSavedSweepBytes = 24u << 20;  // what the kept sweeps may hold at most
    SweepKey MakeSweepKey(LONG fillRule) const;
    bool ResumeSweep(const SweepKey& key, LONG deliverTop);
    void SaveSweep(const SweepPoint& point) override;
    // By the bytes their edges and links take, the longest unused going first.
    KvKeptAnswers<SavedSweep> m_savedSweeps{kSavedSweepBytes};
    SweepKey m_saveKey;

    // The pixels an edge touches in one band: its horizontal run, its ends and the pixel range.
    struct EdgePixels {
        float dx;
        float leftEnd, rightEnd;
        LONG first, end;  // pixels first .. end - 1
    };
    static constexpr LONG kNoOpenRun = -1;

    // What a band visit reads and changes, held in locals while the band's edges are visited: a
    // store through the coverage row's byte pointer could otherwise change any member, so every
    // member read after one would be read again.
    struct BandWalk {
        KvCoverageCell* coverage;
        LONG rowMin, rowMax;
        uint32_t rowWidth;        // rowMax - rowMin
        uint32_t uncheckedFrom;   // rowMin + 1, modulo 2^32
        uint64_t uncheckedWidth;  // see SetUncheckedRange
        float scale;
        float bandHeight;
        float fullCoverage;  // scale * bandHeight: a pixel inside for the whole band
        LONG bandWeight;
        LONG prevRight;  // end of the pixels of the last edge visited; kNoEdgeYet before the first
        BYTE insidePolygon, insideClip;
        // The pixels of the edges this band and the row's bands before it visited, in absolute
        // x, which hold every pixel they wrote and every interior step (those lie between two
        // visited edges' pixels).
        LONG writtenLo, writtenHi;
        KvCoverageCell* interior;  // a cut row's interior weights, as steps (m_interior)
        KvGfxSpan* spans;           // room for two runs per edge (ReserveRuns)
        DWORD spanCount;
        KvGfxSpan* openRun;  // the run whose end the next closing edge sets, or m_noRun
    };
    static constexpr LONG kNoEdgeYet = -0x7FFFFFFF - 1;
    // The three things a band does with its edges: a row that is one band adds their partial
    // pixels and hands out runs (with or without the uncovered ones); the first and middle bands
    // of a cut row add partial pixels and interiors; the last band of a cut row also hands out
    // the clip's runs.
    // A cut row's bands add their interiors straight to the cells, or as steps (the Steps
    // passes) in a drawing wide enough for summing the steps to pay.
    enum class BandPass { WholeRow, WholeRowUncovered, CutRow, CutRowLast, CutRowSteps, CutRowLastSteps };
    static constexpr bool CutPass(BandPass p) { return p != BandPass::WholeRow && p != BandPass::WholeRowUncovered; }
    static constexpr bool LastPass(BandPass p) { return p == BandPass::CutRowLast || p == BandPass::CutRowLastSteps; }
    static constexpr bool StepsPass(BandPass p) { return p == BandPass::CutRowSteps || p == BandPass::CutRowLastSteps; }

    template <class Fn>
    [[gnu::always_inline]] static void ForBandPass(LONG kind, bool uncovered, bool steps, Fn&& fn);
    // How a sweep's bands are walked, where the drawing fixes it. ClipInList: the clip's sides
    // were not set aside, every edge of every band is in the list, and a cut row's band walks it
    // by VisitCutEdges. SidesAside: the sides were set aside under either fill rule with no test
    // hook, and every band while they are out of the list is walked by VisitAsideEdges. Other:
    // neither, every band walked by VisitEdges. Any: told per band.
    enum class RowWalk { Any, ClipInList, SidesAside, Other };
    // The sweep of a render call, its crossing searches and band visits called directly, its
    // bands walked as ClipInList, SidesAside or Other.
    template <bool Observed, bool ClipInList, bool SidesAside>
    struct DirectSteps;
    void SweepRows(DWORD edgeCount, BandContext& ctx);
    // What ProcessBand does with a band.
    template <RowWalk Walk = RowWalk::Any>
    [[gnu::always_inline]] void VisitRowBand(LONG kind, float bandTop, float bandHeight, BandContext& ctx);
    // The band loop and the per-edge steps are one function (only the rare paths stay calls),
    // so that the walk's state stays in registers.
    template <BandPass Pass>
    [[gnu::noinline, gnu::flatten]] void VisitEdges(const float& bandHeight, const BandContext& ctx);
    template <BandPass Pass>
    [[gnu::noinline, gnu::flatten]] void VisitCutEdges(const float& bandHeight, const BandContext& ctx);
    // A band whose clip's sides are set aside: the sides stepped first and last, the polygon's
    // edges between them inside the clip (VisitCutBand, or VisitAsideWholeBand for a row that is
    // one band).
    template <BandPass Pass>
    [[gnu::noinline, gnu::flatten]] void VisitAsideEdges(const float& bandHeight, const BandContext& ctx);
    template <BandPass Pass, bool NonZero>
    [[gnu::always_inline]] void VisitAsideWholeBand(BandWalk& w, float bandHeight);
    // With PolygonInClip the edge is known to be a polygon edge met inside the clip.
    template <BandPass Pass, bool PolygonInClip = false>
    [[gnu::always_inline]] static void StepEdge(BandWalk& w, const KvPolygonEdge& edge);
    template <BandPass Pass>
    [[gnu::always_inline]] static void StepSide(BandWalk& w, const KvPolygonEdge& side);
    // The edges of a band of a cut row, coincident pairs dropped, as VisitBand<true> with StepEdge
    // visits them: each edge's move down the band worked out once, for its visit too. With
    // PolygonOnly the list holds no clip edge and the walk is inside the clip.
    template <BandPass Pass, bool PolygonOnly, bool NonZero>
    [[gnu::always_inline]] void VisitCutBand(BandWalk& w, float bandHeight);
    // What StepEdge does with a counted polygon edge met inside the clip in a cut row, from its
    // pixels, the edge entering the polygon or leaving it; the walk's polygon flag is left to
    // the caller.
    template <BandPass Pass, bool Entering>
    [[gnu::always_inline]] static void StepCutEdgeInClip(BandWalk& w, const KvPolygonEdge& edge, const EdgePixels& pixels);
    // A walk of one edge on its own (EdgeSpan) goes on from the walk's state the calls before
    // left (m_firstEdge, m_prevRight, m_insidePolygon, m_insideClip, m_openRun) and leaves its
    // own there (EndWalk). The sweep's band visits start afresh (StartBand), and no step of the
    // sweep reads that state: a visit may leave it too (EndWalk) or leave only its runs and the
    // pixels it wrote (EndBand).
    void StartWalk(BandWalk& w, float bandHeight, const BandContext& ctx, bool firstEdge);
    void StartBand(BandWalk& w, float bandHeight, const BandContext& ctx);
    void EndWalk(const BandWalk& w, bool steps, bool rowEnd);
    // With `rowEnd` the pixels the walk and the row's bands before it wrote are marked written;
    // else they are kept for the row's next band.
    void EndBand(const BandWalk& w, bool steps, bool rowEnd);
    void SetUncheckedRange();
    void ReserveRuns();

    LONG TakeBandWeight(LONG kind, float bandHeight, const BandContext& ctx);
    [[gnu::always_inline]] static EdgePixels PixelsTouched(const KvPolygonEdge& edge, float bandHeight);
    // The same from the edge's x at the band's top, its run over the band and its x at the
    // band's bottom (top + dx).
    [[gnu::always_inline]] static EdgePixels PixelsBetween(float top, float dx, float bottom);
    // The same, the pixel bounds of an edge well inside the float range rounded without holding
    // them to +-2^30 (which they do not reach), the others as PixelsBetween rounds them.
    [[gnu::always_inline]] static EdgePixels PixelsBetweenNear(float top, float dx, float bottom);
    [[gnu::always_inline]] static void AddPartialCoverage(BandWalk& w, const KvPolygonEdge& edge,
                                                          const EdgePixels& pixels, bool entering);
    template <bool Entering>
    [[gnu::always_inline]] static void WalkPixels(BandWalk& w, const KvPolygonEdge& edge, const EdgePixels& pixels);
    // The rare path takes values, not the walk: a walk whose address reached a call would live in
    // memory.
    [[gnu::noinline]] static void WalkPixelsNearRowEnds(KvCoverageCell* coverage, LONG rowMin, LONG rowMax, float scale,
                                                        float bandHeight, const KvPolygonEdge& edge, bool entering);
    void MarkWritten(LONG from, LONG to);
    // Marks the pixels the row's bands wrote that no band has marked yet (m_bandsWrittenLo/Hi).
    void MarkBandsWritten();
    void ClearRow(bool bytesToo);
    [[gnu::always_inline]] bool DeliverCoverage();
    [[gnu::always_inline]] static void AddInterior(BandWalk& w, LONG from, LONG to, LONG weight);
    template <bool Steps>
    [[gnu::always_inline]] static void AddBandInterior(BandWalk& w, LONG leavingLeft);
    [[gnu::always_inline]] static void AddBandInteriorStepInRow(BandWalk& w, LONG leavingLeft);
    void FoldInterior();
    [[gnu::always_inline]] static void PushRun(BandWalk& w, LONG x0, LONG x1, LONG kind);
    [[gnu::always_inline]] static void OpenRun(BandWalk& w, LONG x, LONG kind);
    [[gnu::always_inline]] static void CloseRun(BandWalk& w, LONG x);
    void DeliverMaskedRow(BandContext* ctx, LONG y);
    void DeliverRow(BandContext* ctx);
    [[gnu::always_inline]] void DeliverSweptRow(BandContext* ctx);

    bool DrawByArea(const KvPolygonRenderRequest& request, LONG fillRule, const SweepKey* key,
                    const KvRect* clipRects, DWORD clipCount);
    // A polygon edge as the estimate and the drawing by area read it: from its top to its bottom,
    // x at its top and its slope, with the sign of its winding.
    struct AreaEdge {
        float top, bottom, x, slope;
        int32_t sign;
    };
    // The whole drawing by area from its area edges, its rows in strips: the rows the request
    // delivers only.
    void RenderByArea(BandContext& ctx, const KvRect* clipRects, DWORD clipCount, const std::vector<AreaEdge>& edges);
    // The polygon's edges that are not horizontal and reach into the rows from rowTop to rowBottom,
    // in order of their tops; answers false when an edge's other end is not found (then nothing is
    // drawn by area). A band of a drawing needs only the edges over its own rows.
    bool CollectAreaEdges(std::vector<AreaEdge>& out, LONG rowTop = std::numeric_limits<LONG>::min(),
                          LONG rowBottom = std::numeric_limits<LONG>::max());
    std::vector<AreaEdge> m_areaEdges;
    bool m_areaEdgesCollected = false;  // m_areaEdges holds this call's edges

    // The area edges of a drawing by area that delivers its rows over several calls (the bands of
    // a larger drawing), kept from its first call to its last, so that each later call draws its
    // rows from them rather than building and collecting the drawing's edges again. A call is of
    // the same drawing when it has the same points, transform, clip and rules. (The key and its
    // making are open to the tests.)
protected:
    struct AreaInputKey {
        uint64_t hash[2] = {0, 0};  // of the polygon's contours: their counts, points and types
        DWORD points = 0;
        KvRect bounds{0, 0, -1, -1};
        LONG fillRule = 0;
        BYTE uncovered = 0;
        bool transformed = false;
#if KV_HAVE_MATRIX_LIST
        KvMatrixList transform;
#endif
        std::vector<KvRect> clip;
        bool operator==(const AreaInputKey& other) const;
    };
    struct KeptAreaDrawing {
        AreaInputKey key;
        std::vector<AreaEdge> edges;
    };
    // What the kept area edges may hold at most (the longest unused go first).
    static constexpr size_t kKeptAreaBytes = size_t{256} << 20;
    // False for an input that cannot be told apart from another by its key (then nothing is kept).
    bool MakeAreaInputKey(const KvPolygonRenderRequest& request, const KvRect* clipRects, DWORD clipCount,
                          LONG fillRule, AreaInputKey& key) const;

private:
    void KeepAreaEdges(AreaInputKey&& key);
    // By the bytes their area edges take.
    KvKeptAnswers<KeptAreaDrawing> m_keptAreas{kKeptAreaBytes};
    std::vector<LONG> m_edgeBefore;
    // The bounds' rows: the changes of their active lines' count, and their vertices.
    std::vector<int64_t> m_boundActiveSteps;
    std::vector<uint32_t> m_boundVertices;
    // SweepWorkOverlapBound's rows: their columns' starts and coverage.
    std::vector<uint32_t> m_boundCells;
    // Makes SweepWorkBound's rows and m_edgeBefore; false where an edge going up has no edge
    // before it. The rows' arrays are released when a tall drawing left them large.
    bool MakeBoundRows(const KvRect* clipRects, DWORD clipCount);
    void ReleaseBoundRows();
    // The two bounds over the rows MakeBoundRows made for the drawing.
    uint64_t RowsBoundOfMadeRows(uint64_t limit) const;
    uint64_t OverlapBoundOfMadeRows(uint64_t limit, const KvRect* clipRects, DWORD clipCount);
    // The decisions of the last banded drawings, so that each band of one drawing is drawn alike
    // without working the bound out again: the last 16, the oldest going first.
    struct AreaDecision {
        SweepKey key;
        bool area = false;
    };
    KvKeptAnswers<AreaDecision> m_areaDecisions{16};
    // The answers of the last estimates by their input and limit, so that a drawing that comes
    // back (the same text drawn again) is not estimated again: the count's (SweepWorkPast), or
    // the bound's alone where that was within the limit.
    struct CountedDrawing {
        AreaInputKey key;
        uint64_t limit = 0;
        bool area = false;
        bool counted = false;  // SweepWorkPast gave the answer
    };
    // The last 16; the oldest of the bound's answers alone goes first, a count costing far more
    // to work out again.
    KvKeptAnswers<CountedDrawing> m_countedDrawings{16};
    AreaInputKey m_areaInputProbe;  // the key of the drawing being estimated

    // A row finished by area. Its sums are in units of 1/65536 of a pixel's area, each kept as the
    // difference from the pixel on its left (index x - bounds.left), so that an edge adds to the
    // pixels it crosses and to the one after them only; they add modulo 2^32, which keeps every
    // sum of up to 32768 windings over a pixel and the parity of any.
    void AddAreaEdge(int32_t* steps, double top, double bottom, int32_t units);
    // A row's sums from `steps` under the fill rule, `full` units a whole pixel and `weight` its
    // full coverage, added to the cells over the stretches [clip[2i], clip[2i + 1]), which become
    // the row's runs; only the part of the stretches from `lo` to `hi` goes out when `trim` is set.
    void AddAreaRow(const int32_t* steps, int64_t full, int64_t weight, LONG fillRule, LONG lo, LONG hi, bool trim);
    std::vector<int32_t> m_areaSteps;
    std::vector<LONG> m_areaClip;  // the x of the clip's edges in the row
    bool m_areaRowOpen = false;
    int32_t m_areaTop = 0;  // where the area part starts below the row's top, in units

    BYTE* m_coverage = nullptr;  // the delivered coverage bytes, indexed by absolute x
    std::vector<BYTE> m_rowBuffer;
    KvCoverageCell* m_cells = nullptr;  // the row's sums, indexed by absolute x
    std::vector<KvCoverageCell> m_cellBuffer;
    // The interior weights the bands of a cut row add, each kept as the difference from the cell
    // on its left (indexed by absolute x), so that a band adds an interior at its two ends only;
    // they are summed into the cells once, when the row is delivered (FoldInterior). The cells
    // add modulo 65536, so the sums are the same in any order. The steps lie within the row's
    // written part and the cell after it.
    KvCoverageCell* m_interior = nullptr;
    std::vector<KvCoverageCell> m_interiorBuffer;
    bool m_interiorSteps = false;  // a band of the row may have written steps
    bool m_stepInteriors = false;  // this call's cut rows add their interiors as steps
    uint32_t m_uncheckedFrom = 0;  // BandWalk's, for this call's row buffer
    uint64_t m_uncheckedWidth = 0;
    LONG m_rowMin = 0, m_rowMax = 0;  // absolute x range the row buffer holds
    // Row buffer offsets that may be non-zero, those the row's bands wrote from its last band on.
    size_t m_writtenBegin = 0, m_writtenEnd = 0;
    // The pixels, in absolute x, that the bands of the row before its last wrote (a range whose
    // low end is not below its high end when they wrote none): each band's walk goes on from
    // them, and the row's last band marks them written with its own (MarkBandsWritten).
    LONG m_bandsWrittenLo = std::numeric_limits<LONG>::max();
    LONG m_bandsWrittenHi = std::numeric_limits<LONG>::min();
    // Whether the row's bytes are cleared with its cells (a masked call), and how many bytes from
    // kRowMargin on the calls without a mask may have left since the last masked call.
    bool m_clearBytes = false;
    size_t m_staleBytes = 0;
    float m_weightCarry = 0.0f;       // rounding error carried to the next band of the row
    LONG m_weightSum = 0;           // weight the row's bands have taken so far
    BYTE m_insidePolygon = 0, m_insideClip = 0;
    LONG m_prevRight = 0;  // end of the pixels of the last edge visited
    LONG m_rowY = 0;
    LONG m_openRun = kNoOpenRun;  // the run whose end the next closing edge sets
    DWORD m_renderEdgeCount = 0;  // edges of the render call, which bound the runs of a band
    KvGfxSpan m_noRun{};          // what a closing edge with no open run closes
    std::vector<KvRect> m_boundsRegion;
    const KvPolygonCoverageMask* m_mask = nullptr;
};
