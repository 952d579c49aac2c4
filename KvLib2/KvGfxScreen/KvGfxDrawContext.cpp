/*
 * Keeps a node's place among its siblings, its transforms and its render record, and tells the
 * parent of changes. Dirty bits climb from node to node through SetDirty and NotifyParentDirty,
 * while the record is recomputed only when GetRenderInfo is asked for a stale part. Areas travel
 * separately, through the parent's InvalidateChildArea. After Close has dropped the parent link,
 * invalidations go nowhere.
 */
#include "KvGfxScreen/KvGfxDrawContext.h"

#include "KvGfxScreen/KvGfxDrawContextGroup.h"

#include <vector>

KvRect KvGfxCoveringRect(const KvFloatPoint* points, int count)
{
    KvFloatRect box;
    box.SetBounds(points, count);
    return box.GetOuterRect();
}

KvGfxDrawContext::KvGfxDrawContext(IKvGfxDrawContextParent* parent, IKvGfxSession* owner)
    : m_parent(parent, true), m_owner(owner, true), m_local(nullptr), m_world(nullptr), m_worldValid(0),
      m_zOrder(100), m_info(this)
{
    m_info.visible = 1;
    // The z-order is still 100 here; a derived constructor that needs another calls SetZOrder,
    // which places the context again.
    if (parent)
        parent->ReinsertChild(this);
    m_local = new KvTransform();
    m_world = new KvMatrixList();
}

KvGfxDrawContext::~KvGfxDrawContext()
{
    delete m_local;
    delete m_world;
}

bool KvGfxDrawContext::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxDrawContext>(this, iid, IID_IKvGfxDrawContext, out) ||
        KvAnswerInterface<IKvGfxTransformOwner>(this, iid, IID_IKvGfxTransformOwner, out) ||
        KvAnswerInterface<IKvGfxInvalidate>(this, iid, IID_IKvGfxInvalidate, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

KvGfxRegion KvGfxDrawContext::BoundsRegion()
{
    KvRect bounds;
    GetBounds(&bounds);
    return KvGfxRegion(bounds);
}

void KvGfxDrawContext::Show(bool invalidate)
{
    if (m_info.visible)
        return;
    m_info.visible = 1;
    if (invalidate && m_parent) {
        NotifyParentDirty(KvDirtyOrder | KvDirtyCoverage);
        m_parent->InvalidateChildArea(BoundsRegion(), this, 0);
    }
}

void KvGfxDrawContext::Hide(bool invalidate)
{
    if (!m_info.visible)
        return;
    m_info.visible = 0;
    if (invalidate && m_parent) {
        NotifyParentDirty(KvDirtyOrder | KvDirtyCoverage);
        // Flag 1 is needed because the context already counts as hidden, and a group ignores a
        // hidden child's area without it.
        m_parent->InvalidateChildArea(BoundsRegion(), this, 1);
    }
}

void KvGfxDrawContext::SetZOrder(SHORT z, bool invalidate)
{
    if (m_zOrder == (LONG)z)
        return;
    m_zOrder = z;
    if (!m_parent)
        return;
    // The area is reported at the old place in the order and again at the new one, since a group
    // subtracts the coverage of contexts in front, and these may differ between the two.
    if (invalidate)
        m_parent->InvalidateChildArea(BoundsRegion(), this, 0);
    KvInterfacePtr<IKvGfxDrawContextGroup> group;
    if (m_parent->QueryInterface(IID_IKvGfxDrawContextGroup, &group))
        group->InsertChildLast(this);
    NotifyParentDirty(KvDirtyAll);
    if (invalidate && m_parent)
        m_parent->InvalidateChildArea(BoundsRegion(), this, 0);
}

void KvGfxDrawContext::SetParent(IKvGfxDrawContextParent* parent)
{
    // Holds this context across the removal: the old parent's list may own the last reference.
    KvInterfacePtr<IKvGfxDrawContext> self(this, true);
    if (m_parent)
        m_parent->RemoveChild(this);
    m_parent = parent;
    if (parent)
        parent->ReinsertChild(this);
    NotifyParentDirty(KvDirtyAll);
}

void KvGfxDrawContext::Close()
{
    KvInterfacePtr<IKvGfxDrawContext> self(this, true);
    m_info.next = nullptr;
    m_info.previous = nullptr;
    m_listener.Release();
    if (m_parent) {
        // Hide and RemoveChild need the parent, so the links are released only afterwards.
        // Exceptions are swallowed so that this release is reached even when the parent fails.
        try {
            Hide(true);
            m_parent->RemoveChild(this);
        } catch (KvException* e) {
            delete e;
        } catch (...) {
        }
    }
    m_parent.Release();
    m_owner.Release();
}

void KvGfxDrawContext::PlaceBefore(IKvGfxDrawContext* sibling)
{
    if (m_parent)
        m_parent->MoveChildBefore(this, sibling);
}

void KvGfxDrawContext::PlaceAfter(IKvGfxDrawContext* sibling)
{
    if (m_parent)
        m_parent->MoveChildAfter(this, sibling);
}

KvGfxRenderInfo* KvGfxDrawContext::GetRenderInfo(DWORD needed)
{
    // One stale bit among those needed is enough for a recomputation, which gets the whole mask;
    // needed 0 returns the record as it stands.
    if (m_info.dirtyMask & needed)
        Update(m_info.dirtyMask);
    return &m_info;
}

void KvGfxDrawContext::SetDirty(DWORD bits)
{
    m_info.dirtyMask |= bits;
    NotifyParentDirty(bits);
}

void KvGfxDrawContext::NotifyParentDirty(DWORD bits)
{
    if (!m_parent)
        return;
    KvInterfacePtr<IKvGfxDrawContext> parent;
    if (m_parent->QueryInterface(IID_IKvGfxDrawContext, &parent))
        parent->SetDirty(bits);
}

void KvGfxDrawContext::OffsetBy(const KvPoint& delta)
{
    m_info.coverage.Offset(delta);
    m_info.bounds += delta;
}

KvMatrixList* KvGfxDrawContext::GetWorldTransform()
{
    // The local transform is put in first and the parent's draw transform appended to it. Without
    // a parent the stored list is returned as it is and not marked valid.
    if (!m_worldValid && m_parent) {
        m_local->ToMatrixList(*m_world);
        KvInterfacePtr<IKvGfxTransformOwner> parent;
        if (m_parent->QueryInterface(IID_IKvGfxTransformOwner, &parent)) {
            if (KvMatrixList* draw = parent->GetDrawTransform())
                m_world->Append(*draw);
        }
        m_worldValid = 1;
    }
    return m_world;
}

void KvGfxDrawContext::TransformChanged(DWORD kind)
{
    // Dropped before the listener is called, so that a listener asking for the world transform
    // does not get the old cached one.
    m_worldValid = 0;
    SetDirty(KvDirtyBounds | KvDirtyCoverage);
    if (m_listener)
        m_listener->OnTransformChanged(kind);
}

void KvGfxDrawContext::SetLocalTransform(const KvTransform& t)
{
    KvRect oldBounds;
    // Read before the change, because the area left behind has to be redrawn too.
    GetBounds(&oldBounds);
    DWORD kind = m_local->Compare(t);
    if (kind == 0)
        return;
    *m_local = t;
    TransformChanged(kind);
    KvRect newBounds;
    GetBounds(&newBounds);
    if (m_parent) {
        m_parent->ChildChanged(this);
        KvGfxRegion area(oldBounds);
        area.UnionRect(newBounds);
        m_parent->InvalidateChildArea(area, this, 0);
    }
}

void KvGfxDrawContext::MoveTo(const KvFloatPoint& p)
{
    KvTransform t(*m_local);
    KvFloatPoint offset;
    t.GetOffset(&offset);
    // The step is the difference from the present offset: from (5,5) to (8,5) it is (3,0). Working
    // on a copy lets SetLocalTransform still compare old and new.
    float dx = p.x - offset.x;
    float dy = p.y - offset.y;
    if (dx == 0.0f && dy == 0.0f)
        return;
    const float dz = 0.0f;
    t.Translate(dx, dy, dz);
    SetLocalTransform(t);
}

void KvGfxDrawContext::GetPosition(KvFloatPoint* out)
{
    m_local->GetOffset(out);
}

void KvGfxDrawContext::SetTransformListener(IKvGfxTransformListener* listener)
{
    m_listener = listener;
}

void KvGfxDrawContext::RemoveTransformListener(IKvGfxTransformListener* listener)
{
    // A listener that has been replaced cannot remove its successor.
    if (m_listener.Get() == listener)
        m_listener.Release();
}

void KvGfxDrawContext::InvalidatePoints(const KvFloatPoint* points, int count)
{
    // The caller's points are const, so a copy is mapped; a count of zero or less copies nothing
    // and skips the mapping.
    std::vector<KvFloatPoint> mapped(points, points + (count > 0 ? count : 0));
    if (count > 0)
        GetDrawTransform()->TransformPoints(mapped.data(), count);
    InvalidateDeviceRect(KvGfxCoveringRect(mapped.data(), count));
}

void KvGfxDrawContext::InvalidateFloatRect(const KvFloatRect& r)
{
    // All four corners are mapped, since under a rotation two opposite ones would not give the
    // covering rectangle.
    KvFloatPoint corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    InvalidatePoints(corners, 4);
}

void KvGfxDrawContext::InvalidateRect(const KvRect& r)
{
    InvalidateFloatRect(KvFloatRect(r));
}

void KvGfxDrawContext::InvalidateDevicePoints(const KvFloatPoint* points, int count)
{
    InvalidateRegion(KvGfxRegion(KvGfxCoveringRect(points, count)));
}

void KvGfxDrawContext::InvalidateDeviceFloatRect(const KvFloatRect& r)
{
    InvalidateRegion(KvGfxRegion(r.GetOuterRect()));
}

void KvGfxDrawContext::InvalidateDeviceRect(const KvRect& r)
{
    InvalidateRegion(KvGfxRegion(r));
}

void KvGfxDrawContext::InvalidateRegion(const KvGfxRegion& region)
{
    if (m_parent)
        m_parent->InvalidateChildArea(region, this, 0);
}
