// The graduated brush painting through the gradient renderers: exact ramp colours on untransformed
// rectangles, the opacity and alpha-plane modes, every shape and preset staying on the ramp, and
// the fills that must paint nothing.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxBrushGraduated.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/tests/KvGfxSpanTestReference.h"
#include "KvVector/KvPolygonCreator.h"

namespace {

// Paints polygons with a graduated fill into small surfaces and compares the pixels read back with
// the fill's own colour ramp. A Painter owns the fill, and a Target owns the pixels. A test sets
// shape, angle or preset, calls PrepareDescriptor so that the ramp matches, and only then reads
// Ramp or calls Paint, which takes a brush from the fill as it stands. Target reads pixels and
// alphas back as flat rows, so the pixel at (x, y) sits at index y * 64 + x in both. Expected
// values are computed here or taken from the span tests' reference arithmetic.
const KvRect kArea(0, 0, 64, 24);

// A DIB of one of the four span formats, with or without an alpha plane, read back whole.
struct Target {
    KvInterfacePtr<IKvGfxSurface> surface;
    // Bytes per pixel: 2 for depths 15 and 16, 3 for 24 and 4 for 32. The pixel loops in Pixels
    // and Clear depend on it.
    int bytes = 0;

    Target(KvApp& app, int depth, bool plane)
    {
        KvInterfacePtr<IKvDIBSurface> dib;
        EXPECT_TRUE(app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
        EXPECT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &surface));
        // The alpha mode is set while the surface still has no pixels; CreateWithFormat follows
        // below.
        if (plane)
            surface->SetAlphaMode(1);
        KvGfxPixelFormat format;
        // Depths 15 and 16 are both 16-bit formats. The flag tells them apart: true selects 5-6-5,
        // false 5-5-5.
        format.SetFromBitCount(depth == 15 ? 16 : depth, depth == 16);
        EXPECT_TRUE(dib->CreateWithFormat(kArea, format));
        bytes = format.bitsPerPixel / 8;
    }
    std::vector<DWORD> Pixels()
    {
        std::vector<DWORD> out;
        KvGfxSurfaceDibLock lock(surface, kArea, KvGfxAccess::ReadWrite);
        for (LONG y = kArea.top; y < kArea.bottom; ++y)
            for (LONG x = kArea.left; x < kArea.right; ++x) {
                const BYTE* p = lock.Get()->GetPixelAddress(x, y);
                DWORD v = 0;
                // Bytes are joined lowest address first, so 28 14 C8 in memory reads as
                // 0x00C81428. At 24 bits the top byte stays 0, which is why expected values are
                // masked for that depth.
                for (int b = 0; b < bytes; ++b)
                    v |= DWORD(p[b]) << (8 * b);
                out.push_back(v);
            }
        return out;
    }
    std::vector<BYTE> Alphas()
    {
        std::vector<BYTE> out;
        KvGfxSurfaceLock lock(surface, kArea, KvGfxAccess::ReadWrite);
        // A lock that gives no pixels yields an empty list instead of a failure, so a caller that
        // needs alphas checks the size or indexes only when the target was made with a plane.
        if (!lock.Get())
            return out;
        for (LONG y = kArea.top; y < kArea.bottom; ++y)
            for (LONG x = kArea.left; x < kArea.right; ++x)
                out.push_back(*lock.Get()->GetPixelAddress(x, y));
        return out;
    }
    // Gives each pixel and, where the second lock succeeds, each alpha a known start value. The
    // colour lock sits in its own block so that it is released before the other lock is taken on
    // the same surface.
    void Clear(DWORD pixel, BYTE alpha)
    {
        {
            KvGfxSurfaceDibLock lock(surface, kArea, KvGfxAccess::ReadWrite);
            for (LONG y = kArea.top; y < kArea.bottom; ++y)
                for (LONG x = kArea.left; x < kArea.right; ++x)
                    for (int b = 0; b < bytes; ++b)
                        lock.Get()->GetPixelAddress(x, y)[b] = BYTE(pixel >> (8 * b));
        }
        KvGfxSurfaceLock lock(surface, kArea, KvGfxAccess::ReadWrite);
        if (lock.Get())
            for (LONG y = kArea.top; y < kArea.bottom; ++y)
                for (LONG x = kArea.left; x < kArea.right; ++x)
                    *lock.Get()->GetPixelAddress(x, y) = alpha;
    }
};

struct Painter {
    // Declared first, so destroyed last: the application object outlives the two fill pointers
    // made through it.
    KvGfxFillTestApp env;
    KvInterfacePtr<IKvGfxFill> fill;
    KvInterfacePtr<IKvGfxFillGraduated> grad;

    Painter()
    {
        EXPECT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFill, &fill));
        EXPECT_TRUE(fill->QueryInterface(IID_IKvGfxFillGraduated, &grad));
        // No stop is black, so a read past the ramp's entries (zeroed) would show.
        const COLORREF colours[3] = {RGB(200, 20, 40), RGB(30, 220, 90), RGB(60, 70, 250)};
        const LONG positions[3] = {0, 128, 255};
        grad->SetColours(colours, 3);
        grad->SetPositions(positions);
    }
    // Reaches past the interface to the concrete fill, because the tests compare with the very
    // entries the renderers read. Ask for it again after PrepareDescriptor rather than keeping an
    // old copy of the entries.
    const DWORD* Ramp() { return dynamic_cast<KvGfxFillGraduated*>(fill.Get())->GetDescriptor()->ramp; }

    // A linear gradient along u, left to right, and the colour of each column of kArea: on an
    // untransformed rectangle of whole pixels u is x, so column x reads entry 999 x / 64.
    std::vector<DWORD> Horizontal()
    {
        grad->SetShape(KvGfxGradientLinear);
        grad->SetAngle(90);
        grad->PrepareDescriptor(&kArea);
        std::vector<DWORD> columns;
        // The product is cut to a whole number: column 10 gives 156.09 and reads entry 156, column
        // 63 gives 983.39 and reads entry 983. The last entry, 999, is therefore not reached.
        for (int x = 0; x < 64; ++x)
            columns.push_back(Ramp()[int(999.0f * double(float(x) * (1.0f / 64)))]);
        return columns;
    }

    // Answers what FillPolygon answers, or false when the fill gives no brush. The clip is the
    // whole of kArea, so the polygon alone limits what is painted. Without mapRect the brush's
    // mapping is left as CreateBrush set it.
    bool Paint(Target& t, IKvPolygon* polygon, const KvRect* mapRect = nullptr)
    {
        KvGfxRegion clip(kArea);
        KvGfxDrawParams params(&clip);
        KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
        if (!brush)
            return false;
        if (mapRect) {
            KvInterfacePtr<IKvGfxBrushMapBase> map;
            EXPECT_TRUE(brush->QueryInterface(IID_IKvGfxBrushMapBase, &map));
            map->SetMapRect(*mapRect);
        }
        return brush->FillPolygon(t.surface, polygon, 0, nullptr, &params, nullptr, nullptr);
    }
};

KvInterfacePtr<IKvPolygon> Rectangle(const KvFloatRect& r)
{
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(r, false);
    return polygon;
}

// An ellipse has curved edges, so unlike a rectangle on whole pixels it also produces partly
// covered pixels.
KvInterfacePtr<IKvPolygon> Disc(const KvFloatRect& r)
{
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    KvPolygonCreator creator;
    creator.BuildEllipse(polygon, r);
    return polygon;
}

const int kDepths[4] = {15, 16, 24, 32};

// What a 16-bit row of the given 8-bit colours becomes through the dither: each channel's
// dropped bits go to the next pixel.
std::vector<DWORD> DitherRow(const std::vector<DWORD>& colours, bool six)
{
    // The carry starts at zero and is kept per channel. The test compares one such row with every
    // painted row, so the dither must start afresh on each.
    DWORD carry[3] = {0, 0, 0};
    std::vector<DWORD> out;
    for (DWORD c : colours) {
        DWORD q[3];
        for (int k = 0; k < 3; ++k) {
            // A channel of 20 at five bits keeps 16 and carries 4; the next 20 becomes 24, is kept
            // whole and carries nothing, so the pair averages 20. The limit stops a bright channel
            // from wrapping: 250 with a carry of 7 counts as 255.
            const DWORD t = std::min<DWORD>(((c >> (8 * k)) & 0xFF) + carry[k], 255);
            // Index 1 is green, the only channel with six bits in 5-6-5. It carries at most 3, the
            // others at most 7.
            q[k] = t & ((k == 1 && six) ? 0xFC : 0xF8);
            carry[k] = t - q[k];
        }
        // Red 200, green 20 and blue 40 with no carry pack to 0xC8A5 in 5-6-5 and to 0x6445 in
        // 5-5-5, where green has already been cut to 16.
        out.push_back(six ? (q[2] >> 3) << 11 | (q[1] >> 2) << 5 | q[0] >> 3 : (q[2] >> 3) << 10 | (q[1] >> 3) << 5 | q[0] >> 3);
    }
    return out;
}

TEST(KvGfxBrushGraduatedPaint, HorizontalLinearGivesTheRampColourOfEveryColumn)
{
    Painter p;
    const std::vector<DWORD> columns = p.Horizontal();
    for (int depth : kDepths)
        for (bool plane : {false, true}) {
            Target t(p.env.app, depth, plane);
            t.Clear(0x5A5A5A5A, 17);
            // The edges lie on whole pixels, so rows 4 to 19 are fully covered and no edge
            // blending enters the comparison.
            ASSERT_TRUE(p.Paint(t, Rectangle(KvFloatRect(0, 4, 64, 20))));
            const std::vector<DWORD> pixels = t.Pixels();
            // The 24 and 32-bit rows hold the ramp colours unchanged; the two 16-bit formats hold
            // their dithered form.
            const std::vector<DWORD> row = depth == 32 ? columns : depth == 24 ? columns : DitherRow(columns, depth == 16);
            for (LONG y = 0; y < 24; ++y)
                for (LONG x = 0; x < 64; ++x) {
                    const bool inside = y >= 4 && y < 20;
                    // Outside the rectangle the cleared pattern must survive, cut to the pixel's
                    // size: 0x5A5A at two bytes, 0x5A5A5A at three.
                    const DWORD want = inside ? row[x] & (depth == 24 ? 0xFFFFFF : 0xFFFFFFFF) : (0x5A5A5A5A >> (32 - 8 * t.bytes));
                    ASSERT_EQ(pixels[y * 64 + x], want) << depth << " plane " << plane << " (" << x << ", " << y << ")";
                }
            if (plane) {
                const std::vector<BYTE> alphas = t.Alphas();
                ASSERT_EQ(alphas.size(), 64u * 24);
                // Row 2 lies above the rectangle and keeps the cleared 17. Row 10 lies inside,
                // where an opaque fill raises the plane to 255.
                EXPECT_EQ(alphas[2 * 64 + 10], 17);
                EXPECT_EQ(alphas[10 * 64 + 10], 255);
            }
        }
}

TEST(KvGfxBrushGraduatedPaint, OpacityMixesAndCompositesAndZeroOpacityPaintsNothing)
{
    Painter p;
    // Column 10 supplies the colour, so the checks below must read column 10 as well. Setting the
    // opacity afterwards leaves this copy as it is.
    const DWORD colour = p.Horizontal()[10];
    p.fill->SetOpacity(128);
    {
        Target t(p.env.app, 32, false);
        t.Clear(0xFFFFFFFF, 0);
        ASSERT_TRUE(p.Paint(t, Rectangle(KvFloatRect(0, 4, 64, 20))));
        DWORD want = 0;
        // The weights are opacity + 1 and 255 - opacity, here 129 and 127. They add up to 256, so
        // the shift is the whole division: a channel of 200 over white gives 58185 >> 8 = 227.
        for (int k = 0; k < 3; ++k)
            want |= ((((colour >> (8 * k)) & 0xFF) * 129 + 255 * 127) >> 8) << (8 * k);
        EXPECT_EQ(t.Pixels()[8 * 64 + 10], want);
    }
    {
        // Over an empty plane the colour is written whole and the plane takes the opacity.
        Target t(p.env.app, 32, true);
        t.Clear(0x00FFFFFF, 0);
        ASSERT_TRUE(p.Paint(t, Rectangle(KvFloatRect(0, 4, 64, 20))));
        EXPECT_EQ(t.Pixels()[8 * 64 + 10], colour);
        EXPECT_EQ(t.Alphas()[8 * 64 + 10], 128);
    }
    // Zero opacity still counts as a successful draw: Paint answers true while pixels and plane
    // stay as they were. The disc brings partly covered edges into the check.
    p.fill->SetOpacity(0);
    for (int depth : kDepths)
        for (bool plane : {false, true}) {
            Target t(p.env.app, depth, plane);
            t.Clear(0xC3C3C3C3, 200);
            const std::vector<DWORD> before = t.Pixels();
            const std::vector<BYTE> alphaBefore = t.Alphas();
            ASSERT_TRUE(p.Paint(t, Disc(KvFloatRect(3.3f, 2.7f, 50.5f, 21.1f))));
            EXPECT_EQ(t.Pixels(), before) << depth << " " << plane;
            EXPECT_EQ(t.Alphas(), alphaBefore) << depth << " " << plane;
        }
}

// At every opacity the interior of a rectangle weighs the ramp colour by the opacity: mixed into
// the destination without a plane, laid over it by its alpha with one.
TEST(KvGfxBrushGraduatedPaint, EveryOpacityWeighsTheInteriorByIt)
{
    Painter p;
    const DWORD colour = p.Horizontal()[10];
    const DWORD dest = 0x0040A0E0;
    // The values sit at both ends of the range and around its middle, where rounding or a wrongly
    // chosen opaque path would show. Zero has its own check in the test above.
    for (int opacity : {1, 2, 63, 127, 128, 191, 254, 255}) {
        p.fill->SetOpacity(BYTE(opacity));
        for (bool plane : {false, true}) {
            Target t(p.env.app, 32, plane);
            t.Clear(dest, 200);
            ASSERT_TRUE(p.Paint(t, Rectangle(KvFloatRect(0, 4, 64, 20))));
            DWORD want = 0, alphaWant = 200;
            // Full opacity is a plain write: the colour arrives unchanged and the plane becomes
            // 255 whatever it held.
            if (opacity == 255) {
                want = colour;
                alphaWant = 255;
            } else if (plane) {
                // With a plane the destination's own alpha of 200 takes part as well, so the
                // expectation comes from the span tests' reference function.
                want = RefComposite(3, colour, DWORD(opacity), dest, 200, alphaWant);
            } else {
                // A channel of 0 over 0xE0 at opacity 127 gives 224 * 128 >> 8 = 112.
                for (int k = 0; k < 3; ++k)
                    want |= ((((colour >> (8 * k)) & 0xFF) * (opacity + 1) + ((dest >> (8 * k)) & 0xFF) * (255 - opacity)) >> 8)
                            << (8 * k);
            }
            EXPECT_EQ(t.Pixels()[8 * 64 + 10], want) << opacity << " plane " << plane;
            if (plane) {
                EXPECT_EQ(t.Alphas()[8 * 64 + 10], alphaWant) << opacity;
            }
        }
    }
}

// Every painted 32-bit pixel over an empty plane is one of the ramp's 1000 entries.
void ExpectOnTheRamp(Painter& p, const char* what, size_t minColours = 13)
{
    // Copied into a set for quick lookup, so the caller must have prepared the descriptor before
    // this runs.
    const std::set<DWORD> entries(p.Ramp(), p.Ramp() + KvGfxGradientRampLength);
    Target t(p.env.app, 32, true);
    // The half-pixel bounds leave partly covered pixels at the rim. Over an empty plane their
    // coverage goes into the alpha and the colour is written whole, so they too must match a ramp
    // entry exactly.
    ASSERT_TRUE(p.Paint(t, Disc(KvFloatRect(2.5f, 1.5f, 61.5f, 22.5f))));
    const std::vector<DWORD> pixels = t.Pixels();
    const std::vector<BYTE> alphas = t.Alphas();
    std::set<DWORD> seen;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Alpha 0 marks a pixel the disc did not touch. It must still hold the 0 of the new
        // surface, so colour written without alpha is caught.
        if (alphas[i] == 0) {
            ASSERT_EQ(pixels[i], 0u) << what << " at " << i;
            continue;
        }
        ASSERT_EQ(entries.count(pixels[i]), 1u) << what << " at " << i << ": " << std::hex << pixels[i];
        seen.insert(pixels[i]);
    }
    // The shape shows: many ramp colours, not one flat one.
    EXPECT_GE(seen.size(), minColours) << what;
}

TEST(KvGfxBrushGraduatedPaint, EveryShapeAndPresetPaintsRampColoursInsideTheShape)
{
    Painter p;
    p.grad->SetParam1(0.6);
    p.grad->SetParam2(2);
    p.grad->SetParam3(10);
    // Shapes 0 to 8 are the nine rows of the renderer table. Each is prepared again so that shape,
    // angle and ramp belong together.
    for (LONG shape = 0; shape <= 8; ++shape) {
        p.grad->SetShape(shape);
        p.grad->SetAngle(30);
        p.grad->PrepareDescriptor(&kArea);
        ExpectOnTheRamp(p, ("shape " + std::to_string(shape)).c_str());
        // A map rectangle larger than the descriptor's lets positions leave the gradient: the
        // index still stays on the ramp.
        const KvRect wide(-200, -200, 300, 300);
        p.grad->PrepareDescriptor(&kArea);
        Target t(p.env.app, 32, true);
        // The rectangle covers the whole target, so no pixel is skipped here: one left unpainted
        // would read 0 and fail unless the ramp held that value.
        ASSERT_TRUE(p.Paint(t, Rectangle(KvFloatRect(0, 0, 64, 24)), &wide));
        const std::set<DWORD> entries(p.Ramp(), p.Ramp() + KvGfxGradientRampLength);
        for (DWORD px : t.Pixels())
            ASSERT_EQ(entries.count(px), 1u) << "shape " << shape << " wide map";
    }
    for (LONG preset = 0; preset < 15; ++preset) {
        p.grad->SetPreset(preset);
        p.grad->PrepareDescriptor(&kArea);
        ExpectOnTheRamp(p, ("preset " + std::to_string(preset)).c_str());
    }
    // Preset 15 is the single-colour fill, drawn by the linear renderers from its ramp.
    p.grad->SetPreset(15);
    p.grad->PrepareDescriptor(&kArea);
    // One colour is enough here, since this ramp is a flat fill and the default minimum of 13
    // could not be met.
    ExpectOnTheRamp(p, "preset 15", 1);
}

TEST(KvGfxBrushGraduatedPaint, SurfacesWithoutAColumnAndShapesWithoutARowPaintNothing)
{
    Painter p;
    p.grad->SetShape(KvGfxGradientRadial);
    p.grad->PrepareDescriptor(&kArea);
    KvInterfacePtr<IKvDIBSurface> dib;
    ASSERT_TRUE(p.env.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
    // The gradient table has columns for 15, 16, 24 and 32 bits only. An 8-bit target finds no
    // renderer, and the fill below still answers true and leaves the zeros in place.
    ASSERT_TRUE(dib->Create(kArea, 8));
    KvInterfacePtr<IKvGfxSurface> grey;
    ASSERT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &grey));
    KvGfxRegion clip(kArea);
    KvGfxDrawParams params(&clip);
    KvInterfacePtr<IKvGfxBrush> brush = p.fill->CreateBrush();
    EXPECT_TRUE(brush->FillPolygon(grey, Rectangle(KvFloatRect(0, 0, 64, 24)), 0, nullptr, &params, nullptr, nullptr));
    {
        KvGfxSurfaceDibLock lock(grey, kArea, KvGfxAccess::ReadWrite);
        for (LONG y = 0; y < 24; ++y)
            for (LONG x = 0; x < 64; ++x)
                ASSERT_EQ(*lock.Get()->GetPixelAddress(x, y), 0) << x << " " << y;
    }
    // The values lie below and above the table's rows. SetShape is not followed by
    // PrepareDescriptor, so the new shape number alone has to stop the draw.
    for (LONG shape : {-1L, 10L, 1000L}) {
        p.grad->SetShape(shape);
        Target t(p.env.app, 32, true);
        const std::vector<DWORD> before = t.Pixels();
        ASSERT_TRUE(p.Paint(t, Rectangle(KvFloatRect(0, 0, 64, 24))));
        EXPECT_EQ(t.Pixels(), before) << shape;
    }
}

}  // namespace
