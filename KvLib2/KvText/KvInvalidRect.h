// The invalid area that a document, a paragraph and a line each gather until they are next
// drawn: one rectangle that grows to cover every addition.
#pragma once

#include "KvUtil2/KvRect.h"

class KvInvalidRect {
public:
    KvInvalidRect() : m_valid(false) {}
    virtual ~KvInvalidRect() = default;

    virtual void AddRect(const KvFloatRect& rect);
    // The rectangle keeps its values; only the valid flag goes.
    void ClearInvalidRect() { m_valid = false; }
    bool GetInvalidRect(KvFloatRect* out) const
    {
        if (out)
            *out = m_rect;
        return m_valid;
    }

private:
    KvFloatRect m_rect;
    bool m_valid;
};
