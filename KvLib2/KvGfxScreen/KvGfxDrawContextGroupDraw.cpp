// Update modes, layout, the group's render information, the occlusion pass and the drawing of
// the children.
#include "KvGfxScreen/KvGfxDrawContextGroup.h"

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvUtil2/KvTrace.h"
#include "KvVector/KvPolygon.h"

#include <cmath>

// Turns the child list into drawing in two passes. Update first folds the children's render
// records into the group's own coverage and flags. Draw then picks a route by mode: straight to
// the target, through the backing surface, or through the transformed surface. Before children are
// drawn here, AssignRedrawRegions must have stored each one's region in its record, because
// DrawChildren skips records whose region is empty. Layout is cached behind two dirty flags and
// settled by GetLayoutBounds. The passes share the m_work regions and the pending area in
// m_updateSet.
KvMatrixList* KvGfxDrawContextGroup::GetDrawTransform()
{
    if (IsTransformedMode() && m_surfaceTransform)
        return m_surfaceTransform;
    return GetWorldTransform();
}

// Switches the mode in a fixed order: children are told first if their coordinate space changes,
// then the mode is stored, then layout and surface are rebuilt from it.
void KvGfxDrawContextGroup::SetUpdateMode(LONG mode)
{
    bool newTransformed = mode == 4 || mode == 5;
    if (newTransformed) {
        if (!m_surfaceTransform)
            m_surfaceTransform = new KvMatrixList();
    } else {
        m_surfaceRefresh = 1;
    }
    // Compares against the old mode, so it has to run before m_updateMode is assigned. Going from
    // 2 to 3 leaves the children alone, while 2 to 4 reaches each of them.
    if (newTransformed != IsTransformedMode()) {
        // The children's draw transform changes between the world and the surface transform.
        for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
            IKvGfxDrawContext* child = m_children.GetNext(pos);
            KvInterfacePtr<IKvGfxTransformOwner> owner;
            if (child->QueryInterface(IID_IKvGfxTransformOwner, &owner))
                owner->TransformChanged(KvDirtyAll);
            child->SetDirty(KvDirtyAll);
        }
    }
    m_updateMode = mode;
    ChildNeedsRedraw(nullptr, true);
    SetDirty(KvDirtyAll);
    KvRect bounds;
    GetBounds(&bounds);
    InvalidateParentArea(bounds);
    // Layout reads the new mode to decide about clipping and transformation, so it comes after the
    // assignment and before the surface refresh.
    RecomputeLayout();
    RefreshBackingSurface();
}

// A full recompute also settles the origin and clears both flags, so the cheaper shift is tried
// only when the layout itself is still valid.
const KvRect& KvGfxDrawContextGroup::GetLayoutBounds()
{
    if (m_layoutDirty)
        RecomputeLayout();
    else if (m_originDirty)
        UpdateOrigin();
    return m_layoutBounds;
}

const KvRect& KvGfxDrawContextGroup::GetClipRect()
{
    // Called for its side effect: m_clipRect is settled together with the layout bounds and may be
    // stale before this.
    GetLayoutBounds();
    return m_clipRect;
}

// Maps the local point (0, 0) through the world transform and rounds to whole pixels: 10.4 gives
// 10 and 10.5 gives 11.
KvPoint KvGfxDrawContextGroup::ComputeDeviceOrigin()
{
    KvFloatPoint p(0.0f, 0.0f);
    GetWorldTransform()->TransformPoints(&p, 1);
    return KvPoint((LONG)std::trunc(p.x + 0.5f), (LONG)std::trunc(p.y + 0.5f));
}

namespace {

void GrowTo(KvRect& r, const KvRect& add)
{
    // An empty rectangle is replaced, not united, so its leftover position can't stretch the
    // result.
    if (r.IsEmpty())
        r = add;
    else
        r.Union(add);
}

} // namespace

// Builds two rectangles: the clip rectangle and the layout bounds, which may reach beyond it. With
// an object rectangle spanning 0 to 100 and a child spanning 80 to 150, mode 0 extends both to
// 150. Mode 1 keeps the clip at 100 and extends only the layout bounds, and those only if the
// child's unclipped field is 1.
void KvGfxDrawContextGroup::RecomputeLayout()
{
    KvRect oldBounds = m_layoutBounds;
    if (m_sizeSource) {
        m_objectRect = m_sizeSource->GetObjectRect();
        // Transformed modes keep the object rectangle in its own coordinates; the world transform
        // is applied later, when Draw composites the surface.
        if (!IsTransformedMode()) {
            m_objectRect.Transform(*GetWorldTransform());
            m_clipRect = m_objectRect.GetOuterRect();
        } else {
            m_clipRect = m_objectRect.GetBounds().GetOuterRect();
        }
        m_layoutBounds = m_clipRect;
    } else {
        // Without a size source both start empty. In a clipped mode nothing grows the clip
        // rectangle afterwards, so it stays empty.
        m_clipRect.SetEmpty();
        m_layoutBounds.SetEmpty();
    }
    // Set before the children are asked, so that a child asking back sees a settled layout.
    m_layoutDirty = 0;
    m_originDirty = 0;
    for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
        IKvGfxDrawContext* child = m_children.GetNext(pos);
        KvRect bounds;
        child->GetBounds(&bounds);
        if (bounds.IsEmpty())
            continue;
        if (IsClippedMode()) {
            if (child->GetRenderInfo(KvDirtyOrder)->unclipped == 1)
                GrowTo(m_layoutBounds, bounds);
        } else {
            GrowTo(m_clipRect, bounds);
            GrowTo(m_layoutBounds, bounds);
        }
    }
    m_surfaceRefresh = 1;
    KvPoint origin = ComputeDeviceOrigin();
    if (origin != m_deviceOrigin) {
        // The pending area is held in device coordinates, so it follows the origin, and it grows
        // by one unit on each side.
        m_updateSet.Offset(origin - m_deviceOrigin);
        m_updateSet.Inflate(1, 1, 1, 1);
        m_deviceOrigin = origin;
        SetDirty(KvDirtyBounds | KvDirtyCoverage);
    }
    if (m_layoutBounds != oldBounds) {
        for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
            if (KvGfxDrawContextGroup* group = KvGfxAsGroup(m_children.GetNext(pos)))
                group->m_surfaceRefresh = 1;
        }
    }
}

// Shortcut for a pure move: shifts the cached rectangles without asking the children. An origin
// going from (10, 10) to (14, 9) moves everything by (4, -1). Transformed modes skip the shift
// because their layout does not include the world transform.
void KvGfxDrawContextGroup::UpdateOrigin()
{
    if (!IsTransformedMode()) {
        KvPoint origin = ComputeDeviceOrigin();
        KvPoint d = origin - m_deviceOrigin;
        if (d.x != 0 || d.y != 0) {
            m_layoutBounds += d;
            m_clipRect += d;
            m_updateSet.Offset(d);
            m_surfaceRefresh = 1;
            m_deviceOrigin = origin;
        }
    }
    m_originDirty = 0;
}

// Rebuilds the group's record from its children's. The group flags start afresh on each call, and
// kGroupDrawsDirect is only provisional until the checks after the loop confirm it.
void KvGfxDrawContextGroup::Update(DWORD dirty)
{
    if (dirty & KvDirtyCoverage) {
        m_info.coverage.SetEmpty();
        m_info.coverageKind = 0;
        m_info.flags = 0;
    }
    if (m_relinkPending)
        RelinkRenderInfo();
    if (dirty & KvDirtyBounds)
        GetBounds(&m_info.bounds);
    m_groupFlags = m_animationCount > 0 ? (DWORD)kGroupDrawsDirect : 0u;
    int visibleChildren = 0;
    bool cachedChildSeen = false;
    bool mayDrawDirectly = true;
    // Computed in 64 bits so that large bounds can't overflow the product.
    long long quarterArea = (long long)m_info.bounds.Width() * (long long)m_info.bounds.Height() / 4;
    for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
        KvGfxRenderInfo* info = m_children.GetNext(pos)->GetRenderInfo(dirty | KvDirtyOrder);
        if (!info->visible || (info->flags & KvRenderExcluded))
            continue;
        ++visibleChildren;
        // A group that isn't fully opaque adds no coverage, since whatever lies behind it shows
        // through.
        if ((dirty & KvDirtyCoverage) && m_opacity == 255) {
            if (info->coverageKind == 0 && !info->coverage.IsEmpty()) {
                int n = 0;
                const KvRect* rects = info->coverage.GetRects(&n);
                for (int i = 0; i < n; ++i) {
                    // Keeps the coverage region simple by dropping small rectangles. For bounds of
                    // 100 by 80 the limit is 2000, so a 50 by 40 rectangle counts and a 50 by 39
                    // one doesn't.
                    if ((long long)rects[i].Width() * (long long)rects[i].Height() >= quarterArea)
                        m_info.coverage.UnionRect(rects[i]);
                }
            } else if (info->coverageKind == 1) {
                m_info.coverage.Intersect(info->coverage);
            }
        }
        if (info->flags & KvRenderAnimated)
            m_groupFlags |= kGroupDrawsDirect;
        if (!(info->flags & KvRenderOpaque)) {
            m_groupFlags |= kGroupNotOpaque;
            mayDrawDirectly = false;
        }
        if (info->flags & KvRenderNoDirect)
            mayDrawDirectly = false;
        if (info->flags & KvRenderCached)
            cachedChildSeen = true;
        if (info->hasMargins)
            m_groupFlags |= kGroupHasMargins;
    }
    if (m_groupFlags & kGroupNotOpaque)
        mayDrawDirectly = false;
    if (m_opacity == 255) {
        KvRect bounds;
        GetBounds(&bounds);
        m_info.coverage.IntersectRect(bounds);
        if (IsTransformedMode()) {
            m_info.coverage.Transform(*GetWorldTransform(), false);
        } else if ((m_groupFlags & kGroupNotOpaque) && m_sizeSource) {
            m_objectRect = m_sizeSource->GetObjectRect();
            m_objectRect.Transform(*GetWorldTransform());
            // Uses the inscribed rectangle, not the outer one: under a rotation the outer corners
            // lie outside the object, and claiming them as covered would leave the background
            // there undrawn.
            m_info.coverage.IntersectRect(m_objectRect.GetInscribedRect());
        }
    } else if ((m_groupFlags & kGroupDrawsDirect) && !(visibleChildren == 1 && cachedChildSeen)) {
        mayDrawDirectly = false;
    }
    if (IsTransformedMode())
        mayDrawDirectly = false;
    if (!mayDrawDirectly)
        m_groupFlags &= ~kGroupDrawsDirect;
    if (m_groupFlags & kGroupDrawsDirect)
        m_info.flags |= KvRenderAnimated;
    // A parent group reads this flag in its own Update, where it decides whether a translucent
    // parent may draw directly.
    if (HasSurfaceMode())
        m_info.flags |= KvRenderCached;
    m_info.dirtyMask &= ~(dirty | KvDirtyOrder);
}

// Modes 0 and 1 draw the children straight to the target. Modes 2 and 3 do so only while
// kGroupDrawsDirect is set, and otherwise bring the surface up to date and composite it. Modes 4
// and 5 always composite.
void KvGfxDrawContextGroup::Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params)
{
    static const KvGfxRegion kNone;
    // A null clip counts as an empty region, not as unlimited.
    const KvGfxRegion& clip = params.clip ? *params.clip : kNone;
    switch (m_updateMode) {
    case 0:
        if (m_opacity != 0) {
            AssignRedrawRegions(clip, &params.first, &params.second);
            DrawChildren(target, clip);
        }
        break;
    case 1:
        if (m_opacity != 0) {
            KvGfxRegion& work = m_work[3];
            work = clip;
            // This only tests for overlap. The children still get the full clip, because
            // AssignChildRegions trims them one by one and lets unclipped ones pass.
            if (work.IntersectRect(GetLayoutBounds())) {
                AssignRedrawRegions(clip, &params.first, &params.second);
                DrawChildren(target, clip);
            }
        }
        break;
    case 2:
    case 3:
        if (m_groupFlags & kGroupDrawsDirect) {
            // Surface modes limit redrawing to m_updateSet and remove what they draw from it. Here
            // the whole clip must be drawn, and the backing surface isn't touched, so its pending
            // area is put back afterwards.
            KvGfxDirtyRectSet saved = m_updateSet;
            m_updateSet.SetAll();
            AssignRedrawRegions(clip, &params.first, &params.second);
            DrawChildren(target, clip);
            m_updateSet = saved;
        } else {
            if (m_surfaceRefresh)
                RefreshBackingSurface();
            if (!m_backingSurface)
                break;
            KvGfxRegion& work = m_work[3];
            work = clip;
            if (work.IntersectRect(*m_backingSurface->GetRect())) {
                // The stale part of the surface has to be redrawn before it is composited, or old
                // pixels would reach the target.
                UpdateOffscreenCopy(work, false);
                DrawComposite(target, &m_compositeTransform, params);
            }
        }
        break;
    case 4:
    case 5:
        if (m_surfaceRefresh)
            RefreshBackingSurface();
        UpdateTransformedSurface();
        DrawComposite(target, GetWorldTransform(), params);
        break;
    default:
        break;
    }
}

// Splits the area among the children. Say A fills 0 to 100 and opaque B in front covers 60 to 100:
// B takes 60 to 100 and that part is subtracted, so A is assigned only 0 to 60.
void KvGfxDrawContextGroup::AssignRedrawRegions(const KvGfxRegion& area, const KvGfxRegion* primary,
                                                const KvGfxRegion* secondary)
{
    // The walks below follow the records' next and previous links, so these must match the child
    // list first.
    if (m_relinkPending)
        RelinkRenderInfo();
    KvGfxRegion& remaining = m_work[4];
    remaining = area;
    if (HasSurfaceMode())
        remaining.Intersect(m_updateSet.GetRegion());
    KvGfxRenderInfo* first = nullptr;
    KvGfxRenderInfo* last = nullptr;
    if (!m_children.IsEmpty()) {
        first = m_children.GetHead()->RefreshRenderInfo(0);
        last = m_children.GetTail()->RefreshRenderInfo(0);
    }
    auto clearRegions = [](KvGfxRenderInfo* info) {
        info->drawRegion.SetEmpty();
        info->primaryRegion.SetEmpty();
        info->secondaryRegion.SetEmpty();
    };
    if (remaining.IsEmpty()) {
        // Regions from an earlier pass must go, or DrawChildren would draw them again.
        for (KvGfxRenderInfo* info = first; info; info = info->next)
            clearRegions(info);
        return;
    }
    // The area about to be drawn is no longer pending.
    m_updateSet.SubtractRegion(remaining);
    // Front to back: an opaque child takes its part of the area with everything in front of it,
    // and nothing behind it is drawn there.
    KvGfxRenderInfo* info = last;
    KvGfxRegion& part = m_work[5];
    for (; info && !remaining.IsEmpty(); info = info->previous) {
        if (info->dirtyMask)
            info->context->RefreshRenderInfo(KvDirtyAll);
        // Each record is cleared on the way from front to back, before anything is assigned from
        // it onwards. Clearing later would erase parts that children further back have already
        // added to it.
        clearRegions(info);
        if (!info->visible || (info->flags & KvRenderExcluded) || info->coverageKind != 0)
            continue;
        part = info->coverage;
        if (part.Intersect(remaining)) {
            AssignChildRegions(info, part, true, primary, secondary);
            remaining.Subtract(part);
        }
    }
    // Once the area is used up, the records further back still need clearing so that hidden
    // children aren't drawn with old regions.
    for (; info; info = info->previous) {
        if (info->dirtyMask)
            info->context->RefreshRenderInfo(KvDirtyAll);
        clearRegions(info);
    }
    // What no opaque child covered is drawn by every child that meets it, starting from the
    // rearmost, with no opaque base beneath.
    if (!remaining.IsEmpty() && first)
        AssignChildRegions(first, remaining, false, primary, secondary);
}

// Hands one part of the area to a record and to those in front of it. Regions are united, not
// replaced, because a child can receive several parts in one pass.
void KvGfxDrawContextGroup::AssignChildRegions(KvGfxRenderInfo* record, const KvGfxRegion& area, bool first,
                                               const KvGfxRegion* primary, const KvGfxRegion* secondary)
{
    // The callers pass m_work[4] or m_work[5] as the area, so the scratch regions here must use
    // other slots.
    KvGfxRegion& workPrimary = m_work[6];
    KvGfxRegion& workSecondary = m_work[7];
    KvGfxRegion& part = m_work[8];
    workPrimary.SetEmpty();
    workSecondary.SetEmpty();
    if (primary) {
        workPrimary = *primary;
        workPrimary.Intersect(area);
    }
    if (secondary) {
        workSecondary = *secondary;
        workSecondary.Intersect(area);
    }
    for (KvGfxRenderInfo* info = record; info; info = info->next) {
        if (!info->visible || (info->flags & KvRenderExcluded))
            continue;
        // A child with margins takes the whole bounding rectangle of the area, and the primary and
        // secondary regions end here for it and for those in front.
        if (info->hasMargins) {
            info->drawRegion.UnionRect(*area.GetBounds());
            info->primaryRegion.SetEmpty();
            info->secondaryRegion.SetEmpty();
            workPrimary.SetEmpty();
            workSecondary.SetEmpty();
            continue;
        }
        KvRect bounds;
        info->context->GetBounds(&bounds);
        part = area;
        if (!part.IntersectRect(bounds))
            continue;
        info->drawRegion.Union(part);
        if (IsClippedMode() && info->unclipped != 1)
            info->drawRegion.IntersectRect(GetClipRect());
        info->primaryRegion.Union(workPrimary);
        // The opaque base paints all of its part, so that part joins the primary region of the
        // children in front, but not its own.
        if (first) {
            first = false;
            workPrimary.Union(part);
        }
        if (!workSecondary.IsEmpty()) {
            info->secondaryRegion.Union(workSecondary);
            // The secondary region goes to one child after another until one with secondaryPassOn
            // at 0 has received it.
            if (info->secondaryPassOn == 0)
                workSecondary.SetEmpty();
        }
        if (info->coverageKind == 1)
            workPrimary.Intersect(info->coverage);
    }
}

// Draws from the rearmost child to the front, using the regions assigned beforehand.
// FillShapeAlpha runs at most once, either just before the first child flagged KvRenderShapeFirst
// or after the last child; shapeDone tracks this.
void KvGfxDrawContextGroup::DrawChildren(IKvGfxDrawTarget* target, const KvGfxRegion& clip)
{
    // When drawing directly, the target belongs to the caller, so its alpha must not be cleared.
    if (HasSurfaceMode() && !(m_groupFlags & kGroupDrawsDirect))
        ClearAlpha(target, clip);
    bool shapeDone = !(m_groupFlags & kGroupNotOpaque);
    // Children may leave the list while they draw; each is held for its call.
    for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvGfxDrawContext> child(m_children.GetNext(pos), true);
        KvGfxRenderInfo* info = child->RefreshRenderInfo(0);
        if (!info->visible || (info->flags & KvRenderExcluded))
            continue;
        if (info->flags & KvRenderShapeFirst) {
            if (!shapeDone && m_surfaceOption == 0)
                FillShapeAlpha(clip);
            shapeDone = true;
        }
        if ((info->flags & KvRenderFillsArea) && m_updateNesting == 0)
            shapeDone = true;
        if (info->drawRegion.IsEmpty())
            continue;
        KvGfxDrawParams params(&info->drawRegion);
        // The assigned regions may reach beyond what this child draws, so they are cut to its draw
        // region here.
        params.first = info->primaryRegion;
        params.first.Intersect(info->drawRegion);
        params.second = info->secondaryRegion;
        params.second.Intersect(info->drawRegion);
        params.opacity = (m_groupFlags & kGroupDrawsDirect) ? m_opacity : 255;
        params.fill = ((info->flags & KvRenderFillsArea) && (m_updateMode == 0 || m_updateMode == 1)) ? 1 : 0;
        try {
            child->Draw(target, params);
        } catch (KvException* e) {
            // A failing child doesn't stop the others. The exception is thrown as a pointer, so it
            // is deleted here.
            delete e;
        }
    }
    if (!shapeDone && m_surfaceOption == 0)
        FillShapeAlpha(clip);
}

// Sets alpha to zero in the region, if the target has an alpha surface, so that the children build
// it up anew. During a nested update in mode 2 or 3, the ancestor's pixels are then copied in.
void KvGfxDrawContextGroup::ClearAlpha(IKvGfxDrawTarget* target, const KvGfxRegion& region)
{
    if (KvInterfacePtr<IKvAlphaSurface> alpha = target->GetAlphaSurface()) {
        int n = 0;
        const KvRect* rects = region.GetRects(&n);
        for (int i = 0; i < n; ++i)
            alpha->FillRect(rects[i], 0);
    }
    if (IsCachedMode() && m_updateNesting > 0 && m_parent)
        CopyFromAncestorSurface(region, target);
}

// Fills the object's shape in the backing surface's alpha, limited to the clip. If any required
// object is missing or can't be created, it returns quietly and leaves the alpha as it is.
void KvGfxDrawContextGroup::FillShapeAlpha(const KvGfxRegion& clip)
{
    if (!IsCachedMode() || !m_backingSurface || !m_sizeSource)
        return;
    KvInterfacePtr<IKvGfxDrawTarget> alphaTarget = m_backingSurface->GetAlphaDrawTarget();
    if (!alphaTarget)
        return;
    KvMatrixList* world = GetWorldTransform();
    if (!(world->GetKind() > 2 || m_updateNesting > 0))
        return;
    KvApp* app = KvGetApp();
    if (!app)
        return;
    KvInterfacePtr<IKvGfxFill> fill;
    KvInterfacePtr<IKvPolygon> polygon;
    if (!app->CreateInstance(CLSID_KvGfxFillAlpha, IID_IKvGfxFill, &fill, 0) || !fill ||
        !app->CreateInstance(CLSID_KvPolygon, IID_IKvPolygon, &polygon, 0) || !polygon)
        return;
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    if (!brush)
        return;
    // The rectangle is added untransformed, as the brush receives the world transform and applies
    // it to the shape.
    polygon->AddRectangle(KvFloatRect(m_sizeSource->GetObjectRect().GetOuterRect()), true);
    KvGfxRegion region(clip);
    KvGfxDrawParams params(&region);
    brush->FillPolygon(m_backingSurface, polygon, 0, world, &params, nullptr, nullptr);
}

// The mode is counted: going from 2 to 1 changes nothing else, and only reaching 0 marks the
// record dirty. An unmatched call is traced and ignored, so the count can't go negative here.
void KvGfxDrawContextGroup::ClearAnimationMode()
{
    if (m_animationCount <= 0) {
        KvTrace("%s(%d): ", KvTraceSourceName("KvGfxDrawContextGroup"), 2497);
        KvTrace("KvGfxDrawContextGroup::ClearAnimationMode called when not set!!!\n");
        return;
    }
    if (--m_animationCount == 0)
        SetDirty(KvDirtyOrder);
}
