// System colours of the classic look, 3D edges, focus rectangles, frame controls, icons and the
// DC state stack.
#include "platform/gdi/KvGdiUser.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/gdi/KvGdiText.h"

namespace kvgdi {

namespace {

// The platform's "Windows Standard" scheme.
COLORREF g_colours[KV_COLOR_COUNT] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25: unused
    RGB(0, 0, 255),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
};
HBRUSH g_brushes[KV_COLOR_COUNT] = {};

std::mutex& ColourLock()
{
    return KvModuleSingleton<std::mutex, struct SystemColourLock>();
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c)
{
    // Axis-aligned lines [x0, x1) x [y0, y1).
    RECT r{x0, y0, x1, y1};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void Fill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// One ring of an edge: top and left in tl, bottom and right in br (which win at the corners).
void Ring(HDC dc, const RECT& r, UINT flags, COLORREF tl, COLORREF br)
{
    if (flags & BF_TOP)
        Line(dc, r.left, r.top, r.right, r.top + 1, tl);
    if (flags & BF_LEFT)
        Line(dc, r.left, r.top, r.left + 1, r.bottom, tl);
    if (flags & BF_BOTTOM)
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
    if (flags & BF_RIGHT)
        Line(dc, r.right - 1, r.top, r.right, r.bottom, br);
}

struct KvGdiIcon : KvGdiObject {
    KvGdiIcon() : KvGdiObject(0x4B49) {}  // a private object type: icons are not GDI objects
    int width = 0, height = 0;
    bool hasColour = false;
    bool isIcon = true;
    DWORD hotX = 0, hotY = 0;
    std::vector<COLORREF> colour;  // top-down
    std::vector<BYTE> mask;        // 1: keep the screen
};

// Reads a bitmap as top-down colours.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<COLORREF>& out)
{
    KvGdiBitmap* b = Get<KvGdiBitmap>(bitmap);
    if (!b || !b->dib.bits)
        return false;
    width = b->dib.width;
    height = b->dib.height;
    out.resize((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[(size_t)y * width + x] = b->dib.Read(x, y);
    return true;
}

struct SavedState {
    HGDIOBJ pen, brush, font;
    HPALETTE palette;
    COLORREF bk, text;
    int bkMode, rop2, stretch, polyFill;
    UINT align;
    POINT viewport, position;
    bool hasClip;
    std::vector<RECT> clip;
};

std::mutex& SaveLock()
{
    return KvModuleSingleton<std::mutex, struct SavedStateLock>();
}
std::vector<std::pair<HDC, std::vector<SavedState>>>& SaveStacks()
{
    return KvModuleSingleton<std::vector<std::pair<HDC, std::vector<SavedState>>>, SavedState>();
}

}  // namespace

}  // namespace kvgdi

using namespace kvgdi;

DWORD GetSysColor(int index)
{
    if (index < 0 || index >= KV_COLOR_COUNT)
        return 0;
    std::lock_guard<std::mutex> g(ColourLock());
    return g_colours[index];
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= KV_COLOR_COUNT)
        return nullptr;
    std::lock_guard<std::mutex> g(ColourLock());
    if (!g_brushes[index]) {
        g_brushes[index] = CreateSolidBrush(g_colours[index]);
        if (KvGdiObject* o = Find(g_brushes[index]))
            o->stock = true;
    }
    return g_brushes[index];
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    if (!rect || !GetDCObject(dc))
        return FALSE;
    RECT r = *rect;
    if (flags & BF_DIAGONAL)
        return FALSE;  // diagonal edges are not drawn by this GDI
    COLORREF outerTL, outerBR, innerTL, innerBR;
    UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    bool soft = (flags & BF_SOFT) != 0;
    if (flags & BF_MONO) {
        outerTL = outerBR = GetSysColor(COLOR_WINDOWFRAME);
        innerTL = innerBR = GetSysColor(COLOR_WINDOW);
    } else if (flags & BF_FLAT) {
        outerTL = outerBR = GetSysColor(COLOR_3DSHADOW);
        innerTL = innerBR = GetSysColor(COLOR_3DFACE);
    } else {
        outerTL = (outer & BDR_RAISEDOUTER) ? GetSysColor(soft ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT)
                                            : GetSysColor(COLOR_3DSHADOW);
        outerBR = (outer & BDR_RAISEDOUTER) ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_3DHIGHLIGHT);
        innerTL = (inner & BDR_RAISEDINNER) ? GetSysColor(soft ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT)
                                            : GetSysColor(COLOR_3DDKSHADOW);
        innerBR = (inner & BDR_RAISEDINNER) ? GetSysColor(COLOR_3DSHADOW) : GetSysColor(COLOR_3DLIGHT);
        if (soft && (outer & BDR_SUNKENOUTER))
            outerTL = GetSysColor(COLOR_3DDKSHADOW);
        if (soft && (inner & BDR_SUNKENINNER))
            innerTL = GetSysColor(COLOR_3DSHADOW);
    }
    if (outer) {
        Ring(dc, r, flags, outerTL, outerBR);
        if (flags & BF_LEFT) r.left++;
        if (flags & BF_TOP) r.top++;
        if (flags & BF_RIGHT) r.right--;
        if (flags & BF_BOTTOM) r.bottom--;
    }
    if (inner) {
        Ring(dc, r, flags, innerTL, innerBR);
        if (flags & BF_LEFT) r.left++;
        if (flags & BF_TOP) r.top++;
        if (flags & BF_RIGHT) r.right--;
        if (flags & BF_BOTTOM) r.bottom--;
    }
    if ((flags & BF_MIDDLE) && r.left < r.right && r.top < r.bottom)
        Fill(dc, r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    KvGdiPlotter p(dc);
    if (!p.Valid())
        return FALSE;
    const RECT& r = *rect;
    if (r.left >= r.right || r.top >= r.bottom)
        return TRUE;
    // Every other pixel of the outline, on the same checkerboard as the platform's dotted pen.
    for (LONG x = r.left; x < r.right; ++x) {
        if (((x + r.top) & 1) == 0)
            p.Invert(x, r.top);
        if (r.bottom - 1 > r.top && ((x + r.bottom - 1) & 1) == 0)
            p.Invert(x, r.bottom - 1);
    }
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        if (((r.left + y) & 1) == 0)
            p.Invert(r.left, y);
        if (r.right - 1 > r.left && ((r.right - 1 + y) & 1) == 0)
            p.Invert(r.right - 1, y);
    }
    return TRUE;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect || !brush)
        return 0;
    const RECT& r = *rect;
    if (r.left >= r.right || r.top >= r.bottom)
        return 1;
    RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                     {r.left, r.bottom - 1, r.right, r.bottom},
                     {r.left, r.top, r.left + 1, r.bottom},
                     {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& s : sides)
        FillRect(dc, &s, brush);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    if (!rect)
        return FALSE;
    return PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

namespace {

void Triangle(HDC dc, int cx, int cy, int size, int direction, COLORREF c)
{
    // direction: 0 up, 1 down, 2 left, 3 right; size rows of 1, 3, 5 ... pixels.
    KvGdiPlotter p(dc);
    if (!p.Valid())
        return;
    for (int i = 0; i < size; ++i) {
        for (int j = -i; j <= i; ++j) {
            switch (direction) {
            case 0: p.Plot(cx + j, cy - size / 2 + i, c); break;
            case 1: p.Plot(cx + j, cy + size / 2 - i, c); break;
            case 2: p.Plot(cx - size / 2 + i, cy + j, c); break;
            default: p.Plot(cx + size / 2 - i, cy + j, c); break;
            }
        }
    }
}

void CheckMark(HDC dc, int x, int y, COLORREF c)
{
    // The classic 7 x 7 check mark, three pixels thick.
    KvGdiPlotter p(dc);
    if (!p.Valid())
        return;
    static const int cols[7] = {2, 3, 4, 3, 2, 1, 0};  // top pixel row of each column
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 3; ++k)
            p.Plot(x + i, y + cols[i] + k, c);
}

}  // namespace

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    if (!rect || !GetDCObject(dc))
        return FALSE;
    RECT r = *rect;
    bool pushed = (state & DFCS_PUSHED) != 0;
    bool inactive = (state & DFCS_INACTIVE) != 0;
    COLORREF glyph = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    auto pushFrame = [&](RECT& box) {
        if (state & DFCS_FLAT) {
            DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
        } else {
            DrawEdge(dc, &box, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
        }
        Fill(dc, box, GetSysColor(COLOR_3DFACE));
    };
    int cx = (r.left + r.right) / 2 + (pushed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
    switch (type) {
    case DFC_BUTTON: {
        UINT kind = state & 0x1F;
        if (kind == DFCS_BUTTONPUSH) {
            pushFrame(r);
            return TRUE;
        }
        if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
            // 12 x 12 classic radio: a sunken circle, white inside, a dot when checked.
            int size = 12;
            int x0 = r.left + (r.right - r.left - size) / 2, y0 = r.top + (r.bottom - r.top - size) / 2;
            static const char* ring[12] = {"....1111....", "..11....11..", ".1........1.", ".1........1.",
                                           "1..........3", "1..........3", "1..........3", "1..........3",
                                           ".1........3.", ".3........3.", "..33....33..", "....3333...."};
            KvGdiPlotter p(dc);
            if (!p.Valid())
                return FALSE;
            COLORREF fill = GetSysColor(inactive || pushed ? COLOR_3DFACE : COLOR_WINDOW);
            for (int y = 0; y < size; ++y) {
                int first = -1, last = -1;
                for (int x = 0; x < size; ++x)
                    if (ring[y][x] != '.') {
                        if (first < 0)
                            first = x;
                        last = x;
                    }
                for (int x = first + 1; x < last; ++x)
                    p.Plot(x0 + x, y0 + y, fill);
                for (int x = 0; x < size; ++x) {
                    if (ring[y][x] == '1')
                        p.Plot(x0 + x, y0 + y, GetSysColor(COLOR_3DSHADOW));
                    else if (ring[y][x] == '3')
                        p.Plot(x0 + x, y0 + y, GetSysColor(COLOR_3DHIGHLIGHT));
                }
            }
            if (state & DFCS_CHECKED)
                p.Fill(x0 + 4, y0 + 4, x0 + 8, y0 + 8, glyph);
            return TRUE;
        }
        // check box: 13 x 13, sunken, white inside
        int size = 13;
        RECT box{r.left + (r.right - r.left - size) / 2, r.top + (r.bottom - r.top - size) / 2, 0, 0};
        box.right = box.left + size, box.bottom = box.top + size;
        if (state & DFCS_FLAT)
            DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
        else
            DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        Fill(dc, box, GetSysColor(inactive || pushed ? COLOR_3DFACE : COLOR_WINDOW));
        if (state & DFCS_CHECKED)
            CheckMark(dc, box.left + 1, box.top + 1, (kind == DFCS_BUTTON3STATE) ? GetSysColor(COLOR_3DSHADOW) : glyph);
        return TRUE;
    }
    case DFC_SCROLL: {
        UINT kind = state & 0x1F;
        if (kind == DFCS_SCROLLSIZEGRIP)
            return TRUE;
        pushFrame(r);
        int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4 + 1);
        int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
        if (inactive) {
            Triangle(dc, cx + 1, cy + 1, size, dir, GetSysColor(COLOR_3DHIGHLIGHT));
            Triangle(dc, cx, cy, size, dir, GetSysColor(COLOR_3DSHADOW));
        } else {
            Triangle(dc, cx, cy, size, dir, glyph);
        }
        return TRUE;
    }
    case DFC_CAPTION: {
        pushFrame(r);
        KvGdiPlotter p(dc);
        if (!p.Valid())
            return FALSE;
        UINT kind = state & 0x1F;
        int half = std::max(2, (std::min(r.right - r.left, r.bottom - r.top) - 6) / 2);
        if (kind == DFCS_CAPTIONCLOSE) {
            for (int i = -half; i < half; ++i) {
                // two pixels wide, as the classic close glyph
                p.Plot(cx + i, cy + i, glyph);
                p.Plot(cx + i + 1, cy + i, glyph);
                p.Plot(cx + i, cy - i - 1, glyph);
                p.Plot(cx + i + 1, cy - i - 1, glyph);
            }
        } else if (kind == DFCS_CAPTIONHELP) {
            RECT t = r;
            if (pushed)
                t.left += 1, t.top += 1, t.right += 1, t.bottom += 1;
            int mode = SetBkMode(dc, TRANSPARENT);
            COLORREF old = SetTextColor(dc, glyph);
            HGDIOBJ f = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            DrawTextA(dc, "?", 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, f);
            SetTextColor(dc, old);
            SetBkMode(dc, mode);
        } else if (kind == DFCS_CAPTIONMIN) {
            p.Fill(cx - half, cy + half - 2, cx + half - 1, cy + half, glyph);
        } else {
            for (int i = -half; i < half; ++i) {
                p.Plot(cx + i, cy - half, glyph), p.Plot(cx + i, cy - half + 1, glyph);
                p.Plot(cx + i, cy + half - 1, glyph);
                p.Plot(cx - half, cy + i, glyph), p.Plot(cx + half - 1, cy + i, glyph);
            }
        }
        return TRUE;
    }
    case DFC_MENU: {
        KvGdiPlotter p(dc);
        UINT kind = state & 0x1F;
        if (kind == DFCS_MENUCHECK)
            CheckMark(dc, cx - 3, cy - 4, glyph);
        else if (kind == DFCS_MENUBULLET)
            p.Fill(cx - 2, cy - 2, cx + 2, cy + 2, glyph);
        else
            Triangle(dc, cx, cy, 4, 3, glyph);
        return TRUE;
    }
    }
    return FALSE;
}

// ---- icons ----

HICON CreateIconIndirect(ICONINFO* info)
{
    if (!info || !info->hbmMask)
        return nullptr;
    auto icon = std::make_unique<KvGdiIcon>();
    int mw = 0, mh = 0;
    std::vector<COLORREF> mask;
    if (!ReadBitmap(info->hbmMask, mw, mh, mask))
        return nullptr;
    icon->isIcon = info->fIcon != FALSE;
    icon->hotX = info->xHotspot;
    icon->hotY = info->yHotspot;
    if (info->hbmColor) {
        int cw = 0, ch = 0;
        if (!ReadBitmap(info->hbmColor, cw, ch, icon->colour))
            return nullptr;
        icon->width = cw;
        icon->height = ch;
        icon->hasColour = true;
        icon->mask.assign((size_t)cw * ch, 0);
        for (int y = 0; y < std::min(ch, mh); ++y)
            for (int x = 0; x < std::min(cw, mw); ++x)
                icon->mask[(size_t)y * cw + x] = (mask[(size_t)y * mw + x] & 0xFFFFFF) != 0;
    } else {
        // A monochrome icon: the mask's upper half is the AND mask, the lower the XOR image.
        icon->width = mw;
        icon->height = mh / 2;
        icon->mask.resize((size_t)mw * icon->height);
        icon->colour.resize((size_t)mw * icon->height);
        for (int y = 0; y < icon->height; ++y)
            for (int x = 0; x < mw; ++x) {
                icon->mask[(size_t)y * mw + x] = (mask[(size_t)y * mw + x] & 0xFFFFFF) != 0;
                icon->colour[(size_t)y * mw + x] = mask[(size_t)(y + icon->height) * mw + x] & 0xFFFFFF;
            }
    }
    if (icon->width <= 0 || icon->height <= 0)
        return nullptr;
    return (HICON)Add(std::move(icon));
}

BOOL DestroyIcon(HICON handle)
{
    auto* icon = Get<KvGdiIcon>(handle);
    if (!icon || icon->stock)
        return icon ? TRUE : FALSE;
    return Remove(handle) ? TRUE : FALSE;
}

HICON CopyIcon(HICON handle)
{
    auto* icon = Get<KvGdiIcon>(handle);
    if (!icon)
        return nullptr;
    auto copy = std::make_unique<KvGdiIcon>(*icon);
    copy->stock = false;
    return (HICON)Add(std::move(copy));
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH flickerFree, UINT flags)
{
    auto* icon = Get<KvGdiIcon>(handle);
    if (!icon)
        return FALSE;
    KvGdiPlotter p(dc);
    if (!p.Valid())
        return FALSE;
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? 32 : icon->width;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? 32 : icon->height;
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    if (flickerFree) {
        RECT r{x, y, x + width, y + height};
        FillRect(dc, &r, flickerFree);
    }
    for (int dy = 0; dy < height; ++dy) {
        int sy = dy * icon->height / height;
        for (int dx = 0; dx < width; ++dx) {
            int sx = dx * icon->width / width;
            size_t i = (size_t)sy * icon->width + sx;
            bool keep = icon->mask[i] != 0;
            COLORREF img = icon->colour[i];
            if ((flags & DI_NORMAL) == DI_NORMAL) {
                if (!keep) {
                    p.Plot(x + dx, y + dy, img);
                } else if (img != 0) {
                    COLORREF d = p.Read(x + dx, y + dy);
                    if (d != CLR_INVALID)
                        p.Plot(x + dx, y + dy, d ^ img);
                }
            } else if (flags & DI_MASK) {
                if (!keep)
                    p.Plot(x + dx, y + dy, 0);
            } else if (flags & DI_IMAGE) {
                p.Plot(x + dx, y + dy, img);
            }
        }
    }
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// ---- DC state ----

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    if (previous)
        *previous = d->viewportOrigin;
    d->viewportOrigin = POINT{x, y};
    return TRUE;
}

int SaveDC(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return 0;
    SavedState s;
    s.pen = d->pen, s.brush = d->brush, s.font = d->font, s.palette = d->palette;
    s.bk = GetBkColor(dc), s.text = GetTextColor(dc);
    s.bkMode = GetBkMode(dc), s.rop2 = GetROP2(dc), s.stretch = d->stretchMode;
    s.polyFill = SetPolyFillMode(dc, ALTERNATE);
    SetPolyFillMode(dc, s.polyFill);
    s.align = GetTextAlign(dc);
    s.viewport = d->viewportOrigin, s.position = d->currentPosition;
    const std::vector<RECT>* clip = UserClipRects(dc);
    s.hasClip = clip != nullptr;
    if (clip)
        s.clip = *clip;
    std::lock_guard<std::mutex> g(SaveLock());
    auto& stacks = SaveStacks();
    auto it = std::find_if(stacks.begin(), stacks.end(), [&](auto& p) { return p.first == dc; });
    if (it == stacks.end()) {
        stacks.push_back({dc, {}});
        it = stacks.end() - 1;
    }
    it->second.push_back(std::move(s));
    return (int)it->second.size();
}

BOOL RestoreDC(HDC dc, int saved)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    SavedState s;
    {
        std::lock_guard<std::mutex> g(SaveLock());
        auto& stacks = SaveStacks();
        auto it = std::find_if(stacks.begin(), stacks.end(), [&](auto& p) { return p.first == dc; });
        if (it == stacks.end() || it->second.empty())
            return FALSE;
        int level = saved < 0 ? (int)it->second.size() + 1 + saved : saved;
        if (level < 1 || level > (int)it->second.size())
            return FALSE;
        s = it->second[(size_t)level - 1];
        it->second.resize((size_t)level - 1);
        if (it->second.empty())
            stacks.erase(it);
    }
    // Objects deleted meanwhile are not put back.
    if (Find(s.pen))
        SelectObject(dc, s.pen);
    if (Find(s.brush))
        SelectObject(dc, s.brush);
    if (Find(s.font))
        SelectObject(dc, s.font);
    if (Find(s.palette))
        SelectPalette(dc, s.palette, FALSE);
    SetBkColor(dc, s.bk), SetTextColor(dc, s.text);
    SetBkMode(dc, s.bkMode), SetROP2(dc, s.rop2), SetStretchBltMode(dc, s.stretch);
    SetPolyFillMode(dc, s.polyFill);
    SetTextAlign(dc, s.align);
    d->viewportOrigin = s.viewport, d->currentPosition = s.position;
    if (s.hasClip) {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        // Rebuild the region from its rectangles.
        for (const RECT& c : s.clip) {
            HRGN one = CreateRectRgnIndirect(&c);
            CombineRgn(r, r, one, RGN_OR);
            DeleteObject(one);
        }
        SelectClipRgn(dc, r);
        DeleteObject(r);
    } else {
        SelectClipRgn(dc, nullptr);
    }
    return TRUE;
}

