// What a descriptor does to a layer: the glow's spread and blur, the opacity, the pen kinds and
// the named styles through the host, and the colour order and adjustment of its fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KvPSTestRegistry.h"

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvText/KvDrawLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSColour.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSGlow.h"
#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/headline/KvPSLayerDescriptor.h"
#include "plugin/headline/KvPSObjects.h"

namespace {

struct KvPSLayerPassesTest : ::testing::Test {
    KvPSLayerPassesTest() : app(true)
    {
        KvPSRegisterDrawingLibraries(app);
    }
    ~KvPSLayerPassesTest() override { app.Shutdown(); }

    // A layer surface over rect whose alpha is 0 but for the given pixels.
    KvInterfacePtr<IKvGfxSurface> Surface(const KvRect& rect)
    {
        KvInterfacePtr<IKvGfxSurface> s = KvPSCreateSurface(rect, 24, true);
        s->GetAlphaSurface()->FillRect(rect, 0);
        return s;
    }
    static BYTE& Alpha(KvGfxSurfaceLock& lock, LONG x, LONG y) { return *lock.Get()->GetPixelAddress(x, y); }

    KvStandaloneApp app;
};

// A host with a pen style library of one named style.
struct KvPSStyleHost : KvPSTestHost {
    KvPSPenStylePtr stitches = std::make_shared<KvVectorPenStyle>();
    KvPSPenStylePtr solid = std::make_shared<KvVectorPenStyle>();
    KvPSStyleHost()
    {
        stitches->SetDash(5.0f, 0.0f, 0);
        solid->SetFlags(1);
    }
    KvPSPenStylePtr FindStyle(const char* name) override
    {
        return strcasecmp(name, "stitches") == 0 ? stitches : nullptr;
    }
    KvPSPenStylePtr GetStyle(const LONG& index) override { return index == 0 ? solid : nullptr; }
};

}  // namespace

namespace {

std::vector<BYTE> MaskBytes(KvPSCircleArray& array, int radius)
{
    const BYTE* mask = array.GetMask(radius);
    return mask ? std::vector<BYTE>(mask, mask + radius * radius) : std::vector<BYTE>();
}

}  // namespace

// Row i, column j of the mask of radius R weighs the offset (R - j, R - i): the far corner
// first, the centre's neighbour last.
TEST(KvPSGlow, DiscMasksOfTheCircleArray)
{
    KvPSCircleArray& shared = KvPSLayerDescriptor::KvCircleArray;
    EXPECT_EQ(MaskBytes(shared, 1), (std::vector<BYTE>{149}));
    EXPECT_EQ(MaskBytes(shared, 2), (std::vector<BYTE>{43, 194, 194, 255}));
    EXPECT_EQ(MaskBytes(shared, 7), (std::vector<BYTE>{0,   0,   0,   0,   97,  183, 236,  //
                                                         0,   0,   48,  201, 255, 255, 255,  //
                                                         0,   48,  236, 255, 255, 255, 255,  //
                                                         0,   201, 255, 255, 255, 255, 255,  //
                                                         97,  255, 255, 255, 255, 255, 255,  //
                                                         183, 255, 255, 255, 255, 255, 255,  //
                                                         236, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(shared.GetMask(0), nullptr);
    EXPECT_EQ(shared.GetMask(-3), nullptr);
    EXPECT_EQ(shared.GetMask(7), shared.GetMask(7));  // kept, not computed again
}

// Entry R is radius R's mask, null until first asked for; the array grows ten entries at a time.
TEST(KvPSGlow, CircleArrayGrowsByRadius)
{
    KvPSCircleArray array;
    EXPECT_EQ(array.GetCount(), 0);
    const BYTE* seven = array.GetMask(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(array.GetCount(), 8);
    EXPECT_EQ(array.GetCapacity(), 10);
    for (LONG r = 0; r < 7; ++r)
        EXPECT_EQ(*array.GetAt(r), nullptr) << r;
    EXPECT_EQ(*array.GetAt(7), seven);

    ASSERT_NE(array.GetMask(2), nullptr);
    EXPECT_EQ(array.GetCount(), 8);
    EXPECT_EQ(array.GetCapacity(), 10);
    EXPECT_EQ(*array.GetAt(1), nullptr);

    const BYTE* twelve = array.GetMask(12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(array.GetCount(), 13);
    EXPECT_EQ(array.GetCapacity(), 20);
    EXPECT_EQ(array.GetMask(7), seven);
    EXPECT_EQ(*array.GetAt(12), twelve);
    EXPECT_EQ(*array.GetAt(11), nullptr);
    EXPECT_EQ(MaskBytes(array, 7), MaskBytes(KvPSLayerDescriptor::KvCircleArray, 7));
    // The far corner of a large disc is outside it; the centre's neighbour inside.
    EXPECT_EQ(twelve[0], 0);
    EXPECT_EQ(twelve[12 * 12 - 1], 255);
}

// Glows on several threads ask for the same new radii at once: each gets the one mask.
TEST(KvPSGlow, CircleArrayFirstUseFromManyThreads)
{
    KvPSCircleArray array;
    constexpr int kThreads = 8, kRadii = 40;
    std::vector<std::vector<const BYTE*>> seen(kThreads, std::vector<const BYTE*>(kRadii + 1));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = kRadii; r >= 1; --r)
                seen[(size_t)t][(size_t)r] = array.GetMask(r);
        });
    for (std::thread& t : threads)
        t.join();
    for (int r = 1; r <= kRadii; ++r) {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[(size_t)t][(size_t)r], seen[0][(size_t)r]) << r;
        EXPECT_EQ(MaskBytes(array, r), MaskBytes(KvPSLayerDescriptor::KvCircleArray, r)) << r;
    }
}

namespace {

// The spread by definition: every source pixel in the area shrunk by the radius raises its row
// and column within the radius to its value and the rest of the disc to the weighted value.
void KvSpreadByStamps(const std::vector<BYTE>& src, std::vector<BYTE>& dst, LONG w, LONG h, int R, int strength)
{
    const int q = strength >= 255 ? 255 : strength;
    const BYTE* mask = KvPSLayerDescriptor::KvCircleArray.GetMask(R);
    for (LONG y = R; y < h - R; ++y)
        for (LONG x = R; x < w - R; ++x) {
            const int a = src[(size_t)(y * w + x)];
            const int v = q == 255 ? a : (a * q) >> 8;
            if (v == 0)
                continue;
            for (int dy = -R; dy <= R; ++dy)
                for (int dx = -R; dx <= R; ++dx) {
                    int value = v;
                    if (dx != 0 && dy != 0)
                        value = (v * mask[(size_t)((R - std::abs(dy)) * R + R - std::abs(dx))]) >> 8;
                    BYTE& d = dst[(size_t)((y + dy) * w + x + dx)];
                    d = (BYTE)std::max<int>(d, value);
                }
        }
}

}  // namespace

// Text-like alpha (runs, soft edges, lone pixels, gaps) at radii from one to past the shape's
// size, full and partial strength, on an area that does not start at the origin.
TEST(KvPSGlow, SpreadIsTheMaximumOfTheDiscStamps)
{
    const LONG w = 97, h = 61;
    std::vector<BYTE> src((size_t)(w * h), 0);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const LONG m = (x + 3 * y) % 23;
            BYTE a = m < 9 ? 255 : (m == 9 ? 180 : (m == 22 ? 40 : 0));
            if (next() % 17 == 0)
                a = (BYTE)(next() % 256);
            src[(size_t)(y * w + x)] = a;
        }
    for (int R : {1, 2, 3, 5, 8, 13, 29, 31}) {
        for (int strength : {255, 256, 100}) {
            std::vector<BYTE> expected((size_t)(w * h), 0), actual((size_t)(w * h), 0);
            KvSpreadByStamps(src, expected, w, h, R, strength);
            const KvRect area(-40, 7, -40 + w, 7 + h);
            const KvBlurPlane s{src.data(), area.left, area.top, (ptrdiff_t)w};
            const KvBlurPlane d{actual.data(), area.left, area.top, (ptrdiff_t)w};
            KvPSSpreadAlpha(s, d, area, R, strength);
            size_t wrong = 0, first = 0;
            for (size_t i = 0; i < actual.size(); ++i)
                if (actual[i] != expected[i] && wrong++ == 0)
                    first = i;
            EXPECT_EQ(wrong, 0u) << "radius " << R << " strength " << strength << ", first at " << first % w << ","
                                 << first / w;
        }
    }
}

// The work may be cut any way: rows and columns through the letters, pieces that no source row
// reaches, one piece or many, the bytes are the same (and every pixel is cleared once). The dots
// are sparse so that a window read wrong at a piece's edge is not hidden by a neighbour's.
TEST(KvPSGlow, SpreadGivesTheSameBytesForEveryCut)
{
    const LONG w = 1100, h = 400;
    const KvRect area(-50, 20, -50 + w, 20 + h);
    std::vector<BYTE> src((size_t)(w * h), 0);
    uint32_t seed = 777;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (LONG y = 60; y < 180; ++y)  // a line of sparse dots, its rows of uneven extent
        for (LONG x = 100 + (y % 7) * 3; x < 1000 - (y % 5) * 4; ++x) {
            if (next() % 40 == 0)
                src[(size_t)(y * w + x)] = (BYTE)(1 + next() % 255);
        }
    for (LONG y = 300; y < 320; ++y)  // then nothing for 120 rows, and a dot
        for (LONG x = 1020; x < 1060; ++x)
            src[(size_t)(y * w + x)] = (BYTE)(x * 5 + y);
    const KvBlurPlane s{src.data(), area.left, area.top, (ptrdiff_t)w};
    const auto hasPixels = [&](LONG top, LONG bottom, LONG left, LONG right) {
        for (LONG y = std::max(top, area.top); y < std::min(bottom, area.bottom); ++y)
            for (LONG x = std::max(left, area.left); x < std::min(right, area.right); ++x)
                if (*s.At(x, y) != 0)
                    return true;
        return false;
    };
    const int R = 9;
    // Windows of destination rows: none (all), through the letters, rows no source reaches,
    // across the area's top and its bottom, outside it, and one row at the letters' edge.
    const std::optional<KvRect> windows[] = {std::nullopt,
                                             KvRect(0, 110, 1, 170),
                                             KvRect(0, 215, 1, 305),
                                             KvRect(0, 15, 1, 40),
                                             KvRect(0, 410, 1, 500),
                                             KvRect(0, 0, 1, 10),
                                             KvRect(0, 209, 1, 210)};
    for (int strength : {255, 100}) {
        std::vector<BYTE> expected((size_t)(w * h), 0);
        KvSpreadByStamps(src, expected, w, h, R, strength);
        for (const std::optional<KvRect>& window : windows)
            for (long pieces : {1L, 2L, 5L, 24L, 100000L}) {
                const KvRect* rows = window ? &*window : nullptr;
                const LONG top = rows ? std::max(area.top, rows->top) : area.top;
                const LONG bottom = rows ? std::max(top, std::min(area.bottom, rows->bottom)) : area.bottom;
                const auto inWindow = [&](LONG y) { return y >= top && y < bottom; };
                SCOPED_TRACE(testing::Message() << "strength " << strength << ", " << pieces << " pieces, rows "
                                                << top << ".." << bottom);
                const std::vector<KvRect> cut = KvPSSpreadPieces(s, area, R, strength, pieces, rows);
                std::vector<int> covered((size_t)(w * h), 0);
                int withLetters = 0, readingNothing = 0;
                for (const KvRect& r : cut) {
                    for (LONG y = r.top; y < r.bottom; ++y)
                        for (LONG x = r.left; x < r.right; ++x)
                            ++covered[(size_t)((y - area.top) * w + x - area.left)];
                    withLetters += hasPixels(r.top, r.bottom, r.left, r.right);
                    readingNothing += !hasPixels(r.top - R, r.bottom + R, area.left, area.right);
                }
                // Every pixel of the window's rows once, none outside them (an empty window is no
                // pieces at all, or one of no rows).
                long wrongCover = 0;
                for (LONG y = area.top; y < area.bottom; ++y)
                    for (LONG x = 0; x < w; ++x)
                        wrongCover += covered[(size_t)((y - area.top) * w + x)] != (inWindow(y) ? 1 : 0);
                EXPECT_EQ(wrongCover, 0);
                if (!rows && pieces >= 5) {
                    EXPECT_GE(withLetters, 2);
                }
                if (!rows && pieces == 100000) {
                    EXPECT_GE(readingNothing, 1);
                }
                // Into junk: the window's rows get the whole spread's bytes, the others keep the junk.
                std::vector<BYTE> actual((size_t)(w * h), 0xA5);
                const KvBlurPlane d{actual.data(), area.left, area.top, (ptrdiff_t)w};
                KvPSSpreadAlphaInPieces(s, d, area, R, strength, true, pieces, rows);
                long wrongRows = 0;
                for (LONG y = area.top; y < area.bottom; ++y) {
                    const size_t at = (size_t)((y - area.top) * w);
                    const bool same = inWindow(y) ? std::equal(actual.begin() + (ptrdiff_t)at,
                                                               actual.begin() + (ptrdiff_t)(at + (size_t)w),
                                                               expected.begin() + (ptrdiff_t)at)
                                                  : std::all_of(actual.begin() + (ptrdiff_t)at,
                                                                actual.begin() + (ptrdiff_t)(at + (size_t)w),
                                                                [](BYTE b) { return b == 0xA5; });
                    if (!same && wrongRows++ == 0)
                        ADD_FAILURE() << "first wrong row " << y;
                }
                EXPECT_EQ(wrongRows, 0);
            }
    }
    // With a radius too large for any source, a window is cleared and nothing else.
    std::vector<BYTE> actual((size_t)(w * h), 0xA5);
    const KvBlurPlane d{actual.data(), area.left, area.top, (ptrdiff_t)w};
    const KvRect rows(0, 100, 1, 103);
    KvPSSpreadAlphaInPieces(s, d, area, 250, 255, true, 4, &rows);
    EXPECT_EQ(std::count(actual.begin(), actual.end(), BYTE(0)), 3 * w);
    EXPECT_EQ(std::count(actual.begin() + (100 - area.top) * w, actual.begin() + (103 - area.top) * w, BYTE(0)), 3 * w);
}

// Glows left running beside the next layers: one after the other in the order started, what
// they hold let go on the thread that waits, a failure heard once, by Wait and not by the end.
TEST(KvPSGlow, JobsRunInTheOrderStartedAndReportTheirFailureToWait)
{
    std::mutex lock;
    std::string order;
    const auto note = [&](char c) {
        std::lock_guard<std::mutex> guard(lock);
        order += c;
    };
    std::thread::id keptGoesOn;
    std::shared_ptr<void> keep(new int(0), [&](void* p) {
        keptGoesOn = std::this_thread::get_id();
        delete static_cast<int*>(p);
    });
    {
        KvPSGlowJob slow(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                note('a');
            },
            keep);
        keep.reset();
        KvPSGlowJob quick([&] { note('b'); }, nullptr);
        KvPSGlowJob here([&] { note('c'); }, nullptr, false);  // waits for both, on this thread
        EXPECT_EQ(order, "abc");
        slow.Wait();
        EXPECT_EQ(keptGoesOn, std::this_thread::get_id());
    }
    KvPSGlowJob failing([] { throw std::runtime_error("glow"); }, nullptr);
    EXPECT_THROW(failing.Wait(), std::runtime_error);
    EXPECT_NO_THROW(failing.Wait());
    { KvPSGlowJob dropped([] { throw std::runtime_error("glow"); }, nullptr); }  // no throw from the end
}

TEST_F(KvPSLayerPassesTest, GlowSpreadsOnePixelIntoTheDisc)
{
    const KvRect r(-6, -6, 7, 7);
    KvInterfacePtr<IKvGfxSurface> s = Surface(r);
    {
        KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadWrite);
        Alpha(lock, 0, 0) = 255;
    }
    KvPSLayerDescriptor d;
    d.SetGlow(2, 0, 255);
    d.PostProcess(s, 1.0f);
    const BYTE expected[5][5] = {{42, 193, 255, 193, 42},
                                 {193, 254, 255, 254, 193},
                                 {255, 255, 255, 255, 255},
                                 {193, 254, 255, 254, 193},
                                 {42, 193, 255, 193, 42}};
    KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadOnly);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            EXPECT_EQ(Alpha(lock, x, y), expected[y + 2][x + 2]) << x << "," << y;
    EXPECT_EQ(Alpha(lock, 3, 0), 0);
    EXPECT_EQ(Alpha(lock, 0, -3), 0);
}

TEST_F(KvPSLayerPassesTest, GlowStrengthScalesAndBlurWidens)
{
    const KvRect r(-8, -8, 9, 9);
    struct Case {
        LONG spread, blur, strength;
        float scale;
        BYTE centre, atOne, atTwo;  // alpha at (0, 0), (1, 0), (2, 0)
    } cases[] = {
        {2, 0, 128, 1.0f, 127, 127, 127},  // (255 x 128) >> 8
        {2, 0, 256, 1.0f, 255, 255, 255},  // 256 counts as 255
        {2, 0, 255, 0.3f, 255, 255, 0},    // 0.6 is raised to 1: radius 1
    };
    for (const Case& c : cases) {
        KvInterfacePtr<IKvGfxSurface> s = Surface(r);
        {
            KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadWrite);
            Alpha(lock, 0, 0) = 255;
        }
        KvPSLayerDescriptor d;
        d.SetGlow(c.spread, c.blur, c.strength);
        d.PostProcess(s, c.scale);
        KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadOnly);
        EXPECT_EQ(Alpha(lock, 0, 0), c.centre) << c.strength;
        EXPECT_EQ(Alpha(lock, 1, 0), c.atOne) << c.strength;
        EXPECT_EQ(Alpha(lock, 2, 0), c.atTwo) << c.strength << " " << c.scale;
    }
    // A blur without spread spreads by one and blurs: the alpha reaches beyond one pixel, softly.
    KvInterfacePtr<IKvGfxSurface> s = Surface(r);
    {
        KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadWrite);
        Alpha(lock, 0, 0) = 255;
    }
    KvPSLayerDescriptor d;
    d.SetGlow(0, 2, 255);
    d.PostProcess(s, 1.0f);
    KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadOnly);
    EXPECT_GT(Alpha(lock, 2, 0), 0);
    EXPECT_LT(Alpha(lock, 2, 0), Alpha(lock, 1, 0));
    EXPECT_LT(Alpha(lock, 0, 0), 255);
}

TEST_F(KvPSLayerPassesTest, OpacityScalesThePaintedRectangle)
{
    const KvRect r(0, 0, 20, 10);
    KvInterfacePtr<IKvGfxSurface> s = Surface(r);
    KvPSLayerDescriptor d;
    d.SetOpacity(128);
    d.SetBounds(KvRect(0, 0, 10, 10));
    d.Render(s, 0x0000FF, 0, 1.0f, 1.0f, 1);
    KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadOnly);
    EXPECT_EQ(Alpha(lock, 5, 5), 128);
    EXPECT_EQ(Alpha(lock, 15, 5), 0);  // outside the bounds nothing is painted
}

// Every alpha value under a few opacities, at each place of a sixteen-byte step and in the
// bytes after the last whole step, against the rule byte by byte.
TEST(KvPSScaleAlphaBytes, EveryValueAtEveryPlace)
{
    for (int opacity : {0, 1, 77, 128, 254, 255})
        for (LONG count : {1, 15, 16, 17, 40, 256 + 5}) {
            for (int start = 0; start < 256; start += 7) {
                std::vector<BYTE> a((size_t)count), want((size_t)count);
                for (LONG i = 0; i < count; ++i) {
                    a[(size_t)i] = (BYTE)((start + i * 13) & 0xFF);
                    const int v = a[(size_t)i];
                    want[(size_t)i] = (BYTE)(v == 255 ? opacity : (v * opacity) >> 8);
                }
                KvPSScaleAlphaBytes(a.data(), count, (BYTE)opacity);
                ASSERT_EQ(a, want) << "opacity " << opacity << " count " << count << " start " << start;
            }
        }
    // A step of zeros stays zero whatever the opacity.
    std::vector<BYTE> zeros(48, 0);
    KvPSScaleAlphaBytes(zeros.data(), 48, 200);
    EXPECT_EQ(zeros, std::vector<BYTE>(48, 0));
}

TEST_F(KvPSLayerPassesTest, PenKindsMakeTheirStylesOnce)
{
    struct Case {
        LONG kind;
        float parameter;
        float nib;  // 0: no dash pattern
    } cases[] = {
        {KvPenKindRoundNib, 0.0f, 3.0f},  // the width when the parameter is 0
        {KvPenKindRoundNib, 1.5f, 1.5f},
        {KvPenKindSized, 2.0f, 2.0f},
        {KvPenKindSizedFlag, 0.0f, 3.0f},
        {KvPenKindPlain, 2.0f, 0.0f},
        {KvPenKindOffset, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        KvPSLayerDescriptor d;
        d.SetWidth(3.0f);
        d.SetPenStyle(c.kind, c.parameter);
        KvVectorPenProperties2* pen = d.GetPen();
        ASSERT_NE(pen, nullptr);
        ASSERT_TRUE(pen->style);
        EXPECT_EQ(pen->style->GetFlags(), c.kind);
        EXPECT_EQ(pen->width, 3.0f);
        if (c.nib == 0.0f) {
            EXPECT_TRUE(pen->style->GetPattern().empty()) << c.kind;
        } else {
            EXPECT_EQ(pen->style->GetPattern(), (std::vector<float>{c.nib, -c.nib})) << c.kind;
        }
        // Built once: a later width reaches the extent, not the pen.
        d.SetWidth(9.0f);
        EXPECT_EQ(d.GetPen(), pen);
        EXPECT_EQ(pen->width, 3.0f);
    }
}

TEST_F(KvPSLayerPassesTest, NamedPensTakeACopyOfTheLibrarysStyleOrTheSolidOne)
{
    KvPSStyleHost host;
    KvPSSetHeadlineHost(&host);
    KvPSLayerDescriptor named, missing, byIndex, item;
    for (KvPSLayerDescriptor* d : {&named, &missing, &byIndex, &item})
        d->SetWidth(2.0f);
    named.SetPenStyleName("STITCHES");
    missing.SetPenStyleName("NoSuchStyle");
    byIndex.SetPenStyle(KvPenKindNamed, 3.0f);  // no index 3: the style at index 0
    item.SetPenStyle(KvPenKindNamedItem, 0.0f);
    ASSERT_TRUE(named.GetPen() && missing.GetPen() && byIndex.GetPen() && item.GetPen());
    EXPECT_EQ(*item.GetPen()->style, *host.solid);  // the library's style at index 0, not flags 64
    EXPECT_NE(item.GetPen()->style, host.solid);
    EXPECT_EQ(*named.GetPen()->style, *host.stitches);
    EXPECT_NE(named.GetPen()->style, host.stitches);  // a copy, never the library's own
    EXPECT_EQ(*missing.GetPen()->style, *host.solid);
    EXPECT_EQ(*byIndex.GetPen()->style, *host.solid);
    KvPSSetHeadlineHost(nullptr);

    // Without a host the solid fall-back serves.
    KvPSLayerDescriptor alone;
    alone.SetWidth(1.0f);
    alone.SetPenStyleName("Stitches");
    ASSERT_NE(alone.GetPen(), nullptr);
    EXPECT_TRUE(alone.GetPen()->style->GetPattern().empty());
}

TEST_F(KvPSLayerPassesTest, FillTakesTheColourOrderThenTheAdjustment)
{
    auto colourOf = [](IKvGfxFill* f) {
        KvInterfacePtr<IKvGfxFillColour> c;
        f->QueryInterface(IID_IKvGfxFillColour, &c);
        return c->GetColour();
    };
    KvPSLayerDescriptor d;
    d.SetPrimaryFirst(false);
    d.SetLightnessFactor(1.5f);
    EXPECT_EQ(colourOf(d.BuildFill(0x0000FF, 0x808080, 1)), 0xC0C0C0u);  // colour 2, lightened

    // A gradient set by the effect, without a fill callback, keeps its own stops.
    KvInterfacePtr<IKvGfxFill> gradient;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFill, &gradient));
    KvInterfacePtr<IKvGfxFillGraduated> g;
    gradient->QueryInterface(IID_IKvGfxFillGraduated, &g);
    const COLORREF stops[2] = {0x111111, 0x222222};
    g->SetColours(stops, 2);
    KvPSLayerDescriptor e;
    e.SetFill(gradient);
    EXPECT_EQ(e.BuildFill(0x0000FF, 0x00FF00, 1), gradient.Get());
    COLORREF* c = nullptr;
    LONG n = 0;
    g->GetColours(&c, &n);
    EXPECT_EQ(c[0], 0x111111u);
}

// Painted over a part of the surface only, every pixel of that part comes out as painted over
// the whole surface: a colour over the letters' boxes, and an oblique gradient (whose positions
// step along each run from its start) over the whole rows they cross. Elsewhere the alpha stays 0.
TEST_F(KvPSLayerPassesTest, APaintAreaPaintsItsPixelsAsTheWholeSurfaceWould)
{
    const KvRect r(0, 0, 61, 33);
    KvInterfacePtr<IKvGfxFill> gradient;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFill, &gradient));
    KvInterfacePtr<IKvGfxFillGraduated> g;
    ASSERT_TRUE(gradient->QueryInterface(IID_IKvGfxFillGraduated, &g));
    g->SetShape(0);  // linear
    g->SetAngle(35);
    KvPSPaintArea area;
    area.letters.UnionRect(KvRect(7, 5, 19, 28));
    area.letters.UnionRect(KvRect(31, 12, 52, 28));
    area.rows.UnionRect(KvRect(r.left, 5, r.right, 28));
    for (const bool graduated : {false, true}) {
        KvPSLayerDescriptor d;
        if (graduated) {
            d.SetFill(gradient);
            d.SetFillCallback(KvPSFillBands065to135);
        }
        d.SetOpacity(200);
        d.SetBounds(KvRect(0, 0, 40, 22));
        KvInterfacePtr<IKvGfxSurface> whole = Surface(r), part = Surface(r);
        d.Render(whole, 0x3060C0, 0, 1.5f, 1.5f, 3);
        d.Render(part, 0x3060C0, 0, 1.5f, 1.5f, 3, &area);
        // Each surface's alpha and colour bytes, one lock at a time.
        auto bytes = [&](IKvGfxSurface* s, std::vector<BYTE>& alpha, std::vector<BYTE>& colour) {
            {
                KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s), r, KvGfxAccess::ReadOnly);
                ASSERT_TRUE(lock.Get());
                for (LONG y = r.top; y < r.bottom; ++y)
                    for (LONG x = r.left; x < r.right; ++x)
                        alpha.push_back(Alpha(lock, x, y));
            }
            KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(s), r, KvGfxAccess::ReadOnly);
            ASSERT_TRUE(lock.Get());
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    colour.insert(colour.end(), lock.Get()->GetPixelAddress(x, y), lock.Get()->GetPixelAddress(x, y) + 3);
        };
        std::vector<BYTE> wholeAlpha, wholeColour, partAlpha, partColour;
        bytes(whole, wholeAlpha, wholeColour);
        bytes(part, partAlpha, partColour);
        LONG shown = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                const size_t i = size_t(y * r.Width() + x);
                const bool letters = (x >= 7 && x < 19 && y >= 5 && y < 28) || (x >= 31 && x < 52 && y >= 12 && y < 28);
                const bool inside = graduated ? y >= 5 && y < 28 : letters;
                if (!inside) {
                    EXPECT_EQ(partAlpha[i], 0) << graduated << " " << x << "," << y;
                    continue;
                }
                ASSERT_EQ(partAlpha[i], wholeAlpha[i]) << graduated << " " << x << "," << y;
                ASSERT_EQ(memcmp(&partColour[3 * i], &wholeColour[3 * i], 3), 0) << graduated << " " << x << "," << y;
                shown += wholeAlpha[i] != 0;
            }
        EXPECT_GT(shown, 300) << graduated << ": the bounds cover most of the area";
    }
}

// The glow's reach bounds where it carries a pixel's alpha, and is met: the layer paints its
// colour no further than that past the letters.
TEST_F(KvPSLayerPassesTest, TheGlowReachBoundsTheGlow)
{
    struct Case {
        LONG spread, blur;
        float scale;
    } cases[] = {{3, 0, 1.0f}, {0, 2, 1.0f}, {2, 5, 1.0f}, {4, 3, 1.7f}, {1, 1, 0.2f}};
    const KvRect r(-20, -20, 21, 21);
    for (const Case& c : cases) {
        KvInterfacePtr<IKvGfxSurface> s = Surface(r);
        {
            KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadWrite);
            Alpha(lock, 0, 0) = 255;
        }
        KvPSLayerDescriptor d;
        d.SetGlow(c.spread, c.blur, 255);
        const LONG reach = d.GetGlowReach(c.scale);
        d.PostProcess(s, c.scale);
        KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), r, KvGfxAccess::ReadOnly);
        LONG farthest = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if (Alpha(lock, x, y) != 0)
                    farthest = std::max(farthest, std::max(std::abs(x), std::abs(y)));
        EXPECT_EQ(farthest, reach) << c.spread << " " << c.blur << " x" << c.scale;
    }
    KvPSLayerDescriptor none;
    EXPECT_EQ(none.GetGlowReach(1.0f), 0);
}
