#include "KvText/KvTextRenderInfo.h"

#include <cstring>

void KvTextRenderInfo::Reset()
{
    std::memset(m_matrix, 0, sizeof m_matrix);
    m_position.Set(0, 0);
    m_length = 0;
}

bool KvTextRenderInfo::MatrixChanged(const double matrix[4]) const
{
    return std::memcmp(matrix, m_matrix, sizeof m_matrix) != 0;
}
