// The texture and bump-map brushes through the real scan converter into DIB surfaces of every
// format, with and without an alpha plane, at two opacities and three placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxBrushTexture.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillBumpMap.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRenderer.h"

namespace {

// Paints polygons through the texture and bump-map brushes and compares the resulting pixels with
// values worked out separately. The expected weights come from running the same outline through
// the polygon renderer with a recording callback, so coverage is known before the brush draws.
// Texels encode their own position, which lets a painted pixel tell which texel it came from.
// Helpers build the surfaces, placements and brushes; the tests then fill a target over a known
// background and read it back under a lock.
constexpr int kTexels = 16;
const KvRect kArea(0, 0, 40, 40);

// Depth 15 and 16 both become 16-bit formats, told apart by the second argument of
// SetFromBitCount. The checks are EXPECT because gtest's ASSERT macros need a function returning
// void.
KvInterfacePtr<IKvGfxSurface> MakeSurface(KvApp& app, int depth, const KvRect& rect, bool plane)
{
    KvInterfacePtr<IKvDIBSurface> dib;
    EXPECT_TRUE(app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
    KvInterfacePtr<IKvGfxSurface> surface;
    EXPECT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &surface));
    if (plane)
        surface->SetAlphaMode(1);
    KvGfxPixelFormat format;
    format.SetFromBitCount(depth == 15 ? 16 : depth, depth == 16);
    EXPECT_TRUE(dib->CreateWithFormat(rect, format));
    return surface;
}

// A texel names its own column and row: blue is the column, green the row, in any format.
DWORD TexelOf(int depth, int i, int j)
{
    // The row goes five bits up for 15 but six bits up for 16, where green has six bits: the row
    // then fills the upper five and the lowest stays 0. For depth 16, column 3 and row 7 give 3 |
    // 0x1C0 | 0x8000 = 0x81C3. The constant puts a fixed value in red, the same for all texels of
    // a format.
    switch (depth) {
    case 15: return DWORD(i) | (DWORD(j) << 5) | 0x4000;
    case 16: return DWORD(i) | (DWORD(j) << 6) | 0x8000;
    default: return DWORD(i * 16) | (DWORD(j * 16) << 8) | 0x400000;
    }
}
void IndicesOf(int depth, DWORD p, int* i, int* j)
{
    // Reverses TexelOf. In the 8-bit fields the division drops the low four bits, so a colour that
    // is no exact texel still yields indices; callers must encode them again and compare to notice
    // it.
    if (depth == 15 || depth == 16) {
        *i = int(p & 0x1F);
        *j = int((p >> (depth == 15 ? 5 : 6)) & 0x1F);
    } else {
        *i = int(p & 0xFF) / 16;
        *j = int((p >> 8) & 0xFF) / 16;
    }
}

DWORD Read(KvGfxSurfaceDib* d, LONG x, LONG y)
{
    const BYTE* p = d->GetPixelAddress(x, y);
    DWORD v = 0;
    // Gathers the pixel low byte first, as many bytes as the format has, so a 24-bit pixel leaves
    // the top byte 0.
    for (int b = 0; b < d->format.bitsPerPixel / 8; ++b)
        v |= DWORD(p[b]) << (8 * b);
    return v;
}

// floor((d * (256 - w) + t * w) / 256) on every field, the fourth byte left out.
DWORD Blend(int depth, DWORD t, DWORD d, DWORD w)
{
    const DWORD masks16[2][3] = {{0x1F, 0x3E0, 0x7C00}, {0x1F, 0x7E0, 0xF800}};
    const DWORD masks[3] = {0xFF, 0xFF00, 0xFF0000};
    DWORD out = 0;
    for (int k = 0; k < 3; ++k) {
        const DWORD m = depth == 15 ? masks16[0][k] : depth == 16 ? masks16[1][k] : masks[k];
        // Moves each field down to bit 0 before weighting, so that products cannot spill into a
        // neighbouring field. With t = 200, d = 100 and w = 128 the field becomes (100 * 128 + 200
        // * 128) / 256 = 150.
        const int s = __builtin_ctz(m);
        out |= ((((d & m) >> s) * (256 - w) + ((t & m) >> s) * w) / 256) << s;
    }
    return out;
}
// Drops the bits that carry no colour, the fourth byte at 32 and the top bit at 15, so that
// comparisons ignore them.
DWORD Colour(int depth, DWORD p) { return depth == 32 ? p & 0xFFFFFF : depth == 15 ? p & 0x7FFF : p; }

// Expected weight by pixel (x, y). A pixel with no entry was not covered; 256 stands for a full
// span, which keeps it distinct from a coverage value of 255.
struct Coverage {
    std::map<std::pair<LONG, LONG>, int> weight;
};
// Callback for KvGfxRenderPolygon; context must point to a Coverage. Spans are half open, and
// coverage is indexed by the surface's x, not by an offset into the span.
void Record(void* context, KvGfxScanLine* line)
{
    auto* r = static_cast<Coverage*>(context);
    for (LONG i = 0; i < line->spanCount; ++i)
        for (LONG x = line->spans[i].x0; x < line->spans[i].x1; ++x)
            r->weight[{x, line->y}] = line->spans[i].kind == KV_SPAN_FULL ? 256 : line->coverage[x];
}

// Every pixel of the surface set to one value in its own format.
void FillWith(const KvInterfacePtr<IKvGfxSurface>& surface, DWORD value)
{
    KvGfxSurfaceDibLock lock(surface, kArea, KvGfxAccess::ReadOnly);
    // A failed ASSERT leaves only this helper, so the calling test carries on.
    ASSERT_TRUE(lock.Get());
    for (LONG y = 0; y < kArea.bottom; ++y)
        for (LONG x = 0; x < kArea.right; ++x)
            memcpy(lock.Get()->GetPixelAddress(x, y), &value, size_t(lock.Get()->format.bitsPerPixel / 8));
}

// The fill's brush over the whole 16 x 16 map, the polygon to be transformed with it.
KvInterfacePtr<IKvGfxBrush> MapBrush(const KvInterfacePtr<IKvGfxFill>& fill)
{
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    KvInterfacePtr<IKvGfxBrushMapBase> map;
    EXPECT_TRUE(brush && brush->QueryInterface(IID_IKvGfxBrushMapBase, &map));
    if (map) {
        map->SetFlag(0);
        map->SetMapRect(KvRect(0, 0, kTexels, kTexels));
    }
    return brush;
}

// The numeric value appears in the failure messages, where perspective reads as 2, although the
// brush's map kind expected for it is 3.
enum Placement { kTranslate, kAffine, kPerspective };

KvMatrixList PlacementOf(Placement p)
{
    KvMatrixList list;
    KvMatrix4x4 m;
    m.SetIdentity();
    if (p != kTranslate)
        m.Scale(1.75f, 1.5f, 1.0f);
    // Translation acts after the scale: map point (4, 4) lands at (4 * 1.75 + 5, 4 * 1.5 + 6) =
    // (12, 12). The scaled map spans x 5 to 33 and y 6 to 30, inside kArea.
    m.Translate(5.0f, 6.0f, 0.0f);
    if (p == kPerspective) {
        m.GetData()[8] = 20.0f;  // depth grows across the map
        // The element above is written straight into the matrix data, so the kind is added by
        // hand.
        m.AddKind(KV_MATRIX_ROTATE_XY);
    }
    list.AppendStep(m);
    return list;
}

}  // namespace

// Runs 48 combinations: four depths, three placements, with and without a plane, two opacities.
// One texture and fill serve a whole depth; target, polygon and brush are new for each
// combination.
TEST(KvGfxBrushTexture, PaintsTexelsInEveryFormatPlaneOpacityAndPlacement)
{
    KvGfxFillTestApp env;
    KvGfxRegion clip(kArea);
    KvGfxDrawParams params(&clip);
    KvInterfacePtr<IKvPolygonRenderer> renderer;
    ASSERT_TRUE(env.app.GetSingleton(CLSID_KvPolygonRenderer, IID_IKvPolygonRenderer, &renderer, 0, true));

    for (int depth : {15, 16, 24, 32}) {
        KvInterfacePtr<IKvGfxSurface> texture = MakeSurface(env.app, depth, KvRect(0, 0, kTexels, kTexels), false);
        {
            KvGfxSurfaceDibLock lock(texture, KvRect(0, 0, kTexels, kTexels), KvGfxAccess::ReadOnly);
            ASSERT_TRUE(lock.Get());
            for (int j = 0; j < kTexels; ++j)
                for (int i = 0; i < kTexels; ++i) {
                    const DWORD t = TexelOf(depth, i, j);
                    memcpy(lock.Get()->GetPixelAddress(i, j), &t, size_t(lock.Get()->format.bitsPerPixel / 8));
                }
        }
        KvInterfacePtr<IKvGfxFill> fill;
        ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillTexture, IID_IKvGfxFill, &fill));
        KvInterfacePtr<IKvGfxFillTexture> textureFill;
        ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillTexture, &textureFill));
        textureFill->SetSurface(texture);

        for (Placement placement : {kTranslate, kAffine, kPerspective})
            for (bool plane : {false, true})
                for (LONG opacity : {255, 128}) {
                    const std::string what = std::to_string(depth) + (plane ? " plane" : "") + " opacity " +
                                             std::to_string(opacity) + " placement " + std::to_string(placement);
                    KvMatrixList place = PlacementOf(placement);
                    KvInterfacePtr<IKvPolygon> polygon;
                    polygon.Attach(new KvPolygon);
                    // The fractional edges give partly covered pixels on all four sides;
                    // translated, the rectangle runs from (5.5, 6.25) to (19.75, 21.5).
                    polygon->AddRectangle(KvFloatRect(0.5f, 0.25f, 14.75f, 15.5f), false);
                    // A translation places only the map, so its polygon is given where the map lands;
                    // other placements move the polygon with the map.
                    KvInterfacePtr<IKvPolygon> placed = polygon->Clone(true);
                    placed->Transform(place);
                    if (placement == kTranslate)
                        polygon = placed;
                    Coverage coverage;
                    KvGfxRenderPolygon(renderer, {.polygon = placed, .params = &params}, Record, &coverage);
                    ASSERT_FALSE(coverage.weight.empty()) << what;

                    KvInterfacePtr<IKvGfxSurface> target = MakeSurface(env.app, depth, kArea, plane);
                    // The XOR makes a colour that no texel has. At 24 bits 0x407030 becomes
                    // 0x40D06A, whose blue is not a multiple of 16, so a pixel left unpainted by
                    // mistake fails the texel check.
                    const DWORD background = TexelOf(depth, 3, 7) ^ (depth >= 24 ? 0x00A05A : 0x5A5A);
                    FillWith(target, background);
                    KvInterfacePtr<IKvGfxBrush> brush = MapBrush(fill);
                    ASSERT_TRUE(brush);
                    params.opacity = opacity;
                    ASSERT_TRUE(brush->FillPolygon(target, polygon, 0, &place, &params, nullptr, nullptr)) << what;
                    auto* concrete = dynamic_cast<KvGfxBrushTexture*>(brush.Get());
                    ASSERT_TRUE(concrete && concrete->lastRenderer) << what;
                    EXPECT_EQ(concrete->context.mapKind, placement == kTranslate ? 0 : placement == kAffine ? 1 : 3) << what;
                    // The opacity is taken from what the brush stored, so the expected weights
                    // follow its own conversion.
                    const DWORD o = 255u - concrete->context.transparency;

                    KvGfxSurfaceDibLock lock(target, kArea, KvGfxAccess::ReadWrite);
                    KvInterfacePtr<IKvAlphaSurface> alphaPlane = target->GetAlphaSurface();
                    KvGfxSurfaceLock alphaLock;
                    if (plane) {
                        ASSERT_TRUE(alphaPlane) << what;
                        alphaLock.Lock(alphaPlane, kArea, KvGfxAccess::ReadWrite);
                        ASSERT_TRUE(alphaLock.Get()) << what;
                    }
                    int painted = 0;
                    for (LONG y = 0; y < kArea.bottom; ++y)
                        for (LONG x = 0; x < kArea.right; ++x) {
                            const DWORD p = Read(lock.Get(), x, y);
                            const BYTE a = plane ? *alphaLock.Get()->GetPixelAddress(x, y) : 0;
                            auto it = coverage.weight.find({x, y});
                            // 256 marks a fully covered run; inside coverage runs only the translation
                            // renderers take coverage 255 as full.
                            DWORD c = it == coverage.weight.end() ? 0 : DWORD(it->second);
                            if (c == 255 && placement == kTranslate)
                                c = 256;
                            // Combines coverage and opacity. With o = 128, full coverage gives
                            // 128, while 255 taken as partial gives 255 * 128 >> 8 = 127, which is
                            // why the distinction between 255 and 256 matters.
                            const DWORD w = c == 256 ? o : o == 255 ? c : (c * o) >> 8;
                            // Also reached by covered pixels whose weight rounds down to nothing:
                            // c = 1 with o = 128 gives 0, and such a pixel must keep its
                            // background.
                            if (w == 0) {
                                ASSERT_EQ(p, background) << what << " at " << x << "," << y;
                                ASSERT_EQ(a, 0) << what;
                                continue;
                            }
                            ++painted;
                            // The texel the pixel's centre maps to, within a texel either way.
                            float tu = (float(x) + 0.5f - 5.0f) / (placement == kTranslate ? 1.0f : 1.75f);
                            float tv = (float(y) + 0.5f - 6.0f) / (placement == kTranslate ? 1.0f : 1.5f);
                            // With a plane the weight goes to alpha and the colour stays the
                            // unblended texel. Weight 255 without a plane belongs here too, since
                            // Blend would turn a field of 64 over 0 into 63.
                            if (plane || w == 255) {
                                // Over an empty plane, and at full weight, the pixel is a texel.
                                EXPECT_EQ(a, plane ? w : 0) << what;
                                int i, j;
                                IndicesOf(depth, p, &i, &j);
                                // Encoding the indices again proves the pixel is an exact texel
                                // and not a mixture. For perspective this is the sole colour
                                // check, as tu and tv ignore the depth term.
                                ASSERT_EQ(Colour(depth, p), Colour(depth, TexelOf(depth, i, j))) << what << " at " << x << "," << y;
                                if (placement != kPerspective) {
                                    // For the affine placement, x = 15 gives tu = 10.5 / 1.75 = 6,
                                    // so columns 5 and 6 pass, their centres being half a texel
                                    // away.
                                    EXPECT_LE(std::fabs(float(i) + 0.5f - tu), 1.01f) << what << " at " << x << "," << y;
                                    EXPECT_LE(std::fabs(float(j) + 0.5f - tv), 1.01f) << what << " at " << x << "," << y;
                                }
                                if (placement == kTranslate) {
                                    const int ci = std::clamp(int(x) - 5, 0, kTexels - 1), cj = std::clamp(int(y) - 6, 0, kTexels - 1);
                                    // Packs both indices into one number, so a failure shows them
                                    // together: 3007 is column 3, row 7.
                                    EXPECT_EQ(i * 1000 + j, ci * 1000 + cj) << what << " at " << x << "," << y;
                                }
                            } else if (placement == kTranslate) {
                                // Only the translation fixes the exact texel, so only there can a
                                // partial weight be compared with Blend.
                                const DWORD t = TexelOf(depth, std::clamp(int(x) - 5, 0, kTexels - 1), std::clamp(int(y) - 6, 0, kTexels - 1));
                                ASSERT_EQ(Colour(depth, p), Blend(depth, t, background, w)) << what << " at " << x << "," << y;
                            }
                        }
                    // Guards against passing with little drawn; the translated rectangle touches
                    // 15 * 16 = 240 pixels.
                    EXPECT_GT(painted, 150) << what;
                }
    }
}

// All heights are equal, so the shading is the same step over the whole map and one inner pixel
// can stand for it.
TEST(KvGfxBrushBumpMap, MappedModeShadesCoveredPixelsByTheHeights)
{
    KvGfxFillTestApp env;
    KvGfxRegion clip(kArea);
    KvGfxDrawParams params(&clip);
    KvInterfacePtr<IKvGfxSurface> heights = MakeSurface(env.app, 8, KvRect(0, 0, kTexels, kTexels), false);
    {
        KvGfxSurfaceDibLock lock(heights, KvRect(0, 0, kTexels, kTexels), KvGfxAccess::ReadOnly);
        ASSERT_TRUE(lock.Get());
        for (int j = 0; j < kTexels; ++j)
            for (int i = 0; i < kTexels; ++i)
                *lock.Get()->GetPixelAddress(i, j) = BYTE(128 + 16);
    }
    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillBumpMap, IID_IKvGfxFill, &fill));
    KvInterfacePtr<IKvGfxFillBumpMap> bump;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillBumpMap, &bump));
    bump->SetSurface(heights);
    // The heights are 144, which is 16 above 128, and half of 16 is the step.
    bump->SetStrength(0.5f);  // a step of 8

    for (int depth : {15, 16, 24, 32}) {
        KvInterfacePtr<IKvGfxSurface> target = MakeSurface(env.app, depth, kArea, false);
        const DWORD grey = depth == 15 ? 0x4210 : depth == 16 ? 0x8410 : 0x808080;  // 16 in each 5-bit field
        FillWith(target, grey);
        KvInterfacePtr<IKvGfxBrush> brush = MapBrush(fill);
        ASSERT_TRUE(brush);
        KvMatrixList place = PlacementOf(kAffine);
        KvInterfacePtr<IKvPolygon> polygon;
        polygon.Attach(new KvPolygon);
        // Given in map coordinates, because for a placement that is not a translation the brush
        // moves the polygon along with the map.
        polygon->AddRectangle(KvFloatRect(0, 0, kTexels, kTexels), false);
        ASSERT_TRUE(brush->FillPolygon(target, polygon, 0, &place, &params, nullptr, nullptr));
        // A step of 8 in an 8-bit field is 1 in a 5-bit field and 2 in a 6-bit one: 0x80 becomes
        // 0x88, 16 becomes 17, and the green of depth 16 goes from 32 to 34.
        const DWORD lighter = depth == 15 ? 0x4631 : depth == 16 ? 0x8C51 : 0x888888;
        KvGfxSurfaceDibLock lock(target, kArea, KvGfxAccess::ReadWrite);
        EXPECT_EQ(Read(lock.Get(), 15, 15), lighter) << depth;  // well inside the placed map
        EXPECT_EQ(Read(lock.Get(), 2, 2), grey) << depth;       // outside it
    }
}
