/*
 * Grows one rectangle to cover each added area; the first addition after a clear replaces the old
 * values instead.
 */
#include "KvText/KvInvalidRect.h"

#include <algorithm>

void KvInvalidRect::AddRect(const KvFloatRect& rect)
{
    if (!m_valid) {
        m_rect = rect;
    } else {
        m_rect.left = std::min(m_rect.left, rect.left);
        m_rect.top = std::min(m_rect.top, rect.top);
        m_rect.right = std::max(m_rect.right, rect.right);
        m_rect.bottom = std::max(m_rect.bottom, rect.bottom);
    }
    m_valid = true;
}
