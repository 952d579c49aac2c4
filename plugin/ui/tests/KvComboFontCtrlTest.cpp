// The font combo box over the text library's font manager: its list, the lazy samples the
// 10 ms timer renders while the list is dropped, the fallback font and the sample's geometry.
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvImage/KvDIBBuffer.h"
#include "plugin/ui/KvComboFontCtrl.h"
#include "plugin/ui/KvFontSession.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
};

// Fonts that cannot write the letters of their own names.
const char kGreekFont[] = "/usr/share/fonts/opentype/porson/GFSPorson.otf";  // "GFS Porson": R alone
const char kJapaneseFont[] = "/usr/share/fonts/truetype/dejima-mincho/dejima-mincho-r227.ttf";  // "Dejima"
// A Cyrillic font that has the Latin letters too.
const char kCyrillicFont[] = "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf";  // "MisakiGothic"

// A font manager over a folder of a few installed fonts, and of some more when asked.
struct FontFixture {
    KvWinTestFolder folder;
    std::unique_ptr<KvFontSession> session;
    bool ok = false;

    explicit FontFixture(std::initializer_list<const char*> more = {})
    {
        std::vector<const char*> all(std::begin(kFonts), std::end(kFonts));
        all.insert(all.end(), more.begin(), more.end());
        for (const char* f : all) {
            if (!std::filesystem::exists(f))
                return;
            std::filesystem::copy_file(f, folder.Sub(std::filesystem::path(f).filename().string()));
        }
        session = std::make_unique<KvFontSession>(folder.Path().c_str());
        ok = session->GetFontManager() != nullptr;
    }
    IKvTextFontMan* fonts() const { return session->GetFontManager(); }
};

#define KV_REQUIRE_FONTS(f) \
    if (!(f).ok)            \
    GTEST_SKIP() << "the fonts of tools/setup.sh are missing"

struct Combo {
    KvTestParent parent{640, 480};
    KvComboFontCtrl combo;
    explicit Combo(IKvTextFontMan* fonts, DWORD ownerDraw = CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS) : combo(fonts)
    {
        EXPECT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT | ownerDraw,
                                 CRect(10, 10, 250, 300), &parent, 30));
        KvTestPump();
    }
    int WithSamples()
    {
        int n = 0;
        for (int i = 0; i < combo.GetCount(); ++i)
            n += combo.GetItem(i) && combo.GetItem(i)->HasSample();
        return n;
    }
};

}  // namespace

TEST(ComboFontCtrlTest, ListsEveryFamilySortedWithTimesNewRomanAsTheFallback)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    ASSERT_TRUE(c.combo.IsInitialised());
    ASSERT_EQ(c.combo.GetCount(), 5);
    const char* expected[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Mono", "Liberation Sans", "Liberation Serif"};
    for (int i = 0; i < 5; ++i) {
        CString name;
        c.combo.GetLBText(i, name);
        EXPECT_EQ(name, CString(expected[i]));
        EXPECT_EQ(c.combo.GetItemHeight(i), 22);
        ASSERT_NE(c.combo.GetItem(i), nullptr);
        EXPECT_FALSE(c.combo.GetItem(i)->HasSample());
    }
    ASSERT_NE(c.combo.GetFallbackFont(), nullptr);
    EXPECT_STREQ(c.combo.GetFallbackFont()->GetFamilyName(), "Liberation Serif");
    c.combo.Init();  // the work is done once
    EXPECT_EQ(c.combo.GetCount(), 5);
}

TEST(ComboFontCtrlTest, AnOwnerDrawFixedTemplateIsFilledByTheSecondInit)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    // The subclassing's Init has run (the window is made): it only changed the styles.
    Combo c(f.fonts(), CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
    EXPECT_FALSE(c.combo.IsInitialised());
    EXPECT_EQ(c.combo.GetCount(), 0);
    EXPECT_TRUE(c.combo.GetStyle() & CBS_OWNERDRAWVARIABLE);
    c.combo.Init();
    EXPECT_TRUE(c.combo.IsInitialised());
    EXPECT_EQ(c.combo.GetCount(), 5);
}

TEST(ComboFontCtrlTest, SamplesAppearOnePerTickWhileTheListIsDropped)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    c.combo.SetFocus();
    c.combo.ShowDropDown(TRUE);
    KvTestPump();
    EXPECT_TRUE(c.combo.IsTimerRunning());
    const int before = c.WithSamples();
    KvTestAdvance(10);
    EXPECT_EQ(c.WithSamples(), before + (before < 5 ? 1 : 0));
    KvTestAdvance(100);
    EXPECT_EQ(c.WithSamples(), 5);
    KvTestAdvance(20);
    EXPECT_FALSE(c.combo.IsTimerRunning());  // every visible item has its sample
    // Choosing an item in the list tells the parent as well: the control does not keep the
    // notification to itself.
    KvTestKey(VK_DOWN);
    KvTestKey(VK_RETURN);
    EXPECT_GE(c.parent.Count(WM_COMMAND, 30, CBN_SELCHANGE), 1);
    // Closing the list stops a timer started again.
    c.combo.ShowDropDown(FALSE);
    KvTestAdvance(20);
    EXPECT_FALSE(c.combo.IsTimerRunning());
}

TEST(ComboFontCtrlTest, ASampleSitsOnBaseline16At16AndAHalfPixelsFrom4Across)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    KvFontCtrlItem* item = c.combo.GetItem(3);  // Liberation Sans
    ASSERT_NE(item, nullptr);
    KvInterfacePtr<IKvAlphaSurface> sample = item->RenderSample(CRect(0, 0, 200, 22), "");
    ASSERT_TRUE(sample);
    EXPECT_EQ(item->GetTextX(), 4);
    KvGfxSurfaceLock lock(sample.Get(), *sample->GetRect(), KvGfxAccess::ReadOnly);
    KvGfxSurfaceDib* dib = lock.Get();
    ASSERT_NE(dib, nullptr);
    int left = 1000, top = 1000, bottom = -1;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 200; ++x)
            if (dib->bits[(ptrdiff_t)y * dib->pitch + x] > 128) {
                left = std::min(left, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // "Liberation Sans": no descenders, so the ink ends on the baseline row 15; the capital L
    // stands about 0.73 em high (16.5 x 0.73 = 12 rows) and starts at the left bearing past x 4.
    EXPECT_EQ(bottom, 15);
    EXPECT_NEAR(top, 15 - 12 + 1, 1);
    EXPECT_GE(left, 4);
    EXPECT_LE(left, 6);
    // The font is in use only while it draws.
    EXPECT_EQ(item->GetFont()->GetUserCount(), 0);
}

// A coverage map handed in as an 8-bit DIB becomes the sample, and comes back as a copy.
TEST(ComboFontCtrlTest, ASampleCanBeSetAndTakenAsADib)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    KvFontCtrlItem* item = c.combo.GetItem(0);
    ASSERT_NE(item, nullptr);
    item->SetSampleDIB(nullptr);
    EXPECT_FALSE(item->HasSample());
    EXPECT_EQ(item->GetSampleDIB(), nullptr);

    auto* dib = new KvDIBBuffer();
    dib->Create(10, 4, 8, nullptr);
    for (DWORD i = 0; i < dib->GetImageSize(); ++i)
        dib->GetBits()[i] = BYTE(i * 7);
    item->SetSampleDIB(dib);  // the item owns it now
    ASSERT_TRUE(item->HasSample());
    std::unique_ptr<KvDIBBuffer> copy(item->GetSampleDIB());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetBits(), dib->GetBits());
    EXPECT_EQ(copy->GetWidth(), 10);
    EXPECT_EQ(copy->GetHeight(), 4);
    ASSERT_EQ(copy->GetImageSize(), dib->GetImageSize());
    EXPECT_EQ(std::memcmp(copy->GetBits(), dib->GetBits(), dib->GetImageSize()), 0);
    item->SetSampleDIB(nullptr);
    EXPECT_FALSE(item->HasSample());
}

// Drawing a text of one's own goes through a coverage map of its own: the item's sample stays.
TEST(ComboFontCtrlTest, ATextSampleIsDrawnWithoutTouchingTheItemsSample)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    KvFontCtrlItem* item = c.combo.GetItem(3);  // Liberation Sans
    ASSERT_NE(item, nullptr);
    item->SetSampleDIB(nullptr);
    KvFontSampleSurface surface(200, 22);
    IKvDIBSurface* dib = surface.GetSurface();
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER& h = dib->GetBitmapInfo()->bmiHeader;
    const size_t pitch = (size_t(h.biWidth) * h.biBitCount / 8 + 3) & ~size_t(3);
    std::memset(dib->GetBits(), 0, pitch * size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight));
    KvTestCanvas canvas(200, 22);
    item->DrawTextSample(canvas.dc(), dib, CRect(0, 0, 200, 22), "Sample");
    EXPECT_FALSE(item->HasSample());
    int ink = 0, dark = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF p = canvas.At(x, y);
            ink += GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200;
            dark += p == RGB(0, 0, 0);
        }
    EXPECT_GT(ink, 20);  // white text on the cleared surface
    EXPECT_GT(dark, 200 * 22 / 2);
}

// The list opens kDroppedWidth (300) pixels wide, also for a combo box that a dialog template made and the
// control only subclassed afterwards (its WM_CREATE came before the control was there).
TEST(ComboFontCtrlTest, TheListOpensThreeHundredPixelsWideHoweverTheBoxWasMade)
{
    FontFixture f;
    KV_REQUIRE_FONTS(f);
    Combo made(f.fonts());
    EXPECT_EQ(made.combo.GetDroppedWidth(), KvComboFontCtrl::kDroppedWidth);

    const HWND box = ::CreateWindowExA(0, WC_COMBOBOX, "",
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT |
                                           CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS,
                                       10, 320, 150, 200, made.parent.m_hWnd, (HMENU)(UINT_PTR)31, nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    KvComboFontCtrl subclassed(f.fonts());
    ASSERT_TRUE(subclassed.SubclassWindow(box));
    KvTestPump();
    EXPECT_TRUE(subclassed.IsInitialised());
    EXPECT_EQ(subclassed.GetDroppedWidth(), KvComboFontCtrl::kDroppedWidth);
    subclassed.ShowDropDown(TRUE);
    KvTestPump();
    CRect dropped;
    subclassed.GetDroppedControlRect(&dropped);
    EXPECT_EQ(dropped.Width(), KvComboFontCtrl::kDroppedWidth);
    subclassed.ShowDropDown(FALSE);
}

// A family whose font cannot write the letters of its name (spaces and signs say nothing) has
// the name drawn first in the fallback font, so that its row is never blank or a lone glyph; a
// family made for a script of its own then shows the script's name in its own letters (a row of
// its glyphs after the prefix), while one of that script that can write its name shows the name.
TEST(ComboFontCtrlTest, AFamilyThatCannotWriteItsNameShowsItInTheFallbackFontThenItsScript)
{
    FontFixture f({kGreekFont, kJapaneseFont, kCyrillicFont});
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    struct Case {
        const char* family;
        bool prefixed;
        int ownInk;  // columns with ink from where the font's own text starts, at least
    } const cases[] = {
        {"Liberation Sans", false, 50},
        {"DejaVu Serif", false, 50},
        {"GFS Porson", true, 30},     // a space and one capital R of its nine letters; "Ελληνικά"
        {"Dejima", true, 30},         // no Latin letter at all; "日本語"
        {"MisakiGothic", false, 50},  // Cyrillic, with the Latin letters of its name
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.family);
        const int index = c.combo.FindStringExact(-1, k.family);
        ASSERT_GE(index, 0);
        KvFontCtrlItem* item = c.combo.GetItem(index);
        ASSERT_NE(item, nullptr);
        KvInterfacePtr<IKvAlphaSurface> sample = item->RenderSample(CRect(0, 0, 280, 22), "");
        ASSERT_TRUE(sample);
        // The prefix "(name) " moves the font's own text on by its width.
        if (k.prefixed)
            EXPECT_GT(item->GetTextX(), 4 + 40);
        else
            EXPECT_EQ(item->GetTextX(), 4);
        KvGfxSurfaceLock lock(sample.Get(), *sample->GetRect(), KvGfxAccess::ReadOnly);
        KvGfxSurfaceDib* dib = lock.Get();
        ASSERT_NE(dib, nullptr);
        int own = 0;
        for (int x = item->GetTextX(); x < 280; ++x) {
            bool ink = false;
            for (int y = 0; y < 22 && !ink; ++y)
                ink = dib->bits[(ptrdiff_t)y * dib->pitch + x] > 128;
            own += ink;
        }
        EXPECT_GE(own, k.ownInk) << "the font's own letters";
    }
}

// Each face of a font collection is a family of the list, whose samples are drawn in its own face.
TEST(ComboFontCtrlTest, EachFaceOfACollectionIsAFamilyOfTheList)
{
    FontFixture f({KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/pair.ttc"});
    KV_REQUIRE_FONTS(f);
    Combo c(f.fonts());
    c.combo.Init();
    EXPECT_EQ(c.combo.GetCount(), 7);
    std::vector<std::vector<BYTE>> samples;
    for (const char* family : {"Kv Pair Latin", "Kv Pair Cyrillic"}) {
        SCOPED_TRACE(family);
        const int index = c.combo.FindStringExact(-1, family);
        ASSERT_GE(index, 0);
        KvFontCtrlItem* item = c.combo.GetItem(index);
        ASSERT_NE(item, nullptr);
        KvInterfacePtr<IKvAlphaSurface> sample = item->RenderSample(CRect(0, 0, 280, 22), "AAAA");
        ASSERT_TRUE(sample);
        EXPECT_EQ(item->GetTextX(), 4);  // the face draws the text itself
        KvGfxSurfaceLock lock(sample.Get(), *sample->GetRect(), KvGfxAccess::ReadOnly);
        KvGfxSurfaceDib* dib = lock.Get();
        ASSERT_NE(dib, nullptr);
        std::vector<BYTE> bits;
        int ink = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 280; ++x) {
                bits.push_back(dib->bits[(ptrdiff_t)y * dib->pitch + x]);
                ink += bits.back() > 128;
            }
        EXPECT_GT(ink, 40);
        samples.push_back(bits);
    }
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NE(samples[0], samples[1]) << "the two faces' rectangles differ";
}
