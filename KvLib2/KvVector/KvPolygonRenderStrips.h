// Inner approximation of a polygon by horizontal strips of fixed height: for every strip and every
// inside stretch, the widest rectangle that stays inside the polygon over the whole strip height.
#pragma once

#include "KvVector/KvPolygonRenderBase.h"

class IKvPolygon;

// The surface library gives it its region interface (KvGfxPolygonRenderStrips): regions are built
// there, above this library.
class KvPolygonRenderStrips : public KvPolygonRenderBase {
public:
    KvPolygonRenderStrips();

    // The same strips as rectangles appended to `output` (the region's rectangles, one per strip and
    // stretch); true when `output` holds any afterwards.
    bool RenderStripRects(IKvPolygon* polygon, const KvMatrixList* transform, std::vector<KvRect>& output,
                          LONG minimumWidth, LONG stripHeight, BYTE nonZeroWinding);

    bool ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                     KvPolygonBandContext* context) override;
    void EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                  KvPolygonBandContext* context) override;

    struct StripEntry {
        LONG x0, x1;
        LONG leftChain, rightChain;
        BYTE active;
    };
    struct BandContext : KvPolygonBandContext {
        std::vector<KvRect>* output;
    };

private:
    StripEntry Range(const KvPolygonEdge* left, const KvPolygonEdge* right, float t0, float t1) const;
    StripEntry* Merge(const StripEntry& range, bool first);

    std::vector<StripEntry> m_table;
    LONG m_stripTop = 0, m_stripBottom = 0;
    float m_bandY = 0;
    BYTE m_firstStrip = 1, m_stripEmitted = 0;
    BYTE m_insidePolygon = 0, m_insideClip = 0, m_prevInsidePolygon = 0, m_prevInsideClip = 0;
    LONG m_minimumWidth = 0;
    KvPolygonEdge* m_leftEdge = nullptr;
};
