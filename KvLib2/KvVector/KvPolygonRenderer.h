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
// Coverage bytes add modulo 256; where the two edges of a thin stretch share pixels the interior
// weight is taken off once so that the sum is the area between them.
#pragma once

#include "KvVector/KvPolygonRenderBase.h"

class IKvPolygon;

// An 8-bit mask placed over the target: mask[x] for pixel (x, y) is at
// bits + (y - rect.top) * pitch + (x - rect.left), where rect is the mask's rectangle already
// moved by the caller's offset.
struct KvPolygonCoverageMask {
    const BYTE* bits;
    LONG pitch;
    KvRect rect;
};

// The converter speaks only in its own terms: the clip comes as rectangles and the mask as a view
// of its bytes. The surface library above turns its draw parameters, clip regions and locked
// planes into these at the call (KvGfxPolygonRenderer).
class KvPolygonRenderer : public KvPolygonRenderBase {
public:
    KvPolygonRenderer();
    ~KvPolygonRenderer() override = default;

    // Fills the polygon with the clip given as rectangles (one per region span; bounds = their
    // union) or, with none, the polygon's covering rectangle; and an optional mask already placed.
    void RenderClipped(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon,
                       const KvMatrixList* transform, const KvRect* clipRects, DWORD clipCount,
                       BYTE nonZeroWinding, BYTE deliverUncovered, const KvPolygonCoverageMask* mask = nullptr);
    // Sends the mask rows themselves over the clip rectangles as coverage runs (inverted on request).
    void RenderMaskSections(KvGfxSpanCallback callback, void* context, const KvPolygonCoverageMask& mask,
                            const KvRect* clipRects, DWORD clipCount, BYTE invert);

    bool ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                     KvPolygonBandContext* context) override;
    void EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                  KvPolygonBandContext* context) override;

    struct BandContext : KvPolygonBandContext {
        void* context;
        KvGfxSpanCallback callback;
        float scale;       // coverage of a whole pixel over a whole row
        LONG fullWeight;   // the weight of a whole row, which its bands share
        LONG bandWeight;   // this band's share
    };

private:
    // What one edge does to the sweep: the boundary it crosses (the polygon's or the clip's), the
    // direction, and whether the sweep is inside the other boundary meanwhile (Cross numbers them
    // by those three answers). Only an edge crossed inside the other boundary bounds the painted
    // area, which is inside both.
    enum class Crossing : BYTE {
        PolygonEnteredOutsideClip,
        PolygonLeftOutsideClip,
        PolygonEnteredInsideClip,
        PolygonLeftInsideClip,
        ClipEnteredOutsidePolygon,
        ClipLeftOutsidePolygon,
        ClipEnteredInsidePolygon,
        ClipLeftInsidePolygon,
    };
    static bool Enters(Crossing c)
    {
        return c == Crossing::PolygonEnteredInsideClip || c == Crossing::ClipEnteredInsidePolygon;
    }
    static bool Leaves(Crossing c)
    {
        return c == Crossing::PolygonLeftInsideClip || c == Crossing::ClipLeftInsidePolygon;
    }
    // The pixels an edge touches in one band: its horizontal run, its ends and the pixel range.
    struct EdgePixels {
        float dx;
        float leftEnd, rightEnd;
        LONG first, end;  // pixels first .. end - 1
    };
    static constexpr LONG kNoOpenRun = -1;

    LONG TakeBandWeight(LONG kind, float bandHeight, const BandContext& ctx);
    Crossing Cross(const KvPolygonEdge& edge);
    static EdgePixels PixelsTouched(const KvPolygonEdge& edge, float bandHeight);
    void AddPartialCoverage(const KvPolygonEdge& edge, float bandHeight, const EdgePixels& pixels, bool entering,
                            float scale);
    void MarkWritten(LONG from, LONG to);
    void ClearRow();
    void AddInterior(LONG from, LONG to, LONG weight);
    void AddBandInterior(LONG leavingLeft, LONG weight);
    void AddRuns(Crossing crossing, LONG left, LONG right, bool wholeRow);
    void OpenRun(LONG x, LONG kind);
    void CloseRun(LONG x);
    void DeliverMaskedRow(BandContext* ctx, LONG y);

    BYTE* m_coverage = nullptr;  // indexed by absolute x
    std::vector<BYTE> m_rowBuffer;
    LONG m_rowMin = 0, m_rowMax = 0;  // absolute x range the row buffer holds
    size_t m_writtenBegin = 0, m_writtenEnd = 0;  // row buffer offsets that may be non-zero
    float m_weightCarry = 0.0f;       // rounding error carried to the next band of the row
    LONG m_weightSum = 0;           // weight the row's bands have taken so far
    BYTE m_insidePolygon = 0, m_insideClip = 0;
    LONG m_prevRight = 0;  // end of the pixels of the last edge visited
    LONG m_rowY = 0;
    LONG m_openRun = kNoOpenRun;  // the run whose end the next closing edge sets
    std::vector<KvRect> m_boundsRegion;
    const KvPolygonCoverageMask* m_mask = nullptr;
};
