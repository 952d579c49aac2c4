// Glyphs drawn through the mask cache leave exactly the pixels of glyphs loaded and rasterised
// afresh, whatever the sub-pixel position, effect, clip, raster mode or output kind; the cache
// stays within its bound, and engines on different threads each keep their own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "KvRichTextFixture.h"
#include "KvTextTestSupport.h"
#include "KvText/KvFontEngine.h"
#include "KvText/KvGlyphMaskCache.h"
#include "KvUtil2/KvCpu.h"

namespace {

struct Page {
    SHORT value;      // the type's effect value: 0 plain, negative emboldened
    double size;      // pixels per em
    double slant;     // the matrix's x-from-y term, per em
    bool inked;
    SHORT rasterMode;
    bool clipped;
};

// Lines of text at many sub-pixel pen positions on a 320 x 200 surface.
std::vector<BYTE> DrawPage(KvFontEngine& e, SHORT font, const Page& p, bool cache)
{
    e.SetMaskCache(cache);
    e.SetRasterMode(p.rasterMode);
    const double s = p.size / 2048.0, m[4] = {s, p.slant * s, 0, s};
    const SHORT type = e.TypeTransform(font, m, p.value);
    std::vector<BYTE> bits(320 * 200, p.inked ? 255 : 0);
    KvDrawSurfaceRecord surface{bits.data(), 320, 200, 320};
    if (p.clipped)
        e.OutputSetTarget(&surface, 13, 21, 290, 170);
    else
        e.OutputSetSurface(&surface, p.inked);
    const std::u16string text = u"banana bandana glyph Wave ffi 0123";
    for (int line = 0; line < 9; ++line) {
        const double y = 18.0 + line * 21.37;
        for (int k = 0; k < 4; ++k)
            e.TextDraw(-6.0 + 0.3125 * line + 0.173 * k + 80.0 * k, y + 0.41 * k, type, text.c_str(), text.size());
    }
    return bits;
}

uint64_t Digest(const std::vector<BYTE>& bits)
{
    uint64_t h = 1469598103934665603ull;
    for (BYTE b : bits)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(KvGlyphMaskCache, CachedGlyphsLeaveThePixelsOfFreshRendering)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    const Page pages[] = {
        {0, 14.667, 0.0, true, 2, false},  {0, 11.0, 0.0, false, 2, false}, {-150, 20.0, 0.0, true, 2, false},
        {0, 17.3, 0.22, true, 2, false},   {0, 15.0, 0.0, true, 0, false},  {0, 15.0, 0.0, false, 2, true},
        {-80, 9.5, 0.0, false, 0, true},
        // 16 pixels an em of 2048 units: every odd design coordinate falls on half a 26.6 unit.
        {0, 16.0, 0.0, true, 2, false},
    };
    // Glyph points are placed two at a time where KvCpu's level allows AVX2, and one at a time.
    for (const KvCpuWide level : kCpuWideLevels) {
        const KvCpuWideScope wide(level);
        for (const Page& p : pages) {
            KvDrawHolder fresh, cached;
            ASSERT_TRUE(fresh.draw->GetEngine() && cached.draw->GetEngine());
            KvFontEngine& e = *cached.draw->GetEngine();
            const SHORT font = e.AddFont(-3, kDejaVuSans.c_str(), 0);
            const std::vector<BYTE> want =
                DrawPage(*fresh.draw->GetEngine(), fresh.draw->GetEngine()->AddFont(-3, kDejaVuSans.c_str(), 0), p, false);
            // The first page fills the cache, the second is drawn from it.
            size_t kept = 0;
            for (int pass = 0; pass < 2; ++pass) {
                const std::vector<BYTE> got = DrawPage(e, font, p, true);
                if (pass == 0)
                    kept = e.GetMaskCount(font);
                EXPECT_GT(kept, 100u);
                EXPECT_EQ(e.GetMaskCount(font), kept) << "the second page finds every mask of the first";
                int differ = 0;
                size_t first = 0;
                for (size_t i = 0; i < want.size(); ++i)
                    if (want[i] != got[i] && differ++ == 0)
                        first = i;
                EXPECT_EQ(differ, 0) << "first at (" << first % 320 << ", " << first / 320 << ") value " << p.value << " size " << p.size << " raster " << p.rasterMode
                                     << " clipped " << p.clipped << " pass " << pass << " steps " << KvCpuWideName(level);
            }
        }
    }
}

TEST(KvGlyphMaskCache, KeepsTheMasksOfRepeatedPlacementsWithinItsBound)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    KvFontEngine& e = *h.draw->GetEngine();
    const SHORT font = e.AddFont(-3, kDejaVuSans.c_str(), 0);
    const double s = 12.0 / 2048.0, m[4] = {s, 0, 0, s};
    const SHORT type = e.TypeTransform(font, m, 0);
    std::vector<BYTE> bits(600 * 500, 0);
    KvDrawSurfaceRecord surface{bits.data(), 600, 500, 600};
    e.OutputSetSurface(&surface, false);
    // The same glyph at the same place within whole pixels is one mask.
    for (int k = 0; k < 10; ++k)
        e.TextDraw(10.25 + k * 7.0, 20.5, type, u"a", 1);
    EXPECT_EQ(e.GetMaskCount(font), 1u);
    // Large glyphs at ever new sub-pixel positions: the cache starts again rather than grow.
    const double big = 400.0 / 2048.0, mb[4] = {big, 0, 0, big};
    const SHORT large = e.TypeTransform(font, mb, 0);
    size_t most = 0;
    for (int k = 0; k < 400; ++k) {
        e.TextDraw(10.0 + k / 400.0, 450.0, large, u"W", 1);
        most = std::max(most, e.GetMaskBytes(font));
    }
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, KvGlyphMaskCache::kByteLimit);
    EXPECT_LT(e.GetMaskCount(font), 400u);
}

// A glyph drawn on its own takes the type that is current now: after the current type, or its
// font, went and the same id came back for another size, it draws at that size, as text does.
TEST(KvGlyphMaskCache, AGlyphDrawnAloneFollowsTheCurrentTypeThroughRemovals)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    KvFontEngine& e = *h.draw->GetEngine();
    std::vector<BYTE> alone(200 * 80, 255), text(200 * 80, 255);
    KvDrawSurfaceRecord a{alone.data(), 200, 80, 200}, b{text.data(), 200, 80, 200};
    for (int removal = 0; removal < 2; ++removal) {
        SHORT font = e.AddFont(-3, kDejaVuSans.c_str(), 0);
        const double small = 10.0 / 2048.0, ms[4] = {small, 0, 0, small};
        SHORT type = e.TypeTransform(font, ms, 0);
        ASSERT_TRUE(e.TypeSelect(type));
        e.OutputSetSurface(&a, true);
        e.GlyphDraw(u'g', 10.3, 40.6);
        if (removal == 0) {
            e.TypeRemove(type);
        } else {
            e.RemoveFont(font);
            font = e.AddFont(-3, kDejaVuSans.c_str(), 0);
        }
        const double large = 37.0 / 2048.0, ml[4] = {large, 0, 0, large};
        const SHORT again = e.TypeTransform(font, ml, 0);
        ASSERT_EQ(again, type) << "the id comes back";
        ASSERT_TRUE(e.TypeSelect(again));
        std::fill(alone.begin(), alone.end(), 255);
        std::fill(text.begin(), text.end(), 255);
        e.GlyphDraw(u'g', 60.3, 50.6);
        e.OutputSetSurface(&b, true);
        e.TextDraw(60.3, 50.6, again, u"g", 1);
        EXPECT_EQ(alone, text) << (removal ? "font removed" : "type removed");
        e.RemoveAllFonts();
    }
}

TEST(KvGlyphMaskCache, EnginesOnSeveralThreadsDrawTheSamePage)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    const Page p{0, 13.0, 0.0, true, 2, false};
    KvDrawHolder reference;
    KvFontEngine& r = *reference.draw->GetEngine();
    const uint64_t want = Digest(DrawPage(r, r.AddFont(-3, kDejaVuSans.c_str(), 0), p, false));
    std::vector<uint64_t> got(4, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, &p, i] {
            KvDrawHolder h;
            if (KvFontEngine* e = h.draw->GetEngine()) {
                const SHORT font = e->AddFont(-3, kDejaVuSans.c_str(), 0);
                for (int pass = 0; pass < 3; ++pass)
                    got[i] = Digest(DrawPage(*e, font, p, true));
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (uint64_t g : got)
        EXPECT_EQ(g, want);
}

// A page of rich text drawn into its runs' masks: the same bytes with the cache as without.
TEST(KvGlyphMaskCache, ARichTextPageKeepsItsPixels)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    auto page = [](bool cache) {
        KvTextRegistry r;
        std::vector<BYTE> out;
        for (int pass = 0; pass < 2; ++pass) {
        r.draw->GetEngine()->SetMaskCache(cache);
        SHORT option = 0;
        KvInterfacePtr<IKvTextFont> font(r.man->CreateFont(kDejaVuSans.c_str(), &option, false));
        int n = 0;
        for (const char16_t* text : {u"layout of rich text breaks", u"lines at spaces and the runs", u"Ag y W ffi"})
            for (float size : {11.0f, 13.5f})
                for (bool bold : {false, true}) {
                    KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
                    run->SetFont(font);
                    run->SetSize(size);
                    run->SetBold(bold);
                    run->SetText(text);
                    run->Measure();
                    float x = 10.0f + 0.37f * (float)n, y = 30.0f + 0.61f * (float)n;
                    ++n;
                    run->Prepare(x, y, KvFloatRect(), 0);
                    KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
                    if (!mask)
                        continue;
                    const KvRect area = *mask->GetRect();
                    KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
                    if (!dib)
                        continue;
                    out.insert(out.end(), dib->bits, dib->bits + (size_t)dib->pitch * (size_t)area.bottom);
                    mask->UnlockDib();
                }
        }
        return out;
    };
    const std::vector<BYTE> fresh = page(false);
    ASSERT_GT(fresh.size(), 1000u);
    int inked = 0;
    for (BYTE b : fresh)
        inked += b != 255;
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(page(true), fresh);
}

// A font whose glyphs never meet their masks is probed less and less often, never less than a
// round in kLongestSkip glyphs; a round that meets them brings the probes back at once.
TEST(KvGlyphMaskCache, ProbesBackOffWhileTheyMissAndComeBackWhenTheyHit)
{
    KvGlyphMaskCache cache;
    const long x[1] = {5}, y[1] = {7};
    auto mask = std::make_shared<KvGlyphMask>();
    mask->width = mask->height = 1;
    mask->coverage.assign(1, 255);
    // Glyphs at ever new places: the glyph that ends a missing round and the span after it are
    // rendered in place, the span twice the last one.
    std::vector<size_t> skips;
    long place = 0;
    size_t skipped = 0;
    for (int glyph = 0; glyph < 1200000; ++glyph) {
        if (!cache.ShouldProbe()) {
            ++skipped;
            continue;
        }
        if (skipped)
            skips.push_back(skipped - 1), skipped = 0;
        const long at[1] = {++place};
        EXPECT_EQ(cache.FindMask(1, 0, at, y, 1), nullptr);
    }
    ASSERT_GE(skips.size(), 5u);
    EXPECT_EQ(skips.front(), KvGlyphMaskCache::kShortestSkip);
    for (size_t i = 1; i < skips.size(); ++i)
        EXPECT_EQ(skips[i], std::min(2 * skips[i - 1], KvGlyphMaskCache::kLongestSkip)) << i;
    EXPECT_EQ(skips.back(), KvGlyphMaskCache::kLongestSkip);
    // The same glyph at the same place: once the probes resume, they stay.
    cache.KeepMask(2, 0, x, y, 1, mask);
    size_t waited = 0;
    while (!cache.ShouldProbe())
        ++waited;
    EXPECT_LE(waited, KvGlyphMaskCache::kLongestSkip);
    for (size_t i = 0; i < 4 * KvGlyphMaskCache::kProbeRound; ++i) {
        ASSERT_TRUE(cache.ShouldProbe()) << i;
        EXPECT_NE(cache.FindMask(2, 0, x, y, 1), nullptr);
    }
}

// Every installed font of a few families (TrueType and CFF outlines), sizes from 6 to 47 pixels,
// plain, emboldened and slanted, at sub-pixel positions that change with each line and glyph:
// the glyphs the cache renders in their own box or keeps leave exactly the pixels of fresh
// rendering. Long: it runs with KV_GLYPH_SOAK=1 (the CTest label "soak").
TEST(KvGlyphMaskCache, EveryFontSizeAndFractionKeepsThePixelsOfFreshRendering)
{
    if (!std::getenv("KV_GLYPH_SOAK"))
        GTEST_SKIP() << "set KV_GLYPH_SOAK=1";
    std::vector<std::string> fonts;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation",
                               "/usr/share/fonts/opentype/urw-base35"})
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                const std::string ext = entry.path().extension().string();
                if (ext == ".ttf" || ext == ".otf")
                    fonts.push_back(entry.path().string());
            }
    std::sort(fonts.begin(), fonts.end());
    if (fonts.empty())
        GTEST_SKIP() << "no fonts installed";
    size_t pages = 0;
    for (const std::string& path : fonts)
        for (double size = 6.0; size < 48.0; size += 1.37)
            for (const Page& p : {Page{0, size, 0.0, true, 2, false}, Page{(SHORT)-(size * 9), size, 0.0, false, 2, false},
                                  Page{0, size, 0.21, true, 2, true}}) {
                KvDrawHolder fresh, cached;
                KvFontEngine& f = *fresh.draw->GetEngine();
                KvFontEngine& c = *cached.draw->GetEngine();
                const SHORT ff = f.AddFont(-3, path.c_str(), 0), cf = c.AddFont(-3, path.c_str(), 0);
                ASSERT_GE(ff, 0) << path;
                const std::vector<BYTE> want = DrawPage(f, ff, p, false);
                // The first page misses its masks; the second finds those kept.
                for (int pass = 0; pass < 2; ++pass)
                    ASSERT_TRUE(DrawPage(c, cf, p, true) == want)
                        << path << " size " << size << " value " << p.value << " slant " << p.slant << " pass " << pass;
                ++pages;
            }
    EXPECT_GT(pages, 1000u);
}
