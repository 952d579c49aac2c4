// Backing surfaces of a group (update modes 2 to 5): obtaining them from the session, sizing
// them, refreshing them from the update set, compositing them with the group opacity, and their
// video-memory DirectDraw copy (the fast surface) for video-memory targets.
#include "KvGfxScreen/KvGfxDrawContextGroup.h"

#include "KvGfxScreen/KvDXSurface.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"

// Brings the backing surface in line with the update mode and the layout bounds. m_surfaceRefresh
// is cleared only once the work is done or the mode needs no surface, so the early returns leave
// the request standing and the next call tries again.
void KvGfxDrawContextGroup::RefreshBackingSurface()
{
    if (!HasSurfaceMode()) {
        if (m_backingSurface) {
            m_backingSurface->Destroy();
            m_backingSurface.Release();
        }
        m_surfaceRefresh = 0;
        return;
    }
    if (!m_backingSurface) {
        KvInterfacePtr<IKvGfxSession> owner = GetOwner();
        if (!owner)
            return;  // the refresh stays pending until there is someone to make the surface
        owner->CreateSurface(m_backingSurface);
        if (!m_backingSurface)
            return;
        m_backingSurface->SetAlphaMode(1);
    }
    // Copied by value before Resize, because the old rectangle is needed below to tell a move from
    // a change of size.
    const KvRect current = *m_backingSurface->GetRect();
    const KvRect bounds = GetLayoutBounds();
    KvRect wanted = bounds;
    bool limited = false;
    // In cached mode a group larger than its parent's visible rectangle, in width or height, keeps
    // only the visible part on its surface.
    if (IsCachedMode()) {
        KvRect visible;
        KvInterfacePtr<IKvGfxDrawContextParent> parent = GetParent();
        if (parent && parent->GetVisibleRect(&visible) &&
            (wanted.Width() > visible.Width() || wanted.Height() > visible.Height())) {
            // Margins add up over the children: with left margins of 3 and 5 the visible rectangle
            // grows by 8 on the left before the cut.
            if (m_groupFlags & kGroupHasMargins) {
                for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
                    IKvGfxDrawContext* child = m_children.GetNext(pos);
                    KvGfxRenderInfo* info = child ? child->GetRenderInfo(0) : nullptr;
                    if (!info || !info->hasMargins)
                        continue;
                    visible.left -= info->leftMargin;
                    visible.top -= info->topMargin;
                    visible.right += info->rightMargin;
                    visible.bottom += info->bottomMargin;
                }
            }
            wanted.Intersect(visible);
            limited = !(wanted == bounds);
        }
    }
    bool recreated = false;
    m_backingSurface->Resize(wanted, &recreated);
    if (!(wanted == current) || recreated || limited) {
        // A pure move keeps the pixels: a 100 x 50 surface going from (0, 0) to (10, 0) leaves the
        // update set alone. Growing to 120 x 50, a recreated surface or a cut rectangle marks
        // everything for redraw, and the whole fast surface for copying.
        const bool moved = !recreated && !limited && wanted.Width() == current.Width() &&
                           wanted.Height() == current.Height();
        if (!moved) {
            m_updateSet.Clear();
            m_updateSet.SetAll();
            m_fastPending.SetInfinite();
        }
    }
    // The fast surface takes the full layout bounds even when the backing surface was cut to the
    // visible part. The sizes then differ, and the whole fast surface becomes pending.
    if (m_fastSurface) {
        const KvRect r = *m_backingSurface->GetRect();
        bool fastRecreated = false;
        m_fastSurface->Resize(bounds, &fastRecreated);
        if (fastRecreated || r.Width() != bounds.Width() || r.Height() != bounds.Height())
            m_fastPending.SetInfinite();
        else
            m_fastPending.Offset(KvPoint(bounds.left - r.left, bounds.top - r.top));
    }
    m_surfaceRefresh = 0;
}

// Cached mode redraws what the update set holds within the whole backing rectangle, and
// transformed mode has its own routine. In the other modes only a pending refresh of the surface
// is carried out.
void KvGfxDrawContextGroup::RefreshBackingStore()
{
    GetLayoutBounds();
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    if (IsCachedMode() && m_backingSurface)
        UpdateOffscreenCopy(KvGfxRegion(*m_backingSurface->GetRect()), false);
    else if (IsTransformedMode())
        UpdateTransformedSurface();
}

// Draws the children into the backing surface where region and the update set meet. Without exact,
// region is widened to its bounding box: rectangles at 0 to 10 and 90 to 100 count as 0 to 100,
// still cut down by the update set below.
void KvGfxDrawContextGroup::UpdateOffscreenCopy(const KvGfxRegion& region, bool exact)
{
    if (m_updateSet.IsEmpty() || !m_backingSurface)
        return;
    const KvRect backing = *m_backingSurface->GetRect();
    // The early test clips a copy, so m_updateSet keeps its entries outside the backing rectangle.
    KvGfxDirtyRectSet clipped = m_updateSet;
    if (!clipped.Clip(backing))
        return;
    KvGfxRegion area = exact ? region : KvGfxRegion(*region.GetBounds());
    // With margins a partial redraw is not used: both the area and the update set are extended to
    // the whole backing rectangle, so their intersection is the full surface.
    if (m_groupFlags & kGroupHasMargins) {
        area = KvGfxRegion(backing);
        m_updateSet.AddRect(backing);
    }
    try {
        if (area.IntersectRect(backing) && area.Intersect(m_updateSet.GetRegion())) {
            KvGfxRegion secondary = area;
            AssignRedrawRegions(area, nullptr, &secondary);
            KvInterfacePtr<IKvGfxDrawTarget> target = m_backingSurface->GetColourTarget();
            DrawChildren(target.Get(), area);
        }
    } catch (const KvDXSurfaceLostException& lost) {
        // Only the loss of one of this group's own surfaces requests a refresh here. The exception
        // goes on to the caller in either case.
        if (lost.Names(m_backingSurface.Get()) || lost.Names(m_fastSurface.Get()))
            m_surfaceRefresh = 1;
        throw;
    }
}

void KvGfxDrawContextGroup::UpdateTransformedSurface()
{
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    if (m_backingSurface) {
        KvGfxRegion area(*m_backingSurface->GetRect());
        if (area.Intersect(m_updateSet.GetRegion())) {
            KvGfxRegion secondary = area;
            AssignRedrawRegions(area, nullptr, &secondary);
            KvInterfacePtr<IKvGfxDrawTarget> target = m_backingSurface->GetColourTarget();
            DrawChildren(target.Get(), area);
        }
    }
    // Reached only if drawing did not throw, so after a lost surface the update set still holds
    // what has to be drawn.
    m_updateSet.Clear();
}

// Blits the group's finished surface to target. It draws no children, so the backing surface must
// be up to date beforehand. The changes to opacity and clip are made on a copy and the caller's
// params stay as they were.
void KvGfxDrawContextGroup::DrawComposite(IKvGfxDrawTarget* target, const KvMatrixList* transform,
                                          KvGfxDrawParams& params)
{
    if (!target || !m_backingSurface)
        return;
    KvGfxDrawParams work(params);
    // The value 255 is handled apart because the shift by 8 would lose a step: 255 * 128 >> 8
    // gives 127, not 128. Two real opacities multiply, so 128 and 128 give 64.
    if (m_opacity != 255)
        work.opacity = work.opacity == 255 ? m_opacity : (BYTE)((work.opacity * m_opacity) >> 8);
    KvMatrixList* matrices = const_cast<KvMatrixList*>(transform);
    try {
        KvInterfacePtr<IKvDXSurface> dxTarget;
        if (m_fastSurface && target->QueryInterface(IID_IKvDXSurface, &dxTarget) && dxTarget &&
            dxTarget->IsInVideoMemory()) {
            // Pending changes must reach the fast surface before it is used as the source, or the
            // target would show old pixels.
            UpdateFastSurface(nullptr);
            m_fastSurface->BlitTransformedEx(target, m_fastSurface->GetRect(), matrices, &work, 0);
            return;
        }
        const KvRect* r = m_backingSurface->GetRect();
        KvGfxRegion* clip = work.clip;
        const KvGfxRegion& coverage = Info().coverage;
        KvGfxRegion opaque;
        // Splits the clip by the coverage so that the opaque part can be blitted with
        // KvBlitSourceOpaque. With a clip from 0 to 100 and coverage from 0 to 60, the first blit
        // takes 0 to 60 and the second 60 to 100. If the two do not meet, the single blit at the
        // end does it all.
        if (!coverage.IsEmpty() && clip) {
            opaque = *clip;
            if (opaque.Intersect(coverage)) {
                KvGfxRegion rest = *clip;
                rest.Subtract(opaque);
                work.clip = &opaque;
                m_backingSurface->BlitTransformedEx(target, r, matrices, &work, KvBlitSourceOpaque);
                if (!rest.IsEmpty()) {
                    work.clip = &rest;
                    m_backingSurface->BlitTransformedEx(target, r, matrices, &work, 0);
                }
                work.clip = clip;
                return;
            }
        }
        m_backingSurface->BlitTransformedEx(target, r, matrices, &work, 0);
    } catch (const KvDXSurfaceLostException& lost) {
        KvDropLostSurface(lost, m_backingSurface, m_fastSurface, m_surfaceRefresh);
        throw;
    }
}

// Copies pending parts of the backing surface to the fast surface. A limit restricts the copy to
// that region, and the remainder stays pending for a later call.
void KvGfxDrawContextGroup::UpdateFastSurface(const KvGfxRegion* limit)
{
    if (m_fastPending.IsEmpty())
        return;
    if (!m_fastSurface) {
        m_fastPending.SetEmpty();
        return;
    }
    KvGfxRegion part = m_fastPending;
    if (limit)
        part.Intersect(*limit);
    if (part.IsEmpty())
        return;
    // Only what lies on the fast surface can be copied (an infinite pending region included).
    KvGfxRegion copy = part;
    copy.IntersectRect(*m_fastSurface->GetRect());
    if (!copy.IsEmpty() && m_backingSurface) {
        KvInterfacePtr<IKvGfxDrawTarget> target = m_fastSurface->GetColourTarget();
        KvMatrixList identity;
        m_backingSurface->BlitTransformed(target.Get(), m_backingSurface->GetRect(), &identity, &copy, 255,
                                          KvBlitSourceOpaque);
    }
    // Subtracts part and not copy, so that an infinite pending region ends up empty instead of
    // keeping everything outside the surface. If the blit throws, the region stays pending.
    m_fastPending.Subtract(part);
}

bool KvGfxDrawContextGroup::IsSurfaceCompatible(IKvGfxDrawContextGroup* other)
{
    KvGfxDrawContextGroup* group = dynamic_cast<KvGfxDrawContextGroup*>(other);
    if (!group)
        return false;
    // Both groups are refreshed first, since a pending refresh could still change the rectangles
    // compared below.
    RefreshBackingStore();
    group->RefreshBackingStore();
    if (!m_backingSurface || !group->m_backingSurface)
        return false;
    KvInterfacePtr<IKvGfxDrawTarget> theirs = group->m_backingSurface->GetAlphaDrawTarget();
    KvInterfacePtr<IKvGfxDrawTarget> ours = m_backingSurface->GetAlphaDrawTarget();
    if (!theirs || !ours)
        return false;
    // The two can be composited pixel for pixel when their alpha planes have the same format
    // and rectangle.
    KvGfxPixelFormat a, b;
    ours->GetPixelFormat(&a);
    theirs->GetPixelFormat(&b);
    return a.bitsPerPixel == b.bitsPerPixel && *ours->GetRect() == *theirs->GetRect();
}

// Walks up the parent groups, passing over screens and groups in mode 0 or 1, and copies from the
// first one in another mode. The walk stops there even if that group has no surface, and also at
// an ancestor that is not a KvGfxDrawContextGroup.
void KvGfxDrawContextGroup::CopyFromAncestorSurface(const KvGfxRegion& region, IKvGfxDrawTarget* target)
{
    int n = 0;
    const KvRect* rects = region.GetRects(&n);
    // The rectangles are copied because GetBackingSurface may refresh the ancestor, and the loop
    // below must not depend on region staying unchanged meanwhile.
    std::vector<KvRect> copy(rects, rects + n);
    KvInterfacePtr<IKvGfxDrawContextGroup> ancestor = FindParentGroup();
    while (ancestor) {
        KvInterfacePtr<IKvGfxScreen> screen;
        const bool isScreen = ancestor->QueryInterface(IID_IKvGfxScreen, &screen) && screen;
        const LONG mode = ancestor->GetUpdateMode();
        KvGfxDrawContextGroup* group = dynamic_cast<KvGfxDrawContextGroup*>(ancestor.Get());
        if (isScreen || mode == 0 || mode == 1 || !group) {
            ancestor = group ? group->FindParentGroup() : KvInterfacePtr<IKvGfxDrawContextGroup>();
            continue;
        }
        KvInterfacePtr<IKvGfxSurface> surface;
        group->GetBackingSurface(surface);
        if (surface)
            for (const KvRect& r : copy) {
                KvGfxRegion clip(r);
                surface->BlitAt(target, &r, KvPoint(0, 0), &clip, 255, 0);
            }
        return;
    }
}

void KvGfxDrawContextGroup::CreateDXSurface()
{
    KvInterfacePtr<IKvGfxSession> owner = GetOwner();
    if (!owner)
        return;
    const LONG mode = owner->GetOutputMode();
    if (mode < 1 || mode > 3)
        return;
    if (!m_fastSurface) {
        KvDXSurface* fast = new KvDXSurface(static_cast<IKvGfxSurfaceOwner*>(this), owner.Get());
        fast->SetMemoryKind(1);
        m_fastSurface = KvInterfacePtr<IKvGfxSurface>(fast->Self(), false);
    }
    // Called whether or not a refresh is pending, because this is where a new fast surface gets
    // its size.
    RefreshBackingSurface();
}

// Afterwards DrawComposite uses the backing surface for video-memory targets too.
void KvGfxDrawContextGroup::ReleaseDXSurface()
{
    if (m_fastSurface) {
        m_fastSurface->Destroy();
        m_fastSurface.Release();
    }
}

void KvGfxDrawContextGroup::SetSurfaceOption(BYTE option)
{
    if (option == m_surfaceOption)
        return;
    m_surfaceOption = option;
    m_updateSet.SetAll();
}

// Bit 0x02 drops this group's own surfaces. Whatever the flags, a refresh is requested and the
// children receive the same flags.
void KvGfxDrawContextGroup::ReleaseSurfaces(DWORD flags)
{
    if (flags & 0x02) {
        ReleaseDXSurface();
        if (m_backingSurface) {
            m_backingSurface->Destroy();
            m_backingSurface.Release();
        }
    }
    m_surfaceRefresh = 1;
    for (KvPosition pos = m_children.GetHeadPosition(); pos;)
        m_children.GetNext(pos)->ReleaseSurfaces(flags);
}

// Carries out a pending refresh but does not draw the update set; RefreshBackingStore does that.
// The result is empty if the mode has no surface or none could be made.
KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetBackingSurface(KvInterfacePtr<IKvGfxSurface>& out)
{
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    out = m_backingSurface;
    return out;
}

KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetBackingTarget(KvInterfacePtr<IKvGfxSurface>& out)
{
    return GetBackingSurface(out);
}

// The refresh comes first because it can mark more of the fast surface as pending, which
// UpdateFastSurface then copies. The result is empty unless CreateDXSurface has made a fast
// surface.
KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetFastSurface(KvInterfacePtr<IKvGfxSurface>& out)
{
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    UpdateFastSurface(nullptr);
    out = m_fastSurface;
    return out;
}

KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetFastTarget(KvInterfacePtr<IKvGfxSurface>& out)
{
    return GetFastSurface(out);
}
