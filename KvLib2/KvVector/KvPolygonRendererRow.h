// The coverage row's steps that the render call, the sweep's bands and the drawing by area share
// (KvPolygonRenderer.cpp, KvPolygonRendererBands.cpp, KvPolygonRendererArea.cpp), inline in each:
// the cells' sums, the written part and its clearing, and a finished row's delivery.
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

// The coverage bytes of cells from .. to - 1: each cell read as a signed sum and held to 0..255.
// The last step of eight may reach up to seven cells past `to`, into the row or its slack: their
// bytes get what a delivery gives them (0 for the cells outside the written part, which are 0).
inline void SaturateCells(BYTE* out, const KvCoverageCell* cells, LONG from, LONG to)
{
    for (LONG x = from; x < to; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + x));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, v));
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

// A band pushes at most two runs per edge it visits, so room for two per edge of the render
// call, made once per band, lets the visit push without checking.
inline void KvPolygonRenderer::ReserveRuns()
{
    const size_t needed = static_cast<size_t>(m_spanCount) + 2 * static_cast<size_t>(std::max<DWORD>(m_renderEdgeCount, 1));
    if (m_spans.size() < needed)
        m_spans.resize(needed);
}

// The finished row: its runs held to the bounds, and its coverage runs given their bytes from the
// cells (the whole run, or only its written part when the bytes are kept clear); answers false
// for a row outside the bounds, which is not delivered.
//
// Every run of a sound polygon lies between the clip's edges. Coordinates near the float limits
// (edges of slopes past 1e30, x beyond 2^24) can leave the active list out of order, and then a run
// may reach far past the coverage row and its consumer read and write out of bounds. The bytes
// outside the written part stay 0, as the cells there are.
inline bool KvPolygonRenderer::DeliverCoverage()
{
    if (m_rowY < m_bounds.top || m_rowY >= m_bounds.bottom || m_rowY < m_deliverRows.top ||
        m_rowY >= m_deliverRows.bottom)
        return false;
    const LONG left = m_bounds.left, right = m_bounds.right;
    KvGfxSpan* spans = m_spans.data();
    if (!m_clearBytes) {
        for (DWORD i = 0; i < m_spanCount; ++i) {
            KvGfxSpan& run = spans[i];
            if (run.x0 < left || run.x1 > right || run.x1 < run.x0) {
                run.x0 = std::clamp(run.x0, left, right);
                run.x1 = std::clamp(run.x1, run.x0, right);
            }
            if (run.kind == KV_SPAN_COVERAGE)
                kv_polygon_row::SaturateCells(m_coverage, m_cells, run.x0, run.x1);
        }
        return true;
    }
    const bool written = m_writtenBegin < m_writtenEnd;
    const LONG lo = m_rowMin + static_cast<LONG>(m_writtenBegin), hi = m_rowMin + static_cast<LONG>(m_writtenEnd);
    for (DWORD i = 0; i < m_spanCount; ++i) {
        KvGfxSpan& run = spans[i];
        if (run.x0 < left || run.x1 > right || run.x1 < run.x0) {
            run.x0 = std::clamp(run.x0, left, right);
            run.x1 = std::clamp(run.x1, run.x0, right);
        }
        if (run.kind != KV_SPAN_COVERAGE || !written)
            continue;
        const LONG from = std::max(run.x0, lo), to = std::min(run.x1, hi);
        if (from < to)
            kv_polygon_row::SaturateCells(m_coverage, m_cells, from, to);
    }
    return true;
}

// DeliverRow, inline in the sweep's band loop.
inline void KvPolygonRenderer::DeliverSweptRow(BandContext* ctx)
{
    // A row with no interior steps (most of a small drawing's rows) passes the fold without a call.
    if (m_interiorSteps)
        FoldInterior();
    if (!DeliverCoverage())
        return;
    if (m_mask) {
        DeliverMaskedRow(ctx, m_rowY);
    } else if (m_spanCount > 0) {
        KvGfxScanLine line{m_coverage, m_rowY, m_spans.data(), static_cast<LONG>(m_spanCount)};
        ctx->callback(ctx->context, &line);
    }
}
