// The pen stroking engine: walks every contour of a polygon and calls, through the routines chosen
// by the style flags and the join kind, one stroke routine per segment, per curve and per corner;
// the output polygon collects the pieces whose union is the stroke.
#pragma once

#include <vector>

#include "KvApp/KvRandomNumberManager.h"
#include "KvVector/KvVectorPenItem.h"
#include "KvVector/KvVectorStroke.h"

class KvVectorPenStyle;

// What a stroke reads of the pen settings and their style.
struct KvVDPStrokeSettings {
    float width = 1.0f;
    int joinKind = 2;  // 0 none, 1 bevel, 2 round, 3 miter; others stroke as the default, round
    float joinExtent = 0.0f;
    bool hasStyle = false;
    int styleFlags = 1;           // 1 solid, 4 square dashes, 0x14 round dashes
    std::vector<float> pattern;   // signed lengths: positive dashes, the others gaps
    float patternOffset = 0.0f;
    int patternUnits = 0;         // 0 drawing units, 1 multiples of the width
    float rawPatternOffset = 0.0f;  // as the style holds it: the nib cosine and random key
    // The style's items, alive as long as the style: the item stamped along the path and the
    // cap shapes stamped at the ends (cap flags 0x1, 0x2) and inner vertices (0x10, 0x20, 0x40).
    IKvVectorPenItem* item = nullptr;
    IKvVectorPenItem* capItem = nullptr;
    int capFlags = 0;
    float penScale = 1.0f;
    const KvVectorPenStyle* style = nullptr;
};

constexpr int KV_JOIN_DEFAULT = 2;

class KvVectorDrawPen {
public:
    KvVectorDrawPen();
    KvVectorDrawPen(const KvVectorDrawPen&) = delete;
    KvVectorDrawPen& operator=(const KvVectorDrawPen&) = delete;

    void SetScale(const float& scale) { m_info.curveScale = scale; }
    void Stroke(IKvPolygon* out, IKvPolygon* in, const KvVDPStrokeSettings& settings);

    const KvVDPLineInfo& GetLineInfo() const { return m_info; }

private:
    void SelectJoin(int joinKind);
    void SelectRoutines(const KvVDPStrokeSettings& settings);
    // The pattern in drawing units with the phase brought into one period; false when the
    // pattern cannot advance the walk (no entries, only zeros, or lengths that are not numbers).
    bool PreparePattern(const KvVDPStrokeSettings& settings);
    void ContourWalk(IKvPolygon* out, const float* x, const float* y, const BYTE* types, DWORD n);

    // The round nib of style flags 2: a circle of the half width, rebuilt when the width changes.
    void PrepareNib(IKvPolygon* out);
    // The style's items aim at the output, sized to the pen: the stamped item and the cap shapes.
    void PrepareItems(IKvPolygon* out, const KvVDPStrokeSettings& settings);
    void StampCap(const float* x, const float* y, DWORD i, DWORD n, int mode);

    KvVDPLineState m_state;
    KvVDPLineInfo m_info;
    KvInterfacePtr<IKvVectorPenItem> m_nib;
    float m_nibWidth = 0.0f;
    IKvVectorPenItem* m_capItem = nullptr;
    int m_capFlags = 0;
    KvInterfacePtr<KvRandomNumberManager> m_random;
    std::vector<float> m_bufferX, m_bufferY;
    KvVDPPointBuffer m_buffer;
    std::vector<float> m_scaledPattern;
};
