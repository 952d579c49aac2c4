// A letter with its own 3D transform and a cached transformed outline, and the group of such
// letters with a result list in which the transforms are folded in, the result's bounds and
// position and a change count that only grows. The headline item is such a group; every layer
// draws its own copy of it.
#pragma once

#include "KvPS3DTransform.h"
#include "KvPSPolygon.h"

KV_DECLARE_GUID(IID_IKvPSTransformedPolygon);

class IKvPSTransformedPolygon : public virtual IKvUnknown {
public:
    // The transformed outline, centred (no reference added); null for an empty letter.
    virtual IKvPolygon* GetTransformedPolygon() = 0;
    virtual KvFloatPoint& GetTransformedPosition(KvFloatPoint& out) = 0;
    // A new source (cloned), a neutral transform, the transformed outline stale.
    virtual void SetPolygon(IKvPolygon* polygon, const KvFloatPoint& position) = 0;
    virtual void InvalidateTransformed() = 0;
    virtual bool Update() = 0;
    // A copy with the current transformed outline and neutral parameters; one reference.
    virtual IKvPSPolygon* Clone() = 0;
    virtual KvFloatRect& GetTransformedBounds(KvFloatRect& out) = 0;
    virtual void ResetTransform() = 0;
    // Moves the transformed position only.
    virtual void OffsetPosition(float dx, float dy) = 0;

protected:
    ~IKvPSTransformedPolygon() = default;
};

class KvPSTransformedPolygon : public virtual IKvPSTransformedPolygon,
                               public virtual KvPSPolygon,
                               public virtual KvPS3DTransform {
public:
    KvPSTransformedPolygon() = default;
    KvPSTransformedPolygon(const KvPSTransformedPolygon& source);
    KvPSTransformedPolygon& operator=(const KvPSTransformedPolygon&) = delete;
    ~KvPSTransformedPolygon() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    IKvPolygon* GetTransformedPolygon() override { return m_transformed.Get(); }
    KvFloatPoint& GetTransformedPosition(KvFloatPoint& out) override
    {
        out = m_transformedPosition;
        return out;
    }
    void SetPolygon(IKvPolygon* polygon, const KvFloatPoint& position) override;
    void InvalidateTransformed() override { m_transformedValid = false; }
    bool Update() override;
    IKvPSPolygon* Clone() override;
    KvFloatRect& GetTransformedBounds(KvFloatRect& out) override
    {
        out = m_transformedBounds;
        return out;
    }
    void ResetTransform() override;
    void OffsetPosition(float dx, float dy) override
    {
        m_transformedPosition.x += dx;
        m_transformedPosition.y += dy;
    }

    KvFloatRect& GetResultBounds(KvFloatRect& out) override { return GetTransformedBounds(out); }
    bool NeedsUpdate() override { return !m_transformedValid || !m_valid; }
    void OnChanged() override { InvalidateTransformed(); }

private:
    bool m_transformedValid = false;
    KvInterfacePtr<IKvPolygon> m_transformed;
    KvFloatPoint m_transformedPosition;
    KvFloatRect m_transformedBounds;
};

class KvPSTransformedPolygonGroup : public virtual KvPSPolygonGroup, public virtual KvPS3DTransform {
public:
    KvPSTransformedPolygonGroup() = default;
    // Clones the letters, starts with an empty result and change count 0, then updates, which
    // rebuilds the result (change count 1).
    KvPSTransformedPolygonGroup(const KvPSTransformedPolygonGroup& source);
    KvPSTransformedPolygonGroup& operator=(const KvPSTransformedPolygonGroup&) = delete;
    ~KvPSTransformedPolygonGroup() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // The result members, head to tail.
    virtual KvPosition GetHeadPosition() { return m_results.GetHeadPosition(); }
    virtual KvInterfacePtr<IKvPSPolygon> GetNext(KvPosition& pos);
    virtual KvFloatPoint& GetPosition(KvFloatPoint& out)
    {
        out = m_resultPosition;
        return out;
    }
    virtual KvFloatRect& GetBounds(KvFloatRect& out)
    {
        out = m_resultBounds;
        return out;
    }
    virtual LONG GetChangeCount() { return m_changeCount; }
    virtual void ComputeBounds();
    virtual void OnResultBuilt() {}
    virtual void RebuildResult();
    virtual void ClearResult();

    bool IsCountChanged() override { return !m_valid || KvPSPolygonGroup::IsCountChanged(); }
    bool Update() override;
    void SetCount(int n) override;
    void OnUpdate() override {}
    KvInterfacePtr<IKvPSPolygon> CreateMember() override { return KvInterfacePtr<IKvPSPolygon>(); }
    // The group's own parameters only make it rebuild its result.
    void OnChanged() override { m_valid = false; }

    LONG GetResultCount() const { return m_results.GetCount(); }

protected:
    bool m_valid = false;
    KvList<IKvPSPolygon*> m_results;
    KvFloatPoint m_resultPosition;
    KvFloatRect m_resultBounds;
    LONG m_changeCount = 0;
};
