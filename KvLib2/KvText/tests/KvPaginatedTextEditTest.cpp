// Putting items back after an edit: flowing a chain into lines, merging lines, dropping empty
// lines and paragraphs. At 12 points in the grid font a letter is 8 pixels wide, a space 4.
#include "KvRichTextFixture.h"

namespace {

using EditFixture = KvDocumentFixture;

using Lines = std::vector<std::u16string>;

}  // namespace

TEST(KvPaginatedTextEdit, InsertedItemsFlowOverAsManyLinesAsTheWidthNeeds)
{
    EditFixture f;
    f.doc->SetLayoutWidth(100);
    KvTextParagraphItem* p = f.Paragraph();
    KvLineItem2* line = f.Line(p, nullptr);
    f.doc->InsertItems(line, f.Run(u"aaaa bbbb cccc dddd eeee"), nullptr);
    EXPECT_EQ(EditFixture::Lines(p), (Lines{u"aaaa bbbb ", u"cccc dddd ", u"eeee"}));

    // A width narrower than any letter still ends, one letter a line.
    EditFixture g;
    g.doc->SetLayoutWidth(-40);
    KvTextParagraphItem* q = g.Paragraph();
    g.doc->InsertItems(g.Line(q, nullptr), g.Run(u"abc"), nullptr);
    EXPECT_EQ(EditFixture::Lines(q).size(), 3u);
}

// Appended paragraphs follow the last one in order, belong to the document, and flow their
// chain at the layout width; the caller's references on the chain stay its own.
TEST(KvPaginatedTextEdit, AppendedParagraphsComeLastAndFlowTheirItems)
{
    EditFixture f;
    f.doc->SetLayoutWidth(100);
    auto first = f.Run(u"aaaa bbbb "), second = f.Run(u"cccc dddd eeee");
    first->InsertAfter(second);
    IKvTextParagraphItem* p = f.doc->AppendParagraph(first);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(f.doc->GetFirstParagraph(), p);
    IKvTextParagraphItem* q = f.doc->AppendParagraph(f.Run(u"ffff"));
    IKvTextParagraphItem* empty = f.doc->AppendParagraph(nullptr);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(p->GetNext(), q);
    EXPECT_EQ(q->GetNext(), empty);
    EXPECT_EQ(empty->GetNext(), nullptr);
    for (IKvTextParagraphItem* each : {p, q, empty})
        EXPECT_EQ(each->GetDocument(), f.doc.Get());
    EXPECT_EQ(EditFixture::Lines(p), (Lines{u"aaaa bbbb ", u"cccc dddd ", u"eeee"}));
    EXPECT_EQ(EditFixture::Lines(q), (Lines{u"ffff"}));
    EXPECT_EQ(EditFixture::Lines(empty), (Lines{u""}));
    // The document's hold on the runs comes on top of the fixture's.
    first->AddRef();
    EXPECT_GE(first->Release(), 2);
}

TEST(KvPaginatedTextEdit, TheFollowingLineIsLinkedBackAndTheLinesBehindFlowUp)
{
    EditFixture f;
    f.doc->SetLayoutWidth(100);
    KvTextParagraphItem* p = f.Paragraph();
    KvLineItem2* line = f.Line(p, u"aaaa ");
    KvInterfacePtr<IKvLineItem2> following(f.doc->CreateLine());
    following->SetFirstItem(f.Run(u"cccc dddd"));
    // The edit put "bbbb " back into the first line; the detached following line returns after it
    // and flows up as far as it fits.
    f.doc->InsertItems(line, f.Run(u"bbbb "), following);
    EXPECT_EQ(EditFixture::Lines(p), (Lines{u"aaaa bbbb ", u"cccc dddd"}));
    KvTextParagraphItem* alone = f.Paragraph();
    KvLineItem2* a = f.Line(alone, u"aaaa ");
    f.Line(alone, u"bb");
    EXPECT_TRUE(f.doc->MergeLines(a, a->GetNext()));
    EXPECT_EQ(EditFixture::Lines(alone), (Lines{u"aaaa bb"}));
    EXPECT_FALSE(f.doc->MergeLines(nullptr, a));
}

TEST(KvPaginatedTextEdit, EmptyLinesAndParagraphsAreDropped)
{
    EditFixture f;
    KvTextParagraphItem* p = f.Paragraph();
    f.Line(p, nullptr);
    f.Line(p, u"ab");
    f.Line(p, nullptr);
    f.Line(p, u"cd");
    KvTextParagraphItem* empty = f.Paragraph();
    f.Line(empty, nullptr);
    KvTextParagraphItem* last = f.Paragraph();
    f.Line(last, u"ef");
    f.doc->RemoveEmptyLines(nullptr, nullptr);
    EXPECT_EQ(EditFixture::Lines(p), (Lines{u"ab", u"cd"}));
    EXPECT_EQ(f.doc->CountParagraphs(false), 2);
    EXPECT_EQ(f.doc->GetFirstParagraph()->GetNext(), static_cast<IKvTextParagraphItem*>(last));
    EXPECT_FLOAT_EQ(p->GetLinesHeight(), 2 * 1000 * kGridUnit);
}
