// The texture mapper: the map rasteriser plus the choice of texture, bump-map and alpha-mask
// renderer by processor, placement, opacity, filter, alpha planes and destination format.
#pragma once

#include "KvGfxLib2/KvGfxMapBase.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"

KV_DECLARE_GUID(IID_IKvGfxTextureMapper2);
KV_DECLARE_GUID(CLSID_KvGfxTextureMapper2);

enum : LONG {
    KvGfxEffectAlphaMask = 1,
    KvGfxEffectBumpMap = 2,
};

class IKvGfxTextureMapper2 : public virtual IKvGfxMapBase {
public:
    virtual KvGfxMapSpanRenderer GetSpanRenderer(LONG depth, const KvGfxSurfaceDib* textureAlpha,
                                                 const KvGfxSurfaceDib* destAlpha, BYTE both, BYTE transparency,
                                                 BYTE translationOnly, LONG filter) = 0;
    virtual KvGfxMapSpanRenderer GetEffectRenderer(KvGfxMapRenderContext* context, const LONG* request) = 0;

protected:
    ~IKvGfxTextureMapper2() = default;
};

class KvGfxTextureMapper2 : public KvGfxMapBase, public virtual IKvGfxTextureMapper2 {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    KvGfxMapSpanRenderer GetSpanRenderer(LONG depth, const KvGfxSurfaceDib* textureAlpha,
                                         const KvGfxSurfaceDib* destAlpha, BYTE both, BYTE transparency,
                                         BYTE translationOnly, LONG filter) override;
    KvGfxMapSpanRenderer GetEffectRenderer(KvGfxMapRenderContext* context, const LONG* request) override;
    void Render(KvGfxMapRenderContext* context, KvGfxMapSpanRenderer renderer, bool flag = false) override
    {
        KvGfxMapBase::Render(context, renderer, flag);
    }

    // The table index chosen for a processor directory (0 X87, 1 MMX, 2 3DNow, 3 SSE), or -1.
    static int GetSpanIndex(int directory, LONG depth, bool textureAlpha, bool destAlpha, bool both,
                            BYTE transparency, bool translationOnly, LONG filter);
    // The directory of the processor variant chosen now (KvGfxSpanVariant).
    static int CurrentDirectory();
    // The effect renderer's name for a request, or null; for tests and diagnostics.
    static const char* GetEffectName(const KvGfxMapRenderContext* context, LONG request);
};
