// The framework's geometry, GDI object and device context classes over the software GDI.
#include "platform/afx/KvAfxGdi.h"
#include "platform/win32/KvModuleEnd.h"

#include <map>
#include <memory>

#include "platform/afx/KvAfxWnd.h"

// ---- CRect ----

void CRect::NormalizeRect()
{
    // Each axis is put in order by itself: (10, 0, 2, 5) becomes (2, 0, 10, 5), with top and
    // bottom untouched.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b)
{
    // The result is built in a local, so a or b may point at this rectangle, as operator&= does.
    RECT r;
    BOOL ok = ::IntersectRect(&r, a, b);
    *(RECT*)this = r;
    return ok;
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b)
{
    // A local again, because operator|= passes this rectangle as the first input.
    RECT r;
    BOOL ok = ::UnionRect(&r, a, b);
    *(RECT*)this = r;
    return ok;
}

BOOL CRect::SubtractRect(LPCRECT a, LPCRECT b)
{
    RECT r;
    BOOL ok = ::SubtractRect(&r, a, b);
    *(RECT*)this = r;
    return ok;
}

// ---- temporary wrappers ----

namespace {

// Holds the wrappers that both FromHandle methods hand out, keyed by handle, so asking twice for
// one handle normally gives the same pointer until Forget runs.
struct TempObjects {
    std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> objects;
    std::map<HDC, std::unique_ptr<CDC>> dcs;

    // A temporary wraps what it does not own: at the module's end it lets go of its handle
    // first, so that it neither deletes it nor asks for the table it is being taken from.
    ~TempObjects() { Forget(); }
    void Forget()
    {
        // The handles are cleared before the maps are emptied: a wrapper's destructor calls
        // DeleteObject, which would otherwise delete a handle that belongs to someone else and
        // look into the very map being cleared.
        for (auto& e : objects)
            e.second->m_hObject = nullptr;
        objects.clear();
        for (auto& e : dcs)
            e.second->m_hDC = nullptr;
        dcs.clear();
    }
};

TempObjects& Temps()
{
    return KvModuleSingleton<TempObjects, TempObjects>();
}

// Picks the class from the handle's real type. The casts in the typed FromHandle and SelectObject
// methods rely on this; a type not listed gets a plain CGdiObject.
std::unique_ptr<CGdiObject> WrapperFor(HGDIOBJ h)
{
    switch (::GetObjectType(h)) {
    case OBJ_PEN: case OBJ_EXTPEN: return std::make_unique<CPen>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_FONT: return std::make_unique<CFont>();
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_REGION: return std::make_unique<CRgn>();
    case OBJ_PAL: return std::make_unique<CPalette>();
    }
    return std::make_unique<CGdiObject>();
}

}  // namespace

// Looks only among the temporaries, so the handle of a caller's own CPen answers a separate
// wrapper, not that CPen. Compare handles, not pointers, to tell whether two wrappers mean the
// same object.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    auto& m = Temps().objects;
    auto it = m.find(object);
    // A stored wrapper is reused only while its handle still names an existing object; otherwise a
    // new one, of the type found now, takes its place.
    if (it != m.end() && ::GetObjectType(object) != 0)
        return it->second.get();
    // A temporary never deletes what it wraps.
    std::unique_ptr<CGdiObject> w = WrapperFor(object);
    // Set directly, since the wrapper is new and holds nothing yet.
    w->m_hObject = object;
    CGdiObject* raw = w.get();
    if (it != m.end()) {
        // The assignment on the next line destroys the old wrapper, so it must let go of the
        // handle first.
        it->second->m_hObject = nullptr;
        it->second = std::move(w);
    } else {
        m[object] = std::move(w);
    }
    return raw;
}

// Called when the queue runs idle: the temporaries of the messages handled so far go.
void KvAfxDeleteTempObjects()
{
    // Pointers got from FromHandle or from selecting an object dangle after this; keep the handle
    // instead when it is needed across messages.
    Temps().Forget();
}

// Refuses null and refuses to replace a handle already held. Each Create method ends here, so call
// DeleteObject before creating again in the same object.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

// Hands the handle to the caller, who must now delete it; the destructor then finds nothing to do.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Temporaries of this handle must not outlive it.
    auto& m = Temps().objects;
    // When this object is itself the stored temporary it is left in the map, since erasing it
    // would destroy the object in the middle of its own method.
    auto it = m.find(m_hObject);
    if (it != m.end() && it->second.get() != this) {
        // With the handle cleared, the destructor run by erase returns at once instead of coming
        // back here and deleting the handle a second time.
        it->second->m_hObject = nullptr;
        m.erase(it);
    }
    // Detach comes first, so the object is empty afterwards even if the platform refuses the
    // deletion; only the result tells.
    BOOL ok = ::DeleteObject(Detach());
    return ok;
}

// A failed creation yields a null handle, which Attach turns into FALSE. The other Create methods
// report failure the same way.
BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    return Attach(::CreatePen(style, width, colour));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    return Attach(::CreateSolidBrush(colour));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* brush)
{
    return Attach(::CreateBrushIndirect(brush));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    return bitmap ? Attach(::CreatePatternBrush((HBITMAP)bitmap->m_hObject)) : FALSE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* font)
{
    return Attach(::CreateFontIndirectA(font));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName)
{
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return Attach(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return Attach(::CreateRectRgnIndirect(rect));
}

// Writes the combination into the region this object already holds, so create one first, even an
// empty one such as (0, 0, 0, 0). For RGN_COPY only a is used and b may be null.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode)
{
    return ::CombineRgn((HRGN)m_hObject, a ? (HRGN)a->m_hObject : nullptr, b ? (HRGN)b->m_hObject : nullptr, mode);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    return ::OffsetRgn((HRGN)m_hObject, dx, dy);
}

int CRgn::GetRgnBox(LPRECT rect) const
{
    return ::GetRgnBox((HRGN)m_hObject, rect);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return ::PtInRegion((HRGN)m_hObject, x, y);
}

// Reshapes the existing region and keeps its handle, whereas CreateRectRgn needs an object without
// one.
BOOL CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    return ::SetRectRgn((HRGN)m_hObject, left, top, right, bottom);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* palette)
{
    return Attach(::CreatePalette(palette));
}

// ---- CDC ----

CDC::~CDC()
{
    // Only a DC from CreateCompatibleDC is deleted here. The window kinds give theirs back in
    // their own destructors, which run before this one.
    if (m_owned && m_hDC)
        ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    auto& m = Temps().dcs;
    auto it = m.find(dc);
    // A wrapper that was detached or attached to another DC in the meantime no longer matches its
    // key and is replaced.
    if (it != m.end() && it->second->m_hDC == dc)
        return it->second.get();
    auto w = std::make_unique<CDC>();
    // m_owned stays false, so dropping the temporary leaves the DC alone.
    w->m_hDC = w->m_hAttribDC = dc;
    CDC* raw = w.get();
    m[dc] = std::move(w);
    return raw;
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = m_hAttribDC = dc;
    m_owned = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    HDC h = m_hDC;
    // Read before Detach, which clears the flag.
    bool owned = m_owned;
    Detach();
    // For an attached DC, letting go of it is all there is to do, and that counts as success.
    return owned ? ::DeleteDC(h) : TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC)
        return FALSE;
    HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!h)
        return FALSE;
    m_hDC = m_hAttribDC = h;
    m_owned = true;
    return TRUE;
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

int CDC::SaveDC()
{
    return ::SaveDC(m_hDC);
}

BOOL CDC::RestoreDC(int saved)
{
    return ::RestoreDC(m_hDC, saved);
}

// Answers the pen that was selected before. Select it back before deleting the new pen, because an
// object should not be deleted while a DC still uses it.
CPen* CDC::SelectObject(CPen* pen)
{
    return (CPen*)CGdiObject::FromHandle(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return (CBrush*)CGdiObject::FromHandle(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}

CFont* CDC::SelectObject(CFont* font)
{
    return (CFont*)CGdiObject::FromHandle(::SelectObject(m_hDC, font ? font->m_hObject : nullptr));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return (CBitmap*)CGdiObject::FromHandle(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}

// Unlike the other overloads this answers the kind of the clip region, not the previous object. A
// null region removes the clipping.
int CDC::SelectObject(CRgn* region)
{
    return ::SelectClipRgn(m_hDC, region ? (HRGN)region->m_hObject : nullptr);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CFont* CDC::GetCurrentFont() const
{
    return (CFont*)CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    return (CPalette*)CGdiObject::FromHandle(
        ::SelectPalette(m_hDC, palette ? (HPALETTE)palette->m_hObject : nullptr, forceBackground));
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    // Preset so that a failed call answers (0, 0) rather than stray values; the other methods that
    // return an old position do the same.
    POINT p{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &p);
    return CPoint(p);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT p{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &p);
    return CPoint(p);
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    return ::IntersectClipRect(m_hDC, left, top, right, bottom);
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    return ::ExcludeClipRect(m_hDC, left, top, right, bottom);
}

BOOL CDC::PtVisible(int x, int y) const
{
    return ::PtVisible(m_hDC, x, y);
}

BOOL CDC::RectVisible(LPCRECT rect) const
{
    return ::RectVisible(m_hDC, rect);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT p{0, 0};
    ::MoveToEx(m_hDC, x, y, &p);
    return CPoint(p);
}

BOOL CDC::LineTo(int x, int y)
{
    return ::LineTo(m_hDC, x, y);
}

// Opaque text output with no characters fills the rectangle in the background colour, so no brush
// has to be created.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    // Turns a size into the exclusive right and bottom edges: x 10 with cx 5 covers pixels 10 to
    // 14.
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, colour);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // For a 10 x 5 frame at (0, 0) the top line covers x 0 to 8 and the left line y 0 to 3. The
    // right column at x 9 and the bottom row at y 4 run full length, so the top right and bottom
    // left corners take the bottomRight colour.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE s{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, count, &s);
    return CSize(s);
}

// The brush is made on the first call, and later calls answer the same pointer. If the pattern
// bitmap can't be made, the brush has a null handle.
CBrush* CDC::GetHalftoneBrush()
{
    // Alternate pixels of an 8 x 8 monochrome pattern: the pixels whose x + y is even paint in
    // the DC's text colour, the others in its background colour.
    static CBrush* brush = [] {
        // One WORD a row, because CreateBitmap expects rows padded to 16 bits; only the low byte
        // of each holds the 8 pixels.
        WORD rows[8];
        // Row 0 is 0x5555 and row 1 is 0xAAAA, alternating from there. The top bit of 0x55 is 0,
        // and a 0 bit paints in the text colour, so pixel (0, 0) does; in row 1 it is pixel (1,
        // 1).
        for (int i = 0; i < 8; ++i)
            rows[i] = (WORD)(0x5555 << (i & 1));
        CBitmap pattern;
        auto* b = new CBrush;
        if (pattern.CreateBitmap(8, 8, 1, 1, rows))
            b->CreatePatternBrush(&pattern);
        return b;
    }();
    return brush;
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    std::memset(&m_ps, 0, sizeof m_ps);
    // Attach marks the DC as not owned, so ~CDC won't delete what EndPaint gives back.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    // The window handle is kept because ReleaseDC in the destructor needs the same one.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr)
{
    // Covers the whole window, frame and caption included, where CClientDC covers only the client
    // area.
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
