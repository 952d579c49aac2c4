// The application framework's geometry and GDI classes: CPoint/CSize/CRect, the GDI object
// wrappers and CDC with its window kinds (CPaintDC, CClientDC, CWindowDC), over the software GDI.
// A wrapper owns its handle unless it was attached from elsewhere (FromHandle answers a
// temporary wrapper that never deletes the object; temporaries last until the next message
// loop idle, as the framework's do).
#pragma once

#include "platform/afx/KvAfxString.h"
#include "platform/ui/KvUiWindows.h"

// Declared early because the classes below name each other in pointers before their definitions.
class CWnd;
class CPalette;
class CBitmap;
class CDC;
typedef INT* LPINT;
typedef SIZE* LPSIZE;

// Adds behaviour but no data to SIZE, so a CSize can be passed wherever the platform takes a SIZE.
class CSize : public SIZE {
public:
    CSize() { cx = cy = 0; }
    CSize(int x, int y) { cx = x, cy = y; }
    CSize(SIZE s) { cx = s.cx, cy = s.cy; }
    CSize(POINT p) { cx = p.x, cy = p.y; }
    // The low word is the width and the high word the height, both signed: 0xFFFE0003 gives cx 3
    // and cy -2. It is explicit so that a plain number never turns into a size unnoticed.
    explicit CSize(DWORD packed) { cx = (SHORT)LOWORD(packed), cy = (SHORT)HIWORD(packed); }
    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    // Two CSizes compare by this pair, exact both ways round (the SIZE forms would tie with their
    // own reversed forms). The same holds for CPoint and CRect.
    bool operator==(const CSize& s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(const CSize& s) const { return !(*this == s); }
    void operator+=(SIZE s) { cx += s.cx, cy += s.cy; }
    void operator-=(SIZE s) { cx -= s.cx, cy -= s.cy; }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

// Must keep exactly the layout of POINT, with no fields or virtual methods added, because
// CRect::TopLeft and BottomRight view a rectangle's fields as two of these.
class CPoint : public POINT {
public:
    CPoint() { x = y = 0; }
    CPoint(int px, int py) { x = px, y = py; }
    CPoint(POINT p) { x = p.x, y = p.y; }
    CPoint(SIZE s) { x = s.cx, y = s.cy; }
    // From an lParam or GetMessagePos value: signed 16-bit x low, y high.
    explicit CPoint(LPARAM packed)
    {
        // The cast to SHORT keeps the sign: a low word of 0xFFF6 is -10, not 65526, which matters
        // for positions left of or above the origin.
        x = (SHORT)LOWORD((DWORD)packed);
        y = (SHORT)HIWORD((DWORD)packed);
    }
    // Moves the point itself, whereas operator+ and operator- leave it alone and return a new
    // value.
    void Offset(int dx, int dy) { x += dx, y += dy; }
    void Offset(POINT p) { x += p.x, y += p.y; }
    void Offset(SIZE s) { x += s.cx, y += s.cy; }
    void SetPoint(int px, int py) { x = px, y = py; }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    bool operator==(const CPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CPoint& p) const { return !(*this == p); }
    void operator+=(SIZE s) { x += s.cx, y += s.cy; }
    void operator-=(SIZE s) { x -= s.cx, y -= s.cy; }
    void operator+=(POINT p) { x += p.x, y += p.y; }
    void operator-=(POINT p) { x -= p.x, y -= p.y; }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    // Subtracting a size moves the point and gives a point.
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // Subtracting a point gives the distance between the two as a size: (7, 9) - (2, 4) is cx 5,
    // cy 5.
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

// Left and top belong to the rectangle, right and bottom lie just outside it. Nothing puts the
// edges in order by itself, so call NormalizeRect after building one from two free corners, such
// as those of a mouse drag.
class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    CRect(const RECT& r) { *(RECT*)this = r; }
    // Reads through the pointer at once, so it must not be null; CopyRect and EqualRect need the
    // same.
    CRect(LPCRECT r) { *(RECT*)this = *r; }
    // The size is added to the corner: (10, 20) with 30 x 40 gives (10, 20, 40, 60).
    CRect(POINT p, SIZE s) { left = p.x, top = p.y, right = p.x + s.cx, bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) { left = tl.x, top = tl.y, right = br.x, bottom = br.y; }

    // Negative when right lies left of left, as it can before NormalizeRect.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // A reference into this rectangle, not a copy: assigning to it moves the left and top edges
    // and leaves the others.
    CPoint& TopLeft() { return *(CPoint*)this; }
    // One CPoint further on in memory lie right and bottom.
    CPoint& BottomRight() { return *((CPoint*)this + 1); }
    const CPoint& TopLeft() const { return *(const CPoint*)this; }
    const CPoint& BottomRight() const { return *((const CPoint*)this + 1); }
    // Integer division rounds toward zero: the centre of 0 to 5 is 2, and of -5 to 0 it is -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Lets a CRect be passed straight to platform calls that fill in or read a RECT.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // True as soon as one axis has no extent or is reversed, wherever the rectangle lies.
    BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
    // Stricter than empty: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // For 0 to 10, the point 9 is inside and 10 is not, so rectangles that share an edge never
    // both claim a point. A reversed rectangle contains none.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void CopyRect(LPCRECT r) { *(RECT*)this = *r; }
    BOOL EqualRect(LPCRECT r) const
    {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    // Both sides move, so the width grows by twice dx: (10, 10, 20, 20) inflated by 2, 3 becomes
    // (8, 7, 22, 23). Negative amounts shrink it.
    void InflateRect(int dx, int dy) { left -= dx, top -= dy, right += dx, bottom += dy; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    // Here r is not an area but four margins, one for each side.
    void InflateRect(LPCRECT r) { InflateRect(r->left, r->top, r->right, r->bottom); }
    // Does not stop at zero: a width of 4 deflated by 3 runs from 3 to 1 and is -2. Test
    // IsRectEmpty before using the result.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    void DeflateRect(LPCRECT r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
    void OffsetRect(int dx, int dy) { left += dx, top += dy, right += dx, bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Keeps the width. Right must change first, as it needs the old left: for 10 to 30 moved to
    // 50, right becomes 30 + 40 = 70 and then left becomes 50.
    void MoveToX(int x) { right += x - left, left = x; }
    // Same order as MoveToX: bottom is worked out from the old top.
    void MoveToY(int y) { bottom += y - top, top = y; }
    void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
    void NormalizeRect();
    // As the platform's functions: empty results are set to all zeros and answer FALSE.
    BOOL IntersectRect(LPCRECT a, LPCRECT b);
    BOOL UnionRect(LPCRECT a, LPCRECT b);
    BOOL SubtractRect(LPCRECT a, LPCRECT b);

    // Compares all four edges, so two empty rectangles at different places are not equal.
    bool operator==(const RECT& r) const { return EqualRect(&r) != FALSE; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    bool operator==(const CRect& r) const { return EqualRect(&r) != FALSE; }
    bool operator!=(const CRect& r) const { return !(*this == r); }
    void operator+=(POINT p) { OffsetRect(p); }
    void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
    void operator+=(SIZE s) { OffsetRect(s); }
    void operator-=(SIZE s) { OffsetRect(-s.cx, -s.cy); }
    // This rectangle is both input and target, which works only because IntersectRect builds its
    // result in a local first.
    void operator&=(const RECT& r) { IntersectRect(this, &r); }
    void operator|=(const RECT& r) { UnionRect(this, &r); }
    // Works on a copy, so the operand stays where it is.
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    // When the two don't overlap the result is all zeros, which IsRectEmpty detects.
    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(this, &o); return r; }
};

// ---- GDI objects ----
class CGdiObject {
public:
    CGdiObject() = default;
    // Deletes whatever handle is still held. To let a handle outlive its wrapper, call Detach
    // first.
    virtual ~CGdiObject() { DeleteObject(); }
    // Copying is forbidden because two wrappers with one handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Null means that nothing is held. The temporary wrappers are disarmed by setting this to null
    // directly, which skips any deletion.
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Lends the handle without giving it up: it is valid only as long as the wrapper keeps it.
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();  // deletes an owned (attached) handle; FALSE when there is none
    // Answers the number of bytes written, 0 on failure.
    int GetObject(int size, LPVOID buffer) const { return ::GetObjectA(m_hObject, size, buffer); }
    UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
    // A temporary wrapper for a handle (kinds by object type): owned by the framework.
    static CGdiObject* FromHandle(HGDIOBJ object);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor can't report failure; m_hObject is null if the pen could not be made. The same
    // goes for the CBrush constructor that takes a colour.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    operator HPEN() const { return (HPEN)m_hObject; }
    // The cast holds only if the handle really is a pen, because the wrapper's class follows the
    // object's type. The FromHandle of each class below has this condition.
    static CPen* FromHandle(HPEN pen) { return (CPen*)CGdiObject::FromHandle(pen); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Explicit, so that a colour passed by mistake where a brush is expected does not quietly
    // create one.
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush);
    // The brush keeps a copy of the bitmap's picture.
    BOOL CreatePatternBrush(CBitmap* bitmap);
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
    static CBrush* FromHandle(HBRUSH brush) { return (CBrush*)CGdiObject::FromHandle(brush); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONTA* font);
    // Height comes before width here, the reverse of the bitmap methods. A negative height asks
    // for a character height, a positive one for a cell height.
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight,
                    BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
    // pointSize in tenths of a point, at the screen's 96 dpi (dc ignored).
    int GetLogFont(LOGFONTA* font) const { return GetObject(sizeof(LOGFONTA), font); }
    operator HFONT() const { return (HFONT)m_hObject; }
    static CFont* FromHandle(HFONT font) { return (CFont*)CGdiObject::FromHandle(font); }
};

class CBitmap : public CGdiObject {
public:
    // Each row of bits must be padded to a 16-bit boundary, as the pattern in GetHalftoneBrush is.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    // Describes the bitmap, such as its width, height and depth; it does not copy the pixels.
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
    static CBitmap* FromHandle(HBITMAP bitmap) { return (CBitmap*)CGdiObject::FromHandle(bitmap); }
};

// The Create methods need an object without a handle, while the methods that combine, move,
// reshape or test need one that already holds a region.
class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    // Answers the kind of the result (NULLREGION, SIMPLEREGION or COMPLEXREGION), or ERROR; an
    // empty result is therefore not a failure.
    int CombineRgn(CRgn* a, CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    int GetRgnBox(LPRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL SetRectRgn(int left, int top, int right, int bottom);
    operator HRGN() const { return (HRGN)m_hObject; }
    static CRgn* FromHandle(HRGN region) { return (CRgn*)CGdiObject::FromHandle(region); }
};

// ---- device contexts ----
class CDC {
public:
    CDC() = default;
    // Virtual, so that a window DC destroyed through a CDC pointer still gives its DC back to the
    // window.
    virtual ~CDC();
    // Not copyable, for the same reason as CGdiObject: the DC would be released twice.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    // Set and cleared together with m_hDC. The methods of this class draw and query through m_hDC
    // alone, so changing only this field has no effect on them.
    HDC m_hAttribDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC dc);
    // Also drops the ownership mark, so after detaching a DC made by CreateCompatibleDC the caller
    // must delete it.
    HDC Detach();
    // Deletes a DC this object made (CreateCompatibleDC); attached DCs are only detached.
    BOOL DeleteDC();
    // Fails if a DC is already held. A new memory DC has only a 1 x 1 monochrome bitmap, so select
    // a real one before drawing.
    BOOL CreateCompatibleDC(CDC* dc);
    static CDC* FromHandle(HDC dc);  // temporary wrapper
    CWnd* GetWindow() const;

    // The result is the level to give to RestoreDC, or 0 on failure. RestoreDC(-1) undoes the
    // latest save.
    int SaveDC();
    BOOL RestoreDC(int saved);
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    // Selecting answers the previous object as a temporary wrapper.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* region);  // SelectClipRgn
    // Works on raw handles and makes no temporary wrapper, so the answer stays usable after the
    // temporaries are dropped at idle.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    // The previous object is of the same kind as the stock object asked for. Cast it to that class
    // before selecting it back, so that the matching overload is chosen.
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    // Has to follow SelectPalette: selecting alone does not map the palette's colours to the
    // device.
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }

    // Answers the colour set before, as the other setters here answer their old value; keep it to
    // put the DC back afterwards.
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    // Decides whether text and gaps in styled lines fill their background: OPAQUE uses the
    // background colour, TRANSPARENT leaves what is there.
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int GetROP2() const { return ::GetROP2(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    // Answers the previous origin. It shifts where pattern brushes begin, which is what lines up a
    // dither across separately painted areas.
    CPoint SetBrushOrg(int x, int y);
    CPoint SetBrushOrg(POINT p) { return SetBrushOrg(p.x, p.y); }
    // Answers the previous origin, to be passed back when done. All later drawing through this DC
    // is shifted by the new one.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }

    // Clipping
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    // Replaces the clip region, or removes it for null. The DC works on a copy, so the region
    // object may be changed or deleted afterwards.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? (HRGN)*region : nullptr); }
    // Can only narrow the clip area. To widen it again, use SelectClipRgn, or SaveDC before and
    // RestoreDC after.
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
    BOOL PtVisible(int x, int y) const;
    // True if any part of the rectangle lies inside the clip area, so it can serve to skip drawing
    // that would not show.
    BOOL RectVisible(LPCRECT rect) const;

    // Drawing
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Draws from the current position up to but not including (x, y), then makes (x, y) the
    // current position: from 0 to 10 the pixels 0 to 9 are set.
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    // The current pen draws the outline and the current brush fills the inside, as with the other
    // closed shapes below.
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    // Leaves the figure open, where Polygon joins the last point to the first.
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    // The brush is passed along and never selected, so the DC's current brush stays as it was.
    void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? (HBRUSH)*brush : nullptr); }
    void FillRect(LPCRECT rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
    void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? (HBRUSH)*brush : nullptr); }
    // Inverting the same rectangle a second time restores the picture.
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    // Leaves the background colour as the colour given, as the framework does.
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    // Takes a size where the overload above takes edges, and converts before filling.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    // Converts edges to a size; the frame lies wholly inside the rectangle. The background colour
    // is left as bottomRight, which is painted last.
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // The rectangle is not const because BF_ADJUST in flags shrinks it to the area inside the
    // edge.
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    // Drawn by exclusive or, so a second call with the same rectangle erases it. Keep the calls in
    // pairs.
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }
    // A rectangle's outline of width cx/cy in the brush (the framework's "drag rectangle" look).
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }
    BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags)
    {
        return ::DrawIconEx(m_hDC, x, y, icon, cx, cy, step, flickerFree, flags);
    }
    BOOL DrawIconEx(POINT p, HICON icon, SIZE s, UINT step, HBRUSH flickerFree, UINT flags)
    {
        return ::DrawIconEx(m_hDC, p.x, p.y, icon, s.cx, s.cy, step, flickerFree, flags);
    }
    // Answers CLR_INVALID for a point outside the clip area, so test for that before taking the
    // colour apart.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return ::SetPixel(m_hDC, p.x, p.y, c); }
    // Tells only whether it worked, where SetPixel answers the colour actually painted.
    BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }

    // The source may be null only for raster operations that read no source, such as PATCOPY or
    // BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
    }
    // How pixels are merged when shrinking follows the mode given to SetStretchBltMode on this
    // target DC, not on the source.
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
    }
    // Combines the current brush with the target, so select the brush first.
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    // Text
    BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    // With ETO_OPAQUE the rectangle is filled in the background colour even when count is 0, which
    // is how FillSolidRect works. If dx is given it needs one advance for each character.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, LPINT dx)
    {
        return ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx)
    {
        return ::ExtTextOutA(m_hDC, x, y, options, rect, text, (UINT)text.GetLength(), dx);
    }
    // The rectangle is not const because DT_CALCRECT draws nothing and writes the needed size into
    // it. A count of -1 means that the text ends at its NUL.
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format) { return ::DrawTextA(m_hDC, text, count, rect, format); }
    int DrawText(const CString& text, LPRECT rect, UINT format)
    {
        return ::DrawTextA(m_hDC, text, text.GetLength(), rect, format);
    }
    // Measures with the font now selected, so select the font first. A failed call answers a size
    // of 0 x 0.
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    // Same result as GetTextExtent, since both measure through m_hDC.
    CSize GetOutputTextExtent(LPCSTR text, int count) const { return GetTextExtent(text, count); }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    // Sets fit to how many characters fit into maxExtent, while size covers the whole text.
    // Entries of dx are running widths from the start: advances of 5, 6 and 7 give 5, 11 and 18.
    BOOL GetTextExtentExPoint(LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) const
    {
        return ::GetTextExtentExPointA(m_hDC, text, count, maxExtent, fit, dx, size);
    }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
    BOOL GetOutputTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
    int GetTextFace(int count, LPSTR face) const { return ::GetTextFaceA(m_hDC, count, face); }
    // The buffer needs last - first + 1 entries, as both ends count: 'A' to 'C' fills 3.
    BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const { return ::GetCharWidth32A(m_hDC, first, last, widths); }
    // The extra space stays in force for later text on this DC and counts in measured widths; the
    // answer is the old value to restore.
    int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }

    // The framework's 50% grey dither brush (a stock object; never delete it).
    static CBrush* GetHalftoneBrush();

protected:
    bool m_owned = false;  // made by CreateCompatibleDC: DeleteDC deletes it
};

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* palette);
    operator HPALETTE() const { return (HPALETTE)m_hObject; }
    static CPalette* FromHandle(HPALETTE palette) { return (CPalette*)CGdiObject::FromHandle(palette); }
};

// BeginPaint/EndPaint for the window's lifetime of the object.
class CPaintDC : public CDC {
public:
    // For use while handling WM_PAINT: BeginPaint also marks the window's invalid area as painted,
    // so whatever is skipped is not asked for again.
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    // rcPaint in here bounds the area that needs painting.
    PAINTSTRUCT m_ps;
    // Saved at construction, so that the destructor ends painting on the same window.
    HWND m_hWnd;
};

// Holds a window's client area DC for as long as the object lives; (0, 0) is the top left of the
// client area. Best kept as a short-lived local, since the DC goes back only in the destructor.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);  // null: the screen
    ~CClientDC() override;
    HWND m_hWnd;
};

// Like CClientDC, but (0, 0) is the corner of the whole window, so client coordinates must be
// shifted by the frame and caption before use.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* window);  // null: the screen
    ~CWindowDC() override;
    HWND m_hWnd;
};
