// Painting: update regions, the visible region of a window (what of it shows on the screen, as
// its ancestors, overlapping siblings and, with WS_CLIPCHILDREN, its children leave it), window
// DCs over the screen bitmap, BeginPaint/EndPaint, and the frame and caption of the classic look
// that DefWindowProc paints and hit-tests.
#include "platform/ui/KvUiState.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiRegion.h"
#ifdef KV_UI_HAVE_CONTROLS
#include "platform/ui/KvUiContextHelp.h"
#include "platform/ui/KvUiMenu.h"
#endif

namespace kvui {

// Invalidation gathers each window's pending work in its update region and its erase, frameDirty
// and internalPaint flags. NextPaintWindow walks the window tree from the desktop for a window
// with such work, and BeginPaint takes the region over and hands out a DC limited to it. The
// window DCs made here come from MakeWindowDC, which turns VisibleRegion's result into the DC's
// system clip. Frames are painted apart from client areas: code sets frameDirty, and a later
// WM_NCPAINT reaches PaintFrame through DefWindowProcA. Sent messages may destroy the window, so
// its record is looked up again after a send before it is used further.
RECT FrameThickness(DWORD style, DWORD exStyle);
void EnsureDesktopWindow();

namespace {

// ---- rectangle lists (screen or client coordinates) ----
typedef std::vector<RECT> Rects;

// Inverted rectangles count as empty too, not just those of zero width or height.
bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Asks GetRegionData for the size first, then for the data, and copies out the rectangles that
// follow the header. A null region or a failed call yields an empty list.
Rects FromRegion(HRGN rgn)
{
    Rects out;
    DWORD size = GetRegionData(rgn, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return out;
    std::vector<BYTE> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (GetRegionData(rgn, size, data) != size)
        return out;
    const RECT* r = reinterpret_cast<const RECT*>(buf.data() + sizeof(RGNDATAHEADER));
    out.assign(r, r + data->rdh.nCount);
    return out;
}

void Subtract(HRGN rgn, const RECT& r)
{
    if (Empty(r))
        return;
    HRGN o = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, o, RGN_DIFF);
    DeleteObject(o);
}

// Unlike Subtract, this has no early return for an empty rectangle: intersecting with nothing must
// leave the region empty.
void Intersect(HRGN rgn, const RECT& r)
{
    HRGN o = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, o, RGN_AND);
    DeleteObject(o);
}

// A null handle counts as empty, so callers need not test for a missing region first.
bool RegionEmpty(HRGN rgn)
{
    RECT box;
    return !rgn || GetRgnBox(rgn, &box) == NULLREGION;
}

}  // namespace

// The part of a window (its client area, or with frame its whole rectangle) that shows on the
// screen, in screen coordinates.
HRGN VisibleRegion(HWND window, bool frame, bool clipChildren)
{
    // The caller owns the returned region and must delete it. An unknown or hidden window gets an
    // empty region, not null.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    Window* w = W(window);
    if (!w || !Visible(window))
        return rgn;
    RECT base = frame ? WindowScreenRect(window) : ClientScreenRect(window);
    SetRectRgn(rgn, base.left, base.top, base.right, base.bottom);
    KvUiDisplay& d = Display();
    Intersect(rgn, RECT{0, 0, d.Width(), d.Height()});
    // Climbs from the window to its top-level ancestor. At each level the region is cut to the
    // parent's client area and loses what siblings above cover, so a window lying over a
    // grandparent also hides this one.
    for (Window* cur = w; cur && !IsDesktop(cur->handle); cur = W(cur->parent)) {
        Window* parent = W(cur->parent);
        if (!parent)
            break;
        if (!IsDesktop(parent->handle))
            Intersect(rgn, ClientScreenRect(parent->handle));
        bool topLevel = IsDesktop(parent->handle);
        // Top-level windows are clipped by the ones above them whatever their style; a child needs
        // WS_CLIPSIBLINGS for that.
        if (topLevel || (cur->style & WS_CLIPSIBLINGS)) {
            for (HWND s : parent->children) {
                // The children list runs from the top of the z-order down, so the siblings before
                // this entry lie over it and those after it lie underneath.
                if (s == cur->handle)
                    break;
                Window* sw = W(s);
                if (sw && (sw->style & WS_VISIBLE) && !(sw->exStyle & WS_EX_TRANSPARENT))
                    Subtract(rgn, WindowScreenRect(s));
            }
        }
    }
    if (clipChildren && (w->style & WS_CLIPCHILDREN))
        for (HWND c : w->children) {
            Window* cw = W(c);
            if (cw && (cw->style & WS_VISIBLE) && !(cw->exStyle & WS_EX_TRANSPARENT))
                Subtract(rgn, WindowScreenRect(c));
        }
    return rgn;
}

namespace {

// A DC over the screen with its device origin at the window's client (or window) corner and its
// system clip set to the visible region (and to extra, a screen-space region, when given).
HDC MakeWindowDC(HWND window, bool frame, HRGN extra)
{
    if (!W(window))
        return nullptr;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return nullptr;
    // Records the owner in the DC object, which is where WindowFromDC reads it back.
    if (kvgdi::KvGdiDC* d = kvgdi::GetDCObject(dc))
        d->window = window;
    HRGN vis = VisibleRegion(window, frame, true);
    // Both regions are in screen coordinates here. A null extra means no further limit, whereas an
    // empty region leaves nothing to draw on.
    if (extra)
        CombineRgn(vis, vis, extra, RGN_AND);
    Rects rects = FromRegion(vis);
    DeleteObject(vis);
    RECT corner = frame ? WindowScreenRect(window) : ClientScreenRect(window);
    kvgdi::SetSystemClip(dc, POINT{corner.left, corner.top}, &rects);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    return dc;
}

// A class background may be a system colour index plus one instead of a brush handle. COLOR_WINDOW
// is 5, so a stored 6 becomes GetSysColorBrush(5). Zero falls through and is returned as null,
// meaning no background.
HBRUSH ClassBrush(Window* w)
{
    if (!w || !w->cls)
        return nullptr;
    HBRUSH b = w->cls->wc.hbrBackground;
    uintptr_t v = (uintptr_t)b;
    if (v > 0 && v <= KV_COLOR_COUNT)
        return GetSysColorBrush((int)v - 1);
    return b;
}

}  // namespace

HDC WindowDCHook(HWND window)
{
    return MakeWindowDC(window, false, nullptr);
}

// ---- invalidation ----

namespace {

// Merges the region into what is already pending and cuts the result to the client area, whose own
// origin is 0,0. The erase flag is sticky: a later call without erase does not cancel an earlier
// request.
void AddUpdate(Window& w, HRGN clientRgn, bool erase)
{
    if (!w.update)
        w.update = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(w.update, w.update, clientRgn, RGN_OR);
    RECT c{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
    Intersect(w.update, c);
    if (erase)
        w.erase = true;
}

// rgn: in the window's client coordinates (null: the whole client area). children: 1 all,
// 0 as WS_CLIPCHILDREN says, -1 none.
void InvalidateInternal(HWND window, HRGN rgn, bool erase, bool frame, int children)
{
    Window* w = W(window);
    if (!w || !Visible(window))
        return;
    RECT c{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    HRGN area = CreateRectRgnIndirect(&c);
    if (rgn)
        CombineRgn(area, area, rgn, RGN_AND);
    if (!RegionEmpty(area))
        AddUpdate(*w, area, erase);
    // Set even when the client part of the area is empty, because damage may touch just the border
    // or caption.
    if (frame)
        w->frameDirty = true;
    // With children at 0 each window on the way down applies its own WS_CLIPCHILDREN style, since
    // the same value is passed on in the recursion.
    if (children >= 0 && (children > 0 || !(w->style & WS_CLIPCHILDREN))) {
        std::vector<HWND> kids = w->children;
        for (HWND k : kids) {
            Window* kw = W(k);
            if (!kw || !(kw->style & WS_VISIBLE))
                continue;
            // The child's window rectangle, then its client area, in this window's client coordinates.
            HRGN part = CreateRectRgnIndirect(&kw->rect);
            if (rgn)
                CombineRgn(part, part, rgn, RGN_AND);
            else
                Intersect(part, c);
            if (!RegionEmpty(part)) {
                // The window has a frame if its client rectangle, kept relative to its window
                // corner, does not fill the whole window rectangle.
                bool hasFrame = kw->client.left != 0 || kw->client.top != 0 ||
                                kw->client.right != kw->rect.right - kw->rect.left ||
                                kw->client.bottom != kw->rect.bottom - kw->rect.top;
                // Shifts the part from this window's client coordinates to the child's. With a
                // child at left 10 whose client area starts 2 further in, x 15 becomes 3. Parts
                // over the child's border go negative and are cut off by the child's own client
                // rectangle.
                OffsetRgn(part, -(kw->rect.left + kw->client.left), -(kw->rect.top + kw->client.top));
                InvalidateInternal(k, part, erase, hasFrame, children);
            }
            DeleteObject(part);
        }
    }
    DeleteObject(area);
}

}  // namespace

// Starts at the desktop and goes through all visible descendants, so whatever lies under the
// screen rectangle is erased and repainted, frames included.
void InvalidateScreen(const RECT& screen)
{
    EnsureDesktopWindow();
    HRGN r = CreateRectRgnIndirect(&screen);
    InvalidateInternal(S().desktop, r, true, true, 1);
    DeleteObject(r);
}

void InvalidateWhole(HWND window, bool frame)
{
    InvalidateInternal(window, nullptr, true, frame, 1);
}

// Frees both regions and nulls the handles, so a second call finds nothing left to delete.
void DropPaintState(Window& w)
{
    if (w.update)
        DeleteObject(w.update);
    w.update = nullptr;
    if (w.shape)
        DeleteObject(w.shape);
    w.shape = nullptr;
}

namespace {

// A window can be due for painting with no update region at all: a dirty frame or a requested
// internal paint is enough.
bool NeedsPaint(Window* w)
{
    return (w->update && !RegionEmpty(w->update)) || w->internalPaint || w->frameDirty;
}

// Depth-first search that tests a window before its children. A hidden window rules out its whole
// subtree, though the desktop is exempt from that test. The filter restricts which window may be
// returned, not where the search goes, so windows outside it are still descended through.
HWND FindPaint(HWND h, HWND filter)
{
    Window* w = W(h);
    if (!w)
        return nullptr;
    if (!IsDesktop(h) && !(w->style & WS_VISIBLE)) {
        return nullptr;
    }
    if (NeedsPaint(w) && (!filter || IsDescendant(filter, h)))
        return h;
    // Bottom of the z-order first: windows underneath paint before the ones over them.
    std::vector<HWND> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (HWND found = FindPaint(*it, filter))
            return found;
    return nullptr;
}

}  // namespace

HWND NextPaintWindow(HWND filter)
{
    EnsureDesktopWindow();
    return FindPaint(S().desktop, filter);
}

// ---- the frame of the classic look ----

namespace {

int CaptionHeight(Window* w)
{
    return (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
}

bool HasCaption(Window* w)
{
    return (w->style & WS_CAPTION) == WS_CAPTION;
}

// The caption bar and its buttons, in window coordinates.
struct CaptionLayout {
    RECT bar{};
    RECT close{};
    RECT help{};
    bool hasClose = false, hasHelp = false;
};

// Positions count from the window's corner, so PaintFrame and HitTest share the same rectangles.
// Client and static edges are masked out because they lie below the caption, next to the client
// area, and must not push the bar down.
CaptionLayout Layout(Window* w)
{
    CaptionLayout l;
    RECT f = FrameThickness(w->style, w->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    int width = w->rect.right - w->rect.left;
    int top = f.top - CaptionHeight(w);
    // The bar is one pixel shorter than the caption height; that last row is the separator line
    // PaintFrame draws under it.
    l.bar = RECT{f.left, top, width - f.right, top + CaptionHeight(w) - 1};
    // With a caption height of 19 the bar is 18 high and a button 14 high and 16 wide, which
    // leaves two pixels above and below it.
    int bh = CaptionHeight(w) - 5, bw = bh + 2;
    int x = l.bar.right - 2;
    if (w->style & WS_SYSMENU) {
        l.hasClose = true;
        l.close = RECT{x - bw, l.bar.top + 2, x, l.bar.top + 2 + bh};
        // Buttons are placed from the right. With bar.right at 200, close spans 182 to 198, and
        // the help button then spans 164 to 180 after a gap of two pixels. Without a close button,
        // help takes the rightmost place.
        x -= bw + 2;
    }
    if (w->exStyle & WS_EX_CONTEXTHELP) {
        l.hasHelp = true;
        l.help = RECT{x - bw, l.bar.top + 2, x, l.bar.top + 2 + bh};
    }
    return l;
}

// The button being held down, set by TrackNonClient and read by PaintFrame to draw it pushed. The
// hit code drops to 0 while the pointer is off the button.
HWND g_pressedWindow = nullptr;
int g_pressedHit = 0;

// True for the active window itself and also for the top-level window that contains it, so a frame
// keeps its active colours while a child inside is the active one.
bool IsActiveFrame(HWND window)
{
    HWND a = S().active;
    if (!a)
        return false;
    return a == window || TopLevelOf(a) == window;
}

// Created on first use and kept for the life of the program, so callers must not delete it. The
// negative height asks for a character height of 11 pixels rather than a cell height.
HFONT CaptionFont()
{
    static HFONT f = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    return f;
}

void PaintFrame(HWND window)
{
    Window* w = W(window);
    if (!w)
        return;
    HDC dc = MakeWindowDC(window, true, nullptr);
    if (!dc)
        return;
    // Leave the client area alone.
    ExcludeClipRect(dc, w->client.left, w->client.top, w->client.right, w->client.bottom);
    // What is left of the frame, in window coordinates. Each layer below draws along its edge and
    // shrinks it, so the order from outer border to inner edge fixes where everything lands.
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (w->style & WS_THICKFRAME) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(dc, &r, GetSysColorBrush(IsActiveFrame(window) ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, GetSysColorBrush(IsActiveFrame(window) ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        InflateRect(&r, -1, -1);
    } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        InflateRect(&r, -1, -1);
    } else if (w->style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (HasCaption(w)) {
        CaptionLayout l = Layout(w);
        bool active = IsActiveFrame(window);
        FillRect(dc, &l.bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        RECT line{l.bar.left, l.bar.bottom, l.bar.right, l.bar.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_3DFACE));
        RECT text = l.bar;
        text.left += 2;
        // The text ends before the leftmost button, which is help when both are present, since
        // Layout puts it to the left of close.
        if (l.hasHelp)
            text.right = l.help.left - 2;
        else if (l.hasClose)
            text.right = l.close.left - 2;
        HGDIOBJ old = SelectObject(dc, CaptionFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawTextA(dc, w->text.c_str(), (int)w->text.size(), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
        if (l.hasClose) {
            bool pushed = g_pressedWindow == window && g_pressedHit == HTCLOSE;
            DrawFrameControl(dc, &l.close, DFC_CAPTION, DFCS_CAPTIONCLOSE | (pushed ? DFCS_PUSHED : 0));
        }
        if (l.hasHelp) {
            bool pushed = g_pressedWindow == window && g_pressedHit == HTHELP;
            DrawFrameControl(dc, &l.help, DFC_CAPTION, DFCS_CAPTIONHELP | (pushed ? DFCS_PUSHED : 0));
        }
        // Moves the remaining rectangle below the caption and its separator, so that the client or
        // static edge surrounds the client area and not the caption.
        r.top = l.bar.bottom + 1;
    }
    if (w->exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (w->exStyle & WS_EX_STATICEDGE)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    ReleaseDC(window, dc);
}

// Takes a screen point and tests from the inside out: client area, caption buttons, caption,
// sizing border. The buttons lie within the bar and so must be tested before it.
LRESULT HitTest(HWND window, POINT screen)
{
    Window* w = W(window);
    if (!w)
        return HTNOWHERE;
    RECT wr = WindowScreenRect(window);
    if (!PtInRect(&wr, screen))
        return HTNOWHERE;
    RECT cr = ClientScreenRect(window);
    if (PtInRect(&cr, screen))
        return HTCLIENT;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    if (HasCaption(w)) {
        CaptionLayout l = Layout(w);
        if (l.hasClose && PtInRect(&l.close, p))
            return HTCLOSE;
        if (l.hasHelp && PtInRect(&l.help, p))
            return HTHELP;
        RECT bar = l.bar;
        // Counts the separator row below the bar as caption, so there is no dead line between the
        // two.
        bar.bottom += 1;
        if (PtInRect(&bar, p))
            return HTCAPTION;
    }
    if (w->style & WS_THICKFRAME) {
        int width = wr.right - wr.left, height = wr.bottom - wr.top;
        int edge = GetSystemMetrics(SM_CXFRAME);
        bool left = p.x < edge, right = p.x >= width - edge, top = p.y < edge, bottom = p.y >= height - edge;
        // Corners come before sides because a corner point satisfies both side tests. With an edge
        // of 4, the point 2,3 is both top and left and gives HTTOPLEFT.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    return HTBORDER;
}

// The caption drag and caption button presses run their own loop on the queue, as the platform's
// move and button tracking do.
void TrackNonClient(HWND window, int hit, POINT start)
{
    // With the capture held, mouse messages keep arriving when the pointer leaves the window, and
    // losing the capture is one of the ways the loop ends.
    SetCapture(window);
    RECT startRect;
    GetWindowRect(window, &startRect);
    bool inside = true;
    if (hit == HTCLOSE || hit == HTHELP) {
        g_pressedWindow = window, g_pressedHit = hit;
        if (Window* w = W(window))
            w->frameDirty = true;
    }
    MSG msg;
    while (TakeMessage(&msg)) {
        // A dispatched message may have destroyed the window or moved the capture elsewhere, so
        // both are checked before each message is handled.
        if (!W(window) || GetCapture() != window)
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            // Mouse positions arrive relative to the client area of the window in the message,
            // while start and startRect are in screen coordinates.
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, &p);
            if (hit == HTCAPTION) {
                // Offsets are taken from the start of the drag and not from the previous message,
                // so rounding or clamping never accumulates. Pressed at 100,50 with the window at
                // 80,40, a pointer at 130,60 puts it at 110,50.
                int dx = p.x - start.x, dy = p.y - start.y;
                Window* w = W(window);
                const bool topLevel = IsDesktop(w->parent);
                POINT o = ClientOrigin(w->parent);
                int x = startRect.left + dx, y = startRect.top + dy;
                if (topLevel) {
                    // A top-level window stays wholly on the screen (the program's window shows
                    // the screen and nothing beyond it); one larger than the screen keeps its
                    // top left corner, and so its caption, on it.
                    const int width = startRect.right - startRect.left, height = startRect.bottom - startRect.top;
                    const KvUiDisplay& d = Display();
                    // On a screen 640 wide, a window of width 200 asked to go to 500 stops at 440.
                    // At width 700 the limit would be -60, and the outer max brings it back to 0.
                    x = std::max(0, std::min(x, d.Width() - width));
                    y = std::max(0, std::min(y, d.Height() - height));
                }
                // SetWindowPos takes a child's position in its parent's client coordinates, so the
                // parent's origin is subtracted for a child and not for a top-level window.
                SetWindowPos(window, nullptr, x - (topLevel ? 0 : o.x), y - (topLevel ? 0 : o.y), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                bool now = HitTest(window, p) == hit;
                // The frame is marked for repainting just when the pointer crosses the button's
                // edge, not on every move.
                if (now != inside) {
                    inside = now;
                    g_pressedHit = inside ? hit : 0;
                    if (Window* w = W(window))
                        w->frameDirty = true;
                }
            }
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        // Everything but mouse moves and the button release is dispatched as usual, which lets
        // WM_PAINT through and so shows the moved window or the pushed button during tracking.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    g_pressedWindow = nullptr, g_pressedHit = 0;
    if (GetCapture() == window)
        ReleaseCapture();
    if (Window* w = W(window)) {
        w->frameDirty = true;
        // Letting go with the pointer off the button leaves inside false, and no command follows.
        // The command is posted, so it is handled after this function has returned.
        if (inside && hit == HTCLOSE)
            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (inside && hit == HTHELP)
            PostMessageA(window, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    }
}

}  // namespace

}  // namespace kvui

using namespace kvui;

HDC GetWindowDC(HWND window)
{
    if (!window)
        return GetDC(nullptr);
    return MakeWindowDC(window, true, nullptr);
}

HWND WindowFromDC(HDC dc)
{
    kvgdi::KvGdiDC* d = kvgdi::GetDCObject(dc);
    return d ? d->window : nullptr;
}

// A null window stands for the whole screen, and rect is then ignored. For a real window a null
// rect means its whole client area. Children are included unless the window has WS_CLIPCHILDREN.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!window) {
        KvUiDisplay& d = Display();
        InvalidateScreen(RECT{0, 0, d.Width(), d.Height()});
        return TRUE;
    }
    if (!W(window))
        return FALSE;
    HRGN r = rect ? CreateRectRgnIndirect(rect) : nullptr;
    InvalidateInternal(window, r, erase != FALSE, false, 0);
    if (r)
        DeleteObject(r);
    return TRUE;
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    if (!W(window))
        return FALSE;
    InvalidateInternal(window, region, erase != FALSE, false, 0);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    Window* w = W(window);
    if (!w)
        return FALSE;
    if (!rect) {
        DropPaintState(*w);
        w->erase = false;
        w->internalPaint = false;
        return TRUE;
    }
    // Validating a part leaves the erase and internal paint flags alone, since other parts may
    // still be waiting.
    if (w->update)
        Subtract(w->update, *rect);
    return TRUE;
}

BOOL ValidateRgn(HWND window, HRGN region)
{
    Window* w = W(window);
    if (!w)
        return FALSE;
    if (!region)
        return ValidateRect(window, nullptr);
    if (w->update)
        CombineRgn(w->update, w->update, region, RGN_DIFF);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase)
{
    Window* w = W(window);
    if (!w)
        return FALSE;
    RECT box{0, 0, 0, 0};
    if (w->update)
        GetRgnBox(w->update, &box);
    if (rect)
        *rect = box;
    // Erases the pending area without ending its pending state: the update region stays for
    // BeginPaint. Clearing the flag before the send keeps BeginPaint from erasing the same area
    // again.
    if (erase && w->erase && !Empty(box)) {
        HDC dc = GetDC(window);
        SelectClipRgn(dc, w->update);
        w->erase = false;
        Send(window, WM_ERASEBKGND, (WPARAM)dc, 0);
        ReleaseDC(window, dc);
    }
    return !Empty(box);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    Window* w = W(window);
    if (!w || !paint)
        return nullptr;
    std::memset(paint, 0, sizeof *paint);
    // The frame goes first, while the update region still belongs to the window. The flag is
    // cleared before the send, so a frame made dirty by the handler stays dirty for the next
    // round.
    if (w->frameDirty) {
        w->frameDirty = false;
        Send(window, WM_NCPAINT, 1, 0);
        if (!(w = W(window)))
            return nullptr;
    }
    // Ownership of the region moves to this function. Whatever is invalidated from here on, for
    // instance by the erase handler, starts a new region and causes another paint.
    HRGN update = w->update;
    w->update = nullptr;
    bool erase = w->erase;
    w->erase = false;
    w->internalPaint = false;
    // An empty region is needed here because MakeWindowDC reads a null one as no limit and would
    // open the whole client area for drawing.
    if (!update)
        update = CreateRectRgn(0, 0, 0, 0);
    // The DC clip needs screen coordinates while rcPaint stays in client ones, hence the copy.
    // With the client origin at 100,50, an update of 10,10 to 60,40 clips at 110,60 to 160,90, and
    // rcPaint keeps the first figures.
    HRGN screen = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(screen, update, nullptr, RGN_COPY);
    POINT o = ClientOrigin(window);
    OffsetRgn(screen, o.x, o.y);
    HDC dc = MakeWindowDC(window, false, screen);
    DeleteObject(screen);
    GetRgnBox(update, &paint->rcPaint);
    DeleteObject(update);
    paint->hdc = dc;
    if (erase && dc) {
        LRESULT erased = Send(window, WM_ERASEBKGND, (WPARAM)dc, 0);
        // A handler that returns 0 did not erase, and fErase then tells the painting code to fill
        // the background itself.
        paint->fErase = erased ? FALSE : TRUE;
    }
    return dc;
}

// Just gives the DC back. The update region was already taken off the window in BeginPaint, so
// nothing is validated here.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    if (paint->hdc)
        ReleaseDC(window, paint->hdc);
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    Window* w = W(window);
    if (!w)
        return FALSE;
    // This window and its children, parents before children.
    std::vector<HWND> order{window};
    // The list grows while it is walked, so it is indexed instead of iterated; push_back may move
    // its storage. Children are added in reverse so that lower ones paint before those over them.
    for (size_t i = 0; i < order.size(); ++i)
        if (Window* x = W(order[i]))
            for (auto it = x->children.rbegin(); it != x->children.rend(); ++it)
                order.push_back(*it);
    for (HWND h : order) {
        Window* x = W(h);
        if (!x || !Visible(h) || !NeedsPaint(x))
            continue;
        Send(h, WM_PAINT, 0, 0);
        // A procedure that handles WM_PAINT without BeginPaint leaves its work pending. Clearing
        // it here stops NextPaintWindow from finding the same window again.
        if ((x = W(h)) && NeedsPaint(x))
            ValidateRect(h, nullptr), x->frameDirty = false;
    }
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags)
{
    if (!window)
        window = GetDesktopWindow();
    Window* w = W(window);
    if (!w)
        return FALSE;
    HRGN r = nullptr;
    // A region takes precedence over a rectangle. It is copied, so the caller's handle is
    // untouched and r can be deleted below in either case. With neither, r stays null and means
    // the whole client area.
    if (region) {
        r = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(r, region, nullptr, RGN_COPY);
    } else if (rect) {
        r = CreateRectRgnIndirect(rect);
    }
    // Maps the flags to InvalidateInternal's 1, -1 and 0. RDW_ALLCHILDREN wins if both child flags
    // are given.
    int children = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? -1 : 0;
    if (flags & RDW_INVALIDATE)
        InvalidateInternal(window, r, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0, children);
    if (flags & RDW_INTERNALPAINT)
        w->internalPaint = true;
    if (flags & RDW_VALIDATE) {
        if (r)
            ValidateRgn(window, r);
        else
            ValidateRect(window, nullptr);
        if (flags & RDW_NOFRAME)
            w->frameDirty = false;
    }
    if (r)
        DeleteObject(r);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(window);
    else if ((flags & RDW_ERASENOW) && W(window)) {
        // RDW_ERASENOW paints this window's frame and background at once but sends no WM_PAINT,
        // and the update region remains for the later paint.
        Window* x = W(window);
        if (x->frameDirty) {
            x->frameDirty = false;
            Send(window, WM_NCPAINT, 1, 0);
        }
        if ((x = W(window)) && x->erase && x->update) {
            HDC dc = GetDC(window);
            SelectClipRgn(dc, x->update);
            x->erase = false;
            Send(window, WM_ERASEBKGND, (WPARAM)dc, 0);
            ReleaseDC(window, dc);
        }
    }
    return TRUE;
}

// ---- the default window procedure ----

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(window);
    if (!w)
        return 0;
    State& s = S();
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        RECT* r = (RECT*)lParam;
        if (!r)
            return 0;
        // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
        // proposed window. Either way the rectangle is shrunk in place to the client area.
        if (wParam)
            r = &((NCCALCSIZE_PARAMS*)lParam)->rgrc[0];
        RECT f = FrameThickness(w->style, w->exStyle);
        r->left += f.left, r->top += f.top, r->right -= f.right, r->bottom -= f.bottom;
        return 0;
    }
    case WM_NCPAINT:
        PaintFrame(window);
        return 0;
    case WM_NCACTIVATE:
        // Border and caption colours depend on whether the window is active, so a change of
        // activation makes the frame stale.
        if (HasCaption(w) || (w->style & WS_THICKFRAME))
            w->frameDirty = true;
        return TRUE;
    case WM_NCHITTEST:
        return HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION || wParam == HTCLOSE || wParam == HTHELP) {
            if (!(w->style & WS_CHILD))
                SetActiveWindow(window);
            TrackNonClient(window, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? (const char*)lParam : "";
        if (HasCaption(w) && Visible(window))
            w->frameDirty = true;
        return TRUE;
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        // wParam is the buffer size with room for the terminator. "Hello" into a buffer of 4 gives
        // "Hel" and returns 3.
        size_t n = std::min(w->text.size(), (size_t)wParam - 1);
        std::memcpy((char*)lParam, w->text.data(), n);
        ((char*)lParam)[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)w->text.size();
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Even with nothing to draw, this pair is needed: it sends any due frame and erase
        // messages and takes the update region off the window, which would otherwise stay due for
        // painting.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH b = ClassBrush(w);
        if (!b)
            return 0;
        RECT r;
        // Filling the clip box is enough, because the DC's clip already limits the fill to the
        // area being erased.
        GetClipBox((HDC)wParam, &r);
        FillRect((HDC)wParam, &r, b);
        return 1;
    }
    case WM_SETREDRAW:
        // Redraw is switched off by taking away WS_VISIBLE. The redraw flag remembers that this
        // happened here, so that switching it on again does not show a window that was hidden all
        // along.
        if (!wParam) {
            if (w->style & WS_VISIBLE) {
                w->style &= ~WS_VISIBLE;
                w->redraw = false;
            }
        } else if (!w->redraw) {
            w->redraw = true;
            w->style |= WS_VISIBLE;
        }
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are used by the system and must be masked off before
        // comparing: 0xF063 still means SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            Send(window, WM_CLOSE, 0, 0);
#ifdef KV_UI_HAVE_CONTROLS
        // The system menu and "What's This?" help come with the standard controls.
        else if ((wParam & 0xFFF0) == SC_CONTEXTHELP)
            KvUiContextHelpMode(TopLevelOf(window));
        else if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == ' ')
            KvUiShowSystemMenu(TopLevelOf(window));
#endif
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (HIWORD((DWORD)lParam) & KF_ALTDOWN))
            PostMessageA(TopLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
#ifdef KV_UI_HAVE_CONTROLS
        else if (wParam == VK_SPACE && (HIWORD((DWORD)lParam) & KF_ALTDOWN))
            PostMessageA(TopLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, ' ');
#endif
        return 0;
#ifdef KV_UI_HAVE_CONTROLS
    case WM_NCRBUTTONUP:
        if (wParam == HTCAPTION)
            KvUiShowSystemMenu(window);
        return 0;
#endif
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = (HDC)wParam;
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
        }
        if (message == WM_CTLCOLORSCROLLBAR) {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
            return (LRESULT)GetSysColorBrush(COLOR_SCROLLBAR);
        }
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_3DFACE));
        return (LRESULT)GetSysColorBrush(COLOR_3DFACE);
    }
    case WM_SETCURSOR: {
        // The parent is asked first and can settle the cursor by returning nonzero; otherwise this
        // window chooses one.
        if ((w->style & WS_CHILD) && W(w->parent) && Send(w->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        SHORT hit = (SHORT)LOWORD((DWORD)lParam);
        if (hit == HTCLIENT) {
            if (w->cls && w->cls->wc.hCursor)
                SetCursor(w->cls->wc.hCursor);
        } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
            // Indexed by hit code from HTLEFT (10) to HTBOTTOMRIGHT (17), so the order must follow
            // those codes. HTTOPRIGHT is 14 and picks entry 4, the northeast-southwest arrow.
            static const LPCSTR shapes[] = {IDC_SIZEWE, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE,
                                            IDC_SIZENESW, IDC_SIZENS, IDC_SIZENESW, IDC_SIZENWSE};
            SetCursor(LoadCursorA(nullptr, shapes[hit - HTLEFT]));
        } else {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && W(w->parent)) {
            LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimised, and it then gets no focus. Focus
        // already inside the window is left where it is.
        if (LOWORD((DWORD)wParam) != WA_INACTIVE && !HIWORD((DWORD)wParam))
            if (!s.focus || !IsDescendant(window, s.focus))
                SetFocus(window);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && W(w->parent))
            return Send(w->parent, message, wParam, lParam);
        return 0;
    case WM_HELP:
        if ((w->style & WS_CHILD) && W(w->parent))
            return Send(w->parent, message, wParam, lParam);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        WINDOWPOS* p = (WINDOWPOS*)lParam;
        if (p && !(p->flags & SWP_NOSIZE))
            Send(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        // The WM_SIZE handler may have destroyed the window, so it is looked up again. WM_MOVE
        // carries the client corner: rect.left 30 with a client offset of 4 reports 34.
        if ((w = W(window)) && p && !(p->flags & SWP_NOMOVE))
            Send(window, WM_MOVE, 0,
                 MAKELPARAM((WORD)(w->rect.left + w->client.left), (WORD)(w->rect.top + w->client.top)));
        return 0;
    }
    case WM_CANCELMODE:
        if (s.capture == window)
            ReleaseCapture();
        return 0;
    case WM_SYSCHAR:
        MessageBeep(0);
        return 0;
    case WM_IME_CHAR:
        // A double-byte character is sent as two WM_CHAR messages, lead byte first: 0x82A0 gives
        // 0x82, then 0xA0. A single-byte one has no high byte and sends one.
        if (wParam >> 8 & 0xFF)
            Send(window, WM_CHAR, wParam >> 8 & 0xFF, lParam);
        if (W(window))
            Send(window, WM_CHAR, wParam & 0xFF, lParam);
        return 0;
    case WM_GETFONT:
        return 0;
    case WM_QUERYUISTATE:
        return 0;
    }
    return 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(window, message, wParam, lParam);
}
