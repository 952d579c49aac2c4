// One node of the draw-context tree: parent and owner links, z-order, visibility, a local
// transform with a cached world transform, and the render-information record the parent reads.
// Every invalidation, local or device, ends as a device region handed to the parent. Drawing,
// bounds, surface release and the record's recomputation belong to the derived kinds.
#pragma once

#include "KvGfxScreen/KvGfxDrawContextInterfaces.h"

class KvGfxDrawContext : public virtual IKvGfxDrawContext,
                         public virtual IKvGfxTransformOwner,
                         public virtual KvUnknown {
public:
    // A given parent registers the context at once (ReinsertChild), before the transforms
    // exist: during registration the parent may ask only for the z-order.
    KvGfxDrawContext(IKvGfxDrawContextParent* parent, IKvGfxSession* owner);
    ~KvGfxDrawContext() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGfxDrawContext
    bool IsVisible() override { return m_info.visible != 0; }
    void Show(bool invalidate) override;
    void Hide(bool invalidate) override;
    LONG GetZOrder() override { return m_zOrder; }
    void SetZOrder(SHORT z, bool invalidate) override;
    void SetParent(IKvGfxDrawContextParent* parent) override;
    KvInterfacePtr<IKvGfxDrawContextParent> GetParent() override { return m_parent; }
    void Close() override;
    KvInterfacePtr<IKvGfxSession> GetOwner() override { return m_owner; }
    void MoveTo(const KvFloatPoint& offset) override;
    void PlaceBefore(IKvGfxDrawContext* sibling) override;
    void PlaceAfter(IKvGfxDrawContext* sibling) override;
    KvGfxRenderInfo* GetRenderInfo(DWORD needed) override;
    KvGfxRenderInfo* RefreshRenderInfo(DWORD needed) override { return GetRenderInfo(needed); }
    void SetDirty(DWORD bits) override;
    void OffsetBy(const KvPoint& delta) override;
    void TransformChanged(DWORD kind) override;

    // IKvGfxInvalidate
    void InvalidatePoints(const KvFloatPoint* points, int count) override;
    void InvalidateFloatRect(const KvFloatRect& r) override;
    void InvalidateRect(const KvRect& r) override;
    void InvalidateDevicePoints(const KvFloatPoint* points, int count) override;
    void InvalidateDeviceFloatRect(const KvFloatRect& r) override;
    void InvalidateDeviceRect(const KvRect& r) override;
    void InvalidateRegion(const KvGfxRegion& region) override;

    // IKvGfxTransformOwner
    KvMatrixList* GetWorldTransform() override;
    KvMatrixList* GetDrawTransform() override { return GetWorldTransform(); }
    KvTransform* GetLocalTransform() override { return m_local; }
    void SetLocalTransform(const KvTransform& t) override;
    void GetPosition(KvFloatPoint* out) override;
    void SetTransformListener(IKvGfxTransformListener* listener) override;
    void RemoveTransformListener(IKvGfxTransformListener* listener) override;

    // The record, for a parent group walking its chain.
    KvGfxRenderInfo& Info() { return m_info; }
    bool IsWorldTransformValid() const { return m_worldValid != 0; }
    // Sets the parent link without registering with it (a group's ReplaceChild places the
    // context in its list itself).
    void AttachParent(IKvGfxDrawContextParent* parent) { m_parent = parent; }

protected:
    // Passes dirty bits to the parent, which passes them on up to the root.
    void NotifyParentDirty(DWORD bits);
    KvGfxRegion BoundsRegion();

    KvInterfacePtr<IKvGfxDrawContextParent> m_parent;
    KvInterfacePtr<IKvGfxSession> m_owner;
    KvTransform* m_local;
    KvMatrixList* m_world;
    BYTE m_worldValid;
    LONG m_zOrder;
    KvInterfacePtr<IKvGfxTransformListener> m_listener;
    KvGfxRenderInfo m_info;
};

// Covering rectangle of points counted as pixels (maxima plus 1.0), as every local
// invalidation computes it.
KvRect KvGfxCoveringRect(const KvFloatPoint* points, int count);
