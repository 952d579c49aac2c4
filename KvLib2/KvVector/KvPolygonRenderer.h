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
        float scale;
        LONG fullWeight;
        float bandWeight;
        LONG bandWeightInt;
    };

private:
    void AddPartialCoverage(const KvPolygonEdge* e, float h, float dx, LONG xl, LONG xr, float xs, bool entering,
                            float scale);
    void AddInterior(LONG from, LONG to, LONG weight);
    void DeliverMaskedRow(BandContext* ctx, LONG y);

    BYTE* m_coverage = nullptr;  // indexed by absolute x
    std::vector<BYTE> m_rowBuffer;
    LONG m_rowMin = 0, m_rowMax = 0;  // absolute x range the row buffer holds
    float m_weightCarry = 0.0f;
    LONG m_weightSum = 0;
    BYTE m_insidePolygon = 0, m_insideClip = 0;
    BYTE m_prevInsidePolygon = 0, m_prevInsideClip = 0;
    BYTE m_insideBoth = 0;
    LONG m_prevRight = 0;
    LONG m_rowY = 0;
    LONG m_currentSpan = -1;  // index of the run whose end is still open
    std::vector<KvRect> m_boundsRegion;
    const KvPolygonCoverageMask* m_mask = nullptr;
};
