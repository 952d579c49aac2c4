// A contact sheet of the gradient shapes: one disc per shape (columns: linear, box, radial,
// angular, angle sine, spiral, twirl, rings, squared rings) in each mode (rows: plain, over a
// destination alpha plane, at half opacity, both), painted by the graduated brush into 32-bit
// surfaces and written as a PNG:
//   KvGradientSheet OUTPUT.png
// The alpha-plane rows start from a striped background whose left half is empty (alpha 0) and
// right half partly opaque, and are shown flattened over a checkerboard by their plane.
#include <cstdio>

#include "KvLib2/KvGfxLib2/tests/KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvVector/KvPolygonCreator.h"
#include "host/KvHostImageFile.h"

namespace {

constexpr LONG kCell = 112;
constexpr LONG kShapes = 9, kModes = 4;

struct ShapeSetting {
    LONG shape;
    WORD angle;
    double p1;
    WORD p2;
    double p3;
};
// Parameters that show each shape's character at this size.
const ShapeSetting kSettings[kShapes] = {
    {KvGfxGradientLinear, 30, 0, 0, 0},      {KvGfxGradientBox, 0, 0, 0, 0},
    {KvGfxGradientRadial, 0, 0, 0, 0},       {KvGfxGradientAngular, 0, 0, 0, 0},
    {KvGfxGradientAngleSine, 0, 0.6, 3, 10}, {KvGfxGradientSpiral, 0, 9, 3, 5},
    {KvGfxGradientTwirl, 37, 0.004, 3, 10},  {KvGfxGradientRings, 0, 0, 4, 0},
    {KvGfxGradientSquaredRings, 0, 0.1, 0, 0},
};

DWORD Background(LONG x, LONG y) { return ((x / 6 + y / 6) & 1) ? 0x2060A0 : 0xE0E0E0; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 1;
    }
    KvGfxFillTestApp registry;  // the graphics library and the polygon renderer
    KvStandaloneApp& app = registry.app;

    KvHostImage sheet;
    sheet.Allocate(kCell * kShapes, kCell * kModes, 3);
    const KvRect cell(0, 0, kCell, kCell);
    const COLORREF colours[4] = {RGB(250, 240, 60), RGB(230, 40, 40), RGB(40, 40, 200), RGB(30, 220, 200)};
    const LONG positions[4] = {0, 90, 170, 255};
    for (LONG mode = 0; mode < kModes; ++mode) {
        const bool plane = mode & 1, halfOpacity = mode & 2;
        for (LONG s = 0; s < kShapes; ++s) {
            KvInterfacePtr<IKvGfxFill> fill;
            KvInterfacePtr<IKvGfxFillGraduated> grad;
            if (!app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFill, &fill) ||
                !fill->QueryInterface(IID_IKvGfxFillGraduated, &grad))
                return 1;
            grad->SetColours(colours, 4);
            grad->SetPositions(positions);
            const ShapeSetting& k = kSettings[s];
            grad->SetShape(k.shape);
            grad->SetAngle(k.angle);
            grad->SetParam1(k.p1);
            grad->SetParam2(k.p2);
            grad->SetParam3(k.p3);
            const KvRect square(8, 8, kCell - 8, kCell - 8);
            grad->PrepareDescriptor(&square);
            fill->SetOpacity(halfOpacity ? 128 : 255);

            KvInterfacePtr<IKvDIBSurface> dib;
            KvInterfacePtr<IKvGfxSurface> target;
            if (!app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib) ||
                !dib->QueryInterface(IID_IKvGfxSurface, &target))
                return 1;
            if (plane)
                target->SetAlphaMode(1);
            if (!dib->Create(cell, 32))
                return 1;
            {
                KvGfxSurfaceDibLock lock(target, cell, KvGfxAccess::ReadWrite);
                KvGfxSurfaceLock alpha(target, cell, KvGfxAccess::ReadWrite);
                for (LONG y = 0; y < kCell; ++y)
                    for (LONG x = 0; x < kCell; ++x) {
                        const DWORD c = Background(x, y);
                        memcpy(lock.Get()->GetPixelAddress(x, y), &c, 4);
                        if (alpha.Get())
                            *alpha.Get()->GetPixelAddress(x, y) = x < kCell / 2 ? 0 : 160;
                    }
            }
            KvInterfacePtr<IKvPolygon> disc;
            disc.Attach(new KvPolygon);
            KvPolygonCreator creator;
            creator.BuildEllipse(disc, KvFloatRect(8.5f, 8.5f, kCell - 8.5f, kCell - 8.5f));
            KvGfxRegion clip(cell);
            KvGfxDrawParams params(&clip);
            KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
            if (!brush || !brush->FillPolygon(target, disc, 0, nullptr, &params, nullptr, nullptr))
                return 1;

            KvGfxSurfaceDibLock lock(target, cell, KvGfxAccess::ReadWrite);
            KvGfxSurfaceLock alpha(target, cell, KvGfxAccess::ReadWrite);
            for (LONG y = 0; y < kCell; ++y)
                for (LONG x = 0; x < kCell; ++x) {
                    const BYTE* p = lock.Get()->GetPixelAddress(x, y);
                    uint8_t* out = sheet.Row(mode * kCell + y) + size_t(s * kCell + x) * 3;
                    const DWORD a = alpha.Get() ? *alpha.Get()->GetPixelAddress(x, y) : 255;
                    const DWORD check = ((x / 8 + y / 8) & 1) ? 200 : 120;
                    for (int c = 0; c < 3; ++c)
                        out[c] = uint8_t((p[2 - c] * a + check * (255 - a)) / 255);
                }
        }
    }
    std::string error;
    if (!KvWriteHostImage(argv[1], sheet, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
