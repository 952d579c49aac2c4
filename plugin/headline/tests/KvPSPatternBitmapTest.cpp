// The pattern loader: stretching and tiling by their fixed-point steps, 8-bit bytes as they lie,
// other depths turned to grey, inversion, the custom image with its folder and fall-back, and
// how a layer lays the patterns over its pixels.
#include <gtest/gtest.h>

#include "KvPSTestRegistry.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvText/KvDrawLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSObjects.h"
#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/headline/KvPSLayer.h"
#include "plugin/headline/KvPSLayerDescriptor.h"
#include "plugin/headline/KvPSPatternBitmap.h"
#include "platform/win32/KvWinResource.h"

namespace fs = std::filesystem;

namespace {

// A packed bottom-up DIB of the given depth; pixel(x, y) gives an index (8-bit) or a COLORREF.
template <class Pixel>
std::vector<BYTE> KvPSPackedDIB(LONG w, LONG h, int bits, Pixel pixel)
{
    const DWORD row = (DWORD)((w * bits / 8 + 3) & ~3);
    const DWORD colours = bits == 8 ? 256 : 0;
    std::vector<BYTE> data(40 + colours * 4 + row * (DWORD)h, 0);
    BITMAPINFOHEADER* hdr = reinterpret_cast<BITMAPINFOHEADER*>(data.data());
    hdr->biSize = 40;
    hdr->biWidth = w;
    hdr->biHeight = h;
    hdr->biPlanes = 1;
    hdr->biBitCount = (WORD)bits;
    hdr->biSizeImage = row * (DWORD)h;
    BYTE* table = data.data() + 40;
    for (DWORD i = 0; i < colours; ++i)
        table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = (BYTE)i;
    BYTE* bitsStart = table + colours * 4;
    for (LONG y = 0; y < h; ++y) {
        BYTE* r = bitsStart + (size_t)(h - 1 - y) * row;  // bottom-up
        for (LONG x = 0; x < w; ++x) {
            const DWORD v = pixel(x, y);
            if (bits == 8) {
                r[x] = (BYTE)v;
            } else {
                r[x * 3] = (BYTE)(v >> 16);
                r[x * 3 + 1] = (BYTE)(v >> 8);
                r[x * 3 + 2] = (BYTE)v;
            }
        }
    }
    return data;
}

BYTE KvPSCell(LONG x, LONG y)
{
    return (BYTE)((y * 100 + x) % 251);
}

const std::vector<BYTE>& KvPSPattern100()
{
    static const std::vector<BYTE> d = KvPSPackedDIB(100, 100, 8, [](LONG x, LONG y) { return KvPSCell(x, y); });
    return d;
}
const std::vector<BYTE>& KvPSColourPattern()
{
    // Red, white, black: 24-bit.
    static const std::vector<BYTE> d =
        KvPSPackedDIB(3, 1, 24, [](LONG x, LONG) { return x == 0 ? 0x0000FFu : (x == 1 ? 0xFFFFFFu : 0u); });
    return d;
}
const std::vector<BYTE>& KvPSFallback()
{
    static const std::vector<BYTE> d = KvPSPackedDIB(2, 2, 8, [](LONG, LONG) { return 77u; });
    return d;
}

const KvResourceEntry kResources[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(5001), LANG_ENGLISH_US, KvPSPattern100().data(), (DWORD)KvPSPattern100().size()},
    {RT_BITMAP, MAKEINTRESOURCEA(5002), LANG_ENGLISH_US, KvPSColourPattern().data(),
     (DWORD)KvPSColourPattern().size()},
    {RT_BITMAP, MAKEINTRESOURCEA(KvPSCustomImageId), LANG_ENGLISH_US, KvPSFallback().data(),
     (DWORD)KvPSFallback().size()},
    // Claims more rows than it holds: refused, not read past its end.
    {RT_BITMAP, MAKEINTRESOURCEA(5003), LANG_ENGLISH_US, KvPSPattern100().data(), 2000},
};
KvModuleResources g_resources(kResources);

struct KvPSFolderHost : KvPSTestHost {
    std::string folder;
    bool stretch = false;
    bool invert = false;
    bool GetCustomStretch() override { return stretch; }
    bool GetCustomInvert() override { return invert; }
    KvString GetCustomImageFolder() override { return KvString(folder.c_str()); }
};

struct KvPSPatternTest : ::testing::Test {
    KvPSPatternTest() : app(true)
    {
        KvPSRegisterDrawingLibraries(app);
        dir = fs::temp_directory_path() / ("kvpattern-" + std::to_string(getpid()));
        fs::create_directories(dir);
        host.folder = dir.string() + "/";
        KvPSSetHeadlineHost(&host);
    }
    ~KvPSPatternTest() override
    {
        KvPSSetHeadlineHost(nullptr);
        fs::remove_all(dir);
        app.Shutdown();
    }
    static void WriteBmp(const fs::path& path, const std::vector<BYTE>& packed)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        const DWORD size = 14 + (DWORD)packed.size();
        const DWORD offset = 14 + 40 + 1024;
        BYTE header[14] = {'B', 'M', (BYTE)size, (BYTE)(size >> 8), (BYTE)(size >> 16), (BYTE)(size >> 24), 0, 0, 0, 0,
                           (BYTE)offset, (BYTE)(offset >> 8), 0, 0};
        fwrite(header, 1, 14, f);
        fwrite(packed.data(), 1, packed.size(), f);
        fclose(f);
    }
    static std::vector<std::vector<BYTE>> Read(IKvGfxSurface* s)
    {
        const KvRect r = *s->GetRect();
        KvGfxSurfaceDibLock lock(s, r, KvGfxAccess::ReadOnly);
        std::vector<std::vector<BYTE>> rows;
        for (LONG y = r.top; y < r.bottom; ++y) {
            const BYTE* p = lock.Get()->GetPixelAddress(r.left, y);
            rows.emplace_back(p, p + r.Width());
        }
        return rows;
    }

    KvStandaloneApp app;
    fs::path dir;
    KvPSFolderHost host;
};

}  // namespace

TEST_F(KvPSPatternTest, StretchingStepsInSixteenSixteenFixedPoint)
{
    const KvRect r(-10, 5, 240, 55);  // 250 x 50
    KvInterfacePtr<IKvGfxSurface> s = KvPSLoadPatternBitmap(5001, true, &r, false);
    ASSERT_TRUE(s);
    auto rows = Read(s);
    const LONG stepX = (LONG)(100 * 65536.0 / 250), stepY = (LONG)(100 * 65536.0 / 50);
    for (LONG y = 0; y < 50; ++y)
        for (LONG x = 0; x < 250; ++x)
            ASSERT_EQ(rows[(size_t)y][(size_t)x], KvPSCell((LONG)(((int64_t)x * stepX) >> 16), (y * stepY) >> 16))
                << x << "," << y;
}

TEST_F(KvPSPatternTest, TilingRepeatsFromTheTopLeftAndCutsAtTheEdges)
{
    const KvRect r(0, 0, 250, 130);
    KvInterfacePtr<IKvGfxSurface> s = KvPSLoadPatternBitmap(5001, false, &r, false);
    ASSERT_TRUE(s);
    auto rows = Read(s);
    for (LONG y = 0; y < 130; ++y)
        for (LONG x = 0; x < 250; ++x)
            ASSERT_EQ(rows[(size_t)y][(size_t)x], KvPSCell(x % 100, y % 100)) << x << "," << y;
}

// A surface over part of the rectangle (what a blend pass clipped to the letters reads) holds
// what the whole surface holds there, stretched or tiled; it covers no more than the part.
TEST_F(KvPSPatternTest, APartOfTheRectangleHoldsWhatTheWholeHoldsThere)
{
    const KvRect r(-10, 5, 240, 255);  // 250 x 250: two and a half tiles each way
    const KvRect parts[] = {
        KvRect(-10, 5, 240, 255),   // the whole
        KvRect(97, 120, 205, 231),  // inside, past a tile's edge both ways
        KvRect(150, 200, 400, 300), // over the right and bottom edges: cut to r
        KvRect(-10, 254, 240, 255), // the last row
    };
    for (bool stretch : {true, false}) {
        const auto whole = Read(KvPSLoadPatternBitmap(5001, stretch, &r, false));
        for (const KvRect& part : parts) {
            SCOPED_TRACE(testing::Message() << (stretch ? "stretched " : "tiled ") << part.left << "," << part.top);
            KvInterfacePtr<IKvGfxSurface> s = KvPSLoadPatternBitmap(5001, stretch, &r, false, &part);
            ASSERT_TRUE(s);
            KvRect expected = part;
            expected.Intersect(r);
            EXPECT_EQ(*s->GetRect(), expected);
            const auto rows = Read(s);
            for (LONG y = expected.top; y < expected.bottom; ++y)
                for (LONG x = expected.left; x < expected.right; ++x)
                    ASSERT_EQ(rows[(size_t)(y - expected.top)][(size_t)(x - expected.left)],
                              whole[(size_t)(y - r.top)][(size_t)(x - r.left)])
                        << x << "," << y;
        }
    }
    const KvRect outside(300, 0, 310, 10);
    EXPECT_FALSE(KvPSLoadPatternBitmap(5001, true, &r, false, &outside));
}

TEST_F(KvPSPatternTest, EightBitInvertsOtherDepthsTurnGrey)
{
    const KvRect r(0, 0, 3, 1);
    auto inverted = Read(KvPSLoadPatternBitmap(5001, false, &r, true));
    EXPECT_EQ(inverted[0], (std::vector<BYTE>{(BYTE)(255 - KvPSCell(0, 0)), (BYTE)(255 - KvPSCell(1, 0)), (BYTE)(255 - KvPSCell(2, 0))}));
    // Red, white, black by their luminance, not their first three bytes; not inverted.
    for (bool invert : {false, true}) {
        KvInterfacePtr<IKvGfxSurface> s = KvPSLoadPatternBitmap(5002, false, &r, invert);
        ASSERT_TRUE(s);
        EXPECT_EQ(Read(s)[0], (std::vector<BYTE>{76, 255, 0}));
    }
}

TEST_F(KvPSPatternTest, MissingOrDamagedBitmapsGiveNothing)
{
    const KvRect r(0, 0, 10, 10);
    EXPECT_FALSE(KvPSLoadPatternBitmap(4999, true, &r, false));
    EXPECT_FALSE(KvPSLoadPatternBitmap(5003, true, &r, false));
    const KvRect empty(0, 0, 0, 10);
    EXPECT_FALSE(KvPSLoadPatternBitmap(5001, true, &empty, false));
    EXPECT_FALSE(KvPSLoadPatternResource(4999, true, &r));
}

TEST_F(KvPSPatternTest, CustomImageComesFromTextureBmpWithTheUsersStretch)
{
    const KvRect r(0, 0, 4, 2);
    // No file: the module's bitmap 1016.
    EXPECT_EQ(Read(KvPSLoadPatternBitmap(KvPSCustomImageId, true, &r, false))[0], (std::vector<BYTE>(4, 77)));
    // A 2 x 1 custom image {10, 20}: tiled unless "Custom Stretch" is on, whatever the caller asks.
    WriteBmp(dir / "Texture.bmp", KvPSPackedDIB(2, 1, 8, [](LONG x, LONG) { return x ? 20u : 10u; }));
    host.stretch = false;
    EXPECT_EQ(Read(KvPSLoadPatternBitmap(KvPSCustomImageId, true, &r, false))[0], (std::vector<BYTE>{10, 20, 10, 20}));
    host.stretch = true;
    EXPECT_EQ(Read(KvPSLoadPatternBitmap(KvPSCustomImageId, false, &r, false))[0], (std::vector<BYTE>{10, 10, 20, 20}));
    // A damaged file falls back to the resource.
    FILE* f = fopen((dir / "Texture.bmp").c_str(), "wb");
    fputs("BMnot really", f);
    fclose(f);
    EXPECT_EQ(Read(KvPSLoadPatternBitmap(KvPSCustomImageId, true, &r, false))[0], (std::vector<BYTE>(4, 77)));
}

// A host that names no folder for the custom image (the tools, and the layers without the
// application) draws the built-in bitmap: a "Texture.bmp" in the current folder is not read.
TEST_F(KvPSPatternTest, WithoutAFolderForTheCustomImageTheBuiltInBitmapIsDrawn)
{
    host.folder.clear();
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    WriteBmp(dir / "Texture.bmp", KvPSPackedDIB(1, 1, 8, [](LONG, LONG) { return 33u; }));
    const KvRect r(0, 0, 2, 1);
    EXPECT_EQ(Read(KvPSLoadPatternBitmap(KvPSCustomImageId, false, &r, false))[0], (std::vector<BYTE>(2, 77)));
    KvPSSetHeadlineHost(nullptr);
    EXPECT_EQ(Read(KvPSLoadPatternBitmap(KvPSCustomImageId, false, &r, false))[0], (std::vector<BYTE>(2, 77)));
    KvPSSetHeadlineHost(&host);
    fs::current_path(here);
}

TEST_F(KvPSPatternTest, ReliefShadesTheColourAndTheBlendPatternCutsTheAlpha)
{
    const KvRect r(0, 0, 20, 10);
    struct Case {
        LONG texture, blend;
        bool invertCustom;
        BYTE red, alpha;  // at (5, 5), where the tiled pattern holds KvPSCell(5, 5) = 3
    } cases[] = {
        {5001, 0, false, 255 + 3 - 128, 255},   // relief of depth 1.0 on full red
        {0, 5001, false, 255, (255 * 3) >> 8},  // the pattern multiplies the alpha
        {0, 0, false, 255, 255},
    };
    for (const Case& c : cases) {
        KvInterfacePtr<IKvGfxSurface> s = KvPSCreateSurface(r, 24, true);
        s->GetAlphaSurface()->FillRect(r, 0);
        KvPSLayerDescriptor d;
        d.SetBounds(r);
        d.SetTexture(c.texture, true, 10);
        d.SetBlend(c.blend, true, false);
        d.Render(s, 0x0000FF, 0, 1.0f, 1.0f, 1);
        KvGfxSurfaceDibLock colour(s, r, KvGfxAccess::ReadOnly);
        KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadOnly);
        EXPECT_EQ(colour.Get()->GetPixelAddress(5, 5)[2], c.red) << c.texture << " " << c.blend;
        EXPECT_EQ(*alpha.Get()->GetPixelAddress(5, 5), c.alpha) << c.texture << " " << c.blend;
    }
    // "Custom Invert" turns the custom image's relief inside out; the fall-back 1016 holds 77.
    host.invert = true;
    KvInterfacePtr<IKvGfxSurface> s = KvPSCreateSurface(r, 24, true);
    KvPSLayerDescriptor d;
    d.SetBounds(r);
    d.SetTexture(KvPSCustomImageId, true, 10);
    d.Render(s, 0x808080, 0, 1.0f, 1.0f, 1);
    KvGfxSurfaceDibLock colour(s, r, KvGfxAccess::ReadOnly);
    EXPECT_EQ(colour.Get()->GetPixelAddress(5, 5)[2], 128 - (77 - 128));
}

// A layer lays its relief and blend bitmaps out in its own pixels, whatever the scale at which
// the headline is drawn: tiled, pattern pixel (u, v) lands on layer pixel (u, v) from the
// surface's top-left corner; stretched, the whole bitmap spans the surface once by the loader's
// 16.16 steps. Scale 1 hides a pattern drawn through the scale a second time; 2.5 and 1.3 show it.
TEST_F(KvPSPatternTest, ALayersPatternsKeepTheirPixelSizeAtAnyScale)
{
    KvInterfacePtr<KvPSTransformedPolygonGroup> box = KvPSBoxHeadline(KvFloatRect(-30.0f, -8.0f, 30.0f, 8.0f));

    for (float scale : {1.0f, 2.5f, 1.3f}) {
        for (bool relief : {true, false}) {
            for (bool tile : {true, false}) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << (relief ? " relief" : " blend")
                                                << (tile ? " tiled" : " stretched"));
                KvPSLayerDescriptor d;
                d.SetFilled(true);
                if (relief)
                    d.SetTexture(5001, tile, 10);
                else
                    d.SetBlend(5001, tile, false);
                KvPSLayer layer;
                layer.SetSource(box);
                layer.SetDescriptor(&d);
                layer.SetPrimaryColour(0x808080);
                layer.SetScale(scale, scale);
                layer.Render();
                IKvGfxSurface* s = layer.GetSurface();
                ASSERT_TRUE(s);
                const KvRect r = *s->GetRect();
                const LONG stepX = (LONG)(100 * 65536.0 / r.Width()), stepY = (LONG)(100 * 65536.0 / r.Height());
                KvGfxSurfaceDibLock colour(s, r, KvGfxAccess::ReadOnly);
                KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(s), r, KvGfxAccess::ReadOnly);
                int wrong = 0;
                // Two pixels in from the edges, where the letter covers every pixel fully.
                for (LONG y = r.top + 2; y < r.bottom - 2; ++y)
                    for (LONG x = r.left + 2; x < r.right - 2; ++x) {
                        const LONG u = tile ? (x - r.left) % 100 : ((x - r.left) * stepX) >> 16;
                        const LONG v = tile ? (y - r.top) % 100 : ((y - r.top) * stepY) >> 16;
                        const BYTE cell = KvPSCell(u, v);
                        // Grey 128 shaded by depth 1.0 becomes the height itself.
                        const BYTE red = relief ? cell : 128;
                        const BYTE a = relief ? 255 : (BYTE)((255 * cell) >> 8);
                        const BYTE gotRed = colour.Get()->GetPixelAddress(x, y)[2];
                        const BYTE gotAlpha = *alpha.Get()->GetPixelAddress(x, y);
                        if (gotRed != red || gotAlpha != a) {
                            if (++wrong <= 3)
                                ADD_FAILURE() << "(" << x << ", " << y << ") red " << int(gotRed) << " alpha "
                                              << int(gotAlpha) << ", expected " << int(red) << " " << int(a);
                        }
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}
