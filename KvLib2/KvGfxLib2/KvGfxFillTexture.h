// The texture fill: paints a polygon with the pixels of another surface. Saves only the base
// block; the texture itself is not saved.
#pragma once

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

class KvGfxFillTexture : public KvGfxFill, public virtual IKvGfxFillTexture {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void CopyFrom(IKvGfxFill* source) override;
    KvInterfacePtr<IKvGfxFill> Clone() override;
    bool IsEqual(IKvGfxFill* other) override;
    KvInterfacePtr<IKvGfxBrush> CreateBrush() override { return CreateBrushOf(CLSID_KvGfxBrushTexture); }
    void SetSurface(const KvInterfacePtr<IKvGfxSurface>& value) override { surface = value; }

    KvInterfacePtr<IKvGfxSurface> surface;
};

// A copy of a fill's surface, or none.
KvInterfacePtr<IKvGfxSurface> KvGfxCloneSurface(const KvInterfacePtr<IKvGfxSurface>& surface);
