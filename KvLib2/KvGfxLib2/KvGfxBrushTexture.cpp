/*
 * Paints a texture fill. The base class places the map and calls Render, which locks the texture
 * over mapRect and the target over the clip's bounds, fills the shared context and passes it to
 * the mapper with the span renderer the mapper picks. The locks are locals, so the pixel pointers
 * in the context are meant for that one call.
 */
#include "KvGfxLib2/KvGfxBrushTexture.h"

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillTexture.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"

bool KvGfxBrushTexture::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushTexture>(this, iid, IID_IKvGfxBrushTexture, out))
        return true;
    return KvGfxBrushMapBase::QueryInterface(iid, out);
}

void KvGfxBrushTexture::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    textureFill = dynamic_cast<KvGfxFillTexture*>(fill.Get());
}

bool KvGfxBrushTexture::Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag)
{
    lastRenderer = nullptr;
    // Having no surface, target or mapper counts as failure here, with lastRenderer already
    // cleared.
    if (!textureFill || !textureFill->surface || !target || !mapper)
        return false;
    const KvRect lockRect = LockRect(params);
    IKvGfxSurface* texture = textureFill->surface;
    bool flag = false;
    if (params)
        params->QueryAlphaLock(&flag);
    KvGfxSurfaceDibLock textureLock(texture, mapRect, KvGfxAccess::ReadOnly);
    KvInterfacePtr<IKvAlphaSurface> texturePlane = texture->GetAlphaSurface();
    KvGfxSurfaceLock textureAlphaLock;
    if (texturePlane)
        textureAlphaLock.Lock(texturePlane, mapRect, {.access = KvGfxAccess::ReadOnly, .alphaQueryFlag = flag});
    KvGfxSurfaceDibLock destLock(target, lockRect, KvGfxAccess::ReadWrite);
    KvInterfacePtr<IKvAlphaSurface> destPlane = target->GetAlphaSurface();
    KvGfxSurfaceLock destAlphaLock;
    if (destPlane)
        destAlphaLock.Lock(destPlane, lockRect, {.access = KvGfxAccess::ReadWrite, .alphaQueryFlag = flag});

    context.texture = textureLock.Get();
    context.textureAlpha = textureAlphaLock.Get();
    context.dest = destLock.Get();
    context.destAlpha = destAlphaLock.Get();
    // The alpha entries may be null and take part in choosing the renderer, but neither pixel
    // surface can be done without.
    if (!context.dest || !context.texture)
        return false;
    context.drawParams = params;
    BYTE transparency = BYTE(255 - textureFill->opacity);
    const LONG o = params ? params->opacity : 255;
    // The draw opacity is combined with the fill's opacity, not with its complement, hence the
    // double subtraction: opacity 200 is held as 55, and 255 - 55 gives the 200 back. A draw
    // opacity of 255 leaves the 55 alone.
    if (o != 255)
        transparency = BYTE(255 - EffectiveOpacity(BYTE(255 - transparency), o));
    context.transparency = transparency;
    context.renderFlag = rendererFlag;
    // This relies on the points the base class has just placed; a plain translation lets the
    // mapper choose a renderer for that case.
    const bool translationOnly = points.Classify() == KvGfxMapTranslate;
    lastRenderer = mapper->GetSpanRenderer(context.dest->format.GetBitDepth(), context.textureAlpha,
                                           context.destAlpha, 0, transparency, translationOnly, filter);
    mapper->Render(&context, lastRenderer, false);
    return true;
}
