// GDI paths: a bracket of BeginPath .. EndPath collects figures of moves, lines and cubic Bezier
// pieces in a device context, which are then read back, flattened, or filled and stroked with
// the context's brush and pen. Coordinates are logical, as the caller gives them.
#pragma once

#include <vector>

#include "platform/gdi/KvGdi.h"

// Point types of GetPath.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
BOOL FlattenPath(HDC dc);
// With count 0 answers the number of points of the ended path; -1 without one or when count is
// too small.
int GetPath(HDC dc, POINT* points, BYTE* types, int count);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// count must be a multiple of 3: two control points and an end point per piece.
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

namespace kvgdi {

// One figure of a path after flattening: the points of a polyline and whether it is closed.
struct KvGdiFigure {
    std::vector<POINT> points;
    bool closed = false;
};

// How the DC's brush and pen paint a consumed path (figures in logical coordinates, Beziers
// already flattened). The pen and brush area of the GDI installs this; while it is not installed,
// paths are built and consumed but paint nothing. LineTo and PolyBezierTo outside a path stroke
// through `stroke` with one open figure.
struct KvGdiPathPainter {
    void (*fill)(HDC dc, const std::vector<KvGdiFigure>& figures) = nullptr;
    void (*stroke)(HDC dc, const std::vector<KvGdiFigure>& figures) = nullptr;
};
// Answers the painter installed before.
KvGdiPathPainter SetPathPainter(const KvGdiPathPainter& painter);

// Appends the flattened points of a cubic Bezier piece from `from` through c1, c2 to `to`
// (`from` itself excluded, `to` included).
void FlattenBezierTo(std::vector<POINT>& out, POINT from, POINT c1, POINT c2, POINT to);

}  // namespace kvgdi
