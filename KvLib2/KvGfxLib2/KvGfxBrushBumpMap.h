// The bump-map brush: shades whole clip rectangles directly for a translated map, or fills the
// polygon through the texture mapper with a bump renderer for a transformed one.
#pragma once

#include "KvGfxLib2/KvGfxBrushMapBase.h"

class KvGfxFillBumpMap;

class KvGfxBrushBumpMap : public KvGfxBrushMapTexBase, public virtual IKvGfxBrushBumpMap {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override;
    bool Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag) override;

    KvGfxFillBumpMap* bumpFill = nullptr;

private:
    float m_strength = 0.0f;
};
