// Palette recolouring of template pictures: one colour under each kind of colour spec, colour and
// graduated fills, pictures drawn in a palette's colours into 24- and 32-bit surfaces, the
// manager's palette and thumbnails, palettes or colour specs that name what is not there, and a sheet
// of one picture under several palettes to look at.
#include <gtest/gtest.h>

#include <cstring>

#include "KvGfxFillTestApp.h"
#include "KvTestPng.h"
#include "KvVectorPenTestObjects.h"
#include <vector>

#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvTemplateVectorManager.h"
#include "KvImage/KvColourHLS.h"
#include "KvUtil2/KvTransform.h"
#include "KvVector/KvPolygonCreator.h"
#include "KvVector/KvPolylineBlockWriter.h"
#include "KvVector/tests/KvVectorTestPoints.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

constexpr DWORD Spec(DWORD index, DWORD bits) { return index << 4 | bits; }

KvInterfacePtr<IKvGfxFill> SpecFill(KvApp& app, COLORREF colour, DWORD spec)
{
    KvInterfacePtr<IKvGfxFill> fill = KvTestColourFill(app, colour);
    KvInterfacePtr<IKvGfxFillColour> c;
    EXPECT_TRUE(fill->QueryInterface(IID_IKvGfxFillColour, &c));
    c->SetAlpha(spec);
    return fill;
}

COLORREF ColourOf(const KvInterfacePtr<IKvGfxFill>& fill, DWORD* spec = nullptr)
{
    KvInterfacePtr<IKvGfxFillColour> c;
    EXPECT_TRUE(fill->QueryInterface(IID_IKvGfxFillColour, &c));
    if (spec)
        *spec = c->GetAlpha();
    return c->GetColour();
}

COLORREF Pixel(const KvInterfacePtr<IKvGfxSurface>& s, LONG x, LONG y)
{
    const KvRect r = *s->GetRect();
    KvGfxSurfaceDibLock lock(s, r, KvGfxAccess::ReadOnly);
    const BYTE* p = lock.Get()->GetPixelAddress(x, y);
    return RGB(p[2], p[1], p[0]);
}

bool Reddish(COLORREF c) { return GetRValue(c) > 240 && GetGValue(c) < 8 && GetBValue(c) < 8; }

// A 16-unit box at (2, 2): filled blue asking for palette entry 1's hue and saturation, outlined
// 4 units wide in green asking for entry 0's hue.
KvTemplateVector SpecPicture(KvApp& app)
{
    KvTemplateVector picture;
    auto pen = std::make_shared<KvVectorPenProperties2>();
    pen->width = 4;
    pen->fill = SpecFill(app, kGreen, Spec(0, 1));
    picture.SetEntry(0, KvTestBox(2, 2, 18, 18), SpecFill(app, kBlue, Spec(1, 3)), pen, KvFloatPoint());
    return picture;
}

}  // namespace

TEST(KvTemplateVectorRecolour, OneColourUnderEachSpec)
{
    const COLORREF grey200 = RGB(200, 200, 200);
    // Lightness shifts by the palette colour's lightness - 128, held to 0..255.
    EXPECT_EQ(KvTemplateVector::RecolourOne(grey200, RGB(100, 100, 100), Spec(2, 4)), RGB(172, 172, 172));
    EXPECT_EQ(KvTemplateVector::RecolourOne(grey200, kWhite, Spec(2, 4)), kWhite);
    EXPECT_EQ(KvTemplateVector::RecolourOne(RGB(40, 40, 40), RGB(0, 0, 0), Spec(2, 4)), RGB(0, 0, 0));
    // Hue alone: blue takes red's hue and keeps its own lightness and saturation.
    EXPECT_TRUE(Reddish(KvTemplateVector::RecolourOne(kBlue, kRed, Spec(0, 1))));
    // Saturation alone: a dull colour gets the palette's full saturation at its own hue.
    const COLORREF dull = RGB(100, 100, 140);
    const KvColourHLS saturated = RGBToHLS(KvTemplateVector::RecolourOne(dull, kRed, Spec(0, 2)));
    EXPECT_GE(saturated.saturation, 250);
    EXPECT_NEAR(saturated.hue, RGBToHLS(dull).hue, 1);
    // Hue and lightness (colour spec 0x25): red's hue, lightness 127 - 128 lower by one, saturation kept.
    const KvColourHLS before = RGBToHLS(RGB(40, 160, 40));
    const KvColourHLS after = RGBToHLS(KvTemplateVector::RecolourOne(RGB(40, 160, 40), kRed, 0x25));
    EXPECT_TRUE(after.hue <= 1 || after.hue >= 359) << after.hue;
    EXPECT_NEAR(after.lightness, before.lightness - 1, 1);
    EXPECT_NEAR(after.saturation, before.saturation, 2);
    // A grey palette colour has no hue to give: the colour becomes the grey of its lightness,
    // not the darkest shade of it.
    const COLORREF greyed = KvTemplateVector::RecolourOne(kBlue, RGB(128, 128, 128), Spec(0, 1));
    EXPECT_EQ(greyed, RGB(127, 127, 127));
}

TEST(KvTemplateVectorRecolour, FillsTakeThePaletteOnceAndKeepWhatItLacks)
{
    KvGfxFillTestApp env;
    const COLORREF palette[2] = {kGreen, kRed};

    KvInterfacePtr<IKvGfxFill> fill = SpecFill(env.app, kBlue, Spec(1, 1));
    KvTemplateVector::Recolour(fill, palette, 2);
    DWORD spec = 99;
    const COLORREF once = ColourOf(fill, &spec);
    EXPECT_TRUE(Reddish(once));
    EXPECT_EQ(spec, 0u);
    const COLORREF other[1] = {kBlue};
    KvTemplateVector::Recolour(fill, other, 1);  // the colour spec is used up: nothing changes
    EXPECT_EQ(ColourOf(fill), once);

    // What the palette does not have is left as it is, still asking for it.
    struct Case {
        const char* name;
        DWORD spec;
        const COLORREF* palette;
        LONG count;
    } cases[] = {
        {"index past the palette", Spec(2, 1), palette, 2},
        {"largest index", 0xFFFFFFF7u, palette, 2},
        {"no palette", Spec(0, 7), nullptr, 2},
        {"empty palette", Spec(0, 7), palette, 0},
        {"negative count", Spec(0, 7), palette, -5},
        {"no spec", 0, palette, 2},
    };
    for (const Case& c : cases) {
        KvInterfacePtr<IKvGfxFill> f = SpecFill(env.app, kBlue, c.spec);
        KvTemplateVector::Recolour(f, c.palette, c.count);
        EXPECT_EQ(ColourOf(f, &spec), kBlue) << c.name;
        EXPECT_EQ(spec, c.spec) << c.name;
    }
    KvInterfacePtr<IKvGfxFill> none;
    KvTemplateVector::Recolour(none, palette, 2);
    EXPECT_FALSE(none.IsValid());

    // A graduated fill recolours stop by stop; stops the palette lacks keep their colour and
    // their colour spec, and the ramp is built from the new stops.
    KvInterfacePtr<IKvGfxFill> g;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFill, &g));
    KvInterfacePtr<IKvGfxFillGraduated> grad;
    ASSERT_TRUE(g->QueryInterface(IID_IKvGfxFillGraduated, &grad));
    const COLORREF stops[3] = {kBlue, kBlue, kBlue};
    const LONG positions[3] = {0, 128, 255};
    grad->SetColours(stops, 3);
    grad->SetPositions(positions);
    grad->SetUseAlphas(true);
    grad->GetAlphas()[0] = Spec(1, 1);
    grad->GetAlphas()[2] = Spec(7, 1);
    KvTemplateVector::Recolour(g, palette, 2);
    COLORREF* colours = nullptr;
    LONG count = 0;
    grad->GetColours(&colours, &count);
    ASSERT_EQ(count, 3);
    EXPECT_TRUE(Reddish(colours[0]));
    EXPECT_EQ(colours[1], kBlue);
    EXPECT_EQ(colours[2], kBlue);
    ASSERT_TRUE(grad->HasAlphas());
    EXPECT_EQ(grad->GetAlphas()[0], 0u);
    EXPECT_EQ(grad->GetAlphas()[2], Spec(7, 1));
    // Once every stop has its colour, the fill keeps no colour specs.
    const COLORREF wide[8] = {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kGreen};
    KvTemplateVector::Recolour(g, wide, 8);
    grad->GetColours(&colours, &count);
    EXPECT_EQ(RGBToHLS(colours[2]).hue, 120);
    EXPECT_FALSE(grad->HasAlphas());
}

TEST(KvTemplateVectorRecolour, SpecsComeWithTheFillRecordsOfABlock)
{
    KvGfxFillTestApp env;
    // A block of one box whose fill is given again as an extended record (version 0x102, the
    // standard layout) carrying a colour spec.
    KvPolylineBlockWriter w;
    KvPolylineFillEntry entry;
    entry.colour = kBlue;
    w.fills.push_back(entry);
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, 0));
    std::vector<BYTE> block = w.Write();
    KvInterfacePtr<IKvGfxFill> fill = SpecFill(env.app, kBlue, Spec(1, 1));
    KvInterfacePtr<IKvFileBuffer> record;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvFileBuffer, &record));
    const size_t at = block.size();
    block.resize(at + record->GetSize());
    BYTE* cursor = block.data() + at;
    record->Write(&cursor);
    const DWORD version = 0x102, total = DWORD(block.size());
    std::memcpy(block.data() + 4, &version, 4);
    std::memcpy(block.data() + 8, &total, 4);

    KvTemplateVector picture;
    ASSERT_TRUE(KvBuildTemplateVector(block.data(), block.size(), picture));
    KvTemplateSubVector e;
    ASSERT_TRUE(picture.GetEntry(0, e));
    ASSERT_TRUE(e.brush.IsValid());
    DWORD spec = 0;
    EXPECT_EQ(ColourOf(e.brush, &spec), kBlue);
    EXPECT_EQ(spec, Spec(1, 1));
    const COLORREF palette[2] = {kGreen, kRed};
    ASSERT_TRUE(picture.GetEntryRecoloured(0, e, palette, 2));
    EXPECT_TRUE(Reddish(ColourOf(e.brush)));
}

TEST(KvTemplateVectorRecolour, PicturesDrawInThePalettesColoursIn24And32Bits)
{
    KvGfxFillTestApp env;
    KvTemplateVector picture = SpecPicture(env.app);
    const COLORREF palette[2] = {kBlue, kRed};
    const COLORREF face = KvTemplateVector::RecolourOne(kBlue, kRed, Spec(1, 3));
    const COLORREF edge = KvTemplateVector::RecolourOne(kGreen, kBlue, Spec(0, 1));
    ASSERT_TRUE(Reddish(face));
    ASSERT_NE(edge, kGreen);

    const KvRect area(0, 0, 24, 24);
    KvGfxRegion clip(area);
    for (int bits : {24, 32}) {
        KvInterfacePtr<IKvGfxSurface> surface = KvTestSurface(env.app, bits, area, kWhite);
        KvInterfacePtr<IKvGfxDrawTarget> target;
        ASSERT_TRUE(surface->QueryInterface(IID_IKvGfxDrawTarget, &target));
        picture.Draw(target, KvMatrixList(), KvGfxDrawParams(&clip), palette, 2);
        EXPECT_EQ(Pixel(surface, 10, 10), face) << bits;
        EXPECT_EQ(Pixel(surface, 2, 10), edge) << bits;
        EXPECT_EQ(Pixel(surface, 10, 2), edge) << bits;
        EXPECT_EQ(Pixel(surface, 22, 22), kWhite) << bits;

        // The picture keeps its own colours and colour specs: drawn without a palette, and with one
        // that lacks the entries, it shows them.
        for (LONG count : {0, 1}) {
            KvInterfacePtr<IKvGfxSurface> own = KvTestSurface(env.app, bits, area, kWhite);
            ASSERT_TRUE(own->QueryInterface(IID_IKvGfxDrawTarget, &target));
            picture.Draw(target, KvMatrixList(), KvGfxDrawParams(&clip), count ? palette : nullptr, count);
            EXPECT_EQ(Pixel(own, 10, 10), kBlue) << bits << " " << count;
            EXPECT_EQ(Pixel(own, 2, 10), count ? edge : kGreen) << bits << " " << count;
        }
    }
    KvTemplateSubVector e;
    ASSERT_TRUE(picture.GetEntry(0, e));
    DWORD spec = 0;
    EXPECT_EQ(ColourOf(e.brush, &spec), kBlue);
    EXPECT_EQ(spec, Spec(1, 3));

    // GetEntryRecoloured hands out recoloured copies; out of range it hands out nothing.
    ASSERT_TRUE(picture.GetEntryRecoloured(0, e, palette, 2));
    EXPECT_EQ(ColourOf(e.brush), face);
    EXPECT_EQ(ColourOf(e.pen->fill), edge);
    ASSERT_TRUE(picture.GetEntry(0, e));
    EXPECT_EQ(ColourOf(e.pen->fill), kGreen);
    for (LONG index : {-1, 1, 0x7FFFFFFF}) {
        EXPECT_FALSE(picture.GetEntryRecoloured(index, e, palette, 2)) << index;
        EXPECT_FALSE(e.brush.IsValid());
    }
}

TEST(KvTemplateVectorRecolour, ManagerPaletteRedrawsThumbnails)
{
    KvGfxFillTestApp env;
    KvTemplateVectorManager manager;
    auto picture = std::make_shared<KvTemplateVector>(SpecPicture(env.app));
    picture->CentreOnOrigin();
    manager.Add(picture);
    manager.SetThumbnailSize(20, 20);

    // Before any palette the colour specs find nothing: the picture's own colours.
    KvInterfacePtr<IKvGfxSurface> plain = manager.GetThumbnail(0, false);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(Pixel(plain, 10, 10), kBlue);

    const COLORREF palette[2] = {kBlue, kRed};
    manager.SetPalette(palette, 2);
    KvInterfacePtr<IKvGfxSurface> coloured = manager.GetThumbnail(0, false);
    ASSERT_TRUE(coloured.IsValid());
    EXPECT_NE(coloured.Get(), plain.Get());
    EXPECT_TRUE(Reddish(Pixel(coloured, 10, 10)));
    EXPECT_EQ(manager.GetThumbnail(0, false).Get(), coloured.Get());

    // The manager keeps its own copy of the palette.
    COLORREF changing[2] = {kBlue, kRed};
    manager.SetPalette(changing, 2);
    changing[1] = kGreen;
    EXPECT_TRUE(Reddish(Pixel(manager.GetThumbnail(0, false), 10, 10)));

    KvInterfacePtr<IKvGfxFill> fill = SpecFill(env.app, kBlue, Spec(1, 1));
    manager.RecolourFill(fill);
    EXPECT_TRUE(Reddish(ColourOf(fill)));

    // Palettes that are no palettes set none.
    manager.SetPalette(nullptr, 4);
    EXPECT_TRUE(manager.GetPalette().empty());
    EXPECT_EQ(Pixel(manager.GetThumbnail(0, false), 10, 10), kBlue);
    manager.SetPalette(palette, -1);
    EXPECT_TRUE(manager.GetPalette().empty());
    fill = SpecFill(env.app, kBlue, Spec(1, 1));
    manager.RecolourFill(fill);
    EXPECT_EQ(ColourOf(fill), kBlue);
}

// Draws out/recolour-sheet.png: one flower picture (star petals outlined, a centre, a stem) in
// its own colours and under four palettes, side by side.
TEST(KvTemplateVectorRecolour, SheetOfOnePictureInFourPalettes)
{
    KvGfxFillTestApp env;
    KvInterfacePtr<KvPolygonCreator> creator(new KvPolygonCreator);
    KvInterfacePtr<IKvPolygon> star(static_cast<IKvPolygon*>(new KvPolygon)), centre(static_cast<IKvPolygon*>(new KvPolygon));
    creator->BuildStar(star, 0, 7, 0);
    creator->BuildEllipse(centre, KvFloatRect(-16, -16, 16, 16));
    KvTemplateVector flower;
    auto outline = std::make_shared<KvVectorPenProperties2>();
    outline->width = 3;
    outline->fill = SpecFill(env.app, RGB(120, 40, 40), Spec(1, 3));
    flower.SetEntry(0, KvTestBox(-4, 40, 4, 110), SpecFill(env.app, RGB(40, 140, 40), Spec(2, 3)), nullptr,
                    KvFloatPoint());
    flower.SetEntry(1, star, SpecFill(env.app, RGB(230, 160, 160), Spec(0, 3)), outline, KvFloatPoint());
    flower.SetEntry(2, centre, SpecFill(env.app, RGB(200, 170, 40), Spec(1, 7)), nullptr, KvFloatPoint());

    const COLORREF palettes[4][3] = {
        {RGB(255, 0, 0), RGB(255, 220, 0), RGB(0, 160, 0)},
        {RGB(60, 90, 255), RGB(255, 255, 255), RGB(110, 70, 20)},
        {RGB(128, 128, 128), RGB(20, 20, 20), RGB(160, 160, 160)},
        {RGB(255, 0, 255), RGB(0, 200, 200), RGB(0, 90, 140)},
    };
    constexpr LONG kPanel = 140, kW = 5 * kPanel, kH = 180;
    const KvRect area(0, 0, kW, kH);
    KvInterfacePtr<IKvGfxSurface> surface = KvTestSurface(env.app, 32, area, RGB(250, 248, 240));
    KvInterfacePtr<IKvGfxDrawTarget> target;
    ASSERT_TRUE(surface->QueryInterface(IID_IKvGfxDrawTarget, &target));
    KvGfxRegion clip(area);
    for (int p = 0; p < 5; ++p) {
        KvTransform place;
        const float x = kPanel * p + kPanel / 2.0f, y = 60.0f, zero = 0.0f;
        place.Translate(x, y, zero);
        flower.Draw(target, place.GetMatrixList(), KvGfxDrawParams(&clip), p ? palettes[p - 1] : nullptr, p ? 3 : 0);
    }
    // The petals of each panel are the palette's first colour in hue (greys give grey petals).
    for (int p = 1; p <= 4; ++p) {
        const COLORREF petal = Pixel(surface, kPanel * p + kPanel / 2, 60 - 35);
        const KvColourHLS want = RGBToHLS(palettes[p - 1][0]), got = RGBToHLS(petal);
        if (want.hue == KvHueUndefined)
            EXPECT_EQ(got.saturation, 0) << p;
        else
            EXPECT_NEAR(got.hue, want.hue, 2) << p;
    }
    EXPECT_EQ(Pixel(surface, kPanel / 2, 60 - 35), RGB(230, 160, 160));

    std::vector<DWORD> pixels(size_t(kW) * kH);
    {
        KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadOnly);
        for (LONG row = 0; row < kH; ++row)
            std::memcpy(&pixels[size_t(row) * kW], lock.Get()->GetPixelAddress(0, row), size_t(kW) * 4);
    }
    EXPECT_TRUE(KvTestWritePng("recolour-sheet.png", pixels.data(), kW, kH));
}
