// The bump-map fill: an 8-bit height surface and a strength that give painted pixels relief.
#pragma once

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

class KvGfxFillBumpMap : public KvGfxFill, public virtual IKvGfxFillBumpMap {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void CopyFrom(IKvGfxFill* source) override;
    KvInterfacePtr<IKvGfxFill> Clone() override;
    bool IsEqual(IKvGfxFill* other) override;
    KvInterfacePtr<IKvGfxBrush> CreateBrush() override { return CreateBrushOf(CLSID_KvGfxBrushBumpMap); }
    void SetSurface(const KvInterfacePtr<IKvGfxSurface>& value) override { surface = value; }
    void SetStrength(const float& value) override { strength = value; }

    KvInterfacePtr<IKvGfxSurface> surface;
    float strength = 0.0f;
};
