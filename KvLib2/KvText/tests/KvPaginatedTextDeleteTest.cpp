// Deleting text from a document and flowing what follows back: splits, deletions inside an
// item, across items and lines, and across a paragraph break. At 12 points in the grid font a
// letter is 8 pixels wide and a space 4.
#include <gtest/gtest.h>

#include "KvRichTextFixture.h"

namespace {

using Lines = std::vector<std::u16string>;

std::vector<Lines> Text(IKvPaginatedText* doc)
{
    std::vector<Lines> out;
    for (IKvTextParagraphItem* p = doc->GetFirstParagraph(); p; p = p->GetNext())
        out.push_back(KvDocumentFixture::Lines(p));
    return out;
}

// The first item holding a character, its offset there.
IKvTextItem2* ItemAt(IKvPaginatedText* doc, LONG character, int* offset)
{
    LONG position = 2 * character, start = 0;
    IKvTextItem2* item = doc->FindItemAtPosition(position, &start);
    *offset = (int)((position - start + 1) >> 1);
    return item;
}

// The usual edit: delete, then flow the cut-off items and the following lines back.
void Edit(IKvPaginatedText* doc, LONG character, int count)
{
    int offset = 0;
    IKvTextItem2* item = ItemAt(doc, character, &offset);
    ASSERT_TRUE(item);
    IKvLineItem2* line = item->GetLine();
    IKvLineItem2* following = nullptr;
    IKvTextItem2* chain = doc->DeleteText(&following, item, offset, count);
    // The edited item may have gone with its line; the flow then starts at the line before.
    if (!doc->FindItemAtPosition(2 * character, reinterpret_cast<LONG*>(&offset)))
        line = nullptr;
    if (line)
        doc->InsertItems(line, chain, following);
    if (chain)
        chain->Release();
    if (following)
        following->Release();
}

}  // namespace

TEST(KvPaginatedTextDelete, SplittingKeepsTheHeadAndHandsOutTheRest)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(100);
    f.Build({u"abcde fghij klmno"});
    ASSERT_EQ(Text(f.doc), (std::vector<Lines>{{u"abcde fghij ", u"klmno"}}));
    IKvTextItem2* first = f.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem();
    IKvLineItem2* following = nullptr;
    IKvTextItem2* chain = f.doc->DeleteText(&following, first, 2, 0);
    ASSERT_TRUE(chain);
    EXPECT_EQ(std::u16string(first->GetText()), u"ab");
    EXPECT_EQ(std::u16string(chain->GetText()), u"cde fghij");
    EXPECT_EQ(chain->GetTrailingSpaceCount(), 1);
    ASSERT_TRUE(following);
    EXPECT_FALSE(following->GetParagraph());
    EXPECT_EQ(KvDocumentFixture::Lines(f.doc->GetFirstParagraph()), (Lines{u"ab"}));
    // Flowed back, the text is whole again on as many lines as the width needs.
    f.doc->InsertItems(first->GetLine(), chain, following);
    chain->Release();
    following->Release();
    const std::vector<Lines> text = Text(f.doc);
    ASSERT_EQ(text.size(), 1u);
    std::u16string joined;
    for (auto& l : text[0])
        joined += l;
    EXPECT_EQ(joined, u"abcde fghij klmno");

    // A split at the end of an item makes no copy: only what followed on the line comes back.
    KvDocumentFixture g;
    g.doc->SetLayoutWidth(400);
    g.Build({u"abc"});
    IKvTextItem2* only = g.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem();
    following = nullptr;
    EXPECT_FALSE(g.doc->DeleteText(&following, only, 3, 0));
    EXPECT_FALSE(following);
    EXPECT_FALSE(g.doc->DeleteText(&following, nullptr, 0, 1));
}

TEST(KvPaginatedTextDelete, DeletionsReflowTheLinesBehindThem)
{
    const struct {
        LONG at;
        int count;
        std::vector<Lines> after;
    } cases[] = {
        // Inside the first item of the first line: the next line's word moves up.
        {1, 6, {{u"aghij klmno"}}},
        // Across the line boundary.
        {9, 5, {{u"abcde fghmno"}}},
        // All of the paragraph's text: the empty first item stays.
        {0, 17, {{u""}}},
    };
    for (auto& c : cases) {
        KvDocumentFixture f;
        f.doc->SetLayoutWidth(100);
        f.Build({u"abcde fghij klmno"});
        Edit(f.doc, c.at, c.count);
        EXPECT_EQ(Text(f.doc), c.after) << c.at << "+" << c.count;
    }
}

TEST(KvPaginatedTextDelete, DeletingAParagraphBreakMergesTheNextParagraphWithItsBullet)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(400);
    f.Build({u"ab", u"cd", u"ef"});
    IKvTextParagraphItem* second = f.doc->GetFirstParagraph()->GetNext();
    KvInterfacePtr<IKvBulletItem> bullet(f.doc->CreateBullet());
    second->SetBullet(bullet);
    // 'b' and the break after it.
    Edit(f.doc, 1, 2);
    EXPECT_EQ(Text(f.doc), (std::vector<Lines>{{u"acd"}, {u"ef"}}));
    EXPECT_EQ(f.doc->GetFirstParagraph()->GetBullet(), static_cast<IKvTextItem2*>(bullet.Get()));
    EXPECT_EQ(f.doc->CountParagraphs(false), 2);
    // Across two breaks at once: from 'c' to 'e'.
    Edit(f.doc, 2, 3);
    EXPECT_EQ(Text(f.doc), (std::vector<Lines>{{u"acf"}}));
    EXPECT_EQ(f.doc->GetCharacterCount(), 4);
}

TEST(KvPaginatedTextDelete, AnItemEmptiedOnALaterLineGoesWithItsLine)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(100);
    f.Build({u"abcde fghij"});
    IKvLineItem2* first = f.doc->GetFirstParagraph()->GetFirstLine();
    // A second line holding one item of its own.
    KvInterfacePtr<IKvLineItem2> extra(f.doc->CreateLine());
    extra->SetFirstItem(f.Run(u"xyz"));
    first->InsertAfter(extra);
    IKvLineItem2* following = nullptr;
    IKvTextItem2* chain = f.doc->DeleteText(&following, extra->GetFirstItem(), 0, 3);
    EXPECT_FALSE(chain);
    EXPECT_FALSE(following);
    EXPECT_EQ(Text(f.doc), (std::vector<Lines>{{u"abcde fghij"}}));
}
