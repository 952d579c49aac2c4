// A registry with the graphics, draw and text libraries and a started font engine, Liberation
// Sans loaded as a font, and helpers that read back and save composed surfaces.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/tests/KvTestPng.h"
#include "KvText/KvTextFont.h"
#include "KvVector/KvVectorLibrary.h"
#include "KvText/tests/KvTextRegistry.h"
#include "plugin/headline/KvPSTextItem.h"

struct KvPSFontFixture : ::testing::Test {
    void SetUp() override
    {
        // The plug-in registers the vector library too: the letters' polygons come from it. The
        // module keeps the library's first reference; later calls hand out one each.
        static int handedOut = 0;
        IKvLibraryEntryPoint* vector = GetVectorLibraryEntryPoint();
        registry.app.AddLibrary(vector);
        if (handedOut++)
            vector->Release();
        if (!KvFileExists(kLiberationSans))
            GTEST_SKIP() << kLiberationSans << " is missing: run tools/setup.sh";
        SHORT option = 0;
        font.Attach(KvTextFont::CreateFromFile(registry.draw, kLiberationSans.c_str(), &option, false));
        ASSERT_TRUE(font);
    }
    // A text item with the font, holding the text.
    KvInterfacePtr<KvPSTextItem> MakeItem(const char16_t* text)
    {
        KvInterfacePtr<KvPSTextItem> item(new KvPSTextItem);
        item->SetFont(font);
        item->SetText(text);
        return item;
    }

    KvTextRegistry registry;
    KvInterfacePtr<IKvTextFont> font;
};

// Colour and alpha of one pixel of a surface with an alpha plane (colour as 0x00BBGGRR).
struct KvPSPixel {
    COLORREF colour;
    BYTE alpha;
};

inline KvPSPixel KvPSReadPixel(IKvGfxSurface* surface, LONG x, LONG y)
{
    const KvRect r = *surface->GetRect();
    KvGfxSurfaceDibLock colour(surface, r, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(surface), r, KvGfxAccess::ReadOnly);
    const BYTE* p = colour.Get()->GetPixelAddress(x, y);
    return KvPSPixel{(COLORREF)(p[2] | (p[1] << 8) | (p[0] << 16)), *alpha.Get()->GetPixelAddress(x, y)};
}

// Saves the surface over a checkerboard, as the preview shows it, to out/<name>.png.
inline bool KvPSSavePicture(IKvGfxSurface* surface, const std::string& name)
{
    const KvRect r = *surface->GetRect();
    const LONG w = r.Width(), h = r.Height();
    std::vector<DWORD> pixels((size_t)(w * h));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            KvPSPixel p = KvPSReadPixel(surface, r.left + x, r.top + y);
            const int bg = ((x / 8 + y / 8) & 1) ? 0xCC : 0xFF;
            auto mix = [&](int c) { return (c * p.alpha + bg * (255 - p.alpha)) / 255; };
            const int red = mix(p.colour & 0xFF), green = mix((p.colour >> 8) & 0xFF), blue = mix((p.colour >> 16) & 0xFF);
            pixels[(size_t)(y * w + x)] = (DWORD)(blue | (green << 8) | (red << 16));
        }
    return KvTestWritePng((std::string(name) + ".png").c_str(), pixels.data(), w, h);
}
