#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxLib2/KvGfxDCStateSaver.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiText.h"

// The pair's methods, not the platform's macros of the same names.
#undef DrawText
#undef TextOut
#undef GetTextMetrics

namespace {

KvInterfacePtr<KvDIBSurface> Surface(const KvRect& r, LONG alphaMode)
{
    KvInterfacePtr<KvDIBSurface> s(new KvDIBSurface());
    s->SetAlphaMode(alphaMode);
    EXPECT_TRUE(static_cast<IKvDIBSurface*>(s.Get())->Create(r, 24));
    return s;
}

TEST(KvGfxDC, PixelsGoWhiteOnTheAlphaPlane)
{
    auto s = Surface(KvRect(10, 10, 14, 14), 1);
    IKvGfxDC* dc = s->GetDC(true);
    dc->SetPixel(KvPoint(11, 11), 0x0000FF);
    COLORREF read = 0;
    dc->GetPixel(KvPoint(11, 11), &read);
    EXPECT_EQ(read, 0x0000FFu);
    dc->SetAlphaPixel(KvPoint(12, 12));
    dc->SetAlphaPixelClear(KvPoint(11, 11));
    s->ReleaseDC(dc);
    IKvAlphaSurface* a = s->GetAlphaSurface().Get();
    EXPECT_EQ(a->GetValue(KvPoint(11, 11)), 0);
    EXPECT_EQ(a->GetValue(KvPoint(12, 12)), 255);
}

TEST(KvGfxDC, MixModeIsRestoredToTheFirstSaved)
{
    auto s = Surface(KvRect(0, 0, 2, 2), 0);
    IKvGfxDC* dc = s->GetDC(false);
    HDC hdc = dc->GetHDC();
    int original = GetROP2(hdc);
    dc->SetROP2(R2_XORPEN);
    dc->SetROP2(R2_NOT);
    dc->RestoreROP2();
    EXPECT_EQ(GetROP2(hdc), original);
    s->ReleaseDC(dc);
}

TEST(KvGfxDC, BlitMakesTheDestinationOpaque)
{
    auto source = Surface(KvRect(0, 0, 4, 4), 0);
    auto dest = Surface(KvRect(0, 0, 4, 4), 1);
    source->FillRectSolid(KvRect(0, 0, 4, 4), 0xFFFFFF);
    IKvGfxDC* from = source->GetDC(false);
    IKvGfxDC* to = dest->GetDC(true);
    from->Blit(to, KvRect(0, 0, 2, 2), KvRect(2, 2, 4, 4));
    source->ReleaseDC(from);
    dest->ReleaseDC(to);
    IKvAlphaSurface* a = dest->GetAlphaSurface().Get();
    EXPECT_EQ(a->GetValue(KvPoint(3, 3)), 255);
    EXPECT_EQ(a->GetValue(KvPoint(1, 1)), 0);
    KvGfxSurfaceDib* dib = dest->LockDib(KvRect(0, 0, 4, 4), false);
    EXPECT_EQ(dib->GetPixelAddress(3, 3)[0], 0xFF);
    EXPECT_EQ(dib->GetPixelAddress(1, 1)[0], 0);
    dest->UnlockDib();
}

TEST(KvGfxDC, PairWithoutDeviceContextsIgnoresEverything)
{
    KvInterfacePtr<KvGfxDC> dc(new KvGfxDC());
    dc->SelectPen(0xFF);
    dc->SelectBrush(0xFF);
    dc->Rectangle(KvRect(0, 0, 4, 4));
    dc->SetClipRect(KvRect(0, 0, 4, 4));
    KvRect box;
    dc->GetClipBox(box);
    EXPECT_EQ(box.Width(), 4);
    dc->BlitEx(dc.Get(), KvRect(0, 0, 1, 1), KvRect(0, 0, 1, 1), SRCCOPY);
    KvPoint size(5, 5);
    dc->GetTextExtent("abc", 3, size);
    EXPECT_EQ(size, KvPoint(0, 0));
}

LOGFONTA Arial(int pixels)
{
    LOGFONTA lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// The boxes (caller coordinates) of the colour pixels that differ from the background and of the
// alpha values that are not 0; a box with nothing in it has left > right.
struct Ink {
    KvRect colour{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    KvRect alpha{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    std::vector<COLORREF> inked;  // the colours of the changed pixels
};

void Grow(KvRect& box, LONG x, LONG y)
{
    box.Set(std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1));
}

bool None(const KvRect& box)
{
    return box.left > box.right;
}

Ink InkOf(KvDIBSurface* s, const KvRect& r, COLORREF background)
{
    Ink ink;
    KvGfxSurfaceDib* dib = s->LockDib(r, true);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const BYTE* p = dib->GetPixelAddress(x, y);
            COLORREF c = RGB(p[2], p[1], p[0]);
            if (c != background) {
                Grow(ink.colour, x, y);
                ink.inked.push_back(c);
            }
        }
    s->UnlockDib();
    if (IKvAlphaSurface* a = s->GetAlphaSurface().Get())
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                if (a->GetValue(KvPoint(x, y)) != 0)
                    Grow(ink.alpha, x, y);
    return ink;
}

// A white surface at (10, 20) with an alpha plane, lent with alpha and Arial selected: every
// text call then goes through the origin.
struct TextSurface {
    static KvRect Area() { return KvRect(10, 20, 170, 100); }
    KvInterfacePtr<KvDIBSurface> s = Surface(Area(), 1);
    IKvGfxDC* dc = nullptr;
    TextSurface()
    {
        s->FillRectSolid(Area(), 0xFFFFFF);
        dc = s->GetDC(true);
        LOGFONTA lf = Arial(16);
        dc->CreateAndSelectFont(&lf);
        dc->SetBkMode(TRANSPARENT);
    }
    Ink Done()
    {
        s->ReleaseDC(dc);
        dc = nullptr;
        return InkOf(s.Get(), Area(), 0xFFFFFF);
    }
    ~TextSurface()
    {
        if (dc)
            s->ReleaseDC(dc);
    }
};

TEST(KvGfxDCText, TextOutInksTheColourPixelsAndTheAlphaPlaneAtTheCallersPoint)
{
    TextSurface t;
    t.dc->SetTextColor(0x0000FF);
    KvPoint extent;
    t.dc->GetTextExtent("Hit", 3, extent);
    ASSERT_GT(extent.x, 0);
    t.dc->TextOut(40, 30, "Hit", 3);
    t.dc->TextOut(40, 60, "Hit", 0);  // no characters: nothing
    Ink ink = t.Done();
    ASSERT_FALSE(None(ink.colour));
    EXPECT_GE(ink.colour.left, 40);
    EXPECT_GE(ink.colour.top, 30);
    EXPECT_LE(ink.colour.right, 40 + extent.x);
    EXPECT_LE(ink.colour.bottom, 30 + extent.y);
    for (COLORREF c : ink.inked)
        EXPECT_EQ(c, 0x0000FFu);
    EXPECT_EQ(ink.alpha, ink.colour);  // the glyphs are opaque, and only they
}

// Format 0 is DT_NOPREFIX | DT_WORDBREAK: a text wider than the rectangle breaks into lines, an
// "&" is a character like any other, and CalcTextRect measures what DrawText draws.
TEST(KvGfxDCText, DrawTextBreaksWordsInTheRectangleAndCalcTextRectMeasuresIt)
{
    TextSurface t;
    TEXTMETRICA tm{};
    ASSERT_TRUE(t.dc->GetTextMetrics(&tm));
    const char* text = "one & two & three";
    KvPoint whole;
    t.dc->GetTextExtent(text, (int)std::strlen(text), whole);
    KvPoint word;
    t.dc->GetTextExtent("three", 5, word);

    KvRect wide(0, 0, 1000, 0);
    t.dc->CalcTextRect(text, &wide);
    EXPECT_EQ(wide, KvRect(0, 0, whole.x, tm.tmHeight));  // one line, the "&"s counted

    KvRect narrow(20, 30, 20 + word.x + 4, 30);
    t.dc->CalcTextRect(text, &narrow);
    EXPECT_GE(narrow.Height(), 3 * tm.tmHeight);
    EXPECT_LE(narrow.Width(), word.x + 4);
    EXPECT_GT(narrow.Width(), 0);

    // Drawn in device coordinates: the surface's (10, 20) is the devices' (0, 0).
    KvRect box(20, 30, 20 + word.x + 4, 100);
    t.dc->DrawText(text, &box, 0);
    EXPECT_EQ(box, KvRect(20, 30, 20 + word.x + 4, 100));  // drawing leaves the rectangle
    Ink ink = t.Done();
    ASSERT_FALSE(None(ink.colour));
    KvRect measured = narrow;
    measured.Offset(10, 20);
    EXPECT_GE(ink.colour.left, measured.left);
    EXPECT_LE(ink.colour.right, measured.right);
    EXPECT_GE(ink.colour.top, measured.top);
    EXPECT_LE(ink.colour.bottom, measured.bottom);
    EXPECT_GT(ink.colour.Height(), 2 * tm.tmHeight);  // ink on three lines
    EXPECT_EQ(ink.alpha, ink.colour);
}

// A pair over an alpha plane alone measures and draws on that plane.
TEST(KvGfxDCText, AnAlphaPlanesPairMeasuresAndDrawsOnThePlane)
{
    KvInterfacePtr<KvDIBAlphaSurface> plane(new KvDIBAlphaSurface());
    ASSERT_TRUE(plane->CreateAligned(KvRect(0, 0, 80, 30), 0));
    IKvGfxDC* dc = plane->GetGfxDC(true);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(dc->GetHDC(), nullptr);
    LOGFONTA lf = Arial(16);
    dc->CreateAndSelectFont(&lf);
    dc->SetBkMode(TRANSPARENT);
    KvRect r(0, 0, 80, 0);
    dc->CalcTextRect("Wide", &r);
    EXPECT_GT(r.Width(), 0);
    EXPECT_GT(r.Height(), 0);
    KvRect box(0, 0, 80, 30);
    dc->DrawText("Wide", &box, 0);
    plane->ReleaseGfxDC();
    int opaque = 0;
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 80; ++x) {
            BYTE v = plane->GetValue(KvPoint(x, y));
            EXPECT_TRUE(v == 0 || v == 255);
            if (v == 255) {
                ++opaque;
                EXPECT_LT(x, r.right);
                EXPECT_LT(y, r.bottom);
            }
        }
    EXPECT_GT(opaque, 10);
}

// Justification spreads the extra units over the break characters: the line's ink reaches that
// much further on both planes, and ending it draws the line as before.
TEST(KvGfxDCText, JustificationWidensTheLineByTheExtra)
{
    auto rightEdge = [](int extra, int breaks) {
        TextSurface t;
        t.dc->SetTextJustification(extra, breaks);
        t.dc->TextOut(20, 30, "a b c", 5);
        t.dc->SetTextJustification(0, 0);
        t.dc->TextOut(20, 60, "a b c", 5);
        Ink ink = t.Done();
        EXPECT_EQ(ink.alpha.right, ink.colour.right);
        return ink.colour.right;
    };
    const LONG plain = rightEdge(0, 0);
    EXPECT_EQ(rightEdge(21, 2), plain + 21);
    EXPECT_EQ(rightEdge(-2, 2), plain);  // the second line is drawn plain after the first
}

// Inverted text: glyph pixels take the inverse of the colour under them, the others keep theirs,
// the alpha plane is left; (x, y) are device coordinates and size receives the extent.
TEST(KvGfxDCText, MaskedTextInvertsThePixelsUnderTheGlyphsOnly)
{
    TextSurface t;
    t.s->FillRectSolid(TextSurface::Area(), 0x204080);
    KvPoint extent;
    t.dc->GetTextExtent("Mix", 3, extent);
    KvPoint size(-1, -1);
    t.dc->TextOutMasked(30, 10, "Mix", 3, &size);
    EXPECT_EQ(size, extent);
    Ink ink = t.Done();
    Ink again = InkOf(t.s.Get(), TextSurface::Area(), 0x204080);
    ASSERT_FALSE(None(again.colour));
    for (COLORREF c : again.inked)
        EXPECT_EQ(c, 0xDFBF7Fu);
    EXPECT_GE(again.colour.left, 10 + 30);
    EXPECT_GE(again.colour.top, 20 + 10);
    EXPECT_LE(again.colour.right, 10 + 30 + extent.x);
    EXPECT_TRUE(None(ink.alpha));
}

// The empty value removes the clip as given; any other rectangle clips, even one whose right
// edge the origin moves to -1.
TEST(KvGfxDCClip, OnlyTheEmptyValueAsGivenRemovesTheClip)
{
    auto s = Surface(KvRect(100, 50, 120, 70), 1);
    IKvGfxDC* dc = s->GetDC(true);
    dc->SetClipRect(KvRect(50, 50, 99, 60));  // right edge: origin.x - 1
    dc->SelectPen(0xFFFFFF);
    dc->SelectBrush(0xFFFFFF);
    dc->Rectangle(KvRect(100, 50, 120, 70));
    COLORREF read = 1;
    dc->GetPixel(KvPoint(105, 55), &read);
    EXPECT_EQ(read, 0u);
    KvRect box;
    dc->GetClipBox(box);
    EXPECT_EQ(box, KvRect(50, 50, 99, 60));

    dc->ClearClip();
    dc->SetClipRect(KvRect(0, 0, -1, -1));
    dc->GetClipBox(box);
    EXPECT_TRUE(box.IsEmpty());
    dc->Rectangle(KvRect(100, 50, 120, 70));
    dc->GetPixel(KvPoint(105, 55), &read);
    EXPECT_EQ(read, 0xFFFFFFu);
    s->ReleaseDC(dc);
    EXPECT_EQ(s->GetAlphaSurface().Get()->GetValue(KvPoint(105, 55)), 255);
}

// The platform keeps no metafiles: playing one answers false and draws nothing.
TEST(KvGfxDC, MetafilesAnswerThatTheyWereNotPlayed)
{
    auto s = Surface(KvRect(0, 0, 4, 4), 1);
    IKvGfxDC* dc = s->GetDC(true);
    KvRect bounds(0, 0, 4, 4);
    int dummy = 0;
    EXPECT_FALSE(dc->PlayEnhMetaFile(&dummy, &bounds));
    EXPECT_FALSE(dc->PlayMetaFile(&dummy, nullptr));
    s->ReleaseDC(dc);
    EXPECT_TRUE(None(InkOf(s.Get(), KvRect(0, 0, 4, 4), 0).colour));
    EXPECT_TRUE(None(InkOf(s.Get(), KvRect(0, 0, 4, 4), 0).alpha));
}

// On a palette device a palette realised again unchanged maps nothing new; unrealised, it is
// mapped whole again. Animation changes the held palette's reserved entries.
TEST(KvGfxDC, PaletteRealisationAndAnimation)
{
    KvGdiSetScreen(64, 48, 8);
    {
        auto s = Surface(KvRect(0, 0, 4, 4), 0);
        IKvGfxDC* dc = s->GetDC(false);
        std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 2;
        lp->palPalEntry[0] = {12, 34, 56, 0};
        lp->palPalEntry[1] = {78, 90, 12, 0};
        dc->CreateAndSelectPalette(lp);
        EXPECT_EQ(::RealizePalette(dc->GetHDC()), 2u);
        EXPECT_EQ(::RealizePalette(dc->GetHDC()), 0u);
        dc->UnrealizePalette();
        EXPECT_EQ(::RealizePalette(dc->GetHDC()), 2u);

        // A palette the caller owns animates its reserved entries, and only those.
        lp->palPalEntry[0].peFlags = PC_RESERVED;
        HPALETTE callers = ::CreatePalette(lp);
        dc->SelectPalette(callers);
        const PALETTEENTRY next[2] = {{200, 201, 202, 0}, {1, 1, 1, 0}};
        dc->AnimatePalette(0, 2, next);
        PALETTEENTRY now[2];
        dc->GetPaletteEntries(0, 2, now);
        EXPECT_EQ(now[0].peRed, 200);
        EXPECT_EQ(now[1].peRed, 78);
        s->ReleaseDC(dc);
        ::DeleteObject(callers);
    }
    KvGdiSetScreen(1024, 768, 32);
}

} // namespace

TEST(KvGfxDCStateSaver, PutsOriginAndClipBackAtTheEndOfTheScope)
{
    auto s = Surface(KvRect(0, 0, 8, 8), 0);
    IKvGfxDC* dc = s->GetDC(false);
    dc->SetOrigin(KvPoint(2, 3));
    dc->SetClipRect(KvRect(2, 3, 6, 7));
    {
        KvGfxDCStateSaver saver(dc);
        dc->SetOrigin(KvPoint(0, 0));
        dc->SetClipRect(KvRect(0, 0, 1, 1));
    }
    KvPoint origin;
    dc->GetOrigin(origin);
    EXPECT_EQ(origin, KvPoint(2, 3));
    KvRect box;
    dc->GetClipBox(box);
    EXPECT_EQ(box, KvRect(2, 3, 6, 7));  // the saved box, not its meet with the inner clip

    // Without a clip at the start, the scope's clip does not outlive it.
    dc->ClearClip();
    {
        KvGfxDCStateSaver saver(dc);
        dc->SetClipRect(KvRect(2, 3, 3, 4));
    }
    dc->FillSolidRect(KvRect(4, 5, 5, 6), 0xFFFFFF);
    COLORREF read = 0;
    dc->GetPixel(KvPoint(4, 5), &read);
    EXPECT_EQ(read, 0xFFFFFFu);
    s->ReleaseDC(dc);
}
