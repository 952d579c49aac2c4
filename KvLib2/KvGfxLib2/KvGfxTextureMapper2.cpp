#include "KvGfxLib2/KvGfxTextureMapper2.h"

#include "KvGfxSpans/core/KvGfxSpanCpu.h"

bool KvGfxTextureMapper2::QueryInterface(const GUID& iid, void** out)
{
    // Callers reach Render through the IKvGfxMapBase part of this pointer, not by query.
    if (KvAnswerInterface<IKvGfxTextureMapper2>(this, iid, IID_IKvGfxTextureMapper2, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

int KvGfxTextureMapper2::CurrentDirectory() { return KvGfxTexSpanDirectory(KvGfxSpanVariant()); }

int KvGfxTextureMapper2::GetSpanIndex(int directory, LONG depth, bool textureAlpha, bool destAlpha, bool both,
                                      BYTE transparency, bool translationOnly, LONG filter)
{
    return KvGfxTexSpanSlot(directory, KvGfxTexSpanKindOf(translationOnly, transparency != 0, filter),
                            KvGfxTexSpanModeOf(textureAlpha, destAlpha, both), KvGfxGetFormatIndex(depth));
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

// The bump renderer's format column. A 16-bit destination is shaded as 5-6-5 only when its green
// field is 0x7E0 and as 5-5-5 with any other masks, whatever depth the format itself reports.
int BumpFormatIndex(const KvGfxPixelFormat& format)
{
    switch (format.bitsPerPixel) {
    case 16: return format.greenMask == 0x7E0 ? Format565 : Format555;
    case 24: return Format24;
    case 32: return Format32;
    default: return -1;
    }
}

// The slot of the effect table the request reads: the alpha mask by processor directory, the
// bump map by the destination's format column.
int EffectSlot(const KvGfxMapRenderContext* context, LONG request)
{
    if (request == KvGfxEffectAlphaMask)
        return KvGfxMaskSpanSlot(KvGfxTextureMapper2::CurrentDirectory());
    if (request == KvGfxEffectBumpMap && context && context->dest)
        return KvGfxBumpSpanSlot(BumpFormatIndex(context->dest->format));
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
