// The vector drawing engine through a colour brush into DIB surfaces (one table of joins and ends
// on a right-angled corner, fill-then-stroke order and the stroke scale of transforms), into
// device contexts and into draw lists; hit tests, held and exchanged settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "KvGfxFillTestApp.h"
#include "KvVectorPenTestObjects.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvVectorDraw.h"
#include "KvUtil2/KvTransform.h"
#include "KvVector/KvPolygon.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiPath.h"

namespace {

constexpr COLORREF kInk = RGB(200, 100, 50);
constexpr COLORREF kPaper = RGB(10, 20, 30);

KvInterfacePtr<IKvGfxSurface> MakeSurface(KvApp& app, int bits, const KvRect& rect)
{
    return KvTestSurface(app, bits, rect, kPaper);
}

COLORREF PixelAt(const KvInterfacePtr<IKvGfxSurface>& s, const KvRect& area, LONG x, LONG y)
{
    KvGfxSurfaceDibLock lock(s, area, KvGfxAccess::ReadOnly);
    const BYTE* p = lock.Get()->GetPixelAddress(x, y);
    return RGB(p[2], p[1], p[0]);
}

bool NearInk(COLORREF c)
{
    return std::abs(int(GetRValue(c)) - 200) <= 4 && std::abs(int(GetGValue(c)) - 100) <= 4 &&
           std::abs(int(GetBValue(c)) - 50) <= 4;
}

// The open path (10, 10) -> (30, 10) -> (30, 30) in pixels.
KvInterfacePtr<IKvPolygon> Corner()
{
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, 3, false, false);
    const float px[3] = {10, 30, 30}, py[3] = {10, 10, 30};
    for (int i = 0; i < 3; ++i)
        x[i] = px[i], y[i] = py[i], t[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_OPEN;
    return p;
}

// A 20-unit square at (10, 10).
KvInterfacePtr<IKvPolygon> Square()
{
    KvInterfacePtr<IKvPolygon> p;
    p.Attach(new KvPolygon);
    p->AddRectangle(KvFloatRect(10, 10, 30, 30), false);
    return p;
}

// A 40 x 40 24-bit DIB selected into a memory context, black to begin with.
struct MemoryDC {
    MemoryDC()
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 40;
        info.bmiHeader.biHeight = -40;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        old = SelectObject(dc, CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    }
    ~MemoryDC()
    {
        DeleteObject(SelectObject(dc, old));
        DeleteDC(dc);
    }
    HDC dc;
    HGDIOBJ old;
};

}  // namespace

TEST(KvVectorDraw, JoinsAndEndsOnACornerIn24And32Bits)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 40, 40);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    KvMatrixList identity;
    KvInterfacePtr<IKvGfxFill> ink = KvTestColourFill(env.app, kInk);

    // Half width 3 (2.995 after the inverse square root's one step). Pixels: (30, 9) inside the
    // corner's bevel; (32, 7) towards the miter tip at (33, 7), beyond the bevel and the round
    // join; (8, 9) behind the start, inside a round end; (20, 11) on the first segment. 'p' paper,
    // 'i' ink (but for the 0.005 slivers the short offsets leave), '?' partly covered.
    struct Case {
        const char* name;
        int joinKind;
        float joinExtent;
        const char* expect;  // at (30, 9), (32, 7), (8, 9), (20, 11)
    } cases[] = {
        {"none", 0, 0, "pppi"},      // no style: no joins, square ends
        {"bevel", 1, 0, "ippi"},
        {"round", 2, 0, "i?ii"},     // solid style with round joins: capsules, round ends too
        {"miter", 3, 3, "iipi"},  // the tip, 4.24 out, within 3 + 3
        {"miter cut", 3, 0, "i?pi"},  // cut 3 out
        {"kind 7", 7, 0, "i?ii"},    // strokes as the default kind, round
    };
    const LONG px[4] = {30, 32, 8, 20}, py[4] = {9, 7, 9, 11};
    for (int bits : {24, 32})
        for (const Case& c : cases) {
            KvVDPStrokeSettings pen;
            pen.width = 6;
            pen.joinKind = c.joinKind;
            pen.joinExtent = c.joinExtent;
            pen.hasStyle = c.joinKind != 0;
            pen.styleFlags = 1;
            if (c.joinKind == 0)
                pen.joinKind = 2;  // plain pen: the join kind does not matter
            KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, bits, area);
            KvVectorDraw draw;
            draw.SetTargetSurface(surface);
            draw.SetPen(&pen, ink);
            ASSERT_TRUE(draw.Draw(Corner(), identity, params));
            for (int i = 0; i < 4; ++i) {
                const COLORREF got = PixelAt(surface, area, px[i], py[i]);
                const char want = c.expect[i];
                if (want == 'i')
                    EXPECT_TRUE(NearInk(got)) << bits << " " << c.name << " pixel " << i << " " << std::hex << got;
                else if (want == 'p')
                    EXPECT_EQ(got, kPaper) << bits << " " << c.name << " pixel " << i;
                else
                    EXPECT_TRUE(got != kInk && got != kPaper) << bits << " " << c.name << " pixel " << i;
            }
        }
}

TEST(KvVectorDraw, FillsFirstStrokesSecondAndSkipsWhatIsMissing)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 40, 40);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    KvMatrixList identity;
    const KvInterfacePtr<IKvPolygon> square = Square();
    KvVDPStrokeSettings pen;
    pen.width = 4;
    pen.hasStyle = true;
    pen.joinKind = 3;
    const COLORREF face = RGB(0, 200, 0);

    KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, 32, area);
    KvVectorDraw draw;
    draw.SetTargetSurface(surface);
    draw.SetBrush(KvTestColourFill(env.app, face));
    draw.SetPen(&pen, KvTestColourFill(env.app, kInk));
    ASSERT_TRUE(draw.Draw(square, identity, params));
    EXPECT_EQ(PixelAt(surface, area, 20, 20), face);
    EXPECT_EQ(PixelAt(surface, area, 20, 10), kInk);  // the stroke covers the fill's edge
    EXPECT_EQ(PixelAt(surface, area, 20, 8), kInk);
    EXPECT_EQ(PixelAt(surface, area, 20, 5), kPaper);

    // A pen without a fill strokes nothing; no brush fills nothing.
    KvInterfacePtr<IKvGfxSurface> bare = MakeSurface(env.app, 32, area);
    draw.SetTargetSurface(bare);
    draw.SetPen(&pen, KvInterfacePtr<IKvGfxFill>());
    ASSERT_TRUE(draw.Draw(square, identity, params));
    EXPECT_EQ(PixelAt(bare, area, 20, 8), kPaper);
    EXPECT_EQ(PixelAt(bare, area, 20, 20), face);
    draw.SetBrush(KvInterfacePtr<IKvGfxFill>());
    draw.SetPen(nullptr, KvInterfacePtr<IKvGfxFill>());
    KvInterfacePtr<IKvGfxSurface> empty = MakeSurface(env.app, 32, area);
    draw.SetTargetSurface(empty);
    ASSERT_TRUE(draw.Draw(square, identity, params));
    EXPECT_EQ(PixelAt(empty, area, 20, 20), kPaper);
}

TEST(KvVectorDraw, StrokeScaleOfTransforms)
{
    KvTransform scale;
    scale.Scale(3, 3, 1);
    KvTransform turn;
    turn.Rotate(0, 0, 900);
    KvTransform move;
    move.Translate(5, -7, 0);
    EXPECT_FLOAT_EQ(KvVectorDraw::StrokeScale(KvMatrixList()), 1.0f);
    EXPECT_FLOAT_EQ(KvVectorDraw::StrokeScale(scale.GetMatrixList()), 3.0f);
    EXPECT_NEAR(KvVectorDraw::StrokeScale(turn.GetMatrixList()), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(KvVectorDraw::StrokeScale(move.GetMatrixList()), 1.0f);
}

TEST(KvVectorDraw, DashedPensLeaveTheirGapsUnpainted)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 64, 16);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    KvMatrixList identity;
    KvInterfacePtr<IKvPolygon> line;
    line.Attach(new KvPolygon);
    float *x, *y;
    BYTE* t;
    line->AddContour(&x, &y, &t, 2, false, false);
    x[0] = 2, y[0] = 8, t[0] = KV_PT_MOVETO_OPEN;
    x[1] = 62, y[1] = 8, t[1] = KV_PT_LINETO;
    // Dashes of 10 with gaps of 10 from x = 2: ink over 2..12, 22..32, 42..52.
    for (int flags : {4, 0x14}) {
        KvVDPStrokeSettings pen;
        pen.width = 4;
        pen.hasStyle = true;
        pen.styleFlags = flags;
        pen.pattern = {10, -10};
        KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, 32, area);
        KvVectorDraw draw;
        draw.SetTargetSurface(surface);
        draw.SetPen(&pen, KvTestColourFill(env.app, kInk));
        ASSERT_TRUE(draw.Draw(line, identity, params));
        for (LONG px : {5, 25, 45})
            EXPECT_EQ(PixelAt(surface, area, px, 8), kInk) << flags << " " << px;
        for (LONG px : {17, 37, 57})
            EXPECT_EQ(PixelAt(surface, area, px, 8), kPaper) << flags << " " << px;
        // Square dashes end at the dash; round ones reach a half width beyond it.
        const COLORREF past = PixelAt(surface, area, 13, 8);
        EXPECT_EQ(past == kPaper, flags == 4) << std::hex << past;
    }
}

TEST(KvVectorDraw, DeviceContextsAndDrawLists)
{
    KvGfxFillTestApp env;
    MemoryDC memory;
    const HDC dc = memory.dc;
    const KvInterfacePtr<IKvPolygon> box = Square();
    KvVDPStrokeSettings pen;
    pen.width = 4;
    KvVectorDraw draw;
    draw.SetTargetDC(dc, false);
    draw.SetBrush(KvTestColourFill(env.app, RGB(255, 0, 0)));
    draw.SetPen(&pen, KvTestColourFill(env.app, RGB(0, 0, 255)));
    EXPECT_TRUE(draw.Draw(box, KvMatrixList(), KvGfxDrawParams()));
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 10, 20), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));

    // Direct: the context's own brush, one path.
    HGDIOBJ green = SelectObject(dc, CreateSolidBrush(RGB(0, 255, 0)));
    HGDIOBJ noPen = SelectObject(dc, GetStockObject(NULL_PEN));
    draw.SetTargetDC(dc, true);
    EXPECT_TRUE(draw.Draw(box, KvMatrixList(), KvGfxDrawParams()));
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 255, 0));
    DeleteObject(SelectObject(dc, green));
    SelectObject(dc, noPen);

    // A draw list gets the fill and the stroke outline as records, moved by the transform, with
    // fills of their own.
    std::vector<KvDrawListItem> list;
    draw.SetTargetDrawContext(&list);
    KvTransform move;
    const float dx = 100, zero = 0;
    move.Translate(dx, zero, zero);
    EXPECT_TRUE(draw.Draw(box, move.GetMatrixList(), KvGfxDrawParams()));
    ASSERT_EQ(list.size(), 2u);
    KvFloatRect b;
    list[0].polygon->GetBounds(b);
    EXPECT_EQ(b.left, 110.0f);
    list[1].polygon->GetBounds(b);
    EXPECT_NEAR(b.left, 108.0f, 0.01f);  // half the width outside, by the inverse square root
    EXPECT_NE(list[0].fill.Get(), nullptr);
    draw.SetTargetDrawContext(nullptr);
    EXPECT_TRUE(draw.Draw(box, KvMatrixList(), KvGfxDrawParams()));  // nowhere to draw: nothing
}

TEST(KvVectorDraw, HitTestsTheStrokeAtLeastTheMinimumWideAndSolid)
{
    KvGfxFillTestApp env;
    // The open line (10, 10) -> (30, 10), and a closed 20-unit square.
    KvInterfacePtr<IKvPolygon> line;
    line.Attach(new KvPolygon);
    float *x, *y;
    BYTE* t;
    line->AddContour(&x, &y, &t, 2, false, false);
    x[0] = 10, y[0] = 10, t[0] = KV_PT_MOVETO_OPEN;
    x[1] = 30, y[1] = 10, t[1] = KV_PT_LINETO;
    const KvInterfacePtr<IKvPolygon> square = Square();

    auto pen = KvVectorDraw::CreatePenProperties();
    pen->SetWidth(2.0f);
    pen->SetStyle(std::make_shared<KvVectorPenStyle>());
    pen->GetStyle()->SetFlags(4);
    pen->GetStyle()->SetDash(2.0f, 0.0f, 0);  // dashes 2 long with gaps of 2
    KvVectorDraw draw;
    draw.SetPen(pen);
    struct Case {
        const char* name;
        KvFloatPoint point;
        float minimumWidth;
        bool expect;
    } cases[] = {
        {"on the line", {20, 10}, 0, true},
        {"in a dash's gap", {13, 10}, 0, true},
        {"within half the width", {20, 10.9f}, 0, true},
        {"beyond the half width", {20, 12}, 0, false},
        {"two off, made five wide", {20, 12}, 5, true},
        {"three off, made five wide", {20, 13}, 5, false},
        {"past the end, round", {30.5f, 10}, 0, true},
        {"far away", {100, 100}, 0, false},
    };
    const float minimum0 = 0;
    for (const Case& c : cases)
        EXPECT_EQ(draw.HitTest(line, c.point, c.minimumWidth, false, true, false), c.expect) << c.name;
    // The style keeps its dashes after the test.
    EXPECT_EQ(pen->GetStyle()->GetFlags(), 4);

    // Inside the square: not hit by the stroke; hit when the fill counts, or when a brush with a
    // fill is set. Brush settings without a fill paint nothing and hit nothing.
    const KvFloatPoint inside(20, 20);
    EXPECT_FALSE(draw.HitTest(square, inside, minimum0, false, true, false));
    EXPECT_TRUE(draw.HitTest(square, inside, minimum0, true, true, false));
    draw.SetBrush(KvVectorDraw::CreateBrushProperties());
    EXPECT_FALSE(draw.HitTest(square, inside, minimum0, false, true, false));
    draw.GetBrush()->SetFill(KvTestColourFill(env.app, kInk));
    EXPECT_TRUE(draw.HitTest(square, inside, minimum0, false, true, false));
    EXPECT_FALSE(draw.HitTest(square, KvFloatPoint(50, 20), minimum0, true, true, false));
    // Bounds only: the stroke's bounding box.
    EXPECT_TRUE(draw.HitTest(line, KvFloatPoint(12, 10.5f), minimum0, false, false, true));

    // No pen: only the fill; no polygon, or a width that is no number: nothing to hit.
    draw.SetPen(std::shared_ptr<KvVectorPenProperties2>());
    EXPECT_FALSE(draw.HitTest(line, KvFloatPoint(20, 10), minimum0, false, true, false));
    EXPECT_FALSE(draw.HitTest(KvInterfacePtr<IKvPolygon>(), KvFloatPoint(20, 10), minimum0, true, true, false));
    draw.SetBrush(std::shared_ptr<KvVectorBrushProperties>());
    pen->SetWidth(std::numeric_limits<float>::quiet_NaN());
    draw.SetPen(pen);
    const float infinite = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(draw.HitTest(line, KvFloatPoint(20, 10), minimum0, false, true, false));
    EXPECT_FALSE(draw.HitTest(line, KvFloatPoint(20, 10), infinite, false, true, false));
}

TEST(KvVectorDraw, HeldSettingsAreSharedAndExchangesReturnThePrevious)
{
    KvGfxFillTestApp env;
    const KvRect area(0, 0, 40, 40);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    const KvInterfacePtr<IKvPolygon> square = Square();

    auto pen = KvVectorDraw::CreatePenProperties();
    EXPECT_EQ(pen->GetWidth(), 1.0f);
    EXPECT_EQ(pen->GetJoinKind(), 2);
    EXPECT_FALSE(pen->GetFill().IsValid());
    pen->SetWidth(2.0f);
    pen->SetFill(KvTestColourFill(env.app, kInk));
    auto brush = KvVectorDraw::CreateBrushProperties();
    brush->SetFill(KvTestColourFill(env.app, RGB(0, 200, 0)));

    KvVectorDraw draw;
    EXPECT_EQ(draw.ExchangePen(pen), nullptr);
    EXPECT_EQ(draw.ExchangeBrush(brush), nullptr);
    EXPECT_EQ(draw.GetPen(), pen);
    EXPECT_EQ(draw.GetBrush(), brush);
    // A change after setting shows at the next draw: 8 wide reaches 4 out.
    pen->SetWidth(8.0f);
    KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, 24, area);
    draw.SetTargetSurface(surface);
    ASSERT_TRUE(draw.Draw(square, KvMatrixList(), params));
    EXPECT_EQ(PixelAt(surface, area, 20, 7), kInk);
    EXPECT_EQ(PixelAt(surface, area, 20, 20), RGB(0, 200, 0));

    // Exchanging with nothing hands back what was held and turns stroking and filling off.
    EXPECT_EQ(draw.ExchangePen(std::shared_ptr<KvVectorPenProperties2>()), pen);
    EXPECT_EQ(draw.ExchangeBrush(std::shared_ptr<KvVectorBrushProperties>()), brush);
    KvInterfacePtr<IKvGfxSurface> bare = MakeSurface(env.app, 24, area);
    draw.SetTargetSurface(bare);
    ASSERT_TRUE(draw.Draw(square, KvMatrixList(), params));
    EXPECT_EQ(PixelAt(bare, area, 20, 7), kPaper);
    EXPECT_EQ(PixelAt(bare, area, 20, 20), kPaper);

    // A bare fill comes back as settings that share it; bare stroke settings are no pen object.
    KvInterfacePtr<IKvGfxFill> fill = KvTestColourFill(env.app, kInk);
    draw.SetBrush(fill);
    auto back = draw.ExchangeBrush(brush);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFill().Get(), fill.Get());
    KvVDPStrokeSettings raw;
    draw.SetPen(&raw, fill);
    EXPECT_EQ(draw.ExchangePen(pen), nullptr);
    EXPECT_EQ(draw.GetPen(), pen);
}

TEST(KvVectorDraw, DrawPolygonIssuesFiguresIntoTheCallersPathOrTheList)
{
    KvGfxFillTestApp env;
    const KvInterfacePtr<IKvPolygon> box = Square();
    KvVectorDraw draw;
    draw.SetBrush(KvTestColourFill(env.app, RGB(255, 0, 0)));

    // Into a device context, inside the caller's own path bracket, painted by the caller.
    MemoryDC memory;
    const HDC dc = memory.dc;
    HGDIOBJ green = SelectObject(dc, CreateSolidBrush(RGB(0, 255, 0)));
    draw.SetTargetDC(dc, false);
    BeginPath(dc);
    EXPECT_TRUE(draw.DrawPolygon(box));
    EndPath(dc);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 0, 0));  // nothing painted by the engine
    FillPath(dc);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 255, 0));
    DeleteObject(SelectObject(dc, green));
    draw.SetTargetDC(nullptr, false);
    EXPECT_TRUE(draw.DrawPolygon(box));

    // Into a draw list as Draw would, unmoved; onto a surface, nothing.
    std::vector<KvDrawListItem> list;
    draw.SetTargetDrawContext(&list);
    EXPECT_TRUE(draw.DrawPolygon(box));
    ASSERT_EQ(list.size(), 1u);
    KvFloatRect b;
    list[0].polygon->GetBounds(b);
    EXPECT_EQ(b, KvFloatRect(10, 10, 30, 30));
    const KvRect area(0, 0, 40, 40);
    KvInterfacePtr<IKvGfxSurface> surface = MakeSurface(env.app, 24, area);
    draw.SetTargetSurface(surface);
    EXPECT_TRUE(draw.DrawPolygon(box));
    EXPECT_EQ(PixelAt(surface, area, 20, 20), kPaper);
}

TEST(KvVectorDraw, BrushAndPenSettingsCopyCompareAndClone)
{
    KvGfxFillTestApp env;
    KvVectorBrushProperties a, b;
    EXPECT_TRUE(a.IsEqual(b));
    a.SetFill(KvTestColourFill(env.app, kInk));
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_FALSE(b.IsEqual(a));
    b.CopyFrom(a);  // into settings without a fill: a copy of its own
    EXPECT_NE(b.GetFill().Get(), a.GetFill().Get());
    EXPECT_TRUE(b.IsEqual(a));
    KvInterfacePtr<IKvGfxFillColour> c;
    ASSERT_TRUE(a.GetFillRef()->QueryInterface(IID_IKvGfxFillColour, &c));
    c->SetColour(kPaper);
    EXPECT_FALSE(b.IsEqual(a));
    IKvGfxFill* kept = b.GetFill().Get();
    b.CopyFrom(a);  // both hold one: the fill object stays and takes the settings
    EXPECT_EQ(b.GetFill().Get(), kept);
    EXPECT_TRUE(b.IsEqual(a));
    auto clone = a.Clone();
    EXPECT_TRUE(clone->IsEqual(a));
    EXPECT_NE(clone->GetFill().Get(), a.GetFill().Get());
    b.CopyFrom(KvVectorBrushProperties());
    EXPECT_FALSE(b.GetFill().IsValid());

    KvVectorPenProperties2 pen;
    EXPECT_TRUE(pen.IsDifferent(nullptr));
    auto same = pen.Clone();
    EXPECT_FALSE(pen.IsDifferent(same.get()));
    same->SetJoinKind(7);
    EXPECT_TRUE(pen.IsDifferent(same.get()));
}
