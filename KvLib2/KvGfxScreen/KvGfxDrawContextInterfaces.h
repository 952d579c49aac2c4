// Interfaces of the draw-context tree: the nodes (draw contexts), their parents (groups), the
// transform and invalidation services every node offers, and the render-information record
// through which a group learns what a child covers and what changed. Slot order is the
// declaration order.
#pragma once

#include "KvGfxLib2/KvGfxException.h"
#include "KvGfxLib2/KvGfxObjectRect.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvList.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvTransform.h"
#include "KvUtil2/KvUnknown.h"

class KvGfxDrawContext;
class IKvGfxDrawContext;
class IKvGfxDrawContextParent;
class IKvGfxTransformListener;

KV_DECLARE_GUID(IID_IKvGfxDrawContext);
KV_DECLARE_GUID(IID_IKvGfxTransformOwner);
KV_DECLARE_GUID(IID_IKvGfxInvalidate);
KV_DECLARE_GUID(IID_IKvGfxTransformListener);
KV_DECLARE_GUID(IID_IKvGfxDrawContextGroup);
KV_DECLARE_GUID(IID_IKvGfxObjectSizeNotify);
KV_DECLARE_GUID(IID_IKvGfxSurfaceOwner);
KV_DECLARE_GUID(IID_IKvGfxDrawContextParent);
KV_DECLARE_GUID(IID_IKvGfxGetObjectSize);
KV_DECLARE_GUID(IID_IKvGfxScreen);
KV_DECLARE_GUID(CLSID_KvGfxDrawContextGroup);
KV_DECLARE_GUID(CLSID_KvGfxDrawContextHost);

// Render flags (KvGfxRenderInfo::flags).
enum : DWORD {
    KvRenderAnimated = 0x01,
    KvRenderOpaque = 0x02,      // opaque over the coverage
    KvRenderFillsArea = 0x04,   // no shape alpha fill needed after it
    KvRenderNoDirect = 0x08,    // forbids direct drawing of the group
    KvRenderShapeFirst = 0x10,  // the shape alpha fill comes before this child
    KvRenderCached = 0x20,      // draws from a cached surface
    KvRenderExcluded = 0x80,    // out of composition, occlusion, invalidation and drawing
};

// Dirty bits (the dirty mask, SetDirty and Update).
enum : DWORD {
    KvDirtyOrder = 0x01,     // flags and the order of children
    KvDirtyBounds = 0x02,
    KvDirtyCoverage = 0x04,  // coverage and what is derived with it
    KvDirtyAll = 255,
};

// What a draw context tells its parent group; the group chains the records of its children in
// drawing order and writes the three per-pass regions.
struct KvGfxRenderInfo {
    explicit KvGfxRenderInfo(KvGfxDrawContext* owner) : context(owner) {}
    KvGfxRenderInfo(const KvGfxRenderInfo&) = delete;
    KvGfxRenderInfo& operator=(const KvGfxRenderInfo&) = delete;

    DWORD flags = 0;
    DWORD coverageKind = 0;  // 0: coverage hides what is behind; 1: it limits the group's coverage
    KvGfxRegion coverage;
    DWORD secondaryPassOn = 0;
    DWORD unclipped = 0;
    BYTE hasMargins = 0;
    LONG rightMargin = 0;
    LONG bottomMargin = 0;
    LONG leftMargin = 0;
    LONG topMargin = 0;
    DWORD dirtyMask = KvDirtyAll;
    BYTE visible = 0;
    KvRect bounds;
    KvGfxRenderInfo* next = nullptr;
    KvGfxRenderInfo* previous = nullptr;
    KvGfxDrawContext* context;
    KvGfxRegion drawRegion;
    KvGfxRegion primaryRegion;
    KvGfxRegion secondaryRegion;
};

class IKvGfxInvalidate : public virtual IKvUnknown {
public:
    // Local coordinates.
    virtual void InvalidatePoints(const KvFloatPoint* points, int count) = 0;
    virtual void InvalidateFloatRect(const KvFloatRect& r) = 0;
    virtual void InvalidateRect(const KvRect& r) = 0;
    // Device coordinates.
    virtual void InvalidateDevicePoints(const KvFloatPoint* points, int count) = 0;
    virtual void InvalidateDeviceFloatRect(const KvFloatRect& r) = 0;
    virtual void InvalidateDeviceRect(const KvRect& r) = 0;
    virtual void InvalidateRegion(const KvGfxRegion& region) = 0;

protected:
    ~IKvGfxInvalidate() = default;
};

class IKvGfxDrawContext : public virtual IKvGfxInvalidate {
public:
    virtual bool IsVisible() = 0;
    virtual void Show(bool invalidate) = 0;
    virtual void Hide(bool invalidate) = 0;
    virtual void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) = 0;
    virtual LONG GetZOrder() = 0;
    virtual void SetZOrder(SHORT z, bool invalidate) = 0;
    virtual void SetParent(IKvGfxDrawContextParent* parent) = 0;
    virtual KvInterfacePtr<IKvGfxDrawContextParent> GetParent() = 0;
    virtual void Close() = 0;
    virtual KvInterfacePtr<IKvGfxSession> GetOwner() = 0;
    virtual void MoveTo(const KvFloatPoint& offset) = 0;
    virtual void GetBounds(KvRect* out) = 0;
    virtual void PlaceBefore(IKvGfxDrawContext* sibling) = 0;
    virtual void PlaceAfter(IKvGfxDrawContext* sibling) = 0;
    virtual KvGfxRenderInfo* GetRenderInfo(DWORD needed) = 0;
    virtual KvGfxRenderInfo* RefreshRenderInfo(DWORD needed) = 0;
    virtual void ReleaseSurfaces(DWORD flags) = 0;
    virtual void SetDirty(DWORD bits) = 0;
    virtual void OffsetBy(const KvPoint& delta) = 0;
    virtual void TransformChanged(DWORD kind) = 0;
    virtual void Update(DWORD dirtyMask) = 0;

protected:
    ~IKvGfxDrawContext() = default;
};

class IKvGfxTransformOwner : public virtual IKvUnknown {
public:
    virtual KvMatrixList* GetWorldTransform() = 0;
    virtual KvMatrixList* GetDrawTransform() = 0;
    virtual KvTransform* GetLocalTransform() = 0;
    virtual void SetLocalTransform(const KvTransform& t) = 0;
    virtual void TransformChanged(DWORD kind) = 0;
    virtual void MoveTo(const KvFloatPoint& offset) = 0;
    virtual void GetPosition(KvFloatPoint* out) = 0;
    virtual void SetTransformListener(IKvGfxTransformListener* listener) = 0;
    virtual void RemoveTransformListener(IKvGfxTransformListener* listener) = 0;

protected:
    ~IKvGfxTransformOwner() = default;
};

class IKvGfxTransformListener : public virtual IKvUnknown {
public:
    virtual void OnTransformChanged(DWORD kind) = 0;

protected:
    ~IKvGfxTransformListener() = default;
};

// The services a group gives its children.
class IKvGfxDrawContextParent : public virtual IKvUnknown {
public:
    virtual void RemoveChild(IKvGfxDrawContext* child) = 0;
    virtual void ReinsertChild(IKvGfxDrawContext* child) = 0;
    virtual void MoveChildBefore(IKvGfxDrawContext* child, IKvGfxDrawContext* sibling) = 0;
    virtual void MoveChildAfter(IKvGfxDrawContext* child, IKvGfxDrawContext* sibling) = 0;
    virtual void ChildChanged(IKvGfxDrawContext* child) = 0;
    // Bit 0x01 of flags: invalidate although the child is hidden (it is leaving the area).
    virtual void InvalidateChildArea(const KvGfxRegion& region, IKvGfxDrawContext* child, DWORD flags) = 0;
    virtual void ChildNeedsRedraw(IKvGfxDrawContext* child, bool redrawNow) = 0;
    virtual bool GetVisibleRect(KvRect* out) = 0;

protected:
    ~IKvGfxDrawContextParent() = default;
};

class IKvGfxGetObjectSize;

class IKvGfxDrawContextGroup : public virtual IKvUnknown {
public:
    virtual KvPosition GetFirstChildPosition() = 0;
    virtual IKvGfxDrawContext* GetNextChild(KvPosition& pos) = 0;
    virtual IKvGfxDrawContext* GetChildAfter(IKvGfxDrawContext* child) = 0;
    virtual IKvGfxDrawContext* GetChildBefore(IKvGfxDrawContext* child) = 0;
    virtual void InsertChildLast(IKvGfxDrawContext* child) = 0;
    virtual void InsertChildFirst(IKvGfxDrawContext* child) = 0;
    virtual void RemoveChild(IKvGfxDrawContext* child) = 0;
    virtual void ReinsertChild(IKvGfxDrawContext* child) = 0;
    virtual void ReplaceChild(IKvGfxDrawContext* oldChild, IKvGfxDrawContext* newChild) = 0;
    virtual bool CreateChild(const GUID& classId, const GUID& iid, void** out) = 0;
    virtual bool CreateChildObject(const GUID& classId, IKvGfxDrawContext** out) = 0;
    virtual void Close() = 0;
    virtual void SetZOrder(SHORT z, bool invalidate) = 0;
    virtual void SetUpdateMode(LONG mode) = 0;
    virtual LONG GetUpdateMode() = 0;
    virtual void SetSizeSource(const KvInterfacePtr<IKvGfxGetObjectSize>& source) = 0;
    virtual void SetOpacity(BYTE opacity) = 0;
    virtual BYTE GetOpacity() = 0;
    virtual void RefreshBackingStore() = 0;
    virtual bool IsSurfaceCompatible(IKvGfxDrawContextGroup* other) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void SetAnimationMode() = 0;
    virtual void ClearAnimationMode() = 0;
    virtual void CreateDXSurface() = 0;
    virtual void ReleaseDXSurface() = 0;
    virtual void SetSurfaceOption(BYTE option) = 0;

protected:
    ~IKvGfxDrawContextGroup() = default;
};

class IKvGfxSurfaceOwner : public virtual IKvUnknown {
public:
    virtual KvInterfacePtr<IKvGfxSurface>& GetBackingSurface(KvInterfacePtr<IKvGfxSurface>& out) = 0;
    virtual KvInterfacePtr<IKvGfxSurface>& GetBackingTarget(KvInterfacePtr<IKvGfxSurface>& out) = 0;
    virtual KvInterfacePtr<IKvGfxSurface>& GetFastSurface(KvInterfacePtr<IKvGfxSurface>& out) = 0;
    virtual KvInterfacePtr<IKvGfxSurface>& GetFastTarget(KvInterfacePtr<IKvGfxSurface>& out) = 0;

protected:
    ~IKvGfxSurfaceOwner() = default;
};

class IKvGfxObjectSizeNotify : public virtual IKvUnknown {
public:
    virtual void ObjectSizeChanged(IKvGfxGetObjectSize* source) = 0;

protected:
    ~IKvGfxObjectSizeNotify() = default;
};

// An object whose rectangle a group's area follows (the offscreen group is one).
class IKvGfxGetObjectSize : public virtual IKvUnknown {
public:
    virtual const KvGfxObjectRect& GetObjectRect() = 0;
    virtual void AddSizeNotify(IKvGfxObjectSizeNotify* notify) = 0;
    virtual void RemoveSizeNotify(IKvGfxObjectSizeNotify* notify) = 0;

protected:
    ~IKvGfxGetObjectSize() = default;
};
