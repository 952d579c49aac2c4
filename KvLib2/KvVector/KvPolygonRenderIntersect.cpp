/*
 * Collects the points of a polygon's chains while the base class sweeps its edges. RecordChains
 * sizes the records and starts the sweep; for each band ProcessBand notes the top, EdgeSpan stores
 * points at that height under the edge's chain id and links the records of paired chains, and
 * OnCrossing trades ids so that later points go to the other record.
 */
#include "KvVector/KvPolygonRenderIntersect.h"

#include <new>

#include "KvVector/KvPolygon.h"

KV_DEFINE_GUID(IID_IKvPolygonRenderIntersect, 0xD0E49CB5, 0x496E, 0x40E7, 0xB9, 0x40, 0x83, 0xBA, 0x6F, 0x2F, 0x19, 0x77);
KV_DEFINE_GUID(CLSID_KvPolygonRenderIntersect, 0xF368117C, 0xEEB1, 0x4B78, 0x84, 0x83, 0x29, 0xC3, 0xC4, 0x0A, 0x7E, 0x3F);

IKvUnknown* KvCreatePolygonRenderIntersect(LONG_PTR)
{
    KvPolygonRenderIntersect* r = new (std::nothrow) KvPolygonRenderIntersect();
    return r ? static_cast<IKvUnknown*>(static_cast<IKvPolygonRenderIntersect*>(r)) : nullptr;
}

bool KvPolygonRenderIntersect::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonRenderIntersect>(this, iid, IID_IKvPolygonRenderIntersect, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPolygonRenderIntersect::PrepareIntersect(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR)
{
    // m_tagCount is 0 until RecordChains sets it to 2, so before that nothing happens here;
    // afterwards a buffer of fewer than two bytes is replaced by three zeros.
    if (m_tagCount > static_cast<LONG>(m_tagToggles.size()))
        m_tagToggles.assign(static_cast<size_t>(m_tagCount) + 1, 0);
}

void KvPolygonRenderIntersect::AllocateSpans(DWORD count)
{
    m_tagToggles.assign(count, 0);
    KvPolygonRenderBase::AllocateSpans(count);
}

void KvPolygonRenderIntersect::RecordChains(IKvPolygon* polygon, const KvMatrixList* transform)
{
    // Cleared ahead of the null check, so that a call without a polygon leaves no chains of an
    // earlier one.
    m_chains.clear();
    if (!polygon)
        return;
    constexpr LONG far = 1 << 29;
    const KvRect everywhere(-far, -far, far, far);
    KvPolygonClipRects infinite{&everywhere, 1};
    const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &infinite, 1}};
    const DWORD edgeCount = BuildEdges(inputs, transform);
    // Sized once, before the sweep: partner and joined point into this vector, and a resize during
    // the sweep could leave them dangling.
    m_chains.resize(static_cast<size_t>(edgeCount) + 2);  // chain ids run up to the edge count
    m_tagCount = 2;
    KvPolygonBandContext ctx{KV_FILL_EVEN_ODD};
    const LONG mode = KV_SWEEP_INTERSECT;
    const float step = 1.0f;
    Sweep(GetEdges(), edgeCount, &ctx, mode, step);
}

KvPolygonRenderIntersect::ChainRecord* KvPolygonRenderIntersect::Chain(LONG id)
{
    // With 8 edges there are 10 records, so id 9 is answered and id 10 gives null, which the
    // callers test for.
    return (id >= 0 && static_cast<size_t>(id) < m_chains.size()) ? &m_chains[id] : nullptr;
}

bool KvPolygonRenderIntersect::ProcessBand(const LONG& kind, const float& bandTop, const float& h,
                                           KvPolygonBandContext* context)
{
    // Must be set before the base class works on the band, since EdgeSpan takes the y of its
    // points from it.
    m_crossingBaseY = bandTop;
    return KvPolygonRenderBase::ProcessBand(kind, bandTop, h, context);
}

void KvPolygonRenderIntersect::EdgeSpan(KvPolygonEdge* e, const float&, const LONG&, KvPolygonBandContext*)
{
    const KvSweepEvent& ev = m_vertexEvent;
    auto append = [&](ChainRecord* c) {
        if (!c)
            return;
        c->x.push_back(e->endX);
        c->y.push_back(m_crossingBaseY);
        c->pointCount = static_cast<LONG>(c->x.size());
    };
    if (ev.kind == KV_EVENT_JOIN_START || ev.kind == KV_EVENT_CONTINUE) {
        append(Chain(e->chainId));
    } else if (ev.kind == KV_EVENT_NEW_PAIR && ev.first && ev.second) {
        // Of two chains that start together only the first stores the starting point; the second
        // begins empty and finds it as the first point of its partner.
        ChainRecord* a = Chain(ev.first->chainId);
        ChainRecord* b = Chain(ev.second->chainId);
        if (a && b) {
            a->partner = b;
            b->partner = a;
            a->joined = b->joined = nullptr;
            a->x.assign(1, e->endX);
            a->y.assign(1, m_crossingBaseY);
            a->pointCount = 1;
            b->x.clear(), b->y.clear();
            b->pointCount = 0;
        }
    } else if (ev.kind == KV_EVENT_BOTH_END && ev.first && ev.second) {
        ChainRecord* a = Chain(ev.first->chainId);
        ChainRecord* b = Chain(ev.second->chainId);
        // The shared end point, too, goes to the first chain alone; the second reaches it through
        // joined.
        append(a);
        if (a && b) {
            a->joined = b;
            b->joined = a;
        }
    }
    m_lastTag = e->tag;
}

void KvPolygonRenderIntersect::OnCrossing(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR)
{
    KvSweepEvent& c = m_crossingEvent;
    // Edges with ids 3 and 5 leave here with 5 and 3, so each continues the record the other had
    // been filling.
    if (c.first && c.second && c.first->tag != c.second->tag && (c.firstFlag != 0) == (c.secondFlag != 0))
        std::swap(c.first->chainId, c.second->chainId);
}
