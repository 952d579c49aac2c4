/*
 * Resets, compares and stores the inputs of a run's last rendering; the matrix is treated as raw
 * bytes, so 0.0 and -0.0 differ while a NaN with identical bits compares equal.
 */
#include "KvText/KvTextRenderInfo.h"

#include <cstring>

KvTextRenderInfo& KvTextRenderInfo::Reset()
{
    std::memset(m_matrix, 0, sizeof m_matrix);
    m_offset.Set(0, 0);
    m_width = 0;
    return *this;
}

bool KvTextRenderInfo::operator!=(const KvTextRenderInfo& other) const
{
    return WidthDiffers(other.m_width) || OffsetDiffers(other.m_offset) || MatrixDiffers(other.m_matrix);
}

bool KvTextRenderInfo::MatrixDiffers(const double matrix[4]) const
{
    return std::memcmp(matrix, m_matrix, sizeof m_matrix) != 0;
}

void KvTextRenderInfo::SetMatrix(const double matrix[4])
{
    std::memcpy(m_matrix, matrix, sizeof m_matrix);
}
