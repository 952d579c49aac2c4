// The drawing by area (see KvPolygonRenderer.h): the estimate of the sweep's work that chooses
// it, a whole drawing's rows in strips, and the rows the sweep's crossing guard finishes by area.
#include "KvVector/KvPolygonRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRendererRow.h"
#include "KvVector/KvPolygonRendererShares.h"

using namespace kv_polygon_row;
using kv_area_shares::kAreaUnits;

namespace {

// Where y lies below the top of its row, in area units, held to the row.
inline int32_t AreaUnitsBelow(double y, LONG row)
{
    const double below = (y - row) * kAreaUnits;
    if (!(below > 0.0))
        return 0;
    return below >= kAreaUnits ? kAreaUnits : _mm_cvtsd_si32(_mm_set_sd(below));
}

// v held to lo .. hi (NaN to lo) as a row or column number.
inline LONG HeldTo(double v, LONG lo, LONG hi)
{
    if (!(v > lo))
        return lo;
    return v < hi ? static_cast<LONG>(v) : hi;
}

// HeldTo(std::floor(y), lo, hi) (Up false) and HeldTo(std::ceil(y), lo, hi) (Up true) for a
// finite y, without the library's rounding calls; loD and hiD are lo and hi as doubles, worked
// out once by a caller that rounds many values to the same bounds.
template <bool Up>
inline LONG RoundedHeldTo(double y, LONG lo, LONG hi, double loD, double hiD)
{
    if (!(y > loD))
        return lo;
    if (!(y < hiD))
        return hi;
    const LONG t = static_cast<LONG>(y);
    return Up ? t + (y > t ? 1 : 0) : t - (y < t ? 1 : 0);
}

}  // namespace

bool KvPolygonRenderer::CollectAreaEdges(std::vector<AreaEdge>& out, LONG rowTop, LONG rowBottom)
{
    const DWORD n = m_edgeCount;
    // An edge whose y falls along the path has its lower end where the edge before it ends.
    m_edgeBefore.assign(n, -1);
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        if (e.tag == 0 && e.next >= 0 && static_cast<DWORD>(e.next) < n)
            m_edgeBefore[static_cast<size_t>(e.next)] = static_cast<LONG>(i);
    }
    out.clear();
    const float above = static_cast<float>(rowBottom), below = static_cast<float>(rowTop);
    // The edges are counted first and then written, so that the list holds no more room than
    // they take.
    size_t count = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (count > out.capacity())
                out.reserve(count);
        }
        for (DWORD i = 0; i < n; ++i) {
            const KvPolygonEdge& e = m_edges[i];
            if (e.tag != 0 || e.horizontal)
                continue;
            float bottom = e.endY;
            if (e.direction < 0) {
                const LONG before = m_edgeBefore[i];
                if (before < 0)
                    return false;
                bottom = m_edges[static_cast<size_t>(before)].endY;
            }
            // An edge adds to the rows from the floor of its top to the ceiling of its bottom.
            if (!(bottom > e.topY) || !(e.topY < above) || !(bottom > below))
                continue;
            if (pass == 0)
                ++count;
            else
                out.push_back({e.topY, bottom, e.x, e.slope, e.direction < 0 ? -1 : 1});
        }
    }
    std::sort(out.begin(), out.end(), [](const AreaEdge& a, const AreaEdge& b) { return a.top < b.top; });
    return true;
}

// The sweep visits a row's active edges once per band: once for the row, as a drawing by area
// visits each of them once too, and again after each vertex in the row and each crossing of two
// of its edges. Those further visits are the work counted. The active edges of each row and its
// vertices are counted from the edges' ends. A row's crossings are counted as the pairs of its
// edges (and the clip's sides) that change order between the row's top and its bottom, an edge
// that starts or ends inside the row taken as upright above or below its end: sorted by their x at
// the row's bottom from their order at its top, each pair an edge passes is one. The count stops
// as soon as the bound is passed.
bool KvPolygonRenderer::SweepWorkPast(uint64_t limit, const KvRect* clipRects, DWORD clipCount)
{
    const LONG top = m_bounds.top, bottom = m_bounds.bottom;
    // Rows beyond any image's are swept as they come.
    if (bottom <= top || m_edgeCount == 0 || static_cast<int64_t>(bottom) - top > (int64_t{1} << 22))
        return false;
    const double n = m_edgeCount + (m_sidesOut ? 4 : 0);  // clip sides set aside counted
    // At most every edge in a band per vertex and three per pair of edges (an edge taken as upright
    // past its ends can meet another three times).
    if (n * n + 1.5 * n * n * n <= static_cast<double>(limit))
        return false;
    // The polygon's edges (kept for a drawing by area) and the clip's sides, in order of their tops.
    if (!CollectAreaEdges(m_areaEdges))
        return false;
    m_areaEdgesCollected = true;
    std::vector<AreaEdge> sides;
    for (DWORD i = 0; i < clipCount; ++i) {
        const KvRect& r = clipRects[i];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        const float t = static_cast<float>(r.top), b = static_cast<float>(r.bottom);
        sides.push_back({t, b, static_cast<float>(r.left), 0.0f, 1});
        sides.push_back({t, b, static_cast<float>(r.right), 0.0f, 1});
    }
    std::stable_sort(sides.begin(), sides.end(), [](const AreaEdge& a, const AreaEdge& b) { return a.top < b.top; });
    // Line k is edge k, or past the edges the clip's side k - edges; byTop holds them in order.
    const size_t edges = m_areaEdges.size(), lineCount = edges + sides.size();
    auto line = [&](size_t k) -> const AreaEdge& { return k < edges ? m_areaEdges[k] : sides[k - edges]; };
    std::vector<uint32_t> byTop(lineCount);
    for (size_t i = 0, j = 0, k = 0; k < lineCount; ++k)
        byTop[k] = static_cast<uint32_t>(j >= sides.size() || (i < edges && !(sides[j].top < m_areaEdges[i].top))
                                             ? i++
                                             : edges + j++);
    const size_t count = static_cast<size_t>(bottom - top);
    std::vector<int64_t> activeSteps(count + 1, 0);
    std::vector<uint32_t> vertices(count, 0);
    for (size_t k = 0; k < lineCount; ++k) {
        const AreaEdge& l = line(k);
        const LONG r0 = HeldTo(std::floor(l.top), top, bottom), r1 = HeldTo(std::ceil(l.bottom), top, bottom);
        ++activeSteps[static_cast<size_t>(r0 - top)];
        --activeSteps[static_cast<size_t>(r1 - top)];
    }
    // Vertices above the first row are met in it; those below the last are never met.
    for (DWORD i = 0; i < m_edgeCount; ++i)
        if (m_edges[i].tag == 0 && !(m_edges[i].endY >= static_cast<float>(bottom)))
            ++vertices[static_cast<size_t>(HeldTo(std::floor(m_edges[i].endY), top, bottom - 1) - top)];
    for (DWORD i = 0; i < clipCount; ++i) {
        vertices[static_cast<size_t>(HeldTo(clipRects[i].top, top, bottom - 1) - top)] += 2;
        vertices[static_cast<size_t>(HeldTo(clipRects[i].bottom, top, bottom - 1) - top)] += 2;
    }
    uint64_t work = 0, mostActive = 0;
    int64_t active = 0;
    for (size_t r = 0; r < count; ++r) {
        active += activeSteps[r];
        const uint64_t a = static_cast<uint64_t>(std::max<int64_t>(active, 0));
        work += uint64_t{vertices[r]} * a;
        mostActive = std::max(mostActive, a);
        if (work > limit)
            return true;
    }
    const double pairs = 1.5 * static_cast<double>(lineCount) * static_cast<double>(lineCount);
    if (static_cast<double>(work) + pairs * static_cast<double>(mostActive) <= static_cast<double>(limit))
        return false;

    // The lines of the row in order of their x at its top, with those x.
    std::vector<uint32_t> order;
    std::vector<double> xs, below;
    size_t next = 0;
    for (LONG row = top; row < bottom; ++row) {
        const double y0 = row, y1 = row + 1.0;
        size_t kept = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if (line(order[i]).bottom > y0) {
                order[kept] = order[i];
                xs[kept++] = xs[i];
            }
        order.resize(kept);
        xs.resize(kept);
        for (; next < lineCount && line(byTop[next]).top < y1; ++next) {
            const AreaEdge& l = line(byTop[next]);
            if (!(l.bottom > y0))
                continue;
            const double x = l.x + static_cast<double>(l.slope) * (std::max(y0, static_cast<double>(l.top)) - l.top);
            const size_t at = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
            xs.insert(xs.begin() + static_cast<ptrdiff_t>(at), x);
            order.insert(order.begin() + static_cast<ptrdiff_t>(at), byTop[next]);
        }
        const uint64_t a = order.size();
        below.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            const AreaEdge& l = line(order[i]);
            below[i] = l.x + static_cast<double>(l.slope) * (std::min(y1, static_cast<double>(l.bottom)) - l.top);
        }
        // An insertion sort moves each line past the lines it crosses.
        for (size_t i = 1; i < below.size(); ++i) {
            const double x = below[i];
            const uint32_t line = order[i];
            size_t j = i;
            for (; j > 0 && below[j - 1] > x; --j) {
                below[j] = below[j - 1];
                order[j] = order[j - 1];
                work += a;
                if (work > limit)
                    return true;
            }
            below[j] = x;
            order[j] = line;
        }
        xs.swap(below);
    }
    return false;
}

bool KvPolygonRenderer::SweepWorkBoundAtOnce(uint64_t limit, uint64_t& bound) const
{
    const LONG top = m_bounds.top, bottom = m_bounds.bottom;
    // What SweepWorkPast answers at once: nothing to count.
    bound = 0;
    if (bottom <= top || m_edgeCount == 0 || static_cast<int64_t>(bottom) - top > (int64_t{1} << 22))
        return true;
    const double built = m_edgeCount + (m_sidesOut ? 4 : 0);  // clip sides set aside counted
    const double cubic = built * built + 1.5 * built * built * built;
    if (!(cubic <= static_cast<double>(limit)))
        return false;
    bound = static_cast<uint64_t>(cubic);
    return true;
}

// The rows' active lines and vertices as SweepWorkPast counts them, from the edge records: an
// edge whose y falls along the path has its lower end where the edge before it ends. False where
// an edge has no edge before it to end it (SweepWorkPast then collects no lines and answers that
// the drawing is swept). Both bounds read the arrays it leaves.
bool KvPolygonRenderer::MakeBoundRows(const KvRect* clipRects, DWORD clipCount)
{
    const LONG top = m_bounds.top, bottom = m_bounds.bottom;
    const DWORD n = m_edgeCount;
    m_edgeBefore.assign(n, -1);
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        if (e.tag == 0 && e.next >= 0 && static_cast<DWORD>(e.next) < n)
            m_edgeBefore[static_cast<size_t>(e.next)] = static_cast<LONG>(i);
    }
    // The rows' arrays are kept in the renderer from one drawing to the next, unless a tall one
    // left them large (see ReleaseBoundRows).
    const size_t count = static_cast<size_t>(bottom - top);
    m_boundActiveSteps.assign(count + 1, 0);
    m_boundVertices.assign(count, 0);
    int64_t* const activeSteps = m_boundActiveSteps.data();
    uint32_t* const vertices = m_boundVertices.data();
    const KvPolygonEdge* const edges = m_edges.data();
    const LONG* const edgeBefore = m_edgeBefore.data();
    // The bounds as the rounding compares them, converted once.
    const double topD = top, lastD = bottom - 1, bottomD = bottom;
    const float bottomF = static_cast<float>(bottom);
    auto floorRow = [&](float y, LONG hi, double hiD) {
        return static_cast<size_t>(RoundedHeldTo<false>(y, top, hi, topD, hiD) - top);
    };
    auto ceilRow = [&](float y) { return static_cast<size_t>(RoundedHeldTo<true>(y, top, bottom, topD, bottomD) - top); };
    auto addLine = [&](float lineTop, float lineBottom) {
        ++activeSteps[floorRow(lineTop, bottom, bottomD)];
        --activeSteps[ceilRow(lineBottom)];
    };
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = edges[i];
        if (e.tag != 0)
            continue;
        // Vertices above the first row are met in it; those below the last are never met.
        if (!(e.endY >= bottomF))
            ++vertices[floorRow(e.endY, bottom - 1, lastD)];
        if (e.horizontal)
            continue;
        float lineBottom = e.endY;
        if (e.direction < 0) {
            const LONG before = edgeBefore[i];
            if (before < 0)
                return false;
            lineBottom = edges[static_cast<size_t>(before)].endY;
        }
        if (lineBottom > e.topY)
            addLine(e.topY, lineBottom);
    }
    for (DWORD i = 0; i < clipCount; ++i) {
        const KvRect& r = clipRects[i];
        vertices[static_cast<size_t>(HeldTo(r.top, top, bottom - 1) - top)] += 2;
        vertices[static_cast<size_t>(HeldTo(r.bottom, top, bottom - 1) - top)] += 2;
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        addLine(static_cast<float>(r.top), static_cast<float>(r.bottom));
        addLine(static_cast<float>(r.top), static_cast<float>(r.bottom));
    }
    return true;
}

void KvPolygonRenderer::ReleaseBoundRows()
{
    if (m_boundActiveSteps.capacity() > (size_t{1} << 16)) {
        m_boundActiveSteps = std::vector<int64_t>();
        m_boundVertices = std::vector<uint32_t>();
    }
}

uint64_t KvPolygonRenderer::SweepWorkBound(uint64_t limit, const KvRect* clipRects, DWORD clipCount)
{
    uint64_t atOnce = 0;
    if (SweepWorkBoundAtOnce(limit, atOnce))
        return atOnce;
    const uint64_t bound = MakeBoundRows(clipRects, clipCount) ? RowsBoundOfMadeRows(limit) : 0;
    ReleaseBoundRows();
    return bound;
}

uint64_t KvPolygonRenderer::SweepWorkOverlapBound(uint64_t limit, const KvRect* clipRects, DWORD clipCount)
{
    uint64_t atOnce = 0;
    if (SweepWorkBoundAtOnce(limit, atOnce))
        return atOnce;
    const uint64_t bound = MakeBoundRows(clipRects, clipCount) ? OverlapBoundOfMadeRows(limit, clipRects, clipCount) : 0;
    ReleaseBoundRows();
    return bound;
}

void KvPolygonRenderer::SweepWorkBounds(uint64_t limit, const KvRect* clipRects, DWORD clipCount,
                                        uint64_t& rowsBound, uint64_t& overlapBound)
{
    if (SweepWorkBoundAtOnce(limit, rowsBound)) {
        overlapBound = rowsBound;
        return;
    }
    // Where an edge going up has no edge before it, SweepWorkPast collects no lines and answers
    // that the drawing is swept.
    rowsBound = overlapBound = 0;
    if (MakeBoundRows(clipRects, clipCount)) {
        rowsBound = overlapBound = RowsBoundOfMadeRows(limit);
        if (rowsBound > limit)
            overlapBound = OverlapBoundOfMadeRows(limit, clipRects, clipCount);
    }
    ReleaseBoundRows();
}

// A row's crossings are at most the pairs of its lines, so a row costs at most its lines times
// its vertices and pairs.
uint64_t KvPolygonRenderer::RowsBoundOfMadeRows(uint64_t limit) const
{
    const size_t count = static_cast<size_t>(m_bounds.bottom - m_bounds.top);
    const std::vector<int64_t>& activeSteps = m_boundActiveSteps;
    const std::vector<uint32_t>& vertices = m_boundVertices;
    double work = 0.0;
    int64_t active = 0;
    for (size_t r = 0; r < count; ++r) {
        active += activeSteps[r];
        const double a = static_cast<double>(std::max<int64_t>(active, 0));
        work += a * (static_cast<double>(vertices[r]) + a * (a - 1.0) / 2.0);
        if (work > static_cast<double>(limit))
            return limit + 1;
    }
    return static_cast<uint64_t>(work);
}

// A tighter bound on what SweepWorkPast counts, for drawings whose rows hold many lines that
// mostly keep apart (a stroke: its sides and joins lie side by side along the outline).
//
// The count's lines are the polygon's edges that are not horizontal, running from their top to
// the lower end as CollectAreaEdges finds it, and the two sides of each clip rectangle that is
// not empty; a row [y0, y0 + 1) holds those with top < y0 + 1 and bottom > y0, that is the rows
// from the floor of their top to the ceiling of their bottom held to the bounds, as the
// count's active lines. In the row a line lies, as the count takes it (upright above or below an
// end inside the row), at xt = x + slope * (max(y0, top) - top) at the row's top and at
// xb = x + slope * (min(y0 + 1, bottom) - top) at its bottom: the same expressions the count
// works out, so the same doubles. The count's order at a row's top is sorted by xt (the lines
// kept from the row above come in sorted by the same value, worked out there for the row's
// bottom, the new ones are placed by it), and it adds the row's lines for each pair that the
// sort by xb moves past each other: each pair i, j with xt_i <= xt_j and xb_i > xb_j. Then
// min(xt_i, xb_i) <= xt_j <= max(xt_j, xb_j) and min(xt_j, xb_j) <= xb_i <= max(xt_i, xb_i): the
// closed x ranges the two take in the row meet. So a row's crossings are at most the pairs of its
// lines whose ranges meet (and at most all its pairs), and the count's total at most the rows'
// lines times their vertices and those pairs. A NaN among the x would leave the count's order
// unsorted: a drawing with one is left to the count.
//
// The pairs are bounded by columns: the bounds' width cut into `cols` columns, an x held to
// them, f(x) its column (f never falls as x grows). Two lines whose ranges meet, i the one whose
// range starts right of (or where) the other's j does, have f(lo_j) <= f(lo_i) <= f(hi_j): j
// covers the column where i starts. So the pairs are at most the sum over the row's lines of the
// lines other than itself covering the column it starts in; the columns' coverage and starts
// are counted once for each line in each of its rows, and summed per row. Past `limit` it
// answers limit + 1.
uint64_t KvPolygonRenderer::OverlapBoundOfMadeRows(uint64_t limit, const KvRect* clipRects, DWORD clipCount)
{
    std::vector<uint32_t>& cells = m_boundCells;
    auto done = [&](uint64_t bound) {
        if (cells.capacity() > (size_t{1} << 18))
            cells = std::vector<uint32_t>();
        return bound;
    };
    const LONG top = m_bounds.top, bottom = m_bounds.bottom;
    const DWORD n = m_edgeCount;
    // The lines' count and the x they reach: the edges' x at their tops and the clip's sides (the
    // columns hold any x, those beyond as the first or the last).
    float xMin = INFINITY, xMax = -INFINITY;
    size_t lineCount = 0;
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        if (e.tag != 0)
            continue;
        lineCount += e.horizontal ? 0 : 1;
        xMin = std::min(xMin, e.x);
        xMax = std::max(xMax, e.x);
    }
    for (DWORD i = 0; i < clipCount; ++i) {
        const KvRect& r = clipRects[i];
        lineCount += 2;
        xMin = std::min(xMin, static_cast<float>(r.left));
        xMax = std::max(xMax, static_cast<float>(r.right));
    }
    const size_t count = static_cast<size_t>(bottom - top);
    const double left = xMin, reach = xMax > xMin && std::isfinite(xMax - xMin) ? xMax - left : 1.0;
    // Some four columns for each line in a row, at least one unit wide each.
    const size_t cols = static_cast<size_t>(std::clamp<double>(
        std::min(4.0 * static_cast<double>(lineCount) / static_cast<double>(count), std::ceil(reach)), 1.0, 4096.0));
    const size_t pitch = 2 * (cols + 1);  // a row's columns: their starts, then their coverage's steps
    cells.assign(count * pitch, 0);
    const double topD = top, bottomD = bottom;
    const double scale = static_cast<double>(cols) / reach, lastCol = static_cast<double>(cols - 1);
    // f never falls as x grows, so the column of the least of two x is the least of their columns.
    auto column = [&](double x) { return static_cast<size_t>(std::min(std::max((x - left) * scale, 0.0), lastCol)); };
    // A line whose ends, x or slope are no finite numbers leaves the drawing to the count: with all
    // four finite every x worked out is finite, and no NaN falls into the count's order. Each
    // line's four times 0 are summed, which stays 0 for finite numbers only.
    float finite = 0.0f;
    auto addLine = [&](float lineTop, float lineBottom, float x, float slope) {
        finite += (lineTop * 0.0f + lineBottom * 0.0f) + (x * 0.0f + slope * 0.0f);
        const LONG r0 = RoundedHeldTo<false>(lineTop, top, bottom, topD, bottomD);
        const LONG r1 = RoundedHeldTo<true>(lineBottom, top, bottom, topD, bottomD);
        if (!(r0 < r1) || !(finite == 0.0f))
            return;
        // A row's x at its bottom is the next row's at its top: both are x + slope * (y - top) at
        // the same y, and so is its column. The rows' bottoms y are whole numbers, stepped by 1
        // exactly.
        const double t = lineTop, b = lineBottom, x0 = x, dx = slope;
        size_t columnAbove = column(x0 + dx * (std::max(static_cast<double>(r0), t) - t));
        double y1 = r0 + 1.0;
        uint32_t* rowCells = cells.data() + static_cast<size_t>(r0 - top) * pitch;
        for (LONG row = r0; row < r1; ++row, rowCells += pitch, y1 += 1.0) {
            const size_t columnBelow = column(x0 + dx * (std::min(y1, b) - t));
            const size_t lo = std::min(columnAbove, columnBelow), hi = std::max(columnAbove, columnBelow);
            ++rowCells[lo];
            ++rowCells[cols + 1 + lo];
            --rowCells[cols + 1 + hi + 1];
            columnAbove = columnBelow;
        }
    };
    for (DWORD i = 0; i < n; ++i) {
        const KvPolygonEdge& e = m_edges[i];
        if (e.tag != 0 || e.horizontal)
            continue;
        // MakeBoundRows found every edge going up its edge before it.
        const float lineBottom = e.direction < 0 ? m_edges[static_cast<size_t>(m_edgeBefore[i])].endY : e.endY;
        if (lineBottom > e.topY)
            addLine(e.topY, lineBottom, e.x, e.slope);
    }
    for (DWORD i = 0; i < clipCount; ++i) {
        const KvRect& r = clipRects[i];
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        const float t = static_cast<float>(r.top), b = static_cast<float>(r.bottom);
        addLine(t, b, static_cast<float>(r.left), 0.0f);
        addLine(t, b, static_cast<float>(r.right), 0.0f);
    }
    if (!(finite == 0.0f))
        return done(limit + 1);
    // Each row's active lines, as SweepWorkBound sums them.
    const std::vector<int64_t>& activeSteps = m_boundActiveSteps;
    const std::vector<uint32_t>& vertices = m_boundVertices;
    double work = 0.0;
    int64_t active = 0;
    for (size_t r = 0; r < count; ++r) {
        active += activeSteps[r];
        const uint64_t a = static_cast<uint64_t>(std::max<int64_t>(active, 0));
        if (a == 0)
            continue;
        const uint32_t* rowCells = cells.data() + r * pitch;
        uint64_t met = 0;
        uint32_t cover = 0;
        for (size_t c = 0; c < cols; ++c) {
            cover += rowCells[cols + 1 + c];
            met += uint64_t{rowCells[c]} * cover;
        }
        // Each line covers the column it starts in.
        const uint64_t pairs = std::min(met - a, a * (a - 1) / 2);
        work += static_cast<double>(a) * static_cast<double>(vertices[r] + pairs);
        if (work > static_cast<double>(limit))
            return done(limit + 1);
    }
    return done(static_cast<uint64_t>(work));
}

bool KvPolygonRenderer::DrawByArea(const KvPolygonRenderRequest& request, LONG fillRule, const SweepKey* key,
                                   const KvRect* clipRects, DWORD clipCount)
{
    if (key)
        if (const AreaDecision* d = m_areaDecisions.Find([key](const AreaDecision& d) { return d.key == *key; }, false))
            return d->area;
    bool area = false;
    // A drawing of few edges is swept at once. Any other is looked up among those counted before
    // (the same text drawn again), whose answer stands for the bound's and the count's both; the
    // bound, and past it the count, are worked out for one not met before.
    uint64_t atOnce = 0;
    if (!SweepWorkBoundAtOnce(m_sweepWorkLimit, atOnce)) {
        // Made in the renderer's own key, whose clip keeps its room, so that a drawing met
        // before is looked up without an allocation.
        AreaInputKey& input = m_areaInputProbe;
        const bool keyed = MakeAreaInputKey(request, clipRects, clipCount, fillRule, input);
        const CountedDrawing* const counted =
            keyed ? m_countedDrawings.Find(
                        [&](const CountedDrawing& d) { return d.limit == m_sweepWorkLimit && d.key == input; }, false)
                  : nullptr;
        if (counted) {
            area = counted->area;
        } else {
            uint64_t rowsBound = 0, overlapBound = 0;
            SweepWorkBounds(m_sweepWorkLimit, clipRects, clipCount, rowsBound, overlapBound);
            const bool count = rowsBound > m_sweepWorkLimit && overlapBound > m_sweepWorkLimit;
            area = count && SweepWorkPast(m_sweepWorkLimit, clipRects, clipCount);
            if (keyed) {
                // A full store gives up its oldest answer of the bound alone first: a count costs
                // far more to work out again. The key goes into the store whole; the next one is
                // made afresh.
                *m_countedDrawings.Add(1, [](const CountedDrawing& d) { return !d.counted; }) =
                    {std::move(input), m_sweepWorkLimit, area, count};
            }
        }
    }
    if (key)
        *m_areaDecisions.Add(1) = {*key, area};
    return area;
}

// Strips of rows, each with one array of sums a row: every edge adds its part of each row of the
// strip, then the rows go out in order. Only the part of a row from the first pixel an edge
// touched to one past the last can be covered, unless an edge lies right of the bounds (then the
// row is covered up to the bounds' right).
void KvPolygonRenderer::RenderByArea(BandContext& ctx, const KvRect* clipRects, DWORD clipCount,
                                     const std::vector<AreaEdge>& edges)
{
    const LONG left = m_bounds.left, right = m_bounds.right;
    const LONG width = right - left;
    LONG rowTop = std::max(m_bounds.top, m_deliverRows.top);
    LONG rowBottom = std::min(m_bounds.bottom, m_deliverRows.bottom);
    const bool trim = m_deliverUncovered == 0;
    if (trim) {
        if (edges.empty())
            return;
        double lowest = edges.front().bottom;
        for (const AreaEdge& e : edges)
            lowest = std::max(lowest, static_cast<double>(e.bottom));
        rowTop = std::max(rowTop, HeldTo(std::floor(edges.front().top), rowTop, rowBottom));
        rowBottom = std::min(rowBottom, HeldTo(std::ceil(lowest), rowTop, rowBottom));
    }
    if (rowTop >= rowBottom || width <= 0)
        return;
    const size_t pitch = static_cast<size_t>(width) + 2;
    const LONG strip = static_cast<LONG>(std::clamp<size_t>((size_t{1} << 20) / pitch, 1, 64));
    m_areaSteps.resize(pitch * static_cast<size_t>(strip));
    // The leftmost and rightmost x the edges reach in each row of the strip.
    std::vector<double> rowLo(static_cast<size_t>(strip)), rowHi(static_cast<size_t>(strip));
    // The clip's rectangles over a row: those begun above it and not yet ended.
    std::vector<DWORD> rects(clipCount);
    for (DWORD i = 0; i < clipCount; ++i)
        rects[i] = i;
    std::stable_sort(rects.begin(), rects.end(),
                     [clipRects](DWORD a, DWORD b) { return clipRects[a].top < clipRects[b].top; });
    std::vector<DWORD> rectsOver;
    size_t nextRect = 0;
    std::vector<uint32_t> active;
    size_t next = 0;
    const LONG fillRule = ctx.fillRule;
    const kv_area_shares::AddEdgeRowsEntry addRows = kv_area_shares::ChosenAddEdgeRows();
    for (LONG s = rowTop; s < rowBottom; s += strip) {
        const LONG sEnd = std::min(s + strip, rowBottom);
        const size_t rows = static_cast<size_t>(sEnd - s);
        std::fill_n(m_areaSteps.begin(), pitch * rows, 0);
        std::fill_n(rowLo.begin(), rows, INFINITY);
        std::fill_n(rowHi.begin(), rows, -INFINITY);
        for (; next < edges.size() && edges[next].top < sEnd; ++next)
            active.push_back(static_cast<uint32_t>(next));
        size_t kept = 0;
        for (const uint32_t k : active) {
            const AreaEdge& e = edges[k];
            if (!(e.bottom > s))
                continue;
            active[kept++] = k;
            const double top = e.top, bottom = e.bottom, x = e.x, slope = e.slope;
            const LONG r0 = HeldTo(std::floor(top), s, sEnd), r1 = HeldTo(std::ceil(bottom), s, sEnd);
            const auto partRow = [&](LONG r) {
                const double ya = std::max(top, static_cast<double>(r));
                const double yb = std::min(bottom, static_cast<double>(r) + 1.0);
                const int32_t units = AreaUnitsBelow(yb, r) - AreaUnitsBelow(ya, r);
                if (units == 0)
                    return;
                const double xa = x + slope * (ya - top), xb = x + slope * (yb - top);
                const size_t at = static_cast<size_t>(r - s);
                AddAreaEdge(m_areaSteps.data() + at * pitch, xa, xb, e.sign * units);
                // A NaN x adds nothing (and is left out here too).
                rowLo[at] = std::min(rowLo[at], std::min(xa, xb));
                rowHi[at] = std::max(rowHi[at], std::max(xa, xb));
            };
            // The rows the edge crosses from top to bottom (all but its first and last, as a
            // rule) take the whole height, several at a time; an edge whose x or slope is no
            // finite number goes row by row.
            LONG crossedFrom = r0, crossedTo = r0;
            if (!m_areaRowByRow && std::isfinite(x) && std::isfinite(slope)) {
                crossedFrom = HeldTo(std::ceil(top), r0, r1);
                crossedTo = std::max(crossedFrom, HeldTo(std::floor(bottom), r0, r1));
            }
            for (LONG r = r0; r < crossedFrom; ++r)
                partRow(r);
            if (crossedFrom < crossedTo) {
                const size_t at = static_cast<size_t>(crossedFrom - s);
                addRows(m_areaSteps.data() + at * pitch, pitch, left, right, x, slope, top, crossedFrom, crossedTo,
                        e.sign * kAreaUnits, rowLo.data() + at, rowHi.data() + at);
            }
            for (LONG r = crossedTo; r < r1; ++r)
                partRow(r);
        }
        active.resize(kept);
        for (LONG r = s; r < sEnd; ++r) {
            const size_t at = static_cast<size_t>(r - s);
            // The pixels from the first an edge touches to one past the last (an edge right of the
            // bounds covers the row to their end).
            const LONG lo = HeldTo(std::floor(rowLo[at]) - left, 0, width);
            const LONG hi = HeldTo(std::floor(rowHi[at]) - left + 2, 0, width);
            if (trim && !(rowLo[at] <= rowHi[at] && lo < hi))
                continue;
            // The clip's sides over the row, in order.
            for (; nextRect < rects.size() && clipRects[rects[nextRect]].top <= r; ++nextRect)
                rectsOver.push_back(rects[nextRect]);
            std::erase_if(rectsOver, [&](DWORD i) { return clipRects[i].bottom <= r; });
            m_areaClip.clear();
            for (const DWORD i : rectsOver) {
                m_areaClip.push_back(clipRects[i].left);
                m_areaClip.push_back(clipRects[i].right);
            }
            std::sort(m_areaClip.begin(), m_areaClip.end());
            ClearRow(m_clearBytes);
            m_rowY = r;
            AddAreaRow(m_areaSteps.data() + at * pitch, kAreaUnits, ctx.fullWeight, fillRule, trim ? lo : 0,
                       trim ? hi : width, trim);
            DeliverRow(&ctx);
        }
    }
    ClearRow(m_clearBytes);
    if (m_areaSteps.capacity() > (size_t{1} << 18))
        m_areaSteps = std::vector<int32_t>();
}

void KvPolygonRenderer::AreaBand(const float& bandTop, const float& bandHeight, KvPolygonBandContext* context)
{
    const LONG row = KvFloorRow(bandTop);
    if (!m_areaRowOpen) {
        m_areaRowOpen = true;
        m_rowY = row;
        m_areaTop = AreaUnitsBelow(bandTop, row);
        // One sum per pixel of the bounds and one past them.
        m_areaSteps.assign(static_cast<size_t>(m_bounds.right - m_bounds.left) + 2, 0);
    }
    if (m_rowY >= m_deliverRows.top) {
        const int32_t units = AreaUnitsBelow(bandTop + bandHeight, row) - AreaUnitsBelow(bandTop, row);
        for (const KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
            if (e->tag == 0)
                AddAreaEdge(m_areaSteps.data(), e->x, e->x + e->slope * bandHeight, e->direction < 0 ? -units : units);
    }
    KvPolygonRenderBase::AreaBand(bandTop, bandHeight, context);
}

void KvPolygonRenderer::AddAreaEdge(int32_t* steps, double top, double bottom, int32_t units)
{
    kv_area_shares::AddEdgeShares(steps, m_bounds.left, m_bounds.right, top, bottom, units);
}

// The row's sums under the fill rule, each weighted by what the row's bands above left of the
// row's weight, added to the coverage of the clip's stretches; the stretches go out as the row's runs.
void KvPolygonRenderer::AreaRowEnd(KvPolygonBandContext* base)
{
    BandContext* ctx = static_cast<BandContext*>(base);
    // The bands of the row walked before it went by area.
    MarkBandsWritten();
    if (!m_areaRowOpen)
        return;
    m_areaRowOpen = false;
    const int64_t weight = std::max<int64_t>(0, ctx->fullWeight - m_weightSum);
    m_weightCarry = 0.0f;
    m_weightSum = 0;
    if (m_rowY < m_deliverRows.top)
        return;
    // The clip's sides are upright and end on whole rows: those active now bound it over the row.
    m_areaClip.clear();
    for (const KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
        if (e->tag != 0)
            m_areaClip.push_back(KvRoundEven(e->x));
    std::sort(m_areaClip.begin(), m_areaClip.end());
    AddAreaRow(m_areaSteps.data(), kAreaUnits - m_areaTop, weight, ctx->fillRule, 0, m_bounds.right - m_bounds.left,
               false);
    DeliverRow(ctx);
}

void KvPolygonRenderer::AddAreaRow(const int32_t* steps, int64_t full, int64_t weight, LONG fillRule, LONG lo, LONG hi,
                                   bool trim)
{
    const bool nonZero = fillRule == KV_FILL_NON_ZERO;
    const bool evenOdd = fillRule == KV_FILL_EVEN_ODD;
    const LONG left = m_bounds.left, right = m_bounds.right;
    m_spanCount = 0;
    // The sums left of the first one written are 0.
    LONG x = left + lo;
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < m_areaClip.size(); i += 2) {
        LONG from = std::max(m_areaClip[i], left), to = std::min(m_areaClip[i + 1], right);
        if (trim) {
            from = std::max(from, left + lo);
            to = std::min(to, left + hi);
        }
        if (from >= to)
            continue;
        for (; x < from; ++x)
            sum += static_cast<uint32_t>(steps[x - left]);
        // A drawing by area hands out its stretches of whole pixels as fully covered runs, as the
        // sweep does (a mask then gives them its own level, not one scaled from 255).
        LONG runStart = from;
        LONG runKind = KV_SPAN_COVERAGE;
        for (; x < to; ++x) {
            sum += static_cast<uint32_t>(steps[x - left]);
            if (full <= 0)
                continue;
            const int64_t wound = std::abs(static_cast<int64_t>(static_cast<int32_t>(sum)));
            int64_t inside = 0;
            if (nonZero) {
                inside = std::min(wound, full);
            } else if (evenOdd) {
                inside = wound % (2 * full);
                inside = inside > full ? 2 * full - inside : inside;
            }
            const LONG value = static_cast<LONG>((2 * inside * weight + full) / (2 * full));
            AddCoverage(m_cells + x, value);
            if (trim) {
                const LONG kind = value >= 255 ? KV_SPAN_FULL : KV_SPAN_COVERAGE;
                if (kind != runKind) {
                    if (x > runStart)
                        PushSpan(runStart, x, runKind);
                    runStart = x;
                    runKind = kind;
                }
            }
        }
        MarkWritten(from, to);
        PushSpan(runStart, to, runKind);
    }
}


bool KvPolygonRenderer::AreaInputKey::operator==(const AreaInputKey& other) const
{
    return hash[0] == other.hash[0] && hash[1] == other.hash[1] && points == other.points && bounds == other.bounds &&
           fillRule == other.fillRule && uncovered == other.uncovered && transformed == other.transformed &&
#if KV_HAVE_MATRIX_LIST
           (!transformed || transform == other.transform) &&
#endif
           clip == other.clip;
}

namespace {

// One step of a lane over the points: the lane and the word multiplied together, turned so that
// the high bits the product made fall on the low bits of the next word. For a given lane it maps
// words one to one, and for a given word lanes one to one.
inline uint64_t StepInput(uint64_t h, uint64_t v, uint64_t k)
{
    h = (h ^ v) * k;
    return (h << 29) | (h >> 35);
}

// Fewer than 8 bytes as one word, those past `count` left 0: read four, two and one at a time,
// as a copy of a length not known here would call the library.
inline uint64_t TailWord(const BYTE* p, size_t count)
{
    uint64_t w = 0;
    size_t at = 0;
    if (count & 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        w = v;
        at = 4;
    }
    if (count & 2) {
        uint16_t v;
        std::memcpy(&v, p + at, 2);
        w |= uint64_t{v} << (8 * at);
        at += 2;
    }
    if (count & 1)
        w |= uint64_t{p[at]} << (8 * at);
    return w;
}

}  // namespace

bool KvPolygonRenderer::MakeAreaInputKey(const KvPolygonRenderRequest& request, const KvRect* clipRects, DWORD clipCount,
                                         LONG fillRule, AreaInputKey& key) const
{
    key.transformed = request.transform != nullptr;
#if KV_HAVE_MATRIX_LIST
    if (request.transform)
        key.transform = *request.transform;
#else
    if (request.transform)
        return false;
#endif
    key.bounds = m_bounds;
    key.fillRule = fillRule;
    key.uncovered = request.uncoveredRuns ? 1 : 0;
    key.clip.assign(clipRects, clipRects + clipCount);
    uint64_t a = 0x452821E638D01377ull, b = 0xBE5466CF34E90C6Cull;
    DWORD points = 0;
    for (KvContourPosition pos = request.polygon->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> contour = request.polygon->GetNext(pos);
        const float* x;
        const float* y;
        const BYTE* types;
        DWORD n = 0;
        contour->GetArrays(&x, &y, &types, &n);
        a = KvKeyMix(a, n, 0xBF58476D1CE4E5B9ull);
        b = KvKeyMix(b, ~uint64_t{n}, 0x94D049BB133111EBull);
        if (n == 0 || !x || !y || !types)
            continue;
        // Two points' x and two points' y at a step, each word into both lanes; the types eight at
        // a step. A contour's count went in before its points, so the words its last points and
        // types leave part empty are told apart from fuller ones.
        DWORD i = 0;
        for (; i + 2 <= n; i += 2) {
            uint64_t wx, wy;
            std::memcpy(&wx, x + i, 8);
            std::memcpy(&wy, y + i, 8);
            a = StepInput(StepInput(a, wx, 0xBF58476D1CE4E5B9ull), wy, 0xD6E8FEB86659FD93ull);
            b = StepInput(StepInput(b, wy, 0x94D049BB133111EBull), wx, 0xFF51AFD7ED558CCDull);
        }
        if (i < n) {
            uint32_t bx, by;
            std::memcpy(&bx, x + i, 4);
            std::memcpy(&by, y + i, 4);
            const uint64_t wx = bx, wy = by;
            a = StepInput(StepInput(a, wx, 0xBF58476D1CE4E5B9ull), wy, 0xD6E8FEB86659FD93ull);
            b = StepInput(StepInput(b, wy, 0x94D049BB133111EBull), wx, 0xFF51AFD7ED558CCDull);
        }
        for (i = 0; i + 8 <= n; i += 8) {
            uint64_t wt;
            std::memcpy(&wt, types + i, 8);
            a = StepInput(a, wt, 0xC4CEB9FE1A85EC53ull);
            b = StepInput(b, wt, 0x9FB21C651E98DF25ull);
        }
        if (i < n) {
            const uint64_t wt = TailWord(types + i, n - i);
            a = StepInput(a, wt, 0xC4CEB9FE1A85EC53ull);
            b = StepInput(b, wt, 0x9FB21C651E98DF25ull);
        }
        points += n;
    }
    key.hash[0] = KvKeyMix(a, points, 0xBF58476D1CE4E5B9ull);
    key.hash[1] = KvKeyMix(b, ~uint64_t{points}, 0x94D049BB133111EBull);
    key.points = points;
    return true;
}

void KvPolygonRenderer::KeepAreaEdges(AreaInputKey&& key)
{
    m_keptAreas.Remove([&key](const KeptAreaDrawing& d) { return d.key == key; });
    // Room made by dropping the drawings used longest ago.
    KeptAreaDrawing* const kept = m_keptAreas.Add(m_areaEdges.size() * sizeof(AreaEdge));
    if (!kept)
        return;
    kept->key = std::move(key);
    kept->edges.swap(m_areaEdges);
}
