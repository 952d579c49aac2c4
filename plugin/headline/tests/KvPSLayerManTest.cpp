// The layer manager: the fit scale (with its guards), re-rendering only after changes, compose
// order and alpha, progress, and effects without layers.
#include <gtest/gtest.h>

#include "KvPSTestRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvPSHeadlineTestSupport.h"
#include "KvVector/KvPolygon.h"
#include "KvText/KvDrawLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/KvPSObjects.h"
#include "platform/gdi/KvGdiKeptBlocks.h"

namespace {

struct KvPSLayerManTest : ::testing::Test {
    KvPSLayerManTest() : app(true)
    {
        KvPSRegisterDrawingLibraries(app);
    }
    ~KvPSLayerManTest() override
    {
        man.Clear();
        app.Shutdown();
    }
    void UseBox(const KvFloatRect& r)
    {
        man.SetTextItem(KvPSBoxHeadline(r));
    }
    static KvPSLayerDescriptor* Filled(KvPSLayerFillCallback colour, BYTE opacity = 255)
    {
        KvPSLayerDescriptor* d = new KvPSLayerDescriptor;
        d->SetFilled(true);
        d->SetOpacity(opacity);
        if (colour) {
            KvInterfacePtr<IKvGfxFill> fill;
            KvGetApp()->CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFill, &fill);
            d->SetFill(fill);
            d->SetFillCallback(colour);
        }
        return d;
    }
    static KvPSTextEffect* Effect(std::initializer_list<KvPSLayerDescriptor*> layers)
    {
        KvPSTextEffect* e = new KvPSTextEffect;
        for (KvPSLayerDescriptor* d : layers)
            e->AddDescriptor(d);
        return e;
    }

    KvStandaloneApp app;
    KvPSLayerMan man;
};

// Counts what the layer manager reports.
struct KvPSRecordingHost : KvPSTestHost {
    std::vector<std::pair<LONG, LONG>> hostProgress;
    std::vector<LONG> bar;
    bool IsRenderingForHost() override { return true; }
    void UpdateProgress(LONG done, LONG total) override { hostProgress.push_back({done, total}); }
    void SetProgressPos(LONG pos) override { bar.push_back(pos); }
};

}  // namespace

TEST_F(KvPSLayerManTest, FitScaleFitsEachSideAndKeepsTheAspectWhenAsked)
{
    struct Case {
        KvFloatRect bounds;
        bool keepAspect;
        float sx, sy;
    } cases[] = {
        {{-50, -10, 50, 10}, true, 1.98f, 1.98f},
        {{-50, -10, 50, 10}, false, 1.98f, 4.9f},
        {{-50, 0, 50, 20}, false, 1.98f, 1.0f},  // a side exactly at 0 limits to 1.0
        // A union that lies wholly on one side of the centre: the far side alone limits; no
        // negative factor from the side that reaches the wrong way.
        {{10, -10, 50, 10}, false, 1.98f, 4.9f},
        {{-50, 5, 50, 20}, false, 1.98f, 2.45f},
    };
    for (const Case& c : cases) {
        UseBox(c.bounds);
        man.SetSize(KvRect(0, 0, 201, 101));
        man.SetEffect(Effect({new KvPSLayerDescriptor}));
        man.SetKeepAspect(c.keepAspect);
        float sx = 0, sy = 0;
        man.GetFitScale(&sx, &sy);
        EXPECT_NEAR(sx, c.sx, 1e-5f) << c.bounds.left << " " << c.bounds.top;
        EXPECT_NEAR(sy, c.sy, 1e-5f) << c.bounds.left << " " << c.bounds.top;
    }
}

TEST_F(KvPSLayerManTest, FitScaleIsNeverNegativeOrInfinite)
{
    UseBox(KvFloatRect(-50, -10, 50, 10));
    man.SetEffect(Effect({new KvPSLayerDescriptor}));
    // A surface one pixel wide leaves no room: the target sides cross the centre.
    man.SetSize(KvRect(0, 0, 1, 1));
    float sx = -1, sy = -1;
    man.GetFitScale(&sx, &sy);
    EXPECT_GE(sx, 0.0f);
    EXPECT_GE(sy, 0.0f);
    EXPECT_TRUE(std::isfinite(sx) && std::isfinite(sy));
    // A vanishing side does not make the factor blow up to infinity.
    UseBox(KvFloatRect(-50, -1e-39f, 50, 1e-39f));
    man.SetSize(KvRect(0, 0, 201, 101));
    man.SetKeepAspect(false);
    man.GetFitScale(&sx, &sy);
    EXPECT_TRUE(std::isfinite(sx) && std::isfinite(sy));
    EXPECT_GE(sy, 0.0f);
}

TEST_F(KvPSLayerManTest, LayersComposeBottomUpThroughTheirAlpha)
{
    UseBox(KvFloatRect(-40, -20, 40, 20));
    man.SetSize(KvRect(0, 0, 100, 60));
    // Blue at the bottom, red at half opacity on top.
    man.SetEffect(Effect({Filled(KvPSFillLightBlue), Filled(KvPSFillRed, 128)}));
    man.Update();
    KvInterfacePtr<IKvGfxSurface> s = man.GetSurface();
    KvPSPixel inside = KvPSReadPixel(s, 50, 30);
    EXPECT_EQ(inside.alpha, 255);
    const int red = inside.colour & 0xFF, blue = (inside.colour >> 16) & 0xFF;
    // Red over light blue (128, 128, 255) at 128 / 256.
    EXPECT_NEAR(red, 128 + (255 - 128) * 128 / 256, 2);
    EXPECT_NEAR(blue, 255 * 128 / 256, 2);
    EXPECT_EQ(KvPSReadPixel(s, 0, 0).alpha, 0);

    // The other order gives another colour: the order is the effect's.
    man.SetEffect(Effect({Filled(KvPSFillRed, 128), Filled(KvPSFillLightBlue)}));
    man.Update();
    EXPECT_EQ(KvPSReadPixel(s, 50, 30).colour, 0xFF8080u);
}

TEST_F(KvPSLayerManTest, OnlyChangesRenderAndColourChangesKeepTheSurfaces)
{
    UseBox(KvFloatRect(-40, -20, 40, 20));
    man.SetSize(KvRect(0, 0, 100, 60));
    man.SetEffect(Effect({Filled(nullptr)}));
    man.Update();
    KvPSLayer* layer = man.GetLayer(0);
    IKvGfxSurface* surface = layer->GetSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(layer->IsRendered());
    EXPECT_FALSE(man.IsDirty());
    const KvPSPixel composed = KvPSReadPixel(man.GetSurface(), 50, 30);
    man.Update();  // nothing changed: renders and composes nothing (the host asks once a tile)
    EXPECT_EQ(layer->GetSurface(), surface);
    EXPECT_EQ(KvPSReadPixel(man.GetSurface(), 50, 30).colour, composed.colour);
    EXPECT_EQ(KvPSReadPixel(man.GetSurface(), 50, 30).alpha, composed.alpha);

    man.SetPrimaryColour(0x00FF00);
    EXPECT_FALSE(layer->IsRendered());
    EXPECT_TRUE(layer->IsSurfaceValid());
    man.Update();
    EXPECT_EQ(layer->GetSurface(), surface);
    EXPECT_EQ(KvPSReadPixel(man.GetSurface(), 50, 30).colour, 0x00FF00u);

    man.SetEffect(nullptr);
    man.Update();
    EXPECT_EQ(man.GetLayerCount(), 0);
    EXPECT_EQ(KvPSReadPixel(man.GetSurface(), 50, 30).alpha, 0);
}

TEST_F(KvPSLayerManTest, ProgressStepsOncePerLayer)
{
    KvPSRecordingHost host;
    KvPSSetHeadlineHost(&host);
    UseBox(KvFloatRect(-40, -20, 40, 20));
    man.SetSize(KvRect(0, 0, 100, 60));
    man.SetEffect(Effect({Filled(nullptr), Filled(nullptr), Filled(nullptr)}));
    man.Update();
    KvPSSetHeadlineHost(nullptr);
    const std::vector<std::pair<LONG, LONG>> expected = {{2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(host.hostProgress, expected);
    EXPECT_EQ(host.bar, (std::vector<LONG>{1, 2, 3, 4, 0}));
}

TEST_F(KvPSLayerManTest, FailedDescriptorCopiesAreSkipped)
{
    // A descriptor whose copy fails leaves no entry in the clone and no layer.
    struct KvPSUncopyable : KvPSLayerDescriptor {
        KvPSLayerDescriptor* Clone() override { return nullptr; }
    };
    KvPSTextEffect* e = Effect({Filled(nullptr), new KvPSUncopyable, Filled(nullptr)});
    KvPSTextEffect* copy = e->Clone();
    EXPECT_EQ(copy->GetDescriptorCount(), 2);
    delete e;
    UseBox(KvFloatRect(-40, -20, 40, 20));
    man.SetSize(KvRect(0, 0, 100, 60));
    man.SetEffect(copy);
    man.Update();
    EXPECT_EQ(man.GetLayerCount(), 2);
}

// Many layers are composed as they finish and their surfaces given back: the picture, whole or
// tile by tile, is the one the layers kept to the end give, and a later change draws them anew.
TEST_F(KvPSLayerManTest, ManyLayersComposeAsTheyFinishAndGiveTheirSurfacesBack)
{
    const KvFloatRect box(-40, -20, 40, 20);
    UseBox(box);
    const KvRect rect(0, 0, 100, 60);
    const auto many = [] {
        // An opaque layer covers the first two: the last two alone decide the colour.
        return Effect({Filled(KvPSFillRed), Filled(KvPSFillRed, 128), Filled(KvPSFillLightBlue),
                       Filled(KvPSFillRed, 128)});
    };
    KvPSLayerMan two;
    two.SetTextItem(KvPSBoxHeadline(box));
    two.SetSize(rect);
    two.SetEffect(Effect({Filled(KvPSFillLightBlue), Filled(KvPSFillRed, 128)}));
    two.Update();
    const KvPSPixel expected = KvPSReadPixel(two.GetSurface(), 50, 30);
    ASSERT_EQ(expected.alpha, 255);

    man.SetSize(rect);
    man.SetEffect(many());
    man.Update();
    for (LONG i = 0; i < man.GetLayerCount(); ++i)
        EXPECT_EQ(man.GetLayer(i)->GetSurface(), nullptr) << i;
    KvPSPixel p = KvPSReadPixel(man.GetSurface(), 50, 30);
    EXPECT_EQ(p.colour, expected.colour);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_EQ(KvPSReadPixel(man.GetSurface(), 0, 0).alpha, 0);

    // Without a composed surface: every tile as the composed surface has it.
    KvPSLayerMan tiled;
    tiled.SetTextItem(KvPSBoxHeadline(box));
    tiled.SetAreaWithoutSurface(rect);
    tiled.SetEffect(many());
    tiled.Update();
    for (LONG i = 0; i < tiled.GetLayerCount(); ++i)
        EXPECT_EQ(tiled.GetLayer(i)->GetSurface(), nullptr) << i;
    for (const KvRect tile : {KvRect(0, 0, 50, 30), KvRect(40, 25, 70, 45), KvRect(90, 50, 100, 60)}) {
        ASSERT_TRUE(tiled.Reaches(tile) || tile.left >= 90);
        KvInterfacePtr<IKvGfxSurface> part = KvPSCreateSurface(tile, 24, true);
        ASSERT_TRUE(part);
        tiled.ComposeArea(part, tile);
        for (LONG y = tile.top; y < tile.bottom; ++y)
            for (LONG x = tile.left; x < tile.right; ++x) {
                const KvPSPixel a = KvPSReadPixel(man.GetSurface(), x, y), b = KvPSReadPixel(part, x, y);
                ASSERT_EQ(a.alpha, b.alpha) << x << "," << y;
                if (a.alpha) {
                    ASSERT_EQ(a.colour, b.colour) << x << "," << y;
                }
            }
        part->Destroy();
    }

    // The layers given back draw again when asked anew.
    man.SetSize(rect);
    man.Update();
    p = KvPSReadPixel(man.GetSurface(), 50, 30);
    EXPECT_EQ(p.colour, expected.colour);
    EXPECT_EQ(p.alpha, 255);
}

namespace {

// The large pixel blocks in use each time a layer takes its colour, that is while it draws
// (on whichever thread draws it).
std::vector<size_t> g_inUseWhileDrawing;
std::mutex g_inUseLock;

void KvPSFillRedNotingMemory(COLORREF mainColour, COLORREF otherColour, KvInterfacePtr<IKvGfxFill> fill, LONG letterCount)
{
    {
        std::lock_guard<std::mutex> hold(g_inUseLock);
        g_inUseWhileDrawing.push_back(kvgdi::BlockBytesInUse());
    }
    KvPSFillRed(mainColour, otherColour, fill, letterCount);
}

// Composes every tile of rect, row by row as the host asks for them.
void KvPSComposeEveryTile(KvPSLayerMan& man, const KvRect& rect, LONG side)
{
    for (LONG top = rect.top; top < rect.bottom; top += side)
        for (LONG left = rect.left; left < rect.right; left += side) {
            const KvRect tile(left, top, std::min(left + side, rect.right), std::min(top + side, rect.bottom));
            if (!man.Reaches(tile))
                continue;
            KvInterfacePtr<IKvGfxSurface> part = KvPSCreateSurface(tile, 24, true);
            ASSERT_TRUE(part);
            man.ComposeArea(part, tile);
            part->Destroy();
        }
}

}  // namespace

// The host's render (no composed surface) draws the layers band by band as the tiles are asked
// for: however many layers, and with glows, what the surfaces hold while a layer draws stays
// within the band's bytes, far below one whole layer (5.8 MB here) and the picture of their union.
TEST_F(KvPSLayerManTest, TheHostsRenderHoldsOneBandOfTheLayersAtATime)
{
    UseBox(KvFloatRect(-700, -400, 700, 400));
    const size_t band = size_t(4) << 20;
    struct Case {
        size_t layers;
        LONG spread;
    };
    // Two layers, each keeping its own rows of the band (both held while the second draws), two
    // glowing ones, three, the fewest whose bands are folded, five, and four glowing ones; drawn
    // one at a time, and three at once where the threads allow.
    for (const LONG atOnce : {1, 3})
    for (const Case c : {Case{2, 0}, Case{2, 3}, Case{3, 0}, Case{5, 0}, Case{4, 3}}) {
        SCOPED_TRACE(testing::Message() << c.layers << " layers, spread " << c.spread << ", " << atOnce << " at once");
        const KvRect rect(0, 0, 1600, 1000);
        man.SetAreaWithoutSurface(rect);
        man.SetBandBytes(band);
        man.SetLayersAtOnce(atOnce);
        g_inUseWhileDrawing.clear();
        KvPSTextEffect* effect = new KvPSTextEffect;
        for (size_t i = 0; i < c.layers; ++i) {
            KvPSLayerDescriptor* d = Filled(KvPSFillRedNotingMemory, i % 2 ? 128 : 255);
            if (c.spread)
                d->SetGlow(c.spread, 2, 200);
            effect->AddDescriptor(d);
        }
        man.SetEffect(effect);
        man.Update();
        EXPECT_TRUE(g_inUseWhileDrawing.empty()) << "the layers drew before any tile was asked for";
        KvPSComposeEveryTile(man, rect, 128);
        ASSERT_FALSE(g_inUseWhileDrawing.empty());
        if (atOnce == 1) {
            // Bands of two rows of tiles over the layers' 914 rows: four bands, each drawing every
            // layer. The accounting sees the bands' surfaces (blocks of a megabyte or more; the
            // last band's are smaller).
            EXPECT_EQ(g_inUseWhileDrawing.size(), c.layers * 4);
            EXPECT_GT(*std::max_element(g_inUseWhileDrawing.begin(), g_inUseWhileDrawing.end()), size_t(1) << 20);
        } else {
            // Layers drawn at once hold their rows together: the bands are as short as that asks
            // (one row of tiles at least), and each still draws every layer.
            EXPECT_EQ(g_inUseWhileDrawing.size() % c.layers, 0u);
            EXPECT_GE(g_inUseWhileDrawing.size(), c.layers * 4);
        }
        // Never more than the band's bytes, whatever else is drawing at that moment.
        for (size_t i = 0; i < g_inUseWhileDrawing.size(); ++i)
            EXPECT_LE(g_inUseWhileDrawing[i], band) << "draw " << i;
        man.SetLayersAtOnce(0);
    }
}

namespace {

// The tiles of rect from row `from` to row `to`, composed row by row as the host asks for them
// into picture (made over rect when null; the other rows are left clear).
KvInterfacePtr<IKvGfxSurface> KvPSComposedTiles(KvPSLayerMan& man, const KvRect& rect, LONG side, LONG from, LONG to,
                                                KvInterfacePtr<IKvGfxSurface> picture = {})
{
    if (!picture)
        picture = KvPSCreateSurface(rect, 24, true);
    for (LONG top = from; picture && top < to; top += side)
        for (LONG left = rect.left; left < rect.right; left += side) {
            const KvRect tile(left, top, std::min(left + side, rect.right), std::min(top + side, rect.bottom));
            if (man.Reaches(tile))
                man.ComposeArea(picture, tile);
        }
    return picture;
}

// The rows of two pictures of the same rectangle that differ, colour or alpha.
LONG KvPSRowsThatDiffer(IKvGfxSurface* a, IKvGfxSurface* b)
{
    const KvRect r = *a->GetRect();
    KvGfxSurfaceDibLock ca(a, r, KvGfxAccess::ReadOnly), cb(b, r, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock aa(static_cast<IKvGfxDrawTarget*>(a), r, KvGfxAccess::ReadOnly);
    KvGfxSurfaceLock ab(static_cast<IKvGfxDrawTarget*>(b), r, KvGfxAccess::ReadOnly);
    LONG differ = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        differ += std::memcmp(ca.Get()->GetPixelAddress(r.left, y), cb.Get()->GetPixelAddress(r.left, y),
                              (size_t)r.Width() * 3) != 0 ||
                  std::memcmp(aa.Get()->GetPixelAddress(r.left, y), ab.Get()->GetPixelAddress(r.left, y),
                              (size_t)r.Width()) != 0;
    return differ;
}

}  // namespace

// With layers drawn at once, a folded band's next band draws on the workers while the tiles of
// the band are composed: the picture is the one drawn a layer at a time, and a look changed
// between two bands (with the next one drawing) is drawn in full in the new look.
TEST_F(KvPSLayerManTest, TheNextBandDrawnAheadGivesTheSamePictureAndGoesWhenTheLookChanges)
{
    UseBox(KvFloatRect(-350, -200, 350, 200));
    const KvRect rect(0, 0, 800, 500);
    // The tiles from row `from` on (with the rows above drawn before in another colour, changed
    // while the next band may be drawing, where `first` differs); from row 64 on `then` layers
    // at once, where given.
    const auto render = [&](LONG atOnce, COLORREF first, COLORREF colour, LONG from, LONG then = 0) {
        man.SetAreaWithoutSurface(rect);
        // Bands as short as the glows allow, whatever the layers drawn at once: the band after the
        // change of `then` is the one drawn ahead.
        man.SetBandBytes(1);
        man.SetLayersAtOnce(atOnce);
        man.SetPrimaryColour(first);
        KvPSTextEffect* effect = new KvPSTextEffect;
        for (int i = 0; i < 4; ++i) {
            KvPSLayerDescriptor* d = Filled(nullptr, i % 2 ? 160 : 255);
            d->SetGlow(3, 2, 200);
            effect->AddDescriptor(d);
        }
        man.SetEffect(effect);
        man.Update();
        if (first != colour) {
            KvPSComposedTiles(man, rect, 32, 0, from)->Destroy();
            man.SetPrimaryColour(colour);
            man.Update();
        }
        KvInterfacePtr<IKvGfxSurface> picture;
        if (then) {
            picture = KvPSComposedTiles(man, rect, 32, from, 64);
            man.SetLayersAtOnce(then);
            from = 64;
        }
        picture = KvPSComposedTiles(man, rect, 32, from, rect.bottom, picture);
        man.SetLayersAtOnce(0);
        return picture;
    };
    KvInterfacePtr<IKvGfxSurface> inTurn = render(1, 0x00FF00, 0x00FF00, 0);
    KvInterfacePtr<IKvGfxSurface> atOnce = render(3, 0x00FF00, 0x00FF00, 0);
    KvInterfacePtr<IKvGfxSurface> below = render(1, 0x00FF00, 0x00FF00, 64);
    KvInterfacePtr<IKvGfxSurface> changed = render(3, 0x0000FF, 0x00FF00, 64);
    KvInterfacePtr<IKvGfxSurface> fewer = render(3, 0x00FF00, 0x00FF00, 0, 1);
    // All four at once: each layer goes on to the next band as soon as it is folded.
    KvInterfacePtr<IKvGfxSurface> all = render(4, 0x00FF00, 0x00FF00, 0);
    ASSERT_TRUE(inTurn && atOnce && below && changed && fewer && all);
    EXPECT_EQ(KvPSRowsThatDiffer(inTurn, fewer), 0);
    EXPECT_EQ(KvPSRowsThatDiffer(inTurn, all), 0);
    EXPECT_EQ(KvPSReadPixel(inTurn, 400, 250).colour & 0xFF00FFu, 0u);
    EXPECT_GT(KvPSReadPixel(inTurn, 400, 250).alpha, 200);
    EXPECT_EQ(KvPSRowsThatDiffer(inTurn, atOnce), 0);
    EXPECT_EQ(KvPSRowsThatDiffer(below, changed), 0);
    for (IKvGfxSurface* s : {inTurn.Get(), atOnce.Get(), below.Get(), changed.Get(), fewer.Get(), all.Get()})
        s->Destroy();
}

// At a picture of one pixel the headline's layer is drawn over the one row that can reach it
// (and the rows its glow reads beyond it), not at the laid-out text's own size.
TEST_F(KvPSLayerManTest, TheHostsRenderOfOnePixelDrawsTheRowsThatReachIt)
{
    UseBox(KvFloatRect(-180, -34, 180, 34));
    for (LONG spread : {0, 2}) {
        SCOPED_TRACE(spread);
        KvPSLayerDescriptor* d = Filled(nullptr);
        if (spread)
            d->SetGlow(spread, 1, 255);
        man.SetAreaWithoutSurface(KvRect(0, 0, 1, 1));
        man.SetEffect(Effect({d}));
        man.Update();
        KvInterfacePtr<IKvGfxSurface> part = KvPSCreateSurface(KvRect(0, 0, 1, 1), 24, true);
        ASSERT_TRUE(part);
        man.ComposeArea(part, KvRect(0, 0, 1, 1));
        part->Destroy();
        IKvGfxSurface* s = man.GetLayer(0)->GetSurface();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->GetRect());
        EXPECT_GT(s->GetRect()->Width(), 300);
        EXPECT_EQ(s->GetRect()->Height(), 1 + 2 * man.GetLayer(0)->GetSurfaceReach());
    }
}
