// Lines filled from pending items: breaks at spaces and characters, tabs, and the alignments.
// At 12 points in the grid font a letter is 8 pixels wide and a space 4.
#include <cmath>

#include "KvRichTextFixture.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextParagraphItem.h"
#include "KvText/KvVariableItem.h"

namespace {

struct FillFixture : KvRichTextFixture {
    FillFixture()
    {
        r.app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                             reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(r.man.Get())));
        KvInterfacePtr<IKvTextParagraphItem> p(doc->CreateParagraph());
        doc->SetFirstParagraph(p);
        paragraph = dynamic_cast<KvTextParagraphItem*>(p.Get());
    }
    // Lays the runs out as the paragraph's text, in the width given.
    void Lay(std::initializer_list<KvInterfacePtr<KvTextItem2>> runs, float width)
    {
        doc->SetLayoutWidth(width);
        KvInterfacePtr<IKvLineItem2> line(doc->CreateLine());
        paragraph->SetFirstLine(line);
        IKvTextItem2* last = nullptr;
        for (auto& run : runs) {
            if (!last)
                line->SetFirstItem(run);
            else
                last->InsertAfter(run);
            last = run;
        }
        dynamic_cast<KvPaginatedText*>(doc.Get())->ReflowParagraph(paragraph);
    }
    // Each line's text, the runs joined, trailing spaces shown.
    std::vector<std::u16string> Lines() { return KvDocumentFixture::Lines(paragraph); }
    KvLineItem2* Line(int index)
    {
        IKvLineItem2* line = paragraph->GetFirstLine();
        while (index-- > 0 && line)
            line = line->GetNext();
        return dynamic_cast<KvLineItem2*>(line);
    }
    KvInterfacePtr<IKvPaginatedText> doc;
    KvTextParagraphItem* paragraph = nullptr;
};

using Lines = std::vector<std::u16string>;

}  // namespace

TEST(KvLineItem2Fill, TextBreaksAfterTheLastSpaceThatFits)
{
    FillFixture f;
    f.Lay({f.Run(u"aaaa bbbb cccc dddd")}, 100);
    EXPECT_EQ(f.Lines(), (Lines{u"aaaa bbbb ", u"cccc dddd"}));
    EXPECT_FLOAT_EQ(f.paragraph->GetLinesHeight(), 2 * 16.0f);
    EXPECT_FLOAT_EQ(f.Line(0)->GetContentWidth(), 8 * 8 + 4);  // the trailing space hangs

    // Exactly the width fits; one pixel less breaks earlier.
    f.Lay({f.Run(u"aaaa bbbb")}, 72 - 50 * kGridUnit + 0.01f);
    EXPECT_EQ(f.Lines(), (Lines{u"aaaa bbbb"}));
    f.Lay({f.Run(u"aaaa bbbb cc")}, 80);
    EXPECT_EQ(f.Lines(), (Lines{u"aaaa bbbb ", u"cc"}));

    // Without a width limit everything is one line.
    f.Lay({f.Run(u"aaaa bbbb cccc dddd")}, -1);
    EXPECT_EQ(f.Lines(), (Lines{u"aaaa bbbb cccc dddd"}));
}

TEST(KvLineItem2Fill, AWordWiderThanTheLineBreaksBetweenCharacters)
{
    FillFixture f;
    f.Lay({f.Run(u"abcdefghijklmnop")}, 100);
    EXPECT_EQ(f.Lines(), (Lines{u"abcdefghijkl", u"mnop"}));
    // Even a line narrower than one letter takes a letter, so the layout ends.
    f.Lay({f.Run(u"abc")}, 3);
    EXPECT_EQ(f.Lines(), (Lines{u"a", u"b", u"c"}));
    f.Lay({f.Run(u"abc")}, -50);
    EXPECT_EQ(f.Lines(), (Lines{u"a", u"b", u"c"}));
}

TEST(KvLineItem2Fill, AnItemWithoutARoomySpaceGoesToTheNextLineWhole)
{
    FillFixture f;
    auto big = f.Run(u"bbbbbbbbbbbb");
    big->SetSize(12.5f);  // another style: no merge with the first run
    f.Lay({f.Run(u"aaaa "), big}, 100);
    EXPECT_EQ(f.Lines(), (Lines{u"aaaa ", u"bbbbbbbbbbbb"}));
    // Runs of one style that fit are merged into one.
    f.Lay({f.Run(u"ab"), f.Run(u"cd")}, 100);
    EXPECT_EQ(f.Lines(), (Lines{u"abcd"}));
    EXPECT_EQ(f.Line(0)->GetFirstItem()->GetNext(), nullptr);
}

TEST(KvLineItem2Fill, TabsEndAtTheirStopsByKind)
{
    struct {
        int kind;
        float width;
    } cases[] = {{0, 60}, {1, 100 - 40 - 24}, {2, 100 - 40 - 12}};
    for (auto& c : cases) {
        FillFixture f;
        f.paragraph->AddTab(100, c.kind);
        auto tabbed = f.Run(u"aaaaa");
        tabbed->SetEndTab(true);
        f.Lay({tabbed, f.Run(u"ccc")}, -1);
        EXPECT_FLOAT_EQ(tabbed->GetTabWidth(), c.width) << c.kind;
    }
    // Without stops the tab runs to the next multiple of the interval.
    FillFixture f;
    auto tabbed = f.Run(u"ab");
    tabbed->SetEndTab(true);
    f.Lay({tabbed, f.Run(u"cd")}, -1);
    EXPECT_FLOAT_EQ(tabbed->GetTabWidth(), 30 - 16);
    EXPECT_EQ(f.Line(0)->GetLength(), 5);
}

// A line given a new chain measures its tabs anew from where they start, before any filling:
// "ab" is 16 wide and "cd" 16, whatever width the tab had before.
TEST(KvLineItem2Fill, ANewChainMeasuresItsTabsFromTheirStops)
{
    struct {
        float stop;
        int kind;
        float width;
    } cases[] = {{30, 0, 30 - 16}, {60, 1, 60 - 16 - 16}, {60, 2, 60 - 16 - 8}};
    for (auto& c : cases) {
        FillFixture f;
        f.paragraph->AddTab(c.stop, c.kind);
        KvInterfacePtr<IKvLineItem2> line(f.doc->CreateLine());
        f.paragraph->SetFirstLine(line);
        auto tabbed = f.Run(u"ab");
        tabbed->SetEndTab(true);
        tabbed->SetTabWidth(5);
        auto after = f.Run(u"cd");
        tabbed->InsertAfter(after);
        line->SetFirstItem(tabbed);
        EXPECT_FLOAT_EQ(tabbed->GetTabWidth(), c.width) << c.kind;
        // The content width counts the new advance.
        EXPECT_FLOAT_EQ(line->GetContentWidth() - after->GetNominalExtent(), 16 + c.width) << c.kind;
    }
}

TEST(KvLineItem2Fill, AlignmentsPlaceOrStretchTheLines)
{
    const float text = 8 * 8 + 4;  // the content of the first line, "aaaa bbbb " without its space
    {
        FillFixture f;
        f.paragraph->SetAlignment(KvTextParagraphItem::AlignCentre);
        f.Lay({f.Run(u"aaaa bbbb cccc")}, 100);
        EXPECT_FLOAT_EQ(f.Line(0)->GetAlignOffset(), (100 - f.Line(0)->GetContentWidth()) * 0.5f);
        EXPECT_FLOAT_EQ(f.Line(1)->GetAlignOffset(), (100 - f.Line(1)->GetContentWidth()) * 0.5f);
    }
    {
        FillFixture f;
        f.paragraph->SetAlignment(KvTextParagraphItem::AlignRight);
        f.Lay({f.Run(u"aaaa bbbb cccc")}, 100);
        KvTextItem2* last = dynamic_cast<KvTextItem2*>(f.Line(1)->GetFirstItem());
        EXPECT_FLOAT_EQ(f.Line(1)->GetAlignOffset(),
                        100 - f.Line(1)->GetContentWidth() - (last->GetBoxWidth() - last->GetNominalTextWidth()));
    }
    {
        FillFixture f;
        f.paragraph->SetAlignment(KvTextParagraphItem::AlignScale);
        f.Lay({f.Run(u"aaaa bbbb cccc")}, 100);
        IKvTextItem2* first = f.Line(0)->GetFirstItem();
        EXPECT_FLOAT_EQ(first->GetHorizontalScale(), 100 / f.Line(0)->GetContentWidth());
        EXPECT_EQ(f.Line(0)->GetAlignOffset(), 0.0f);
    }
    {
        // Spreading over spaces: the first line's one inner space takes the free width.
        FillFixture f;
        f.paragraph->SetAlignment(KvTextParagraphItem::AlignSpreadSpaces);
        f.Lay({f.Run(u"aaaa bbbb cccc")}, 100);
        auto* first = dynamic_cast<KvTextItem2*>(f.Line(0)->GetFirstItem());
        EXPECT_NEAR(first->GetWordSpacingUnits() * kGridUnit, 100 - text, 1.0f);
        // The paragraph's last line is not justified.
        auto* lastLine = dynamic_cast<KvTextItem2*>(f.Line(1)->GetFirstItem());
        EXPECT_EQ(lastLine->GetWordSpacingUnits(), 0);
    }
    {
        FillFixture f;
        f.paragraph->SetAlignment(KvTextParagraphItem::AlignSpread);
        f.Lay({f.Run(u"aaaa bbbb cccc")}, 100);
        auto* first = dynamic_cast<KvTextItem2*>(f.Line(0)->GetFirstItem());
        // Nine characters before the trailing space share the free width in eight gaps.
        EXPECT_NEAR(first->GetLetterSpacingUnits() * kGridUnit, (100 - text) / 8, 0.05f);
    }
}

TEST(KvLineItem2Fill, JustifyingALineWithNowhereToSpreadKeepsPlainSpacing)
{
    // One character per line, and words without spaces: no division by zero, no spacing.
    for (LONG alignment : {KvTextParagraphItem::AlignSpread, KvTextParagraphItem::AlignSpreadSpaces}) {
        FillFixture f;
        f.paragraph->SetAlignment(alignment);
        f.Lay({f.Run(u"abc")}, 5);
        ASSERT_EQ(f.Lines(), (Lines{u"a", u"b", u"c"}));
        for (int i = 0; i < 2; ++i) {
            auto* run = dynamic_cast<KvTextItem2*>(f.Line(i)->GetFirstItem());
            EXPECT_EQ(run->GetLetterSpacingUnits(), 0);
            EXPECT_EQ(run->GetWordSpacingUnits(), 0);
            run->Measure();
            EXPECT_TRUE(std::isfinite(run->GetWidth()));
        }
    }
}

TEST(KvLineItem2Fill, AnEmptyRunAfterOthersIsDroppedUnlessItIsAVariable)
{
    FillFixture f;
    auto variable = KvInterfacePtr<KvTextItem2>(new KvVariableItem);
    variable->SetFont(f.font);
    dynamic_cast<KvVariableItem*>(variable.Get())->SetVariable(3);
    f.Lay({f.Run(u"aa "), f.Run(u""), variable, f.Run(u""), f.Run(u"bb")}, 100);
    EXPECT_EQ(f.Lines(), (Lines{u"aa bb"}));
    std::vector<IKvTextItem2*> items;
    for (IKvTextItem2* item = f.Line(0)->GetFirstItem(); item; item = item->GetNext())
        items.push_back(item);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], static_cast<IKvTextItem2*>(variable.Get()));
}
