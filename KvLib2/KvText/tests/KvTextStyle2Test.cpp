// A style copied from a run measures and draws single characters after the run is gone; the
// letter render items the text library creates draw their glyph once per placement.
#include <gtest/gtest.h>

#include <memory>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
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
