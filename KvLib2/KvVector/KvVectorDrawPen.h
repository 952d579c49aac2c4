// The pen stroking engine: walks every contour of a polygon and calls, through the routines chosen
// by the style flags and the join kind, one stroke routine per segment, per curve and per corner;
// the output polygon collects the pieces whose union is the stroke.
#pragma once

#include <vector>

#include "KvVector/KvVectorStroke.h"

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

    KvVDPLineState m_state;
    KvVDPLineInfo m_info;
    std::vector<float> m_bufferX, m_bufferY;
    KvVDPPointBuffer m_buffer;
    std::vector<float> m_scaledPattern;
};
