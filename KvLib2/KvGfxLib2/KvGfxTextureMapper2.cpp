#include "KvGfxLib2/KvGfxTextureMapper2.h"

#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"

bool KvGfxTextureMapper2::QueryInterface(const GUID& iid, void** out)
{
    // Callers reach Render through the IKvGfxMapBase part of this pointer, not by query.
    if (KvAnswerInterface<IKvGfxTextureMapper2>(this, iid, IID_IKvGfxTextureMapper2, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

int KvGfxTextureMapper2::CurrentDirectory()
{
    switch (KvGfxChooseCpuVariant()) {
    case KvGfxCpuSSE: return 3;
    case KvGfxCpu3DNow: return 2;
    case KvGfxCpuMMX: return 1;
    default: return 0;
    }
}

int KvGfxTextureMapper2::GetSpanIndex(int directory, LONG depth, bool textureAlpha, bool destAlpha, bool both,
                                      BYTE transparency, bool translationOnly, LONG filter)
{
    if (directory < 0 || directory > 3)
        return -1;
    // Translation wins over opacity, and opacity over the filter.
    int slot;
    if (translationOnly)
        slot = transparency ? KvGfxTexSpanTranslateOpacity : KvGfxTexSpanTranslate;
    else if (transparency)
        slot = KvGfxTexSpanNearestOpacity;
    else if (filter == 0)
        slot = KvGfxTexSpanNearest;
    else if (filter == 1)
        slot = KvGfxTexSpanBilinear;
    else
        return -1;
    const int mode = destAlpha ? (textureAlpha ? (both ? 4 : 3) : 2) : (textureAlpha ? 1 : 0);
    const int format = depth == 15 ? 0 : depth == 16 ? 1 : depth == 24 ? 2 : depth == 32 ? 3 : -1;
    if (format < 0)
        return -1;
    return KvGfxTexSpanCpuTable[directory][slot] * KvGfxTexSpanSubTableSize + mode * 4 + format;
}

KvGfxMapSpanRenderer KvGfxTextureMapper2::GetSpanRenderer(LONG depth, const KvGfxSurfaceDib* textureAlpha,
                                                          const KvGfxSurfaceDib* destAlpha, BYTE both,
                                                          BYTE transparency, BYTE translationOnly, LONG filter)
{
    const int index = GetSpanIndex(CurrentDirectory(), depth, textureAlpha != nullptr, destAlpha != nullptr, both != 0,
                                   transparency, translationOnly != 0, filter);
    return index < 0 ? nullptr : KvGfxTexSpanTable[index];
}

namespace {

int EffectSlot(const KvGfxMapRenderContext* context, LONG request)
{
    if (request == KvGfxEffectAlphaMask)
        return KvGfxTextureMapper2::CurrentDirectory();
    if (request == KvGfxEffectBumpMap && context && context->dest) {
        const KvGfxPixelFormat& f = context->dest->format;
        switch (f.bitsPerPixel) {
        case 16: return f.greenMask == 0x7E0 ? 1 : 0;
        case 24: return 2;
        case 32: return 3;
        default: return -1;
        }
    }
    return -1;
}

}  // namespace

KvGfxMapSpanRenderer KvGfxTextureMapper2::GetEffectRenderer(KvGfxMapRenderContext* context, const LONG* request)
{
    const LONG r = request ? *request : 0;
    const int slot = EffectSlot(context, r);
    if (slot < 0)
        return nullptr;
    return r == KvGfxEffectAlphaMask ? KvGfxMaskSpanTable[slot] : KvGfxBumpSpanTable[slot];
}

const char* KvGfxTextureMapper2::GetEffectName(const KvGfxMapRenderContext* context, LONG request)
{
    const int slot = EffectSlot(context, request);
    if (slot < 0)
        return nullptr;
    return request == KvGfxEffectAlphaMask ? KvGfxMaskSpanNames[slot] : KvGfxBumpSpanNames[slot];
}
