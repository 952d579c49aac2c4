// A registry with the graphics, draw and text libraries and a started font engine, Liberation
// Sans loaded as a font, and helpers that read back and save composed surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvImage/KvReviewPng.h"
#include "KvText/KvTextFont.h"
#include "KvVector/KvVectorLibrary.h"
#include "KvText/tests/KvTextRegistry.h"
#include "plugin/headline/KvPSTextItem.h"

struct KvPSFontFixture : ::testing::Test {
    void SetUp() override
    {
        // The plug-in registers the vector library too: the letters' polygons come from it.
        KvAddTestLibrary(registry.app, GetVectorLibraryEntryPoint);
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

// A pixel over the preview's checkerboard (squares of 8, white and light grey) at `rgb`, as red,
// green, blue; x and y count from the picture's top-left.
inline void KvPSOverChecker(const KvPSPixel& p, LONG x, LONG y, uint8_t* rgb)
{
    const int bg = ((x / 8 + y / 8) & 1) ? 0xCC : 0xFF;
    auto mix = [&](int c) { return uint8_t((c * p.alpha + bg * (255 - p.alpha)) / 255); };
    rgb[0] = mix(p.colour & 0xFF);
    rgb[1] = mix((p.colour >> 8) & 0xFF);
    rgb[2] = mix((p.colour >> 16) & 0xFF);
}

// Where the tests' review pictures go: out/ of the source tree.
inline bool KvPSSaveReviewPng(const std::string& name, LONG width, LONG height, const std::vector<uint8_t>& rgb)
{
    return KvWriteReviewPng(std::string(KV_SOURCE_DIR) + "/out", name, width, height, rgb.data());
}

// Saves the surface over a checkerboard, as the preview shows it, to out/<name>.png.
inline bool KvPSSavePicture(IKvGfxSurface* surface, const std::string& name)
{
    const KvRect r = *surface->GetRect();
    const LONG w = r.Width(), h = r.Height();
    std::vector<uint8_t> rgb((size_t)(w * h) * 3);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            KvPSOverChecker(KvPSReadPixel(surface, r.left + x, r.top + y), x, y, &rgb[(size_t)(y * w + x) * 3]);
    return KvPSSaveReviewPng(name, w, h, rgb);
}
