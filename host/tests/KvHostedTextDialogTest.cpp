// The filter's dialog on the headless screen, run by the real host in process and scripted like
// a user: what each choice applies and stores, the debounced headline, OK and Cancel, the custom
// image, and the preview's pixels.
#include "host/KvFilterHost.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFileWriter.h"
#include "plugin/app/KvPSTextDialog.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/headline/KvPSTextItem.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/tests/KvWinTestEnv.h"

#include "KvHostRunSupport.h"
#include "KvHostedFilterSupport.h"
#include "KvScriptedDialogPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kSettings[] = "Software\\Brindlemoor\\Lumvero\\Settings";

std::string StoredString(const char* key, const char* name)
{
    HKEY k = nullptr;
    char value[1024] = "";
    DWORD type = 0, size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) == ERROR_SUCCESS) {
        if (RegQueryValueExA(k, name, nullptr, &type, (LPBYTE)value, &size) != ERROR_SUCCESS || type != REG_SZ)
            value[0] = 0;
        RegCloseKey(k);
    }
    return value;
}

DWORD StoredNumber(const char* name)
{
    HKEY k = nullptr;
    DWORD value = 0xDEAD, type = 0, size = sizeof value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &k) == ERROR_SUCCESS) {
        if (RegQueryValueExA(k, name, nullptr, &type, (LPBYTE)&value, &size) != ERROR_SUCCESS)
            value = 0xDEAD;
        RegCloseKey(k);
    }
    return value;
}

void StoreString(const char* name, const char* value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(k);
}

// A picture file of one colour, written through the library's own writer.
void WriteImage(const std::string& path, LONG w, LONG h, COLORREF colour)
{
    KvImageFileWriter writer(w, h, 24, [&](LONG, BYTE* row) {
        for (LONG x = 0; x < w; ++x) {
            row[x * 3 + 0] = GetBValue(colour);
            row[x * 3 + 1] = GetGValue(colour);
            row[x * 3 + 2] = GetRValue(colour);
        }
    });
    ASSERT_TRUE(writer.Save(path.c_str())) << path;
}

COLORREF PixelOf(IKvGfxSurface* surface, int x, int y)
{
    KvGfxDCLock lock(surface, false);
    return lock.GetDC() ? ::GetPixel(lock.GetDC()->GetHDC(), x, y) : CLR_INVALID;
}

class KvHostedTextDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = (std::filesystem::path(testing::TempDir()) /
                 ("kvpsdialog-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .lexically_normal()
                    .string();
        std::filesystem::create_directories(m_dir + "/plugin");
        m_env.Set("KV_REGISTRY_DIR", m_dir);
        KvUiOpenHeadless(800, 720);
        app.folder = m_dir + "/plugin/";
        ASSERT_TRUE(app.InitInstance());
    }
    void TearDown() override
    {
        KvUiSetIdleScript(nullptr);
        app.ExitInstance();
        std::filesystem::remove_all(m_dir);
    }
    int16 Run(KvHostImage& image)
    {
        KvFilterHost host(image);
        return KvRunFilter(app, host);
    }
    void Step(std::function<void(KvPSTextDialog&)> step) { app.steps.push_back(std::move(step)); }
    // A click in the middle of a dialog item, or of a list item.
    static void ClickItem(KvPSTextDialog& d, int id)
    {
        CRect r;
        d.GetDlgItem(id)->GetWindowRect(&r);
        KvUiClick(r.CenterPoint().x, r.CenterPoint().y);
    }
    static void ClickListItem(KvPSTextDialog& d, int id, int index)
    {
        CWnd* list = d.GetDlgItem(id);
        RECT r{};
        list->SendMessage(LB_SETTOPINDEX, (WPARAM)index);
        list->SendMessage(LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
        CPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        list->ClientToScreen(&p);
        KvUiClick(p.x, p.y);
    }
    static int ListIndex(KvPSTextDialog& d, int id, const char* text)
    {
        return (int)d.GetDlgItem(id)->SendMessage(LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    }

    KvWinTestEnv m_env;  // put back after the plug-in has gone
    std::string m_dir;
    KvScriptedDialogPlugin app;
};

TEST(KvHostedTextDialogNames, CategoryDisplayNamesAndKeysConvertBothWaysWithoutRegardToCase)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Blend Duo Lined", "BlendDuoLined"}, {"BlendDuoLined", "Blend Duo Lined"}, {"blendduolined", "Blend Duo Lined"},
        {"BLEND LINED", "BlendLined"},       {"Blend Outline", "BlendOutline"},     {"BlendDuo", "Blend Duo"},
        {"Blend Duo Outline", "BlendDuoOutline"}, {"Special", "Special"},          {"More Special", "More Special"},
        {"Blend", "Blend"},                  {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(KvPSTextDialog::ConvertCategoryName(c.in), c.out) << c.in;
}

// The pane's checkerboard: 16-pixel squares, a partial last column and row included, grey at the
// top left.
TEST_F(KvHostedTextDialogTest, APaneOf296By266GetsNineteenBySeventeenSquares)
{
    CWnd parent;
    parent.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 300, nullptr, nullptr);
    CWnd pane;
    pane.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 296, 266, parent.m_hWnd, nullptr);
    KvPSTextPreview preview(&app);
    HWND h = pane.Detach();
    ASSERT_TRUE(preview.SubclassWindow(h));
    preview.Render();
    IKvGfxSurface* picture = preview.GetOffscreen();
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture->GetRect(), KvRect(0, 0, 296, 266));
    const struct {
        int x, y;
        COLORREF colour;
    } samples[] = {
        {0, 0, 0xC0C0C0},     {15, 15, 0xC0C0C0},   {16, 0, 0xFFFFFF},   {0, 16, 0xFFFFFF},  {16, 16, 0xC0C0C0},
        {18 * 16, 0, 0xC0C0C0}, {295, 0, 0xC0C0C0}, {0, 265, 0xC0C0C0}, {295, 265, 0xC0C0C0}, {17 * 16, 265, 0xFFFFFF},
    };
    for (const auto& s : samples)
        EXPECT_EQ(PixelOf(picture, s.x, s.y), s.colour) << s.x << "," << s.y;
    preview.DestroyWindow();
    parent.DestroyWindow();
}

// The dialog opens with nothing applied; 200 ms later the saved font, headline and effect are
// applied once, and the preview shows the headline over the image.
TEST_F(KvHostedTextDialogTest, TheFirstApplyWaitsTwoHundredMillisecondsAndThePreviewShowsTheHeadline)
{
    StoreString("Current Text", "Opening");
    StoreString("Current Effect Category", "Flat");
    StoreString("Current Effect", "Plain Text");
    COLORREF imageCorner = CLR_INVALID;
    Step([&](KvPSTextDialog& d) {
        EXPECT_TRUE(d.IsInitialising());
        EXPECT_EQ(app.GetLayerMan().GetEffect(), nullptr);
        EXPECT_STREQ(app.GetText(), "");
        KvUiAdvanceClock(199);
        EXPECT_TRUE(d.IsInitialising());
        KvUiAdvanceClock(1);
        EXPECT_FALSE(d.IsInitialising());
        ASSERT_NE(app.GetLayerMan().GetEffect(), nullptr);
        EXPECT_STREQ(app.GetLayerMan().GetEffect()->GetDisplayName(), "Plain Text");
        EXPECT_STREQ(app.GetText(), "Opening");
        ASSERT_TRUE(app.GetFont());
        // The headline's pixels differ from the flat grey image and from the checkerboard.
        IKvGfxSurface* picture = d.GetPreview().GetOffscreen();
        const KvRect r = *picture->GetRect();
        int headline = 0;
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2) {
                const COLORREF c = PixelOf(picture, x, y);
                headline += c != 0x808080 && c != 0xC0C0C0 && c != 0xFFFFFF && c != 0;
            }
        EXPECT_GT(headline, 50);
        // The image (twice as wide as high) fills the pane's width, centred; the headline, four
        // times as wide, leaves its top free.
        KvRect shown = r;
        shown.FitAspect(2, 1, true);
        imageCorner = PixelOf(picture, shown.left + 2, shown.top + 2);
        ClickItem(d, IDCANCEL);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), userCanceledErr);
    EXPECT_EQ(imageCorner, 0x808080u) << "the image is shown around the headline";
}

// The selection's frame is dotted: along each side of the frame single black pixels alternate
// with single pixels in the background colour of the pane's device context (white), around the
// frame from its top-right corner.
TEST_F(KvHostedTextDialogTest, TheSelectionsFrameIsDotted)
{
    std::vector<std::string> sides;
    Step([&](KvPSTextDialog& d) {
        IKvGfxSurface* picture = d.GetPreview().GetOffscreen();
        KvRect frame = *picture->GetRect();
        frame.FitAspect(100, 50, true);  // the selection's size, centred
        // The sides as text, '#' black and '-' white, walked left to right and top to bottom.
        auto side = [&](int x0, int y0, int dx, int dy, int n) {
            std::string s;
            for (int i = 0; i < n; ++i) {
                const COLORREF c = PixelOf(picture, x0 + i * dx, y0 + i * dy);
                s += c == 0 ? '#' : c == 0xFFFFFF ? '-' : '?';
            }
            return s;
        };
        sides.push_back(side(frame.left, frame.top, 1, 0, frame.Width()));
        sides.push_back(side(frame.left, frame.bottom - 1, 1, 0, frame.Width()));
        sides.push_back(side(frame.left, frame.top, 0, 1, frame.Height()));
        // The outline starts at the top-right corner, where its pattern closes: the right side
        // is read below it.
        sides.push_back(side(frame.right - 1, frame.top + 1, 0, 1, frame.Height() - 1));
        ClickItem(d, IDCANCEL);
    });
    KvHostImage image = KvFlatImage(300, 200, 0x80);
    const VRect selection{40, 50, 90, 150};  // top, left, bottom, right: 100 x 50
    KvFilterHost host(image, nullptr, &selection);
    EXPECT_EQ(KvRunFilter(app, host), userCanceledErr);
    ASSERT_EQ(sides.size(), 4u);
    for (const std::string& s : sides) {
        SCOPED_TRACE(s);
        ASSERT_GT(s.size(), 12u);
        EXPECT_EQ(s.find('?'), std::string::npos);
        // Each pixel is in the other colour from the one before it.
        for (size_t k = 1; k < s.size(); ++k)
            EXPECT_NE(s[k], s[k - 1]) << "pixel " << k;
    }
}

// The pane shows the host image around the selection, scaled so that the selection fills the
// frame: just inside the frame's corners lie the selection's corner pixels, and every pixel of the
// pane outside the frame shows the image pixel at its place, or the checkerboard where the image
// has none. The image's pixels tell their place: red is x, green y (both divided by the case's
// unit, so that a large image's places fit a byte), blue a mark.
TEST_F(KvHostedTextDialogTest, ThePreviewShowsTheImageAroundTheSelectionWithTheSelectionInItsFrame)
{
    constexpr BYTE kMark = 0x40;
    const struct {
        const char* what;
        VRect selection;  // top, left, bottom, right
        int32 width, height, unit;
    } cases[] = {
        {"wide: the image goes on above and below", {40, 50, 110, 190}, 250, 200, 1},
        {"tall: the image goes on left and right", {30, 100, 150, 160}, 250, 200, 1},
        {"at the image's corner: the checkerboard above", {0, 0, 60, 160}, 250, 200, 1},
        {"larger than the pane: read at every second pixel", {20, 30, 380, 470}, 500, 400, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KvRect sel(c.selection.left, c.selection.top, c.selection.right, c.selection.bottom);
        std::vector<std::string> faults;
        int imagePixelsOutside = 0;
        Step([&](KvPSTextDialog& d) {
            IKvGfxSurface* picture = d.GetPreview().GetOffscreen();
            const KvRect r = *picture->GetRect();
            KvRect frame = r;
            frame.FitAspect(sel.Width(), sel.Height(), true);
            const float sx = (float)frame.Width() / (float)sel.Width(), sy = (float)frame.Height() / (float)sel.Height();
            auto say = [&](const char* where, int x, int y, COLORREF got, float ix, float iy) {
                faults.push_back(std::string(where) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                                 std::to_string(GetRValue(got)) + "," + std::to_string(GetGValue(got)) + " mark " +
                                 std::to_string(GetBValue(got)) + ", wanted " + std::to_string(ix) + "," +
                                 std::to_string(iy));
            };
            // The image pixel that a pane pixel's centre falls on.
            auto imageAt = [&](int x, int y, float& ix, float& iy) {
                ix = (float)sel.left + ((float)x + 0.5f - (float)frame.left) / sx;
                iy = (float)sel.top + ((float)y + 0.5f - (float)frame.top) / sy;
            };
            const float unit = (float)c.unit;
            auto near = [&](COLORREF got, float ix, float iy) {
                return GetBValue(got) == kMark && std::abs((float)GetRValue(got) - ix / unit) <= 1.0f &&
                       std::abs((float)GetGValue(got) - iy / unit) <= 1.0f;
            };
            // Just inside the frame's corners: the selection's corner pixels (within the pixel
            // that a pane pixel covers where the pane shows the image smaller).
            const POINT corners[] = {{frame.left + 1, frame.top + 1},
                                     {frame.right - 2, frame.top + 1},
                                     {frame.left + 1, frame.bottom - 2},
                                     {frame.right - 2, frame.bottom - 2}};
            for (const POINT& k : corners) {
                float ix, iy;
                imageAt(k.x, k.y, ix, iy);
                const COLORREF got = PixelOf(picture, k.x, k.y);
                if (!near(got, ix, iy))
                    say("corner", k.x, k.y, got, ix, iy);
            }
            for (int y = r.top; y < r.bottom; y += 5)
                for (int x = r.left; x < r.right; x += 5) {
                    if (x >= frame.left - 1 && x <= frame.right && y >= frame.top - 1 && y <= frame.bottom)
                        continue;  // inside the frame or on its line
                    float ix, iy;
                    imageAt(x, y, ix, iy);
                    const COLORREF got = PixelOf(picture, x, y);
                    const float w = (float)c.width, h = (float)c.height, edge = 1.5f * unit;
                    if (ix >= edge && iy >= edge && ix <= w - edge && iy <= h - edge) {
                        if (!near(got, ix, iy))
                            say("outside the frame", x, y, got, ix, iy);
                        ++imagePixelsOutside;
                    } else if (ix < -edge || iy < -edge || ix > w + edge || iy > h + edge) {
                        if (got != KvPSTextPreview::kSquareGrey && got != KvPSTextPreview::kSquareWhite)
                            say("past the image", x, y, got, ix, iy);
                    }
                }
            ClickItem(d, IDCANCEL);
        });
        KvHostImage image;
        image.Allocate(c.width, c.height, 3);
        for (int32 y = 0; y < image.height; ++y)
            for (int32 x = 0; x < image.width; ++x) {
                uint8_t* p = image.Row(y) + (size_t)x * 3;
                p[0] = (uint8_t)(x / c.unit);
                p[1] = (uint8_t)(y / c.unit);
                p[2] = kMark;
            }
        KvFilterHost host(image, nullptr, &c.selection);
        EXPECT_EQ(KvRunFilter(app, host), userCanceledErr);
        EXPECT_GT(imagePixelsOutside, 100) << "the image shows around the frame";
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << (faults.empty() ? "" : faults[0]);
    }
}

// Three keys within 300 ms apply the headline once, 300 ms after the third; OK pressed while a
// change waits applies it first; what was typed goes to the history.
TEST_F(KvHostedTextDialogTest, TypingIsAppliedOnceAfterThePauseAndOkAppliesWhatIsStillWaiting)
{
    LONG changes = 0;
    Step([&](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    Step([&](KvPSTextDialog& d) {
        ClickItem(d, 1034);
        KvUiKey(VK_END);
        KvUiKey(VK_HOME, {VK_SHIFT});
        changes = app.GetTextItem()->GetChangeCount();
        KvUiType("a");
        KvUiAdvanceClock(100);
        KvUiType("b");
        KvUiAdvanceClock(100);
        KvUiType("c");
        KvUiAdvanceClock(299);
        EXPECT_STRNE(app.GetText(), "abc");
        EXPECT_EQ(app.GetTextItem()->GetChangeCount(), changes);
        KvUiAdvanceClock(1);
        EXPECT_STREQ(app.GetText(), "abc");
        const LONG applied = app.GetTextItem()->GetChangeCount();
        EXPECT_GT(applied, changes);
        KvUiAdvanceClock(900);
        EXPECT_EQ(app.GetTextItem()->GetChangeCount(), applied) << "applied once";
        EXPECT_EQ(StoredString(kSettings, "Current Text"), "abc");
        KvUiType("d");
        ClickItem(d, IDOK);  // before the timer
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    const KvHostImage before = image;
    EXPECT_EQ(Run(image), noErr);
    EXPECT_STREQ(app.GetText(), "abcd");
    EXPECT_NE(image.pixels, before.pixels);
    EXPECT_EQ(StoredString("Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroText", "1"), "abcd");
}

// However the headline was typed into its text (each step applied, as a pause in typing does),
// OK draws the pixels that a later run of the stored look draws, its plug-in made anew.
TEST_F(KvHostedTextDialogTest, OkDrawsTheStoredLookAlikeHoweverTheHeadlineWasTyped)
{
    struct Case {
        const char* family;
        std::vector<std::function<void()>> keys;  // after the box's text is selected
        const char* stored;                       // in the font's code page
    };
    const auto type = [](const char* utf8) { return [utf8] { KvUiType(utf8); }; };
    const auto key = [](UINT vk, bool shift = false) {
        return [vk, shift] { shift ? KvUiKey(vk, {VK_SHIFT}) : KvUiKey(vk); };
    };
    const Case cases[] = {
        // "日本語", Left, BackSpace: "日語".
        {"Dejima", {type("日"), type("本"), type("語"), key(VK_LEFT), key(VK_BACK)}, "\x93\xFA\x8C\xEA"},
        // Two letters the Greek page lacks typed between (refused).
        {"GFS Porson", {type("Α"), type("Ж"), type("β"), type("Ж"), type("γ")}, "\xC1\xE2\xE3"},
        // A selection replaced.
        {"GFS Porson", {type("Α"), type("x"), type("y"), type("γ"), key(VK_LEFT), key(VK_LEFT, true),
                        key(VK_LEFT, true), type("β")},
         "\xC1\xE2\xE3"},
        // An insertion.
        {"GFS Porson", {type("Α"), type("γ"), key(VK_LEFT), type("β")}, "\xC1\xE2\xE3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.stored);
        StoreString("Current Font Family", c.family);
        std::string family;
        Step([&](KvPSTextDialog& d) {
            KvUiAdvanceClock(250);
            family = app.GetFont() ? app.GetFont()->GetFamilyName() : "";
            ClickItem(d, 1034);
            KvUiKey(VK_END);
            KvUiKey(VK_HOME, {VK_SHIFT});
            for (const auto& k : c.keys) {
                k();
                KvUiAdvanceClock(300);
            }
            ClickItem(d, IDOK);
        });
        KvHostImage typed = KvFlatImage(200, 100, 0x80);
        ASSERT_EQ(Run(typed), noErr);
        if (family != c.family)
            GTEST_SKIP() << c.family << " is not installed: run tools/setup.sh";
        ASSERT_STREQ(app.GetText(), c.stored);

        // A later run, as a new process's: the plug-in made anew, its headline set at once.
        app.ExitInstance();
        ASSERT_TRUE(app.InitInstance());
        Step([&](KvPSTextDialog& d) {
            KvUiAdvanceClock(250);
            ClickItem(d, IDOK);
        });
        KvHostImage stored = KvFlatImage(200, 100, 0x80);
        ASSERT_EQ(Run(stored), noErr);
        ASSERT_STREQ(app.GetText(), c.stored);
        size_t differing = 0;
        for (size_t i = 0; i < typed.pixels.size(); ++i)
            differing += typed.pixels[i] != stored.pixels[i];
        EXPECT_EQ(differing, 0u);
    }
}

// Keys that wait behind one another in the effect list (a held arrow key, queued while a slow
// look is drawn) draw only the effect they stop on: at once where the last key moves the list,
// after a short pause where a later key does not (Tab), and before OK's drawing where Enter
// comes next. A key on its own draws at once, as a click does. In the font list, likewise, only
// the family the keys stop on is applied.
TEST_F(KvHostedTextDialogTest, KeysWaitingInTheListsApplyOnlyWhatTheyStopOn)
{
    std::vector<std::string> names;
    Step([&](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    Step([&](KvPSTextDialog& d) {
        ClickListItem(d, 1027, ListIndex(d, 1027, "Special"));
        CWnd* list = d.GetDlgItem(1013);
        for (int i = 0; i < 9; ++i) {
            CString text;
            static_cast<CListBox*>(list)->GetText(i, text);
            names.emplace_back((const char*)text);
        }
        ClickListItem(d, 1013, 0);
        auto effect = [&] { return std::string(app.GetLayerMan().GetEffect()->GetDisplayName()); };
        ASSERT_EQ(effect(), names[0]);
        LONG changes = app.GetLayerMan().GetEffectChangeCount();

        KvUiKey(VK_DOWN);
        EXPECT_EQ(effect(), names[1]) << "one key draws at once";
        EXPECT_EQ(app.GetLayerMan().GetEffectChangeCount(), ++changes);

        for (int i = 0; i < 5; ++i)
            KvUiKey(VK_DOWN, {}, false);
        KvUiPump();
        EXPECT_EQ(list->SendMessage(LB_GETCURSEL), 6);
        EXPECT_EQ(effect(), names[6]);
        EXPECT_EQ(app.GetLayerMan().GetEffectChangeCount(), ++changes) << "the items passed over are not drawn";
        EXPECT_EQ(StoredString(kSettings, "Current Effect"), names[6]);

        KvUiKey(VK_DOWN, {}, false);
        KvUiKey(VK_TAB, {}, false);
        KvUiPump();
        EXPECT_EQ(list->SendMessage(LB_GETCURSEL), 7);
        EXPECT_EQ(app.GetLayerMan().GetEffectChangeCount(), changes) << "waiting for the keys to be answered";
        KvUiAdvanceClock(KvPSTextDialog::kEffectDelay);
        EXPECT_EQ(effect(), names[7]);
        EXPECT_EQ(app.GetLayerMan().GetEffectChangeCount(), ++changes);
        KvUiAdvanceClock(500);
        EXPECT_EQ(app.GetLayerMan().GetEffectChangeCount(), changes) << "drawn once";

        // The font list alike: the families passed over are not loaded.
        CComboBox* families = (CComboBox*)d.GetDlgItem(1015);
        const int serif = families->FindStringExact(-1, "DejaVu Serif");
        ASSERT_GE(serif, 4);
        families->SetFocus();
        families->SetCurSel(serif - 4);
        LONG text = app.GetTextItem()->GetChangeCount();
        KvUiKey(VK_DOWN);
        const LONG oneFamily = app.GetTextItem()->GetChangeCount() - text;
        EXPECT_GT(oneFamily, 0) << "one key applies its family at once";
        text = app.GetTextItem()->GetChangeCount();
        for (int i = 0; i < 3; ++i)
            KvUiKey(VK_DOWN, {}, false);
        KvUiPump();
        EXPECT_STREQ(app.GetFont()->GetFamilyName(), "DejaVu Serif");
        EXPECT_EQ(StoredString(kSettings, "Current Font Family"), "DejaVu Serif");
        EXPECT_EQ(app.GetTextItem()->GetChangeCount() - text, oneFamily) << "one family applied";

        list->SetFocus();
        KvUiKey(VK_DOWN, {}, false);
        KvUiKey(VK_RETURN);  // OK, while the effect waits for its timer
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), noErr);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(std::string(app.GetLayerMan().GetEffect()->GetDisplayName()), names[8]);
    EXPECT_EQ(StoredString(kSettings, "Current Effect"), names[8]);
}

// A category and an effect chosen in the lists, the family and style, the colours swapped and
// the aspect box: each applies at once, stores its setting and redraws the preview.
TEST_F(KvHostedTextDialogTest, EveryChoiceIsAppliedStoredAndRedrawn)
{
    Step([&](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    std::vector<COLORREF> row;
    auto previewRow = [&](KvPSTextDialog& d) {
        IKvGfxSurface* picture = d.GetPreview().GetOffscreen();
        const KvRect r = *picture->GetRect();
        std::vector<COLORREF> pixels;
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(PixelOf(picture, x, r.top + r.Height() / 2));
        return pixels;
    };
    Step([&](KvPSTextDialog& d) {
        row = previewRow(d);
        ClickListItem(d, 1027, ListIndex(d, 1027, "Blend Duo Lined"));
        EXPECT_EQ(StoredString(kSettings, "Current Effect Category"), "BlendDuoLined");
        ASSERT_NE(app.GetLayerMan().GetEffect(), nullptr);
        KvPosition pos = app.GetFirstEffect("BlendDuoLined");
        KvPSTextEffect* first = app.GetNextEffect(pos, "BlendDuoLined");
        KvPSTextEffect* second = app.GetNextEffect(pos, "BlendDuoLined");
        EXPECT_STREQ(app.GetLayerMan().GetEffect()->GetDisplayName(), first->GetDisplayName());
        ClickListItem(d, 1013, 1);
        EXPECT_STREQ(app.GetLayerMan().GetEffect()->GetDisplayName(), second->GetDisplayName());
        // The layer manager stepped the progress bar through its layers and back to the start.
        auto* progress = static_cast<CProgressCtrl*>(d.GetDlgItem(1030));
        int low = -1, high = -1;
        progress->GetRange(low, high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, (int)app.GetLayerMan().GetLayerCount() + 1);
        EXPECT_EQ(progress->GetPos(), 0);
        EXPECT_EQ(StoredString(kSettings, "Current Effect"), (const char*)second->GetDisplayName());
        EXPECT_NE(previewRow(d), row) << "the preview shows the new effect";
        row = previewRow(d);
    });
    Step([&](KvPSTextDialog& d) {
        // Swap: blue and black by default.
        ClickItem(d, 1052);
        EXPECT_EQ(StoredNumber("Current Primary Colour"), 0u);
        EXPECT_EQ(StoredNumber("Current Secondary Colour"), 0xFF0000u);
        EXPECT_NE(previewRow(d), row);
        row = previewRow(d);
        ClickItem(d, 1024);
        EXPECT_EQ(StoredNumber("Current Aspect"), 0u);
        EXPECT_FALSE(app.GetLayerMan().GetKeepAspect());
        EXPECT_NE(previewRow(d), row);
    });
    Step([&](KvPSTextDialog& d) {
        // The family by the keyboard in its list, then a style.
        CComboBox* families = (CComboBox*)d.GetDlgItem(1015);
        const int serif = families->FindStringExact(-1, "DejaVu Serif");
        ASSERT_GE(serif, 0);
        families->SetFocus();
        families->SetCurSel(serif - 1);
        KvUiKey(VK_DOWN);
        EXPECT_STREQ(app.GetFont()->GetFamilyName(), "DejaVu Serif");
        EXPECT_EQ(StoredString(kSettings, "Current Font Family"), "DejaVu Serif");
        CComboBox* styles = (CComboBox*)d.GetDlgItem(1023);
        const int bold = styles->FindStringExact(-1, "Bold");
        ASSERT_GE(bold, 0);
        styles->SetFocus();
        styles->SetCurSel(bold - 1 >= 0 ? bold - 1 : bold + 1);
        KvUiKey(bold - 1 >= 0 ? VK_DOWN : VK_UP);
        EXPECT_STREQ(app.GetFont()->GetStyleName(), "Bold");
        ClickItem(d, IDOK);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), noErr);
}

// While the chosen font draws none of the headline's characters a note over the preview says so
// in the command line's words, naming an installed family that has them, whatever has the focus;
// OK is refused with a message box, the dialog staying open with the focus in the font list, and
// taken once another font draws the headline.
TEST_F(KvHostedTextDialogTest, WhileTheFontDrawsNoneOfTheHeadlineANoteSaysSoAndOkIsRefused)
{
    StoreString("Current Text", "Big Sale");
    StoreString("Current Font Family", "GFS Porson");
    const std::string begins = "The font \"GFS Porson\" has a glyph for none of the headline's characters (\"B\" "
                               "(U+0042), \"i\" (U+0069), \"g\" (U+0067), \"S\" (U+0053), \"a\" (U+0061), \"l\" "
                               "(U+006C), \"e\" (U+0065)): nothing would be drawn; the installed family \"";
    std::string note;
    bool boxShown = false;
    Step([&](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    Step([&](KvPSTextDialog& d) {
        ASSERT_TRUE(app.GetFont());
        EXPECT_STREQ(app.GetFont()->GetFamilyName(), "GFS Porson");
        note = (const char*)d.GetHeadlineNote();
        EXPECT_EQ(note.substr(0, begins.size()), begins);
        EXPECT_EQ(note.substr(note.size() - std::min(note.size(), (size_t)11)), "\" has them.") << note;
        EXPECT_STREQ(d.GetPreview().GetNote(), note.c_str());
        // The focus elsewhere, in the category list: the note stays.
        ClickListItem(d, 1027, 1);
        EXPECT_STREQ(d.GetPreview().GetNote(), note.c_str());
        EXPECT_TRUE(d.DrawsNothing());
        ClickItem(d, IDOK);
    });
    Step([&](KvPSTextDialog& d) {
        // The message box over the dialog, which stays open.
        boxShown = ::GetActiveWindow() != d.m_hWnd && ::IsWindowVisible(d.m_hWnd);
        KvUiKey(VK_RETURN);
    });
    Step([&](KvPSTextDialog& d) {
        EXPECT_TRUE(boxShown) << "no message box over the open dialog";
        CComboBox* families = (CComboBox*)d.GetDlgItem(1015);
        EXPECT_EQ(::GetFocus(), families->m_hWnd) << "the font list has the focus";
        const int serif = families->FindStringExact(-1, "DejaVu Serif");
        ASSERT_GE(serif, 1);
        families->SetCurSel(serif - 1);
        KvUiKey(VK_DOWN);
        EXPECT_STREQ(app.GetFont()->GetFamilyName(), "DejaVu Serif");
        EXPECT_STREQ(d.GetHeadlineNote(), "");
        EXPECT_STREQ(d.GetPreview().GetNote(), "");
        ClickItem(d, IDOK);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), noErr);
    EXPECT_EQ(StoredString(kSettings, "Current Font Family"), "DejaVu Serif");
}

// A headline the font draws in part: the note names the characters it does not draw, as the
// command line's line does, and OK is taken.
TEST_F(KvHostedTextDialogTest, ANoteNamesTheCharactersTheFontDoesNotDraw)
{
    StoreString("Current Text", "Sale \xCA\xE1\xEB\xDE");  // "Sale Καλή" in code page 1253
    StoreString("Current Font Family", "GFS Porson");
    Step([&](KvPSTextDialog&) { KvUiAdvanceClock(250); });
    Step([&](KvPSTextDialog& d) {
        EXPECT_STREQ(d.GetHeadlineNote(), "The font \"GFS Porson\" has no glyph for \"S\" (U+0053), \"a\" (U+0061), "
                                          "\"l\" (U+006C), \"e\" (U+0065); they are not drawn.");
        EXPECT_STREQ(d.GetPreview().GetNote(), d.GetHeadlineNote());
        EXPECT_FALSE(d.DrawsNothing());
        ClickItem(d, IDOK);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), noErr);
}

// shows each one as composed.
TEST_F(KvHostedTextDialogTest, ThePreviewsPicturesAreTheOnesItHasAlwaysComposedAndTheScreenShowsThem)
{
    StoreString("Current Text", "Preview");
    StoreString("Current Effect Category", "Metallic");
    StoreString("Current Effect", "Chrome");
    // FNV-1a of the composed picture's colours, row by row.
    auto hashOf = [](KvPSTextDialog& d) {
        IKvGfxSurface* picture = d.GetPreview().GetOffscreen();
        const KvRect r = *picture->GetRect();
        KvGfxDCLock lock(picture, false);
        uint64_t hash = 1469598103934665603ull;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = ::GetPixel(lock.GetDC()->GetHDC(), x, y);
                for (int b = 0; b < 4; ++b)
                    hash = (hash ^ ((c >> (8 * b)) & 0xFF)) * 1099511628211ull;
            }
        return hash;
    };
    // The pane's client area on the screen against the composed picture, every pixel.
    auto screenShows = [](KvPSTextDialog& d) {
        KvUiPump();
        KvPSTextPreview& preview = d.GetPreview();
        IKvGfxSurface* picture = preview.GetOffscreen();
        const KvRect r = *picture->GetRect();
        int w = 0, h = 0;
        const std::vector<uint32_t> screen = KvUiCapture(nullptr, &w, &h);
        CPoint origin(0, 0);
        preview.ClientToScreen(&origin);
        KvGfxDCLock lock(picture, false);
        int differ = 0;
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) {
                const COLORREF c = ::GetPixel(lock.GetDC()->GetHDC(), r.left + x, r.top + y);
                const uint32_t rgb = ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
                differ += screen[(size_t)(origin.y + y) * (size_t)w + (size_t)(origin.x + x)] != rgb;
            }
        return differ;
    };
    std::vector<uint64_t> hashes;
    Step([&](KvPSTextDialog& d) {
        hashes.push_back(hashOf(d));
        EXPECT_EQ(screenShows(d), 0) << "as the dialog opens";
        KvUiAdvanceClock(200);
        hashes.push_back(hashOf(d));
        EXPECT_EQ(screenShows(d), 0) << "after the first apply";
        ClickItem(d, 1034);
        KvUiKey(VK_END);
        KvUiType("s");
        KvUiAdvanceClock(300);
        hashes.push_back(hashOf(d));
        ClickItem(d, 1052);
        hashes.push_back(hashOf(d));
        ClickItem(d, 1024);
        hashes.push_back(hashOf(d));
        EXPECT_EQ(screenShows(d), 0) << "after the changes";
        ClickItem(d, IDCANCEL);
    });
    // A picture with detail in both directions, so that the image's scaling into the pane shows.
    KvHostImage image;
    image.Allocate(300, 180, 3);
    for (int32 y = 0; y < image.height; ++y)
        for (int32 x = 0; x < image.width; ++x)
            for (int32 p = 0; p < 3; ++p)
                image.pixels[((size_t)y * (size_t)image.width + (size_t)x) * 3 + (size_t)p] =
                    (uint8_t)((x * (p + 1) + y * (3 - p) * 2 + ((x ^ y) & 8) * 9) & 0xFF);
    EXPECT_EQ(Run(image), userCanceledErr);
    const std::vector<uint64_t> expected = {2914066298521101422ull, 6425931235713274633ull, 2244915593757865331ull,
                                            16825932953887524518ull, 14477908471717464125ull};
    EXPECT_EQ(hashes, expected);
}

// Cancel draws nothing and saves what OK saves: the custom file and both histories.
TEST_F(KvHostedTextDialogTest, CancelLeavesTheImageAndSavesTheCustomFileAndHistories)
{
    Step([&](KvPSTextDialog& d) {
        KvUiAdvanceClock(250);
        // The system menu ends with a separator and the About item.
        CMenu* menu = d.GetSystemMenu(FALSE);
        ASSERT_TRUE(menu);
        const int items = (int)menu->GetMenuItemCount();
        char text[64] = "";
        menu->GetMenuString(items - 1, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "About Lumvero...");
        EXPECT_EQ(menu->GetMenuItemID(items - 1), KvPSTextDialog::kAboutCommand);
        // There is no help on this platform: Help does nothing and the dialog stays.
        ClickItem(d, ID_HELP);
        EXPECT_TRUE(d.IsWindowVisible());
        CWnd* custom = d.GetDlgItem(1042);
        custom->SetWindowText("typed.png");
        ClickItem(d, IDCANCEL);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    const KvHostImage before = image;
    EXPECT_EQ(Run(image), userCanceledErr);
    EXPECT_EQ(image.pixels, before.pixels);
    EXPECT_EQ(StoredString(kSettings, "Custom File"), "typed.png");
    EXPECT_EQ(StoredString("Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroCustom", "1"), "typed.png");
    EXPECT_EQ(StoredString("Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroText", "1"), "Your Text Here");
}

TEST_F(KvHostedTextDialogTest, ListedControlsAreEnabledAndDisabledTogetherSkippingMissingOnes)
{
    Step([&](KvPSTextDialog& d) {
        KvUiAdvanceClock(250);
        const int ids[] = {1042, 1015, 4321, 0};  // 4321 names no item
        d.EnableControls(ids, false);
        EXPECT_FALSE(d.GetDlgItem(1042)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(1015)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        d.EnableControls(ids, true);
        EXPECT_TRUE(d.GetDlgItem(1042)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(1015)->IsWindowEnabled());
        ClickItem(d, IDCANCEL);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), userCanceledErr);
}

// The custom image: an 11 x 11 picture becomes an 8-bit grey Texture.bmp of 1210 bytes in the
// settings folder, a 10 x 300 one removes it; an effect that reads it shows the group and moves
// the buttons down.
TEST_F(KvHostedTextDialogTest, TheCustomImageWritesOrRemovesTheTextureAndItsGroupShowsWithTheEffect)
{
    const std::string small = m_dir + "/small.bmp", thin = m_dir + "/thin.png";
    WriteImage(small, 11, 11, RGB(255, 255, 255));
    WriteImage(thin, 10, 300, RGB(0, 0, 0));
    const std::string texture = m_dir + "/Texture.bmp";
    Step([&](KvPSTextDialog& d) {
        KvUiAdvanceClock(250);
        EXPECT_FALSE(d.GetDlgItem(1042)->IsWindowVisible());
        CRect okBefore;
        d.GetDlgItem(IDOK)->GetWindowRect(&okBefore);
        CRect dialogBefore;
        d.GetWindowRect(&dialogBefore);
        ClickListItem(d, 1027, ListIndex(d, 1027, "Custom"));
        ASSERT_TRUE(app.GetLayerMan().GetEffect()->UsesCustomImage());
        EXPECT_TRUE(d.GetDlgItem(1042)->IsWindowVisible());
        CRect okAfter, dialogAfter;
        d.GetDlgItem(IDOK)->GetWindowRect(&okAfter);
        d.GetWindowRect(&dialogAfter);
        EXPECT_GT(okAfter.top, okBefore.top);
        EXPECT_EQ(okAfter.top - okBefore.top, dialogAfter.Height() - dialogBefore.Height());
        EXPECT_FALSE(d.GetDlgItem(1050)->IsWindowVisible()) << "the blur slider stays hidden";

        // Browse: the file dialog, the picture's name typed and Enter.
        ClickItem(d, 1043);
    });
    Step([&](KvPSTextDialog&) {
        KvUiType(small.c_str());
        KvUiKey(VK_RETURN);
    });
    Step([&](KvPSTextDialog& d) {
        struct stat st{};
        ASSERT_EQ(stat(texture.c_str(), &st), 0) << texture;
        EXPECT_EQ(st.st_size, 1210);
        EXPECT_TRUE(std::filesystem::is_empty(app.folder)) << "written beside the plug-in";
        KvImage2 written;
        ASSERT_TRUE(KvLoadImageFile(texture.c_str(), &written, true));
        EXPECT_EQ(written.GetBitCount(), 8);
        EXPECT_EQ(written.GetWidth(), 11);
        CString shown;
        d.GetDlgItem(1042)->GetWindowText(shown);
        EXPECT_STREQ(shown, small.c_str());

        // Stretch, Tile and Invert set the options and apply the effect again; the texture stays.
        const KvPSTextEffect* effect = app.GetLayerMan().GetEffect();
        ClickItem(d, 1048);
        EXPECT_TRUE(app.GetCustomStretch());
        EXPECT_NE(app.GetLayerMan().GetEffect(), effect) << "a new clone";
        ClickItem(d, 1047);
        EXPECT_FALSE(app.GetCustomStretch());
        ClickItem(d, 1049);
        EXPECT_TRUE(app.GetCustomInvert());
        struct stat again{};
        ASSERT_EQ(stat(texture.c_str(), &again), 0);
        EXPECT_EQ(again.st_mtim.tv_nsec, st.st_mtim.tv_nsec);

        d.GetDlgItem(1042)->SetWindowText(thin.c_str());
        d.ApplyCustomImage();
        EXPECT_NE(stat(texture.c_str(), &st), 0) << "a picture 10 pixels wide gives no texture";
        ClickItem(d, IDOK);
    });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    EXPECT_EQ(Run(image), noErr);
    EXPECT_EQ(StoredString(kSettings, "Custom File"), thin);
}

// A Browse keeps the texture with the settings it was chosen under: the program run on those
// settings draws it, and runs with settings folders of their own (fresh ones, or the same folder
// once removed) draw the built-in bitmap.
TEST_F(KvHostedTextDialogTest, ABrowsedTextureIsSeenOnlyByRunsOnItsOwnSettings)
{
    const std::string picture = m_dir + "/stripes.png";
    KvImageFileWriter writer(40, 30, 24, [](LONG y, BYTE* row) {
        for (LONG x = 0; x < 40; ++x)
            std::fill_n(row + x * 3, 3, (BYTE)((x / 4 + y / 3) % 2 ? 240 : 20));
    });
    ASSERT_TRUE(writer.Save(picture.c_str()));
    Step([&](KvPSTextDialog& d) {
        KvUiAdvanceClock(250);
        ClickListItem(d, 1027, ListIndex(d, 1027, "Custom"));
        ClickItem(d, 1043);
    });
    Step([&](KvPSTextDialog&) {
        KvUiType(picture.c_str());
        KvUiKey(VK_RETURN);
    });
    Step([&](KvPSTextDialog& d) { ClickItem(d, IDOK); });
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    ASSERT_EQ(Run(image), noErr);
    ASSERT_TRUE(std::filesystem::exists(m_dir + "/Texture.bmp"));
    EXPECT_TRUE(std::filesystem::is_empty(app.folder)) << "written beside the plug-in";

    const std::string in = m_dir + "/in.png";
    WriteImage(in, 300, 120, RGB(128, 128, 128));
    auto run = [&](const std::string& settings, const char* out) {
        const KvHostOutcome o = KvRunHostCommand("KV_REGISTRY_DIR=" + KvShellWord(settings) + " " + KvShellWord(KV_HOST_PROGRAM) +
                                                 " --text Custom --effect CustomBlendFlat " + KvShellWord(in) + " " + KvShellWord(m_dir + "/" + out));
        EXPECT_EQ(o.status, 0) << o.output;
        // A BMP holds the pixels and nothing that changes from run to run.
        std::ifstream file(m_dir + "/" + out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string fresh = run(m_dir + "/fresh", "fresh.bmp");
    EXPECT_NE(run(m_dir, "own.bmp"), fresh) << "the browsed texture was not drawn";
    EXPECT_EQ(run(m_dir + "/other", "other.bmp"), fresh) << "another folder's texture was drawn";
    std::filesystem::remove_all(m_dir + "/reset");
    std::filesystem::create_directories(m_dir + "/reset");
    std::filesystem::copy_file(m_dir + "/Texture.bmp", m_dir + "/reset/Texture.bmp");
    EXPECT_NE(run(m_dir + "/reset", "copied.bmp"), fresh);
    std::filesystem::remove_all(m_dir + "/reset");
    EXPECT_EQ(run(m_dir + "/reset", "reset.bmp"), fresh) << "removing the settings folder did not reset it";
}

// The run without a script on the headless screen: as if the dialog opened with OK pressed at
// once, the saved look is drawn and the headline joins its history.
TEST(KvHostedTextDialogHeadless, OkIsPressedAsTheDialogOpens)
{
    const std::string dir = testing::TempDir() + "/kvpsdialog-headless-" + std::to_string(getpid());
    KvWinTestEnv env;
    env.Set("KV_REGISTRY_DIR", dir);
    KvUiOpenHeadless(800, 720);
    KvPSTextPlugin plain;
    ASSERT_TRUE(plain.InitInstance());
    StoreString("Current Text", "Headless");
    KvHostImage image = KvFlatImage(200, 100, 0x80);
    const KvHostImage before = image;
    KvFilterHost host(image);
    EXPECT_EQ(KvRunFilter(plain, host), noErr);
    EXPECT_NE(image.pixels, before.pixels);
    EXPECT_EQ(StoredString("Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroText", "1"), "Headless");
    plain.ExitInstance();
    std::filesystem::remove_all(dir);
}


// The plug-in that makes its dialog on the headless screen and presses OK as it opens, as every
// run without a window did before the look was applied without one.
class DialogMadePlugin : public KvPSTextPlugin {
protected:
    bool MakesDialogUnseen() const override { return true; }
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The run nobody sees applies the saved look without making the dialog: the settings file it
// leaves and the picture it draws are byte for byte those of the dialog made and closed with OK,
// from no settings, from a look the options stored, and from stored choices the lists do not
// hold as stored (a missing family, another letter case, an unknown category or effect, a
// headline past the field's length) or that OK completes (the custom image's history).
TEST(KvHostedTextDialogHeadless, TheLookAppliedWithoutTheDialogStoresAndDrawsWhatTheDialogDid)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> strings;
        std::vector<std::pair<const char*, DWORD>> numbers;
    };
    const std::string longText(1200, 'W');
    const Case cases[] = {
        {"no settings", {}, {}},
        {"a look the options stored",
         {{"Current Text", "Options"}, {"Current Effect Category", "Metallic"}, {"Current Effect", "Chrome"},
          {"Current Font Family", "DejaVu Serif"}},
         {{"Current Font Style", 1}, {"Current Primary Colour", 0x3366CC}, {"Current Secondary Colour", 0x00FF00},
          {"Current Aspect", 0}}},
        {"a missing family and names in another case",
         {{"Current Font Family", "No Such Family"}, {"Current Effect Category", "special"},
          {"Current Effect", "plain text"}, {"Current Text", "Case"}},
         {}},
        {"an unknown category and effect, a long headline",
         {{"Current Effect Category", "Nonsense"}, {"Current Effect", "Nothing"}, {"Current Text", longText}},
         {{"Current Font Style", 7}}},
        {"an empty headline, the custom image's history",
         {{"Current Text", ""}, {"FilenameHistories\\LumveroCustom|1", "/no/such/texture.bmp"},
          {"FilenameHistories\\LumveroText|1", "Older"}, {"FilenameHistories\\LumveroText|2", "Oldest"}},
         {}},
        {"a headline of two lines with a tab and blanks", {{"Current Text", " Two\r\nLines\tand\n "}}, {}},
        {"a saved custom file and a headline in the history",
         {{"Settings|Custom File", "/no/such/other.bmp"}, {"Current Text", "oldest"},
          {"FilenameHistories\\LumveroText|1", "Older"}, {"FilenameHistories\\LumveroText|2", "Oldest"}},
         {}},
    };
    const std::string base = testing::TempDir() + "/kvpsdialog-unseen-" + std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string settings[2];
        KvHostImage images[2];
        for (int made = 0; made < 2; ++made) {
            const std::string dir = base + (made ? "/made" : "/unseen");
            std::filesystem::remove_all(dir);
            KvWinTestEnv env;
            env.Set("KV_REGISTRY_DIR", dir);
            KvUiOpenHeadless(800, 720);
            // One application object at a time: the latest made is the module's application.
            std::unique_ptr<KvPSTextPlugin> application = made ? std::make_unique<DialogMadePlugin>()
                                                         : std::make_unique<KvPSTextPlugin>();
            KvPSTextPlugin& plugin = *application;
            ASSERT_TRUE(plugin.InitInstance());
            auto keyOf = [](const char* name, std::string& value) {
                const std::string n = name;
                const size_t bar = n.find('|');
                if (bar == std::string::npos)
                    return std::string(kSettings);
                value = n.substr(bar + 1);
                return std::string("Software\\Brindlemoor\\Lumvero\\") + n.substr(0, bar);
            };
            for (const auto& [name, value] : c.strings) {
                std::string valueName = name;
                const std::string key = keyOf(name, valueName);
                HKEY k = nullptr;
                ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                          ERROR_SUCCESS);
                RegSetValueExA(k, valueName.c_str(), 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
                RegCloseKey(k);
            }
            for (const auto& [name, value] : c.numbers) {
                HKEY k = nullptr;
                ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettings, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                          ERROR_SUCCESS);
                RegSetValueExA(k, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
                RegCloseKey(k);
            }
            images[made] = KvFlatImage(160, 90, 0x80);
            KvFilterHost host(images[made]);
            EXPECT_EQ(KvRunFilter(plugin, host), noErr);
            plugin.ExitInstance();
            settings[made] = FileBytes(dir + "/HKEY_CURRENT_USER.kvreg");
        }
        EXPECT_FALSE(settings[1].empty());
        EXPECT_EQ(settings[0], settings[1]);
        EXPECT_EQ(images[0].pixels, images[1].pixels);
    }
    std::filesystem::remove_all(base);
}

}  // namespace
