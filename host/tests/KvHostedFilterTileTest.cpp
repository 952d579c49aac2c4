// The tiled host loop, the host callbacks and the area reads, against the real host.
#include "KvHostedFilterSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the framework's tile loops and area reads against the real host and compares both sides:
// the buffers handed to the renderer, and the requests, progress calls and abort tests the host
// recorded. A typical test makes a pattern image whose bytes tell their position, builds a host on
// it, sets onStart to the call under test and starts everything with KvRunFilter. Results are read
// after the run from the filter's render list, the host's records and the image itself, into which
// the output is written. The last test needs no host, since it only describes an image in memory.
KvRect R(LONG l, LONG t, LONG r, LONG b) { return KvRect(l, t, r, b); }

bool SameRect(const KvRect& a, const KvRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Compares edges by name, so it does not matter in which order each rectangle type stores them.
bool SameHostRect(const Rect& a, const KvRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(KvHostedFilterTiles, TilesCoverTheFilterRectangleRowByRowAndAreCutAtItsEdges)
{
    struct Case {
        const char* name;
        VRect selection;  // top, left, bottom, right
        std::vector<KvRect> tiles;
    };
    // A width of 300 gives columns of 128, 128 and 44, and a height of 130 gives rows of 128 and
    // 2, hence six tiles. The offset case shows that the grid starts at the selection's corner:
    // from (7, 5), 128 by 128 pixels are one tile, where a grid from the image's origin would cut
    // them into four.
    const Case cases[] = {
        {"300 x 130 at the origin", {0, 0, 130, 300},
         {R(0, 0, 128, 128), R(128, 0, 256, 128), R(256, 0, 300, 128), R(0, 128, 128, 130),
          R(128, 128, 256, 130), R(256, 128, 300, 130)}},
        {"one exact tile, offset", {5, 7, 133, 135}, {R(7, 5, 135, 133)}},
        {"a single pixel", {9, 9, 10, 10}, {R(9, 9, 10, 10)}},
        {"empty", {20, 20, 20, 40}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = KvPatternImage(320, 160, 3);
        KvFilterHost host(image, nullptr, &c.selection);
        KvRecordingFilter filter;
        filter.onStart = [&] { filter.FilterImage(); };
        ASSERT_EQ(KvRunFilter(filter, host), noErr);

        // The loop below indexes the renders and progress calls by tile, so the counts have to
        // match before it starts.
        ASSERT_EQ(filter.renders.size(), c.tiles.size());
        int32 total = (int32)c.tiles.size();
        ASSERT_EQ(host.ProgressCalls().size(), c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const KvRenderCall& call = filter.renders[i];
            EXPECT_TRUE(SameRect(call.area, c.tiles[i])) << "tile " << i;
            EXPECT_EQ(call.in.width, c.tiles[i].Width());
            EXPECT_EQ(call.in.height, c.tiles[i].Height());
            EXPECT_EQ(call.out.width, c.tiles[i].Width());
            // The first number is the tile's index, not the count finished, so six tiles end with
            // (5, 6).
            EXPECT_EQ(host.ProgressCalls()[i], std::make_pair((int32)i, total));
            // The host was asked for exactly that tile in and out, at full rate, no mask.
            const KvHostRequest& req = host.Requests()[i];
            EXPECT_TRUE(SameHostRect(req.inRect, c.tiles[i]));
            EXPECT_TRUE(SameHostRect(req.outRect, c.tiles[i]));
            EXPECT_EQ(req.maskRect.right - req.maskRect.left, 0);
            // Rates are 16.16 fixed point, so 1 << 16 is one image pixel per sample. Planes count
            // from 0, so a highest plane of 2 means three planes.
            EXPECT_EQ(req.inputRate, 1 << 16);
            EXPECT_EQ(req.inHiPlane, 2);
        }
        // One call with 0 for the whole run, and it is made for the empty selection too, where no
        // tile follows.
        EXPECT_EQ(filter.beginRenders, std::vector<int32>{0});
    }
}

// The loop by rows asks the host for each row of tiles whole, its output and mask without its
// input, and hands out the tile loop's tiles: the same areas, progress and abort tests, each
// tile's output at its own place in the row, under a mask too.
TEST(KvHostedFilterTiles, RowsOfTilesAreAskedForWholeAndHandOutTheTileLoopsTiles)
{
    // 295 wide and 137 high: columns of 128, 128 and 39, rows of 128 and 9, so six tiles in two
    // rows.
    const VRect selection{3, 5, 140, 300};  // top, left, bottom, right
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "unmasked");
        KvHostMask mask;
        mask.width = 320;
        mask.height = 160;
        mask.bytes.assign((size_t)320 * 160, 200);
        // Two equal images, one for each loop: index 0 is the tile loop and index 1 the loop by
        // rows, in the arrays below as well.
        KvHostImage images[2] = {KvPatternImage(320, 160, 3), KvPatternImage(320, 160, 3)};
        std::vector<KvRect> areas[2];
        std::vector<std::pair<int32, int32>> progress[2];
        int aborts[2] = {0, 0};
        for (int byRows = 0; byRows < 2; ++byRows) {
            KvFilterHost host(images[byRows], masked ? &mask : nullptr, &selection);
            KvRecordingFilter filter;
            filter.onStart = [&] { byRows ? filter.FilterTileRows() : filter.FilterImage(); };
            // Each tile's output turned over, so that a tile written at the wrong place shows.
            filter.onRender = [](KvPSPixelBuffer*, KvPSPixelBuffer* out) {
                // Stops at width times bytesPerPixel, the tile's own part of the row. In the loop
                // by rows, the bytes after it belong to the next tile.
                for (LONG y = 0; y < out->height; ++y)
                    for (LONG x = 0; x < out->width * out->bytesPerPixel; ++x)
                        out->Row(y)[x] = (BYTE)(255 - out->Row(y)[x]);
            };
            ASSERT_EQ(KvRunFilter(filter, host), noErr);
            for (const KvRenderCall& call : filter.renders) {
                areas[byRows].push_back(call.area);
                EXPECT_EQ(call.masked, masked);
            }
            // Copied out because the host ends with this pass, while the comparison needs the
            // records of both.
            progress[byRows] = host.ProgressCalls();
            aborts[byRows] = host.AbortTests();
            if (!byRows)
                continue;
            // The last request stays in the record for the host's round of Continue.
            ASSERT_GE(host.Requests().size(), 2u);
            // The first row runs from 3 to 3 + 128 = 131, and the second is cut at the selection's
            // bottom, 140. Both span the full width, 300 - 5 = 295, which is also the mask's width
            // when there is one.
            const KvRect rows[] = {R(5, 3, 300, 131), R(5, 131, 300, 140)};
            for (size_t i = 0; i < 2; ++i) {
                const KvHostRequest& req = host.Requests()[i];
                EXPECT_TRUE(SameHostRect(req.outRect, rows[i])) << "row " << i;
                EXPECT_EQ(req.inRect.right - req.inRect.left, 0);
                EXPECT_EQ(req.outHiPlane, 2);
                EXPECT_EQ(req.maskRect.right - req.maskRect.left, masked ? 295 : 0);
            }
        }
        ASSERT_EQ(areas[0].size(), 6u);
        ASSERT_EQ(areas[1].size(), areas[0].size());
        for (size_t i = 0; i < areas[0].size(); ++i)
            EXPECT_TRUE(SameRect(areas[0][i], areas[1][i])) << "tile " << i;
        EXPECT_EQ(progress[0], progress[1]);
        EXPECT_EQ(aborts[0], aborts[1]);
        EXPECT_TRUE(images[0].pixels == images[1].pixels);
    }
}

TEST(KvHostedFilterTiles, BuffersCarryTheHostPixelsAndTheOutputStartsAsTheSource)
{
    KvHostImage image = KvPatternImage(200, 140, 3);
    // Top 3, left 10: the area of 190 by 137 makes four tiles. The checks below hold for the first
    // tile alone, whose corner is image pixel (10, 3), so the flag skips the others.
    VRect selection{3, 10, 140, 200};
    KvFilterHost host(image, nullptr, &selection);
    KvRecordingFilter filter;
    bool checked = false;
    filter.onStart = [&] { filter.FilterImage(); };
    filter.onRender = [&](KvPSPixelBuffer* in, KvPSPixelBuffer* out) {
        if (checked)
            return;
        checked = true;
        EXPECT_EQ(in->format, KvPSPixelBuffer::HostRGB);
        EXPECT_EQ(in->bytesPerPixel, 3);
        // Pixel (10 + 5, 3 + 2) of the image, in host order.
        const BYTE* p = in->Row(2) + 5 * 3;
        EXPECT_EQ(p[0], 15);
        EXPECT_EQ(p[1], 5);
        EXPECT_EQ(p[2], 15 ^ 5);
        // Compared before the renderer writes anything, so equal bytes mean the output was filled
        // from the source beforehand.
        EXPECT_EQ(0, memcmp(out->Row(2), in->Row(2), (size_t)in->width * 3));
        out->Row(0)[0] = 99;  // written back to image pixel (10, 3)
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    // Without this, the test would pass if the renderer were never called, since the other checks
    // sit inside it.
    EXPECT_TRUE(checked);
    // Byte 30 is the red of pixel 10 (10 * 3). Byte 31 is its green, still the row number 3, so
    // just the one byte changed.
    EXPECT_EQ(image.Row(3)[30], 99);
    EXPECT_EQ(image.Row(3)[31], 3);
}

TEST(KvHostedFilterTiles, AbortAfterATileEndsTheLoopWithCancel)
{
    KvHostImage image = KvPatternImage(300, 300, 3);  // 9 tiles
    KvFilterHost host(image);
    // The second abort test answers yes. Each tile is rendered before its test, so two tiles are
    // drawn although the run ends as cancelled.
    host.SetCancelAfter(2);
    KvRecordingFilter filter;
    filter.onStart = [&] { filter.FilterImage(); };
    EXPECT_EQ(KvRunFilter(filter, host), userCanceledErr);
    EXPECT_EQ(filter.renders.size(), 2u);
    EXPECT_EQ(host.AbortTests(), 2);
    // Progress is reported after the abort test, so only the first tile was reported.
    ASSERT_EQ(host.ProgressCalls().size(), 1u);
    EXPECT_EQ(host.ProgressCalls()[0], std::make_pair(0, 9));
}

TEST(KvHostedFilterTiles, AHostRefusalStopsTheLoopWithItsCode)
{
    // The casts give the list a single element type, which the loop needs to deduce it. The codes
    // differ in kind to show that each is passed on unchanged.
    for (int16 code : {(int16)memFullErr, (int16)-5, (int16)filterBadParameters}) {
        KvHostImage image = KvPatternImage(300, 100, 3);
        KvFilterHost host(image);
        // The image makes three tiles, 128, 128 and 44 wide. The second advance fails, so just the
        // first tile reaches the renderer.
        host.Faults().advanceFailAt = 2;
        host.Faults().advanceFailCode = code;
        KvRecordingFilter filter;
        filter.onStart = [&] { filter.FilterImage(); };
        EXPECT_EQ(KvRunFilter(filter, host), code);
        EXPECT_EQ(filter.renders.size(), 1u);
    }
}

TEST(KvHostedFilterTiles, TransparencyPlaneOnlyWhenWantedAndPresent)
{
    struct Case {
        int32 planes;
        bool wanted;
        LONG bytes;
        LONG format;
    };
    // The third case asks for transparency from an image of three planes, and the wish is then
    // dropped without an error.
    const Case cases[] = {
        {4, true, 4, KvPSPixelBuffer::HostRGBA},
        {4, false, 3, KvPSPixelBuffer::HostRGB},
        {3, true, 3, KvPSPixelBuffer::HostRGB},
    };
    for (const Case& c : cases) {
        KvHostImage image = KvPatternImage(20, 10, c.planes);
        KvFilterHost host(image);
        KvRecordingFilter filter;
        filter.onStart = [&] {
            // Has to come before FilterImage, which settles the planes it requests from this
            // setting.
            filter.SetWithTransparency(c.wanted);
            filter.FilterImage();
        };
        filter.onRender = [&](KvPSPixelBuffer* in, KvPSPixelBuffer*) {
            // Offset 5 * 4 + 3 = 23 is the transparency of pixel 5 just when pixels have four
            // bytes. With three, it would be the blue of pixel 7.
            if (c.bytes == 4) {
                EXPECT_EQ(in->Row(3)[5 * 4 + 3], 200);
            }
        };
        ASSERT_EQ(KvRunFilter(filter, host), noErr);
        ASSERT_EQ(filter.renders.size(), 1u);
        EXPECT_EQ(filter.renders[0].in.bytesPerPixel, c.bytes);
        EXPECT_EQ(filter.renders[0].out.format, c.format);
        EXPECT_EQ(host.Requests()[0].inHiPlane, c.bytes - 1);
        EXPECT_EQ(host.Requests()[0].outHiPlane, c.bytes - 1);
    }
}

TEST(KvHostedFilterTiles, WithAMaskTheRendererGetsItAndTheHostStopsMasking)
{
    KvHostImage image = KvPatternImage(150, 40, 3);
    KvHostMask mask{150, 40, std::vector<uint8_t>(150 * 40, 0)};
    mask.bytes[(size_t)5 * 150 + 140] = 77;
    KvFilterHost host(image, &mask);
    KvRecordingFilter filter;
    filter.onStart = [&] { filter.FilterImage(); };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    ASSERT_EQ(filter.renders.size(), 2u);
    // The renderer weighs by the mask itself, so the host must not apply it a second time.
    EXPECT_EQ(host.Record().autoMask, 0);
    const KvRenderCall& second = filter.renders[1];
    EXPECT_TRUE(second.masked);
    EXPECT_EQ(second.mask.format, KvPSPixelBuffer::Mask);
    // The second tile is what remains of the width, 150 - 128 = 22, and its mask is cut to the
    // same area.
    EXPECT_EQ(second.mask.width, 22);
    EXPECT_TRUE(SameHostRect(host.Requests()[1].maskRect, R(128, 0, 150, 40)));
}

TEST(KvHostedFilterReads, AreasAreReadAtTheSamplingFactorInEitherByteOrder)
{
    KvHostImage image = KvPatternImage(100, 60, 3);
    KvHostMask mask{100, 60, std::vector<uint8_t>(100 * 60)};
    for (size_t i = 0; i < mask.bytes.size(); ++i)
        mask.bytes[i] = (uint8_t)(i % 100);  // the x position
    KvFilterHost host(image, &mask);
    KvRecordingFilter filter;
    KvImage2 colour, grey;
    // Start reads areas without running a tile loop, so the host's first two requests are these
    // reads, in the order they are made.
    filter.onStart = [&] {
        // The image is exactly the size of the sampled area, 14 - 4 by 7 - 2, as the read fills it
        // from (0, 0).
        colour.Create(10, 5, 24, nullptr);
        // Sampled area (4, 2) .. (14, 7) at 3: image pixels (12, 6), (15, 6) ...
        filter.ReadImageArea(R(4, 2, 14, 7), 3, &colour, KvPoint(0, 0), true);
        grey.Create(8, 4, 8, nullptr);
        // The area is 4 by 2 samples and goes to (4, 2), so it fills the image's lower right
        // corner up to its last pixel, (7, 3).
        filter.ReadMaskArea(R(1, 1, 5, 3), 2, &grey, KvPoint(4, 2));
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    // Pixel (1, 2) is sample (4 + 1, 2 + 2) = (5, 4), and times 3 that is image pixel (15, 12).
    const BYTE* p = colour.GetPixelAddress(1, 2);  // image (15, 12), blue first
    EXPECT_EQ(p[0], 15 ^ 12);
    EXPECT_EQ(p[1], 12);
    EXPECT_EQ(p[2], 15);
    EXPECT_EQ(host.Requests()[0].inputRate, 3 << 16);
    EXPECT_EQ(host.Requests()[0].inHiPlane, 2);
    EXPECT_EQ(*grey.GetPixelAddress(4, 2), 2);  // sampled x 1 is image x 2
    // The last pixel written: sampled x 1 + 3 = 4 at a factor of 2 is image x 8, and the mask's
    // bytes hold their x.
    EXPECT_EQ(*grey.GetPixelAddress(7, 3), 8);
    EXPECT_EQ(host.Requests()[1].maskRate, 2 << 16);
}

TEST(KvHostedFilterReads, PixelBufferOfAnImage)
{
    KvRecordingFilter filter;
    struct Case {
        int bits;
        bool imageOrder;
        LONG format;
    };
    // The depth chooses between colour, colour with transparency and mask, and the flag chooses
    // the byte order of the colour formats.
    for (Case c : {Case{24, true, KvPSPixelBuffer::ImageRGB}, Case{24, false, KvPSPixelBuffer::HostRGB},
                   Case{32, true, KvPSPixelBuffer::ImageRGBA}, Case{32, false, KvPSPixelBuffer::HostRGBA},
                   Case{8, true, KvPSPixelBuffer::Mask}}) {
        KvImage2 image;
        image.Create(7, 3, c.bits, nullptr);
        KvPSPixelBuffer b;
        filter.MakePixelBuffer(&image, b, c.imageOrder);
        EXPECT_EQ(b.format, c.format) << c.bits;
        EXPECT_EQ(b.width, 7);
        EXPECT_EQ(b.height, 3);
        EXPECT_EQ(b.bytesPerPixel, c.bits / 8);
        // The buffer points into the image's own memory, so the image has to outlive it. The check
        // of row 1 shows that the step from row to row is the image's own, padding included.
        EXPECT_EQ(b.data, image.GetPixelAddress(0, 0));
        EXPECT_EQ(b.Row(1), image.GetPixelAddress(0, 1));
    }
}
