// The headline as a group of letter polygons: a member is an outline stored centred on the
// origin plus the position of that centre, with cached bounds; a group is an ordered, counted
// list of members with its ink and layout bounds, a position and a count of leading members that
// are up to date, so that an edited headline rebuilds only the letters that changed.
#pragma once

#include "KvUtil2/KvList.h"
#include "KvUtil2/KvRect.h"
#include "KvUtil2/KvUnknown.h"

class IKvPolygon;

KV_DECLARE_GUID(IID_IKvPSPolygon);

class IKvPSPolygon : public virtual IKvUnknown {
public:
    // The held outline (no reference added); null for an empty member (a space).
    virtual IKvPolygon* GetPolygon() = 0;
    virtual KvFloatPoint& GetPosition(KvFloatPoint& out) = 0;
    // Keeps a clone of the outline (null releases it) and the position; the member turns stale.
    virtual void SetPolygon(IKvPolygon* polygon, const KvFloatPoint& position) = 0;
    virtual void Invalidate() = 0;
    // Centres the outline and moves its centre into the position; true when it recomputed.
    virtual bool Update() = 0;
    // A new member of the same class, with one reference for the caller.
    virtual IKvPSPolygon* Clone() = 0;
    virtual KvFloatRect& GetBounds(KvFloatRect& out) = 0;

protected:
    ~IKvPSPolygon() = default;
};

// One member: its own centred outline (null for a space), the position of the outline's centre
// and the cached bounds.
class KvPSPolygon : public virtual IKvPSPolygon, public virtual KvUnknown {
public:
    KvPSPolygon() = default;
    // The copy holds its own clone of the outline and starts stale.
    KvPSPolygon(const KvPSPolygon& source);
    KvPSPolygon& operator=(const KvPSPolygon&) = delete;
    ~KvPSPolygon() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    IKvPolygon* GetPolygon() override { return m_polygon.Get(); }
    KvFloatPoint& GetPosition(KvFloatPoint& out) override
    {
        out = m_position;
        return out;
    }
    void SetPolygon(IKvPolygon* polygon, const KvFloatPoint& position) override;
    void Invalidate() override { m_valid = false; }
    bool Update() override;
    IKvPSPolygon* Clone() override;
    KvFloatRect& GetBounds(KvFloatRect& out) override
    {
        out = m_bounds;
        return out;
    }

    // The bounds of what is drawn (transformed letters answer their transformed bounds).
    virtual KvFloatRect& GetResultBounds(KvFloatRect& out) { return GetBounds(out); }
    virtual bool NeedsUpdate() { return !m_valid; }

protected:
    KvInterfacePtr<IKvPolygon> m_polygon;
    KvFloatPoint m_position;
    bool m_valid = false;
    KvFloatRect m_bounds;
};

// The ordered, counted group of members. Members 0 .. updated count - 1 are current; the rest are
// rebuilt by OnUpdate at the next Update.
class KvPSPolygonGroup : public virtual KvUnknown {
public:
    KvPSPolygonGroup() = default;
    // Clones every member, takes the source's bounds, position and updated count, then updates
    // and centres itself (the base versions).
    KvPSPolygonGroup(const KvPSPolygonGroup& source);
    KvPSPolygonGroup& operator=(const KvPSPolygonGroup&) = delete;
    ~KvPSPolygonGroup() override;

    virtual void SetUpdatedCount(int count) { m_updatedCount = count; }
    // Every transformed member gets its transform reset; plain members are skipped.
    virtual void ResetMemberTransforms();
    virtual int GetCount() { return (int)m_members.GetCount(); }
    bool QueryInterface(const GUID& iid, void** out) override { return KvUnknown::QueryInterface(iid, out); }
    // The members, head to tail (a transformed group's GetHeadPosition walks its result instead).
    virtual KvPosition GetMemberHeadPosition() { return m_members.GetHeadPosition(); }
    virtual KvPosition GetMemberTailPosition() { return m_members.GetTailPosition(); }
    virtual KvInterfacePtr<IKvPSPolygon> GetNextMember(KvPosition& pos);
    virtual KvInterfacePtr<IKvPSPolygon> GetPrevMember(KvPosition& pos);
    // Appends the member (not null) with a reference of the group's own.
    virtual void Add(IKvPSPolygon* member);
    virtual int RemoveAt(KvPosition pos);
    virtual bool IsCountChanged() { return m_updatedCount != GetCount(); }
    // Rebuilds stale members, updates every member, and when anything changed recomputes the
    // bounds and centres the group; true when anything changed.
    virtual bool Update();
    // Removes members from the tail or creates new ones (which wait for the next Update).
    virtual void SetCount(int n);
    virtual void OnUpdate() {}
    virtual KvInterfacePtr<IKvPSPolygon> CreateMember() = 0;
    virtual void CentreOnOrigin();

    int GetUpdatedCount() const { return m_updatedCount; }
    const KvFloatRect& GetInkBounds() const { return m_inkBounds; }
    const KvFloatRect& GetLayoutBounds() const { return m_layoutBounds; }
    const KvFloatPoint& GetGroupPosition() const { return m_groupPosition; }

protected:
    // Layout bounds over every member, ink bounds over those with an outline.
    void ComputeGroupBounds();

    int m_updatedCount = 0;
    KvList<IKvPSPolygon*> m_members;
    KvFloatPoint m_groupPosition;
    KvFloatRect m_inkBounds;
    KvFloatRect m_layoutBounds;
};

// A 16-bit rectangle in the host's order (top, left, bottom, right).
struct KvPSShortRect {
    SHORT top = 0;
    SHORT left = 0;
    SHORT bottom = 0;
    SHORT right = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void FitAspect(int x, int y, bool centre);
    void MoveInside(const KvPSShortRect& bounds, bool clip);
    void Normalize();
    bool Clip(const KvPSShortRect& bounds);
};
