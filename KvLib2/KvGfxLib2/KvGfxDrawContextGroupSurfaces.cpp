// Backing surfaces of a group (update modes 2 to 5): obtaining, sizing and refreshing them,
// compositing them and their DirectDraw copy. Until the screen's surfaces exist this holds only
// what the tree itself relies on: a group keeps no surface it cannot use, and drawing through a
// missing surface draws nothing.
#include "KvGfxLib2/KvGfxDrawContextGroup.h"

void KvGfxDrawContextGroup::RefreshBackingSurface()
{
    // Only drops a surface that the current mode has no use for. In a surface mode the surface
    // stays, and the refresh mark is cleared either way.
    if (!HasSurfaceMode() && m_backingSurface) {
        m_backingSurface->Destroy();
        m_backingSurface.Release();
    }
    m_surfaceRefresh = 0;
}

void KvGfxDrawContextGroup::DrawComposite(IKvGfxDrawTarget*, const KvMatrixList*, KvGfxDrawParams&) {}

void KvGfxDrawContextGroup::RefreshBackingStore()
{
    // The result is dropped: the call is made for its effect on the group, ahead of the tests
    // below.
    GetLayoutBounds();
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    // The surface's whole rectangle is passed as the region. A cached group without a surface
    // falls through to the second test.
    if (IsCachedMode() && m_backingSurface)
        UpdateOffscreenCopy(KvGfxRegion(*m_backingSurface->GetRect()), false);
    else if (IsTransformedMode())
        UpdateTransformedSurface();
}

bool KvGfxDrawContextGroup::IsSurfaceCompatible(IKvGfxDrawContextGroup*)
{
    return false;
}

void KvGfxDrawContextGroup::UpdateOffscreenCopy(const KvGfxRegion&, bool) {}

void KvGfxDrawContextGroup::UpdateTransformedSurface()
{
    m_updateSet.Clear();
}

void KvGfxDrawContextGroup::UpdateFastSurface(const KvGfxRegion*)
{
    // Without a fast surface there is nothing to bring up to date, so the pending area is dropped
    // and does not pile up.
    if (!m_fastSurface)
        m_fastPending.SetEmpty();
}

void KvGfxDrawContextGroup::CopyFromAncestorSurface(const KvGfxRegion&, IKvGfxDrawTarget*) {}

void KvGfxDrawContextGroup::CreateDXSurface() {}

void KvGfxDrawContextGroup::ReleaseDXSurface()
{
    if (m_fastSurface) {
        m_fastSurface->Destroy();
        m_fastSurface.Release();
    }
}

void KvGfxDrawContextGroup::SetSurfaceOption(BYTE option)
{
    // Setting the same option again must not mark the whole group for update.
    if (option == m_surfaceOption)
        return;
    m_surfaceOption = option;
    m_updateSet.SetAll();
}

void KvGfxDrawContextGroup::ReleaseSurfaces(DWORD flags)
{
    // Only bit 0x02 destroys surfaces. With flags 0x01, for example, they stay, but this group and
    // its children are still marked for refresh.
    if (flags & 0x02) {
        ReleaseDXSurface();
        if (m_backingSurface) {
            m_backingSurface->Destroy();
            m_backingSurface.Release();
        }
    }
    m_surfaceRefresh = 1;
    for (KvPosition pos = m_children.GetHeadPosition(); pos;)
        m_children.GetNext(pos)->ReleaseSurfaces(flags);
}

KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetBackingSurface(KvInterfacePtr<IKvGfxSurface>& out)
{
    // A pending refresh is settled first, so a surface the mode no longer uses is not handed out.
    // The result may be empty.
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    out = m_backingSurface;
    return out;
}

KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetBackingTarget(KvInterfacePtr<IKvGfxSurface>& out)
{
    return GetBackingSurface(out);
}

KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetFastSurface(KvInterfacePtr<IKvGfxSurface>& out)
{
    if (m_surfaceRefresh)
        RefreshBackingSurface();
    // Runs after the refresh and before the pointer is copied, so the caller gets the surface as
    // the update left it.
    UpdateFastSurface(nullptr);
    out = m_fastSurface;
    return out;
}

KvInterfacePtr<IKvGfxSurface>& KvGfxDrawContextGroup::GetFastTarget(KvInterfacePtr<IKvGfxSurface>& out)
{
    return GetFastSurface(out);
}
