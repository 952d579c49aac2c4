// Text runs: the shared transform, measuring, widths and offsets, hit testing and line breaks.
// The grid font makes every expected width a multiple of its 500-unit letters and 250-unit space.
#include <cmath>
#include <string>

#include "KvRichTextFixture.h"
#include "KvTextTestSupport.h"

TEST(KvTextItem2Measure, TheTransformFollowsTheRunsSizeScriptSlantAndOutline)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    run->SetScriptPosition(2);
    run->SetOutline(true);
    EXPECT_TRUE(run->UpdateTransform(false));
    IKvTextTransform* t = run->GetTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetSize(), 12.0f * 0.66f);
    EXPECT_EQ(t->GetTypeValue(), 50);  // 7920 / 240 = 33, raised to 50
    run->SetScriptPosition(0);
    run->SetSize(24.0f);
    run->UpdateTransform(false);
    EXPECT_EQ(t->GetTypeValue(), 100);
    run->SetOutline(false);
    run->UpdateTransform(false);
    EXPECT_EQ(t->GetTypeValue(), 0);

    run->SetItalic(true);
    EXPECT_TRUE(run->UpdateTransform(false));
    EXPECT_FLOAT_EQ(t->GetSlant(), 0.23f);  // forward, in the engine's y-up design units
    EXPECT_FALSE(run->UpdateTransform(false));
    run->SetItalic(false);
    run->UpdateTransform(false);
    EXPECT_FALSE(t->HasSlant());
    run->SetBold(true);
    run->UpdateTransform(false);
    EXPECT_TRUE(t->HasNegativeTypeValue());

    // Runs of one font share its first transform and bring it to their own size before use.
    auto other = f.Run(u"cd", 36.0f);
    other->Measure();
    EXPECT_EQ(other->GetTransform().Get(), t);
    EXPECT_FLOAT_EQ(t->GetSize(), 36.0f);
    run->Measure();
    EXPECT_FLOAT_EQ(t->GetSize(), 24.0f);
}

// The shared transform takes a run's size as the run has it, whichever run set it before: a run
// measures the same ascent, to the bit, as the run that created the transform at that size.
// (11 and 13.5 points came back one float step large once another size had been set between.)
TEST(KvTextItem2Measure, ARunsMetricsDoNotDependOnTheRunMeasuredBefore)
{
    for (const float size : {11.0f, 13.5f, 10.3f, 72.0f}) {
        KvRichTextFixture f;
        auto first = f.Run(u"ab", size);
        const float ascent = first->GetAscent(), descent = first->GetDescent();
        const float size0 = first->GetTransform()->GetSize();
        f.Run(u"cd", 17.0f)->GetAscent();
        auto again = f.Run(u"ab", size);
        EXPECT_EQ(again->GetAscent(), ascent) << size;
        EXPECT_EQ(again->GetDescent(), descent) << size;
        EXPECT_EQ(again->GetTransform()->GetSize(), size0) << size;
    }
}

TEST(KvTextItem2Measure, MeasuringFillsTheAdvanceTableAndTheInkBox)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    run->Measure();
    ASSERT_TRUE(run->IsMeasured());
    EXPECT_FLOAT_EQ(run->GetTextWidth(), 1000 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetSpaceWidth(), 250 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetNominalAdvance(), 1000 * kGridUnit);
    EXPECT_EQ(run->GetAdvanceTable()[0], 500);
    EXPECT_EQ(run->GetAdvanceTable()[1], 1000);
    // The last letter ends at its ink (450), not its advance.
    EXPECT_FLOAT_EQ(run->GetInkLeft(), 50 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetInkWidth(), 900 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetInkAscent(), 700 * kGridUnit);
    EXPECT_EQ(run->GetBoxWidth(), (LONG)std::ceil(950 * kGridUnit));
    EXPECT_EQ(run->GetBoxHeight(), (LONG)std::ceil(800 * kGridUnit));

    auto spaced = f.Run(u"ab");
    spaced->SetLetterSpacing(10 * kGridUnit * 1.01f);
    spaced->Measure();
    const LONG ls = spaced->GetLetterSpacingUnits();
    ASSERT_EQ(ls, 10);
    EXPECT_EQ(spaced->GetAdvanceTable()[0], 510);
    EXPECT_EQ(spaced->GetAdvanceTable()[1], 1020);

    auto leading = f.Run(u" ab");
    leading->Measure();
    EXPECT_EQ(leading->GetInkLeft(), 0.0f);

    // Superscript rises by half its ascent, subscript drops by half its descent.
    auto sup = f.Run(u"ab");
    sup->SetScriptPosition(2);
    sup->Measure();
    EXPECT_FLOAT_EQ(sup->GetOffset().y, -sup->GetAscent() * 0.5f);
    auto sub = f.Run(u"ab");
    sub->SetScriptPosition(1);
    sub->Measure();
    EXPECT_FLOAT_EQ(sub->GetOffset().y, -sub->GetDescent() * 0.5f);
    EXPECT_GT(sub->GetOffset().y, 0.0f);
}

TEST(KvTextItem2Measure, SpacingIsStoredInWholeFontUnits)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    const float pixels = 2.5f * kGridUnit;
    EXPECT_TRUE(run->SetLetterSpacing(pixels));
    EXPECT_EQ(run->GetLetterSpacingUnits(), 2);
    EXPECT_TRUE(run->SetLetterSpacing(pixels));  // 2.0 still differs from 2.5
    EXPECT_TRUE(run->SetWordSpacing(5 * kGridUnit * 1.01f));
    EXPECT_EQ(run->GetWordSpacingUnits(), 5);
    EXPECT_TRUE(run->SetHorizontalScale(2.0f));
    EXPECT_FALSE(run->SetHorizontalScale(2.0f));
    run->Measure();
    EXPECT_FLOAT_EQ(run->GetTextWidth(), 2 * 1000 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetNominalAdvance(), 1000 * kGridUnit);
    run->ResetSpacing();
    EXPECT_EQ(run->GetHorizontalScale(), 1.0f);
    EXPECT_EQ(run->GetLetterSpacingUnits(), 0);
    EXPECT_EQ(run->GetWordSpacingUnits(), 0);
}

TEST(KvTextItem2Measure, WidthsAndCharacterOffsetsCountTrailingSpacesAndTheEndTab)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab  ");
    run->Measure();
    const float letters = 1000 * kGridUnit, space = 250 * kGridUnit;
    EXPECT_FLOAT_EQ(run->GetWidth(), letters + 2 * space);
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(0), 0.0f);
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(1), 500 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(2), letters);
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(3), letters + space);
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(4), letters + 2 * space);
    run->SetEndTab(true);
    run->SetTabWidth(8.0f);
    EXPECT_FLOAT_EQ(run->GetWidth(), letters + 2 * space + 8.0f);
    EXPECT_FLOAT_EQ(run->GetWidthWithoutTab(), letters + 2 * space);
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(5), letters + 2 * space + 8.0f);

    KvRect bounds;
    run->SetOffset(3.7f, -2.2f);
    EXPECT_FLOAT_EQ(run->GetBounds(bounds), 3.7f + letters);
    EXPECT_EQ(bounds, KvRect(3, -2, 3 + run->GetBoxWidth(), -2 + run->GetBoxHeight()));

    struct {
        const char16_t* text;
        bool endTab;
        int spaces;
        bool breaks;
    } cases[] = {{u"abc", false, 0, false}, {u"abc ", false, 1, true}, {u"a b", false, 1, true},
                 {u"abc", true, 0, true},   {u"a b c ", false, 3, true}};
    for (auto& c : cases) {
        auto r = f.Run(c.text);
        r->SetEndTab(c.endTab);
        EXPECT_EQ(r->GetSpaceCount(), c.spaces);
        EXPECT_EQ(r->HasBreakOpportunity(), c.breaks);
    }
}

TEST(KvTextItem2Measure, AscentAndDescentComeFromTheFontAndTheScriptPosition)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    EXPECT_FLOAT_EQ(run->GetAscent(), 800 * kGridUnit);
    EXPECT_FLOAT_EQ(run->GetDescent(), -200 * kGridUnit);
    // Sub- and superscript are set at 0.66 of the size, and grow one of the two by half.
    run->SetScriptPosition(1);
    EXPECT_FLOAT_EQ(run->GetAscent(), 800 * kGridUnit * 0.66f);
    EXPECT_FLOAT_EQ(run->GetDescent(), -200 * kGridUnit * 0.66f * 1.5f);
    run->SetScriptPosition(2);
    EXPECT_FLOAT_EQ(run->GetAscent(), 800 * kGridUnit * 0.66f * 1.5f);
    EXPECT_FLOAT_EQ(run->GetDescent(), -200 * kGridUnit * 0.66f);
}

TEST(KvTextItem2Measure, HitTestingGivesHalfCharacterOffsets)
{
    KvRichTextFixture f;
    // At 13.5 points a letter advances 9 pixels and a space 4.5, of which the hit test steps 4.
    // Edges from the run's start at 0 (the walk starts one pixel to the left): a ends at 8, b at
    // 17, the trailing space at 21, half the 8-pixel tab at 25, the run at 30.5.
    auto run = f.Run(u"ab ", 13.5f);
    run->SetEndTab(true);
    run->SetTabWidth(8.0f);
    struct {
        float x;
        int offset;
    } cases[] = {{0.5f, 1}, {3.0f, 1}, {4.0f, 2}, {8.5f, 3}, {15.0f, 4}, {18.0f, 5}, {20.0f, 6}, {23.0f, 6},
                 {26.0f, 8}, {30.0f, 8}};
    for (auto& c : cases) {
        int position = 10, offset = 0;
        float runX = 0.0f;
        EXPECT_EQ(run->HitTest(c.x, position, offset, runX), run.Get()) << c.x;
        EXPECT_EQ(offset, c.offset) << c.x;
        EXPECT_EQ(position, 10 + c.offset) << c.x;
        EXPECT_EQ(runX, 0.0f);
    }
    // The run's right edge belongs to the next run.
    int position = 0, offset = -7;
    float runX = 0.0f;
    EXPECT_EQ(run->HitTest(run->GetWidth(), position, offset, runX), nullptr);
    EXPECT_EQ(position, 2 * run->GetLength());
    EXPECT_FLOAT_EQ(runX, run->GetWidth());
    EXPECT_EQ(offset, -7);

    // Runs of 2, 3 and 1 characters walked in order: the third is hit after 10 positions.
    auto a = f.Run(u"ab"), b = f.Run(u"cde"), c = f.Run(u"f");
    position = 0;
    runX = 0.0f;
    const float x = 5 * 500 * kGridUnit + 100 * kGridUnit;
    EXPECT_EQ(a->HitTest(x, position, offset, runX), nullptr);
    EXPECT_EQ(b->HitTest(x, position, offset, runX), nullptr);
    EXPECT_EQ(c->HitTest(x, position, offset, runX), c.Get());
    EXPECT_EQ(position, 11);
    EXPECT_FLOAT_EQ(runX, 5 * 500 * kGridUnit);

    // Spaces alone: the offset the caller passed grows by the spaces.
    auto spaces = f.Run(u"  ", 13.5f);
    position = 0, offset = 0, runX = 0.0f;
    EXPECT_EQ(spaces->HitTest(4.5f, position, offset, runX), spaces.Get());
    EXPECT_EQ(offset, 3);
}

TEST(KvTextItem2Measure, BreaksFallAtTheLastCharacterOrSpaceThatFits)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab cd");
    struct {
        float units;
        bool atSpace;
        int index;
    } cases[] = {{490, false, -1}, {510, false, 0}, {1010, false, 1}, {1240, false, 1}, {1260, false, 2},
                 {9000, false, 4}, {9000, true, 2},   {490, true, -1}, {1010, true, 2},  {1260, true, 2}, {1510, true, 2}};
    for (auto& c : cases)
        EXPECT_EQ(run->FindBreak(c.units * kGridUnit, c.atSpace), c.index) << c.units << " " << c.atSpace;
    EXPECT_EQ(f.Run(u"a")->FindBreak(1000.0f, false), -1);

    // Another run of the font at another size leaves the shared transform at its size: the
    // break is still found at this run's own.
    auto other = f.Run(u"x", 30.0f);
    other->Measure();
    EXPECT_EQ(run->FindBreak(1260 * kGridUnit, false), 2);
    other->Invalidate();
    other->Measure();
    EXPECT_FLOAT_EQ(run->GetCharacterOffset(1), 500 * kGridUnit);
    EXPECT_EQ(f.Run(u"  ")->FindBreak(1000.0f, false), -1);
}

// A long run that lines take characters off the front of measures what is left, and each part
// a line takes, from the sums it kept, and finds its breaks from them: to the bit what a run of
// those characters measures from scratch, whatever its first and last characters, slant and
// spacing, and again from scratch once a style it depends on changes.
TEST(KvTextItem2Measure, PartsOfALongRunMeasureAsFreshRuns)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    struct Case {
        const char16_t* words;
        bool italic;
        float letterSpacing, wordSpacing;  // pixels
    };
    // U+E000 has no glyph in DejaVu Sans: it advances by a space and has no ink.
    const Case cases[] = {
        {u"layout of rich text breaks lines at spaces ", false, 0, 0},
        {u" Wavy, fig. glyph\uE000 quick ", true, 0, 0},
        {u"masks W a page ", false, 1.5f, 3.0f},
    };
    KvRichTextFixture f;
    SHORT option = 0;
    f.font.Attach(f.r.man->CreateFont(kDejaVuSans.c_str(), &option, false));
    auto same = [](KvTextItem2& got, KvTextItem2& want, const std::string& at) {
        ASSERT_EQ(got.GetLength(), want.GetLength()) << at;
        ASSERT_EQ(got.GetStoredLength(), want.GetStoredLength()) << at;
        for (LONG i = 0; i < got.GetStoredLength(); ++i)
            ASSERT_EQ(got.GetAdvanceTable()[i], want.GetAdvanceTable()[i]) << at << ", character " << i;
        EXPECT_EQ(got.GetTextWidth(), want.GetTextWidth()) << at;
        EXPECT_EQ(got.GetNominalAdvance(), want.GetNominalAdvance()) << at;
        EXPECT_EQ(got.GetSpacingTotal(), want.GetSpacingTotal()) << at;
        EXPECT_EQ(got.GetInkLeft(), want.GetInkLeft()) << at;
        EXPECT_EQ(got.GetInkWidth(), want.GetInkWidth()) << at;
        EXPECT_EQ(got.GetInkAscent(), want.GetInkAscent()) << at;
        EXPECT_EQ(got.GetBoxWidth(), want.GetBoxWidth()) << at;
        EXPECT_EQ(got.GetBoxHeight(), want.GetBoxHeight()) << at;
    };
    for (const Case& c : cases) {
        std::u16string text;
        while (text.size() < 400)
            text += c.words;
        text += u"end";
        float wordSpacing = c.wordSpacing;
        auto style = [&c, &wordSpacing](KvTextItem2* run) {
            run->SetItalic(c.italic);
            run->SetLetterSpacing(c.letterSpacing);
            run->SetWordSpacing(wordSpacing);
        };
        auto run = f.Run(text.c_str(), 11.0f);
        style(run.Get());
        run->Measure();
        size_t removed = 0;
        for (const int step : {1, 37, 2, 90, 5, 61, 100, 3, 80}) {
            if (step == 100)
                run->SetWordSpacing(wordSpacing += 2.0f);  // measured from scratch, then kept again
            // The part a line would take, split off as lines split it (a copy takes no spacing).
            const int part = step + 9;
            KvInterfacePtr<IKvTextItem2> clone;
            clone.Attach(run->Clone(true));
            auto* head = dynamic_cast<KvTextItem2*>(clone.Get());
            ASSERT_NE(head, nullptr);
            head->Truncate(part, false);
            style(head);
            head->Measure();
            // The runs to compare with keep nothing: they measure and break from scratch.
            KvTextItem2::KeepMeasuresForTesting(false);
            auto freshHead = f.Run(text.substr(removed, (size_t)part).c_str(), 11.0f);
            style(freshHead.Get());
            freshHead->Measure();
            KvTextItem2::KeepMeasuresForTesting(true);
            same(*head, *freshHead, "the " + std::to_string(part) + " after " + std::to_string(removed));

            run->RemoveFirst(step);
            removed += (size_t)step;
            run->Measure();
            KvTextItem2::KeepMeasuresForTesting(false);
            auto fresh = f.Run(text.substr(removed).c_str(), 11.0f);
            style(fresh.Get());
            fresh->Measure();
            KvTextItem2::KeepMeasuresForTesting(true);
            same(*run, *fresh, "after " + std::to_string(removed) + " characters");
            // And where a line of any width breaks it, the whole of it too.
            for (float width = 0.5f; width < 6000.0f; width = width * 1.37f + 3.1f)
                for (const bool words : {true, false}) {
                    ASSERT_EQ(run->FindBreak(width, words), fresh->FindBreak(width, words))
                        << "width " << width << " words " << words << " after " << removed;
                    ASSERT_EQ(head->FindBreak(width, words), freshHead->FindBreak(width, words))
                        << "width " << width << " words " << words << " the " << part << " after " << removed;
                }
        }
    }
}
