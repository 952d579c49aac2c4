// The texture brush: locks texture, texture alpha, destination and destination alpha, and hands
// the render context to the texture mapper with the renderer it chooses.
#pragma once

#include "KvGfxLib2/KvGfxBrushMapBase.h"

class KvGfxFillTexture;

class KvGfxBrushTexture : public KvGfxBrushMapTexBase, public virtual IKvGfxBrushTexture {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override;
    void SetFilter(LONG value) override { filter = value; }
    bool Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag) override;

    KvGfxFillTexture* textureFill = nullptr;
    LONG filter = 0;  // 0 nearest, 1 bilinear
    KvGfxMapSpanRenderer lastRenderer = nullptr;  // for tests
};
