// The document, its paragraphs and lines: factories, chains, spacing, metrics and invalid areas.
#include <cmath>

#include "KvRichTextFixture.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

// Builds small documents by hand, run by run and line by line, and checks what the document, its
// paragraphs and its lines report about them. AddParagraph extends the document's chain, and
// AddLine links runs into a line and puts that line last in a paragraph. No text is flowed here,
// so a test decides itself which run is on which line. Heights, lengths, invalid areas and the
// changed flag are state shared along the chain from run to line to paragraph to document, so
// several tests clear or set them before the step they measure.
struct DocumentFixture : KvDocumentFixture {
    // A paragraph appended to the document's chain (the chain holds it).
    KvTextParagraphItem* AddParagraph() { return Paragraph(); }
    // A line holding the runs, made the paragraph's first line or appended to its lines.
    KvLineItem2* AddLine(KvTextParagraphItem* paragraph, std::initializer_list<const char16_t*> texts)
    {
        KvInterfacePtr<IKvLineItem2> line(doc->CreateLine());
        // The runs are linked in the order given; an empty string still yields an item, which the
        // counting test relies on.
        IKvTextItem2* previous = nullptr;
        for (const char16_t* text : texts) {
            auto run = Run(text);
            if (!previous) {
                line->SetFirstItem(run);
            } else {
                previous->InsertAfter(run);
            }
            previous = run;
        }
        // The walk to the last line keeps lines in the order of the calls.
        if (IKvLineItem2* last = paragraph->GetFirstLine()) {
            while (last->GetNext())
                last = last->GetNext();
            last->InsertAfter(line);
        } else {
            paragraph->SetFirstLine(line);
        }
        // The local pointer gives up its reference on return, so the result is borrowed: it lives
        // as long as the paragraph's chain holds the line.
        return dynamic_cast<KvLineItem2*>(line.Get());
    }
};

}  // namespace

TEST(KvPaginatedText, CreationNeedsTheFontManagerAndStartsWithItsDefaults)
{
    DocumentFixture f;
    KvInterfacePtr<IKvPaginatedText> none;
    EXPECT_FALSE(f.r.app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &none, 0));
    ASSERT_TRUE(f.doc);
    KvInterfacePtr<IKvTextFontMan> man(f.doc->GetFontManager());
    EXPECT_EQ(man.Get(), f.r.man.Get());
    // A new document reports -1 rather than 0. RemoveAllParagraphs below turns this into 0, so a
    // height not yet set can be told from that of an emptied document.
    EXPECT_EQ(f.doc->GetContentHeight(), -1.0f);
    EXPECT_EQ(f.doc->GetLayoutWidth(), 0.0f);
    EXPECT_TRUE(f.doc->GetDrawPartialLines());
    EXPECT_TRUE(f.doc->IsChanged());
    EXPECT_EQ(dynamic_cast<KvPaginatedText*>(f.doc.Get())->GetPenColour(), 255u);
    KvRect view;
    f.doc->GetViewRect(view);
    // The width is right minus left, so this initial rectangle gives -1 - 0 = -1 below.
    EXPECT_EQ(view, KvRect(0, 0, -1, -1));
    EXPECT_EQ(f.doc->GetViewWidth(), -1);
    f.doc->RemoveAllParagraphs();
    EXPECT_EQ(f.doc->GetContentHeight(), 0.0f);
    EXPECT_EQ(f.doc->GetFirstParagraph(), nullptr);
    EXPECT_EQ(f.doc->FindVariableItem(1), nullptr);
}

TEST(KvPaginatedText, FactoriesHandOverOneReferenceAndCopyTheSourceStyle)
{
    DocumentFixture f;
    IKvTextParagraphItem* p = f.doc->CreateParagraph();
    ASSERT_NE(p, nullptr);
    // A count of 0 after one Release shows that the caller held the sole reference: the document
    // keeps none on a paragraph it creates until it is linked in.
    EXPECT_EQ(p->Release(), 0);
    IKvLineItem2* line = f.doc->CreateLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Release(), 0);
    auto source = f.Run(u"ab ", 20.0f);
    source->SetScriptPosition(2);
    // With true as the second argument the text comes along, trailing space included: "ab " gives
    // length 3. With false, below, the copy has the style and length 0.
    KvInterfacePtr<IKvTextItem2> copy(f.doc->CreateTextItem(source, true, false));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSize(), 20.0f);
    EXPECT_EQ(copy->GetScriptPosition(), 2);
    EXPECT_EQ(copy->GetLength(), 3);
    KvInterfacePtr<IKvTextItem2> styleOnly(f.doc->CreateTextItem(source, false, false));
    EXPECT_EQ(styleOnly->GetLength(), 0);
    // Without a source there is no style to copy, and the size falls back to 10.
    KvInterfacePtr<IKvTextItem2> empty(f.doc->CreateTextItem(nullptr, false, false));
    EXPECT_EQ(empty->GetSize(), 10.0f);
}

TEST(KvPaginatedText, ParagraphsCountTheirBreakAndTheDocumentCountsParagraphsWithText)
{
    DocumentFixture f;
    KvTextParagraphItem* first = f.AddParagraph();
    // A paragraph without any line already counts 1, for its break.
    EXPECT_EQ(f.doc->GetCharacterCount(), 1);
    EXPECT_EQ(first->GetDocument(), f.doc.Get());
    f.AddLine(first, {u"", u"ab"});
    KvTextParagraphItem* second = f.AddParagraph();
    f.AddLine(second, {u"cd"});
    EXPECT_EQ(second->GetDocument(), f.doc.Get());
    EXPECT_EQ(f.doc->CountParagraphs(false), 2);
    // The first paragraph's first item is empty, though a later one holds text.
    EXPECT_EQ(f.doc->CountParagraphs(true), 1);
    EXPECT_EQ(first->GetLineCount(), 1);

    // Installing another chain gives every paragraph of it the document.
    KvInterfacePtr<IKvTextParagraphItem> a(f.doc->CreateParagraph()), b(f.doc->CreateParagraph());
    // The two are linked before the document knows either, and just the head is handed over; b
    // gets its document because the chain is followed.
    a->InsertAfter(b);
    f.doc->SetFirstParagraph(a);
    EXPECT_EQ(b->GetDocument(), f.doc.Get());
    // Two, not four: the new chain replaces the earlier paragraphs instead of joining them.
    EXPECT_EQ(f.doc->CountParagraphs(false), 2);
}

TEST(KvPaginatedText, ParagraphSpacingCollapsesToTheLargerNeighbour)
{
    DocumentFixture f;
    KvTextParagraphItem* first = f.AddParagraph();
    KvTextParagraphItem* second = f.AddParagraph();
    first->SetSpaceBefore(5);
    first->SetSpaceAfter(12);
    second->SetSpaceBefore(6);
    EXPECT_FLOAT_EQ(first->GetHeight(), 5 + 12);  // the first paragraph adds its whole space before
    EXPECT_FLOAT_EQ(second->GetHeight(), 0);      // 6 lies within the 12 above
    first->SetSpaceAfter(6);
    second->SetSpaceBefore(12);
    // The gap is now 12, the larger of 6 and 12. Testing the sum leaves open which of the two
    // paragraphs carries which part of it.
    EXPECT_FLOAT_EQ(first->GetHeight() + second->GetHeight(), 5 + 12);

    f.doc->SetContentHeight(100);
    // The space after was 0, so the kept height grows by the difference, 100 + 10, without a new
    // layout.
    second->SetSpaceAfter(10);
    EXPECT_FLOAT_EQ(f.doc->GetContentHeight(), 110);
}

TEST(KvPaginatedText, LineSpacingRules)
{
    DocumentFixture f;
    KvTextParagraphItem* p = f.AddParagraph();
    // Two cases leave the metrics untouched: an ascent of 0, even at a multiple of 3/2, and a
    // value of 0 that is not a multiple.
    struct {
        int value, divisor;
        bool multiple;
        float ascent, descent, spacedAscent, spacedDescent;
    } cases[] = {{1, 1, true, 10, 5, 9, 4},       {2, 1, true, 10, 5, 8, 16},
                 {3, 2, true, 0, 5, 0, 5},        {0, 1, false, 10, 5, 10, 5}};
    for (auto& c : cases) {
        p->SetLineSpacing(c.value, c.divisor, c.multiple);
        // ApplyLineSpacing overwrites its arguments, so each call needs fresh copies; the later
        // calls set a and d again for the same reason.
        float a = c.ascent, d = c.descent;
        p->ApplyLineSpacing(a, d);
        EXPECT_FLOAT_EQ(a, c.spacedAscent) << c.value << "/" << c.divisor;
        EXPECT_FLOAT_EQ(d, c.spacedDescent) << c.value << "/" << c.divisor;
    }
    // Absolute rules: a size in points, at least (positive) or exactly (negative).
    const float h = f.r.man->PointsToPixels(30.0f);
    p->SetLineSpacing(30, 1, false);
    float a = 10, d = 5;
    // The line's 15 is less than h, so it is raised to h and split 80 to 20, whatever the
    // proportion of ascent to descent was.
    p->ApplyLineSpacing(a, d);
    EXPECT_FLOAT_EQ(a, h * 0.8f);
    EXPECT_FLOAT_EQ(d, h * 0.2f);
    a = 100, d = 50;
    // The line's 150 already exceeds h, so the minimum changes nothing.
    p->ApplyLineSpacing(a, d);
    EXPECT_FLOAT_EQ(a, 100);
    EXPECT_FLOAT_EQ(d, 50);
    p->SetLineSpacing(-30, 1, false);
    a = 100, d = 50;
    // The same 150 is cut down to h, because the negative value fixes the height.
    p->ApplyLineSpacing(a, d);
    EXPECT_FLOAT_EQ(a, h * 0.8f);
    EXPECT_FLOAT_EQ(d, h * 0.2f);
    // A zero divisor is taken as one rather than spacing the lines infinitely.
    p->SetLineSpacing(2, 0, true);
    a = 10, d = 5;
    p->ApplyLineSpacing(a, d);
    EXPECT_FLOAT_EQ(d, 16);
}

TEST(KvPaginatedText, IndentsMarginsAndTheWidthALineMayFill)
{
    DocumentFixture f;
    KvTextParagraphItem* p = f.AddParagraph();
    KvLineItem2* first = f.AddLine(p, {u"ab"});
    KvLineItem2* second = f.AddLine(p, {u"cd"});
    p->SetHangingIndent(20);
    EXPECT_EQ(p->GetFirstLineIndent(), 0);
    EXPECT_EQ(p->GetOtherLinesIndent(), 20);
    p->ClearIndent();
    EXPECT_EQ(p->GetOtherLinesIndent(), 0);
    p->SetFirstLineIndent(20);
    p->SetMargins(5, 7);
    f.doc->SetMargins(10, 10, 0, 0, 3, 4);
    EXPECT_EQ(f.doc->GetMarginExtra(), 3);
    f.doc->SetLayoutWidth(400);
    // The document's margins take 10 + 10, the paragraph's 5 + 7 and the first-line indent 20,
    // leaving 348; the second line has no indent and keeps 368.
    EXPECT_FLOAT_EQ(p->GetAvailableWidth(first, false), 400 - 20 - 12 - 20);
    EXPECT_FLOAT_EQ(p->GetAvailableWidth(second, false), 400 - 20 - 12);
    // The left edge is the paragraph's margin plus the indent, 5 + 20. The document's own left
    // margin of 10 is not part of it.
    EXPECT_FLOAT_EQ(first->GetLeft(), 25);
    EXPECT_FLOAT_EQ(second->GetLeft(), 5);
    f.doc->SetLayoutWidth(-1);
    // A layout width of -1 is passed through as it is, with no margins subtracted.
    EXPECT_FLOAT_EQ(p->GetAvailableWidth(second, false), -1);
    f.doc->SetViewRect(KvRect(0, 0, 300, 200));
    // With true the width comes from the view, 300 - 20 - 12 = 268, although the layout width is
    // still -1.
    EXPECT_FLOAT_EQ(p->GetAvailableWidth(second, true), 300 - 20 - 12);
}

TEST(KvPaginatedText, FlaggedRangesStaySortedAndFollowEdits)
{
    DocumentFixture f;
    KvTextParagraphItem* p = f.AddParagraph();
    auto ranges = [&] {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < p->GetRangeCount(); ++i) {
            int s = -1, l = -1;
            p->GetRange(i, s, l);
            out.push_back({s, l});
        }
        return out;
    };
    using R = std::vector<std::pair<int, int>>;
    // A range is a start position and a length in characters, and a character takes two positions:
    // {10, 3} ends at 10 + 2 * 3 = 16.
    p->AddRange(14, 2);
    p->AddRange(10, 3);  // reaches 16, past 14: replaces it
    EXPECT_EQ(ranges(), (R{{10, 3}}));
    p->RemoveAllRanges();
    p->AddRange(14, 2);
    p->AddRange(10, 2);  // ends at 14: goes in front
    EXPECT_EQ(ranges(), (R{{10, 2}, {14, 2}}));
    p->AddRange(14, 9);  // same start: nothing added
    EXPECT_EQ(ranges(), (R{{10, 2}, {14, 2}}));
    p->AddRange(20, 1);
    p->AddRange(16, 1);
    EXPECT_EQ(ranges(), (R{{10, 2}, {14, 2}, {16, 1}, {20, 1}}));
    int s = -1, l = -1;
    // An index past the last range leaves the outputs as they were, so callers must set them
    // beforehand.
    p->GetRange(9, s, l);
    EXPECT_EQ(s, -1);

    // Inserting two characters at position 4: a range at 9 moves to 13, {3, 1} (reaching 5) goes.
    f.AddLine(p, {u"abcdefghijklmnop"});
    // The line is told its 16 characters by hand. AdjustRanges measures ranges against the
    // paragraph's end, here about position 32: 9 and 13 lie before it, 40 beyond.
    dynamic_cast<KvLineItem2*>(p->GetFirstLine())->AddLength(16);
    p->RemoveAllRanges();
    p->AddRange(3, 1);
    p->AddRange(9, 1);
    p->AdjustRanges(4, 2, 0);
    EXPECT_EQ(ranges(), (R{{13, 1}}));
    // Ranges past the paragraph's end go.
    p->AddRange(40, 1);
    // Position 100 lies behind every range and no characters are added, so nothing shifts; the
    // call still drops the range at 40.
    p->AdjustRanges(100, 0, 0);
    EXPECT_EQ(ranges(), (R{{13, 1}}));
}

TEST(KvPaginatedText, LinesTakeTheirMetricsFromTheirItemsAndReportHeights)
{
    DocumentFixture f;
    KvTextParagraphItem* p = f.AddParagraph();
    KvLineItem2* line = f.AddLine(p, {u"ab", u"cd"});
    // Both runs have the same font, and the line takes the largest ascent, not the sum.
    EXPECT_FLOAT_EQ(line->GetAscent(), 800 * kGridUnit);
    EXPECT_FLOAT_EQ(line->GetDescent(), 200 * kGridUnit);
    EXPECT_FLOAT_EQ(p->GetLinesHeight(), 1000 * kGridUnit);
    // The underline sits at half the descent, 200 / 2 = 100 units.
    EXPECT_FLOAT_EQ(line->GetUnderlineOffset(), 100 * kGridUnit);

    // A second line adds its height; one inserted in front leaves the first-line link alone.
    KvLineItem2* second = f.AddLine(p, {u"ef"});
    EXPECT_FLOAT_EQ(p->GetLinesHeight(), 2 * 1000 * kGridUnit);
    KvInterfacePtr<IKvLineItem2> front(f.doc->CreateLine());
    // SetMetrics takes the descent as a positive number, whereas the IncludeMetrics calls below
    // pass it as a negative one. This line is 10 + 5 = 15 high.
    front->SetMetrics(10, 5);
    line->InsertBefore(front);
    EXPECT_EQ(p->GetFirstLine(), static_cast<IKvLineItem2*>(line));
    EXPECT_FLOAT_EQ(p->GetLinesHeight(), 2 * 1000 * kGridUnit + 15);
    EXPECT_EQ(line->GetPrevious(), front.Get());
    EXPECT_EQ(front->GetNext(), static_cast<IKvLineItem2*>(line));
    // The paragraph must be pointed at the new front line explicitly; only then does the count,
    // which starts at the first line, reach all three.
    p->SetFirstLine(front);
    EXPECT_EQ(p->GetLineCount(), 3);

    // Metrics only grow through IncludeMetrics; UpdateMetrics may shrink them.
    second->IncludeMetrics(1, -1);
    EXPECT_FLOAT_EQ(second->GetAscent(), 800 * kGridUnit);
    second->IncludeMetrics(30, -1);
    EXPECT_FLOAT_EQ(second->GetAscent(), 30);
    EXPECT_FLOAT_EQ(second->GetDescent(), 200 * kGridUnit);
    // The metrics are taken from the items again, which discards the 30 that no item accounts for.
    second->UpdateMetrics();
    EXPECT_FLOAT_EQ(second->GetAscent(), 800 * kGridUnit);
    // Without items the line has no height, and the paragraph's total drops by it at once.
    second->SetFirstItem(nullptr);
    EXPECT_EQ(second->GetAscent(), 0.0f);
    EXPECT_FLOAT_EQ(p->GetLinesHeight(), 1000 * kGridUnit + 15);

    // The underline thickness is floored only above one pixel.
    struct {
        float ascent, thickness;
    } cases[] = {{14, 14 * 0.0714285f}, {28, 1.0f}, {42, 2.0f}};
    for (auto& c : cases) {
        // This line belongs to no paragraph or document, so metrics must work without either.
        KvLineItem2 alone;
        alone.IncludeMetrics(c.ascent, -5);
        // The factor puts 14 just under one pixel, where flooring would give 0 and no underline.
        // 28 gives just under 2 and is floored to 1; 42 gives just under 3 and is floored to 2.
        EXPECT_FLOAT_EQ(alone.GetUnderlineThickness(), c.thickness);
        EXPECT_FLOAT_EQ(alone.GetUnderlineOffset(), 2.5f);
    }
}

TEST(KvPaginatedText, LinesInFlowContinueAcrossParagraphs)
{
    DocumentFixture f;
    KvTextParagraphItem* a = f.AddParagraph();
    KvLineItem2* a1 = f.AddLine(a, {u"a"});
    KvLineItem2* a2 = f.AddLine(a, {u"b"});
    // This paragraph has to be stepped over in both directions: the flow goes from a2 straight to
    // c1 and back.
    f.AddParagraph();  // no lines
    KvTextParagraphItem* c = f.AddParagraph();
    KvLineItem2* c1 = f.AddLine(c, {u"c"});
    EXPECT_EQ(a1->GetNextLine(), static_cast<IKvLineItem2*>(a2));
    EXPECT_EQ(a2->GetNextLine(), static_cast<IKvLineItem2*>(c1));
    EXPECT_EQ(c1->GetPreviousLine(), static_cast<IKvLineItem2*>(a2));
    EXPECT_EQ(a1->GetPreviousLine(), nullptr);
    EXPECT_EQ(c1->GetNextLine(), nullptr);

    // Moving the second line to the last paragraph moves its height with it.
    const float before = c->GetLinesHeight();
    a2->MoveToParagraph(c);  // the reference the cut link held passes to this caller
    EXPECT_EQ(a2->GetParagraph(), static_cast<IKvTextParagraphItem*>(c));
    EXPECT_FLOAT_EQ(c->GetLinesHeight(), before + 1000 * kGridUnit);
    EXPECT_FLOAT_EQ(a->GetLinesHeight(), 1000 * kGridUnit);
    EXPECT_EQ(a1->GetNext(), nullptr);
    // Detaching the line first takes its height out of the paragraph before the reference is given
    // up.
    a2->MoveToParagraph(nullptr);
    a2->Release();
}

TEST(KvPaginatedText, ChangesInvalidateTheLineFromTheChangedCharacterToTheLineEnd)
{
    DocumentFixture f;
    KvTextParagraphItem* p = f.AddParagraph();
    KvLineItem2* line = f.AddLine(p, {u"ab", u"cd"});
    // Building the line may have left an area of its own; cleared, the rectangle below comes from
    // InvalidateFrom alone.
    line->ClearInvalidRect();
    IKvTextItem2* second = line->GetFirstItem()->GetNext();
    second->InvalidateFrom(1);
    KvFloatRect rect;
    ASSERT_TRUE(line->GetInvalidRect(&rect));
    // A letter is 500 units wide. The changed 'd' has three letters before it on the line, so the
    // area starts at 1500 and runs to the line's end at 2000.
    EXPECT_FLOAT_EQ(rect.left, 1500 * kGridUnit);
    EXPECT_FLOAT_EQ(rect.right, 2000 * kGridUnit);

    // Frozen, nothing is added; an index past the run adds nothing either.
    line->ClearInvalidRect();
    f.doc->SetInvalidationFrozen(true);
    second->InvalidateFrom(0);
    EXPECT_FALSE(line->GetInvalidRect(&rect));
    f.doc->SetInvalidationFrozen(false);
    // The run "cd" has the indexes 0 and 1, so 2 is already past it.
    second->InvalidateFrom(2);
    EXPECT_FALSE(line->GetInvalidRect(&rect));

    // The paragraph's area reaches the end of the text and is added to the document's.
    f.doc->SetLayoutWidth(300);
    KvTextParagraphItem* next = f.AddParagraph();
    f.AddLine(next, {u"ef"});
    next->SetSpaceBefore(4);
    dynamic_cast<KvInvalidRect*>(f.doc.Get())->ClearInvalidRect();
    p->InvalidateArea();
    ASSERT_TRUE(dynamic_cast<KvInvalidRect*>(f.doc.Get())->GetInvalidRect(&rect));
    EXPECT_FLOAT_EQ(rect.top, 0);
    // The area goes beyond the paragraph itself: its line, the 4 before the next paragraph and
    // that paragraph's line. To the right it spans the layout width, not just the letters.
    EXPECT_FLOAT_EQ(rect.bottom, 2 * 1000 * kGridUnit + 4);
    EXPECT_FLOAT_EQ(rect.right, 300);

    // Origins and the changed flag are the document's.
    f.doc->SetDeviceOrigin(KvFloatPoint(7, 9));
    EXPECT_EQ(dynamic_cast<KvTextItem2*>(second)->GetOrigin(), KvFloatPoint(7, 9));
    // The flag is cleared through a run, yet it is the document that reports the change.
    second->SetDocumentChanged(false);
    EXPECT_FALSE(f.doc->IsChanged());
    f.doc->InvalidateLayout(true);
    EXPECT_TRUE(second->IsDocumentChanged());
    EXPECT_FALSE(second->IsRendered());
}

TEST(KvPaginatedText, LongChainsAreReleasedWithoutRecursion)
{
    DocumentFixture f;
    // If each element released its successor from its own destructor, the calls would nest this
    // deep and could exhaust the stack.
    const int count = 200000;
    KvInterfacePtr<IKvTextParagraphItem> head(f.doc->CreateParagraph());
    for (int i = 0; i < count; ++i) {
        KvInterfacePtr<IKvTextParagraphItem> p(f.doc->CreateParagraph());
        // Inserting behind the head avoids a walk to the end, which would make building the chain
        // quadratic.
        head->InsertAfter(p);
    }
    KvInterfacePtr<IKvLineItem2> firstLine(f.doc->CreateLine());
    for (int i = 0; i < count; ++i) {
        KvInterfacePtr<IKvLineItem2> l(f.doc->CreateLine());
        firstLine->InsertAfter(l);
    }
    // A paragraph that someone else holds stops the release and survives with those after it.
    KvInterfacePtr<IKvTextParagraphItem> kept(head->GetNext()->GetNext(), true);
    head.Release();
    firstLine.Release();
    // The kept paragraph still leads 199998 others, so its own release at the end of the test runs
    // through a long chain once more.
    EXPECT_EQ(kept->GetNext() != nullptr, true);
}
