// What a glyph's outline costs against the bounds of KvOutlineBounds.h.
#include "KvText/KvOutlineBounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

struct Point {
    double x, y;
};

// The outline as straight pieces: its lines, and each curve cut into kCurvePieces chords.
struct Pieces {
    static constexpr int kCurvePieces = 4;
    std::vector<Point> points;       // the pieces' ends, contour after contour
    std::vector<unsigned> contour;   // for each piece's end, where its contour starts in points
    Point pen{0, 0};
    unsigned start = 0;

    void Add(Point p)
    {
        points.push_back(p);
        contour.push_back(start);
        pen = p;
    }
    static int Move(const FT_Vector* to, void* user)
    {
        Pieces& s = *static_cast<Pieces*>(user);
        s.start = (unsigned)s.points.size();
        s.Add({(double)to->x, (double)to->y});
        return 0;
    }
    static int Line(const FT_Vector* to, void* user)
    {
        static_cast<Pieces*>(user)->Add({(double)to->x, (double)to->y});
        return 0;
    }
    static int Conic(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        Pieces& s = *static_cast<Pieces*>(user);
        const Point a = s.pen;
        for (int k = 1; k <= kCurvePieces; ++k) {
            const double t = (double)k / kCurvePieces, u = 1 - t;
            s.Add({u * u * a.x + 2 * u * t * c->x + t * t * to->x, u * u * a.y + 2 * u * t * c->y + t * t * to->y});
        }
        return 0;
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        Pieces& s = *static_cast<Pieces*>(user);
        const Point a = s.pen;
        for (int k = 1; k <= kCurvePieces; ++k) {
            const double t = (double)k / kCurvePieces, u = 1 - t;
            const double wa = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, wt = t * t * t;
            s.Add({wa * a.x + w1 * c1->x + w2 * c2->x + wt * to->x, wa * a.y + w1 * c1->y + w2 * c2->y + wt * to->y});
        }
        return 0;
    }
};

const FT_Outline_Funcs kPieceFuncs = {Pieces::Move, Pieces::Line, Pieces::Conic, Pieces::Cubic, 0, 0};

struct Segment {
    Point a, b;
};

double Cross(const Point& o, const Point& p, const Point& q)
{
    return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

// Whether the two pieces cross at a point inside both (touching ends and overlapping runs of one
// line do not), and where.
bool Crossing(const Segment& s, const Segment& t, Point& at)
{
    const double d1 = Cross(s.a, s.b, t.a), d2 = Cross(s.a, s.b, t.b);
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)))
        return false;
    const double d3 = Cross(t.a, t.b, s.a), d4 = Cross(t.a, t.b, s.b);
    if (!((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return false;
    const double f = d3 / (d3 - d4);
    at = {s.a.x + f * (s.b.x - s.a.x), s.a.y + f * (s.b.y - s.a.y)};
    return true;
}

// The crossings of the pieces, at most `most` + 1 of them; -1 when counting them would take past
// kOutlineCountWork. The pieces go into a grid of about one cell a piece over the outline's box;
// the pieces that share a cell are tried against each other, and a crossing is counted in the
// cell it lies in only.
long CountCrossings(const std::vector<Segment>& segs, long most)
{
    if (segs.size() < 2)
        return 0;
    double x0 = segs[0].a.x, y0 = segs[0].a.y, x1 = x0, y1 = y0;
    for (const Segment& s : segs) {
        x0 = std::min({x0, s.a.x, s.b.x}), x1 = std::max({x1, s.a.x, s.b.x});
        y0 = std::min({y0, s.a.y, s.b.y}), y1 = std::max({y1, s.a.y, s.b.y});
    }
    const double w = std::max(x1 - x0, 1.0), h = std::max(y1 - y0, 1.0);
    const double side = std::sqrt(w * h / (double)segs.size());
    const long nx = std::clamp((long)std::ceil(w / side), 1L, 4096L);
    const long ny = std::clamp((long)std::ceil(h / side), 1L, 4096L);
    const double sx = nx / w, sy = ny / h;
    auto cellX = [&](double x) { return std::clamp((long)((x - x0) * sx), 0L, nx - 1); };
    auto cellY = [&](double y) { return std::clamp((long)((y - y0) * sy), 0L, ny - 1); };

    uint64_t work = 0;
    // Each cell's pieces, as a count per cell then one array (the cells' runs in it).
    std::vector<uint32_t> first((size_t)(nx * ny) + 1, 0);
    for (const Segment& s : segs) {
        const long cx0 = cellX(std::min(s.a.x, s.b.x)), cx1 = cellX(std::max(s.a.x, s.b.x));
        const long cy0 = cellY(std::min(s.a.y, s.b.y)), cy1 = cellY(std::max(s.a.y, s.b.y));
        work += (uint64_t)(cx1 - cx0 + 1) * (uint64_t)(cy1 - cy0 + 1);
        if (work > kOutlineCountWork)
            return -1;
        for (long cy = cy0; cy <= cy1; ++cy)
            for (long cx = cx0; cx <= cx1; ++cx)
                ++first[(size_t)(cy * nx + cx) + 1];
    }
    for (size_t c = 1; c < first.size(); ++c)
        first[c] += first[c - 1];
    std::vector<uint32_t> in(first.back()), fill(first.begin(), first.end() - 1);
    for (uint32_t i = 0; i < segs.size(); ++i) {
        const Segment& s = segs[i];
        const long cx0 = cellX(std::min(s.a.x, s.b.x)), cx1 = cellX(std::max(s.a.x, s.b.x));
        const long cy0 = cellY(std::min(s.a.y, s.b.y)), cy1 = cellY(std::max(s.a.y, s.b.y));
        for (long cy = cy0; cy <= cy1; ++cy)
            for (long cx = cx0; cx <= cx1; ++cx)
                in[fill[(size_t)(cy * nx + cx)]++] = i;
    }
    long crossings = 0;
    for (long cy = 0; cy < ny; ++cy) {
        for (long cx = 0; cx < nx; ++cx) {
            const size_t c = (size_t)(cy * nx + cx);
            const uint32_t b = first[c], e = first[c + 1];
            work += (uint64_t)(e - b) * (e - b) / 2;
            if (work > kOutlineCountWork)
                return -1;
            for (uint32_t i = b; i < e; ++i) {
                for (uint32_t j = i + 1; j < e; ++j) {
                    Point at;
                    if (Crossing(segs[in[i]], segs[in[j]], at) && cellX(at.x) == cx && cellY(at.y) == cy &&
                        ++crossings > most)
                        return crossings;
                }
            }
        }
    }
    return crossings;
}

}  // namespace

KvOutlineCost KvMeasureOutline(const FT_Outline& o, long unitsPerEm)
{
    KvOutlineCost cost;
    cost.points = o.n_points;
    const double em = unitsPerEm > 0 ? (double)unitsPerEm : 2048.0;
    double length = 0;
    for (int c = 0, first = 0; c < o.n_contours; ++c) {
        const int last = o.contours[c];
        if (last < first || last >= o.n_points)
            break;
        for (int k = first; k <= last; ++k) {
            const FT_Vector& a = o.points[k];
            const FT_Vector& b = o.points[k == last ? first : k + 1];
            length += std::hypot((double)(b.x - a.x), (double)(b.y - a.y));
        }
        first = last + 1;
    }
    cost.ems = length / em;
    // The crossings are counted only for an outline within the length bound and of no more points
    // than the bound: one past either is refused whatever they are.
    if (cost.ems > kOutlineEmLimit || cost.points > kOutlineEventLimit || o.n_points < 2)
        return cost;
    Pieces pieces;
    FT_Outline copy = o;
    if (FT_Outline_Decompose(&copy, &kPieceFuncs, &pieces) != 0)
        return cost;
    std::vector<Segment> segs;
    segs.reserve(pieces.points.size());
    for (size_t i = 0; i < pieces.points.size(); ++i) {
        // Each piece ends at a point; the last of a contour closes it back to its start.
        const bool last = i + 1 == pieces.points.size() || pieces.contour[i + 1] != pieces.contour[i];
        const Point a = pieces.points[i], b = last ? pieces.points[pieces.contour[i]] : pieces.points[i + 1];
        if (a.x != b.x || a.y != b.y)
            segs.push_back({a, b});
    }
    cost.crossings = CountCrossings(segs, kOutlineEventLimit - cost.points);
    return cost;
}
