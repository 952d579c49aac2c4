// The gradient mapper: the renderer chooser of the gradient fill (KvGfxFillGraduated), as the
// texture mapper is the texture fill's. The map rasteriser plus the gradient renderer table
// (KvGfxGradSpanTable, 144 renderers at opacity * 72 + shape * 8 + (destination alpha ? 4 : 0) +
// format).
#pragma once

#include "KvGfxLib2/KvGfxMapBase.h"
#include "KvGfxSpans/gradient/KvGfxGradientSpanTable.h"

KV_DECLARE_GUID(IID_IKvGfxGradientMapper);
KV_DECLARE_GUID(CLSID_KvGfxGradientMapper);

class IKvGfxGradientMapper : public virtual IKvGfxMapBase {
public:
    virtual KvGfxMapSpanRenderer GetSpanRenderer(LONG depth, LONG shape, bool destAlpha, bool constantOpacity) = 0;

protected:
    ~IKvGfxGradientMapper() = default;
};

class KvGfxGradientMapper : public KvGfxMapBase, public virtual IKvGfxGradientMapper {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    KvGfxMapSpanRenderer GetSpanRenderer(LONG depth, LONG shape, bool destAlpha, bool constantOpacity) override;
    void Render(KvGfxMapRenderContext* context, KvGfxMapSpanRenderer renderer, bool flag = false) override
    {
        KvGfxMapBase::Render(context, renderer, flag);
    }

    // The table index, or -1 for a depth without a column or a shape outside 0..8.
    static int GetSpanIndex(LONG depth, LONG shape, bool destAlpha, bool constantOpacity);
};
