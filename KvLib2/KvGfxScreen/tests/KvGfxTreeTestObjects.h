// Small draw contexts for the tree tests: a leaf with a fixed local rectangle and chosen render
// flags that records its Draw and Update calls, and a group that records what reaches its
// invalidation.
#pragma once

#include "KvGfxScreen/KvGfxDrawContextGroup.h"

#include <vector>

// Draw contexts that log the calls reaching them, so a test can compare the log with what it
// expects. The leaf draws nothing: Draw copies its parameters, and Update publishes bounds,
// coverage and flags into m_info. The group logs a call first and then hands it to
// KvGfxDrawContextGroup, so the base behaviour still runs. AsParent gives the pointer a leaf's
// constructor takes, and ChildOrder reads the resulting stacking back.
class TestLeaf : public KvGfxDrawContext {
public:
    TestLeaf(IKvGfxDrawContextParent* parent, const KvRect& local, DWORD flags = KvRenderOpaque,
             DWORD coverageKind = 0)
        : KvGfxDrawContext(parent, nullptr), m_localRect(local), m_flags(flags), m_kind(coverageKind)
    {
    }

    void Draw(IKvGfxDrawTarget*, KvGfxDrawParams& params) override
    {
        ++draws;
        // A null clip is logged as a default region, so nothing of the previous draw's clip stays
        // behind.
        drawnClip = params.clip ? *params.clip : KvGfxRegion();
        drawnPrimary = params.first;
        drawnOpacity = params.opacity;
        drawnFill = params.fill;
    }
    void GetBounds(KvRect* out) override
    {
        KvGfxObjectRect r;
        r.SetRect(m_localRect);
        r.Transform(*GetWorldTransform());
        *out = r.GetOuterRect();
    }
    void ReleaseSurfaces(DWORD) override {}
    void TransformChanged(DWORD kind) override
    {
        transformChanges.push_back(kind);
        KvGfxDrawContext::TransformChanged(kind);
    }
    void Update(DWORD mask) override
    {
        updates.push_back(mask);
        if (mask & KvDirtyBounds)
            GetBounds(&m_info.bounds);
        // Flags, coverage kind and margins reach m_info only under this bit; the bounds are
        // computed afresh because KvDirtyBounds may not be set in the same mask.
        if (mask & KvDirtyCoverage) {
            KvRect bounds;
            GetBounds(&bounds);
            m_info.coverage.SetRect(bounds);
            m_info.coverageKind = m_kind;
            m_info.flags = m_flags;
            m_info.unclipped = unclipped;
            if (margin) {
                m_info.hasMargins = 1;
                m_info.leftMargin = m_info.topMargin = m_info.rightMargin = m_info.bottomMargin = margin;
            }
        }
        m_info.dirtyMask = 0;
    }
    void SetFlags(DWORD flags)
    {
        m_flags = flags;
        // The new flags stay in m_flags until an Update with this bit copies them to m_info.
        SetDirty(KvDirtyCoverage);
    }

    KvRect m_localRect;
    DWORD m_flags;
    DWORD m_kind;
    DWORD unclipped = 0;
    LONG margin = 0;
    int draws = 0;
    KvGfxRegion drawnClip;
    KvGfxRegion drawnPrimary;
    // Stays -1 until the first Draw, which tells a draw at opacity 0 from no draw.
    LONG drawnOpacity = -1;
    BYTE drawnFill = 0;
    std::vector<DWORD> updates;
    std::vector<DWORD> transformChanges;
};

struct ChildAreaCall {
    KvRect bounds;
    bool empty;
    DWORD flags;
};

class RecordingGroup : public KvGfxDrawContextGroup {
public:
    explicit RecordingGroup(IKvGfxDrawContextParent* parent = nullptr) : KvGfxDrawContextGroup(parent, nullptr) {}

    void InvalidateChildArea(const KvGfxRegion& region, IKvGfxDrawContext* child, DWORD flags) override
    {
        childAreas.push_back({*region.GetBounds(), region.IsEmpty(), flags});
        KvGfxDrawContextGroup::InvalidateChildArea(region, child, flags);
    }
    void InvalidateRegion(const KvGfxRegion& region) override
    {
        // Areas merge while calls are counted: the same region passed twice leaves one area and a
        // count of 2.
        invalidated.Union(region);
        ++invalidations;
        KvGfxDrawContextGroup::InvalidateRegion(region);
    }
    void BeginUpdate() override
    {
        ++begins;
        KvGfxDrawContextGroup::BeginUpdate();
    }
    void EndUpdate() override
    {
        ++ends;
        KvGfxDrawContextGroup::EndUpdate();
    }
    void TransformChanged(DWORD kind) override
    {
        transformChanges.push_back(kind);
        KvGfxDrawContextGroup::TransformChanged(kind);
    }
    // Clears the invalidation log only; begins, ends and transformChanges run on from
    // construction.
    void Forget()
    {
        childAreas.clear();
        invalidated.SetEmpty();
        invalidations = 0;
    }

    std::vector<ChildAreaCall> childAreas;
    KvGfxRegion invalidated;
    int invalidations = 0;
    int begins = 0;
    int ends = 0;
    std::vector<DWORD> transformChanges;
};

// The group's parent interface, as children are given it.
inline IKvGfxDrawContextParent* AsParent(KvGfxDrawContextGroup* group)
{
    return static_cast<IKvGfxDrawContextParent*>(group);
}

// The list of a group's children, first (behind) to last (in front).
inline std::vector<IKvGfxDrawContext*> ChildOrder(KvGfxDrawContextGroup* group)
{
    std::vector<IKvGfxDrawContext*> out;
    // GetNextChild moves pos on itself, so the loop has no step of its own.
    for (KvPosition pos = group->GetFirstChildPosition(); pos;)
        out.push_back(group->GetNextChild(pos));
    return out;
}
