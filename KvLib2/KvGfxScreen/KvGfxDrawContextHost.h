// A draw context that draws nothing of its own: it places a hosted object in the tree and hands
// it drawing, bounds, surface release, transform changes and the filling of the render
// information. Queries neither the host nor the draw context answers go to the hosted object, so
// the pair looks like one object.
#pragma once

#include "KvGfxScreen/KvGfxDrawContext.h"

KV_DECLARE_GUID(IID_IKvGfxDrawContextHost);
KV_DECLARE_GUID(IID_IKvGfxHostedObject);

class IKvGfxHostedObject : public virtual IKvUnknown {
public:
    virtual void GetBounds(KvRect* out) = 0;
    virtual void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) = 0;
    // Fills the host's record: flags, coverage, margins.
    virtual void UpdateRenderInfo(KvGfxRenderInfo* record) = 0;
    virtual void Detach() = 0;
    virtual void ReleaseSurfaces(DWORD flags) = 0;
    virtual void TransformChanged(DWORD kind) = 0;

protected:
    ~IKvGfxHostedObject() = default;
};

class IKvGfxDrawContextHost : public virtual IKvGfxInvalidate {
public:
    virtual void SetHostedObject(IKvGfxHostedObject* object) = 0;
    virtual void RemoveHostedObject(IKvGfxHostedObject* object) = 0;
    virtual KvMatrixList* GetWorldTransform() = 0;
    virtual void GetOwner(KvInterfacePtr<IKvGfxSession>& out) = 0;
    virtual void Close() = 0;
    virtual void GetParent(KvInterfacePtr<IKvGfxDrawContextParent>& out) = 0;

protected:
    ~IKvGfxDrawContextHost() = default;
};

class KvGfxDrawContextHost : public KvGfxDrawContext, public virtual IKvGfxDrawContextHost {
public:
    KvGfxDrawContextHost(IKvGfxDrawContextParent* parent, IKvGfxSession* owner);
    // The registry's creator: the owner only; the parent comes with SetParent.
    explicit KvGfxDrawContextHost(IKvGfxSession* owner) : KvGfxDrawContextHost(nullptr, owner) {}
    ~KvGfxDrawContextHost() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGfxDrawContext
    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override;
    void Close() override;
    void GetBounds(KvRect* out) override;
    void ReleaseSurfaces(DWORD flags) override;
    void TransformChanged(DWORD kind) override;
    void Update(DWORD mask) override;
    using KvGfxDrawContext::GetOwner;
    using KvGfxDrawContext::GetParent;

    // IKvGfxDrawContextHost
    void SetHostedObject(IKvGfxHostedObject* object) override;
    void RemoveHostedObject(IKvGfxHostedObject* object) override;
    KvMatrixList* GetWorldTransform() override { return KvGfxDrawContext::GetWorldTransform(); }
    void GetOwner(KvInterfacePtr<IKvGfxSession>& out) override { out = m_owner; }
    void GetParent(KvInterfacePtr<IKvGfxDrawContextParent>& out) override { out = m_parent; }

    IKvGfxHostedObject* GetHostedObject() const { return m_hosted.Get(); }

private:
    KvInterfacePtr<IKvGfxHostedObject> m_hosted;
    BYTE m_inQuery;
};

// The class table's creator: the creation argument is the owner.
IKvUnknown* KvCreateDrawContextHost(LONG_PTR arg);
