/*
 * Composes one effect over a headline into straight-alpha pixels, and makes an effect from the
 * catalogue's tables by its display name.
 */
#include "tools/effectrender/KvEffectRender.h"

#include <cstring>

#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSLayerMan.h"

std::vector<uint32_t> KvRenderEffectPixels(KvPSTransformedPolygonGroup* headline, KvPSTextEffect* prototype, LONG w,
                                           LONG h, COLORREF primary, COLORREF secondary)
{
    KvPSLayerMan man;
    man.SetKeepAspect(true);
    man.SetTextItem(headline);
    man.SetPrimaryColour(primary);
    man.SetSecondaryColour(secondary);
    man.SetSize(KvRect(0, 0, w, h));
    // The manager is handed a clone, so the caller's prototype can be used again for another
    // picture.
    man.SetEffect(prototype->Clone());
    man.Update();
    KvInterfacePtr<IKvGfxSurface> surface = man.GetSurface();
    if (!surface)
        return {};
    const KvRect r = *surface->GetRect();
    KvGfxSurfaceDibLock colour(surface, r, KvGfxAccess::ReadOnly);
    // Colour and alpha are read through two locks on the same surface: the DIB gives three bytes a
    // pixel, the draw target one.
    KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(surface.Get()), r, KvGfxAccess::ReadOnly);
    if (!colour.Get() || !alpha.Get())
        return {};
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const BYTE* p = colour.Get()->GetPixelAddress(r.left + x, r.top + y);  // blue, green, red
            const uint32_t a = *alpha.Get()->GetPixelAddress(r.left + x, r.top + y);
            // Alpha 0x80 with blue 0x10, green 0x20 and red 0x30 packs to 0x80302010.
            out[size_t(y) * size_t(w) + size_t(x)] = a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    return out;
}

std::unique_ptr<KvPSTextEffect> KvMakeCatalogueEffect(const char* name)
{
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i)
        for (const TextEffectCreator* create = TextEffectCategoryTables[i]; *create; ++create) {
            // The name is known only from a made effect, so candidates are created in table order
            // and dropped until one matches; the first of two equal names wins.
            std::unique_ptr<KvPSTextEffect> effect((*create)());
            if (effect && !std::strcmp(effect->GetDisplayName().GetText(), name))
                return effect;
        }
    return nullptr;
}
