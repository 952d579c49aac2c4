/*
 * Creates and presents the DirectDraw surfaces of a screen: the windowed primary, offscreen
 * memory, a flipping chain and a hardware overlay. For the chain and the overlay, m_front is the
 * surface on show and m_surface the back buffer drawn into. Each frame runs PrepareUpdate, then
 * the drawing, then Flip: PrepareUpdate widens the dirty set by what the back buffer missed, using
 * m_regions and m_currentBuffer, and Flip moves that index on. Creation failures leave through
 * ThrowInitFailed. Overlays made by CreateWithFormat also share one process-wide count that admits
 * a single one at a time.
 */
#include "KvGfxScreen/KvDXScreenSurfaces.h"

#include <cstring>

#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxScreen/KvGfxScreen.h"
#include "KvUtil2/KvTrace.h"

namespace {

// Raised only by CreateWithFormat and given back by DestroySurface or the destructor. The
// m_counted flag of each overlay records whether it holds a slot, so that no slot is returned
// twice.
LONG g_overlayCount = 0;

}  // namespace

// ---- windowed primary ----

KvDXPrimaryWindowedSurface::KvDXPrimaryWindowedSurface(IKvUnknown* owner, IKvGfxSession* session)
    : KvDXSurface(owner, session), m_origin(0, 0)
{
}

KvDXPrimaryWindowedSurface::~KvDXPrimaryWindowedSurface() = default;

bool KvDXPrimaryWindowedSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxPrimarySurface>(this, iid, IID_IKvGfxPrimarySurface, out))
        return true;
    return KvDXSurface::QueryInterface(iid, out);
}

// The rectangle passed in is only a fallback. It is replaced by the desktop rectangle when the
// session spans monitors, or else by the size DirectDraw reports, and it survives only if that
// query fails.
void KvDXPrimaryWindowedSurface::Create(const KvRect& rect)
{
    m_rect = rect;
    m_memoryKind = 1;
    // The lock has to end before the surface is released, because the lock record addresses the
    // surface's own memory.
    EndLock(true);
    m_surface.Reset();
    KvComPtr<IDirectDraw2> dd = DirectDraw();
    if (!dd)
        ThrowInitFailed();
    DDSURFACEDESC desc = KvEmptySurfaceDesc();
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface* first = nullptr;
    HRESULT hr = dd->CreateSurface(&desc, &first, nullptr);
    // System memory is tried only when DirectDraw reports that there is no hardware support; any
    // other error ends the creation.
    if (hr == DDERR_NODIRECTDRAWHW) {
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY;
        hr = dd->CreateSurface(&desc, &first, nullptr);
    }
    if (hr != DD_OK || !first)
        ThrowInitFailed();
    hr = first->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&m_surface));
    // QueryInterface took a reference of its own, so the first interface is released here whether
    // or not the query succeeded, and m_surface stays the only owner.
    first->Release();
    if (hr != S_OK || !m_surface)
        ThrowInitFailed();
    if (m_session && Session()->SpansMonitors()) {
        KvRect desktop;
        Session()->GetDesktopRect(&desktop);
        // A monitor left of or above the main one gives the desktop negative coordinates, while
        // surface pixels count from 0. A desktop from -1280 to 1920 is shifted to 0 to 3200; a
        // corner that is not negative stays where it is.
        if (desktop.left < 0)
            desktop.Offset(-desktop.left, 0);
        if (desktop.top < 0)
            desktop.Offset(0, -desktop.top);
        m_rect = desktop;
    } else {
        DDSURFACEDESC d = KvEmptySurfaceDesc();
        if (m_surface->GetSurfaceDesc(&d) == DD_OK)
            m_rect = KvRect(0, 0, (LONG)d.dwWidth, (LONG)d.dwHeight);
    }
    // The window clipper belongs to the DirectDraw surface alone: blits onto the primary stay
    // inside the window's visible client area.
    IDirectDrawClipper* clipper = nullptr;
    // A missing clipper does not count as a failed creation: the surface stays usable, only
    // without clipping to the window.
    if (dd->CreateClipper(0, &clipper, nullptr) != DD_OK || !clipper)
        return;
    clipper->SetHWnd(0, m_session ? Session()->GetWindow() : nullptr);
    m_surface->SetClipper(clipper);
    clipper->Release();
}

// Lends a DC that works in library coordinates. With the rectangle corner at 0,0 and the window
// origin at 100,50 the DC origin becomes -100,-50, so library point 10,10 is drawn at screen pixel
// 110,60.
IKvGfxDC* KvDXPrimaryWindowedSurface::GetDC(bool withAlpha)
{
    // A KvGfxDC subtracts its origin: library point p lands at p - rectangle corner + window
    // origin on the screen. No pixel lock is ended first and alpha suppression is not read.
    return LendDC(KvPoint(m_rect.left - m_origin.x, m_rect.top - m_origin.y), withAlpha);
}

// Locks the visible part of the window whatever rectangle is asked for, and returns null when
// there is no session, screen access is closed, the area is empty or the lock fails. Only a lost
// surface throws, so that callers can tell it from a lock that is merely unavailable.
KvGfxSurfaceDib* KvDXPrimaryWindowedSurface::LockDib(const KvRect&, bool readOnly)
{
    // Nested calls share the open record and only raise the use count. The record keeps the access
    // mode of the first call, so a later request with another readOnly value does not change it.
    if (m_record) {
        ++m_recordUses;
        return m_record;
    }
    if (!m_session || !Session()->IsScreenAccessOpen())
        return nullptr;
    if (m_rect.Width() == 0 || m_rect.Height() == 0 || !m_surface)
        return nullptr;
    KvRect lockRect(0, 0, m_rect.Width(), m_rect.Height());
    // From here the rectangle is in screen pixels. An 800 x 600 window at -20,30 on a 1024 x 768
    // screen gives -20,30 to 780,630, which the intersection below cuts to 0,30 to 780,630.
    lockRect.Offset(m_origin.x, m_origin.y);
    // DirectDraw locks only the part of the window that lies on the screen. (The rectangle
    // follows the screen group's layout, in client coordinates, so it is not a screen area.)
    DDSURFACEDESC probe = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&probe) == DD_OK) {
        KvRect screen(0, 0, (LONG)probe.dwWidth, (LONG)probe.dwHeight);
        // A window wholly outside the screen has nothing to lock, and DirectDraw would refuse such
        // a rectangle.
        if (!lockRect.Intersect(screen))
            return nullptr;
    }
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    RECT r{lockRect.left, lockRect.top, lockRect.right, lockRect.bottom};
    HRESULT hr = m_surface->Lock(&r, &d, DDLOCK_WAIT, nullptr);
    if (hr == DDERR_SURFACELOST)
        ThrowLost();
    if (hr != DD_OK)
        return nullptr;
    m_lockAddress = static_cast<BYTE*>(d.lpSurface);
    KvGfxPixelFormat format;
    KvSetPixelFormatFromDD(format, d.ddpfPixelFormat);
    // The record's first pixel is the screen pixel at the lock rectangle's corner, which is
    // where library point (rectangle corner) lands; its area is the locked part in library
    // coordinates, so that nothing outside the locked part can be addressed.
    KvRect area(lockRect.left - m_origin.x + m_rect.left, lockRect.top - m_origin.y + m_rect.top, 0, 0);
    // The extent comes from the clipped rectangle, not from m_rect. For the window at -20,30 with
    // its corner at 0,0 the area runs from 20,0 to 800,600: the 20 columns off the screen are left
    // out.
    area.right = area.left + lockRect.Width();
    area.bottom = area.top + lockRect.Height();
    // The row step is the pitch DirectDraw returned, which may be larger than the width times the
    // pixel size, so rows must not be addressed from the width.
    m_record = new KvGfxSurfaceDib(format, m_lockAddress, d.lPitch, area, readOnly ? 1 : 0);
    ++m_recordUses;
    return m_record;
}

// ---- offscreen ----

void KvDXOffscreenSurface::Create(const KvRect& rect)
{
    // An unchanged rectangle keeps the existing surface and the pixels in it. Without this test
    // every repeated call would pay for a new allocation and lose the contents.
    if (rect == m_rect && m_surface)
        return;
    KvDXSurface::Create(rect);
}

// ---- flipping chain ----

KvDXFlipSurface::KvDXFlipSurface(IKvUnknown* owner, IKvGfxSession* session)
    : KvDXSurface(owner, session), m_currentBuffer(0), m_bufferCount(0), m_origin(0, 0), m_notShown(false)
{
    // Empty regions mean that the first frames add no areas from frames that were never drawn.
    for (KvGfxRegion& r : m_regions)
        r.SetEmpty();
}

KvDXFlipSurface::~KvDXFlipSurface()
{
    KvTrace("KvDXFlipSurface::~KvDXFlipSurface\n");
    m_front.Reset();
}

bool KvDXFlipSurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxPrimarySurface>(this, iid, IID_IKvGfxPrimarySurface, out) ||
        KvAnswerInterface<IKvDXFlipSurface>(this, iid, IID_IKvDXFlipSurface, out))
        return true;
    return KvDXSurface::QueryInterface(iid, out);
}

// Builds a chain of three buffers, or two if that is refused, and stores its front in m_front and
// its back buffer in m_surface. The rectangle passed in is replaced by the real size of the back
// buffer when DirectDraw reports it.
void KvDXFlipSurface::Create(const KvRect& rect)
{
    EndLock(true);
    m_clipper.Reset();
    m_surface.Reset();
    m_front.Reset();
    m_rect = rect;
    KvComPtr<IDirectDraw2> dd = DirectDraw();
    if (!dd)
        ThrowInitFailed();
    DDSURFACEDESC desc = KvEmptySurfaceDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    desc.dwBackBufferCount = 2;
    IDirectDrawSurface* chain = nullptr;
    HRESULT hr = dd->CreateSurface(&desc, &chain, nullptr);
    if (hr == DDERR_NODIRECTDRAWHW) {
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY;
        hr = dd->CreateSurface(&desc, &chain, nullptr);
    }
    // The retry with a single back buffer keeps the memory kind of the last attempt: system memory
    // if the hardware was missing, video memory otherwise.
    if (hr != DD_OK || !chain) {
        desc.dwBackBufferCount = 1;
        hr = dd->CreateSurface(&desc, &chain, nullptr);
    }
    if (hr != DD_OK || !chain)
        ThrowInitFailed();
    hr = chain->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&m_front));
    chain->Release();
    if (hr != S_OK || !m_front)
        ThrowInitFailed();
    // The front counts as a buffer too, so two back buffers give 3 and one gives 2. PrepareUpdate
    // relies on this number to know how many frames a back buffer has missed.
    m_bufferCount = (LONG)desc.dwBackBufferCount + 1;
    m_currentBuffer = 0;
    m_notShown = false;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    // Back buffers are not created by a call of their own: they come with the complex surface and
    // are fetched from the front by their capability.
    if (m_front->GetAttachedSurface(&caps, &back) != DD_OK || !back)
        ThrowInitFailed();
    hr = back->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&m_surface));
    back->Release();
    if (hr != S_OK || !m_surface)
        ThrowInitFailed();
    DDSURFACEDESC d = KvEmptySurfaceDesc();
    if (m_surface->GetSurfaceDesc(&d) == DD_OK)
        m_rect = KvRect(0, 0, (LONG)d.dwWidth, (LONG)d.dwHeight);
}

void KvDXFlipSurface::DestroySurface()
{
    KvDXSurface::DestroySurface();
    m_front.Reset();
}

// Makes sure there is a surface to draw on, then widens the update set until it covers everything
// that differs between this back buffer and the new frame. It has to run before the frame is
// drawn, and the drawing has to cover the widened set.
void KvDXFlipSurface::PrepareUpdate(KvGfxDirtyRectSet& updateSet)
{
    if (!m_surface) {
        try {
            Self()->Create(m_rect);
        } catch (const KvGfxSurfaceInitFailedException&) {
            // Without a surface nothing can be drawn, so the set is emptied and the frame is
            // skipped; the next call tries the creation again.
            updateSet.Clear();
            return;
        }
    }
    if (m_surface->IsLost() == DDERR_SURFACELOST) {
        // Restore needs the surface unlocked, and the memory the lock record points to is no
        // longer valid once the surface is lost.
        EndLock(true);
        if (m_surface->Restore() == DD_OK) {
            // Restore brings back the memory but not the pixels. The full set is also stored in
            // m_regions below, so the other buffers are redrawn whole when their turn comes.
            updateSet.SetAll();
        } else {
            try {
                Self()->Create(m_rect);
            } catch (const KvGfxSurfaceInitFailedException&) {
                updateSet.Clear();
                return;
            }
            // A new chain has nothing on it yet: the whole screen is drawn again.
            updateSet.SetAll();
        }
    }
    // The region at previous takes this frame's area, which the buffers after this one have not
    // seen; the others hold the areas of the frames this back buffer missed. After a frame that
    // was not shown this back buffer still holds that frame, and this frame's area joins its
    // area: the buffers after this one have seen neither.
    const LONG previous = m_currentBuffer == 0 ? m_bufferCount - 1 : m_currentBuffer - 1;
    if (previous >= 0 && previous < 3) {
        // If frame A went into buffer 0 but its flip failed, and frame B now goes there too,
        // m_regions[2] has to hold A and B together, or the next buffers would never receive A.
        if (m_notShown)
            m_regions[previous].Union(updateSet.GetRegion());
        else
            m_regions[previous] = updateSet.GetRegion();
    }
    // This must follow the store above. If the old areas were added first, they would be stored
    // again as part of this frame and carried from buffer to buffer for good.
    updateSet.AddRegion(m_regions[m_currentBuffer]);
    // With three buffers the back buffer was last drawn three frames ago and lacks two frames. In
    // buffer 0 these are the areas in m_regions[0] and m_regions[1], while m_regions[2] has just
    // taken the current one.
    if (m_bufferCount == 3)
        updateSet.AddRegion(m_regions[(m_currentBuffer + 1) % 3]);
}

// Shows the back buffer and moves on to the next one. DirectDraw swaps the memory behind the
// surfaces and not the objects, so m_front and m_surface stay as they are and only m_currentBuffer
// changes.
void KvDXFlipSurface::Flip()
{
    // DirectDraw does not flip a surface that is still locked.
    EndLock();
    // The starting value is an error, so a missing front counts as a frame that was not shown.
    HRESULT hr = DDERR_GENERIC;
    if (m_front) {
        hr = m_front->Flip(nullptr, DDFLIP_WAIT);
        if (hr == DDERR_WASSTILLDRAWING) {
            KvTrace("DXFlipSurface::Flip : WASSTILLDRAWING!\n");
            hr = m_front->Flip(nullptr, DDFLIP_WAIT);
        }
    }
    // A flip that failed (still drawing twice, say) showed nothing and moved no buffer: the next
    // frame is drawn into the same back buffer, so the chain stays where it is.
    m_notShown = hr != DD_OK;
    if (!m_notShown && m_bufferCount > 0)
        m_currentBuffer = (m_currentBuffer + 1) % m_bufferCount;
}

// ---- overlay ----

const DDPIXELFORMAT KvDXOverlayFormats[6] = {
    {sizeof(DDPIXELFORMAT), DDPF_FOURCC, KV_FOURCC_UYVY, 0, 0, 0, 0, 0},
    {sizeof(DDPIXELFORMAT), DDPF_FOURCC, KV_FOURCC_YUY2, 0, 0, 0, 0, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0},
};

LONG KvDXOverlaySurface::LiveOverlayCount() { return g_overlayCount; }

// The key value 0xFFFFFFFF stands for no destination key: UpdateOverlay then leaves the key flag
// out.
KvDXOverlaySurface::KvDXOverlaySurface(IKvUnknown* owner, IKvGfxSession* session)
    : KvDXSurface(owner, session), m_currentBuffer(0), m_bufferCount(0), m_origin(0, 0), m_destination(),
      m_destinationKey(0xFFFFFFFFu), m_visible(false), m_windowed(0), m_listening(false), m_counted(false)
{
    for (KvGfxRegion& r : m_regions)
        r.SetEmpty();
}

KvDXOverlaySurface::~KvDXOverlaySurface()
{
    KvTrace("KvDXOverlaySurface::~KvDXOverlaySurface\n");
    // DestroySurface clears m_counted when it gives the slot back, so this only acts for an
    // overlay that was not destroyed first.
    if (m_counted && g_overlayCount > 0)
        --g_overlayCount;
    EndLock(true);
    m_surface.Reset();
    m_front.Reset();
    m_destinationPrimary.Release();
}

bool KvDXOverlaySurface::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvDXFlipSurface>(this, iid, IID_IKvDXFlipSurface, out) ||
        KvAnswerInterface<IKvDXOverlaySurface>(this, iid, IID_IKvDXOverlaySurface, out) ||
        KvAnswerInterface<IKvGfxWindowPositionChangeNotify>(this, iid, IID_IKvGfxWindowPositionChangeNotify, out))
        return true;
    return KvDXSurface::QueryInterface(iid, out);
}

// Takes the single overlay slot and creates the overlay in one of the six table formats, or in the
// screen's own format for index 6; any other index is refused.
void KvDXOverlaySurface::CreateWithFormat(const KvRect& rect, LONG formatIndex)
{
    if (g_overlayCount != 0)
        ThrowInitFailed();
    if (m_session)
        Session()->GetWindowOrigin(&m_origin);
    if (formatIndex >= 0 && formatIndex <= 5) {
        CreateOverlay(rect, KvDXOverlayFormats[formatIndex]);
    } else if (formatIndex == 6) {
        // Without a session the format stays blank apart from its size, but CreateOverlay refuses
        // that case before the format is used.
        DDPIXELFORMAT screen;
        std::memset(&screen, 0, sizeof(screen));
        screen.dwSize = sizeof(DDPIXELFORMAT);
        if (m_session)
            Session()->GetScreenPixelFormat(&screen);
        CreateOverlay(rect, screen);
    } else {
        ThrowInitFailed();
    }
    // The slot is taken only after the creation has returned, so a creation that throws leaves it
    // free for the next attempt.
    ++g_overlayCount;
    m_counted = true;
}

// The overlay of a screen holds the tree's own pixels: it takes the screen's format, so that the
// tree blends into it as into every other mode's surface (the blend routines work within one
// depth; a 24-bit overlay under a 32-bit screen would take its alpha-blended pixels wrongly).
void KvDXOverlaySurface::Create(const KvRect& rect)
{
    // Table entry 3, 24-bit RGB, serves only when the display mode cannot be read or reports no
    // bit depth.
    DDPIXELFORMAT screen = KvDXOverlayFormats[3];
    DDSURFACEDESC mode = KvEmptySurfaceDesc();
    KvComPtr<IDirectDraw2> dd = DirectDraw();
    if (dd && dd->GetDisplayMode(&mode) == DD_OK && mode.ddpfPixelFormat.dwRGBBitCount != 0)
        screen = mode.ddpfPixelFormat;
    CreateOverlay(rect, screen);
}

// Common part of both ways to create: it checks the hardware, prepares a destination for windowed
// use, then builds a front with one back buffer. It does not touch the overlay count, which is
// left to CreateWithFormat.
void KvDXOverlaySurface::CreateOverlay(const KvRect& rect, const DDPIXELFORMAT& format)
{
    EndLock(true);
    m_clipper.Reset();
    m_surface.Reset();
    m_front.Reset();
    m_rect = rect;
    const KvGfxOverlayCaps* caps = m_session ? Session()->GetOverlayCaps() : nullptr;
    // A session is required as well, since the capabilities come from it. Stretching is needed
    // because UpdateOverlay may show the source at another size.
    if (!caps || !caps->hasOverlay || !caps->destColourKey || !caps->canStretch)
        ThrowInitFailed();
    // In a window the overlay lies on a primary surface of its own, made once and kept for later
    // creations. The listener is what makes the overlay follow the window, and m_listening keeps a
    // repeated creation from registering twice.
    if (m_windowed == 1) {
        if (!m_destinationPrimary) {
            if (m_session && !m_listening) {
                Session()->AddWindowListener(this);
                m_listening = true;
            }
            KvDXPrimaryWindowedSurface* primary = new KvDXPrimaryWindowedSurface(nullptr, Session());
            m_destinationPrimary = KvInterfacePtr<IKvGfxSurface>(static_cast<IKvGfxSurface*>(primary), false);
            try {
                // An empty rectangle is enough, because the windowed primary works out its own
                // size.
                primary->Self()->Create(KvRect());
            } catch (const KvGfxSurfaceInitFailedException&) {
                ThrowInitFailed();
            }
        }
        // The destination is kept in window coordinates; UpdateOverlay adds the window origin each
        // time.
        m_destination = m_rect;
    }
    KvComPtr<IDirectDraw2> dd = DirectDraw();
    if (!dd)
        ThrowInitFailed();
    DDSURFACEDESC desc = KvEmptySurfaceDesc();
    // DirectDraw reads only the fields named in these flags. Unlike a primary surface, which takes
    // its size and format from the display mode, an overlay has to state both.
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    desc.dwBackBufferCount = 1;
    desc.dwWidth = (DWORD)rect.Width();
    desc.dwHeight = (DWORD)rect.Height();
    desc.ddpfPixelFormat = format;
    IDirectDrawSurface* chain = nullptr;
    if (dd->CreateSurface(&desc, &chain, nullptr) != DD_OK || !chain)
        ThrowInitFailed();
    HRESULT hr = chain->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&m_front));
    chain->Release();
    if (hr != S_OK || !m_front)
        ThrowInitFailed();
    m_bufferCount = 2;
    m_currentBuffer = 0;
    DDSCAPS caps4{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    if (m_front->GetAttachedSurface(&caps4, &back) != DD_OK || !back)
        ThrowInitFailed();
    hr = back->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&m_surface));
    back->Release();
    if (hr != S_OK || !m_surface)
        ThrowInitFailed();
    if (dd->CreateClipper(0, &m_clipper, nullptr) == DD_OK && m_clipper)
        m_surface->SetClipper(m_clipper);
}

// Prefers the overlay's own primary and falls back to the primary of the session's screen. The
// returned pointer is kept alive by the holder, so the caller must keep the holder for as long as
// it uses the pointer; null means there is no destination.
IKvDXSurface* KvDXOverlaySurface::GetDestination(KvInterfacePtr<IKvDXSurface>& holder)
{
    holder.Release();
    if (m_destinationPrimary) {
        m_destinationPrimary->QueryInterface(IID_IKvDXSurface, &holder);
        return holder.Get();
    }
    if (!m_session)
        return nullptr;
    KvInterfacePtr<IKvGfxScreen> screen;
    Session()->GetScreen(screen);
    if (!screen)
        return nullptr;
    KvInterfacePtr<IKvGfxSurface> primary;
    screen->GetPrimarySurface(primary);
    if (primary)
        primary->QueryInterface(IID_IKvDXSurface, &holder);
    return holder.Get();
}

// Places the overlay on the destination and shows or hides it. What sticks out of the destination
// is cut off, and the source is cut in proportion so that the remaining picture keeps its scale.
// E_FAIL is returned when a surface is missing or a rectangle is empty.
HRESULT KvDXOverlaySurface::UpdateOverlay()
{
    if (!m_front)
        return E_FAIL;
    KvInterfacePtr<IKvDXSurface> holder;
    IKvDXSurface* destination = GetDestination(holder);
    if (!destination)
        return E_FAIL;
    IDirectDrawSurface2* destDD = destination->GetDDSurface();
    KvInterfacePtr<IKvGfxSurface> destSurface;
    destination->QueryInterface(IID_IKvGfxSurface, &destSurface);
    if (!destDD || !destSurface)
        return E_FAIL;
    const KvRect a = *destSurface->GetRect();
    KvRect b = m_destination;
    if (b.IsEmpty())
        return E_FAIL;
    // With a session its current origin replaces the one stored by MoveTo or by the window
    // notification.
    if (m_session)
        Session()->GetWindowOrigin(&m_origin);
    b.Offset(m_origin.x, m_origin.y);
    KvRect s = m_rect;
    // This test guards the divisions below; an empty destination was already turned away above, so
    // neither scale can be zero.
    if (s.Width() == 0 || s.Height() == 0)
        return E_FAIL;
    // The scale is destination pixels per source pixel. A source 320 wide shown 640 wide has a
    // scale of 2; if 100 pixels lie left of the destination, 50 source columns are dropped and the
    // remaining 270 fill the remaining 540.
    const float sx = (float)b.Width() / (float)s.Width();
    const float sy = (float)b.Height() / (float)s.Height();
    if (b.left < a.left) {
        s.left += (LONG)((float)(a.left - b.left) / sx);
        b.left = a.left;
    }
    if (b.right > a.right) {
        s.right -= (LONG)((float)(b.right - a.right) / sx);
        b.right = a.right;
    }
    if (b.top < a.top) {
        s.top += (LONG)((float)(a.top - b.top) / sy);
        b.top = a.top;
    }
    if (b.bottom > a.bottom) {
        s.bottom -= (LONG)((float)(b.bottom - a.bottom) / sy);
        b.bottom = a.bottom;
    }
    DDOVERLAYFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(DDOVERLAYFX);
    DWORD flags = m_visible ? DDOVER_SHOW : DDOVER_HIDE;
    if (m_destinationKey != 0xFFFFFFFFu) {
        DDSURFACEDESC d = KvEmptySurfaceDesc();
        destDD->GetSurfaceDesc(&d);
        KvGfxPixelFormat format;
        KvSetPixelFormatFromDD(format, d.ddpfPixelFormat);
        // The overlay hardware compares raw pixels, so the colour is converted to the
        // destination's format first. Equal low and high values make the key one single colour.
        const DWORD pixel = format.ColourToPixel(m_destinationKey);
        fx.dckDestColorkey.dwColorSpaceLowValue = pixel;
        fx.dckDestColorkey.dwColorSpaceHighValue = pixel;
        // This flag makes DirectDraw take the key from the effects structure instead of one set on
        // the destination surface.
        flags |= DDOVER_KEYDESTOVERRIDE;
    }
    // The overlay's source rectangle is in its own pixels.
    RECT src{s.left - m_rect.left, s.top - m_rect.top, s.right - m_rect.left, s.bottom - m_rect.top};
    RECT dst{b.left, b.top, b.right, b.bottom};
    return m_front->UpdateOverlay(&src, destDD, &dst, flags, &fx);
}

// A plain move only needs the overlay placed anew. On another monitor the surfaces and the screen
// format may no longer fit, so everything is created again at the same rectangle.
void KvDXOverlaySurface::OnWindowPositionChange(const KvPoint& origin, bool monitorChanged)
{
    m_origin = origin;
    if (!monitorChanged)
        UpdateOverlay();
    else
        Self()->Create(m_rect);
}

void KvDXOverlaySurface::MoveTo(const KvPoint& point)
{
    m_origin = point;
    UpdateOverlay();
}

// The two-buffer form of the bookkeeping. Frame A in buffer 0 is stored in m_regions[1]; frame B
// in buffer 1 then adds that region, since this buffer has not seen A, and stores itself in
// m_regions[0].
void KvDXOverlaySurface::PrepareUpdate(KvGfxDirtyRectSet& updateSet)
{
    const LONG previous = m_currentBuffer == 0 ? m_bufferCount - 1 : m_currentBuffer - 1;
    // Before the first creation the buffer count is 0 and previous is -1, which this range test
    // keeps away from the array.
    if (previous >= 0 && previous < 3)
        m_regions[previous] = updateSet.GetRegion();
    if (m_currentBuffer >= 0 && m_currentBuffer < 3)
        updateSet.AddRegion(m_regions[m_currentBuffer]);
}

void KvDXOverlaySurface::Flip()
{
    EndLock();
    if (m_front)
        m_front->Flip(nullptr, DDFLIP_WAIT);
    // The test also keeps the remainder from dividing by zero while no overlay has been created.
    if (m_bufferCount > 0)
        m_currentBuffer = (m_currentBuffer + 1) % m_bufferCount;
}

void KvDXOverlaySurface::DestroySurface()
{
    // Only an overlay that raised the counter gives its slot back: one made through Create
    // never took one, and lowering the counter for it would refuse every later overlay.
    if (m_surface && m_counted) {
        if (g_overlayCount > 0)
            --g_overlayCount;
        m_counted = false;
    }
    EndLock(true);
    m_clipper.Reset();
    m_surface.Reset();
    m_front.Reset();
    // The listener goes before the surface is done with, so no window move reaches an overlay that
    // has been taken down. Clearing the flag lets a later creation register again.
    if (m_session && m_listening) {
        Session()->RemoveWindowListener(this);
        m_listening = false;
    }
    if (m_destinationPrimary) {
        // The overlay made this primary itself, so it also destroys it; a windowed overlay created
        // later builds a new one.
        m_destinationPrimary->Destroy();
        m_destinationPrimary.Release();
    }
    KvDXSurface::DestroySurface();
}

// These ids are what QueryInterface compares against, so a changed value would make callers built
// with the old one fail to find the interface.
KV_DEFINE_GUID(IID_IKvGfxPrimarySurface, 0xEEE8D1F2, 0xB158, 0x469B, 0xAA, 0xF9, 0x81, 0x61, 0xE6, 0x2E, 0xE3, 0xB9);
KV_DEFINE_GUID(IID_IKvDXFlipSurface, 0x82E4E732, 0x1258, 0x445B, 0xAC, 0xEA, 0xFE, 0x1E, 0x05, 0x38, 0x33, 0x32);
KV_DEFINE_GUID(IID_IKvDXOverlaySurface, 0x00486F1C, 0x0FF5, 0x4380, 0x89, 0x60, 0xB1, 0x67, 0xA8, 0xD7, 0xC4, 0x55);
