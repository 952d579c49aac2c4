// The alpha-effect brush: multiplies the destination's alpha plane by a mask, rectangle by
// rectangle for a translated map, or through the texture mapper for a transformed one.
#pragma once

#include "KvGfxLib2/KvGfxBrushMapBase.h"

class KvGfxFillAlphaEffect;

class KvGfxBrushAlphaEffect : public KvGfxBrushMapTexBase, public virtual IKvGfxBrushAlphaEffect {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override;
    bool Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag) override;

    KvGfxFillAlphaEffect* effectFill = nullptr;
};
