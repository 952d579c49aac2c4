// A draw context that holds other draw contexts: the child list in z-order, the parent services
// the children call, invalidation with occlusion by opaque children in front, the six update
// modes with layout and the occlusion pass, and the backing surfaces of modes 2 to 5. The screen
// and offscreen groups derive from it.
#pragma once

#include "KvGfxScreen/KvGfxDirtyRectSet.h"
#include "KvGfxScreen/KvGfxDrawContext.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvUtil2/KvList.h"

class KvGfxDrawContextGroup : public KvGfxDrawContext,
                              public virtual IKvGfxDrawContextParent,
                              public virtual IKvGfxDrawContextGroup,
                              public virtual IKvGfxSurfaceOwner,
                              public virtual IKvGfxObjectSizeNotify {
public:
    KvGfxDrawContextGroup(IKvGfxDrawContextParent* parent, IKvGfxSession* owner);
    ~KvGfxDrawContextGroup() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // The group's own operations after the draw-context ones.
    virtual void RefreshBackingSurface();
    virtual void DrawComposite(IKvGfxDrawTarget* target, const KvMatrixList* transform, KvGfxDrawParams& params);

    // IKvGfxDrawContext
    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override;
    void SetZOrder(SHORT z, bool invalidate) override { KvGfxDrawContext::SetZOrder(z, invalidate); }
    void Close() override;
    void InvalidateRegion(const KvGfxRegion& region) override;
    void GetBounds(KvRect* out) override;
    void ReleaseSurfaces(DWORD flags) override;
    void OffsetBy(const KvPoint& delta) override;
    void TransformChanged(DWORD kind) override;
    void Update(DWORD dirty) override;

    // IKvGfxTransformOwner
    KvMatrixList* GetDrawTransform() override;
    void SetLocalTransform(const KvTransform& t) override;

    // IKvGfxDrawContextParent
    void RemoveChild(IKvGfxDrawContext* child) override;
    void ReinsertChild(IKvGfxDrawContext* child) override;
    void MoveChildBefore(IKvGfxDrawContext* child, IKvGfxDrawContext* sibling) override;
    void MoveChildAfter(IKvGfxDrawContext* child, IKvGfxDrawContext* sibling) override;
    void ChildChanged(IKvGfxDrawContext* child) override;
    void InvalidateChildArea(const KvGfxRegion& region, IKvGfxDrawContext* child, DWORD flags) override;
    void ChildNeedsRedraw(IKvGfxDrawContext* child, bool redrawNow) override;
    bool GetVisibleRect(KvRect* out) override;

    // IKvGfxDrawContextGroup
    KvPosition GetFirstChildPosition() override { return m_children.GetHeadPosition(); }
    IKvGfxDrawContext* GetNextChild(KvPosition& pos) override { return m_children.GetNext(pos); }
    IKvGfxDrawContext* GetChildAfter(IKvGfxDrawContext* child) override;
    IKvGfxDrawContext* GetChildBefore(IKvGfxDrawContext* child) override;
    void InsertChildLast(IKvGfxDrawContext* child) override;
    void InsertChildFirst(IKvGfxDrawContext* child) override;
    void ReplaceChild(IKvGfxDrawContext* oldChild, IKvGfxDrawContext* newChild) override;
    bool CreateChild(const GUID& classId, const GUID& iid, void** out) override;
    bool CreateChildObject(const GUID& classId, IKvGfxDrawContext** out) override;
    void SetUpdateMode(LONG mode) override;
    LONG GetUpdateMode() override { return m_updateMode; }
    void SetSizeSource(const KvInterfacePtr<IKvGfxGetObjectSize>& source) override;
    void SetOpacity(BYTE opacity) override;
    BYTE GetOpacity() override { return m_opacity; }
    void RefreshBackingStore() override;
    bool IsSurfaceCompatible(IKvGfxDrawContextGroup* other) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetAnimationMode() override {}
    void ClearAnimationMode() override;
    void CreateDXSurface() override;
    void ReleaseDXSurface() override;
    void SetSurfaceOption(BYTE option) override;

    // IKvGfxSurfaceOwner
    KvInterfacePtr<IKvGfxSurface>& GetBackingSurface(KvInterfacePtr<IKvGfxSurface>& out) override;
    KvInterfacePtr<IKvGfxSurface>& GetBackingTarget(KvInterfacePtr<IKvGfxSurface>& out) override;
    KvInterfacePtr<IKvGfxSurface>& GetFastSurface(KvInterfacePtr<IKvGfxSurface>& out) override;
    KvInterfacePtr<IKvGfxSurface>& GetFastTarget(KvInterfacePtr<IKvGfxSurface>& out) override;

    // IKvGfxObjectSizeNotify
    void ObjectSizeChanged(IKvGfxGetObjectSize* source) override;

    // Layout, recomputed lazily.
    const KvRect& GetLayoutBounds();
    const KvRect& GetClipRect();
    const KvPoint& GetDeviceOrigin() const { return m_deviceOrigin; }
    LONG GetChildCount() const { return m_children.GetCount(); }
    LONG GetUpdateNesting() const { return m_updateNesting; }
    LONG GetAnimationCount() const { return m_animationCount; }
    DWORD GetGroupFlags() const { return m_groupFlags; }
    const KvGfxDirtyRectSet& GetUpdateSet() const { return m_updateSet; }
    KvGfxDirtyRectSet& UpdateSet() { return m_updateSet; }
    bool IsLayoutDirty() const { return m_layoutDirty != 0; }
    bool IsSurfaceRefreshPending() const { return m_surfaceRefresh != 0; }
    void SetSurfaceRefresh() { m_surfaceRefresh = 1; }

    // The nearest ancestor that is a group; empty when there is none.
    KvInterfacePtr<IKvGfxDrawContextGroup> FindParentGroup();

    // Group flags (recomputed by every Update).
    enum : DWORD {
        kGroupNotOpaque = 0x01,   // some visible child lacks render flag 0x02
        kGroupDrawsDirect = 0x02, // animated and may draw directly
        kGroupHasMargins = 0x04,  // some visible child has margins
    };

protected:
    bool IsTransformedMode() const { return m_updateMode == 4 || m_updateMode == 5; }
    bool IsCachedMode() const { return m_updateMode == 2 || m_updateMode == 3; }
    bool IsClippedMode() const { return m_updateMode == 1 || m_updateMode == 3 || m_updateMode == 5; }
    bool HasSurfaceMode() const { return m_updateMode >= 2 && m_updateMode <= 5; }

    KvInterfacePtr<IKvGfxDrawContextGroup> GroupInterface() { return KvInterfacePtr<IKvGfxDrawContextGroup>(this, true); }
    void RelinkRenderInfo();
    void RecomputeLayout();
    void UpdateOrigin();
    KvPoint ComputeDeviceOrigin();
    KvPosition FindChild(IKvGfxDrawContext* child, bool fromTail) const;
    void InvalidateParentArea(const KvRect& r);

    // The occlusion pass and the drawing of the children.
    void AssignRedrawRegions(const KvGfxRegion& area, const KvGfxRegion* primary, const KvGfxRegion* secondary);
    void AssignChildRegions(KvGfxRenderInfo* record, const KvGfxRegion& area, bool first,
                            const KvGfxRegion* primary, const KvGfxRegion* secondary);
    void DrawChildren(IKvGfxDrawTarget* target, const KvGfxRegion& clip);
    void ClearAlpha(IKvGfxDrawTarget* target, const KvGfxRegion& region);
    void FillShapeAlpha(const KvGfxRegion& clip);

    // Backing surfaces (modes 2 to 5).
    void UpdateOffscreenCopy(const KvGfxRegion& region, bool exact);
    void UpdateTransformedSurface();
    void UpdateFastSurface(const KvGfxRegion* limit);
    void CopyFromAncestorSurface(const KvGfxRegion& region, IKvGfxDrawTarget* target);

    KvList<IKvGfxDrawContext*> m_children;  // descending z-order, first to last; one reference each
    LONG m_updateMode;
    KvInterfacePtr<IKvGfxGetObjectSize> m_sizeSource;
    BYTE m_layoutDirty;
    BYTE m_originDirty;
    BYTE m_surfaceRefresh;
    KvPoint m_deviceOrigin;
    KvInterfacePtr<IKvGfxSurface> m_backingSurface;
    KvMatrixList* m_surfaceTransform;
    KvGfxDirtyRectSet m_updateSet;
    BYTE m_opacity;
    KvRect m_clipRect;
    KvRect m_layoutBounds;
    BYTE m_relinkPending;
    LONG m_updateNesting;
    DWORD m_groupFlags;
    KvInterfacePtr<IKvGfxSurface> m_fastSurface;
    KvGfxRegion m_fastPending;
    LONG m_animationCount;
    BYTE m_surfaceOption;
    // Scratch regions of the invalidation, occlusion and drawing passes, kept so that the passes
    // reuse their band storage.
    KvGfxRegion m_work[15];
    KvGfxObjectRect m_objectRect;
    KvMatrixList m_compositeTransform;
    BYTE m_destroying;
};

// The record's context seen as a group, or null when it is another kind.
KvGfxDrawContextGroup* KvGfxAsGroup(IKvGfxDrawContext* context);
