/*
 * Paints the group's children into a backing surface, then brings that surface to the window.
 * SetRect drives the layout: it stores the rectangle, has RefreshBackingSurface make or resize the
 * surfaces and only then tells the size listeners. Draw lets the base group paint and afterwards
 * reads the surface's alpha, either to rebuild the window region or to present a layered window.
 * m_reshapePending ties the two together: a refresh sets it, and the next full redraw reshapes the
 * whole window. A colour key sits on the fast surface where there is one, otherwise on the backing
 * surface.
 */
#include "KvGfxScreen/KvGfxOffscreen.h"

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxScreen/KvDXScreenSurfaces.h"
#include "KvGfxLib2/KvGDISurface.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/plane/KvGfxPlaneConvert.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiRegion.h"

namespace {
// Shared by the whole process. While it is null, PresentLayered returns before it locks or
// allocates anything.
KvGfxOffscreen::UpdateLayeredWindowFn g_updateLayeredWindow = nullptr;

// Adds one rectangle to h; right and bottom are exclusive, as in GDI. CombineRgn copies the result
// into h, so the temporary region must be deleted here or a handle leaks on each call.
void AddRect(HRGN h, LONG l, LONG t, LONG r, LONG b)
{
    HRGN part = CreateRectRgn(l, t, r, b);
    CombineRgn(h, h, part, RGN_OR);
    DeleteObject(part);
}
}  // namespace

void KvGfxOffscreen::SetLayeredWindowFunction(UpdateLayeredWindowFn fn) { g_updateLayeredWindow = fn; }

KvGfxOffscreen::KvGfxOffscreen(IKvGfxDrawContextParent* parent, IKvGfxSession* owner)
    : KvGfxDrawContextGroup(parent, owner), m_reshapePending(1), m_colourKey(0xFFFFFFFFu)
{
    // GetVisibleRect answers from the layout bounds for modes 1 to 3 and hands the question to the
    // parent for mode 0.
    m_updateMode = 3;
    KvInterfacePtr<IKvGfxGetObjectSize> self(static_cast<IKvGfxGetObjectSize*>(this), true);
    SetSizeSource(self);
    if (parent) {
        // The parent group takes its size from here as well, so one SetRect determines both.
        KvInterfacePtr<IKvGfxDrawContextGroup> group;
        if (parent->QueryInterface(IID_IKvGfxDrawContextGroup, &group) && group)
            group->SetSizeSource(self);
    }
}

KvGfxOffscreen::~KvGfxOffscreen()
{
    // Gives back the references AddSizeNotify took for listeners that were not removed.
    while (!m_sizeListeners.IsEmpty())
        m_sizeListeners.RemoveHead()->Release();
}

bool KvGfxOffscreen::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvOffscreen>(this, iid, IID_IKvOffscreen, out) ||
        KvAnswerInterface<IKvGfxGetObjectSize>(this, iid, IID_IKvGfxGetObjectSize, out))
        return true;
    return KvGfxDrawContextGroup::QueryInterface(iid, out);
}

// The list owns one reference per entry, released by RemoveSizeNotify or the destructor. A null
// listener is ignored.
void KvGfxOffscreen::AddSizeNotify(IKvGfxObjectSizeNotify* notify)
{
    if (!notify)
        return;
    notify->AddRef();
    m_sizeListeners.AddTail(notify);
}

void KvGfxOffscreen::RemoveSizeNotify(IKvGfxObjectSizeNotify* notify)
{
    // The reference is released only if the listener was found in the list; otherwise a stray call
    // would drop a reference the list never took.
    if (notify && m_sizeListeners.Remove(notify))
        notify->Release();
}

bool KvGfxOffscreen::SetRect(const KvRect& r)
{
    // The order matters: layout and surfaces are built from the stored rectangle, and listeners
    // that read GetObjectRect in their callback must already find the new one.
    m_objectRectangle.SetRect(r);
    RecomputeLayout();
    RefreshBackingSurface();
    KvPosition pos = m_sizeListeners.GetHeadPosition();
    while (pos) {
        IKvGfxObjectSizeNotify* n = m_sizeListeners.GetNext(pos);
        n->ObjectSizeChanged(static_cast<IKvGfxGetObjectSize*>(this));
    }
    m_updateSet.AddRect(r);
    return true;
}

// Brings the surfaces to the current layout bounds. An existing backing surface is created again
// in place; a missing one is chosen by the session's output mode. Whatever the path, the old
// pixels no longer count, so everything is marked for redraw at the end.
void KvGfxOffscreen::RefreshBackingSurface()
{
    m_reshapePending = 1;
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    const KvRect bounds = GetLayoutBounds();
    if (m_backingSurface) {
        m_backingSurface->Create(bounds);
    } else if (session) {
        const LONG mode = session->GetOutputMode();
        IKvUnknown* self = static_cast<IKvGfxSurfaceOwner*>(this);
        KvInterfacePtr<IKvGfxSurface> made;
        if (mode == KvGfxOutputGDI)
            made = KvInterfacePtr<IKvGfxSurface>(new KvGDIOffscreenSurface(self, session.Get()), false);
        else if (mode >= KvGfxOutputDXWindow && mode <= KvGfxOutputDXOverlay)
            made = KvInterfacePtr<IKvGfxSurface>((new KvDXOffscreenSurface(self, session.Get()))->Self(), false);
        if (made) {
            // The alpha mode is set before Create. UpdateWindowRegion later needs an alpha surface
            // to find the opaque pixels and does nothing without one.
            if (session->IsWindowUpdateActive())
                made->SetAlphaMode(1);
            made->Create(bounds);
            // Stored only after Create has returned, so an exception from it leaves
            // m_backingSurface null rather than pointing at a half-made surface.
            m_backingSurface = made;
        }
    }
    if (m_fastSurface) {
        bool recreated = false;
        try {
            m_fastSurface->Resize(bounds, &recreated);
        } catch (const KvGfxSurfaceInitFailedException&) {
            // No room in video memory: the key moves to the surface that stays.
            KvInterfacePtr<IKvDXSurface> fast, backing;
            if (m_fastSurface->QueryInterface(IID_IKvDXSurface, &fast) && fast && m_backingSurface &&
                m_backingSurface->QueryInterface(IID_IKvDXSurface, &backing) && backing) {
                // The key has to be read while the fast surface is still held, before
                // ReleaseDXSurface below.
                COLORREF key = fast->GetColorKey();
                backing->SetColorKey(key);
            }
            ReleaseDXSurface();
        }
    }
    m_updateSet.Clear();
    m_updateSet.SetAll();
    m_fastPending.SetInfinite();
    m_surfaceRefresh = 0;
}

// Paints the children, then updates the window's shape in one of three ways: a layered window is
// presented whole, a pending reshape rebuilds the region from the entire surface, and an ordinary
// window update re-examines only the dirty area.
void KvGfxOffscreen::Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params)
{
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    const bool windowUpdate = session && session->IsWindowUpdateActive();
    const bool redrawAll = windowUpdate && session->GetRedrawAllFlag();
    const bool layered = redrawAll && session->GetKeepRegionFlag();
    // Copied before the base class draws, so the shape update below does not depend on what
    // drawing leaves in m_updateSet.
    const KvGfxRegion dirty = m_updateSet.GetRegion();
    if (redrawAll && m_reshapePending) {
        // Suppression is lifted for this full redraw and put back once the window region has been
        // read from the alpha.
        if (KvDXOffscreenSurface* s = dynamic_cast<KvDXOffscreenSurface*>(m_backingSurface.Get()))
            s->SetAlphaSuppressed(false);
        m_updateSet.SetAll();
    }
    KvGfxDrawContextGroup::Draw(target, params);
    if (layered) {
        // Returns with m_reshapePending still set if it was, so the next layered Draw again starts
        // from a full update set.
        PresentLayered();
        return;
    }
    if (redrawAll && m_reshapePending) {
        KvGfxRegion all;
        // An infinite area is fine here: AddOpaqueSpans cuts each rectangle to the locked pixels.
        all.SetInfinite();
        UpdateWindowRegion(all);
        if (KvDXOffscreenSurface* s = dynamic_cast<KvDXOffscreenSurface*>(m_backingSurface.Get()))
            s->SetAlphaSuppressed(true);
        m_reshapePending = 0;
    } else if (windowUpdate && !dirty.IsEmpty()) {
        UpdateWindowRegion(dirty);
    }
}

// Outside a window update the base group composites. During one, the backing surface is blitted
// directly and only the translation of the transform is used.
void KvGfxOffscreen::DrawComposite(IKvGfxDrawTarget* target, const KvMatrixList* transform, KvGfxDrawParams& params)
{
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    if (!session || !session->IsWindowUpdateActive()) {
        KvGfxDrawContextGroup::DrawComposite(target, transform, params);
        return;
    }
    if (!m_backingSurface)
        return;
    KvFloatPoint t;
    if (transform)
        transform->GetTranslation(&t);
    // The casts truncate toward zero: 10.7 becomes 10 and -0.5 becomes 0.
    const KvPoint p((LONG)t.x, (LONG)t.y);
    try {
        m_backingSurface->BlitAt(target, m_backingSurface->GetRect(), p, params.clip, 255, 1);
    } catch (const KvDXSurfaceLostException& lost) {
        // The surface is dropped here, but the exception must travel on: KvGfxScreen::Update
        // catches it, restores its update set and draws again.
        KvDropLostSurface(lost, m_backingSurface, m_fastSurface, m_surfaceRefresh);
        throw;
    }
}

void KvGfxOffscreen::Update(DWORD dirty)
{
    // The base class goes first, because the lines below override flags and coverage that it may
    // have set.
    KvGfxDrawContextGroup::Update(dirty);
    Info().flags &= ~(DWORD)KvRenderAnimated;
    m_groupFlags &= ~(DWORD)kGroupDrawsDirect;
    if (dirty & KvDirtyCoverage) {
        for (IKvGfxSurface* s : {m_backingSurface.Get(), m_fastSurface.Get()}) {
            KvInterfacePtr<IKvDXSurface> dx;
            if (s && s->QueryInterface(IID_IKvDXSurface, &dx) && dx && dx->HasColorKey()) {
                // A colour-keyed group hides nothing behind it.
                Info().coverage.SetEmpty();
                break;
            }
        }
    }
}

// Returns true only if a DirectX surface received the key. It needs a screen with a back buffer;
// on the other paths it returns false, though m_colourKey already holds the new value.
bool KvGfxOffscreen::SetColourKey(DWORD* key)
{
    // After ResetSurface the backing surface is gone and only the refresh flag remains, so it is
    // made now instead of failing below.
    if (m_surfaceRefresh && !m_backingSurface)
        RefreshBackingSurface();
    m_colourKey = *key;
    if (!m_backingSurface)
        return false;
    SetDirty(KvDirtyAll);
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    KvInterfacePtr<IKvGfxScreen> screen;
    if (session)
        session->CopyScreen(screen);
    bool videoMemory = false;
    if (!screen || !screen->GetBackBuffer(&videoMemory))
        return false;
    KvInterfacePtr<IKvDXSurface> dx;
    if (!m_backingSurface->QueryInterface(IID_IKvDXSurface, &dx) || !dx)
        return false;
    if (videoMemory) {
        // session cannot be null here, since screen was obtained through it.
        DDCAPS* caps = session->GetDirectDrawCaps();
        if (caps && KvDDCaps::CanColourKeyBlt(*caps, 1, 1))
            CreateDXSurface();
    }
    // With a fast surface present the key goes there instead of to the backing surface;
    // RefreshBackingSurface moves it back if the fast one cannot be resized.
    if (m_fastSurface) {
        KvInterfacePtr<IKvDXSurface> fast;
        if (m_fastSurface->QueryInterface(IID_IKvDXSurface, &fast) && fast)
            dx = fast;
    }
    COLORREF k = *key;
    // k is copied back to *key afterwards, so the caller sees whatever value SetColorKey leaves in
    // it.
    dx->SetColorKey(k);
    *key = k;
    return true;
}

// 0xFFFFFFFF stands for no key, as in the constructor. The fast surface is released too, and the
// stored key is reset even when there is no surface.
void KvGfxOffscreen::ClearColourKey()
{
    if (m_backingSurface) {
        SetDirty(KvDirtyAll);
        KvInterfacePtr<IKvDXSurface> dx;
        if (m_backingSurface->QueryInterface(IID_IKvDXSurface, &dx) && dx) {
            COLORREF none = 0xFFFFFFFFu;
            dx->SetColorKey(none);
            ReleaseDXSurface();
        }
    }
    m_colourKey = 0xFFFFFFFFu;
}

// Drops the surface without making a new one; m_surfaceRefresh records that it is owed.
void KvGfxOffscreen::ResetSurface()
{
    m_surfaceRefresh = 1;
    if (m_backingSurface) {
        m_backingSurface->Destroy();
        m_backingSurface.Release();
    }
}

void KvGfxOffscreen::Close()
{
    KvGfxDrawContextGroup::Close();
    m_backingSurface.Release();
}

// In modes 1 to 3 the result is the layout bounds cut to the parent's visible rectangle: bounds
// 0,0,800,600 under a parent showing 0,0,640,480 give 0,0,640,480. True is returned even if the
// two do not overlap. Without a parent limit the bounds stand as they are.
bool KvGfxOffscreen::GetVisibleRect(KvRect* out)
{
    if (m_updateMode == 0) {
        KvInterfacePtr<IKvGfxDrawContextParent> parent = GetParent();
        return parent && parent->GetVisibleRect(out);
    }
    if (m_updateMode >= 1 && m_updateMode <= 3) {
        *out = GetLayoutBounds();
        KvInterfacePtr<IKvGfxDrawContextParent> parent = GetParent();
        KvRect limit;
        if (parent && parent->GetVisibleRect(&limit))
            out->Intersect(limit);
        return true;
    }
    return false;
}

KvInterfacePtr<IKvGfxSurface>& KvGfxOffscreen::GetBackingTarget(KvInterfacePtr<IKvGfxSurface>& out)
{
    out = m_backingSurface;
    return out;
}

// ---- the window shape ----

void KvGfxOffscreen::UpdateWindowRegion(const KvGfxRegion& area)
{
    if (!m_backingSurface || !m_backingSurface->HasAlphaSurface())
        return;
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    if (!session)
        return;
    KvRect w;
    KvPoint p;
    session->GetWindowFrame(&w, &p);
    HRGN h = session->GetWindowRegion();
    if (!h)
        return;
    // The region is in window coordinates and the surface in client coordinates, p being the
    // client area's offset. The region is shifted into surface coordinates for the scan and back
    // afterwards.
    OffsetRgn(h, -p.x, -p.y);
    int n = 0;
    const KvRect* rects = area.GetRects(&n);
    std::vector<KvRect> copy(rects, rects + n);
    for (const KvRect& r : copy)
        AddOpaqueSpans(r, h);
    OffsetRgn(h, p.x, p.y);
    KvRect s = *m_backingSurface->GetRect();
    s.Offset(p.x, p.y);
    // The frame around the client area stays part of the window.
    if (p.y > 0) {
        AddRect(h, w.left, w.top, w.right, s.top);
        AddRect(h, w.left, s.bottom, w.right, w.bottom);
    }
    if (p.x > 0) {
        AddRect(h, w.left, w.top, s.left, w.bottom);
        AddRect(h, s.right, w.top, w.right, w.bottom);
    }
    session->SetWindowRegion(h);
}

// Replaces the part of h inside rect by the pixels whose alpha byte is exactly 255; 254 already
// leaves a pixel out. Each row is scanned for runs, and consecutive rows that are opaque
// throughout are gathered into one block, so a solid area of 100 rows costs one region call
// instead of 100.
void KvGfxOffscreen::AddOpaqueSpans(const KvRect& rect, HRGN h)
{
    if (!m_backingSurface)
        return;
    KvInterfacePtr<IKvGfxDrawTarget> alphaTarget = m_backingSurface->GetAlphaDrawTarget();
    if (!alphaTarget)
        return;
    KvGfxSurfaceLock lock(alphaTarget.Get(), rect, KvGfxAccess::ReadOnly);
    const KvGfxSurfaceDib* dib = lock.Get();
    if (!dib)
        return;
    KvRect r = rect;
    // The lock may cover less than was asked for; only rows and columns inside dib->area may be
    // addressed.
    if (!r.Intersect(dib->area))
        return;
    // The whole rectangle is cut out first, so pixels that have stopped being opaque leave the
    // window.
    HRGN cut = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(h, h, cut, RGN_DIFF);
    DeleteObject(cut);
    LONG blockTop = -1;  // first row of the pending block of fully opaque rows
    for (LONG y = r.top; y < r.bottom; ++y) {
        const BYTE* row = dib->GetPixelAddress(r.left, y);
        const LONG width = r.right - r.left;
        LONG x = 0;
        LONG runStart = -1;
        bool fullRow = true;
        while (x < width) {
            const BYTE* q = row + x;
            // Four bytes are tested at once only at an aligned address with four left in the row;
            // without the width test the last step would read past the row.
            const bool aligned = ((uintptr_t)q & 3) == 0 && x + 4 <= width;
            if (runStart < 0) {
                // Outside a run, four transparent pixels are skipped together. Example: 0 0 0 0
                // 255 255 255 255 jumps to x = 4, starts the run there and reaches the end of the
                // row with it open, so columns 4 to 8 are added after the loop.
                if (aligned && q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0) {
                    fullRow = false;
                    x += 4;
                    continue;
                }
                if (*q == 255)
                    runStart = x;
                else
                    fullRow = false;
                ++x;
                continue;
            }
            if (aligned && q[0] == 255 && q[1] == 255 && q[2] == 255 && q[3] == 255) {
                x += 4;
                continue;
            }
            if (*q != 255) {
                // A run ends inside the row: the block of full rows above ends too.
                if (blockTop >= 0) {
                    AddRect(h, r.left, blockTop, r.right, y);
                    blockTop = -1;
                }
                fullRow = false;
                AddRect(h, r.left + runStart, y, r.left + x, y + 1);
                runStart = -1;
            }
            ++x;
        }
        // A run begun at column 0 and never ended means a full row; it joins the pending block and
        // adds nothing yet.
        if (runStart == 0 && fullRow) {
            if (blockTop < 0)
                blockTop = y;
            continue;
        }
        // Reached by a row that is not full but ended no run, such as a transparent one. With rows
        // 10 to 12 full and 13 transparent, blockTop is 10 and the block is added as rows 10 to
        // 13, bottom exclusive.
        if (blockTop >= 0) {
            AddRect(h, r.left, blockTop, r.right, y);
            blockTop = -1;
        }
        if (runStart >= 0)
            AddRect(h, r.left + runStart, y, r.right, y + 1);
    }
    // A block still open after the last row extends to the bottom edge.
    if (blockTop >= 0)
        AddRect(h, r.left, blockTop, r.right, r.bottom);
}

// Combines colour and alpha into a temporary 32-bit picture and passes it to the presenter. Any
// missing surface or lock means nothing is presented.
void KvGfxOffscreen::PresentLayered()
{
    KvInterfacePtr<IKvGfxSession> session = GetOwner();
    if (!session || !m_backingSurface || !g_updateLayeredWindow)
        return;
    HWND window = session->GetWindow();
    const KvRect rect = *m_backingSurface->GetRect();
    KvInterfacePtr<IKvGfxDrawTarget> alphaTarget = m_backingSurface->GetAlphaDrawTarget();
    KvGfxSurfaceLock alpha(alphaTarget.Get(), rect, KvGfxAccess::ReadOnly);
    KvGfxSurfaceDibLock colour(static_cast<IKvGfxSurfaceDibOwner*>(m_backingSurface.Get()), rect,
                               KvGfxAccess::ReadOnly);
    KvDIBSurface* picture = new KvDIBSurface(nullptr, nullptr, true);
    // The holder is declared before the locks on the picture, so C++ destroys it after them and
    // the picture outlives its locks.
    KvInterfacePtr<IKvGfxSurface> holder(static_cast<IKvGfxSurface*>(picture), false);
    if (!static_cast<IKvDIBSurface*>(picture)->Create(rect, 32))
        return;
    KvGfxSurfaceDibLock out(static_cast<IKvGfxSurfaceDibOwner*>(picture), rect, KvGfxAccess::ReadWrite);
    if (!alpha.Get() || !colour.Get() || !out.Get())
        return;
    // Per-pixel blending of a layered window expects colours already multiplied by their alpha.
    PremultiplyToArgb32(colour.Get(), alpha.Get(), out.Get(), &rect);
    KvGfxSurfaceDCLock dc(static_cast<IKvGfxDCOwner*>(picture), KvGfxDCAlpha::WithAlpha);
    HDC screen = ::GetDC(window);
    SIZE size{rect.Width(), rect.Height()};
    POINT source{0, 0};
    // A constant alpha of 255 adds no fading of its own, so the picture's own alpha decides what
    // shows.
    KvBlendFunction blend{0, 0, 255, 1};
    // The null position leaves the window where it is; only its size and content are given.
    g_updateLayeredWindow(window, screen, nullptr, &size, dc.Get() ? dc.Get()->GetHDC() : nullptr, &source, 0, &blend,
                          2);
    ::ReleaseDC(window, screen);
}
