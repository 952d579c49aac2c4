// Half-character positions of a document mapped to items, hit tests and caret rectangles, the
// selection's states, and the drawing passes onto a colour surface. At 12 points in the grid
// font a letter is 8 pixels wide, a space 4, and a line 16 high (ascent 12.8, descent 3.2).
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvRichTextFixture.h"
#include "KvText/KvRichTextChain.h"

namespace {

const char16_t* TextOf(IKvTextItem2* item)
{
    return item && item->GetText() ? item->GetText() : u"";
}

}  // namespace

TEST(KvPaginatedTextCaret, PositionsBelongToItemsWithParagraphBreaksSplitInHalves)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(400);
    f.Build({u"ab", u"cd"});
    const struct {
        LONG position;
        const char16_t* text;
        LONG start;
    } cases[] = {{-1, u"ab", 0}, {0, u"ab", 0}, {4, u"ab", 0}, {5, u"cd", 6}, {10, u"cd", 6}, {11, u"", 0}};
    for (auto& c : cases) {
        LONG start = -7;
        IKvTextItem2* item = f.doc->FindItemAtPosition(c.position, &start);
        EXPECT_EQ(std::u16string(TextOf(item)), std::u16string(c.text)) << c.position;
        EXPECT_EQ(start, c.start) << c.position;
    }
    IKvTextItem2* item = nullptr;
    LONG pos = 9;
    f.doc->ItemFromPosition(&item, &pos);
    EXPECT_EQ(std::u16string(TextOf(item)), u"cd");
    EXPECT_EQ(pos, 2);
}

TEST(KvPaginatedTextCaret, HitTestsFindHalfCharactersAndTheCaretRectangleStandsThere)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(100);
    f.doc->SetMargins(10, 0, 20, 0, 0, 0);
    f.doc->SetViewRect(KvRect(0, 0, 300, 300));
    // Two lines in the first paragraph ("aaaa bbbb " and "cccc"), one in the second.
    f.Build({u"aaaa bbbb cccc", u"dd"});
    const struct {
        float x, y;
        LONG position;
        const char16_t* text;
    } cases[] = {
        {10 + 2, 25, 0, u"aaaa bbbb"},   // left half of the first letter
        {10 + 13, 25, 3, u"aaaa bbbb"},  // right half of the second
        {10 + 2, 41, 20, u"cccc"},       // second line, before its first letter
        {10 + 90, 41, 28, u"cccc"},      // past the end: the paragraph's end
        {10 + 9, 57, 32, u"dd"},        // second paragraph, after its first letter's left half
        {10 + 9, 200, 32, u"dd"},       // below the text: the last line answers
    };
    for (auto& c : cases) {
        LONG position = 0, second = 0;
        IKvTextItem2* item = f.doc->HitTest(c.x, c.y, &position, &second, false);
        EXPECT_EQ(position, c.position) << c.x << "," << c.y;
        EXPECT_EQ(std::u16string(TextOf(item)), std::u16string(c.text)) << c.x << "," << c.y;
    }
    // The caret of a position lies at its character boundary, one line high on its line.
    const struct {
        LONG position;
        LONG left, bottom;
    } carets[] = {{0, 10, 20 + 13}, {3, 10 + 16, 20 + 13}, {20, 10, 36 + 13}, {32, 10 + 8, 52 + 13}, {33, 10 + 16, 52 + 13}};
    for (auto& c : carets) {
        KvFloatRect r;
        f.doc->GetCaretRect(&r, c.position, false, false);
        EXPECT_EQ(r.left, c.left) << c.position;
        EXPECT_NEAR(r.bottom, c.bottom, 4) << c.position;
        EXPECT_NEAR(r.bottom - r.top, 0.9 * 16, 1) << c.position;
    }
    KvFloatRect none(1, 2, 3, 4);
    f.doc->GetCaretRect(&none, 99, false, false);
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.top, 0);
    EXPECT_EQ(none.right, 0);
    EXPECT_EQ(none.bottom, 0);
    // Outside the text area with inside-only set, nothing answers.
    LONG position = 5, second = 5;
    EXPECT_FALSE(f.doc->HitTest(2, 25, &position, &second, true));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(second, -1);
}

TEST(KvPaginatedTextCaret, SelectionsRunBetweenTheAnchorAndTheActiveEnd)
{
    KvDocumentFixture f;
    f.Build({u"abcdefgh"});
    const struct {
        LONG anchor, to;
        bool active;
        LONG start, end;
    } cases[] = {{3, 4, false, 0, 0}, {3, 6, true, 4, 5}, {6, 3, true, 4, 5}, {4, 9, true, 4, 9}, {5, 5, false, 0, 0}};
    for (auto& c : cases) {
        f.doc->SetCaretAndAnchor(c.anchor);
        f.doc->ExtendSelection(c.to);
        LONG start = 0, end = 0, caret = 0;
        ASSERT_EQ(f.doc->GetSelection(&start, &end), c.active) << c.anchor << "->" << c.to;
        EXPECT_NE(f.doc->GetCaret(&caret), c.active);
        if (c.active) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
        } else {
            EXPECT_EQ(caret, c.to);
        }
    }
    LONG end = 0;
    f.doc->SetCaretAndAnchor(4);
    f.doc->ExtendSelection(9);
    EXPECT_TRUE(f.doc->GetSelectionActiveEnd(&end));
    EXPECT_EQ(end, 9);
    f.doc->SetCaretAndAnchor(9);
    f.doc->ExtendSelection(4);
    f.doc->GetSelectionActiveEnd(&end);
    EXPECT_EQ(end, 4);

    // A saved state comes back whole, and the lock it took is given back.
    LONG anchor, a, b;
    f.doc->SaveSelectionState(&anchor, &a, &b, false);
    EXPECT_TRUE(f.doc->IsSelectionLocked());
    f.doc->SetCaretAndAnchor(1);
    f.doc->RestoreSelectionState(anchor, a, b, false);
    EXPECT_FALSE(f.doc->IsSelectionLocked());
    LONG start = 0;
    EXPECT_TRUE(f.doc->GetSelection(&start, &end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 9);
    f.doc->ClearSelection();
    EXPECT_FALSE(f.doc->HasSelection());
    EXPECT_FALSE(f.doc->IsCaretShown());
}

namespace {

const KvRect kView(0, 0, 200, 120);

KvInterfacePtr<KvDIBSurface> WhiteView()
{
    return KvWhiteSurface(kView);
}

// Rows that hold a pixel other than white, and the darkest blue value of each.
std::vector<int> InkedRows(KvDIBSurface* s)
{
    std::vector<int> rows;
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(s), kView, KvGfxAccess::ReadOnly);
    for (LONG y = 0; y < kView.bottom; ++y) {
        const BYTE* row = lock.Get()->GetPixelAddress(0, y);
        for (LONG x = 0; x < kView.right; ++x)
            if (row[4 * x] != 255 || row[4 * x + 1] != 255 || row[4 * x + 2] != 255) {
                rows.push_back((int)y);
                break;
            }
    }
    return rows;
}

KvInterfacePtr<IKvGfxFill> Black()
{
    return KvColourFill(0);
}

void Paint(KvDocumentFixture& f, IKvGfxDrawTarget* target)
{
    for (IKvTextParagraphItem* p = f.doc->GetFirstParagraph(); p; p = p->GetNext())
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext())
            for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext())
                item->SetFill(Black());
    f.doc->Draw(nullptr, &kView, 0);
    f.doc->DrawHighlightsAndShadows(target, nullptr, 0, kView);
}

}  // namespace

TEST(KvPaginatedTextCaret, TextBelowAnEmptyParagraphIsDrawnWhereItsHitTestFindsIt)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    f.Build({u"ab"});
    // A paragraph without lines, with spacing of its own, between two paragraphs of text.
    KvTextParagraphItem* empty = f.Paragraph();
    empty->SetSpaceBefore(20);
    empty->SetSpaceAfter(10);
    f.Build({u"cd"});
    auto view = WhiteView();
    Paint(f, view);
    const std::vector<int> rows = InkedRows(view);
    ASSERT_FALSE(rows.empty());
    // The second text's ink starts below a gap; a hit test in its ink finds it.
    int secondTop = -1;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i] > rows[i - 1] + 1)
            secondTop = rows[i];
    ASSERT_GT(secondTop, 16 + 20);
    LONG position = 0, second = 0;
    IKvTextItem2* item = f.doc->HitTest(4, (float)secondTop + 2, &position, &second, false);
    EXPECT_EQ(std::u16string(TextOf(item)), u"cd");
    KvFloatRect caret;
    f.doc->GetCaretRect(&caret, position, false, false);
    EXPECT_LE(caret.top, secondTop + 1);
    EXPECT_GE(caret.bottom, secondTop + 8);
}

TEST(KvPaginatedTextCaret, TheSelectionInvertsItsCharactersAndDrawnTwiceRestoresTheImage)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    f.Build({u"abcdefgh"});
    auto view = WhiteView();
    Paint(f, view);
    const std::vector<int> before = InkedRows(view);

    f.doc->SetCaretAndAnchor(3);   // after 'b'
    f.doc->ExtendSelection(8);     // after 'd'
    f.doc->DrawSelection(view, nullptr, &kView, &kView);
    {
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(view.Get()), kView, KvGfxAccess::ReadOnly);
        // Inside the selection a blank pixel of the line turns black; outside it stays white.
        const BYTE* row = lock.Get()->GetPixelAddress(0, 15);
        EXPECT_EQ(row[4 * 20], 0);
        EXPECT_EQ(row[4 * 12], 255);
        EXPECT_EQ(row[4 * 40], 255);
    }
    f.doc->DrawSelection(view, nullptr, &kView, &kView);
    EXPECT_EQ(InkedRows(view), before);

    // With a selection colour the box is filled, from the first selected letter's own column
    // ('c' at 16), for a caller that paints the text over it.
    f.Document()->SetSelectionFill(0xF0C080);
    auto filled = WhiteView();
    f.doc->DrawSelection(filled, nullptr, &kView, &kView);
    {
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(filled.Get()), kView, KvGfxAccess::ReadOnly);
        const BYTE* row = lock.Get()->GetPixelAddress(0, 15);
        EXPECT_EQ(row[4 * 15], 255);
        EXPECT_EQ(row[4 * 16 + 2], 0x80);
        EXPECT_EQ(row[4 * 16 + 1], 0xC0);
        EXPECT_EQ(row[4 * 16], 0xF0);
    }
    f.Document()->SetSelectionFill(CLR_INVALID);

    // Hidden or absent selections draw nothing.
    f.doc->SetSelectionHidden(true);
    f.doc->DrawSelection(view, nullptr, &kView, &kView);
    EXPECT_EQ(InkedRows(view), before);
}

TEST(KvPaginatedTextCaret, FlaggedRangesGetAWavyUnderlineUnderTheirOwnCharacters)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    f.Build({u"abcdefgh"});
    // Characters 1 and 2 ('b' and 'c'), and character 5 alone.
    f.doc->GetFirstParagraph()->AddRange(2, 2);
    f.doc->GetFirstParagraph()->AddRange(10, 1);
    auto view = WhiteView();
    f.doc->DrawRangeUnderlines(view, &kView, nullptr, &kView);
    std::set<int> columns;
    int top = 1000, bottom = -1;
    {
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(view.Get()), kView, KvGfxAccess::ReadOnly);
        for (LONG y = 0; y < kView.bottom; ++y) {
            const BYTE* row = lock.Get()->GetPixelAddress(0, y);
            for (LONG x = 0; x < kView.right; ++x)
                if (row[4 * x + 2] != 255 || row[4 * x] != 255) {
                    columns.insert((int)x);
                    top = std::min(top, (int)y), bottom = std::max(bottom, (int)y);
                }
        }
    }
    // Below the baseline (12.8), within the line's descent, zigzagging over three rows.
    EXPECT_GE(top, 12);
    EXPECT_LE(bottom, 17);
    EXPECT_GE(bottom - top, 2);
    ASSERT_FALSE(columns.empty());
    // The line starts under the first letter it marks ('b' at 8, whose position the layout
    // computes a hair short of 8): the ranges keep their lengths and the gap between them.
    const int left = *columns.begin();
    EXPECT_EQ(left, 8);
    EXPECT_EQ(*columns.rbegin() - left, 40);
    EXPECT_TRUE(columns.count(left + 16));
    EXPECT_FALSE(columns.count(left + 24));
    EXPECT_TRUE(columns.count(left + 32));
}

TEST(KvPaginatedTextCaret, RangeUnderlinesTakeTheDocumentsPenColour)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    f.Build({u"abcdefgh"});
    f.doc->GetFirstParagraph()->AddRange(2, 4);
    EXPECT_EQ(f.doc->GetRangeColour(), 255u);
    f.doc->SetPenColour(RGB(0, 255, 0));
    EXPECT_EQ(f.doc->GetRangeColour(), (COLORREF)RGB(0, 255, 0));
    auto view = WhiteView();
    f.doc->DrawRangeUnderlines(view, &kView, nullptr, &kView);
    int inked = 0;
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(view.Get()), kView, KvGfxAccess::ReadOnly);
    for (LONG y = 0; y < kView.bottom; ++y) {
        const BYTE* row = lock.Get()->GetPixelAddress(0, y);
        for (LONG x = 0; x < kView.right; ++x) {
            const BYTE* p = row + 4 * x;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                continue;
            ++inked;
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[1], 255);
            EXPECT_EQ(p[2], 0);
        }
    }
    EXPECT_GT(inked, 10);
}

TEST(KvPaginatedTextCaret, RangeUnderlinesFollowTheDeviceOriginAndSkipCutLinesUnlessAsked)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    f.Build({u"abcdefgh"});
    f.doc->GetFirstParagraph()->AddRange(2, 4);
    auto plain = WhiteView();
    f.doc->DrawRangeUnderlines(plain, &kView, nullptr, &kView);
    const std::vector<int> rows = InkedRows(plain);
    ASSERT_FALSE(rows.empty());

    f.doc->SetDeviceOrigin(KvFloatPoint(0, 20));
    auto moved = WhiteView();
    f.doc->DrawRangeUnderlines(moved, &kView, nullptr, &kView);
    // The zigzag's end points are truncated after the origin is added: the underline lies
    // just above a whole row, so the move may round into the next.
    const std::vector<int> lower = InkedRows(moved);
    ASSERT_EQ(lower.size(), rows.size());
    EXPECT_NEAR(lower.front() - rows.front(), 20, 1);
    f.doc->SetDeviceOrigin(KvFloatPoint(0, 0));

    // The clip's top cuts the line (0 to 16) above its baseline (12.8).
    const KvRect cut(0, 5, 200, 120);
    f.doc->SetDrawPartialLines(false);
    auto skipped = WhiteView();
    f.doc->DrawRangeUnderlines(skipped, &cut, nullptr, &kView);
    EXPECT_TRUE(InkedRows(skipped).empty());
    f.doc->SetDrawPartialLines(true);
    auto drawn = WhiteView();
    f.doc->DrawRangeUnderlines(drawn, &cut, nullptr, &kView);
    EXPECT_EQ(InkedRows(drawn), rows);
}

TEST(KvPaginatedTextCaret, TheCaretRectangleKeepsItsFractions)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(400);
    f.doc->SetMargins(10, 0, 20, 0, 0, 0);
    f.Build({u"ab"});
    KvTextItem2* run = KvChainObject<KvTextItem2>(f.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem());
    ASSERT_TRUE(run);
    KvFloatRect normal;
    f.doc->GetCaretRect(&normal, 3, false, false);
    // On the line's baseline 12.8 below the top margin, less the descent, 0.9 of a line high.
    EXPECT_NEAR(normal.left, 10 + 16, 1e-4);
    EXPECT_NEAR(normal.bottom, 20 + 12.8f + 3.2f, 1e-4);
    EXPECT_NEAR(normal.bottom - normal.top, 0.9f * 16.0f, 1e-4);
    KvFloatRect upright;
    f.doc->GetCaretRect(&upright, 3, true, false);
    EXPECT_NEAR(upright.bottom, 20 + 12.8f, 1e-4);
    EXPECT_NEAR(upright.bottom - upright.top, 12.8f, 1e-4);
    // A superscript caret ends half its ascent higher and is 0.9 (A / 1.5 - D) high.
    run->SetScriptPosition(2);
    run->Measure();
    const float a = run->GetAscent(), d = run->GetDescent();
    float lineAscent = 0, lineDescent = 0;
    f.doc->GetFirstParagraph()->GetFirstLine()->GetSpacedMetrics(&lineAscent, &lineDescent);
    KvFloatRect raised;
    f.doc->GetCaretRect(&raised, 3, false, false);
    EXPECT_NEAR(raised.bottom, 20 + lineAscent - d - a * 0.5f, 1e-4);
    EXPECT_NEAR(raised.bottom - raised.top, 0.9f * (a / 1.5f - d), 1e-4);
}
