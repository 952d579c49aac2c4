// The coverage row's steps that the sweep and the drawing by area share
// (KvPolygonRenderer.cpp, KvPolygonRendererArea.cpp), inline in both.
#pragma once

#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace kv_polygon_row {

// Coverage adds in 16 bits, modulo 65536: the edges of one pixel may take it past 255 and back
// on the way (an entering and a leaving edge that share it add their areas and the band's weight
// is taken off once), and only the sum is a coverage. Each edge's share is rounded on its own, so
// the sum of a pixel that pieces abutting there cover whole may come out at 256 or -1; the row is
// handed out saturated to 0..255 (DeliverCoverage), where bytes that wrapped would have turned a
// full pixel empty and an empty one full.
inline void AddCoverage(KvCoverageCell* at, LONG value)
{
    *at = static_cast<KvCoverageCell>(*at + static_cast<KvCoverageCell>(value));
}

// Zeroes n bytes; a small range in sixteen-byte steps that may reach fifteen bytes past the end,
// into bytes that are already 0 (the row's slack or its unwritten part).
inline void ClearBytes(void* p, size_t n)
{
    if (n > 256) {
        std::memset(p, 0, n);
        return;
    }
    BYTE* b = static_cast<BYTE*>(p);
    for (size_t i = 0; i < n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), _mm_setzero_si128());
        // The step is kept from the optimizer, which would otherwise make the loop a string store
        // whose set-up costs more than the few stores of a small drawing's row.
        asm("" : "+r"(i));
    }
}

}  // namespace kv_polygon_row

// Only the part of the coverage row written since the last clear is cleared: the row reaches
// far beyond the bounds, and clearing all of it cost more than a small glyph's whole row.
inline void KvPolygonRenderer::MarkWritten(LONG from, LONG to)
{
    from = std::max(from, m_rowMin);
    to = std::min(to, m_rowMax);
    if (from >= to)
        return;
    const size_t lo = static_cast<size_t>(from - m_rowMin), hi = static_cast<size_t>(to - m_rowMin);
    if (m_writtenBegin >= m_writtenEnd) {
        m_writtenBegin = lo;
        m_writtenEnd = hi;
    } else {
        m_writtenBegin = std::min(m_writtenBegin, lo);
        m_writtenEnd = std::max(m_writtenEnd, hi);
    }
}

// The bands that wrote them are cut rows' bands, whose interiors are steps in a call that adds
// them so.
inline void KvPolygonRenderer::MarkBandsWritten()
{
    if (m_bandsWrittenLo < m_bandsWrittenHi) {
        MarkWritten(m_bandsWrittenLo, m_bandsWrittenHi);
        m_interiorSteps = m_interiorSteps || m_stepInteriors;
    }
    m_bandsWrittenLo = std::numeric_limits<LONG>::max();
    m_bandsWrittenHi = std::numeric_limits<LONG>::min();
}

inline void KvPolygonRenderer::ClearRow(bool bytesToo)
{
    if (m_writtenBegin < m_writtenEnd) {
        if (bytesToo)
            kv_polygon_row::ClearBytes(m_rowBuffer.data() + m_writtenBegin, m_writtenEnd - m_writtenBegin);
        kv_polygon_row::ClearBytes(m_cellBuffer.data() + m_writtenBegin, (m_writtenEnd - m_writtenBegin) * sizeof(KvCoverageCell));
        // Steps a row left unfolded (one not delivered) go with it.
        if (m_interiorSteps)
            std::memset(m_interiorBuffer.data() + m_writtenBegin, 0,
                        (m_writtenEnd - m_writtenBegin + 1) * sizeof(KvCoverageCell));
    }
    m_interiorSteps = false;
    m_writtenBegin = m_writtenEnd = 0;
}
