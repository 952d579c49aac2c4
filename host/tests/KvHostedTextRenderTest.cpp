// The application object's run through the real host, in process: where the headline is laid
// out and tiled, and how the run fails when it cannot start or cannot get a tile's surface.
#include "host/KvFilterHost.h"
#include "host/KvHostSettings.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "plugin/app/KvPSTextPlugin.h"

#include "KvHostedFilterSupport.h"
#include "platform/win32/tests/KvWinTestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "KvUtil2/KvWorkers.h"

namespace {

class KvHostedTextRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = testing::TempDir() + "/kvpsrender-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(m_dir);
        m_env.Set("KV_REGISTRY_DIR", m_dir);
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }
    KvWinTestEnv m_env;
    std::string m_dir;
};

// A plug-in whose font engine does not start.
class KvNoEngineTextPlugin : public KvPSTextPlugin {
public:
    bool CreateDraw(int32) override { return false; }
};

TEST_F(KvHostedTextRenderTest, ATenByTenSelectionIsOneTileLaidOutOverItself)
{
    KvPSTextPlugin app;
    ASSERT_TRUE(app.InitInstance());
    KvHostImage image = KvFlatImage(300, 300, 128);
    VRect selection{140, 150, 150, 160};  // top, left, bottom, right
    KvFilterHost host(image, nullptr, &selection);
    ASSERT_EQ(KvRunFilter(app, host), noErr);
    // Every area asked for is the selection, and the tile loop counted one tile.
    for (const KvHostRequest& r : host.Requests())
        if (r.outRect.right > r.outRect.left) {
            EXPECT_EQ(r.outRect.left, 150);
            EXPECT_EQ(r.outRect.top, 140);
            EXPECT_EQ(r.outRect.right, 160);
            EXPECT_EQ(r.outRect.bottom, 150);
        }
    ASSERT_FALSE(host.ProgressCalls().empty());
    EXPECT_EQ(host.ProgressCalls().back(), std::make_pair(0, 1));
    EXPECT_EQ(app.GetRenderRect(), KvRect(150, 140, 160, 150));
    size_t changed = 0;
    for (int32 y = 0; y < 300; ++y)
        for (int32 x = 0; x < 300; ++x)
            if (image.Row(y)[x * 3] != 128 || image.Row(y)[x * 3 + 2] != 128) {
                ASSERT_TRUE(x >= 150 && x < 160 && y >= 140 && y < 150) << x << "," << y;
                ++changed;
            }
    EXPECT_GT(changed, 0u);
    app.ExitInstance();
}

TEST_F(KvHostedTextRenderTest, WithoutAFontEngineTheHostHearsWhy)
{
    KvNoEngineTextPlugin app;
    app.InitInstance();
    KvHostImage image = KvFlatImage(20, 20, 128);
    const KvHostImage before = image;
    KvFilterHost host(image);
    int16 result = KvRunFilter(app, host);
    EXPECT_EQ(result, errReportString);
    EXPECT_NE(host.ErrorText(result).find("font engine"), std::string::npos) << host.ErrorText(result);
    EXPECT_EQ(image.pixels, before.pixels);
    app.ExitInstance();
}

// A library asked before the real ones that, from a moment on, answers every request for a
// surface with nothing, as a system out of memory would. Surfaces are asked for on the workers
// too (the layers drawn there).
class KvSurfaceRefusingLibrary : public KvLibraryEntryPoint {
public:
    KvSurfaceRefusingLibrary() : KvLibraryEntryPoint(nullptr, 0) {}
    bool CreateInstance(const GUID& clsid, const GUID&, void** out, LONG_PTR) override
    {
        if (!KvIsEqualGUID(clsid, CLSID_KvDIBSurface) || (!refusing && refuseFirst == 0))
            return false;  // the real libraries answer
        if (TakeOne(grantFirst))
            return false;
        TakeOne(refuseFirst);
        *out = nullptr;
        return true;
    }
    bool CreateObject(const GUID&, IKvUnknown**, LONG_PTR) override { return false; }

    std::atomic<bool> refusing{false};
    std::atomic<int> refuseFirst{0};  // the next this many requests are refused whatever `refusing` says
    std::atomic<int> grantFirst{0};   // ... once this many more have been granted

private:
    // One off the count, when it is above 0.
    static bool TakeOne(std::atomic<int>& count)
    {
        for (int n = count.load(); n > 0;)
            if (count.compare_exchange_weak(n, n - 1))
                return true;
        return false;
    }
};

// A tile whose surface cannot be had ends the run out of memory, never with a crash; the rows of
// tiles done before it keep the headline, the rest of the image is untouched. Under a mask each
// tile is composed through surfaces of its own: two rows of one tile each, the headline
// stretched across both, the second row shorter, so that it cannot be drawn in the first one's
// surfaces.
TEST_F(KvHostedTextRenderTest, NoTileSurfaceEndsTheRunOutOfMemoryAndKeepsTheTilesDone)
{
    KvHostSettings settings;
    KvHostLook look;
    look.keepAspect = false;
    std::string error;
    ASSERT_TRUE(settings.Apply(look, error)) << error;
    KvPSTextPlugin app;
    ASSERT_TRUE(app.InitInstance());
    KvSurfaceRefusingLibrary* library = new KvSurfaceRefusingLibrary;
    app.AddLibrary(library);
    KvHostImage image = KvFlatImage(100, 200, 128);
    KvHostMask mask;
    mask.width = 100;
    mask.height = 200;
    mask.bytes.assign(100 * 200, 255);
    KvFilterHost host(image, &mask);
    host.SetProgressSink([&](int32, int32) { library->refusing = host.AbortTests() > 0; });
    EXPECT_EQ(KvRunFilter(app, host), memFullErr);
    auto changedIn = [&](int32 top, int32 bottom) {
        size_t n = 0;
        for (int32 y = top; y < bottom; ++y)
            for (int32 x = 0; x < 100; ++x)
                n += image.Row(y)[x * 3 + 2] != 128;
        return n;
    };
    EXPECT_GT(changedIn(0, 128), 0u) << "the first row's headline was lost";
    EXPECT_EQ(changedIn(128, 200), 0u);
    library->Release();
    app.ExitInstance();
}

// A layer of the headline that cannot get its surface ends the run out of memory before any
// tile is written: a picture without that layer would pass for the effect.
// The plug-in whose final render finds the second and third surfaces it asks for refused: drawn
// one after the other, the first layer's is granted, then the picture the effect's layers fold
// into, which the render does without (each layer then keeps its own), and the second layer's
// are refused; drawn at once, whichever layers ask second and third.
class KvRefusedRenderTextPlugin : public KvPSTextPlugin {
public:
    KvSurfaceRefusingLibrary* library = nullptr;
    void FilterImage() override
    {
        library->grantFirst = 1;
        library->refuseFirst = 2;
        KvPSTextPlugin::FilterImage();
    }
};

TEST_F(KvHostedTextRenderTest, ALayerWithoutItsSurfaceEndsTheRunOutOfMemoryAndWritesNothing)
{
    KvRefusedRenderTextPlugin app;
    ASSERT_TRUE(app.InitInstance());
    KvSurfaceRefusingLibrary* library = new KvSurfaceRefusingLibrary;
    app.AddLibrary(library);
    app.library = library;
    KvHostImage image = KvFlatImage(200, 80, 128);
    const KvHostImage before = image;
    KvFilterHost host(image);
    const int16 result = KvRunFilter(app, host);
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(host.ErrorText(result), "out of memory");
    // Layers drawn at once on the workers may end the band at the first refusal, before the
    // second surface is asked for.
    EXPECT_LT(library->refuseFirst, 2) << "no surface was asked for";
    EXPECT_EQ(image.pixels, before.pixels);
    library->Release();
    app.ExitInstance();
}

// Answers surfaces asked for on the drawing thread, and from a moment on refuses those asked for
// on any other: the layers drawn at once on the workers then lack their rows, as under a system
// out of memory.
class KvWorkerSurfaceRefusingLibrary : public KvLibraryEntryPoint {
public:
    KvWorkerSurfaceRefusingLibrary() : KvLibraryEntryPoint(nullptr, 0) {}
    bool CreateInstance(const GUID& clsid, const GUID&, void** out, LONG_PTR) override
    {
        if (!KvIsEqualGUID(clsid, CLSID_KvDIBSurface) || !refusing || std::this_thread::get_id() == drawing)
            return false;  // the real libraries answer
        ++refused;
        *out = nullptr;
        return true;
    }
    bool CreateObject(const GUID&, IKvUnknown**, LONG_PTR) override { return false; }

    const std::thread::id drawing = std::this_thread::get_id();
    std::atomic<bool> refusing{false};
    std::atomic<int> refused{0};
};

// A layer drawn on a worker that cannot have its rows ends the run out of memory, as one drawn on
// the drawing thread does: the rows of tiles done keep the headline, the rest of the picture stays
// as it was, and the run returns with nothing left drawing. Neon Text's layers draw at once on
// the workers, bands of a few rows of tiles down a picture of seven; the workers' surfaces are
// refused once the first row of tiles is done.
TEST_F(KvHostedTextRenderTest, ALayerOnAWorkerWithoutItsRowsEndsTheRunOutOfMemoryAndKeepsTheTilesDone)
{
    if (KvWorkerCount() < 2)
        GTEST_SKIP() << "one thread: every layer draws on the drawing thread";
    KvHostSettings settings;
    KvHostLook look;
    look.keepAspect = false;
    look.effect = "Neon Text";
    std::string error;
    ASSERT_TRUE(settings.Apply(look, error)) << error;
    KvPSTextPlugin app;
    ASSERT_TRUE(app.InitInstance());
    KvWorkerSurfaceRefusingLibrary* library = new KvWorkerSurfaceRefusingLibrary;
    app.AddLibrary(library);
    KvHostImage image = KvFlatImage(1200, 900, 128);
    KvFilterHost host(image);
    host.SetProgressSink([&](int32, int32) { library->refusing = host.AbortTests() > 0; });
    const int16 result = KvRunFilter(app, host);
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(host.ErrorText(result), "out of memory");
    EXPECT_GT(library->refused, 0) << "no layer drew on a worker";
    auto changedIn = [&](int32 top, int32 bottom) {
        size_t n = 0;
        for (int32 y = top; y < bottom; ++y)
            for (int32 x = 0; x < 1200; ++x)
                n += image.Row(y)[x * 3 + 2] != 128;
        return n;
    };
    EXPECT_GT(changedIn(0, 128), 0u) << "the first row's headline was lost";
    EXPECT_EQ(changedIn(768, 900), 0u);
    library->Release();
    app.ExitInstance();
}

// A picture with something in every pixel: the headline is blended over changing colours (and,
// with four planes, changing transparency).
KvHostImage KvRampImage(int32 w, int32 h, int32 planes)
{
    KvHostImage image;
    image.Allocate(w, h, planes);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x)
            for (int32 p = 0; p < planes; ++p)
                image.Row(y)[x * planes + p] = (uint8_t)((x * (p + 1) + y * (3 - p) + 40 * p) & 0xFF);
    return image;
}

// The host's render composes the tiles of a row on the workers from the layers' pixels, which
// the drawing thread lends them: each tile must come out as the layers' surfaces compose it one
// tile after the other. Effects of one layer and of many (folded into one picture of the band),
// with glows, textures and patterns, over a selection away from the origin whose last tiles are
// cut short, in three planes and four.
TEST_F(KvHostedTextRenderTest, TilesComposedOnTheWorkersAreTheTilesComposedInTurn)
{
    struct Restore {
        ~Restore() { KvPSTextPlugin::ComposeTilesInTurnForTesting(false); }
    } restore;
    const VRect selection{9, 13, 290, 301};  // top, left, bottom, right
    for (const char* effect : {"Plain Text", "Echo", "Neon Text", "Rainbow", "WickerTextureBevel", "Outline"})
        for (int32 planes : {3, 4}) {
            SCOPED_TRACE(std::string(effect) + ", " + std::to_string(planes) + " planes");
            KvHostSettings settings;
            KvHostLook look;
            look.text = "Kvg";
            look.effect = effect;
            look.keepAspect = false;
            std::string error;
            ASSERT_TRUE(settings.Apply(look, error)) << error;
            const KvHostImage source = KvRampImage(330, 300, planes);
            KvHostImage images[2] = {source, source};
            for (int inTurn = 0; inTurn < 2; ++inTurn) {
                KvPSTextPlugin::ComposeTilesInTurnForTesting(inTurn == 1);
                KvPSTextPlugin app;
                ASSERT_TRUE(app.InitInstance());
                KvFilterHost host(images[inTurn], nullptr, &selection);
                host.SetCopySourceToOutput(true);
                ASSERT_EQ(KvRunFilter(app, host), noErr);
                app.ExitInstance();
            }
            EXPECT_FALSE(images[1].pixels == source.pixels) << "nothing was drawn";
            EXPECT_TRUE(images[0].pixels == images[1].pixels);
        }
}

}  // namespace
