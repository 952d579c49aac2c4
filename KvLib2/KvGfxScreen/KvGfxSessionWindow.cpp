// What a session does while its window lives: the frame update, window moves and monitors, the
// listeners, the visible region, the counted access modes, the overlay capabilities and the
// software cursor against the system cursor.
#include "KvGfxScreen/KvGfxSession.h"

#include "KvGfxScreen/KvGfxCursor.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"
#include "KvUtil2/KvTrace.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiRegion.h"

#include <cstring>

namespace {

// The client area in desktop coordinates.
KvRect ClientRectOnDesktop(HWND window)
{
    // GetClientRect starts at (0, 0), so r holds only the client size. Both corners are therefore
    // converted: an 800 by 600 client area placed at (100, 130) gives (100, 130, 900, 730).
    RECT r;
    ::GetClientRect(window, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::ClientToScreen(window, &corners[0]);
    ::ClientToScreen(window, &corners[1]);
    return KvRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
}

} // namespace

// Asks the screen for its draw context side through QueryInterface. The result is empty when there
// is no screen or it doesn't answer the interface, so callers test it before use.
KvInterfacePtr<IKvGfxDrawContext> KvGfxSession::ScreenContext()
{
    KvInterfacePtr<IKvGfxDrawContext> context;
    if (m_screen)
        m_screen->QueryInterface(IID_IKvGfxDrawContext, &context);
    return context;
}

KvInterfacePtr<IKvGfxDrawContext> KvGfxSession::CursorContext()
{
    KvInterfacePtr<IKvGfxDrawContext> context;
    if (m_cursor)
        m_cursor->QueryInterface(IID_IKvGfxDrawContext, &context);
    return context;
}

// Returns false without touching *out when the monitor is null, is the unknown marker or can't be
// asked. Callers declare a point and read it only after true; on false they keep desktop
// coordinates.
bool KvGfxSession::GetMonitorOrigin(HMONITOR monitor, KvPoint* out)
{
    if (!monitor || monitor == KV_GFX_MONITOR_UNKNOWN)
        return false;
    MONITORINFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = 72;
    if (!::GetMonitorInfoA(monitor, &info))
        return false;
    *out = KvPoint(info.rcMonitor.left, info.rcMonitor.top);
    return true;
}

// Draws one frame. The cursor and the visible region are brought up to date first, because the
// screen draws with what they leave behind. The region is worked out again on each frame while
// screen access is open, since other windows can move over this one at any time.
void KvGfxSession::Update(LONG how)
{
    if (!m_screen)
        return;
    UpdateSoftwareCursor();
    if (m_screenAccessCount != 0)
        UpdateVisibleRegion();
    try {
        // Exceptions from the drawing end here, so a failed frame never reaches the caller. Those
        // thrown by pointer belong to the catcher and are deleted.
        m_screen->Update(nullptr, how == 1, false);
    } catch (KvException* e) {
        delete e;
    } catch (...) {
    }
}

void KvGfxSession::RedrawRect(const RECT& r)
{
    if (!m_screen)
        return;
    // The area is invalidated before the update that is clipped to it, so the update finds it
    // marked for drawing.
    if (KvInterfacePtr<IKvGfxDrawContext> screen = ScreenContext())
        screen->InvalidateRegion(KvGfxRegion(KvRect(r)));
    KvRect clip(r);
    m_screen->Update(&clip, false, true);
}

// Returns a new region that holds a copy of the window's region. The handle belongs to the caller,
// who must delete it or pass it to SetWindowRegion.
HRGN KvGfxSession::GetWindowRegion()
{
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ::GetWindowRgn(m_window, region);
    return region;
}

// Once SetWindowRgn succeeds, the system owns the handle; the caller must neither use nor delete
// it afterwards.
void KvGfxSession::SetWindowRegion(HRGN region)
{
    ::SetWindowRgn(m_window, region, TRUE);
}

void KvGfxSession::GetWindowFrame(KvRect* size, KvPoint* clientOffset)
{
    RECT w;
    ::GetWindowRect(m_window, &w);
    KvRect client = ClientRectOnDesktop(m_window);
    *clientOffset = KvPoint(client.left - w.left, client.top - w.top);
    *size = KvRect(0, 0, w.right - w.left, w.bottom - w.top);
}

// Works from the origin WindowMoved stored last and doesn't ask the window again. The result is
// relative to the current monitor when that is known: a client area at desktop x 1100 on a monitor
// starting at 1024 gives 76. Otherwise it stays in desktop coordinates.
void KvGfxSession::GetWindowOrigin(KvPoint* out)
{
    *out = m_lastClientOrigin;
    KvPoint monitor;
    if (GetMonitorOrigin(m_currentMonitor, &monitor))
        *out -= monitor;
}

// Carries a window move or resize on to the offscreen, the screen, the monitor choice and the
// listeners, in that order. In full screen mode only the stored origin changes.
void KvGfxSession::WindowMoved()
{
    KvPoint origin = ClientRectOnDesktop(m_window).TopLeft();
    m_lastClientOrigin = origin;
    if (m_outputMode == KvGfxOutputDXFullScreen)
        return;
    KvPoint monitor;
    if (GetMonitorOrigin(m_currentMonitor, &monitor))
        origin -= monitor;
    if (m_screen) {
        RECT r;
        ::GetClientRect(m_window, &r);
        // A plain move leaves the client rectangle equal, so the offscreen is resized and the
        // screen's surfaces are released only when the size really changed.
        if (KvRect(r) != m_clientRect && m_offscreen) {
            m_clientRect = r;
            m_offscreen->SetRect(m_clientRect);
            if (KvInterfacePtr<IKvGfxDrawContext> screen = ScreenContext())
                screen->ReleaseSurfaces(0);
        }
        m_screen->SetOrigin(origin);
    }
    // Stays false on a single monitor, where UpdateMonitor isn't called.
    bool monitorChanged = false;
    if (m_monitorCount > 1)
        UpdateMonitor(&monitorChanged);
    for (KvPosition pos = m_windowListeners.GetHeadPosition(); pos;)
        m_windowListeners.GetNext(pos)->OnWindowPositionChange(origin, monitorChanged);
    // The repaint comes one move late: the call that changes the device only sets the flag, and
    // the next WindowMoved invalidates the window and clears it.
    if (m_repaintPending) {
        ::InvalidateRect(m_window, nullptr, TRUE);
        m_repaintPending = 0;
    } else if (monitorChanged) {
        m_repaintPending = 1;
    }
}

// Returns the one monitor that holds the window, or null when its corners lie on two monitors or
// on none.
HMONITOR KvGfxSession::FindWindowMonitor()
{
    RECT w;
    ::GetWindowRect(m_window, &w);
    LONG_PTR style = ::GetWindowLongA(m_window, GWL_STYLE);
    // The frame of a maximised top-level window can reach past its monitor's edges, so its corners
    // could land on a neighbour. The centre decides instead.
    if (::IsZoomed(m_window) && !(style & WS_CHILD)) {
        POINT centre = {w.left + (w.right - w.left) / 2, w.top + (w.bottom - w.top) / 2};
        return ::MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST);
    }
    // An empty window has no last pixel, and right - 1 would lie left of its own left edge; one
    // point is enough.
    if (w.right == w.left || w.bottom == w.top)
        return ::MonitorFromPoint(POINT{w.left, w.top}, MONITOR_DEFAULTTONULL);
    HMONITOR first = ::MonitorFromPoint(POINT{w.left, w.top}, MONITOR_DEFAULTTONULL);
    // The right and bottom edges are exclusive, hence the - 1. With monitors at 0 to 1024 and 1024
    // to 2048, a window from 900 to 1024 tests x 1023 and stays on the first; one from 900 to 1100
    // tests 1099 and gives null.
    HMONITOR second = ::MonitorFromPoint(POINT{w.right - 1, w.bottom - 1}, MONITOR_DEFAULTTONULL);
    if (!first)
        return second;
    if (!second || first == second)
        return first;
    return nullptr;
}

// Picks the DirectDraw object for the window's place. A window across two monitors gets the
// default object and the session's caps. *changed tells whether the active object was replaced,
// not whether the monitor differs: two monitors sharing one object leave it false.
void KvGfxSession::UpdateMonitor(bool* changed)
{
    *changed = false;
    HMONITOR m = FindWindowMonitor();
    if (m != m_currentMonitor) {
        if (!m) {
            *changed = SetActiveDirectDraw(m_defaultDirectDraw);
            m_currentCaps = &m_sessionCaps;
        } else {
            for (KvPosition pos = m_monitors.GetHeadPosition(); pos;) {
                KvGfxMonitorRecord* record = m_monitors.GetNext(pos);
                if (record->monitor == m) {
                    *changed = SetActiveDirectDraw(record->directDraw);
                    if (*changed)
                        m_currentCaps = &record->caps;
                    break;
                }
            }
        }
    }
    m_currentMonitor = m;
}

// Switches the session to another DirectDraw object, null meaning the default one. Returns false,
// with nothing released, when that object is already active.
bool KvGfxSession::SetActiveDirectDraw(IDirectDraw2* object)
{
    if (!object)
        object = m_defaultDirectDraw;
    if (object == m_activeDirectDraw.Get())
        return false;
    m_activeDirectDraw = object;
    // The overlay capabilities belong to the old device; GetOverlayCaps asks the new one when next
    // called.
    m_overlayCapsValid = 0;
    if (KvInterfacePtr<IKvGfxDrawContext> screen = ScreenContext())
        screen->ReleaseSurfaces(3);
    // An active colour key is applied again on the new device. Its holders keep their count and
    // the one back buffer the key holds for them all: beginning the key again would begin a
    // second back buffer that no EndColourKey gives back. A key the new device refuses ends as
    // a refused BeginColourKey does, giving its back buffer back.
    if (m_colourKeyCount != 0) {
        // SetColourKey gets a pointer and may write to it, so it works on a copy. The member
        // changes only once the key is accepted.
        DWORD key = m_colourKey;
        if (m_offscreen && m_offscreen->SetColourKey(&key)) {
            m_colourKey = key;
        } else {
            // With the count at zero, the EndColourKey calls still to come from the old holders
            // return at once, so the back buffer isn't given back twice.
            m_colourKeyCount = 0;
            EndBackBuffer();
        }
    }
    return true;
}

// Reads the state UpdateMonitor left and doesn't look at the window, so the answer is as recent as
// the last WindowMoved.
bool KvGfxSession::SpansMonitors()
{
    return m_monitorCount > 1 && m_activeDirectDraw.Get() == m_defaultDirectDraw.Get();
}

// Gives the rectangle around the session's monitors, or an empty one if none answers. The first
// monitor that answers sets it and the later ones widen it: (0, 0, 1024, 768) and (1024, 0, 2048,
// 768) give (0, 0, 2048, 768).
void KvGfxSession::GetDesktopRect(KvRect* out)
{
    out->SetEmpty();
    bool first = true;
    for (KvPosition pos = m_monitors.GetHeadPosition(); pos;) {
        KvGfxMonitorRecord* record = m_monitors.GetNext(pos);
        MONITORINFO info;
        memset(&info, 0, sizeof(info));
        info.cbSize = 72;
        // A monitor that cannot be asked adds nothing: its rectangle was never filled.
        if (!::GetMonitorInfoA(record->monitor, &info))
            continue;
        if (first)
            *out = info.rcMonitor;
        else
            out->Union(info.rcMonitor);
        first = false;
    }
}

// Takes one reference for each entry. Duplicates aren't looked for: a listener added twice is
// called twice for a move and needs two removals.
void KvGfxSession::AddWindowListener(IKvGfxWindowPositionChangeNotify* listener)
{
    if (!listener)
        return;
    listener->AddRef();
    m_windowListeners.AddTail(listener);
}

bool KvGfxSession::RemoveWindowListener(IKvGfxWindowPositionChangeNotify* listener)
{
    for (KvPosition pos = m_windowListeners.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the position of the entry it returns has to be kept for
        // RemoveAt.
        KvPosition at = pos;
        if (m_windowListeners.GetNext(pos) == listener) {
            m_windowListeners.RemoveAt(at);
            // Gives back the reference AddWindowListener took. It comes after the removal, so the
            // list never holds a listener that this call may have destroyed.
            listener->Release();
            return true;
        }
    }
    return false;
}

void KvGfxSession::ReleaseScreenSurfaces()
{
    if (m_outputMode == KvGfxOutputDXFullScreen)
        return;
    if (KvInterfacePtr<IKvGfxDrawContext> screen = ScreenContext())
        screen->ReleaseSurfaces(3);
}

// The pointer leads to the session's own record, which a later refresh overwrites in place. Copy
// the values to keep them.
const KvGfxOverlayCaps* KvGfxSession::GetOverlayCaps()
{
    if (!m_overlayCapsValid)
        RefreshOverlayCaps();
    return &m_overlayCaps;
}

void KvGfxSession::RefreshOverlayCaps()
{
    // Set before the query, so a device without an answer or without overlays isn't asked again
    // until SetActiveDirectDraw clears the flag.
    m_overlayCapsValid = 1;
    // The stretch limits aren't reset here, so they mean something only while canStretch is 1.
    m_overlayCaps.hasOverlay = 0;
    m_overlayCaps.destColourKey = 0;
    m_overlayCaps.canStretch = 0;
    m_overlayCaps.maxVisibleOverlays = 0;
    m_overlayCaps.currentVisibleOverlays = 0;
    KvComPtr<IDirectDraw2> directDraw;
    GetDirectDraw(directDraw);
    if (!directDraw)
        return;
    DDCAPS caps;
    memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(DDCAPS);
    directDraw->GetCaps(&caps, nullptr);
    if (!(caps.dwCaps & DDCAPS_OVERLAY))
        return;
    m_overlayCaps.hasOverlay = 1;
    if (caps.dwCKeyCaps & DDCKEYCAPS_DESTOVERLAY)
        m_overlayCaps.destColourKey = 1;
    if (caps.dwCaps & DDCAPS_OVERLAYSTRETCH) {
        m_overlayCaps.canStretch = 1;
        m_overlayCaps.minStretch = (LONG)caps.dwMinOverlayStretch;
        m_overlayCaps.maxStretch = (LONG)caps.dwMaxOverlayStretch;
    }
    m_overlayCaps.maxVisibleOverlays = (LONG)caps.dwMaxVisibleOverlays;
    // A count taken at the time of the query; overlays shown or hidden later don't change it until
    // the next refresh.
    m_overlayCaps.currentVisibleOverlays = (LONG)caps.dwCurrVisibleOverlays;
}

// ---- counted access modes ----

bool KvGfxSession::BeginBackBuffer(bool videoMemoryOnly)
{
    if (!m_screen)
        return false;
    // Only the first holder makes the screen switch, and only in the two windowed modes; in the
    // other modes the call just counts.
    if (m_backBufferCount == 0 && (m_outputMode == KvGfxOutputGDI || m_outputMode == KvGfxOutputDXWindow)) {
        // Video memory is tried first. The second try, without that demand, is made only if the
        // caller accepts it, and a refusal leaves the count as it was.
        if (!m_screen->SetBackBuffer(true, true)) {
            if (videoMemoryOnly || !m_screen->SetBackBuffer(true, false))
                return false;
        }
    }
    ++m_backBufferCount;
    return true;
}

// Must match one successful BeginBackBuffer. The count isn't checked for zero here, so an extra
// call would make it negative and upset later pairs.
void KvGfxSession::EndBackBuffer()
{
    if (--m_backBufferCount == 0 && m_screen)
        m_screen->SetBackBuffer(false, false);
}

// The first caller sets the key and takes one back buffer for all holders. Later callers get the
// active key written into their argument, whatever they asked for, and their videoMemoryOnly isn't
// looked at.
bool KvGfxSession::BeginColourKey(DWORD& key, bool videoMemoryOnly)
{
    if (m_colourKeyCount > 0) {
        key = m_colourKey;
        ++m_colourKeyCount;
        return true;
    }
    if (!BeginBackBuffer(videoMemoryOnly))
        return false;
    m_colourKey = key;
    if (m_offscreen && m_offscreen->SetColourKey(&key)) {
        // Stored again because SetColourKey may have changed the key through the pointer; later
        // holders must get the value in use.
        m_colourKey = key;
        m_colourKeyCount = 1;
        return true;
    }
    // Without an offscreen, or when it refuses the key, the back buffer taken above is given back,
    // so a failed call holds nothing.
    EndBackBuffer();
    return false;
}

void KvGfxSession::EndColourKey()
{
    if (m_colourKeyCount <= 0)
        return;
    if (--m_colourKeyCount == 0) {
        if (m_offscreen)
            m_offscreen->ClearColourKey();
        EndBackBuffer();
    }
}

// Screen access needs windowed DirectDraw, no window update in progress and, with several
// monitors, a window lying on just one of them.
bool KvGfxSession::CanOpenScreenAccess()
{
    return m_windowUpdateCount == 0 && m_outputMode == KvGfxOutputDXWindow &&
           (FindWindowMonitor() != nullptr || m_monitorCount <= 1);
}

bool KvGfxSession::OpenScreenAccess()
{
    // The conditions are tested for the first holder only; nested calls succeed even if the window
    // has since moved across monitors.
    if (m_screenAccessCount == 0 && !CanOpenScreenAccess())
        return false;
    ++m_screenAccessCount;
    return true;
}

void KvGfxSession::CloseScreenAccess()
{
    // At zero UpdateVisibleRegion skips the window walk and hands the screen an unlimited region,
    // which lifts the clipping.
    if (--m_screenAccessCount == 0)
        UpdateVisibleRegion();
}

// Starts from an unlimited region and cuts out the visible, not minimised windows that cover this
// one: its siblings higher in the Z order and its direct children.
void KvGfxSession::UpdateVisibleRegion()
{
    if (!m_screen)
        return;
    KvGfxRegion region;
    region.SetInfinite();
    if (m_screenAccessCount != 0) {
        RECT w;
        ::GetWindowRect(m_window, &w);
        auto cut = [&](HWND other) {
            LONG_PTR style = ::GetWindowLongA(other, GWL_STYLE);
            RECT r, overlap;
            if ((style & WS_VISIBLE) && !::IsIconic(other) && ::GetWindowRect(other, &r) &&
                ::IntersectRect(&overlap, &r, &w))
                region.SubtractRect(KvRect(overlap));
        };
        for (HWND above = ::GetWindow(m_window, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV))
            cut(above);
        for (HWND child = ::GetWindow(m_window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            cut(child);
        KvPoint monitor;
        // The cuts were made in desktop coordinates and the screen works relative to its monitor.
        // On a monitor starting at x 1024, a cut from 1100 to 1200 becomes 76 to 176. A region
        // without cuts has nothing to shift.
        if (!region.IsInfinite() && GetMonitorOrigin(m_currentMonitor, &monitor))
            region.Offset(KvPoint(-monitor.x, -monitor.y));
    }
    m_screen->SetVisibleRegion(region);
}

void KvGfxSession::BeginWindowUpdate(bool redrawAll, bool keepRegion)
{
    if (m_windowUpdateCount == 0) {
        if (m_offscreen) {
            m_offscreen->ResetSurface();
            m_keepRegion = keepRegion ? 1 : 0;
            // Applying the window's region again makes the window layer redraw the window.
            if (!keepRegion)
                SetWindowRegion(GetWindowRegion());
        }
        // Redraw-all holds only while every nested update asked for it: the outermost call sets
        // it, an inner call with false clears it, and an inner true can't set it again.
        m_redrawAll = redrawAll ? 1 : 0;
    } else if (!redrawAll) {
        m_redrawAll = 0;
    }
    ++m_windowUpdateCount;
}

void KvGfxSession::EndWindowUpdate()
{
    // The offscreen's surface is reset once more when the outermost update ends. Each call must
    // match a BeginWindowUpdate, as the count has no lower limit.
    if (--m_windowUpdateCount == 0 && m_offscreen)
        m_offscreen->ResetSurface();
}

void KvGfxSession::SetOffscreenUpdateFlag()
{
    if (m_offscreen)
        m_offscreen->SetReshapePending();
}

// ---- the software cursor ----

void KvGfxSession::SetSoftwareCursor(bool on, bool automatic, bool inOffscreen)
{
    // Both flags are stored before the cursor is looked for, so the choice is kept even when there
    // is no cursor yet.
    m_softwareCursorOn = on ? 1 : 0;
    m_automaticCursor = automatic ? 1 : 0;
    KvInterfacePtr<IKvGfxDrawContext> cursor = CursorContext();
    if (!cursor)
        return;
    KvInterfacePtr<IKvGfxDrawContextParent> screenParent, offscreenParent;
    if (m_screen)
        m_screen->QueryInterface(IID_IKvGfxDrawContextParent, &screenParent);
    if (m_offscreen)
        m_offscreen->QueryInterface(IID_IKvGfxDrawContextParent, &offscreenParent);
    // A plain pointer, kept alive by the two holders above until the method returns.
    IKvGfxDrawContextParent* wanted = inOffscreen ? offscreenParent.Get() : screenParent.Get();
    if (wanted && cursor->GetParent().Get() != wanted)
        cursor->SetParent(wanted);
    // In automatic mode showing and hiding are left to UpdateSoftwareCursor, which decides on each
    // frame from the mouse position.
    if (!automatic) {
        if (on && !cursor->IsVisible())
            cursor->Show(true);
        else if (!on && cursor->IsVisible())
            cursor->Hide(true);
    }
}

void KvGfxSession::SetCursorPosition(const KvPoint& p)
{
    if (!m_automaticCursor && m_cursor)
        m_cursor->SetPosition(p);
}

void KvGfxSession::HideSoftwareCursor()
{
    KvInterfacePtr<IKvGfxDrawContext> cursor = CursorContext();
    if (cursor && cursor->IsVisible()) {
        cursor->Hide(true);
        KvTrace("Software Cursor disabled\n");
    }
    // ShowCursor counts its calls. The flag lets through one TRUE for each earlier FALSE, so
    // repeated frames don't push the count up.
    if (!m_systemCursorShown) {
        ::ShowCursor(TRUE);
        m_systemCursorShown = 1;
    }
}

void KvGfxSession::UpdateSoftwareCursor()
{
    if (!m_cursor || !m_automaticCursor)
        return;
    POINT mouse;
    ::GetCursorPos(&mouse);
    KvPoint origin = ClientRectOnDesktop(m_window).TopLeft();
    // False also when another window, or a child of this one, lies under the mouse.
    bool inside = ::WindowFromPoint(mouse) == m_window;
    if (inside) {
        // The casts to WORD keep a negative x from spilling its sign bits into y: (-5, 20) packs
        // to 0x0014FFFB.
        LPARAM position = (LPARAM)(((DWORD)(WORD)mouse.x) | ((DWORD)(WORD)mouse.y << 16));
        // The title bar and borders belong to the window too; only the client area gets the
        // software cursor.
        if (::SendMessageA(m_window, WM_NCHITTEST, 0, position) != HTCLIENT)
            inside = false;
    }
    if (!m_softwareCursorOn || !inside) {
        HideSoftwareCursor();
        return;
    }
    KvInterfacePtr<IKvGfxDrawContext> cursor = CursorContext();
    if (cursor && !cursor->IsVisible()) {
        cursor->Show(true);
        KvTrace("Software Cursor Enabled!\n");
    }
    // The mouse is in desktop coordinates and the cursor in client coordinates. The position is
    // set before the system cursor goes away.
    m_cursor->SetPosition(KvPoint(mouse.x - origin.x, mouse.y - origin.y));
    if (m_systemCursorShown) {
        ::ShowCursor(FALSE);
        m_systemCursorShown = 0;
    }
}
