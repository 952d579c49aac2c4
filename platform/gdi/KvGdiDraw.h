// Pens, brushes and the drawing calls of the software GDI: rectangles, lines, polygons, ellipses,
// solid fills and the DC's colours and modes. Aliased, with GDI's pixel rules: Rectangle and the
// other figures leave out their right and bottom edges, LineTo leaves out its last point, and a
// null pen makes a figure's fill one pixel smaller in width and height. Everything drawn stays
// inside the DC's clip region.
// One-pixel pens of the styles PS_DASH, PS_DOT, PS_DASHDOT and PS_DASHDOTDOT draw their dashes
// (dash 18 on, 6 off; dot 3, 3; dash-dot 9, 6, 3, 6; dash-dot-dot 9, 3, 3, 3, 3, 3 pixels) along
// every outline: the pattern starts afresh at each call and runs on along a polyline and around a
// figure (a rectangle counter-clockwise from its top-right corner, the rounded figures
// counter-clockwise from their rightmost point, an arc from its start). The gaps are painted in the
// background colour when the background mode is OPAQUE and left alone when it is TRANSPARENT. A
// styled pen wider than one pixel draws solid.
#pragma once

#include "platform/gdi/KvGdi.h"

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

#define TRANSPARENT 1
#define OPAQUE 2

#define ALTERNATE 1
#define WINDING 2

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
// BS_PATTERN takes the bitmap in lbHatch, as CreatePatternBrush.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// A brush that repeats the bitmap's picture from the DC's brush origin (device coordinates). The
// brush keeps a copy: the bitmap may change or go afterwards. A one-bit bitmap is monochrome: its
// clear bits paint in the DC's text colour and its set bits in its background colour, the colours
// the DC has when the brush paints.
HBRUSH CreatePatternBrush(HBITMAP bitmap);

COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
// The direction in which Arc goes from its start to its end, and the figures run their pen's
// dashes: AD_COUNTERCLOCKWISE (the default) or AD_CLOCKWISE, as seen on the screen.
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// A rectangle whose corners are quarters of an ellipse of the given width and height (at most the
// rectangle's own), filled with the brush and outlined with the pen; square corners without a
// width or height.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
// The part of the outline of the rectangle's ellipse from the radial through the start point to
// the radial through the end point, in the DC's arc direction, drawn with the pen; the whole
// outline when the two radials are one. Neither filled nor moving the current position.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// ETO_OPAQUE fills rect with the background colour first; ETO_CLIPPED keeps the glyphs inside it.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* dx);
// Fills with the brush from the point outward over the pixels (four-connected, inside the picture
// and the clip) that are not of the border colour, as the device holds that colour; FALSE,
// painting nothing, when the point itself is of the border colour or outside the picture or clip.
BOOL FloodFill(HDC dc, int x, int y, COLORREF border);
// FLOODFILLBORDER as FloodFill; FLOODFILLSURFACE fills the pixels of the colour given instead,
// FALSE when the point is of another colour.
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type);
// Moves the pixels of the scroll rectangle (the whole picture when null) by (dx, dy); only pixels
// inside the clip rectangle (anywhere when null, so that they may land outside the scroll
// rectangle) and the DC's clip are written. The area of the scroll rectangle (within the clip
// rectangle and the picture) that no moved pixel covers is the update area:
// update, when given, becomes that region, and updateRect its bounding box ((0, 0, 0, 0) when
// nothing is uncovered). The uncovered pixels keep what they held. Logical coordinates.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);
