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
