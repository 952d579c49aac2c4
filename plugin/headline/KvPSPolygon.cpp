/*
 * Keeps each letter as an outline centred on the origin plus the place of its centre, and gathers
 * letters into a group that is centred by its ink. SetPolygon marks a letter stale and Update
 * recentres it. The group's Update first calls OnUpdate when the updated count differs from the
 * member count, then updates the members, and on a change computes the bounds and centres by them.
 * The list holds plain pointers, with one reference for each entry. The 16-bit rectangle at the
 * end works on its own.
 */
#include "KvPSPolygon.h"

#include <algorithm>

#include "KvPSTransformedPolygon.h"
#include "KvVector/KvPolygon.h"

KV_DEFINE_GUID(IID_IKvPSPolygon, 0x432D65DE, 0x5368, 0x4861, 0x90, 0x5F, 0xB4, 0x61, 0x0D, 0xA5, 0xBA, 0xE6);

// --- KvPSPolygon

KvPSPolygon::KvPSPolygon(const KvPSPolygon& source) : IKvPSPolygon(), KvUnknown()
{
    // Only the outline and position are taken over; the bounds stay at their default until the
    // first Update.
    KvPSPolygon::SetPolygon(source.m_polygon, source.m_position);
}

bool KvPSPolygon::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPSPolygon>(this, iid, IID_IKvPSPolygon, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPSPolygon::SetPolygon(IKvPolygon* polygon, const KvFloatPoint& position)
{
    Invalidate();
    KvFloatPoint p = position;  // the argument may be this member's own position
    if (polygon)
        m_polygon = polygon->Clone(false);
    else
        m_polygon.Release();
    m_position = p;
}

bool KvPSPolygon::Update()
{
    if (m_valid)
        return false;
    if (m_polygon) {
        KvFloatPoint c;
        // The shift taken out of the outline goes into the position, so the letter stays where it
        // was: an outline centred at (3, 4) with position (10, 0) ends centred at the origin with
        // position (13, 4).
        m_polygon->CentreOnOrigin(c);
        m_position += c;
        // An outline without contours (a letter the font has no outline for) leaves the rectangle
        // it is given as it was: its bounds start from nothing at each update, not from the last.
        KvFloatRect bounds;
        m_polygon->GetBounds(bounds);
        bounds += m_position;
        m_bounds = bounds;
    } else {
        // Without an outline the bounds are a rectangle of no size at the position.
        m_bounds = KvFloatRect(m_position.x, m_position.y, m_position.x, m_position.y);
    }
    m_valid = true;
    return true;
}

IKvPSPolygon* KvPSPolygon::Clone()
{
    // QueryInterface takes the caller's reference and Release drops the one from creation. If the
    // interface were refused, that Release would free the copy and null would be returned.
    KvPSPolygon* copy = new KvPSPolygon(*this);
    IKvPSPolygon* result = nullptr;
    copy->QueryInterface(IID_IKvPSPolygon, reinterpret_cast<void**>(&result));
    copy->Release();
    return result;
}

// --- KvPSPolygonGroup

KvPSPolygonGroup::KvPSPolygonGroup(const KvPSPolygonGroup& source) : KvUnknown()
{
    for (KvPosition pos = source.m_members.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = source.m_members.GetNext(pos);
        IKvPSPolygon* copy = member->Clone();
        if (copy) {
            // Add takes a reference of the group's own, so the one that came with the clone is
            // released.
            Add(copy);
            copy->Release();
        }
    }
    m_inkBounds = source.m_inkBounds;
    m_layoutBounds = source.m_layoutBounds;
    m_groupPosition = source.m_groupPosition;
    m_updatedCount = source.m_updatedCount;
    // In a constructor the virtual calls made by Update reach no further than this class, so a
    // derived group's OnUpdate and centring play no part here.
    KvPSPolygonGroup::Update();
    KvPSPolygonGroup::CentreOnOrigin();
}

KvPSPolygonGroup::~KvPSPolygonGroup()
{
    while (m_members.GetCount() > 0)
        m_members.RemoveHead()->Release();
}

void KvPSPolygonGroup::ResetMemberTransforms()
{
    for (KvPosition pos = m_members.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = m_members.GetNext(pos);
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        if (member->QueryInterface(IID_IKvPSTransformedPolygon, &t))
            t->ResetTransform();
    }
}

KvInterfacePtr<IKvPSPolygon> KvPSPolygonGroup::GetNextMember(KvPosition& pos)
{
    // The flag adds a reference for the returned pointer, so the member stays alive even if the
    // group drops it meanwhile. The position moves on to the following member.
    return KvInterfacePtr<IKvPSPolygon>(m_members.GetNext(pos), true);
}

KvInterfacePtr<IKvPSPolygon> KvPSPolygonGroup::GetPrevMember(KvPosition& pos)
{
    return KvInterfacePtr<IKvPSPolygon>(m_members.GetPrev(pos), true);
}

void KvPSPolygonGroup::Add(IKvPSPolygon* member)
{
    if (!member)
        return;
    member->AddRef();
    m_members.AddTail(member);
}

int KvPSPolygonGroup::RemoveAt(KvPosition pos)
{
    // A null position removes nothing. Bounds and updated count are left alone, so after a removal
    // from 5 current members the next Update finds 4 against 5 and rebuilds.
    if (pos)
        m_members.RemoveAt(pos)->Release();
    return GetCount();
}

bool KvPSPolygonGroup::Update()
{
    bool changed = false;
    // The base test, whatever an override of IsCountChanged answers.
    if (m_updatedCount != GetCount()) {
        OnUpdate();
        m_updatedCount = GetCount();
        changed = true;
    }
    // There is no early exit: the group bounds are built from each member's cached rectangle, so
    // all of them must be current first.
    for (KvPosition pos = m_members.GetHeadPosition(); pos;) {
        if (m_members.GetNext(pos)->Update())
            changed = true;
    }
    if (changed) {
        // The order matters, because centring takes its offset from the ink bounds computed here.
        ComputeGroupBounds();
        CentreOnOrigin();
    }
    return changed;
}

void KvPSPolygonGroup::SetCount(int n)
{
    bool changed = false;
    // A negative count empties the group, as the second test stops at zero.
    while (GetCount() > n && GetCount() > 0) {
        m_members.RemoveTail()->Release();
        changed = true;
    }
    while (GetCount() < n) {
        // New members have no outline yet, so they do not cause new bounds here; they make the
        // count differ from the updated count, which triggers OnUpdate later. If creation fails,
        // the group stays shorter than asked.
        KvInterfacePtr<IKvPSPolygon> member = CreateMember();
        if (!member)
            break;
        Add(member);
    }
    if (changed) {
        ComputeGroupBounds();
        CentreOnOrigin();
    }
}

void KvPSPolygonGroup::ComputeGroupBounds()
{
    m_layoutBounds = KvFloatRect();
    m_inkBounds = KvFloatRect();
    bool firstLayout = true, firstInk = true;
    for (KvPosition pos = m_members.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = m_members.GetNext(pos);
        KvFloatRect b;
        member->GetBounds(b);
        // The first rectangle is copied and later ones are joined to it, so the default rectangle
        // takes no part: 10 to 20 and 25 to 30 give 10 to 30.
        if (firstLayout)
            m_layoutBounds = b;
        else
            m_layoutBounds.Union(b, false);
        firstLayout = false;
        // A letter without points (a blank, a control character, one the font has no outline
        // for) holds no ink: it keeps its room in the line but takes no part in the ink bounds.
        if (!member->GetPolygon() || member->GetPolygon()->GetPointCount() == 0)
            continue;
        // Ink follows the transformed outline where there is one, while the layout bounds above
        // use the untransformed rectangle.
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        if (member->QueryInterface(IID_IKvPSTransformedPolygon, &t))
            t->GetTransformedBounds(b);
        if (firstInk)
            m_inkBounds = b;
        else
            m_inkBounds.Union(b, false);
        firstInk = false;
    }
}

void KvPSPolygonGroup::CentreOnOrigin()
{
    // Ink from 10 to 30 across and 4 to 8 down has its centre at (20, 6); it becomes -10 to 10 and
    // -2 to 2, and the group position keeps (20, 6). The layout bounds are not moved.
    KvFloatPoint c = m_inkBounds.GetCenter();
    m_groupPosition = c;
    m_inkBounds.Offset(-c.x, -c.y);
    for (KvPosition pos = m_members.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = m_members.GetNext(pos);
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        if (member->QueryInterface(IID_IKvPSTransformedPolygon, &t))
            t->OffsetPosition(-c.x, -c.y);
    }
}

// --- KvPSShortRect

void KvPSShortRect::FitAspect(int x, int y, bool centre)
{
    const int w = Width(), h = Height();
    // Both targets come from the original size, and only a side longer than its target shrinks:
    // 100 by 50 fitted to 1:1 gives targets 50 and 100, so the width drops to 50 and the height
    // stays. A zero x or y makes both targets zero.
    const int tw = y != 0 ? h * x / y : 0;
    const int th = x != 0 ? w * y / x : 0;
    if (tw < w) {
        if (centre)
            left = (SHORT)(left + (w - tw) / 2);
        right = (SHORT)(left + tw);
    }
    if (th < h) {
        if (centre)
            top = (SHORT)(top + (h - th) / 2);
        bottom = (SHORT)(top + th);
    }
}

void KvPSShortRect::MoveInside(const KvPSShortRect& b, bool clip)
{
    // The far edges are tested last and so win when the rectangle is too large: -10 to 110 inside
    // 0 to 100 moves to 0 to 120, then to -20 to 100, and clipping trims it to 0 to 100.
    if (top < b.top) {
        const int d = b.top - top;
        top = (SHORT)(top + d);
        bottom = (SHORT)(bottom + d);
    }
    if (bottom > b.bottom) {
        const int d = bottom - b.bottom;
        top = (SHORT)(top - d);
        bottom = (SHORT)(bottom - d);
    }
    if (left < b.left) {
        const int d = b.left - left;
        left = (SHORT)(left + d);
        right = (SHORT)(right + d);
    }
    if (right > b.right) {
        const int d = right - b.right;
        left = (SHORT)(left - d);
        right = (SHORT)(right - d);
    }
    if (clip)
        Clip(b);
}

void KvPSShortRect::Normalize()
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

bool KvPSShortRect::Clip(const KvPSShortRect& b)
{
    left = std::max(left, b.left);
    right = std::min(right, b.right);
    top = std::max(top, b.top);
    bottom = std::min(bottom, b.bottom);
    return true;
}
