// What a run's last rendering used: the glyph matrix, the fractional pen position and the
// underline length. A run renders its mask again only when one of them changed.
#pragma once

#include "KvUtil2/KvRect.h"

struct KvTextRenderInfo {
    KvTextRenderInfo() { Reset(); }

    void Reset();
    // True when the 32 bytes of the matrix differ.
    bool MatrixChanged(const double matrix[4]) const;
    bool PositionChanged(const KvFloatPoint& position) const { return position != m_position; }
    // A length that is not a number always counts as a change.
    bool LengthChanged(float length) const { return !(length == m_length); }

    double m_matrix[4];
    KvFloatPoint m_position;
    float m_length;
};
