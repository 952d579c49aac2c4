// A brush that gets no pixels from a lock paints nothing and says so; the same brush with the lock
// granted paints and answers true, so each row shows the fixture can tell the two apart.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxBrushGraduated.h"
#include "KvGfxLib2/KvGfxBrushMapBase.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvVector/KvPolygon.h"

namespace {

// A colour surface whose pixel lock can be refused.
class RefusingSurface : public KvDIBSurface {
public:
    bool refuse = false;
    KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) override
    {
        return refuse ? nullptr : KvDIBSurface::LockDib(rect, readOnly);
    }
};

// An alpha plane whose pixel lock can be refused.
class RefusingPlane : public KvDIBAlphaSurface {
public:
    bool refuse = false;
    KvGfxSurfaceDib* LockDib(const KvRect* rect, bool readOnly, bool alphaQueryFlag) override
    {
        return refuse ? nullptr : KvDIBAlphaSurface::LockDib(rect, readOnly, alphaQueryFlag);
    }
    using KvDIBAlphaSurface::LockDib;
};

const KvRect kArea(0, 0, 16, 16);

KvInterfacePtr<RefusingSurface> Surface(int bits, LONG alphaMode = 0)
{
    KvInterfacePtr<RefusingSurface> s(new RefusingSurface());
    s->SetAlphaMode(alphaMode);
    EXPECT_TRUE(static_cast<IKvDIBSurface*>(s.Get())->Create(kArea, bits));
    return s;
}

std::vector<BYTE> Bytes(IKvGfxSurfaceDibOwner* owner)
{
    std::vector<BYTE> out;
    KvGfxSurfaceDibLock lock(owner, kArea, KvGfxAccess::ReadOnly);
    if (!lock.Get())
        return out;
    const LONG rowBytes = (kArea.right - kArea.left) * lock.Get()->GetBitCount() / 8;
    for (LONG y = kArea.top; y < kArea.bottom; ++y) {
        const BYTE* row = lock.Get()->GetPixelAddress(kArea.left, y);
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

// Every pixel of an 8-bit surface set to one value (the surface fill leaves 8 bits alone).
void Fill8(IKvGfxSurfaceDibOwner* owner, BYTE value)
{
    KvGfxSurfaceDibLock lock(owner, kArea, KvGfxAccess::ReadWrite);
    ASSERT_TRUE(lock.Get());
    for (LONG y = kArea.top; y < kArea.bottom; ++y)
        std::memset(lock.Get()->GetPixelAddress(kArea.left, y), value, size_t(kArea.right - kArea.left));
}

std::vector<BYTE> Bytes(IKvAlphaSurface* plane)
{
    std::vector<BYTE> out;
    for (LONG y = kArea.top; y < kArea.bottom; ++y)
        for (LONG x = kArea.left; x < kArea.right; ++x)
            out.push_back(plane->GetValue(KvPoint(x, y)));
    return out;
}

KvInterfacePtr<IKvGfxFill> MakeFill(KvGfxFillTestApp& env, const GUID& clsid)
{
    KvInterfacePtr<IKvGfxFill> fill;
    EXPECT_TRUE(env.app.CreateInstance(clsid, IID_IKvGfxFill, &fill));
    return fill;
}

template <class Interface>
KvInterfacePtr<Interface> As(IKvUnknown* object, const GUID& iid)
{
    KvInterfacePtr<Interface> out;
    EXPECT_TRUE(object && object->QueryInterface(iid, &out));
    return out;
}

// One brush drawn twice over the same starting pixels: once with `refuse` set, once granted.
struct Scene {
    KvInterfacePtr<IKvGfxBrush> brush;
    IKvGfxDrawTarget* target = nullptr;
    bool* refuse = nullptr;
    std::function<std::vector<BYTE>()> read;  // the pixels the brush paints into
    std::function<void()> reset;              // back to the starting pixels
    std::function<bool()> painted;            // what the granted draw must show beyond the pixels
};

}  // namespace

TEST(KvGfxBrushLock, ABrushWithoutPixelsAnswersFalseAndPaintsNothing)
{
    KvGfxFillTestApp env;
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(2.5f, 1.25f, 12.75f, 11.0f), false);
    KvGfxRegion clip(kArea);
    KvGfxDrawParams params(&clip);

    // The lambdas keep the surfaces and planes alive, the brushes their fills.
    auto colourTarget = [&](Scene& s) {
        KvInterfacePtr<RefusingSurface> t = Surface(32);
        s.target = static_cast<IKvGfxSurface*>(t.Get());
        s.refuse = &t->refuse;
        s.read = [t] { return Bytes(static_cast<IKvGfxSurfaceDibOwner*>(t.Get())); };
        s.reset = [t] { t->FillRectSolid(kArea, RGB(10, 20, 30)); };
    };

    std::vector<std::pair<std::string, Scene>> scenes;
    {
        Scene s;
        colourTarget(s);
        KvInterfacePtr<IKvGfxFill> fill = MakeFill(env, CLSID_KvGfxFillColour);
        As<IKvGfxFillColour>(fill, IID_IKvGfxFillColour)->SetColour(RGB(200, 100, 50));
        s.brush = fill->CreateBrush();
        scenes.emplace_back("colour", s);
    }
    {
        // Gradient spans may paint nothing yet; the chosen renderer shows the draw went ahead.
        Scene s;
        colourTarget(s);
        KvInterfacePtr<IKvGfxFill> fill = MakeFill(env, CLSID_KvGfxFillGraduated);
        auto grad = As<IKvGfxFillGraduated>(fill, IID_IKvGfxFillGraduated);
        const COLORREF colours[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
        const LONG positions[2] = {0, 255};
        grad->SetColours(colours, 2);
        grad->SetPositions(positions);
        grad->PrepareDescriptor(&kArea);
        s.brush = fill->CreateBrush();
        auto* concrete = dynamic_cast<KvGfxBrushGraduated*>(s.brush.Get());
        s.painted = [concrete] { return concrete && concrete->GetLastSpanIndex() >= 0; };
        scenes.emplace_back("graduated", s);
    }
    {
        // The height surface refuses; the target keeps its pixels.
        Scene s;
        KvInterfacePtr<RefusingSurface> target = Surface(24);
        KvInterfacePtr<RefusingSurface> heights = Surface(8);
        s.target = static_cast<IKvGfxSurface*>(target.Get());
        s.refuse = &heights->refuse;
        s.read = [target] { return Bytes(static_cast<IKvGfxSurfaceDibOwner*>(target.Get())); };
        s.reset = [target, heights] {
            target->FillRectSolid(kArea, RGB(100, 100, 100));
            Fill8(static_cast<IKvGfxSurfaceDibOwner*>(heights.Get()), 0);  // a deep trough darkens all
        };
        KvInterfacePtr<IKvGfxFill> fill = MakeFill(env, CLSID_KvGfxFillBumpMap);
        auto bump = As<IKvGfxFillBumpMap>(fill, IID_IKvGfxFillBumpMap);
        bump->SetSurface(KvInterfacePtr<IKvGfxSurface>(static_cast<IKvGfxSurface*>(heights.Get()), true));
        bump->SetStrength(1.0f);
        s.brush = fill->CreateBrush();
        As<IKvGfxBrushMapBase>(s.brush, IID_IKvGfxBrushMapBase)->SetMapRect(kArea);
        scenes.emplace_back("bump map", s);
    }
    {
        // The mask surface refuses; the target's plane keeps its values.
        Scene s;
        KvInterfacePtr<RefusingSurface> target = Surface(24, 1);
        KvInterfacePtr<RefusingSurface> mask = Surface(8);
        s.target = static_cast<IKvGfxSurface*>(target.Get());
        s.refuse = &mask->refuse;
        KvInterfacePtr<IKvAlphaSurface> plane = target->GetAlphaSurface();
        s.read = [plane] { return Bytes(plane); };
        s.reset = [target, plane, mask] {
            plane->FillRect(kArea, 200);
            Fill8(static_cast<IKvGfxSurfaceDibOwner*>(mask.Get()), 0);  // a clear mask clears the plane
        };
        KvInterfacePtr<IKvGfxFill> fill = MakeFill(env, CLSID_KvGfxFillAlphaEffect);
        As<IKvGfxFillAlphaEffect>(fill, IID_IKvGfxFillAlphaEffect)
            ->SetSurface(KvInterfacePtr<IKvGfxSurface>(static_cast<IKvGfxSurface*>(mask.Get()), true));
        s.brush = fill->CreateBrush();
        As<IKvGfxBrushMapBase>(s.brush, IID_IKvGfxBrushMapBase)->SetMapRect(kArea);
        scenes.emplace_back("alpha effect", s);
    }
    {
        // The alpha brush paints into a plane that is itself the target.
        Scene s;
        KvInterfacePtr<RefusingPlane> plane(new RefusingPlane());
        ASSERT_TRUE(plane->Create(kArea, 0));
        s.target = dynamic_cast<IKvGfxDrawTarget*>(static_cast<IKvAlphaSurface*>(plane.Get()));
        ASSERT_TRUE(s.target);
        s.refuse = &plane->refuse;
        s.read = [plane] { return Bytes(static_cast<IKvAlphaSurface*>(plane.Get())); };
        s.reset = [plane] { plane->FillRect(kArea, 0); };
        KvInterfacePtr<IKvGfxFill> fill = MakeFill(env, CLSID_KvGfxFillAlpha);
        s.brush = fill->CreateBrush();
        scenes.emplace_back("alpha", s);
    }

    for (auto& [name, s] : scenes) {
        ASSERT_TRUE(s.brush) << name;
        s.reset();
        const std::vector<BYTE> before = s.read();
        ASSERT_FALSE(before.empty()) << name;

        *s.refuse = true;
        EXPECT_FALSE(s.brush->FillPolygon(s.target, polygon, 0, nullptr, &params, nullptr, nullptr)) << name;
        *s.refuse = false;
        EXPECT_EQ(s.read(), before) << name << ": painted without pixels";

        s.reset();
        EXPECT_TRUE(s.brush->FillPolygon(s.target, polygon, 0, nullptr, &params, nullptr, nullptr)) << name;
        if (s.painted)
            EXPECT_TRUE(s.painted()) << name;
        else
            EXPECT_NE(s.read(), before) << name << ": the granted draw changed nothing";
    }
}
