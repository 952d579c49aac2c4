// The render pass that keeps a run's mask, and the paint passes that put the mask, its shadow
// and its highlight box on a colour surface; underlines inked into the mask.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvRichTextFixture.h"

namespace {

const KvRect kPage(0, 0, 120, 60);

KvInterfacePtr<KvDIBSurface> WhitePage()
{
    return KvWhiteSurface(kPage);
}

KvInterfacePtr<IKvGfxFill> Colour(COLORREF c)
{
    return KvColourFill(c);
}

// The pixels that are no longer white.
std::set<std::pair<int, int>> Painted(KvDIBSurface* s)
{
    std::set<std::pair<int, int>> out;
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(s), kPage, KvGfxAccess::ReadOnly);
    for (LONG y = 0; y < kPage.bottom; ++y) {
        const BYTE* row = lock.Get()->GetPixelAddress(0, y);
        for (LONG x = 0; x < kPage.right; ++x)
            if (row[4 * x] != 255 || row[4 * x + 1] != 255 || row[4 * x + 2] != 255)
                out.insert({(int)x, (int)y});
    }
    return out;
}

}  // namespace

TEST(KvTextItem2Paint, ASecondPassOnAnUnchangedRunOnlyAdvances)
{
    KvRichTextFixture f;
    auto run = f.Run(u"abc");
    run->SetGlyphPositionerForTesting(KvCountingPositioner);
    g_kvPositionerCalls = 0;
    float x = 10.25f, y = 30.0f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_FLOAT_EQ(x, 10.25f + 24.0f);
    EXPECT_TRUE(run->IsRendered());
    const KvPoint at = *run->GetMaskPosition();
    x = 10.25f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 1);
    EXPECT_FLOAT_EQ(x, 10.25f + 24.0f);
    // Text around it moved the run by whole pixels: the mask follows without a new drawing;
    // another fractional part draws again.
    run->ClearRendered();
    x = 17.25f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 1);
    EXPECT_EQ(run->GetMaskPosition()->x, at.x + 7);
    run->ClearRendered();
    x = 17.75f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 2);
    // After a style change the pass renders again.
    run->SetBold(true);
    x = 10.25f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 3);
    EXPECT_EQ(run->GetMaskPosition()->y, at.y);
}

TEST(KvTextItem2Paint, ARunWithoutCharactersKeepsAMaskOnlyForItsUnderline)
{
    KvRichTextFixture f;
    auto run = f.Run(u"   ");
    float x = 0, y = 20;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    KvInterfacePtr<IKvAlphaSurface> none(run->GetMask());
    EXPECT_FALSE(none);
    EXPECT_FLOAT_EQ(x, 12.0f);

    run->SetUnderline(1);
    x = 0;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
    EXPECT_TRUE(mask);
}

TEST(KvTextItem2Paint, TheShadowIsTheTextDisplacedByTheShadowOffset)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    run->SetFill(Colour(0x000000));
    run->SetShadowFill(Colour(0x000000));
    float x = 20, y = 30;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);

    auto text = WhitePage(), shadow = WhitePage();
    run->DrawText(text, nullptr, 0, kPage);
    run->DrawShadow(shadow, nullptr, 0, kPage);
    const auto ink = Painted(text), dark = Painted(shadow);
    ASSERT_FALSE(ink.empty());
    std::set<std::pair<int, int>> moved;
    for (auto [px, py] : ink)
        moved.insert({px + 3, py + 3});
    EXPECT_EQ(dark, moved);
    // The glyphs lie between the pen position and the run's advance, above the baseline.
    for (auto [px, py] : ink) {
        EXPECT_GE(px, 19);
        EXPECT_LE(px, 20 + 16 + 1);
    }
}

TEST(KvTextItem2Paint, TheHighlightCoversTheRunsBoxOnItsLine)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    f.Build({u"abcd"});
    KvTextItem2* run = dynamic_cast<KvTextItem2*>(f.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem());
    run->SetHighlightFill(Colour(0x00FFFF));
    float x = 10, y = 30;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    ASSERT_TRUE(run->GetBoxPolygon());
    auto page = WhitePage();
    run->DrawHighlight(page, nullptr, 0, kPage);
    const auto box = Painted(page);
    ASSERT_FALSE(box.empty());
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (auto [px, py] : box)
        left = std::min(left, px), right = std::max(right, px), top = std::min(top, py), bottom = std::max(bottom, py);
    // Four letters of 8 pixels; the line's ascent 12.8 above and descent 3.2 below the baseline.
    EXPECT_NEAR(left, 10, 1);
    EXPECT_NEAR(right, 10 + 32, 2);
    EXPECT_NEAR(top, 30 - 12, 1);
    EXPECT_NEAR(bottom, 30 + 4, 1);
}

TEST(KvTextItem2Paint, UnderlinesInkABandBelowTheBaselineSolidOrDashed)
{
    auto inkOf = [](int kind) {
        KvDocumentFixture f;
        f.doc->SetLayoutWidth(400);
        f.Build({u"abcdefgh"});
        KvTextItem2* run = dynamic_cast<KvTextItem2*>(f.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem());
        run->SetUnderline(kind);
        run->SetFill(Colour(0));
        float x = 10, y = 30;
        run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
        auto page = WhitePage();
        run->DrawText(page, nullptr, 0, kPage);
        return Painted(page);
    };
    const auto plain = inkOf(0);
    for (int kind : {1, 2, 3}) {
        std::set<int> columns, rows;
        for (auto p : inkOf(kind))
            if (!plain.count(p))
                columns.insert(p.first), rows.insert(p.second);
        ASSERT_FALSE(rows.empty()) << kind;
        // A band one or two pixels high, below the baseline and within the descent.
        EXPECT_LE(rows.size(), 2u) << kind;
        EXPECT_GT(*rows.begin(), 30) << kind;
        EXPECT_LE(*rows.rbegin(), 34) << kind;
        // Eight letters of 8 pixels: solid covers them all, dashes leave gaps.
        const int span = *columns.rbegin() - *columns.begin() + 1;
        EXPECT_NEAR(span, 64, 3) << kind;
        if (kind == 1)
            EXPECT_EQ((int)columns.size(), span) << kind;
        else
            EXPECT_LT((int)columns.size(), span * 3 / 4) << kind;
    }
}

TEST(KvTextItem2Paint, BothPassesPlaceABoldRunByItsTransformsAdjust)
{
    // A bold run of the grid font at 96 points (128 pixels an em) is raised by its transform's
    // adjust of 3 pixels and drawn 122/128 of its height: the ink's top lies 85.4 above the
    // baseline, the mask's top 5 above the pixel holding it, and the baseline 3 above the pen.
    KvRichTextFixture f;
    auto run = f.Run(u"ab", 96.0f);
    run->SetBold(true);
    float x = 0, y = 0;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_EQ(run->GetMaskPosition()->y, -86 - 5 - 3);
    const KvPoint rendered = *run->GetMaskPosition();
    run->ClearRendered();
    x = 0, y = 0;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    EXPECT_EQ(run->GetMaskPosition()->y, rendered.y);
    EXPECT_EQ(run->GetMaskPosition()->x, rendered.x);
}

TEST(KvTextItem2Paint, ALineHandsItsItemsTheClipsCutsAndTheMirroredEdge)
{
    // One line of "abcd" (32 pixels) drawn at (10, 10); the run's highlight box shows what the
    // line handed it.
    const struct {
        KvRect clip;
        bool mirrored;
        int top, right;  // of the painted box, exclusive right
    } cases[] = {
        {kPage, false, 10, 10 + 32 + 1},
        {KvRect(0, 15, 120, 60), false, 10 + 5, 10 + 32 + 1},  // 5 cut off the top
        {KvRect(0, 0, 30, 60), false, 10, 10 + 32 + 1 - 13},   // 13 cut off the right
        {kPage, true, 10, 10 + 100 + 1},                        // reaches the mirrored edge
    };
    for (const auto& c : cases) {
        KvDocumentFixture f;
        f.doc->SetLayoutWidth(200);
        f.doc->SetViewRect(KvRect(0, 0, 100, 60));
        dynamic_cast<KvPaginatedText*>(f.doc.Get())->SetMirrored(c.mirrored);
        f.Build({u"abcd"});
        IKvLineItem2* line = f.doc->GetFirstParagraph()->GetFirstLine();
        KvTextItem2* run = dynamic_cast<KvTextItem2*>(line->GetFirstItem());
        run->SetHighlightFill(Colour(0x00FFFF));
        float y = 10;
        line->Draw(10, &y, nullptr, &c.clip, 0);
        auto page = WhitePage();
        run->DrawHighlight(page, nullptr, 0, kPage);
        const auto box = Painted(page);
        ASSERT_FALSE(box.empty());
        int top = 1000, right = -1;
        for (auto [px, py] : box)
            top = std::min(top, py), right = std::max(right, px + 1);
        EXPECT_EQ(top, c.top) << c.clip.top << " " << c.clip.right << " " << c.mirrored;
        EXPECT_EQ(right, c.right) << c.clip.top << " " << c.clip.right << " " << c.mirrored;
    }
}
