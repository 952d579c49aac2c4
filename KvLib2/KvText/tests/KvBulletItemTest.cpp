// Bullets: the reserved width and indent, widening to tab stops, hit testing, and the number
// texts of the numbered bullet in its eight styles.
#include <vector>

#include "KvRichTextFixture.h"
#include "KvText/KvNumberedBulletItem.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextParagraphItem.h"

// A bullet takes up room in the line but counts as no text: its length is 0 and a hit test never
// stops at it.
TEST(KvBulletItem, ReservesItsWidthAndPassesHitTestsOver)
{
    KvRichTextFixture f;
    KvInterfacePtr<KvBulletItem> bullet(new KvBulletItem);
    EXPECT_EQ(bullet->GetWidth(), 30.0f);
    EXPECT_EQ(bullet->GetTextWidth(), 30.0f);
    EXPECT_EQ(bullet->GetLength(), 0);
    EXPECT_FALSE(bullet->IsText());
    EXPECT_EQ(bullet->GetOffset().x, 10.0f);
    // Widths and indents are cut toward zero, not rounded: 29.9 gives 29, -0.5 gives 0 and 12.7
    // gives 12.
    bullet->SetWidth(29.9f);
    EXPECT_EQ(bullet->GetBulletWidth(), 29);
    bullet->SetWidth(-0.5f);
    EXPECT_EQ(bullet->GetBulletWidth(), 0);
    bullet->SetIndent(12.7f);
    EXPECT_EQ(bullet->GetIndent(), 12);
    EXPECT_EQ(bullet->GetOffset().x, 12.0f);
    // Puts the width back so that the hit test below can step over 30 pixels.
    bullet->SetWidth(30);

    int position = 4, offset = 5;
    float runX = 7;
    // The point 8 lies inside the bullet, which spans 7 to 37, yet no item is returned. Only the
    // running x moves on, by the width, so the search can continue with the next item.
    EXPECT_EQ(bullet->HitTest(8.0f, position, offset, runX), nullptr);
    EXPECT_EQ(runX, 37.0f);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(offset, 5);

    // No bullet ever claims to have merged another item: the other would be dropped.
    KvInterfacePtr<KvBulletItem> other(new KvBulletItem);
    EXPECT_FALSE(bullet->Merge(other));
    EXPECT_FALSE(bullet->Merge(f.Run(u"ab")));

    // The indent of the clone is the default 10, not the 12 set on the source. The width 30 is
    // both the default and the source's, so it does not tell the two apart.
    KvInterfacePtr<IKvTextItem2> clone(bullet->Clone(true));
    auto* plain = dynamic_cast<KvBulletItem*>(clone.Get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetBulletWidth(), 30);
    EXPECT_EQ(plain->GetIndent(), 10);
}

// Each character is 8 pixels wide here. Text wider than the 30 reserved pixels adds the first tab
// stop past the excess: 32 leaves 2 and goes to the stop at 30, giving 60; 64 leaves 34 and goes
// to the stop at 60, giving 90.
TEST(KvBulletItem, WidensToTheNextTabStopWhenItsTextNeedsTheWidth)
{
    KvRichTextFixture f;
    struct {
        const char16_t* text;
        LONG width;
    } cases[] = {{u"ab", 30},                   // 16 pixels fit
                 {u"abcd", 30 + 30},            // 32 pixels: the next stop after 2
                 {u"abcdefgh", 30 + 60}};       // 64 pixels: the next stop after 34
    for (auto& c : cases) {
        KvInterfacePtr<KvBulletItem> bullet(new KvBulletItem);
        bullet->SetFont(f.font);
        bullet->SetSize(12.0f);
        bullet->SetText(c.text);
        bullet->Measure();
        EXPECT_EQ(bullet->GetBulletWidth(), c.width) << (int)c.width;
        // Measuring again tests the new width: it never shrinks back.
        bullet->Measure();
        EXPECT_EQ(bullet->GetBulletWidth(), c.width);
    }
}

// Styles 0 to 7 are plain digits, digits with an ordinal ending, small and capital Roman, small
// and capital letters, number words and ordinal words. Style 9 stands for an unknown style and
// gives an empty text.
TEST(KvNumberedBulletItem, NumberTextsInTheEightStyles)
{
    // In style 1 the last two digits decide, so 11 and 111 take "th" while 21 and 101 take "st".
    // Roman texts write a thousands digit of 1 to 3 only: 4321 leaves the text of 321. Style 6
    // ignores what lies above the thousands digit, so 12345 reads like 2345, and a round 100 keeps
    // the space after "hundred".
    struct {
        int style, number;
        const char* text;
    } cases[] = {
        {0, 7, "7"},       {0, -12, "-12"},   {1, 1, "1st"},     {1, 2, "2nd"},      {1, 3, "3rd"},
        {1, 4, "4th"},     {1, 11, "11th"},   {1, 12, "12th"},   {1, 13, "13th"},    {1, 21, "21st"},
        {1, 22, "22nd"},   {1, 23, "23rd"},   {1, 101, "101st"}, {1, 111, "111th"},  {1, 0, "0th"},
        {1, -1, "-1th"},   {2, 4, "iv"},      {2, 9, "ix"},      {2, 14, "xiv"},     {2, 40, "xl"},
        {2, 90, "xc"},     {2, 400, "cd"},    {2, 1999, "mcmxcix"}, {2, 3999, "mmmcmxcix"},
        {2, 4000, ""},     {2, 4321, "cccxxi"}, {2, 10004, "iv"}, {2, 0, ""},        {2, -5, ""},
        {3, 4, "IV"},      {4, 1, "a"},       {4, 26, "z"},      {4, 27, "aa"},      {4, 28, "bb"},
        {4, 52, "zz"},     {4, 53, "aaa"},    {5, 27, "AA"},     {4, 0, ""},         {6, 21, "Twenty-One"},
        {6, 40, "Fourty"}, {6, 14, "Fourteen"}, {6, 110, "One hundred Ten"}, {6, 1010, "One thousand Ten"},
        {6, 1234, "One thousand Two hundred Thirty-Four"}, {6, 100, "One hundred "}, {6, 1000, "One thousand "},
        {6, 12345, "Two thousand Three hundred Fourty-Five"}, {6, 0, ""}, {7, 1, "First"},
        {7, 11, "Eleventh"}, {7, 12, "Twelfth"}, {7, 20, "Twentieth"}, {7, 21, "Twenty-First"},
        {7, 30, "Thirtieth"}, {7, 40, "Fourtieth"}, {7, 41, "Fourty-First"}, {7, 44, "Fourty-Fourth"},
        {7, 80, "Eightieth"}, {7, 99, "Ninety-Ninth"}, {7, 100, "One hundredth"}, {7, 0, ""}, {9, 5, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(KvNumberedBulletItem::FormatNumber(c.style, c.number), c.text) << c.style << " " << c.number;
    // Letters repeat rather than count on like digits: the letter is (n - 1) % 26 and it is
    // written (n - 1) / 26 + 1 times. For 702 that is 701 % 26 = 25, the z, written 26 + 1 = 27
    // times.
    EXPECT_EQ(KvNumberedBulletItem::FormatNumber(4, 702), std::string(27, 'z'));
}

// SetFormat only stores style, prefix and suffix; SetNumber builds the text from them. That is why
// each format below is followed by a number before the text is checked.
TEST(KvNumberedBulletItem, PrefixAndSuffixAreLiteralAndTheTextIsNeverCut)
{
    KvRichTextFixture f;
    KvInterfacePtr<KvNumberedBulletItem> bullet(new KvNumberedBulletItem);
    bullet->SetFont(f.font);
    // There is no text at all until the first number is set.
    EXPECT_EQ(bullet->GetText(), nullptr);
    bullet->SetNumber(1);
    // The default format is style 0 with no prefix and a full stop as suffix.
    EXPECT_EQ(std::u16string(bullet->GetText()), u"1.");
    bullet->SetFormat(2, "(", ")");
    EXPECT_EQ(std::u16string(bullet->GetText()), u"1.");  // the format shows at the next number
    bullet->SetNumber(4);
    EXPECT_EQ(std::u16string(bullet->GetText()), u"(iv)");
    // Percent signs must come through unchanged, which would fail if the prefix or suffix were
    // ever used as a printf format.
    bullet->SetFormat(0, "%s%n%", "%d");
    bullet->SetNumber(5);
    EXPECT_EQ(std::u16string(bullet->GetText()), u"%s%n%5%d");
    // Style 4 past 2574 and long prefixes write the whole text.
    bullet->SetFormat(4, "", "");
    // 2574 / 26 + 1 = 100 letters, and 2574 % 26 = 0 selects the a.
    bullet->SetNumber(2575);
    EXPECT_EQ(std::u16string(bullet->GetText()), std::u16string(100, u'a'));
    const std::string prefix(300, 'p');
    bullet->SetFormat(0, prefix.c_str(), ".");
    bullet->SetNumber(42);
    EXPECT_EQ(bullet->GetLength(), 0);  // a bullet counts no characters
    // 300 characters of prefix, two digits and the full stop.
    EXPECT_EQ(std::char_traits<char16_t>::length(bullet->GetText()), 303u);
    // Another style keeps the format but writes nothing.
    bullet->SetFormat(9, "x", "y");
    bullet->SetNumber(3);
    // With no number text, the prefix and suffix are left out too, and the earlier text does not
    // linger.
    EXPECT_EQ(bullet->GetText(), nullptr);
}

// The test sets no number itself, so every text checked at the end comes from RenumberBullets.
TEST(KvNumberedBulletItem, TheDocumentNumbersEachRunOfNumberedParagraphsFromOne)
{
    KvRichTextFixture f;
    KvInterfacePtr<IKvPaginatedText> doc;
    f.r.app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                           reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(f.r.man.Get())));
    // numbered, numbered, numbered, plain paragraph, numbered, plain bullet, numbered, numbered
    const int kinds[] = {1, 1, 1, 0, 1, 2, 1, 1};
    // Collects just the numbered bullets, in document order, so that their indexes match the
    // expected texts.
    std::vector<KvInterfacePtr<IKvNumberedBulletItem>> numbered;
    // Not counted: the paragraph is kept alive by the chain it has been linked into, not by this
    // pointer.
    IKvTextParagraphItem* last = nullptr;
    for (int kind : kinds) {
        KvInterfacePtr<IKvTextParagraphItem> p(doc->CreateParagraph());
        if (kind == 1) {
            KvInterfacePtr<IKvNumberedBulletItem> b(doc->CreateNumberedBullet());
            b->SetFont(f.font);
            p->SetBullet(b);
            numbered.push_back(b);
        } else if (kind == 2) {
            KvInterfacePtr<IKvBulletItem> b(doc->CreateBullet());
            p->SetBullet(b);
        }
        if (last)
            last->InsertAfter(p);
        else
            doc->SetFirstParagraph(p);
        last = p;
    }
    doc->RenumberBullets();
    // The count starts again after the plain paragraph and also after the plain bullet, so either
    // kind of gap ends a numbered run.
    const char16_t* expected[] = {u"1.", u"2.", u"3.", u"1.", u"1.", u"2."};
    ASSERT_EQ(numbered.size(), 6u);
    for (size_t i = 0; i < numbered.size(); ++i)
        EXPECT_EQ(std::u16string(numbered[i]->GetText()), expected[i]) << i;
}

TEST(KvBulletItem, ALineFilledWithTwoBulletsKeepsAndDrawsBoth)
{
    // A bullet merges nothing: were it to answer that it merged the bullet after it, the line
    // would drop that bullet.
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(-1);
    KvLineItem2* line = f.Line(f.Paragraph(), nullptr);
    KvInterfacePtr<KvBulletItem> first(new KvBulletItem), second(new KvBulletItem);
    // Both bullets get the same font and text, so that nothing but their being bullets stands in
    // the way of a merge.
    for (KvBulletItem* b : {first.Get(), second.Get()}) {
        b->SetFont(f.font);
        b->SetText(u"*");
    }
    // Linked first, because the line receives the pair as a chain through its first item.
    first->InsertAfter(second);
    f.doc->InsertItems(line, first, nullptr);
    std::vector<IKvTextItem2*> items;
    for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext())
        items.push_back(item);
    // Stops the test here if a bullet was lost, before the vector is indexed.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], static_cast<IKvTextItem2*>(first.Get()));
    EXPECT_EQ(items[1], static_cast<IKvTextItem2*>(second.Get()));
    float y = 0;
    line->Draw(0, &y, nullptr, nullptr, 0);
    // Being in the line is not enough: each bullet must also have been rendered and own a mask.
    EXPECT_TRUE(first->IsRendered());
    EXPECT_TRUE(second->IsRendered());
    KvInterfacePtr<IKvAlphaSurface> a(first->GetMask()), b(second->GetMask());
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}
