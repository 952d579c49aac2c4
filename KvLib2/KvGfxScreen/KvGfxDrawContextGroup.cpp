// The child list, z-order, parent services and invalidation of a group.
#include "KvGfxScreen/KvGfxDrawContextGroup.h"

#include "KvGfxScreen/KvGfxDrawContextHost.h"

KvGfxDrawContextGroup* KvGfxAsGroup(IKvGfxDrawContext* context)
{
    return dynamic_cast<KvGfxDrawContextGroup*>(context);
}

// The base constructor enters this group in its parent's list before these fields are set. The
// relink mark starts set, so the first InvalidateChildArea that gets past the visibility test
// builds the render chain.
KvGfxDrawContextGroup::KvGfxDrawContextGroup(IKvGfxDrawContextParent* parent, IKvGfxSession* owner)
    : KvGfxDrawContext(parent, owner), m_updateMode(0), m_layoutDirty(1), m_originDirty(1), m_surfaceRefresh(1),
      m_surfaceTransform(nullptr), m_opacity(255), m_relinkPending(1), m_updateNesting(0), m_groupFlags(0),
      m_animationCount(0), m_surfaceOption(0), m_destroying(0)
{
}

KvGfxDrawContextGroup::~KvGfxDrawContextGroup()
{
    // The children's SetParent(null) calls back into RemoveChild, which must not count this
    // object up and down again now that its count has reached zero.
    m_destroying = 1;
    // Each child leaves the list before its SetParent call, so the RemoveChild that comes back
    // finds nothing to release.
    while (!m_children.IsEmpty()) {
        KvInterfacePtr<IKvGfxDrawContext> child(m_children.RemoveHead());
        child->SetParent(nullptr);
    }
    delete m_surfaceTransform;
}

bool KvGfxDrawContextGroup::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxDrawContextGroup>(this, iid, IID_IKvGfxDrawContextGroup, out) ||
        KvAnswerInterface<IKvGfxObjectSizeNotify>(this, iid, IID_IKvGfxObjectSizeNotify, out) ||
        KvAnswerInterface<IKvGfxSurfaceOwner>(this, iid, IID_IKvGfxSurfaceOwner, out) ||
        KvAnswerInterface<IKvGfxDrawContextParent>(this, iid, IID_IKvGfxDrawContextParent, out))
        return true;
    return KvGfxDrawContext::QueryInterface(iid, out);
}

// Returns the child's position, or null when it is not in the list. GetPrev and GetNext return the
// element and move pos on, so the position is saved first.
KvPosition KvGfxDrawContextGroup::FindChild(IKvGfxDrawContext* child, bool fromTail) const
{
    if (fromTail) {
        for (KvPosition pos = m_children.GetTailPosition(); pos;) {
            KvPosition at = pos;
            if (m_children.GetPrev(pos) == child)
                return at;
        }
    } else {
        for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
            KvPosition at = pos;
            if (m_children.GetNext(pos) == child)
                return at;
        }
    }
    return nullptr;
}

// ---- the child list ----

void KvGfxDrawContextGroup::InsertChildLast(IKvGfxDrawContext* child)
{
    // The new reference is taken first: the removal may drop the last one the list held.
    child->AddRef();
    // Taking out an existing entry keeps the child in the list only once and gives back that
    // entry's reference.
    if (KvPosition at = FindChild(child, true)) {
        m_children.RemoveAt(at);
        child->Release();
    }
    // Directly after the last child whose z-order is not smaller: in front of equal z-orders.
    LONG z = child->GetZOrder();
    KvPosition after = nullptr;
    // The list falls in z-order from head to tail, and the tail is in front. With 100, 50, 50, 2 a
    // new 50 goes after the second 50; if all children are smaller, it becomes the head.
    for (KvPosition pos = m_children.GetTailPosition(); pos;) {
        KvPosition at = pos;
        if (m_children.GetPrev(pos)->GetZOrder() >= z) {
            after = at;
            break;
        }
    }
    if (!after) {
        m_children.AddHead(child);
    } else {
        m_children.GetNext(after);
        if (after)
            m_children.InsertBeforeAt(after, child);
        else
            m_children.AddTail(child);
    }
    m_relinkPending = 1;
    SetDirty(KvDirtyOrder);
}

// The mirror of InsertChildLast: the child goes before the first one whose z-order is not larger,
// and so behind its equals. With 100, 50, 50, 2 a new 50 lands right after the 100.
void KvGfxDrawContextGroup::InsertChildFirst(IKvGfxDrawContext* child)
{
    m_relinkPending = 1;
    SetDirty(KvDirtyOrder);
    child->AddRef();
    if (KvPosition at = FindChild(child, true)) {
        m_children.RemoveAt(at);
        child->Release();
    }
    LONG z = child->GetZOrder();
    for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
        KvPosition at = pos;
        if (m_children.GetNext(pos)->GetZOrder() <= z) {
            m_children.InsertBeforeAt(at, child);
            return;
        }
    }
    m_children.AddTail(child);
}

void KvGfxDrawContextGroup::ReinsertChild(IKvGfxDrawContext* child)
{
    InsertChildLast(child);
    m_relinkPending = 1;
    m_layoutDirty = 1;
}

void KvGfxDrawContextGroup::MoveChildBefore(IKvGfxDrawContext* child, IKvGfxDrawContext* sibling)
{
    if (child == sibling)
        return;
    m_relinkPending = 1;
    SetDirty(KvDirtyOrder);
    // Only children of equal z-order may swap places; otherwise the list would no longer fall from
    // head to tail.
    if (child->GetZOrder() != sibling->GetZOrder())
        return;
    // The list's reference moves with the child, without AddRef or Release, so the child must
    // already be in this list.
    if (KvPosition at = FindChild(child, true))
        m_children.RemoveAt(at);
    // Drawn right after, that is in front of, the sibling.
    if (KvPosition at = FindChild(sibling, true)) {
        KvPosition next = at;
        m_children.GetNext(next);
        if (next)
            m_children.InsertBeforeAt(next, child);
        else
            m_children.AddTail(child);
    } else {
        m_children.AddHead(child);
    }
}

// Puts the child directly before the sibling in the list, so that it lies behind it. GetChildAfter
// uses the word the other way round: there, after means nearer the tail.
void KvGfxDrawContextGroup::MoveChildAfter(IKvGfxDrawContext* child, IKvGfxDrawContext* sibling)
{
    if (child == sibling || child->GetZOrder() != sibling->GetZOrder())
        return;
    m_relinkPending = 1;
    SetDirty(KvDirtyOrder);
    if (KvPosition at = FindChild(child, true))
        m_children.RemoveAt(at);
    if (KvPosition at = FindChild(sibling, false))
        m_children.InsertBeforeAt(at, child);
    else
        m_children.AddTail(child);
}

// Takes the child out of the list and gives back the list's reference. The child's own parent link
// is left to the caller, as in SetParent and Close. For a child not in the list no reference is
// dropped.
void KvGfxDrawContextGroup::RemoveChild(IKvGfxDrawContext* child)
{
    if (m_destroying) {
        if (KvPosition at = FindChild(child, true)) {
            m_children.RemoveAt(at);
            child->Release();
        }
        return;
    }
    // Keeps this group alive: the child's release may drop the last reference to it.
    KvInterfacePtr<IKvGfxDrawContextGroup> self = GroupInterface();
    if (KvPosition at = FindChild(child, true)) {
        m_children.RemoveAt(at);
        child->Release();
    }
    m_relinkPending = 1;
    SetDirty(KvDirtyAll);
    ChildNeedsRedraw(nullptr, true);
}

void KvGfxDrawContextGroup::ReplaceChild(IKvGfxDrawContext* oldChild, IKvGfxDrawContext* newChild)
{
    KvPosition at = FindChild(oldChild, false);
    if (!at)
        return;
    KvInterfacePtr<IKvGfxDrawContext> keepOld(oldChild, true);
    // The new child takes this position whatever its z-order, so the caller has to pick one that
    // fits the falling order. It must not be in the list yet, as nothing here looks for an earlier
    // entry.
    m_children.InsertBeforeAt(at, newChild);
    newChild->AddRef();
    RemoveChild(oldChild);
    // This leads to a second RemoveChild, which no longer finds the child and only repeats the
    // marks and the redraw request.
    oldChild->SetParent(nullptr);
    // The new child takes the old one's place without registering a second time.
    if (KvGfxDrawContext* context = dynamic_cast<KvGfxDrawContext*>(newChild))
        context->AttachParent(this);
    m_relinkPending = 1;
    SetDirty(KvDirtyOrder);
}

// The child returned is the next one towards the tail, that is in front. The pointer carries no
// added reference; null stands for an unknown child or the last one.
IKvGfxDrawContext* KvGfxDrawContextGroup::GetChildAfter(IKvGfxDrawContext* child)
{
    KvPosition at = FindChild(child, false);
    if (!at)
        return nullptr;
    m_children.GetNext(at);
    return at ? m_children.GetAt(at) : nullptr;
}

IKvGfxDrawContext* KvGfxDrawContextGroup::GetChildBefore(IKvGfxDrawContext* child)
{
    KvPosition at = FindChild(child, true);
    if (!at)
        return nullptr;
    m_children.GetPrev(at);
    return at ? m_children.GetAt(at) : nullptr;
}

bool KvGfxDrawContextGroup::CreateChildObject(const GUID& classId, IKvGfxDrawContext** out)
{
    IKvGfxDrawContext* created = nullptr;
    IKvGfxDrawContextParent* self = this;
    if (KvIsEqualGUID(classId, CLSID_KvGfxDrawContextGroup))
        created = new KvGfxDrawContextGroup(self, m_owner);
    else if (KvIsEqualGUID(classId, CLSID_KvGfxDrawContextHost))
        created = new KvGfxDrawContextHost(self, m_owner);
    else
        return false;
    if (out) {
        *out = created;
        created->AddRef();
    }
    // Drops the reference from creation. The list took its own while the constructor ran, and the
    // caller has one if out was given.
    created->Release();
    return true;
}

bool KvGfxDrawContextGroup::CreateChild(const GUID& classId, const GUID& iid, void** out)
{
    IKvGfxDrawContext* raw = nullptr;
    if (!CreateChildObject(classId, &raw))
        return false;
    // A child that does not answer iid still stays in the list, although the call returns false.
    KvInterfacePtr<IKvGfxDrawContext> child(raw);
    return child->QueryInterface(iid, out);
}

void KvGfxDrawContextGroup::RelinkRenderInfo()
{
    KvGfxRenderInfo* previous = nullptr;
    for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
        // Asking with 0 needs no part of the record to be fresh; only the links matter here, with
        // next leading towards the front.
        KvGfxRenderInfo* info = m_children.GetNext(pos)->RefreshRenderInfo(0);
        info->previous = previous;
        info->next = nullptr;
        if (previous)
            previous->next = info;
        previous = info;
    }
    m_relinkPending = 0;
}

// ---- parent services ----

void KvGfxDrawContextGroup::ChildChanged(IKvGfxDrawContext* child)
{
    if (!child->IsVisible())
        return;
    // In modes 0 and 2 a child's change makes the group's own bounds stale, so the news goes
    // further up; in the other modes only the coverage is marked.
    if (m_updateMode == 0 || m_updateMode == 2) {
        m_layoutDirty = 1;
        SetDirty(KvDirtyBounds | KvDirtyCoverage);
        if (m_parent)
            m_parent->ChildChanged(this);
    } else {
        SetDirty(KvDirtyCoverage);
    }
}

void KvGfxDrawContextGroup::ChildNeedsRedraw(IKvGfxDrawContext* child, bool redrawNow)
{
    // In clipped mode a child's request ends here. A null child stands for the group itself and
    // passes.
    if (child && IsClippedMode())
        return;
    m_layoutDirty = 1;
    SetDirty(KvDirtyBounds | KvDirtyCoverage);
    if (redrawNow && m_parent)
        m_parent->ChildNeedsRedraw(this, true);
}

bool KvGfxDrawContextGroup::GetVisibleRect(KvRect* out)
{
    // The parent's rectangle is handed on without mapping, so a transformed group reports none.
    if (IsTransformedMode() || !m_parent)
        return false;
    return m_parent->GetVisibleRect(out);
}

// Takes away what contexts in front hide and passes the rest to InvalidateRegion. If (0,0,100,100)
// is invalidated and a visible context in front has coverage kind 0 and covers (0,0,100,60), then
// (0,60,100,100) is left. The child must not be null, and a hidden one counts only with flag 1.
void KvGfxDrawContextGroup::InvalidateChildArea(const KvGfxRegion& region, IKvGfxDrawContext* child, DWORD flags)
{
    if (!child->IsVisible() && !(flags & 1))
        return;
    // The walk below follows the next links, which are out of date after a change to the list
    // until this has run.
    if (m_relinkPending)
        RelinkRenderInfo();
    KvGfxRegion& work = m_work[0];
    work = region;
    for (KvGfxRenderInfo* info = child->GetRenderInfo(KvDirtyOrder | KvDirtyCoverage)->next; info; info = info->next) {
        // A stale record could subtract an area that the context no longer covers, and that part
        // of the change would be lost.
        if (info->dirtyMask & (KvDirtyOrder | KvDirtyCoverage))
            info->context->RefreshRenderInfo(KvDirtyOrder | KvDirtyCoverage);
        if (!info->visible || (info->flags & KvRenderExcluded))
            continue;
        if (info->coverageKind == 0)
            work.Subtract(info->coverage);
        // What reaches out on one side of a context in front shows through on the other.
        if (info->hasMargins)
            work.Inflate(info->rightMargin, info->bottomMargin, info->leftMargin, info->topMargin);
    }
    if (!work.IsEmpty())
        InvalidateRegion(work);
}

// An untransformed group passes the region up unchanged. A transformed one cuts it to the layout
// bounds, records it in its own coordinates and sends the mapped area up; if nothing lies inside
// the bounds, nothing is recorded or sent.
void KvGfxDrawContextGroup::InvalidateRegion(const KvGfxRegion& region)
{
    if (!IsTransformedMode()) {
        if (m_parent)
            m_parent->InvalidateChildArea(region, this, 0);
        if (IsCachedMode())
            m_updateSet.AddRegion(region);
    } else {
        // The region passed in may be m_work[0], filled by InvalidateChildArea, so other entries
        // are used here.
        KvGfxRegion& inside = m_work[1];
        inside = region;
        if (inside.IntersectRect(GetLayoutBounds())) {
            m_updateSet.AddRegion(inside);
            KvGfxRegion& mapped = m_work[2];
            mapped = inside;
            mapped.Transform(*GetWorldTransform(), true);
            if (m_parent)
                m_parent->InvalidateChildArea(mapped, this, 0);
        }
    }
    if (m_fastSurface)
        m_fastPending.Union(m_updateSet.GetRegion());
}

void KvGfxDrawContextGroup::InvalidateParentArea(const KvRect& r)
{
    if (m_parent)
        m_parent->InvalidateChildArea(KvGfxRegion(r), this, 0);
}

void KvGfxDrawContextGroup::ObjectSizeChanged(IKvGfxGetObjectSize* source)
{
    KvRect bounds;
    GetBounds(&bounds);
    if (m_parent && !bounds.IsEmpty()) {
        // The old bounds are reported before the layout is marked stale and the new ones after it,
        // so that both the area given up and the area gained are redrawn.
        InvalidateParentArea(bounds);
        ChildNeedsRedraw(nullptr, true);
        GetBounds(&bounds);
        InvalidateParentArea(bounds);
        KvInterfacePtr<IKvGfxObjectSizeNotify> notify;
        if (m_parent && m_parent->QueryInterface(IID_IKvGfxObjectSizeNotify, &notify))
            notify->ObjectSizeChanged(source);
    } else {
        ChildNeedsRedraw(nullptr, true);
    }
}

void KvGfxDrawContextGroup::SetSizeSource(const KvInterfacePtr<IKvGfxGetObjectSize>& source)
{
    IKvGfxObjectSizeNotify* self = this;
    // Leaving the present source first avoids a double registration when the same source is set
    // again.
    if (m_sizeSource)
        m_sizeSource->RemoveSizeNotify(self);
    m_sizeSource = source;
    if (m_sizeSource)
        m_sizeSource->AddSizeNotify(self);
}

void KvGfxDrawContextGroup::SetOpacity(BYTE opacity)
{
    if (opacity == m_opacity)
        return;
    SetDirty(KvDirtyCoverage);
    m_opacity = opacity;
    KvRect bounds;
    GetBounds(&bounds);
    InvalidateParentArea(bounds);
}

void KvGfxDrawContextGroup::OffsetBy(const KvPoint& delta)
{
    KvGfxDrawContext::OffsetBy(delta);
    // Children of a transformed group keep their coordinates when it moves; otherwise the shift is
    // passed down to them.
    if (IsTransformedMode())
        return;
    for (KvPosition pos = m_children.GetHeadPosition(); pos;)
        m_children.GetNext(pos)->OffsetBy(delta);
}

void KvGfxDrawContextGroup::TransformChanged(DWORD kind)
{
    // The base drops this group's cached world transform first, because the children's are built
    // on it.
    KvGfxDrawContext::TransformChanged(kind);
    if (IsTransformedMode()) {
        // For a transformed group only the placement of its content changes, so each kind of
        // change is handled like an offset and the children are not told.
        kind = KV_TRANSFORM_DIFFERS_OFFSET;
    } else {
        for (KvPosition pos = m_children.GetHeadPosition(); pos;) {
            KvInterfacePtr<IKvGfxTransformOwner> owner;
            if (m_children.GetNext(pos)->QueryInterface(IID_IKvGfxTransformOwner, &owner))
                owner->TransformChanged(kind);
        }
    }
    if (kind == KV_TRANSFORM_DIFFERS_OFFSET) {
        m_originDirty = 1;
        return;
    }
    ChildNeedsRedraw(nullptr, false);
    SetDirty(KvDirtyBounds | KvDirtyCoverage);
    if (IsCachedMode()) {
        m_updateSet.Clear();
        m_updateSet.SetAll();
        m_fastPending.SetInfinite();
    }
}

void KvGfxDrawContextGroup::SetLocalTransform(const KvTransform& t)
{
    KvRect oldBounds;
    GetBounds(&oldBounds);
    DWORD kind = m_local->Compare(t);
    if (kind == 0)
        return;
    InvalidateParentArea(oldBounds);
    *m_local = t;
    TransformChanged(kind);
    if (kind != KV_TRANSFORM_DIFFERS_OFFSET) {
        ChildNeedsRedraw(nullptr, true);
        SetDirty(KvDirtyBounds | KvDirtyCoverage);
        InvalidateChildArea(KvGfxRegion(m_info.bounds), this, 0);
    }
    if (m_parent) {
        m_parent->ChildChanged(this);
        // Brings m_info.bounds up to date for the next line, which reports the new place.
        Update(KvDirtyBounds);
        InvalidateParentArea(m_info.bounds);
    }
}

void KvGfxDrawContextGroup::GetBounds(KvRect* out)
{
    const KvRect& layout = GetLayoutBounds();
    if (IsTransformedMode()) {
        KvGfxObjectRect r;
        r.SetRect(layout);
        r.Transform(*GetWorldTransform());
        *out = r.GetOuterRect();
    } else {
        *out = layout;
    }
}

void KvGfxDrawContextGroup::Close()
{
    KvInterfacePtr<IKvGfxDrawContextGroup> self = GroupInterface();
    while (!m_children.IsEmpty()) {
        KvInterfacePtr<IKvGfxDrawContext> child(m_children.GetHead(), true);
        child->Close();
        // A child whose Close did not leave the list (a kind that overrides Close) is dropped
        // here so that the walk ends.
        if (!m_children.IsEmpty() && m_children.GetHead() == child.Get()) {
            m_children.RemoveHead();
            child->Release();
        }
    }
    if (m_sizeSource) {
        m_sizeSource->RemoveSizeNotify(static_cast<IKvGfxObjectSizeNotify*>(this));
        m_sizeSource.Release();
    }
    if (m_backingSurface) {
        m_backingSurface->Destroy();
        m_backingSurface.Release();
    }
    if (m_updateNesting != 0) {
        if (KvInterfacePtr<IKvGfxDrawContextGroup> group = FindParentGroup()) {
            // BeginUpdate went up once for each nesting level, so levels left open are ended there
            // as often: twice for a nesting of 2. Otherwise the parent's count would not return to
            // zero. This has to come before the base Close, which releases the parent link.
            for (LONG i = 0; i < m_updateNesting; ++i)
                group->EndUpdate();
        }
        m_updateNesting = 0;
    }
    KvGfxDrawContext::Close();
}

// Finds the nearest ancestor that is a group, passing over draw contexts of other kinds; the
// result is empty when the chain ends first.
KvInterfacePtr<IKvGfxDrawContextGroup> KvGfxDrawContextGroup::FindParentGroup()
{
    KvInterfacePtr<IKvGfxDrawContext> context;
    if (!m_parent || !m_parent->QueryInterface(IID_IKvGfxDrawContext, &context))
        return KvInterfacePtr<IKvGfxDrawContextGroup>();
    while (context) {
        KvInterfacePtr<IKvGfxDrawContextGroup> group;
        if (context->QueryInterface(IID_IKvGfxDrawContextGroup, &group))
            return group;
        KvInterfacePtr<IKvGfxDrawContextParent> parent = context->GetParent();
        // Emptied first, so that a missing parent or an unanswered query ends the loop.
        context.Release();
        if (parent)
            parent->QueryInterface(IID_IKvGfxDrawContext, &context);
    }
    return KvInterfacePtr<IKvGfxDrawContextGroup>();
}

// ---- update nesting ----

void KvGfxDrawContextGroup::BeginUpdate()
{
    // Only the outermost call invalidates, but each one is passed to the parent group, whose
    // nesting rises in step. The group should keep its parent until the matching EndUpdate, since
    // the parent is looked up anew in each call.
    if (++m_updateNesting == 1) {
        SetDirty(KvDirtyOrder);
        KvGfxRegion all;
        all.SetInfinite();
        InvalidateRegion(all);
    }
    if (KvInterfacePtr<IKvGfxDrawContextGroup> group = FindParentGroup())
        group->BeginUpdate();
}

void KvGfxDrawContextGroup::EndUpdate()
{
    // Each call needs an earlier BeginUpdate. When the last level ends, the whole area is
    // invalidated again, so that what changed in between gets drawn.
    if (--m_updateNesting == 0) {
        SetDirty(KvDirtyOrder);
        KvGfxRegion all;
        all.SetInfinite();
        InvalidateRegion(all);
    }
    if (KvInterfacePtr<IKvGfxDrawContextGroup> group = FindParentGroup())
        group->EndUpdate();
}
