/*
 * Records moves, lines and Bezier pieces as points with type bytes in the DC, and turns them into
 * polylines for the installed painter. BeginPath opens a record and EndPath seals it; reading,
 * flattening and filling work on a sealed record alone, and filling uses it up. While a record is
 * open the drawing calls add to it, otherwise they stroke at once; either way they move the DC's
 * current position.
 */
#include "platform/gdi/KvGdiPath.h"

#include <cmath>

#include "platform/gdi/KvGdiObjects.h"

namespace kvgdi {
namespace {

enum class PathState { Open, Ended };

// points and types run in parallel, one type byte per point, so a push to one needs a push to the
// other.
struct KvGdiPathState : KvGdiDCExtension {
    PathState state = PathState::Open;
    std::vector<POINT> points;
    std::vector<BYTE> types;
    bool figureOpen = false;  // a figure has begun and is not closed
};

// Shared by all DCs. Either callback may be null, so each is tested before it is called.
KvGdiPathPainter g_painter;

KvGdiPathState* PathOf(KvGdiDC* d)
{
    return d ? dynamic_cast<KvGdiPathState*>(d->path.get()) : nullptr;
}

KvGdiPathState* OpenPath(KvGdiDC* d)
{
    KvGdiPathState* p = PathOf(d);
    return p && p->state == PathState::Open ? p : nullptr;
}

KvGdiPathState* EndedPath(KvGdiDC* d)
{
    KvGdiPathState* p = PathOf(d);
    return p && p->state == PathState::Ended ? p : nullptr;
}

// A line or curve in an open path starts a figure at the current position when none is open.
void EnsureFigure(KvGdiDC* d, KvGdiPathState* p)
{
    if (!p->figureOpen) {
        p->points.push_back(d->currentPosition);
        p->types.push_back(PT_MOVETO);
        p->figureOpen = true;
    }
}

// Splits the record at each PT_MOVETO. A move, three PT_BEZIERTO points and a line give one
// figure: the three points are taken in one pass as a curve from the figure's last point, then the
// line's end is added.
std::vector<KvGdiFigure> Figures(const KvGdiPathState& p, bool closeAll)
{
    std::vector<KvGdiFigure> out;
    for (size_t i = 0; i < p.points.size();) {
        BYTE kind = p.types[i] & ~PT_CLOSEFIGURE;
        if (kind == PT_MOVETO || out.empty())
            out.emplace_back();
        KvGdiFigure& f = out.back();
        if (kind == PT_BEZIERTO && i + 2 < p.points.size() && !f.points.empty()) {
            FlattenBezierTo(f.points, f.points.back(), p.points[i], p.points[i + 1], p.points[i + 2]);
            // Leaves i on the piece's end point, since that is the type byte that carries the
            // close flag.
            i += 2;
        } else {
            f.points.push_back(p.points[i]);
        }
        if (p.types[i] & PT_CLOSEFIGURE)
            f.closed = true;
        ++i;
    }
    if (closeAll)
        for (KvGdiFigure& f : out)
            f.closed = true;
    return out;
}

// A fill closes every figure, so StrokeAndFillPath strokes the closing edges too. The path is used
// up, and the answer is TRUE, even when no painter is installed.
BOOL Consume(HDC dc, bool fill, bool stroke)
{
    KvGdiDC* d = GetDCObject(dc);
    KvGdiPathState* p = EndedPath(d);
    if (!p)
        return FALSE;
    std::vector<KvGdiFigure> figures = Figures(*p, fill);
    // p points into this path, so the figures have to be built before the reset.
    d->path.reset();
    if (fill && g_painter.fill)
        g_painter.fill(dc, figures);
    if (stroke && g_painter.stroke)
        g_painter.stroke(dc, figures);
    return TRUE;
}

}  // namespace

KvGdiPathPainter SetPathPainter(const KvGdiPathPainter& painter)
{
    const KvGdiPathPainter previous = g_painter;
    g_painter = painter;
    return previous;
}

// The points are taken by value because callers pass out.back(), whose storage can move as out
// grows. A control polygon (0,0), (0,10), (10,10), (10,0) is 30 long and gives 15 steps: up to 14
// inner points, then the end point.
void FlattenBezierTo(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, POINT p3)
{
    // Enough segments that each spans about two pixels of the control polygon, at most 256.
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    int steps = (int)std::ceil(len / 2.0);
    if (steps < 1)
        steps = 1;
    if (steps > 256)
        steps = 256;
    for (int s = 1; s < steps; ++s) {
        double t = (double)s / steps, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
        double x = a * p0.x + b * p1.x + c * p2.x + e * p3.x;
        double y = a * p0.y + b * p1.y + c * p2.y + e * p3.y;
        POINT q = {(LONG)std::lround(x), (LONG)std::lround(y)};
        // Neighbouring steps can round to the same pixel; such repeats are dropped.
        if (out.empty() || out.back().x != q.x || out.back().y != q.y)
            out.push_back(q);
    }
    // Added without the repeat test, so a piece ends exactly on p3 and adds at least one point.
    out.push_back(p3);
}

}  // namespace kvgdi

using namespace kvgdi;

BOOL BeginPath(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    // Replaces an earlier path, open or ended. The current position is kept, and a first line or
    // curve starts from it.
    d->path = std::make_unique<KvGdiPathState>();
    return TRUE;
}

BOOL EndPath(HDC dc)
{
    KvGdiPathState* p = OpenPath(GetDCObject(dc));
    if (!p)
        return FALSE;
    p->state = PathState::Ended;
    return TRUE;
}

BOOL AbortPath(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    d->path.reset();
    return TRUE;
}

BOOL CloseFigure(HDC dc)
{
    KvGdiPathState* p = OpenPath(GetDCObject(dc));
    if (!p || !p->figureOpen || p->types.empty())
        return FALSE;
    // The flag goes on the last point recorded. With figureOpen cleared, the next line or curve
    // begins a new figure with its own PT_MOVETO at the current position, which closing does not
    // move.
    p->types.back() |= PT_CLOSEFIGURE;
    p->figureOpen = false;
    return TRUE;
}

BOOL FlattenPath(HDC dc)
{
    KvGdiPathState* p = EndedPath(GetDCObject(dc));
    if (!p)
        return FALSE;
    // The figures are a copy, so the record can be cleared and rewritten in place as moves and
    // lines.
    std::vector<KvGdiFigure> figures = Figures(*p, false);
    p->points.clear();
    p->types.clear();
    for (const KvGdiFigure& f : figures) {
        for (size_t i = 0; i < f.points.size(); ++i) {
            p->points.push_back(f.points[i]);
            p->types.push_back(i == 0 ? PT_MOVETO : PT_LINETO);
        }
        if (f.closed && !f.points.empty())
            p->types.back() |= PT_CLOSEFIGURE;
    }
    return TRUE;
}

int GetPath(HDC dc, POINT* points, BYTE* types, int count)
{
    KvGdiPathState* p = EndedPath(GetDCObject(dc));
    if (!p)
        return -1;
    int n = (int)p->points.size();
    if (count == 0)
        return n;
    if (count < n || !points || !types)
        return -1;
    for (int i = 0; i < n; ++i) {
        points[i] = p->points[i];
        types[i] = p->types[i];
    }
    return n;
}

BOOL FillPath(HDC dc)
{
    return Consume(dc, true, false);
}

BOOL StrokeAndFillPath(HDC dc)
{
    return Consume(dc, true, true);
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    if (previous)
        *previous = d->currentPosition;
    d->currentPosition = {x, y};
    if (KvGdiPathState* p = OpenPath(d)) {
        p->points.push_back(d->currentPosition);
        p->types.push_back(PT_MOVETO);
        p->figureOpen = true;
    }
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    POINT from = d->currentPosition;
    if (KvGdiPathState* p = OpenPath(d)) {
        EnsureFigure(d, p);
        p->points.push_back({x, y});
        p->types.push_back(PT_LINETO);
    } else if (g_painter.stroke) {
        KvGdiFigure f;
        f.points = {from, {x, y}};
        g_painter.stroke(dc, {f});
    }
    d->currentPosition = {x, y};
    return TRUE;
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || !points || count % 3 != 0)
        return FALSE;
    // Settled early because points[count - 1] below needs at least one point.
    if (count == 0)
        return TRUE;
    if (KvGdiPathState* p = OpenPath(d)) {
        EnsureFigure(d, p);
        for (DWORD i = 0; i < count; ++i) {
            p->points.push_back(points[i]);
            p->types.push_back(PT_BEZIERTO);
        }
    } else if (g_painter.stroke) {
        KvGdiFigure f;
        f.points.push_back(d->currentPosition);
        for (DWORD i = 0; i < count; i += 3)
            FlattenBezierTo(f.points, f.points.back(), points[i], points[i + 1], points[i + 2]);
        g_painter.stroke(dc, {f});
    }
    d->currentPosition = points[count - 1];
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || !position)
        return FALSE;
    *position = d->currentPosition;
    return TRUE;
}
