// One tile of the final render: host bytes into the tile and back, the composed image over it,
// and the mask's weighting of the composed image.
#include "plugin/app/KvPSHostTile.h"

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class KvPSHostTileTest : public testing::Test {
protected:
    void SetUp() override
    {
        IKvLibraryEntryPoint* graphics = KvGfxLibrary();
        app.AddLibrary(graphics);
    }

    // A composed image over the area: pure blue (COLORREF 0xFF0000) with one alpha per column.
    KvInterfacePtr<IKvGfxSurface> Image(const KvRect& area, const std::vector<BYTE>& alphas)
    {
        KvInterfacePtr<IKvGfxSurface> image = KvPSCreateTileSurface(area);
        EXPECT_TRUE(image);
        image->FillRectSolid(area, 0xFF0000);
        KvGfxSurfaceLock lock(image->GetAlphaSurface().Get(), area, KvGfxAccess::ReadWrite);
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                *lock.Get()->GetPixelAddress(x, y) = alphas[(size_t)(x - area.left)];
        return image;
    }

    // Host bytes of one row: grey 100 with transparency 200 when four planes are given.
    KvPSPixelBuffer Buffer(std::vector<BYTE>& bytes, LONG width, LONG format)
    {
        KvPSPixelBuffer b;
        b.bytesPerPixel = format >= KvPSPixelBuffer::HostRGBA ? 4 : 3;
        bytes.assign((size_t)width * b.bytesPerPixel, 100);
        if (b.bytesPerPixel == 4)
            for (LONG x = 0; x < width; ++x)
                bytes[(size_t)x * 4 + 3] = 200;
        b.data = bytes.data();
        b.width = width;
        b.height = 1;
        b.rowBytes = (LONG)bytes.size();
        b.format = format;
        return b;
    }

    KvStandaloneApp app{true};
};

// Pixels run red, green, blue in the host's bytes; the tile keeps blue first like every DIB.
TEST_F(KvPSHostTileTest, HostBytesGoThroughTheTileUnchangedWhereNothingIsDrawn)
{
    const KvRect area(5, 7, 8, 8);
    for (LONG format : {KvPSPixelBuffer::HostRGB, KvPSPixelBuffer::ImageRGBA}) {
        std::vector<BYTE> bytes;
        KvPSPixelBuffer b = Buffer(bytes, 3, format);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (BYTE)(i * 17);
        const std::vector<BYTE> before = bytes;
        KvInterfacePtr<IKvGfxSurface> tile = KvPSCreateTileSurface(area);
        ASSERT_TRUE(tile);
        KvPSLoadTile(tile.Get(), b, area);
        {
            KvGfxSurfaceDibLock lock(tile.Get(), area, KvGfxAccess::ReadOnly);
            const BYTE* first = lock.Get()->GetPixelAddress(5, 7);
            EXPECT_EQ(first[0], before[2]) << format;
            EXPECT_EQ(first[2], before[0]) << format;
        }
        std::fill(bytes.begin(), bytes.end(), 0);
        KvPSStoreTile(tile.Get(), b, area);
        EXPECT_EQ(bytes, before) << format;
    }
}

TEST_F(KvPSHostTileTest, TheComposedImageCoversByItsAlphaAndTheTransparencyPlaneCombines)
{
    const KvRect area(0, 0, 3, 1);
    KvInterfacePtr<IKvGfxSurface> image = Image(area, {0, 128, 255});
    for (LONG format : {KvPSPixelBuffer::HostRGB, KvPSPixelBuffer::HostRGBA}) {
        std::vector<BYTE> bytes;
        KvPSPixelBuffer b = Buffer(bytes, 3, format);
        KvInterfacePtr<IKvGfxSurface> tile = KvPSCreateTileSurface(area);
        KvPSLoadTile(tile.Get(), b, area);
        KvPSComposeOnto(image.Get(), tile.Get(), area);
        KvPSStoreTile(tile.Get(), b, area);
        const LONG n = b.bytesPerPixel;
        // No text: the source stays, transparency included.
        EXPECT_EQ(bytes[0], 100);
        EXPECT_EQ(bytes[2], 100);
        // Opaque text: the text's colour; the plane becomes opaque.
        EXPECT_EQ(bytes[2 * n + 0], 0);
        EXPECT_EQ(bytes[2 * n + 2], 255);
        // Half-covered: between the two.
        EXPECT_GT(bytes[n + 2], 100);
        EXPECT_LT(bytes[n + 2], 255);
        if (n == 4) {
            EXPECT_EQ(bytes[3], 200);
            EXPECT_EQ(bytes[11], 255);
            EXPECT_GT(bytes[7], 200);
        }
    }
}

TEST_F(KvPSHostTileTest, TheMaskWeightsTheImagesAlpha)
{
    const KvRect area(0, 0, 4, 1);
    KvInterfacePtr<IKvGfxSurface> image = Image(area, {255, 255, 255, 0});
    std::vector<BYTE> maskBytes = {0, 255, 128, 255};
    KvPSPixelBuffer mask;
    mask.data = maskBytes.data();
    mask.width = 4;
    mask.height = 1;
    mask.bytesPerPixel = 1;
    mask.rowBytes = 4;
    mask.format = KvPSPixelBuffer::Mask;
    KvInterfacePtr<IKvGfxSurface> masked = KvPSMaskedCopy(image.Get(), mask, area);
    ASSERT_TRUE(masked);
    IKvAlphaSurface* alpha = masked->GetAlphaSurface().Get();
    EXPECT_EQ(alpha->GetValue(KvPoint(0, 0)), 0);
    EXPECT_EQ(alpha->GetValue(KvPoint(1, 0)), 254);  // (255 x 255) >> 8
    EXPECT_EQ(alpha->GetValue(KvPoint(2, 0)), 127);
    EXPECT_EQ(alpha->GetValue(KvPoint(3, 0)), 0);

    std::vector<BYTE> bytes;
    KvPSPixelBuffer b = Buffer(bytes, 4, KvPSPixelBuffer::HostRGBA);
    KvInterfacePtr<IKvGfxSurface> tile = KvPSCreateTileSurface(area);
    KvPSLoadTile(tile.Get(), b, area);
    KvPSComposeOnto(masked.Get(), tile.Get(), area);
    KvPSStoreTile(tile.Get(), b, area);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), (std::vector<BYTE>{100, 100, 100, 200}))
        << "mask 0 leaves the source";
    EXPECT_GE(bytes[4 + 2], 250) << "mask 255 gives (nearly) the full text colour";
    EXPECT_LE(bytes[4 + 0], 5);
}

TEST_F(KvPSHostTileTest, NoSurfaceWithoutTheGraphicsLibrary)
{
    KvStandaloneApp bare(true);  // the calling thread now reaches a registry without it
    EXPECT_FALSE(KvPSCreateTileSurface(KvRect(0, 0, 8, 8)));
    app.ThreadAttach();
}

}  // namespace
