// Brushes: which span routine or renderer is chosen, and solid colour through the scan converter.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxBrushColour.h"
#include "KvGfxLib2/KvGfxBrushGraduated.h"
#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxGradientMapper.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "KvVector/KvPolygon.h"
#include "platform/win32/KvWinCpu.h"

// Checks which routine a brush or mapper picks, mostly by name or table slot, and then paints
// solid colour to check the arithmetic. The choice tests call the selectors directly with formats,
// planes, opacities and processors, and draw nothing. The painting tests create a fill, take a
// brush from it and call FillPolygon, then read the surface back through a lock. Expected coverage
// comes from running the same polygon through the shared polygon renderer with Record as the
// callback. A fill's settings go in before CreateBrush, while the draw opacity travels in the draw
// parameters.
TEST(KvGfxBrushChoice, ColourRoutineByFormatAlphaOpacityBlendAndProcessor)
{
    // Each flag adds its part to the name: alpha gives DstAlpha, opacity gives Opacity, and
    // replace gives Replace only together with alpha. Among the blends listed, 3 selects the Alt
    // routines, while 0, 1 and 2 share the ordinary ones.
    struct Case {
        int depth;
        bool alpha, replace, opacity;
        LONG blend;
        bool mmx;
        const char* name;
    } cases[] = {
        {15, false, false, false, 0, false, "ColourSpan555X87"},
        {32, true, true, true, 0, false, "ColourSpanOpacityDstAlphaReplace32X87"},
        {32, true, false, false, 0, true, "ColourSpanDstAlpha32MMX"},
        {32, false, false, false, 3, false, "ColourSpanAlt32X87"},
        {32, true, true, true, 3, true, "ColourSpanAltOpacityDstAlphaReplace32MMX"},
        {16, false, true, true, 1, false, "ColourSpanOpacity565X87"},  // replace needs the plane
        {24, true, false, true, 2, true, "ColourSpanOpacityDstAlpha24MMX"},
    };
    for (const Case& c : cases) {
        const int slot = KvGfxBrushColour::GetSpanSlot(c.depth, c.alpha, c.replace, c.opacity, c.blend, c.mmx);
        // Must stop the test on a negative slot, because the next line uses it as an array index.
        ASSERT_GE(slot, 0);
        EXPECT_STREQ(KvGfxColourSpanNames[slot], c.name);
    }
    // Pins a slot number as well as the names, so moving the table and its names together would
    // still be noticed.
    EXPECT_EQ(KvGfxBrushColour::GetSpanSlot(32, false, false, false, 3, false), 51);
    EXPECT_EQ(KvGfxBrushColour::GetSpanSlot(8, false, false, false, 0, false), -1);
}

TEST(KvGfxBrushChoice, GradientRendererByShapeAlphaAndOpacity)
{
    // The index is 72 for opacity, plus 8 times the shape, plus 4 for a target plane, plus the
    // depth's column from 0 to 3. Radial is shape 2, so at 32 bits it gives 16 + 3 = 19, and 91
    // with opacity.
    EXPECT_EQ(KvGfxGradientMapper::GetSpanIndex(32, KvGfxGradientRadial, false, false), 19);
    EXPECT_EQ(KvGfxGradientMapper::GetSpanIndex(32, KvGfxGradientRadial, false, true), 91);
    EXPECT_STREQ(KvGfxGradSpanName(91), "GradSpanRadialOpacity32X87");
    EXPECT_STREQ(KvGfxGradSpanName(0), "GradSpanLinear555X87");
    EXPECT_STREQ(KvGfxGradSpanName(7), "GradSpanLinearDstAlpha32X87");
    // The last slot: 72 + 8 * 8 + 4 + 3 = 143, with opacity, the last shape, a plane and 32 bits.
    EXPECT_STREQ(KvGfxGradSpanName(143), "GradSpanSquaredRingsOpacityDstAlpha32X87");
    // Shapes from records outside the table and depths without a column choose nothing.
    EXPECT_EQ(KvGfxGradientMapper::GetSpanIndex(32, 9, false, false), -1);
    // The range has to be checked before the sum is formed. Shape -1 would give -5, and shape 9
    // above would give 75, a valid slot that belongs to the linear renderer with opacity.
    EXPECT_EQ(KvGfxGradientMapper::GetSpanIndex(32, -1, false, false), -1);
    EXPECT_EQ(KvGfxGradientMapper::GetSpanIndex(8, 0, false, false), -1);
}

TEST(KvGfxBrushChoice, TextureRendererByProcessorPlacementOpacityFilterAndPlanes)
{
    // The order matters: the mask renderer table is indexed the same way in the forced processor
    // test below.
    enum { X87 = 0, MMX = 1, AMD = 2, SSE = 3 };
    // The rows show which inputs win. Filter 1 gives the bilinear renderer only without
    // transparency and translation, and then the X87 one even for MMX and SSE. Any non-zero
    // transparency selects an Opacity renderer, which is nearest whatever the filter says. That is
    // why filter 2 finds nothing at transparency 0 but finds a renderer at 255.
    struct Case {
        int dir;
        LONG depth;
        bool texAlpha, destAlpha, both;
        BYTE transparency;
        bool translate;
        LONG filter;
        const char* name;  // null: no renderer
    } cases[] = {
        {MMX, 32, false, true, false, 0, false, 0, "TexSpanNearestDstAlpha32MMX"},
        {MMX, 32, false, true, false, 0, false, 1, "TexSpanBilinearDstAlpha32X87"},
        {SSE, 32, false, true, false, 0, false, 1, "TexSpanBilinearDstAlpha32X87"},
        {MMX, 32, false, true, false, 128, false, 1, "TexSpanNearestOpacityDstAlpha32MMX"},
        {MMX, 32, false, true, false, 0, true, 1, "TexSpanTranslateNearestDstAlpha32MMX"},
        {AMD, 16, true, true, true, 9, true, 0, "TexSpanTranslateNearestOpacitySrcDstAlpha565" "3DNow"},
        {MMX, 16, true, true, false, 1, false, 0, "TexSpanNearestOpacitySrcDstAlpha565MMX"},
        {X87, 15, true, false, false, 0, false, 0, "TexSpanNearestSrcAlpha555X87"},
        {SSE, 24, true, false, false, 0, false, 1, "TexSpanBilinearSrcAlpha24X87"},
        {X87, 8, false, false, false, 0, false, 0, nullptr},
        {X87, 32, false, false, false, 0, false, 2, nullptr},
        {X87, 32, false, false, false, 255, false, 2, "TexSpanNearestOpacity32X87"},
    };
    for (const Case& c : cases) {
        const int index = KvGfxTextureMapper2::GetSpanIndex(c.dir, c.depth, c.texAlpha, c.destAlpha, c.both,
                                                            c.transparency, c.translate, c.filter);
        // A null name marks a combination that must be refused. The loop moves on here, since -1
        // must not reach the name lookup.
        if (!c.name) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0) << c.name;
        EXPECT_STREQ(KvGfxTexSpanName(index), c.name);
    }
    // Both flags with both planes take the same renderer as without it.
    EXPECT_EQ(KvGfxTexSpanTable[KvGfxTextureMapper2::GetSpanIndex(MMX, 32, true, true, true, 0, false, 0)],
              KvGfxTexSpanTable[KvGfxTextureMapper2::GetSpanIndex(MMX, 32, true, true, false, 0, false, 0)]);

    KvGfxPixelFormat f555;
    f555.SetFromBitCount(16, false);
    // A format and a null pixel pointer are enough, because looking up a name draws nothing.
    KvGfxSurfaceDib dest(f555, nullptr, 0, KvRect(0, 0, 1, 1), 0);
    KvGfxMapRenderContext ctx;
    ctx.dest = &dest;
    EXPECT_STREQ(KvGfxTextureMapper2::GetEffectName(&ctx, KvGfxEffectBumpMap), "BumpSpan555X87");
    // An effect number without a renderer gives null, not a default name.
    EXPECT_EQ(KvGfxTextureMapper2::GetEffectName(&ctx, 3), nullptr);
}

// The bump renderer takes its format from the destination's masks: a 16-bit one is 5-6-5 only
// with green 0x7E0, 5-5-5 with any other green mask (0x3F0 among them).
TEST(KvGfxBrushChoice, BumpRendererByDestinationMasks)
{
    // The third and fourth rows show that green alone decides at 16 bits: wide red with 0x3F0, or
    // no masks at all, still falls to 5-5-5. The last row has no bump renderer at 8 bits.
    const struct {
        LONG bits;
        DWORD red, green, blue;
        const char* name;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, "BumpSpan565X87"}, {16, 0x7C00, 0x03E0, 0x001F, "BumpSpan555X87"},
        {16, 0xFC00, 0x03F0, 0x000F, "BumpSpan555X87"}, {16, 0, 0, 0, "BumpSpan555X87"},
        {24, 0xFF0000, 0xFF00, 0xFF, "BumpSpan24X87"},  {32, 0xFF0000, 0xFF00, 0xFF, "BumpSpan32X87"},
        {8, 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        KvGfxPixelFormat format;
        format.SetFromMasks(0, c.bits, c.red, c.green, c.blue);
        KvGfxSurfaceDib dest(format, nullptr, 0, KvRect(0, 0, 1, 1), 0);
        KvGfxMapRenderContext ctx;
        ctx.dest = &dest;
        const char* name = KvGfxTextureMapper2::GetEffectName(&ctx, KvGfxEffectBumpMap);
        // A null on either side is turned into a word, so the row without a renderer is compared
        // and printed like the others.
        EXPECT_STREQ(name ? name : "none", c.name ? c.name : "none") << std::hex << c.green;
    }
}

TEST(KvGfxBrushChoice, MapRenderersFollowTheForcedProcessor)
{
    KvGfxFillTestApp env;
    KvInterfacePtr<IKvGfxTextureMapper2> mapper;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxTextureMapper2, IID_IKvGfxTextureMapper2, &mapper));
    KvInterfacePtr<IKvGfxGradientMapper> gradients;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxGradientMapper, IID_IKvGfxGradientMapper, &gradients));
    KvGfxPixelFormat f565;
    f565.SetFromBitCount(16, true);
    // The plane has no pixels. Only whether its address is passed matters to the choice.
    KvGfxSurfaceDib plane, dest(f565, nullptr, 0, KvRect(0, 0, 1, 1), 0);
    KvGfxMapRenderContext ctx;
    ctx.dest = &dest;
    // Held in variables because GetEffectRenderer takes the effect number by address.
    const LONG mask = KvGfxEffectAlphaMask, bump = KvGfxEffectBumpMap;
    // Finds a renderer's name by searching the table. Slots can share a renderer, as the two-plane
    // case above shows, so this gives the name of the first match. A null renderer gives an empty
    // string and cannot match an empty slot.
    auto textureName = [](KvGfxMapSpanRenderer r) -> std::string {
        for (int s = 0; s < KvGfxTexSpanCount; ++s)
            if (r && KvGfxTexSpanTable[s] == r)
                return KvGfxTexSpanName(s);
        return "";
    };
    // The cpu text completes the expected names, and maskSlot is the processor's place in the mask
    // table.
    const struct {
        KvForcedProcessor processor;
        std::string cpu;
        int maskSlot;
    } cases[] = {{KvProcessorX87, "X87", 0}, {KvProcessorMMX, "MMX", 1}, {KvProcessor3DNow, "3DNow", 2},
                 {KvProcessorSSE, "SSE", 3}};
    for (const auto& c : cases) {
        // Lasts for one pass of the loop, so the forced processor ends before the next one is set.
        KvForcedProcessorScope forced(c.processor);
        EXPECT_EQ(textureName(mapper->GetSpanRenderer(32, nullptr, &plane, 0, 0, 0, 0)),
                  "TexSpanNearestDstAlpha32" + c.cpu);
        // The same name is expected under all four processors, because the bilinear renderer does
        // not follow the processor as the nearest ones do.
        EXPECT_EQ(textureName(mapper->GetSpanRenderer(32, nullptr, &plane, 0, 0, 0, 1)), "TexSpanBilinearDstAlpha32X87");
        // Filter 1 is asked for, but transparency and translation lead to the nearest renderer,
        // which does follow the processor.
        EXPECT_EQ(textureName(mapper->GetSpanRenderer(16, &plane, nullptr, 0, 128, 1, 1)),
                  "TexSpanTranslateNearestOpacitySrcAlpha565" + c.cpu);
        // The mask effect has one renderer per processor. The bump effect below depends on the
        // destination format alone, so its slot is the same in all passes.
        EXPECT_EQ(mapper->GetEffectRenderer(&ctx, &mask), KvGfxMaskSpanTable[c.maskSlot]) << c.cpu;
        EXPECT_EQ(mapper->GetEffectRenderer(&ctx, &bump), KvGfxBumpSpanTable[Format565]) << c.cpu;
        // Gradients make no processor choice.
        const LONG depths[4] = {15, 16, 24, 32};
        // Takes the slot number apart into the four inputs. Slot 91 gives depth 32 from 91 % 4 =
        // 3, shape 2 from 19 / 8, no plane from 91 % 8 = 3, and opacity because it is at least 72.
        for (int slot = 0; slot < KvGfxGradSpanCount; ++slot)
            ASSERT_EQ(gradients->GetSpanRenderer(depths[slot % 4], slot % 72 / 8, slot % 8 >= 4, slot >= 72),
                      KvGfxGradSpanTable[slot])
                << c.cpu << " " << slot;
    }
}

namespace {

// Coverage by (x, y). A pixel that no span touched has no entry, and the reader must treat that as
// weight 0.
struct Recorded {
    std::map<std::pair<LONG, LONG>, int> weight;  // 255 for full runs, the coverage byte otherwise
};

// Called by the polygon renderer for a scan line; context must point to a Recorded. Spans run from
// x0 up to but not including x1, and the coverage bytes are indexed by the column x itself, not by
// the distance from the span's start.
void Record(void* context, KvGfxScanLine* line)
{
    auto* r = static_cast<Recorded*>(context);
    for (LONG i = 0; i < line->spanCount; ++i)
        for (LONG x = line->spans[i].x0; x < line->spans[i].x1; ++x)
            r->weight[{x, line->y}] = line->spans[i].kind == KV_SPAN_FULL ? 255 : line->coverage[x];
}

// Makes a surface without asking for an alpha plane, so fills on it are mixed straight into the
// colour.
KvInterfacePtr<IKvGfxSurface> MakeSurface(KvApp& app, int bits, const KvRect& rect)
{
    KvInterfacePtr<IKvDIBSurface> dib;
    EXPECT_TRUE(app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
    EXPECT_TRUE(dib->Create(rect, bits));
    KvInterfacePtr<IKvGfxSurface> surface;
    EXPECT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &surface));
    return surface;
}

}  // namespace

TEST(KvGfxBrushColour, FillsPolygonsWithTheCoverageArithmeticIn24And32Bits)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 12, 8);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    // The left, top and right edges fall inside pixels and give partial weights. The bottom edge
    // lies on a pixel boundary.
    polygon->AddRectangle(KvFloatRect(2.5f, 1.25f, 9.75f, 6.0f), false);

    Recorded expected;
    KvInterfacePtr<IKvPolygonRenderer> renderer;
    ASSERT_TRUE(env.app.GetSingleton(CLSID_KvPolygonRenderer, IID_IKvPolygonRenderer, &renderer, 0, true));
    // Recorded before params.opacity is changed below, so the weights are taken with the
    // parameters' initial opacity and scaled by hand later.
    KvGfxRenderPolygon(renderer, {.polygon = polygon, .params = &params}, Record, &expected);
    // Without any weights the loops below would expect plain background everywhere, and the test
    // would prove nothing about coverage.
    ASSERT_FALSE(expected.weight.empty());

    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFill, &fill));
    KvInterfacePtr<IKvGfxFillColour> colour;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillColour, &colour));
    colour->SetColour(RGB(200, 100, 50));

    for (int bits : {24, 32}) {
        // 255 leaves the coverage unscaled; 128 takes the path that scales it.
        for (LONG drawOpacity : {255, 128}) {
            KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, bits, area);
            surface->FillRectSolid(area, RGB(10, 20, 30));
            KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
            ASSERT_TRUE(brush);
            params.opacity = drawOpacity;
            EXPECT_TRUE(brush->FillPolygon(surface, polygon, 0, nullptr, &params, nullptr, nullptr));
            EXPECT_EQ(fill->GetOpacity(), 255);  // restored after the fill

            // The fill's own opacity of 255 is scaled by the draw opacity: 255 * 128 >> 8 = 127.
            const int e = drawOpacity == 255 ? 255 : (255 * drawOpacity) >> 8;
            KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadOnly);
            ASSERT_TRUE(lock.Get());
            for (LONG y = area.top; y < area.bottom; ++y)
                for (LONG x = area.left; x < area.right; ++x) {
                    const BYTE* p = lock.Get()->GetPixelAddress(x, y);
                    auto it = expected.weight.find({x, y});
                    int a = it == expected.weight.end() ? 0 : it->second;
                    // A full pixel takes the opacity itself, and a partial one is scaled by it: at
                    // 127 a coverage of 128 becomes 128 * 127 >> 8 = 63.
                    if (e != 255)
                        a = a == 255 ? e : (a * e) >> 8;
                    // The weights add up to 255 but the shift divides by 256, so both ends need
                    // their own case: a full 200 would otherwise come out as 199. At 127, red 200
                    // over 10 gives 26680 >> 8 = 104.
                    auto mix = [&](int c, int d) { return a == 255 ? c : a == 0 ? d : (c * a + d * (255 - a)) >> 8; };
                    // The pixel bytes run blue, green, red, so red is at index 2.
                    ASSERT_EQ(p[2], mix(200, 10)) << bits << " " << x << "," << y << " e=" << e;
                    ASSERT_EQ(p[1], mix(100, 20)) << bits << " " << x << "," << y;
                    ASSERT_EQ(p[0], mix(50, 30)) << bits << " " << x << "," << y;
                }
        }
    }
    // One brush per kind and thread, rebound by every CreateBrush; no opacity paints nothing.
    KvInterfacePtr<IKvGfxBrush> first = fill->CreateBrush();
    KvInterfacePtr<IKvGfxFill> other = fill->Clone();
    KvInterfacePtr<IKvGfxBrush> second = other->CreateBrush();
    // Both pointers name one brush object, so after this second CreateBrush the first pointer also
    // draws with the cloned fill. A brush must be used before another of its kind is created on
    // the same thread.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(second->GetBrushObject()->Get(), other.Get());
    KvInterfacePtr<IKvGfxSurface> untouched = MakeSurface(env.app, 24, area);
    params.opacity = 0;
    // No opacity is not an error: the call answers true. The pixel checked below lies inside the
    // polygon and would be painted by a normal fill.
    EXPECT_TRUE(second->FillPolygon(untouched, polygon, 0, nullptr, &params, nullptr, nullptr));
    KvGfxSurfaceDibLock lock(untouched, area, KvGfxAccess::ReadOnly);
    EXPECT_EQ(lock.Get()->GetPixelAddress(5, 3)[2], 0);
}

TEST(KvGfxBrushGraduated, RenderChoosesByFillOpacityAndTargetPlane)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 16, 16);
    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFill, &fill));
    KvInterfacePtr<IKvGfxFillGraduated> grad;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillGraduated, &grad));
    const COLORREF c[2] = {1, 2};
    const LONG p[2] = {0, 255};
    grad->SetColours(c, 2);
    grad->SetPositions(p);
    grad->PrepareDescriptor(&area);  // shape 9: a single-colour fill
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(1, 1, 9, 9), false);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    params.opacity = 100;  // the draw opacity plays no part here

    // The three rows lead to slots 3, 75 and 7. An opacity of 254 is already enough to leave the
    // opaque renderer.
    struct Case {
        bool plane;
        BYTE opacity;
        const char* name;
    } cases[] = {{false, 255, "GradSpanLinear32X87"},
                 {false, 254, "GradSpanLinearOpacity32X87"},
                 {true, 255, "GradSpanLinearDstAlpha32X87"}};
    for (const Case& k : cases) {
        KvInterfacePtr<IKvDIBSurface> dib;
        ASSERT_TRUE(env.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
        KvInterfacePtr<IKvGfxSurface> target;
        ASSERT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &target));
        // The plane is asked for before Create, so the surface has the right alpha mode when its
        // pixels are made.
        if (k.plane)
            target->SetAlphaMode(1);
        ASSERT_TRUE(dib->Create(area, 32));
        // This is the fill's opacity, the one that picks the renderer. It is set before
        // CreateBrush so that the brush is made from the fill in this state.
        fill->SetOpacity(k.opacity);
        KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
        ASSERT_TRUE(brush);
        EXPECT_TRUE(brush->FillPolygon(target, polygon, 0, nullptr, &params, nullptr, nullptr));
        // The chosen index is read from the concrete brush class, and it can only be read after
        // FillPolygon has made the choice.
        auto* concrete = dynamic_cast<KvGfxBrushGraduated*>(brush.Get());
        ASSERT_TRUE(concrete);
        EXPECT_STREQ(KvGfxGradSpanName(concrete->GetLastSpanIndex()), k.name);
    }
    // A shape no table has (from a record) paints nothing.
    grad->SetShape(12);
    // The loop above left valid renderer indexes behind. This fill must report -1 for itself,
    // while FillPolygon still answers true.
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    KvInterfacePtr<IKvDIBSurface> dib;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
    ASSERT_TRUE(dib->Create(area, 32));
    KvInterfacePtr<IKvGfxSurface> target;
    ASSERT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &target));
    EXPECT_TRUE(brush->FillPolygon(target, polygon, 0, nullptr, &params, nullptr, nullptr));
    EXPECT_EQ(dynamic_cast<KvGfxBrushGraduated*>(brush.Get())->GetLastSpanIndex(), -1);
}

// Paints the same polygon under different clips and compares red bytes with an unclipped
// reference. The empty clip at the end is compared with a clip of the single pixel (0, 0), which
// the polygon does not reach, so both sides are pure background.
TEST(KvGfxBrushColour, ClipRegionsOfAnyKindAreTakenByTheRenderer)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 12, 8);
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(2.5f, 1.25f, 9.75f, 6.0f), false);
    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFill, &fill));
    KvInterfacePtr<IKvGfxFillColour> colour;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillColour, &colour));
    colour->SetColour(RGB(200, 100, 50));

    // The clip is taken by value because the draw parameters point to it, so it has to live
    // through the fill. A new surface for each call keeps one result from leaking into the next.
    auto paint = [&](KvGfxRegion clip) {
        KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, 32, area);
        surface->FillRectSolid(area, RGB(10, 20, 30));
        KvGfxDrawParams params(&clip);
        KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
        EXPECT_TRUE(brush->FillPolygon(surface, polygon, 0, nullptr, &params, nullptr, nullptr));
        // Red alone is enough to tell the two apart: the background has 10 and the fill 200.
        std::vector<BYTE> red;
        KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadOnly);
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                red.push_back(lock.Get() ? lock.Get()->GetPixelAddress(x, y)[2] : 0);
        return red;
    };
    const std::vector<BYTE> reference = paint(KvGfxRegion(area));
    // Pixel (5, 3) is fully covered, so this proves that the reference holds paint before other
    // results are compared with it.
    ASSERT_EQ(reference[3 * 12 + 5], 200);

    // An infinite clip does not cut the polygon.
    KvGfxRegion infinite;
    infinite.SetInfinite();
    EXPECT_EQ(paint(infinite), reference);

    // Two columns with a gap between them: the gap keeps the background.
    KvGfxRegion columns(KvRect(0, 0, 5, 8));
    // The right edge of a rectangle is exclusive, so the gap between the two parts is columns 5
    // and 6.
    columns.UnionRect(KvRect(7, 0, 12, 8));
    const std::vector<BYTE> cut = paint(columns);
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            const size_t i = static_cast<size_t>(y * 12 + x);
            // The gap must show the background's 10. Elsewhere the result must equal the
            // reference, partly covered edges included, so the clip may not alter the coverage
            // beside the cut.
            EXPECT_EQ(cut[i], x >= 5 && x < 7 ? 10 : reference[i]) << x << "," << y;
        }

    // An empty clip paints nothing.
    EXPECT_EQ(paint(KvGfxRegion()), paint(KvGfxRegion(KvRect(0, 0, 1, 1))));
}
