/*
 * Lets one hosted object act as a node of the draw-context tree by passing calls on to it. The
 * host holds a reference to the object from SetHostedObject until RemoveHostedObject or Close, and
 * both setting and removing mark the whole render record dirty. With no hosted object the
 * forwarding calls do nothing.
 */
#include "KvGfxScreen/KvGfxDrawContextHost.h"

#include <new>

KvGfxDrawContextHost::KvGfxDrawContextHost(IKvGfxDrawContextParent* parent, IKvGfxSession* owner)
    : KvGfxDrawContext(parent, owner), m_inQuery(0)
{
}

bool KvGfxDrawContextHost::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxDrawContextHost>(this, iid, IID_IKvGfxDrawContextHost, out))
        return true;
    if (KvGfxDrawContext::QueryInterface(iid, out))
        return true;
    *out = nullptr;
    // A hosted object that asks the host back during the pass-on gets false: the recursion ends.
    if (m_inQuery)
        return false;
    m_inQuery = 1;
    bool answered = false;
    try {
        if (m_hosted)
            answered = m_hosted->QueryInterface(iid, out);
    } catch (...) {
        // Without this reset an exception would leave the flag set, and later queries would no
        // longer reach the hosted object.
        m_inQuery = 0;
        throw;
    }
    m_inQuery = 0;
    return answered;
}

void KvGfxDrawContextHost::Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params)
{
    if (m_hosted)
        m_hosted->Draw(target, params);
}

void KvGfxDrawContextHost::GetBounds(KvRect* out)
{
    if (m_hosted)
        m_hosted->GetBounds(out);
}

void KvGfxDrawContextHost::Update(DWORD mask)
{
    // Cleared before the hosted object fills the record, so that old coverage does not linger if
    // it reports none.
    if (mask & KvDirtyCoverage) {
        m_info.coverage.SetEmpty();
        m_info.coverageKind = 0;
        m_info.secondaryPassOn = 0;
    }
    if (mask & KvDirtyBounds)
        GetBounds(&m_info.bounds);
    if (m_hosted)
        m_hosted->UpdateRenderInfo(&m_info);
    m_info.dirtyMask &= ~mask;
}

void KvGfxDrawContextHost::ReleaseSurfaces(DWORD flags)
{
    if (m_hosted)
        m_hosted->ReleaseSurfaces(flags);
}

void KvGfxDrawContextHost::TransformChanged(DWORD kind)
{
    KvGfxDrawContext::TransformChanged(kind);
    if (m_hosted)
        m_hosted->TransformChanged(kind);
}

void KvGfxDrawContextHost::Close()
{
    // The extra reference keeps the object alive if Detach leads back to RemoveHostedObject, which
    // releases m_hosted.
    KvInterfacePtr<IKvGfxHostedObject> keep = m_hosted;
    if (keep)
        keep->Detach();
    m_hosted.Release();
    KvGfxDrawContext::Close();
}

void KvGfxDrawContextHost::SetHostedObject(IKvGfxHostedObject* object)
{
    m_hosted = object;
    SetDirty(KvDirtyAll);
}

void KvGfxDrawContextHost::RemoveHostedObject(IKvGfxHostedObject* object)
{
    // A late call from an object already replaced must not remove its successor.
    if (!object || object != m_hosted.Get())
        return;
    m_hosted.Release();
    SetDirty(KvDirtyAll);
}

// Returns null if the allocation fails.
IKvUnknown* KvCreateDrawContextHost(LONG_PTR arg)
{
    KvGfxDrawContextHost* host = new (std::nothrow) KvGfxDrawContextHost(reinterpret_cast<IKvGfxSession*>(arg));
    return host ? static_cast<IKvUnknown*>(static_cast<IKvGfxDrawContext*>(host)) : nullptr;
}
