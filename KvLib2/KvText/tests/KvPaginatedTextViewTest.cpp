// A document's vertical arrangement in its view: total height, vertical alignment, line and
// paragraph extents, and scrolling. Every line of the grid font at 12 points is 16 high.
#include <gtest/gtest.h>

#include "KvRichTextFixture.h"

namespace {

// Paragraphs of one line each, 10 before and 6 after every paragraph.
void Spaced(KvDocumentFixture& f, int paragraphs)
{
    f.doc->SetLayoutWidth(400);
    for (int i = 0; i < paragraphs; ++i) {
        KvTextParagraphItem* p = f.Paragraph();
        p->SetSpaceBefore(10);
        p->SetSpaceAfter(6);
        f.doc->InsertItems(f.Line(p, nullptr), f.Run(u"abc"), nullptr);
    }
}

float ScrollY(KvDocumentFixture& f)
{
    KvFloatPoint p;
    f.doc->GetScrollPosition(p);
    return p.y;
}

}  // namespace

TEST(KvPaginatedTextView, TotalHeightAndExtentsAddLinesAndParagraphSpacing)
{
    KvDocumentFixture f;
    Spaced(f, 3);
    f.doc->SetMargins(0, 0, 5, 7, 0, 0);
    // 5 + 7 margins; the first paragraph 10 + 16 + 6; the others (10 - 6) + 16 + 6 each.
    EXPECT_FLOAT_EQ(f.doc->GetTotalHeight(), 12 + 32 + 26 + 26);
    float top = 0, height = 0;
    ASSERT_TRUE(f.doc->GetLineExtent(1, &top, &height));
    // The spaced walk: 16 of the first line, then the larger of 10 and 6.
    EXPECT_FLOAT_EQ(top, 5 + 16 + 10);
    EXPECT_FLOAT_EQ(height, 16);
    EXPECT_FALSE(f.doc->GetLineExtent(3, &top, &height));
    ASSERT_TRUE(f.doc->GetParagraphExtent(2, &top, &height));
    EXPECT_FLOAT_EQ(top, 5 + 16 + 26);
    EXPECT_FLOAT_EQ(height, 26);
    EXPECT_FLOAT_EQ(f.doc->GetParagraphAscent(0), 12.8f);
    EXPECT_FLOAT_EQ(f.doc->GetParagraphAscent(5), 0.0f);

    // A paragraph that joins declares the kept total invalid.
    f.Build({u"more"});
    EXPECT_FLOAT_EQ(f.doc->GetTotalHeight(), 96 + 16);
}

TEST(KvPaginatedTextView, VerticalAlignmentOffsetsTheTextInItsView)
{
    const struct {
        SHORT alignment;
        LONG viewHeight;
        float offset;
    } cases[] = {{0, 100, 0}, {1, 100, 100 - 48}, {2, 101, 26}, {3, 100, 26}, {1, 20, 20 - 48}};
    for (auto& c : cases) {
        KvDocumentFixture f;
        f.doc->SetLayoutWidth(400);
        f.Build({u"a", u"b", u"c"});
        f.doc->SetVerticalAlignment(c.alignment);
        f.doc->SetViewRect(KvRect(0, 0, 50, c.viewHeight));
        EXPECT_FLOAT_EQ(f.doc->GetTopOffset(), c.offset) << c.alignment;
    }
}

TEST(KvPaginatedTextView, MarginsAnswerWhetherTheTextMustBeLaidOutAndAlwaysInvalidate)
{
    // From margins left 10, right 10, top 5, bottom 7.
    const struct {
        SHORT alignment;
        LONG left, right, top, bottom;
        bool answer;
    } cases[] = {
        {0, 10, 10, 5, 7, false},   // nothing changes
        {0, 5, 15, 5, 7, false},    // the same width left to the lines
        {0, 12, 10, 5, 7, true},    // a narrower text area
        {0, 10, 10, 9, 7, false},   // a text aligned at the top keeps its layout
        {1, 10, 10, 9, 7, true},    // a text aligned below the top moves
        {2, 10, 10, 5, 1, true},
        {2, 10, 10, 5, 7, false},
    };
    for (auto& c : cases) {
        KvDocumentFixture f;
        f.doc->SetLayoutWidth(400);
        f.Build({u"a", u"b"});
        f.doc->SetVerticalAlignment(c.alignment);
        f.doc->SetMargins(10, 10, 5, 7, 0, 0);
        EXPECT_FLOAT_EQ(f.doc->GetTotalHeight(), 12 + 32);
        IKvTextItem2* run = f.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem();
        float x = 0, y = 20;
        run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
        f.doc->SetChanged(false);
        EXPECT_EQ(f.doc->SetMargins(c.left, c.right, c.top, c.bottom, 0, 0), c.answer) << c.alignment << " " << c.left;
        EXPECT_TRUE(f.doc->IsChanged());
        EXPECT_FALSE(run->IsRendered());
        EXPECT_FLOAT_EQ(f.doc->GetTotalHeight(), (float)(c.top + c.bottom) + 32);
    }
}

TEST(KvPaginatedTextView, ShortTextsRefuseToScrollDownExceptToALine)
{
    KvDocumentFixture f;
    Spaced(f, 2);
    // The text (58) is shorter than the usable height (100).
    EXPECT_FALSE(f.doc->ScrollPageDown(100));
    EXPECT_FALSE(f.doc->ScrollLinesDown(1, 100));
    EXPECT_FALSE(f.doc->ScrollParagraphDown(100));
    EXPECT_FLOAT_EQ(ScrollY(f), 0);
    EXPECT_TRUE(f.doc->ScrollToLine(1, 100));
    EXPECT_FLOAT_EQ(ScrollY(f), f.doc->GetTotalHeight() - 100);
}

TEST(KvPaginatedTextView, LinesParagraphsAndPagesScrollByTheirOwnWalks)
{
    KvDocumentFixture f;
    Spaced(f, 10);  // 10 lines, 16 + 10 between paragraphs after the first
    const LONG view = 60;
    // A line down: the top of the second line, past the spacing before it.
    EXPECT_TRUE(f.doc->ScrollLinesDown(1, view));
    EXPECT_FLOAT_EQ(ScrollY(f), 26);
    EXPECT_TRUE(f.doc->ScrollLinesDown(2, view));
    EXPECT_FLOAT_EQ(ScrollY(f), 78);
    // A line up steps back over the paragraph boundary and its spacing.
    EXPECT_TRUE(f.doc->ScrollLinesUp(1));
    EXPECT_FLOAT_EQ(ScrollY(f), 52);
    // Pages ignore the spacing: the first line whose bottom passes the view's bottom.
    EXPECT_TRUE(f.doc->ScrollPageDown(view));
    EXPECT_FLOAT_EQ(ScrollY(f), 112);
    EXPECT_TRUE(f.doc->ScrollPageUp(view));
    EXPECT_FLOAT_EQ(ScrollY(f), 64);
    bool exact = false;
    EXPECT_EQ(f.doc->GetFirstVisibleLine(&exact), 4);
    EXPECT_TRUE(exact);
    // Paragraph steps go to the start of the next paragraph with text.
    f.doc->SetScrollPosition(KvFloatPoint(0, 0));
    EXPECT_TRUE(f.doc->ScrollParagraphDown(view));
    EXPECT_FLOAT_EQ(ScrollY(f), 26);
    EXPECT_TRUE(f.doc->ScrollParagraphUp());
    EXPECT_FLOAT_EQ(ScrollY(f), 0);
    // Never past the point where the end of the text meets the view's bottom.
    for (int i = 0; i < 20; ++i)
        f.doc->ScrollLinesDown(1, view);
    EXPECT_FLOAT_EQ(ScrollY(f), f.doc->GetTotalHeight() - view);
}

TEST(KvPaginatedTextView, ScrollingToAPositionBringsItsLineIntoTheView)
{
    KvDocumentFixture f;
    Spaced(f, 10);
    const LONG view = 60;
    LONG start = 0;
    // A position in the eighth paragraph (each holds 3 characters and its break).
    const LONG position = 2 * (7 * 4) + 2;
    ASSERT_TRUE(f.doc->FindItemAtPosition(position, &start));
    EXPECT_TRUE(f.doc->ScrollToPosition(position, view, 200));
    KvFloatRect caret;
    f.doc->GetCaretRect(&caret, position, false, false);
    EXPECT_GE(caret.top, 0);
    EXPECT_LE(caret.bottom, view);
    // Already visible: nothing moves.
    EXPECT_FALSE(f.doc->ScrollToPosition(position, view, 200));
    EXPECT_FALSE(f.doc->ScrollToPosition(9999, view, 200));
    f.doc->SetPageMode(true);
    EXPECT_FALSE(f.doc->ScrollToLine(0, view));
}
