// The device-context pair's rounded rectangles, arcs, flood fills and scrolls: drawn in caller
// coordinates on the colour pixels and, in white, on the alpha plane.
#include <gtest/gtest.h>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "platform/gdi/KvGdiDraw.h"

namespace {

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// A 24-bit surface with an alpha plane over the rectangle, its pair lent with alpha: the pair's
// origin is the rectangle's top-left corner.
struct Picture {
    KvInterfacePtr<KvDIBSurface> surface;
    IKvGfxDC* dc = nullptr;
    explicit Picture(const KvRect& r) : surface(new KvDIBSurface())
    {
        surface->SetAlphaMode(1);
        EXPECT_TRUE(static_cast<IKvDIBSurface*>(surface.Get())->Create(r, 24));
        dc = surface->GetDC(true);
    }
    ~Picture() { surface->ReleaseDC(dc); }
    COLORREF Colour(int x, int y)
    {
        COLORREF c = 0;
        dc->GetPixel(KvPoint(x, y), &c);
        return c;
    }
    int Alpha(int x, int y) { return surface->GetAlphaSurface()->GetValue(KvPoint(x, y)); }
};

}  // namespace

TEST(KvGfxDCFigures, RoundRectFillsAndOutlinesWithRoundCornersOnBothPlanes)
{
    Picture p(KvRect(100, 50, 120, 66));
    p.dc->SelectPen(kRed);
    p.dc->SelectBrush(kGreen);
    p.dc->RoundRect(KvRect(100, 50, 120, 66), KvPoint(10, 8));
    EXPECT_EQ(p.Colour(110, 50), kRed);
    EXPECT_EQ(p.Colour(110, 58), kGreen);
    EXPECT_EQ(p.Alpha(110, 50), 255);
    EXPECT_EQ(p.Alpha(110, 58), 255);
    // The corner lies outside the rounded outline: untouched on both planes.
    EXPECT_EQ(p.Colour(100, 50), 0u);
    EXPECT_EQ(p.Alpha(100, 50), 0);
}

TEST(KvGfxDCFigures, ArcDrawsItsQuarterOnBothPlanes)
{
    Picture p(KvRect(100, 50, 121, 71));
    p.dc->SelectPen(kRed);
    // Counter-clockwise from the right to the top: the top-right quarter of the circle.
    p.dc->Arc(KvRect(100, 50, 121, 71), KvPoint(130, 60), KvPoint(110, 40));
    int quarter = 0, elsewhere = 0;
    for (int y = 50; y < 71; ++y)
        for (int x = 100; x < 121; ++x) {
            const bool red = p.Colour(x, y) == kRed;
            EXPECT_EQ(p.Alpha(x, y), red ? 255 : 0) << x << "," << y;
            ((x >= 110 && y <= 60) ? quarter : elsewhere) += red;
        }
    EXPECT_GT(quarter, 8);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(p.Colour(120, 59), kRed);  // the rightmost point
    EXPECT_EQ(p.Colour(100, 60), 0u);    // the leftmost, outside the arc
}

// The pair scrolls both planes by the delta in caller coordinates, reports the uncovered area in
// caller coordinates and makes it transparent; a scroll along both axes clears only the L it
// uncovers.
TEST(KvGfxDCFigures, ScrollDCMovesBothPlanesAndClearsWhatItUncovers)
{
    {
        Picture p(KvRect(100, 50, 110, 56));
        p.dc->FillSolidRect(KvRect(100, 50, 102, 56), kBlue);
        p.dc->FillAlphaRectWhite(KvRect(100, 50, 102, 56));
        KvRect update;
        p.dc->ScrollDC(KvRect(100, 50, 110, 56), KvPoint(3, 0), update);
        EXPECT_EQ(update, KvRect(100, 50, 103, 56));
        EXPECT_EQ(p.Colour(103, 52), kBlue);
        EXPECT_EQ(p.Colour(104, 52), kBlue);
        EXPECT_EQ(p.Colour(105, 52), 0u);
        EXPECT_EQ(p.Alpha(103, 52), 255);
        EXPECT_EQ(p.Alpha(104, 55), 255);
        EXPECT_EQ(p.Alpha(100, 52), 0);  // uncovered: transparent, though its colour stays
        EXPECT_EQ(p.Colour(100, 52), kBlue);
    }
    Picture p(KvRect(100, 50, 110, 56));
    p.dc->FillAlphaRectWhite(KvRect(100, 50, 110, 56));
    KvRect update;
    p.dc->ScrollDC(KvRect(100, 50, 110, 56), KvPoint(2, 1), update);
    EXPECT_EQ(update, KvRect(100, 50, 110, 56));  // the box of the L
    EXPECT_EQ(p.Alpha(100, 53), 0);
    EXPECT_EQ(p.Alpha(105, 50), 0);
    EXPECT_EQ(p.Alpha(102, 51), 255);
    EXPECT_EQ(p.Alpha(109, 55), 255);
}

// The fill spreads over the colour pixels up to the border colour; the alpha plane becomes
// opaque exactly where it went, not beyond the outline.
TEST(KvGfxDCFigures, FloodFillMakesOpaqueWhatItFills)
{
    Picture p(KvRect(100, 50, 116, 62));
    p.dc->SelectPen(kRed);
    p.dc->SelectStockBrush();
    p.dc->Rectangle(KvRect(102, 52, 110, 60));
    p.dc->SelectBrush(kGreen);
    p.dc->SetClipRect(KvRect(100, 50, 116, 58));
    p.dc->FloodFill(KvPoint(105, 55), kRed);
    p.dc->ClearClip();
    for (int y = 50; y < 62; ++y)
        for (int x = 100; x < 116; ++x) {
            const bool edge = x >= 102 && x < 110 && y >= 52 && y < 60 && (x == 102 || x == 109 || y == 52 || y == 59);
            const bool inside = x > 102 && x < 109 && y > 52 && y < 58;  // the clip ends at row 58
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(p.Colour(x, y), edge ? kRed : inside ? kGreen : 0u);
            EXPECT_EQ(p.Alpha(x, y), edge || inside ? 255 : 0);
        }
}
