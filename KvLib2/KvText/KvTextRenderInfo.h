// What a run's last rendering used: the glyph matrix, the fractional pen position and the
// underline length. A run renders its mask again only when one of them changed.
#pragma once

#include "KvUtil2/KvRect.h"

class KvTextRenderInfo {
public:
    KvTextRenderInfo() { Reset(); }
    virtual ~KvTextRenderInfo() = default;

    // Matrix, offset and underline length all zero.
    KvTextRenderInfo& Reset();
    // True when the underline lengths differ (a length that is not a number always does), or the
    // offsets differ, or the 32 bytes of the matrices differ.
    bool operator!=(const KvTextRenderInfo& other) const;

    bool OffsetDiffers(const KvFloatPoint& offset) const { return offset != m_offset; }
    // A length that is not a number always counts as different.
    bool WidthDiffers(float width) const { return !(width == m_width); }
    // True when the 32 bytes of the matrix differ.
    bool MatrixDiffers(const double matrix[4]) const;

    void SetMatrix(const double matrix[4]);
    KvTextRenderInfo& SetOffset(const KvFloatPoint& offset)
    {
        m_offset = offset;
        return *this;
    }
    void SetWidth(float width) { m_width = width; }

    const double* GetMatrix() const { return m_matrix; }
    const KvFloatPoint& GetOffset() const { return m_offset; }
    float GetWidth() const { return m_width; }

private:
    double m_matrix[4];
    KvFloatPoint m_offset;
    float m_width;
};
