// The application object on its own: start-up, the catalogue, the saved settings and what each
// setter writes, and the headline's conversion through the font's code page.
#include "plugin/app/KvPSTextPlugin.h"

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxScreen/KvGfxScreenLibrary.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"
#include "KvText/KvTextFont.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/headline/KvPSTextItem.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"
#include "plugin/ui/KvHistoryEditCombo.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/tests/KvWinTestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kSettings[] = "Software\\Brindlemoor\\Lumvero\\Settings";

// A font that answers one code page.
class PagedFont : public KvTextFont {
public:
    explicit PagedFont(LONG page) : KvTextFont(nullptr), m_page(page) {}
    LONG GetCodePage(LONG) override { return m_page; }

private:
    LONG m_page;
};

KvInterfacePtr<IKvTextFont> Font(LONG page)
{
    KvTextFont* font = new PagedFont(page);
    KvInterfacePtr<IKvTextFont> f;
    font->QueryInterface(IID_IKvTextFont, &f);
    font->Release();
    return f;
}

class KvPSTextPluginTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = testing::TempDir() + "/kvpsapp-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(m_dir);
        m_env.Set("KV_REGISTRY_DIR", m_dir);
    }
    void TearDown() override
    {
        if (started)
            app.ExitInstance();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    void StartUp()
    {
        ASSERT_TRUE(app.InitInstance());
        started = true;
    }
    std::string HiveFile() const { return m_dir + "/HKEY_CURRENT_USER.kvreg"; }
    ino_t HiveInode() const
    {
        struct stat st;
        return stat(HiveFile().c_str(), &st) == 0 ? st.st_ino : 0;
    }
    DWORD StoredNumber(const char* name)
    {
        HKEY key = nullptr;
        DWORD value = 0xDEAD, type = 0, size = sizeof value;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            if (RegQueryValueExA(key, name, nullptr, &type, (LPBYTE)&value, &size) != ERROR_SUCCESS || type != REG_DWORD)
                value = 0xDEAD;
            RegCloseKey(key);
        }
        return value;
    }

    KvWinTestEnv m_env;  // put back after the plug-in has gone
    std::string m_dir;
    KvPSTextPlugin app;
    bool started = false;
};

TEST_F(KvPSTextPluginTest, SavedSettingsStartAtTheirDefaultsAndLiveUnderTheProductsKey)
{
    StartUp();
    EXPECT_STREQ(app.GetSavedText(), "Your Text Here");
    EXPECT_STREQ(app.GetSavedCategory(), "Special");
    EXPECT_STREQ(app.GetSavedEffect(), "Plain Text");
    EXPECT_STREQ(app.GetSavedFontFamily(), "Arial");
    EXPECT_EQ(app.GetSavedFontStyle(), 4);
    EXPECT_EQ(app.GetSavedPrimaryColour(), 0xFF0000u);
    EXPECT_EQ(app.GetSavedSecondaryColour(), 0u);
    EXPECT_TRUE(app.GetSavedAspect());
    EXPECT_FALSE(app.GetCustomStretch());
    EXPECT_FALSE(app.GetCustomInvert());
    EXPECT_EQ(app.GetCustomBlur(), 0);

    app.SetPrimaryColour(0x123456);
    app.SetAspect(false);
    EXPECT_EQ(StoredNumber("Current Primary Colour"), 0x123456u);
    EXPECT_EQ(StoredNumber("Current Aspect"), 0u);
    EXPECT_EQ(app.GetSavedPrimaryColour(), 0x123456u);
    EXPECT_FALSE(app.GetSavedAspect());

    // The custom-image options reach the registry when the module unloads, as 0 when never set.
    app.ExitInstance();
    started = false;
    EXPECT_EQ(StoredNumber("Custom Invert"), 0u);
    EXPECT_EQ(StoredNumber("Custom Stretch"), 0u);
    EXPECT_EQ(StoredNumber("Custom Blur"), 0u);
}

// The text rectangle places the text and the layers and renders there; the render rectangle
// alone can then be moved on its own, as a host that renders elsewhere needs.
TEST_F(KvPSTextPluginTest, RenderRectangleFollowsTheTextRectangleUntilSetOnItsOwn)
{
    StartUp();
    app.SetTextRect(RECT{10, 20, 110, 70});
    EXPECT_EQ(app.GetRenderRect(), KvRect(10, 20, 110, 70));
    app.SetRenderRect(0, 0, 300, 200);
    EXPECT_EQ(app.GetRenderRect(), KvRect(0, 0, 300, 200));
}

// Code in the module creates the graphics session and the DirectDraw surfaces by class ID as it
// creates the raster surfaces: the screen library is registered with the others.
TEST_F(KvPSTextPluginTest, StartUpRegistersTheScreenClassesBesideTheRasterOnes)
{
    StartUp();
    KvInterfacePtr<IKvGfxSession> session;
    EXPECT_TRUE(app.CreateInstance(CLSID_KvGfxSession, IID_IKvGfxSession, &session));
    KvInterfacePtr<IKvGfxSurface> dx;
    EXPECT_TRUE(app.CreateInstance(CLSID_KvDXSurface, IID_IKvGfxSurface, &dx));
    KvInterfacePtr<IKvDIBSurface> dib;
    EXPECT_TRUE(app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
}

TEST_F(KvPSTextPluginTest, StartUpLoadsThePenStylesBesideTheModuleAndFilesTheCatalogueByExactKey)
{
    StartUp();
    EXPECT_GT(app.GetPenStyleManager()->GetCount(), 1) << "only the built-in style: Styles/Pens.ini not read";
    EXPECT_TRUE(app.GetStartupError().IsEmpty()) << app.GetStartupError().GetText();
    KvPosition pos = app.GetFirstEffect("Special");
    ASSERT_NE(pos, nullptr);
    KvPSTextEffect* first = app.GetNextEffect(pos, "Special");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetDisplayName(), "SimpleOutline");
    KvPosition flat = app.GetFirstEffect("Flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_STREQ(app.GetNextEffect(flat, "Flat")->GetDisplayName(), "Plain Text");
    EXPECT_EQ(app.GetFirstEffect("special"), nullptr);
    EXPECT_EQ(app.GetFirstEffect("Working"), nullptr);
    KvPosition untouched = app.GetFirstEffect("Special");
    EXPECT_EQ(app.GetNextEffect(untouched, "Nowhere"), nullptr);
    EXPECT_EQ(untouched, app.GetFirstEffect("Special"));
}

// The catalogue is made per category when first asked for: each category lists its table's
// effects in the table's order, however the categories are visited, and a second start makes
// them again.
TEST_F(KvPSTextPluginTest, EachCategoryListsItsTablesEffectsInOrder)
{
    StartUp();
    auto names = [&](const char* key) {
        std::vector<std::string> out;
        for (KvPosition pos = app.GetFirstEffect(key); pos;)
            out.push_back(app.GetNextEffect(pos, key)->GetDisplayName().GetText());
        return out;
    };
    size_t total = 0;
    for (int c = KvPSTextEffectCategoryCount - 1; c >= 0; --c) {
        const char* key = TextEffectCategoryKeys[c];
        SCOPED_TRACE(key);
        std::vector<std::string> expected;
        for (const TextEffectCreator* creator = TextEffectCategoryTables[c]; *creator; ++creator) {
            std::unique_ptr<KvPSTextEffect> effect((*creator)());
            expected.push_back(effect->GetDisplayName().GetText());
        }
        EXPECT_EQ(app.GetEffectCount(key), (LONG)expected.size());
        EXPECT_EQ(names(key), expected);
        total += expected.size();
    }
    EXPECT_EQ(total, size_t(KvPSTextEffectCount));
    app.CreateEffects();
    EXPECT_EQ(names("Special").size(), (size_t)app.GetEffectCount("Special"));
    EXPECT_EQ(names("Special").front(), "SimpleOutline");
}

TEST_F(KvPSTextPluginTest, TheSameHeadlineTwiceWritesNothing)
{
    StartUp();
    app.SetText("Twice");
    EXPECT_STREQ(app.GetSavedText(), "Twice");
    const ino_t written = HiveInode();
    ASSERT_NE(written, 0u);
    app.SetText("Twice");
    EXPECT_EQ(HiveInode(), written) << "the settings file was written again";
    app.SetText("Other");
    EXPECT_NE(HiveInode(), written);
}

// A headline typed before any font is kept, drawn from nothing, and converted when the first
// font arrives.
TEST_F(KvPSTextPluginTest, AHeadlineBeforeAnyFontWaitsForTheFirstFont)
{
    StartUp();
    app.SetText("Hi");
    EXPECT_STREQ(app.GetSavedText(), "Hi");
    EXPECT_EQ(app.GetTextItem()->GetText(), nullptr);

    KvInterfacePtr<IKvUnknown> found(app.GetFontManager()->FindFamily("DejaVu Sans"));
    KvInterfacePtr<IKvTextFontFamilyMan> family;
    ASSERT_TRUE(found && found->QueryInterface(IID_IKvTextFontFamilyMan, &family));
    LONG style = 4;
    SHORT id = family->FindBestMatch(&style, false);
    KvInterfacePtr<IKvDrawObjectMan> fonts;
    ASSERT_TRUE(family->QueryInterface(IID_IKvDrawObjectMan, &fonts));
    KvInterfacePtr<IKvUnknown> object(fonts->GetById(id));
    KvInterfacePtr<IKvTextFont> font;
    ASSERT_TRUE(object && object->QueryInterface(IID_IKvTextFont, &font));
    app.SetFont(font);
    ASSERT_NE(app.GetTextItem()->GetText(), nullptr);
    EXPECT_EQ(std::u16string(app.GetTextItem()->GetText()), u"Hi");
    EXPECT_STREQ(app.GetSavedFontFamily(), "DejaVu Sans");
}

TEST_F(KvPSTextPluginTest, TheHeadlineIsConvertedThroughTheFontsCodePage)
{
    struct Case {
        LONG page;
        const char* bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {42, "AB", u"\xF041\xF042"},                   // symbol fonts: 0xF000 | byte
        {932, "\x82\xA0\x82\xA2", u"\x3042\x3044"},    // two double-byte characters
        {1251, "\xC0\xE0", u"\x0410\x0430"},
        {1252, "\xC0\xE0", u"\x00C0\x00E0"},
        {1252, "", u""},
    };
    for (const Case& c : cases) {
        KvInterfacePtr<IKvTextFont> font = Font(c.page);
        const int length = (int)strlen(c.bytes);
        std::u16string out((size_t)length + 1, u'?');
        int produced = KvPSTextPlugin::ConvertText(font.Get(), out.data(), c.bytes, length);
        EXPECT_EQ(out.substr(0, (size_t)produced), c.units) << c.page;
        EXPECT_EQ(out[(size_t)produced], 0) << c.page;
    }
}

// A font whose file has not been loaded yet knows only its names, not its code page (the font
// list's fonts until their sample is drawn): the headline is read in the page the font reports
// once loaded, as a run that starts in that font reads it. Before, such a font was taken as of
// the Western page: choosing the Cyrillic face in the dialog's list left "Caf\xE9" as "Café",
// whose "é" the face lacks, where the command line draws "Cafй".
TEST_F(KvPSTextPluginTest, AFontNotLoadedYetReadsTheHeadlineInItsOwnCodePage)
{
    StartUp();
    const std::string pair = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/pair.ttc";
    KvInterfacePtr<IKvDrawText> draw(app.GetFontManager()->GetDrawText());
    ASSERT_TRUE(draw);
    // Names only, as the font manager scans them: face 0 is "Kv Pair Latin", face 1 "Kv Pair Cyrillic".
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> latin(KvTextFont::CreateFromFile(draw.Get(), pair.c_str(), &option, true, 0));
    KvInterfacePtr<IKvTextFont> cyrillic(KvTextFont::CreateFromFile(draw.Get(), pair.c_str(), &option, true, 1));
    ASSERT_TRUE(latin && cyrillic);
    ASSERT_FALSE(cyrillic->IsLoaded());
    ASSERT_STREQ(cyrillic->GetFamilyName(), "Kv Pair Cyrillic");

    app.SetText("Caf\xE9");
    app.SetFont(latin);
    ASSERT_NE(app.GetTextItem()->GetText(), nullptr);
    EXPECT_EQ(std::u16string(app.GetTextItem()->GetText()), u"Caf\u00E9");
    app.SetFont(cyrillic);
    ASSERT_NE(app.GetTextItem()->GetText(), nullptr);
    EXPECT_EQ(std::u16string(app.GetTextItem()->GetText()), u"Caf\u0439");
    EXPECT_EQ(cyrillic->GetCodePage(0), 1251);
    // The headline item is the font's one user: the one held while the page was read is gone.
    EXPECT_EQ(cyrillic->GetUserCount(), 1);
    EXPECT_EQ(latin->GetUserCount(), 0);
    app.SetFont(latin);
    EXPECT_EQ(std::u16string(app.GetTextItem()->GetText()), u"Caf\u00E9");
    EXPECT_STREQ(app.GetSavedText(), "Caf\xE9");
}

// Two objects alive at once (a test beside the module's own, say): the older one stays the
// application until it goes, the other takes over then, and what is written through the
// application (the dialog's histories) reaches the profile whichever goes first.
TEST(KvPSTextPluginObjects, TheOldestLiveObjectIsTheApplicationAndTheNextTakesOverWhenItGoes)
{
    for (const bool oldestGoesFirst : {false, true}) {
        SCOPED_TRACE(oldestGoesFirst ? "the oldest goes first" : "the newest goes first");
        const std::string dir = testing::TempDir() + "/kvpsapp-" + std::to_string(getpid()) + "-pair";
        std::filesystem::remove_all(dir);
        KvWinTestEnv env;
        env.Set("KV_REGISTRY_DIR", dir);
        {
            auto older = std::make_unique<KvPSTextPlugin>();
            ASSERT_TRUE(older->InitInstance());
            auto newer = std::make_unique<KvPSTextPlugin>();
            EXPECT_EQ(AfxGetApp(), older.get());
            ASSERT_TRUE(newer->InitInstance());
            EXPECT_EQ(KvPSGetHeadlineHost(), older.get());
            EXPECT_EQ(KvPSGetPenStyleLibrary(), older->GetPenStyleManager());

            std::unique_ptr<KvPSTextPlugin>& going = oldestGoesFirst ? older : newer;
            KvPSTextPlugin* staying = (oldestGoesFirst ? newer : older).get();
            going->ExitInstance();
            going.reset();
            EXPECT_EQ(AfxGetApp(), staying);
            EXPECT_EQ(KvPSGetHeadlineHost(), staying);
            EXPECT_EQ(KvPSGetPenStyleLibrary(), staying->GetPenStyleManager());

            KvHistoryEditCombo::SaveHistoryOf("LumveroText", "Kept");
            CStringList history;
            KvHistoryEditCombo::ReadHistory("LumveroText", history);
            ASSERT_EQ(history.GetCount(), 1);
            EXPECT_STREQ(history.GetHead(), "Kept");
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroText",
                                    0, KEY_READ, &key),
                      ERROR_SUCCESS);
            RegCloseKey(key);
            staying->ExitInstance();
        }
        EXPECT_EQ(AfxGetApp(), nullptr);
        EXPECT_FALSE(KvPSHasHeadlineHost());
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

}  // namespace

TEST_F(KvPSTextPluginTest, TheDragCursorIsTheFourWayMoveCursor)
{
    HCURSOR cursor = app.GetDragCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(KvUiCursorId(cursor), 32646u);  // IDC_SIZEALL
}
