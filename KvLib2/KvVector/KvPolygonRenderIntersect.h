// Groundwork for outlining intersecting polygons: follows the sweep's monotone chains and records,
// per chain, the points where its edges end, linking chains that start or end together and
// trading chain identities where edges of different inputs cross. Only the preparation of its
// working buffer is reachable from outside; no caller runs its sweep yet.
#pragma once

#include "KvVector/KvPolygonRenderBase.h"

KV_DECLARE_GUID(IID_IKvPolygonRenderIntersect);
KV_DECLARE_GUID(CLSID_KvPolygonRenderIntersect);

struct CrossoverItem {
    LONG a = 0, b = 0, c = 0;
};

class IKvPolygonRenderIntersect : public virtual IKvUnknown {
public:
    virtual void PrepareIntersect(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) = 0;

protected:
    ~IKvPolygonRenderIntersect() = default;
};

class KvPolygonRenderIntersect : public KvPolygonRenderBase, public virtual IKvPolygonRenderIntersect {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    void PrepareIntersect(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;

    bool ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                     KvPolygonBandContext* context) override;
    void EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                  KvPolygonBandContext* context) override;
    void OnCrossing(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;
    void AllocateSpans(DWORD count) override;

    struct ChainRecord {
        ChainRecord* partner = nullptr;
        ChainRecord* joined = nullptr;
        std::vector<float> x, y;
        LONG pointCount = 0;
    };

    // Runs the recording sweep over a polygon (the chains are kept until the next call).
    void RecordChains(IKvPolygon* polygon, const KvMatrixList* transform);
    const std::vector<ChainRecord>& GetChains() const { return m_chains; }
    DWORD GetTagToggleCapacity() const { return static_cast<DWORD>(m_tagToggles.size()); }

private:
    ChainRecord* Chain(LONG id);

    std::vector<CrossoverItem> m_crossovers;
    std::vector<ChainRecord> m_chains;
    LONG m_lastTag = 0;
    std::vector<BYTE> m_tagToggles;
    LONG m_tagCount = 0;
};

IKvUnknown* KvCreatePolygonRenderIntersect(LONG_PTR);
