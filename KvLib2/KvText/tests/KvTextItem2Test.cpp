// Text runs: construction, storage of characters and trailing spaces, code-page conversion.
#include <cstring>

#include "KvRichTextFixture.h"

namespace {

// A run without stored characters returns a null text, from which a string must not be built; it
// reads as empty here. Tests that care about null ask GetText themselves.
std::u16string Stored(IKvTextItem2* run)
{
    return run->GetText() ? std::u16string(run->GetText()) : std::u16string();
}

}  // namespace

TEST(KvTextItem2, TheClassTableMakesARunWithTheStartValues)
{
    // Declared before the run, so the run is released first and the registry shuts down after it.
    KvTextRegistry r;
    KvInterfacePtr<IKvTextItem2> run;
    ASSERT_TRUE(r.app.CreateInstance(CLSID_KvTextItem2, IID_IKvTextItem2, &run));
    EXPECT_EQ(run->GetLength(), 0);
    EXPECT_EQ(run->GetText(), nullptr);
    EXPECT_EQ(run->GetSize(), 10.0f);
    EXPECT_EQ(run->GetHorizontalScale(), 1.0f);
    EXPECT_EQ(run->GetGlyphMode(), 4);
    EXPECT_EQ(run->GetScriptPosition(), 0);
    EXPECT_TRUE(run->IsText());
    KvTextItem2* item = dynamic_cast<KvTextItem2*>(run.Get());
    EXPECT_EQ(item->GetShadowOffset(), KvPoint(3, 3));
    EXPECT_EQ(item->GetCodePage(), 0);
    EXPECT_EQ(item->GetStyleWord1(), 2);
    EXPECT_EQ(item->GetStyleWord2(), 4);
}

// The length counts what is stored plus the trailing spaces, so "ab  " stores two characters and
// has length 4. A leading or inner space is stored like a letter, and a run of spaces alone stores
// nothing and returns a null text.
TEST(KvTextItem2, TrailingSpacesAreCountedNotStored)
{
    KvRichTextFixture f;
    struct {
        const char16_t* text;
        const char16_t* stored;
        int trailing;
    } cases[] = {{u"ab  ", u"ab", 2}, {u"   ", u"", 3}, {u" a", u" a", 0}, {u"a b ", u"a b", 1}, {u"", u"", 0}};
    for (auto& c : cases) {
        auto run = f.Run(c.text);
        EXPECT_EQ(Stored(run), std::u16string(c.stored));
        EXPECT_EQ(run->GetTrailingSpaceCount(), c.trailing);
        EXPECT_EQ(run->GetLength(), (int)std::u16string(c.stored).size() + c.trailing);
        EXPECT_EQ(run->GetText() == nullptr, c.stored[0] == 0);
    }
    auto run = f.Run(u"ab  ");
    run->SetEndTab(true);
    // The end tab counts as one more character: 2 stored, 2 trailing spaces and the tab.
    EXPECT_EQ(run->GetLength(), 5);
    EXPECT_TRUE(run->ContainsCharacter(u' '));
    auto spaces = f.Run(u"  ");
    // The search also takes the counted spaces into account, although no space is stored in this
    // run.
    EXPECT_TRUE(spaces->ContainsCharacter(u' '));
    EXPECT_FALSE(spaces->ContainsCharacter(u'a'));
    KvTextItem2 never;
    EXPECT_FALSE(never.ContainsCharacter(u' '));
}

TEST(KvTextItem2, CodePageTextDropsLineFeedsAndRoundTrips)
{
    KvRichTextFixture f;
    auto run = f.Run(nullptr);
    // The space counts as trailing although line feeds follow it, because those are dropped.
    run->SetAnsiText("ab \n\n");
    EXPECT_EQ(Stored(run), u"ab");
    EXPECT_EQ(run->GetTrailingSpaceCount(), 1);
    run->SetAnsiText("\n\n");
    EXPECT_EQ(run->GetText(), nullptr);
    EXPECT_EQ(run->GetLength(), 0);
    // The code-page text is an empty string here, where GetText is null.
    EXPECT_STREQ(run->GetAnsiText(), "");
    // The fixture font's page is 1252: e acute and the euro sign survive both ways.
    run->SetAnsiText("caf\xE9 \x80");
    EXPECT_EQ(Stored(run), u"caf\u00E9 \u20AC");
    EXPECT_STREQ(run->GetAnsiText(), "caf\xE9 \x80");
    // Past 1023 bytes the code-page text is cut, never overrun.
    std::u16string longText(1500, u'x');
    run->SetText(longText.c_str());
    EXPECT_EQ(std::strlen(run->GetAnsiText()), 1023u);

    // Without a font there is no code page to convert with, so the call leaves the earlier text in
    // place.
    KvTextItem2 fontless;
    fontless.SetText(u"kept");
    fontless.SetAnsiText("other");
    EXPECT_EQ(Stored(&fontless), u"kept");
}

TEST(KvTextItem2, SymbolFontsBeforeWindows2000MapBytesIntoThePrivateArea)
{
    KvRichTextFixture f("symbol.ttf");
    // The version is a global override, so it must be put back with -1 before the test ends or
    // later tests would run under it.
    KvSetWindowsVersionForTesting(0);
    auto run = f.Run(nullptr);
    run->SetAnsiText("A");
    // The byte is added to 0xF000: 0x41 becomes U+F041, and the space 0x20 becomes U+F020.
    EXPECT_EQ(Stored(run), u"\uF041");
    EXPECT_EQ(run->GetSpaceCharacter()[0], u'\uF020');
    EXPECT_STREQ(run->GetAnsiText(), "A");
    // The stored space is U+F020, so an ordinary space is a character like any other.
    run->SetText(u"A ");
    EXPECT_EQ(run->GetTrailingSpaceCount(), 0);
    EXPECT_EQ(run->GetLength(), 2);
    KvSetWindowsVersionForTesting(-1);
    EXPECT_TRUE(IsWindows2000OrLater());
}

// The word includes its delimiter, and the position moves to the character after it: "one " fills
// 0 to 3 and leaves 4. The caller owns the returned array and frees it with delete[].
TEST(KvTextItem2, NextWordEndsAtADelimiterAndMovesThePosition)
{
    KvRichTextFixture f;
    auto run = f.Run(u"one two");
    SHORT pos = 0;
    char16_t* word = run->GetNextWord(pos, nullptr);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(std::u16string(word), u"one ");
    EXPECT_EQ(pos, 4);
    delete[] word;
    // No delimiter follows "two", so there is no word to return, and the position ends at 8, one
    // past the length of 7. A run without text gives -1 instead.
    EXPECT_EQ(run->GetNextWord(pos, nullptr), nullptr);
    EXPECT_EQ(pos, 8);
    pos = 0;
    word = run->GetNextWord(pos, u"w");
    EXPECT_EQ(std::u16string(word), u"one tw");
    delete[] word;
    KvTextItem2 empty;
    pos = 3;
    EXPECT_EQ(empty.GetNextWord(pos, nullptr), nullptr);
    EXPECT_EQ(pos, -1);
}

TEST(KvTextItem2, StyleSettersInvalidateEvenWithoutAChange)
{
    KvRichTextFixture f;
    auto run = f.Run(u"ab");
    // Each setter passes the value the run already has, so the invalidation can't come from a
    // change.
    void (*setters[])(KvTextItem2*) = {
        [](KvTextItem2* r) { r->SetBold(false); },       [](KvTextItem2* r) { r->SetItalic(false); },
        [](KvTextItem2* r) { r->SetOutline(false); },    [](KvTextItem2* r) { r->SetTransformParameter(0); },
    };
    for (auto set : setters) {
        // The setter before has invalidated the run, so it is measured again for each one.
        run->Measure();
        ASSERT_TRUE(run->IsMeasured());
        set(run);
        EXPECT_FALSE(run->IsMeasured());
        EXPECT_FALSE(run->IsRendered());
    }
    // The size invalidates only on a change.
    run->Measure();
    // The fixture makes its runs at 12 points, so this is no change.
    run->SetSize(12.0f);
    EXPECT_TRUE(run->IsMeasured());
    run->SetSize(13.0f);
    EXPECT_FALSE(run->IsMeasured());
}

TEST(KvTextItem2, CopiesResetTheSpacingAndOnlyTheCloneFormKeepsScaleAndScript)
{
    KvRichTextFixture f;
    auto source = f.Run(u"ab  ", 20.0f);
    source->SetHorizontalScale(1.5f);
    source->SetScriptPosition(2);
    source->SetLetterSpacing(3.0f);
    source->SetBold(true);
    source->SetEndTab(true);
    // Taken after the source was made, so its own use of the font is included and only the copies
    // add to it.
    const LONG usersBefore = f.font->GetUserCount();

    // The form with one argument copies text, trailing spaces, end tab and style, but scale,
    // script position and spacing return to their start values.
    KvInterfacePtr<KvTextItem2> copy(new KvTextItem2(static_cast<IKvTextItem2*>(source.Get())));
    EXPECT_EQ(copy->GetHorizontalScale(), 1.0f);
    EXPECT_EQ(copy->GetScriptPosition(), 0);
    EXPECT_EQ(copy->GetLetterSpacingUnits(), 0);
    EXPECT_EQ(copy->GetSize(), 20.0f);
    EXPECT_TRUE(copy->IsBold());
    EXPECT_EQ(Stored(copy), u"ab");
    EXPECT_EQ(copy->GetLength(), 5);
    EXPECT_EQ(f.font->GetUserCount(), usersBefore + 1);

    // The flag selects the clone form: false takes the style without the text or the end tab, true
    // takes the text as well.
    KvInterfacePtr<KvTextItem2> styled(new KvTextItem2(static_cast<IKvTextItem2*>(source.Get()), false));
    EXPECT_EQ(styled->GetHorizontalScale(), 1.5f);
    EXPECT_EQ(styled->GetScriptPosition(), 2);
    EXPECT_EQ(styled->GetLetterSpacingUnits(), 0);
    EXPECT_EQ(styled->GetLength(), 0);
    EXPECT_FALSE(styled->HasEndTab());
    KvInterfacePtr<KvTextItem2> withText(new KvTextItem2(static_cast<IKvTextItem2*>(source.Get()), true));
    EXPECT_EQ(withText->GetLength(), 5);
    copy.Release();
    styled.Release();
    withText.Release();
    // Each copy holds the font as a user of its own and gives it up when released, so the count
    // returns to the source's level.
    EXPECT_EQ(f.font->GetUserCount(), usersBefore);
}
