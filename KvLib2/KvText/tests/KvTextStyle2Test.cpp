// A style copied from a run measures and draws single characters after the run is gone; the
// letter render items the text library creates draw their glyph once per placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvRichTextFixture.h"
#include "KvText/KvTextLibrary.h"
#include "KvText/KvTextStyle2.h"

namespace {

KvInterfacePtr<IKvTextStyle2> StyleOf(KvRichTextFixture& f, IKvTextItem2* run)
{
    KvInterfacePtr<IKvTextStyle2> style;
    EXPECT_TRUE(f.r.app.CreateInstance(CLSID_KvTextStyle2, IID_IKvTextStyle2, &style, 0));
    if (style)
        style->CopyFromItem(run);
    return style;
}

int Inked(IKvAlphaSurface* s)
{
    int n = 0;
    const KvRect r = *s->GetRect();
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            n += s->GetValue(KvPoint(x, y)) < 128;
    return n;
}

}  // namespace

TEST(KvTextStyle2, BoxesOfCharactersGrowByTheMarginAndTheSlant)
{
    KvRichTextFixture f;
    auto run = f.Run(u"a");
    KvInterfacePtr<IKvTextStyle2> plain = StyleOf(f, run);
    run->SetItalic(true);
    KvInterfacePtr<IKvTextStyle2> italic = StyleOf(f, run);
    run.Release();  // the styles outlive the run
    KvFloatRect a(9, 9, 9, 9), b(9, 9, 9, 9);
    const SHORT character = 'a';
    plain->GetGlyphBox(character, &a);
    italic->GetGlyphBox(character, &b);
    // The grid font's ascent 12.8 and descent 3.2 at 12 points, with 2 pixels of margin.
    EXPECT_NEAR(a.top, -12.8f - 2, 0.01);
    EXPECT_NEAR(a.bottom, 3.2f + 2, 0.01);
    EXPECT_LT(a.left, a.right);
    EXPECT_NEAR(b.right - a.right, 0.23f * 12.8f, 0.01);
    KvInterfacePtr<IKvTextStyle2Access> access;
    ASSERT_TRUE(italic->QueryInterface(IID_IKvTextStyle2Access, reinterpret_cast<void**>(&access)));
    BYTE bold = 1, slanted = 0, outline = 1;
    SHORT script = 5;
    EXPECT_EQ(access->GetFlags(bold, slanted, outline, script), &script);
    EXPECT_EQ(slanted, 1);
    EXPECT_EQ(bold, 0);
    EXPECT_EQ(script, 0);
    EXPECT_FLOAT_EQ(access->GetSize(), 12.0f);
}

TEST(KvTextStyle2, LetterItemsDrawTheirGlyphOncePerPlacementAndPaintEachTime)
{
    KvRichTextFixture f;
    auto run = f.Run(u"b");
    KvInterfacePtr<IKvTextStyle2> style = StyleOf(f, run);
    KvInterfacePtr<IKvLetterRenderItem> letter;
    ASSERT_TRUE(f.r.app.CreateInstance(CLSID_KvLetterRenderItem, IID_IKvLetterRenderItem, &letter, 0));
    const SHORT character = 'b';
    letter->Set(character, style);
    const KvFloatRect* box = letter->GetGlyphBox();
    EXPECT_NEAR(box->left + box->right, 0, 0.001);
    EXPECT_NEAR(box->top + box->bottom, 0, 0.001);
    letter->SetFill(KvColourFill(0));
    const KvRect area(0, 0, 64, 64);
    KvInterfacePtr<KvDIBSurface> page = KvWhiteSurface(area);
    ASSERT_TRUE(page);
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    KvMatrix4x4 at;
    at.Translate(20.5f, 30.0f, 0.0f);
    auto* item = dynamic_cast<KvLetterRenderItem*>(letter.Get());
    letter->Render(page, &at, &params, nullptr);
    letter->Render(page, &at, &params, nullptr);
    EXPECT_EQ(item->GetDrawCount(), 1);
    EXPECT_GT(Inked(item->GetCoverage()), 10);
    KvMatrix4x4 moved;
    moved.Translate(21.0f, 30.0f, 0.0f);
    letter->Render(page, &moved, &params, nullptr);
    EXPECT_EQ(item->GetDrawCount(), 2);

    SHORT back = 0;
    KvInterfacePtr<IKvTextStyle2> same;
    letter->GetCharacter(&back, std::addressof(same));
    EXPECT_EQ(back, character);
    EXPECT_EQ(same.Get(), style.Get());
}

namespace {

// The box of the pixels of the page that are no longer white: left, top, right, bottom (exclusive).
KvRect InkBox(KvDIBSurface* page, const KvRect& area)
{
    KvRect box(area.right, area.bottom, area.left, area.top);
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(page), area, KvGfxAccess::ReadOnly);
    for (LONG y = area.top; y < area.bottom; ++y) {
        const BYTE* row = lock.Get()->GetPixelAddress(area.left, y);
        for (LONG x = area.left; x < area.right; ++x)
            if (row[4 * (x - area.left)] != 255) {
                box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
            }
    }
    return box;
}

// A placement turning by a quarter (x' = -y, y' = x, y downward) or not, centred on (cx, cy).
KvMatrix4x4 Placement(bool quarter, float cx, float cy)
{
    KvMatrix4x4 m;
    if (quarter) {
        float* d = m.GetData();
        d[0] = 0, d[1] = -1, d[4] = 1, d[5] = 0;
        m.AddKind(KV_MATRIX_ROTATE_Z);
    }
    m.GetData()[3] = cx, m.GetData()[7] = cy;
    m.AddKind(KV_MATRIX_TRANSLATE_XY);
    return m;
}

constexpr LONG kPage = 128;

// A letter item of "b" in the style, drawn in black on a white page of kPage x kPage under a
// placement centred on the page, turned a quarter or not; null when the item or page cannot be
// made.
KvInterfacePtr<KvDIBSurface> DrawnLetter(KvRichTextFixture& f, const KvInterfacePtr<IKvTextStyle2>& style,
                                         bool quarter)
{
    KvInterfacePtr<IKvLetterRenderItem> letter;
    if (!f.r.app.CreateInstance(CLSID_KvLetterRenderItem, IID_IKvLetterRenderItem, &letter, 0))
        return KvInterfacePtr<KvDIBSurface>();
    const SHORT character = 'b';
    letter->Set(character, style);
    letter->SetFill(KvColourFill(0));
    const KvRect area(0, 0, kPage, kPage);
    KvInterfacePtr<KvDIBSurface> page = KvWhiteSurface(area);
    if (!page)
        return page;
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    const KvMatrix4x4 at = Placement(quarter, kPage / 2.0f, kPage / 2.0f);
    letter->Render(page, &at, &params, nullptr);
    return page;
}

}  // namespace

TEST(KvTextStyle2, ALetterItemsInkStandsOnItsPlacementUprightOrTurned)
{
    KvRichTextFixture f;
    // A 48-point grid letter is a rectangle 25.6 wide and 51.2 high, centred in its box.
    auto run = f.Run(u"b", 48.0f);
    KvInterfacePtr<IKvTextStyle2> style = StyleOf(f, run);
    const KvRect area(0, 0, kPage, kPage);
    struct Case {
        bool quarter;
        KvRect ink;
    } cases[] = {
        {false, KvRect(51, 38, 77, 90)},
        {true, KvRect(38, 51, 90, 77)},
    };
    for (const Case& c : cases) {
        KvInterfacePtr<KvDIBSurface> page = DrawnLetter(f, style, c.quarter);
        ASSERT_TRUE(page);
        const KvRect ink = InkBox(page, area);
        EXPECT_EQ(ink.left, c.ink.left) << c.quarter;
        EXPECT_EQ(ink.top, c.ink.top) << c.quarter;
        EXPECT_EQ(ink.right, c.ink.right) << c.quarter;
        EXPECT_EQ(ink.bottom, c.ink.bottom) << c.quarter;
    }
}

TEST(KvTextStyle2, ATurnedLetterIsTheUprightLetterTurned)
{
    KvRichTextFixture f;
    // Slanted, the letter has no symmetry that would hide a turn the wrong way.
    auto run = f.Run(u"b", 48.0f);
    run->SetItalic(true);
    KvInterfacePtr<IKvTextStyle2> style = StyleOf(f, run);
    const KvRect area(0, 0, kPage, kPage);
    auto draw = [&](bool quarter) {
        KvInterfacePtr<KvDIBSurface> page = DrawnLetter(f, style, quarter);
        EXPECT_TRUE(page);
        std::vector<int> grey(128 * 128);
        if (!page)
            return grey;
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(page.Get()), area, KvGfxAccess::ReadOnly);
        for (LONG y = 0; y < 128; ++y)
            for (LONG x = 0; x < 128; ++x)
                grey[(size_t)(y * 128 + x)] = lock.Get()->GetPixelAddress(x, y)[0];
        return grey;
    };
    const std::vector<int> upright = draw(false), turned = draw(true);
    int inked = 0, worst = 0;
    for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 128; ++i) {
            // The pixel (i, j) turned a quarter about (64, 64): x' = -y, y' = x.
            const int ti = 64 - (j - 64) - 1, tj = 64 + (i - 64);
            if (ti < 0 || ti >= 128 || tj < 0 || tj >= 128)
                continue;
            inked += upright[(size_t)(j * 128 + i)] < 128;
            worst = std::max(worst, std::abs(upright[(size_t)(j * 128 + i)] - turned[(size_t)(tj * 128 + ti)]));
        }
    EXPECT_GT(inked, 1000);
    EXPECT_LE(worst, 8);
}

TEST(KvTextStyle2, ARunDrawnAfterATurnedLetterIsNotTurned)
{
    KvRichTextFixture f;
    auto run = f.Run(u"bb", 48.0f);
    KvInterfacePtr<IKvTextStyle2> style = StyleOf(f, run);
    auto maskOf = [&] {
        run->Invalidate();
        float x = 10, y = 60;
        run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
        KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
        std::vector<int> out;
        if (!mask)
            return out;
        const KvRect r = *mask->GetRect();
        for (LONG y0 = r.top; y0 < r.bottom; ++y0)
            for (LONG x0 = r.left; x0 < r.right; ++x0)
                out.push_back(mask->GetValue(KvPoint(x0, y0)));
        return out;
    };
    const std::vector<int> before = maskOf();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(DrawnLetter(f, style, true));
    EXPECT_EQ(maskOf(), before);
}
