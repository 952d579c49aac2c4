/*
 * Manages the surfaces behind a session's screen and runs the update that draws the context tree
 * onto them. Without a back buffer, m_backingSurface is the primary; with one, m_backingSurface is
 * the back buffer and the primary is kept in m_fastSurface. RefreshBackingSurface establishes that
 * arrangement, and Update calls it when the surfaces are out of date. Update then draws the tree,
 * composes the cursor separately when drawing straight to the primary, and finally flips or copies
 * to the primary. Lost surfaces are made anew and the draw is repeated a bounded number of times.
 */
#include "KvGfxScreen/KvGfxScreen.h"

#include <cstring>

#include "KvGfxScreen/KvDXScreenSurfaces.h"
#include "KvGfxLib2/KvGDISurface.h"
#include "KvGfxScreen/KvGfxCursor.h"
#include "KvUtil2/KvTrace.h"

namespace {
// One for the whole process: while a screen refreshes its surfaces (surface creation included),
// a refresh of any screen returns at once.
bool g_refreshing = false;

// Clears the flag in its destructor, so an exception thrown while a surface is being made cannot
// leave refreshing blocked for the rest of the process.
struct RefreshGuard {
    RefreshGuard() { g_refreshing = true; }
    ~RefreshGuard() { g_refreshing = false; }
};
}  // namespace

KvGfxScreen::KvGfxScreen(IKvGfxSession* owner)
    : KvGfxDrawContextGroup(nullptr, owner), m_origin(0, 0), m_useBackBuffer(0), m_backBufferVideo(0)
{
    // An infinite region means no clipping; Update leaves it unshifted by the origin.
    m_visibleRegion.SetInfinite();
    m_cursorRegion.SetEmpty();
}

KvGfxScreen::~KvGfxScreen() = default;

bool KvGfxScreen::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxScreen>(this, iid, IID_IKvGfxScreen, out))
        return true;
    return KvGfxDrawContextGroup::QueryInterface(iid, out);
}

void KvGfxScreen::Close()
{
    // The cursor surface is held apart from the backing and fast surfaces and is destroyed here
    // explicitly.
    if (m_cursorSurface) {
        m_cursorSurface->Destroy();
        m_cursorSurface.Release();
    }
    KvGfxDrawContextGroup::Close();
}

void KvGfxScreen::ReleaseSurfaces(DWORD flags)
{
    KvGfxDrawContextGroup::ReleaseSurfaces(flags);
    // PrepareCursor makes the cursor surface again when a visible cursor next needs it.
    if (m_cursorSurface) {
        m_cursorSurface->Destroy();
        m_cursorSurface.Release();
    }
}

// ---- surfaces ----

void KvGfxScreen::MakePrimary(LONG mode)
{
    IKvGfxSession* session = GetOwner().Get();
    IKvUnknown* self = static_cast<IKvGfxSurfaceOwner*>(this);
    KvInterfacePtr<IKvGfxSurface> surface;
    KvRect over(0, 0, 32768, 32768);
    switch (mode) {
    case KvGfxOutputGDI:
        surface = KvInterfacePtr<IKvGfxSurface>(new KvGDIPrimaryWindowedSurface(self, session), false);
        break;
    case KvGfxOutputDXWindow:
        surface = KvInterfacePtr<IKvGfxSurface>(new KvDXPrimaryWindowedSurface(self, session), false);
        break;
    case KvGfxOutputDXFullScreen:
        surface = KvInterfacePtr<IKvGfxSurface>(new KvDXFlipSurface(self, session), false);
        over = KvRect(0, 0, 1280, 1024);
        break;
    case KvGfxOutputDXOverlay: {
        KvDXOverlaySurface* overlay = new KvDXOverlaySurface(self, session);
        overlay->SetWindowed(1);
        surface = KvInterfacePtr<IKvGfxSurface>(static_cast<IKvGfxSurface*>(overlay), false);
        over = KvRect(0, 0, 1024, 768);
        break;
    }
    default: return;
    }
    surface->Create(over);  // a primary that cannot be made is not kept
    m_backingSurface = surface;
}

// Returns to drawing directly: the back buffer is destroyed and the primary moves from
// m_fastSurface back to m_backingSurface. A null m_fastSurface means there is no back buffer to
// drop.
void KvGfxScreen::DropBackBuffer()
{
    if (!m_fastSurface)
        return;
    if (m_backingSurface)
        m_backingSurface->Destroy();
    m_backingSurface = m_fastSurface;
    m_fastSurface.Release();
}

// Puts a new surface in front of the primary. The two pointers change places only after Create has
// succeeded, so an exception leaves the primary in m_backingSurface.
void KvGfxScreen::MakeBackBuffer(LONG mode)
{
    IKvGfxSession* session = GetOwner().Get();
    IKvUnknown* self = static_cast<IKvGfxSurfaceOwner*>(this);
    const KvRect bounds = GetLayoutBounds();
    if (mode == KvGfxOutputGDI) {
        m_backBufferVideo = 0;
        KvInterfacePtr<IKvGfxSurface> back(new KvGDISurface(self, session), false);
        back->Create(bounds);
        m_fastSurface = m_backingSurface;
        m_backingSurface = back;
        return;
    }
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof(format));
    // DirectDraw requires dwSize to be filled in before the structure is used.
    format.dwSize = sizeof(DDPIXELFORMAT);
    // The back buffer takes the screen's pixel format.
    session->GetScreenPixelFormat(&format);
    KvDXSurface* surface = new KvDXSurface(self, session);
    KvInterfacePtr<IKvGfxSurface> back(surface->Self(), false);
    surface->SetMemoryKind(m_backBufferVideo ? 1 : 0);
    try {
        static_cast<IKvDXSurface*>(surface)->Create(bounds, format);
    } catch (const KvGfxSurfaceInitFailedException&) {
        // Only a failed attempt in video memory is tried again, this time with memory kind 0.
        // Clearing m_backBufferVideo lets GetBackBuffer report where the buffer ended up.
        if (!m_backBufferVideo)
            throw;
        m_backBufferVideo = 0;
        surface->SetMemoryKind(0);
        static_cast<IKvDXSurface*>(surface)->Create(bounds, format);
    }
    m_fastSurface = m_backingSurface;
    m_backingSurface = back;
}

// Does nothing unless the primary is an overlay. The destination is set before Show, so the
// overlay does not appear at an old place.
void KvGfxScreen::ShowOverlay()
{
    KvInterfacePtr<IKvDXOverlaySurface> overlay;
    IKvGfxSurface* primary = PrimarySurface();
    if (!primary || !primary->QueryInterface(IID_IKvDXOverlaySurface, &overlay) || !overlay)
        return;
    // The overlay covers the window's client area; it is placed again whenever the window moves.
    overlay->SetDestinationRect(GetLayoutBounds());
    overlay->Show();
    overlay->UpdateOverlay();
}

// Brings the surfaces into line with the output mode, the back buffer settings and the layout
// bounds: first the primary, then the back buffer, then the sizes, origin and overlay. It ends by
// marking the whole screen for redraw.
void KvGfxScreen::RefreshBackingSurface()
{
    // This test must come before the guard: a guard in a nested call would clear the flag while
    // the outer refresh is still running.
    if (g_refreshing)
        return;
    RefreshGuard guard;
    GetLayoutBounds();
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    if (!session)
        return;
    const LONG mode = session->GetOutputMode();
    if (!m_backingSurface)
        MakePrimary(mode);

    // In GDI and DirectX window modes a requested back buffer is used in either kind of memory. In
    // the other modes it is used only outside video memory, so full screen with m_backBufferVideo
    // set drops it.
    const bool wanted =
        m_useBackBuffer && (mode == KvGfxOutputGDI || mode == KvGfxOutputDXWindow || !m_backBufferVideo);
    if (!wanted)
        DropBackBuffer();
    else if (!m_fastSurface && m_backingSurface)
        MakeBackBuffer(mode);

    if (m_backingSurface) {
        bool recreated = false;
        bool resized = false;
        try {
            resized = m_backingSurface->Resize(GetLayoutBounds(), &recreated);
        } catch (const KvGfxSurfaceInitFailedException&) {
            // As in MakeBackBuffer, a failure in video memory is answered by one retry in kind 0;
            // any other failure goes to the caller.
            if (!m_backBufferVideo)
                throw;
            m_backBufferVideo = 0;
            KvInterfacePtr<IKvDXSurface> dx;
            if (m_backingSurface->QueryInterface(IID_IKvDXSurface, &dx) && dx)
                dx->SetMemoryKind(0);
            resized = m_backingSurface->Resize(GetLayoutBounds(), &recreated);
        }
        if (!resized) {
            KvTrace("%s(%d): ", "KvGfxScreen", 466);
            KvTrace("Failed to create vid mem OS surface!!");
            m_backingSurface->Destroy();
            // The primary takes over again. Without a back buffer m_fastSurface is null, so
            // m_backingSurface becomes null too and Update returns early.
            m_backingSurface = m_fastSurface;
            m_fastSurface.Release();
        }
    }
    // The primary kept aside follows the window too: copies into it are clipped to it.
    if (m_fastSurface && !(*m_fastSurface->GetRect() == GetLayoutBounds())) {
        bool recreated = false;
        m_fastSurface->Resize(GetLayoutBounds(), &recreated);
    }
    if (IKvGfxSurface* primary = PrimarySurface()) {
        KvInterfacePtr<IKvGfxPrimarySurface> p;
        if (primary->QueryInterface(IID_IKvGfxPrimarySurface, &p) && p)
            p->SetOrigin(m_origin);
    }
    ShowOverlay();
    // Update compares later layouts with this to tell whether the surfaces still fit.
    m_surfaceBounds = GetLayoutBounds();
    m_updateSet.Clear();
    m_updateSet.SetAll();
    m_fastPending.SetInfinite();
    SetDirty(KvDirtyAll);
    // Cleared last: if anything above throws, a pending request stays set and the next Update
    // tries again.
    m_surfaceRefresh = 0;
}

// The origin is stored even when there is no primary yet; RefreshBackingSurface passes it on
// later.
void KvGfxScreen::SetOrigin(const KvPoint& origin)
{
    m_origin = origin;
    if (IKvGfxSurface* primary = PrimarySurface()) {
        KvInterfacePtr<IKvGfxPrimarySurface> p;
        if (primary->QueryInterface(IID_IKvGfxPrimarySurface, &p) && p)
            p->SetOrigin(origin);
    }
}

// If the primary is not a DirectX surface, out is left untouched. If it is one but has no
// DirectDraw surface, out comes back zeroed apart from dwSize.
void KvGfxScreen::GetPixelFormat(DDPIXELFORMAT* out)
{
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    IKvGfxSurface* primary = PrimarySurface();
    KvInterfacePtr<IKvDXSurface> dx;
    if (!out || !primary || !primary->QueryInterface(IID_IKvDXSurface, &dx) || !dx)
        return;
    std::memset(out, 0, sizeof(*out));
    out->dwSize = sizeof(DDPIXELFORMAT);
    if (IDirectDrawSurface2* dd = dx->GetDDSurface())
        dd->GetPixelFormat(out);
}

// A pending refresh is carried out first, so the caller does not get a surface about to be
// replaced.
void KvGfxScreen::GetPrimarySurface(KvInterfacePtr<IKvGfxSurface>& out)
{
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    out = KvInterfacePtr<IKvGfxSurface>(PrimarySurface(), true);
}

// False means the surfaces could not be made, and the back buffer request is withdrawn. True does
// not promise video memory, because the refresh may have fallen back; GetBackBuffer tells which
// was used.
bool KvGfxScreen::SetBackBuffer(bool use, bool videoMemory)
{
    m_useBackBuffer = use ? 1 : 0;
    m_backBufferVideo = videoMemory ? 1 : 0;
    try {
        RefreshBackingSurface();
    } catch (const KvGfxSurfaceInitFailedException&) {
        m_useBackBuffer = 0;
        return false;
    }
    return true;
}

bool KvGfxScreen::GetBackBuffer(bool* videoMemory)
{
    if (videoMemory)
        *videoMemory = m_backBufferVideo != 0;
    return m_useBackBuffer != 0;
}

// ---- the update ----

void KvGfxScreen::PrepareCursor(bool& direct, KvGfxRegion& cursorArea, bool copySourceSurfaces)
{
    KvInterfacePtr<IKvGfxSurfaceSource> source;
    KvPosition pos = GetFirstChildPosition();
    while (pos) {
        IKvGfxDrawContext* child = GetNextChild(pos);
        if (!child)
            continue;
        KvInterfacePtr<IKvGfxCursor> cursor;
        if (child->QueryInterface(IID_IKvGfxCursor, &cursor) && cursor) {
            if (!child->IsVisible()) {
                // With a hidden cursor the area is not composed separately; Update then draws it
                // with everything else.
                direct = false;
                continue;
            }
            KvRect r;
            child->GetBounds(&r);
            if (r.IsEmpty() || r.Width() <= 0 || r.Height() <= 0)
                continue;
            cursorArea.UnionRect(r);
            m_cursorRegion = KvGfxRegion(r);
            const KvRect both = *cursorArea.GetBounds();
            if (!m_cursorSurface) {
                KvInterfacePtr<IKvGfxSurface> made;
                GetOwner()->CreateSurface(made);
                if (made) {
                    made->Create(both);
                    m_cursorSurface = made;
                }
            } else {
                bool recreated = false;
                m_cursorSurface->Resize(both, &recreated);
            }
            continue;
        }
        // A source found earlier is forgotten at each further child that is not a cursor, so only
        // the last such child can supply pixels.
        source.Release();
        child->QueryInterface(IID_IKvGfxSurfaceSource, &source);
    }
    if (!source)
        return;
    try {
        KvInterfacePtr<IKvGfxSurface> s;
        source->GetSurface(s);
        if (s && m_cursorSurface) {
            KvRect b = *cursorArea.GetBounds();
            if (b.Intersect(*s->GetRect())) {
                KvInterfacePtr<IKvGfxDrawTarget> target = m_cursorSurface->GetColourTarget();
                s->BlitAt(target.Get(), &b, KvPoint(0, 0), &cursorArea, 255, 0);
            }
        }
        if (s && copySourceSurfaces && m_backingSurface) {
            KvRect u;
            m_updateSet.GetBounds(&u);
            // Only the part of the dirty area that the source covers is copied; blitting beyond
            // the source's rectangle would ask for pixels it does not have.
            if (u.Intersect(*s->GetRect())) {
                KvGfxRegion clip = m_updateSet.GetRegion();
                KvInterfacePtr<IKvGfxDrawTarget> target = m_backingSurface->GetColourTarget();
                s->BlitAt(target.Get(), &u, KvPoint(0, 0), &clip, 255, 0);
            }
        }
    } catch (...) {
        // A surface source's pixels are a help, not a need: the tree draws the area anyway.
    }
}

// Draws the cursor area into the cursor surface and copies it to the screen in one blit, so the
// cursor is not seen being erased and redrawn. m_backingSurface and m_updateSet are borrowed for
// this and must be restored on both the normal and the exception path, or later updates would draw
// into the cursor surface.
void KvGfxScreen::ComposeCursor(const KvGfxRegion& cursorArea, const KvGfxDirtyRectSet& saved)
{
    KvInterfacePtr<IKvGfxSurface> kept = m_backingSurface;
    try {
        m_backingSurface = m_cursorSurface;
        m_updateSet.Clear();
        m_updateSet.AddRegion(cursorArea);
        UpdateOffscreenCopy(cursorArea, true);
        m_updateSet = saved;
        m_backingSurface = kept;
    } catch (...) {
        m_updateSet = saved;
        m_backingSurface = kept;
        throw;
    }
    const KvRect b = *cursorArea.GetBounds();
    KvGfxRegion clip = cursorArea;
    KvInterfacePtr<IKvGfxDrawTarget> target = m_backingSurface->GetColourTarget();
    m_cursorSurface->BlitAt(target.Get(), &b, KvPoint(0, 0), &clip, 255, 0);
}

void KvGfxScreen::Update(const KvRect* clip, bool drawOnly, bool copySourceSurfaces)
{
    // A new layout asks for the surfaces to follow; a layout that came out the same as the one
    // the surfaces were made for (children moved inside the window) leaves them as they are.
    const KvRect bounds = GetLayoutBounds();
    // The second test makes sure a back buffer is present exactly when one is requested; equal
    // bounds alone would hide a changed setting.
    if (m_surfaceRefresh && m_backingSurface && bounds == m_surfaceBounds &&
        (m_fastSurface.IsValid() == (m_useBackBuffer != 0)))
        m_surfaceRefresh = 0;
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    if (m_updateSet.IsEmpty() || !m_backingSurface)
        return;
    KvInterfacePtr<IKvDXFlipSurface> flip;
    if (!drawOnly) {
        if (m_backingSurface->QueryInterface(IID_IKvDXFlipSurface, &flip) && flip) {
            // PrepareUpdate may change the update set, so it is tested for emptiness again.
            flip->PrepareUpdate(m_updateSet);
            if (m_updateSet.IsEmpty())
                return;
        }
    }
    KvGfxRegion draw = m_visibleRegion;
    if (!draw.IsInfinite())
        draw.Offset(KvPoint(-m_origin.x, -m_origin.y));
    if (clip)
        draw.IntersectRect(*clip);
    // Prepares the content without showing it: the back buffer is drawn, or the first child group
    // refreshes its own store, and the return skips the copy to the primary.
    if (drawOnly) {
        if (m_fastSurface) {
            UpdateOffscreenCopy(draw, true);
        } else if (GetChildCount() > 0) {
            KvPosition pos = GetFirstChildPosition();
            IKvGfxDrawContext* first = GetNextChild(pos);
            KvInterfacePtr<IKvGfxDrawContextGroup> group;
            if (first && first->QueryInterface(IID_IKvGfxDrawContextGroup, &group) && group)
                group->RefreshBackingStore();
        }
        return;
    }
    // Direct means the tree is drawn straight onto the primary, where a cursor drawn after its
    // background would flicker. PrepareCursor may still clear the flag.
    bool direct = !flip && !m_fastSurface;
    KvGfxRegion cursorArea = m_cursorRegion;
    if (direct)
        PrepareCursor(direct, cursorArea, copySourceSurfaces);
    if (direct) {
        // Only the dirty part of the cursor area is composed, and it is taken out of the main draw
        // so that those pixels reach the screen once, from ComposeCursor.
        cursorArea.Intersect(m_updateSet.GetRegion());
        draw.Subtract(cursorArea);
    }

    // Draw, making lost surfaces anew. The redraws are bounded: a loss that does not go away
    // (a surface that is not the screen's and stays lost) is passed on rather than looped on.
    KvGfxDirtyRectSet saved;
    for (int attempt = 0;; ++attempt) {
        // The failed pass may already have consumed part of the update set, so each attempt keeps
        // its own copy to return to.
        const KvGfxDirtyRectSet before = m_updateSet;
        try {
            UpdateOffscreenCopy(draw, true);
            saved = m_updateSet;
            break;
        } catch (const KvDXSurfaceLostException& lost) {
            // What was to be drawn is still to be drawn.
            m_updateSet = before;
            // attempt counts from 0, so with a limit of 3 the third loss is thrown to the caller.
            if (attempt + 1 >= kMaxLostRedraws)
                throw;
            // A loss that names neither surface belongs to something in the tree, such as an
            // offscreen group that has already dropped its own; the loop then simply draws again.
            if (lost.Names(m_backingSurface.Get()) || lost.Names(m_fastSurface.Get())) {
                // Both the back buffer and the primary are made anew (a new primary beside an
                // old one kept as the fast surface would leave the back buffer out of use).
                if (m_backingSurface) {
                    m_backingSurface->Destroy();
                    m_backingSurface.Release();
                }
                if (m_fastSurface) {
                    m_fastSurface->Destroy();
                    m_fastSurface.Release();
                }
                RefreshBackingSurface();
                if (!m_backingSurface)
                    return;
                // The new primary may or may not be a flip surface, so flip must be asked for
                // again; the old pointer refers to the destroyed one.
                if (m_backingSurface->QueryInterface(IID_IKvDXFlipSurface, &flip) && flip)
                    flip->PrepareUpdate(m_updateSet);
                else
                    flip.Release();
                direct = !flip && !m_fastSurface;
                if (!direct)
                    cursorArea.SetEmpty();
            }
        }
    }
    // This runs outside the retry loop, so a surface lost here is reported to the caller of
    // Update.
    if (direct && !cursorArea.IsEmpty() && m_cursorSurface)
        ComposeCursor(cursorArea, saved);
    // Flipping waits until the whole frame is drawn, as it is what makes the frame visible.
    if (flip)
        flip->Flip();
    if (m_backingSurface)
        UpdateFastSurface(&draw);
}

KV_DEFINE_GUID(IID_IKvGfxSurfaceSource, 0xEDB7C060, 0xDAF7, 0x4108, 0xAB, 0x5E, 0xC7, 0x4B, 0x53, 0x41, 0xF3, 0x7E);
