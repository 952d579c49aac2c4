/*
 * Checks resource lookup in tables of entries that a module registers through a KvModuleResources
 * object. One table is registered for the whole run and serves the lookups by type, name and
 * language, the string loads and the module handle checks; another lives only inside a block, to
 * show that its entries go away with it. Found data is compared by address, so the calls must hand
 * out the registered bytes themselves and not a copy.
 */
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinResource.h"

#include <gtest/gtest.h>

namespace {

const char kGreeting[] = "Hello there";
const char kGerman[] = "DE";
const char kEnglish[] = "EN";
const char kNeutral[] = "NEUTRAL";
const BYTE kBlob[] = {1, 2, 3, 4, 5};

// An entry gives type, name, language, data and size. The three "Named" entries stand with US
// English last, so a search that took the first match would return the German one and fail. Text
// sizes leave out the terminator, which makes the greeting 11 bytes.
const KvResourceEntry kTable[] = {
    {RT_STRING, MAKEINTRESOURCEA(1), LANG_ENGLISH_US, kGreeting, sizeof kGreeting - 1},
    {"PIPL", MAKEINTRESOURCEA(16000), LANG_ENGLISH_US, kBlob, sizeof kBlob},
    {RT_RCDATA, "Named", 1031, kGerman, 2},
    {RT_RCDATA, "Named", LANG_NEUTRAL_DEFAULT, kNeutral, 7},
    {RT_RCDATA, "Named", LANG_ENGLISH_US, kEnglish, 2},
    {RT_RCDATA, "OnlyGerman", 1031, kGerman, 2},
};
// Registers the table before main runs and keeps it registered until the program ends, so the
// tests need no setup.
const KvModuleResources kRegistration(kTable);

}  // namespace

TEST(KvWinResource, FindsByIntegerAndStringIdsInTheProgram)
{
    // The type is given in small letters and still matches "PIPL".
    HRSRC pipl = FindResourceA(nullptr, MAKEINTRESOURCEA(16000), "pipl");
    ASSERT_NE(pipl, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, pipl), sizeof kBlob);
    EXPECT_EQ(LockResource(LoadResource(nullptr, pipl)), kBlob);

    // The program's own handle finds the same table as null does.
    HMODULE self = KvModuleFromAddress(kTable);
    EXPECT_EQ(FindResourceA(self, MAKEINTRESOURCEA(16000), "PIPL"), pipl);

    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(16001), "PIPL"), nullptr);
    // The text "16000" is a name of its own and does not match the integer id 16000.
    EXPECT_EQ(FindResourceA(nullptr, "16000", "PIPL"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(16000), RT_RCDATA), nullptr);
}

TEST(KvWinResource, LanguageChoice)
{
    // No language is asked for: US English wins over the neutral and German entries, and the name
    // matches without regard to case.
    HRSRC named = FindResourceA(nullptr, "named", RT_RCDATA);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(LockResource(LoadResource(nullptr, named)), kEnglish);

    HRSRC german = FindResourceExA(nullptr, RT_RCDATA, "Named", 1031);
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(LockResource(LoadResource(nullptr, german)), kGerman);
    // An explicit language is matched exactly. There is no falling back to the neutral entry,
    // although one exists.
    EXPECT_EQ(FindResourceExA(nullptr, RT_RCDATA, "Named", 1036), nullptr);

    // With neither US English nor neutral, any language is taken.
    HRSRC only = FindResourceA(nullptr, "OnlyGerman", RT_RCDATA);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(LockResource(LoadResource(nullptr, only)), kGerman);
}

TEST(KvWinResource, LoadStringCopiesWithinTheBuffer)
{
    struct Case {
        int size;
        const char* expected;
        int result;
    };
    // The size counts the terminator: 12 holds all 11 letters, 11 cuts the text to 10, and 1
    // leaves room for the zero alone. The result is the number of letters copied.
    const Case cases[] = {
        {40, "Hello there", 11},
        {12, "Hello there", 11},
        {11, "Hello ther", 10},
        {1, "", 0},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The fill makes a write past the given size visible: the byte at buffer[size] must still
        // be 'x'. The buffer is larger than the largest size tried, so that byte exists.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(nullptr, 1, buffer, c.size), c.result) << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer for size " << c.size;
    }

    // An unknown id must empty the buffer, not leave the old text in it.
    char missing[8] = "keep";
    EXPECT_EQ(LoadStringA(nullptr, 2, missing, sizeof missing), 0);
    EXPECT_STREQ(missing, "");

    const char* view = nullptr;
    // With size 0 the buffer argument is the address of a pointer, which receives the place of the
    // text itself. Go by the returned length, since the entry's size counts no terminator.
    EXPECT_EQ(LoadStringA(nullptr, 1, reinterpret_cast<LPSTR>(&view), 0), 11);
    EXPECT_EQ(view, kGreeting);
}

TEST(KvWinResource, UnregisteredTablesAreGone)
{
    static const char kLate[] = "late";
    static const KvResourceEntry late[] = {{RT_STRING, MAKEINTRESOURCEA(77), 0, kLate, 4}};
    {
        // The registration ends with this block; the same lookup after it finds nothing.
        KvModuleResources scoped(late);
        char buffer[8];
        EXPECT_EQ(LoadStringA(nullptr, 77, buffer, sizeof buffer), 4);
    }
    char buffer[8];
    EXPECT_EQ(LoadStringA(nullptr, 77, buffer, sizeof buffer), 0);
    // Other tables of the module are untouched.
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(16000), "PIPL"), nullptr);
}

TEST(KvWinResource, HandlesOfOneModuleAgree)
{
    EXPECT_EQ(KvCanonicalModule(KvModuleFromAddress(kTable)), KvModuleFromAddress(kTable));
    // Null stands for the program itself and gives the same handle as an address inside it.
    EXPECT_EQ(KvCanonicalModule(nullptr), KvModuleFromAddress(kTable));

    // A loader handle of another module maps to that module, which has no resources here.
    HMODULE libm = LoadLibraryA("libm.so.6");
    ASSERT_NE(libm, nullptr);
    HMODULE canonical = KvCanonicalModule(libm);
    EXPECT_NE(canonical, nullptr);
    EXPECT_NE(canonical, KvCanonicalModule(nullptr));
    EXPECT_EQ(FindResourceA(libm, MAKEINTRESOURCEA(16000), "PIPL"), nullptr);
    FreeLibrary(libm);
}
