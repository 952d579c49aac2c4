#include "KvPSTransformedPolygon.h"

#include "KvVector/KvPolygon.h"

KV_DEFINE_GUID(IID_IKvPSTransformedPolygon, 0xF487D838, 0x3C2A, 0x4476, 0xB5, 0xEF, 0x03, 0x1D, 0xA9, 0xF8, 0x5B, 0xFE);

// --- KvPSTransformedPolygon

KvPSTransformedPolygon::KvPSTransformedPolygon(const KvPSTransformedPolygon& source)
    : IKvPSTransformedPolygon(), KvUnknown(), KvPSPolygon(source), KvPS3DTransform(source)
{
    Update();
}

bool KvPSTransformedPolygon::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPSTransformedPolygon>(this, iid, IID_IKvPSTransformedPolygon, out))
        return true;
    if (KvAnswerInterface<IKvPS3DTransform>(this, iid, IID_IKvPS3DTransform, out))
        return true;
    return KvPSPolygon::QueryInterface(iid, out);
}

void KvPSTransformedPolygon::SetPolygon(IKvPolygon* polygon, const KvFloatPoint& position)
{
    // The argument may be this letter's own transformed outline: hold it while the source changes.
    KvInterfacePtr<IKvPolygon> keep(polygon, true);
    KvPSPolygon::SetPolygon(polygon, position);
    Reset();
    m_transformedValid = false;
}

bool KvPSTransformedPolygon::Update()
{
    if (!NeedsUpdate())
        return false;
    KvPSPolygon::Update();
    if (m_polygon) {
        m_transformed = m_polygon->Clone(true);
        Apply(m_transformed);
        m_transformed->CentreOnOrigin(m_transformedPosition);
        OffsetPosition(m_position.x, m_position.y);
        // As the letter's own bounds: from nothing for an outline without contours.
        KvFloatRect bounds;
        m_transformed->GetBounds(bounds);
        bounds += m_transformedPosition;
        m_transformedBounds = bounds;
    } else {
        m_transformedPosition = m_position;
        m_transformed.Release();
        m_transformedBounds = KvFloatRect(m_position.x, m_position.y, m_position.x, m_position.y);
    }
    m_transformedValid = true;
    return true;
}

IKvPSPolygon* KvPSTransformedPolygon::Clone()
{
    Update();
    KvPSTransformedPolygon* copy = new KvPSTransformedPolygon(*this);
    // Neutral parameters, the outline computed with the copied ones kept until flagged stale.
    copy->Reset();
    IKvPSPolygon* result = nullptr;
    copy->QueryInterface(IID_IKvPSPolygon, reinterpret_cast<void**>(&result));
    copy->Release();
    return result;
}

void KvPSTransformedPolygon::ResetTransform()
{
    Reset();
    m_transformedValid = false;
    Update();
}

// --- KvPSTransformedPolygonGroup

KvPSTransformedPolygonGroup::KvPSTransformedPolygonGroup(const KvPSTransformedPolygonGroup& source)
    : KvUnknown(), KvPSPolygonGroup(source), KvPS3DTransform(source)
{
    m_valid = false;
    m_changeCount = 0;
    Update();
}

KvPSTransformedPolygonGroup::~KvPSTransformedPolygonGroup()
{
    ClearResult();
}

bool KvPSTransformedPolygonGroup::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPS3DTransform>(this, iid, IID_IKvPS3DTransform, out))
        return true;
    return KvPSPolygonGroup::QueryInterface(iid, out);
}

KvInterfacePtr<IKvPSPolygon> KvPSTransformedPolygonGroup::GetNext(KvPosition& pos)
{
    return KvInterfacePtr<IKvPSPolygon>(m_results.GetNext(pos), true);
}

void KvPSTransformedPolygonGroup::ClearResult()
{
    while (m_results.GetCount() > 0)
        m_results.RemoveHead()->Release();
}

bool KvPSTransformedPolygonGroup::Update()
{
    bool changed = KvPSPolygonGroup::Update();
    if (!changed && m_valid)
        return false;
    RebuildResult();
    m_valid = true;
    ++m_changeCount;
    return true;
}

void KvPSTransformedPolygonGroup::SetCount(int n)
{
    if (n != GetCount()) {
        ++m_changeCount;
        m_valid = false;
    }
    KvPSPolygonGroup::SetCount(n);
}

void KvPSTransformedPolygonGroup::RebuildResult()
{
    ClearResult();
    m_resultPosition = m_groupPosition;
    for (KvPosition pos = m_members.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = m_members.GetNext(pos);
        // The clone recomputes its outline from its own source and parameters: an offset given
        // to the member by the centring does not carry over.
        IKvPSPolygon* c = member->Clone();
        if (!c)
            continue;
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        if (c->QueryInterface(IID_IKvPSTransformedPolygon, &t)) {
            KvFloatPoint p;
            t->SetPolygon(t->GetTransformedPolygon(), t->GetTransformedPosition(p));
        }
        m_results.AddTail(c);
    }
    m_resultBounds = m_inkBounds;
    ComputeBounds();
    OnResultBuilt();
}

void KvPSTransformedPolygonGroup::ComputeBounds()
{
    m_resultBounds = KvFloatRect();
    bool first = true;
    for (KvPosition pos = m_results.GetHeadPosition(); pos;) {
        IKvPSPolygon* member = m_results.GetNext(pos);
        // A letter without points draws nothing, and its place is not moved by the transforms
        // that move the letters' points (the centring among them): it takes no part in the bounds.
        if (!member->GetPolygon() || member->GetPolygon()->GetPointCount() == 0)
            continue;
        KvFloatRect b;
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        if (member->QueryInterface(IID_IKvPSTransformedPolygon, &t))
            t->GetTransformedBounds(b);
        else
            member->GetBounds(b);
        if (first)
            m_resultBounds = b;
        else
            m_resultBounds.Union(b, false);
        first = false;
    }
}
