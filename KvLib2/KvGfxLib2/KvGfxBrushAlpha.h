// The alpha brush: locks the destination's alpha plane and hands the polygon renderer one of
// its scan-line callbacks, which combine coverage with the alpha already there.
#pragma once

#include "KvGfxLib2/KvGfxBrush.h"
#include "KvGfxSpans/alpha/KvGfxAlphaSpan.h"

class KvGfxFillAlpha;

class KvGfxBrushAlpha : public KvGfxBrush, public virtual IKvGfxBrushAlpha {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override;
    bool FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag, const KvMatrixList* transform,
                     const KvGfxDrawParams* params, IKvAlphaSurface* mask, const KvPoint* maskOffset) override;
    bool FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                      const KvGfxDrawParams* params) override;

    // The callback for the bound fill's mode, or null.
    static KvGfxSpanCallback ChooseCallback(const KvGfxFillAlpha* fill, bool mmx);

    KvGfxAlphaSpanContext context;

private:
    KvGfxFillAlpha* m_alphaFill = nullptr;
};
