// The file open dialog over a folder of its own, with and without a child template, the colour
// chooser with the module's custom colours, and the framework classes' owner-draw reflection.
#include "KvUiCtlFixture.h"

#include "platform/ui/KvUiCommonDialogs.h"
#include "platform/ui/KvUiColourMath.h"
#include "platform/win32/KvWinCodePage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

class KvUiFileDialogs : public KvCtlFolderTest {};

const char kFilter[] = "Images\0*.bmp;*.png\0All files\0*.*\0";

// An open dialog over `folder` with the images' filter, its answer written into `file`.
OPENFILENAMEA OpenRequest(char* file, DWORD size, const std::string& folder, DWORD flags)
{
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = flags;
    return ofn;
}

TEST_F(KvUiFileDialogs, NavigatesIntoAFolderAndPicksAFile)
{
    char file[512] = "";
    OPENFILENAMEA ofn = OpenRequest(file, sizeof file, m_root, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    std::vector<std::string> first, inside, up;
    Script({[&] {
                HWND d = FindWindow(nullptr, "Open");
                ASSERT_NE(d, nullptr);
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, chx1)));
                first = ListTexts(GetDlgItem(d, lst1));
                ClickListItem(GetDlgItem(d, lst1), "sub", true);
            },
            [&] {
                HWND d = FindWindow(nullptr, "Open");
                inside = ListTexts(GetDlgItem(d, lst1));
                ClickItem(d, KV_FILE_UP_BUTTON);
            },
            [&] {
                HWND d = FindWindow(nullptr, "Open");
                up = ListTexts(GetDlgItem(d, lst1));
                ClickListItem(GetDlgItem(d, lst1), "sub", true);
            },
            [&] { ClickListItem(GetDlgItem(FindWindow(nullptr, "Open"), lst1), "b.png"); },
            [&] { ClickItem(FindWindow(nullptr, "Open"), IDOK); }});
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(first, (std::vector<std::string>{"sub", "a.bmp"}));  // notes.txt is filtered out
    EXPECT_EQ(inside, (std::vector<std::string>{"b.png"}));
    EXPECT_EQ(up, first);
    char real[PATH_MAX];
    ASSERT_NE(realpath((m_root + "/sub/b.png").c_str(), real), nullptr);
    EXPECT_STREQ(file, real);
    EXPECT_STREQ(file + ofn.nFileOffset, "b.png");
    EXPECT_STREQ(file + ofn.nFileExtension, "png");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

// A UTF-8 path as typed in the dialog's code page (1252), empty where the page cannot write it:
// the test folder's own path may hold letters past ASCII too (TMPDIR).
std::string InCodePage(const std::string& utf8)
{
    std::u16string wide(utf8.size() + 1, u'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), (int)wide.size());
    std::string out(utf8.size() + 1, '\0');
    BOOL lacked = FALSE;
    const int bytes = units > 0 ? WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), (int)out.size(), nullptr, &lacked) : 0;
    out.resize(bytes > 0 && !lacked ? (size_t)bytes - 1 : 0);
    return out;
}

// Names on the disk are UTF-8; the dialog shows and takes them in its code page (1252) where that
// holds them: "café" is listed as such and found as typed, while a name the page cannot write
// ("Ж.png") is listed byte for byte and still chosen from the list. The path handed back is the
// one on the disk.
TEST_F(KvUiFileDialogs, NamesPastAsciiAreShownAndTypedInTheDialogsCodePage)
{
    const std::string cafe = "caf\xC3\xA9", zhe = "\xD0\x96.png";
    ASSERT_EQ(mkdir((m_root + "/" + cafe).c_str(), 0755), 0);
    std::ofstream(m_root + "/" + cafe + "/pic.png") << "x";
    std::ofstream(m_root + "/" + cafe + "/d\xC3\xA9j\xC3\xA0.bmp") << "x";
    std::ofstream(m_root + "/" + zhe) << "x";
    char real[PATH_MAX];
    ASSERT_NE(realpath(m_root.c_str(), real), nullptr);
    const std::string root = real;
    struct Case {
        const char* how;
        std::function<void(HWND)> choose;  // with the dialog open at the root
        std::string chosen;
    };
    std::vector<std::string> listed, inside;
    const Case cases[] = {
        {"clicked",
         [&](HWND d) {
             listed = ListTexts(GetDlgItem(d, lst1));
             ClickListItem(GetDlgItem(d, lst1), "caf\xE9", true);
         },
         root + "/" + cafe + "/pic.png"},
        {"typed", [&](HWND d) { SetDlgItemTextA(d, edt1, "caf\xE9/pic.png"); }, root + "/" + cafe + "/pic.png"},
        {"typed whole", [&](HWND d) { SetDlgItemTextA(d, edt1, (InCodePage(root) + "/caf\xE9/d\xE9j\xE0.bmp").c_str()); },
         root + "/" + cafe + "/d\xC3\xA9j\xC3\xA0.bmp"},
        {"clicked as on the disk", [&](HWND d) { ClickListItem(GetDlgItem(d, lst1), zhe.c_str()); }, root + "/" + zhe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A folder whose path the code page cannot write cannot be typed whole.
        if (std::string(c.how) == "typed whole" && InCodePage(root).empty())
            continue;
        char file[512] = "";
        OPENFILENAMEA ofn = OpenRequest(file, sizeof file, m_root, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
        const bool clicksIn = std::string(c.how) == "clicked";
        std::vector<std::function<void()>> steps = {[&] { c.choose(FindWindow(nullptr, "Open")); }};
        if (clicksIn)
            steps.push_back([&] {
                HWND d = FindWindow(nullptr, "Open");
                inside = ListTexts(GetDlgItem(d, lst1));
                ClickListItem(GetDlgItem(d, lst1), "pic.png");
            });
        steps.push_back([&] { ClickItem(FindWindow(nullptr, "Open"), IDOK); });
        Script(steps);
        ASSERT_TRUE(GetOpenFileNameA(&ofn));
        EXPECT_EQ(std::string(file), c.chosen);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"caf\xE9", "sub", "a.bmp", zhe}));
    EXPECT_EQ(inside, (std::vector<std::string>{"d\xE9j\xE0.bmp", "pic.png"}));
}

TEST_F(KvUiFileDialogs, MissingFileIsRefusedWithAMessageAndCancelAnswersFalse)
{
    char file[512] = "missing.bmp";
    OPENFILENAMEA ofn = OpenRequest(file, sizeof file, m_root, OFN_EXPLORER | OFN_FILEMUSTEXIST);
    bool sawMessage = false;
    Script({[&] { KvUiKey(VK_RETURN, {}, false); },
            [&] {
                // The message box is up now, above the file dialog.
                HWND active = GetActiveWindow();
                char caption[64] = "";
                GetWindowText(active, caption, sizeof caption);
                sawMessage = std::string(caption) == "Open";
                KvUiKey(VK_RETURN, {}, false);
            },
            [&] { ClickItem(FindWindow(nullptr, "Open"), IDCANCEL); }});
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(sawMessage);
}

class KvUiColourDialogs : public KvCtlTest {};

TEST_F(KvUiColourDialogs, PickedBasicColourIsTheResultAndAddedCustomColoursAreKept)
{
    COLORREF custom[16];
    for (COLORREF& c : custom)
        c = RGB(255, 255, 255);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN;
    std::string red, hue;
    COLORREF sample = CLR_INVALID;
    Script({[&] { ClickItem(FindWindow(nullptr, "Colour"), KV_CC_BASIC_FIRST + 16); },  // third row, first
            [&] {
                HWND d = FindWindow(nullptr, "Colour");
                char t[8] = "";
                GetDlgItemText(d, KV_CC_RED, t, sizeof t);
                red = t;
                GetDlgItemText(d, KV_CC_HUE, t, sizeof t);
                hue = t;
                POINT p = CentreOf(GetDlgItem(d, KV_CC_SAMPLE));
                HDC screen = GetDC(nullptr);
                sample = GetPixel(screen, p.x, p.y);
                ReleaseDC(nullptr, screen);
                ClickItem(d, KV_CC_ADD);
            },
            [&] { ClickItem(FindWindow(nullptr, "Colour"), IDOK); }});
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
    EXPECT_EQ(red, "255");
    EXPECT_EQ(hue, "0");
    EXPECT_EQ(sample, RGB(255, 0, 0));
    EXPECT_EQ(custom[0], RGB(255, 0, 0));
    EXPECT_EQ(custom[1], RGB(255, 255, 255));

    // The next run offers it as a custom colour; a typed number changes the colour.
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    cc.rgbResult = RGB(1, 2, 3);
    Script({[&] { ClickItem(FindWindow(nullptr, "Colour"), KV_CC_CUSTOM_FIRST + 0); },
            [&] {
                HWND d = FindWindow(nullptr, "Colour");
                SetDlgItemText(d, KV_CC_GREEN, "128");
                ClickItem(d, IDOK);
            }});
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));
}

TEST_F(KvUiColourDialogs, CancelKeepsTheCallersColourAndCollapsedDialogOpensOnRequest)
{
    CHOOSECOLORA cc{};
    COLORREF custom[16] = {};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(9, 9, 9);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    bool collapsed = false, opened = false;
    Script({[&] {
                HWND d = FindWindow(nullptr, "Colour");
                collapsed = !IsWindowVisible(GetDlgItem(d, KV_CC_SPECTRUM));
                ClickItem(d, KV_CC_DEFINE);
            },
            [&] {
                HWND d = FindWindow(nullptr, "Colour");
                opened = IsWindowVisible(GetDlgItem(d, KV_CC_SPECTRUM)) && !IsWindowEnabled(GetDlgItem(d, KV_CC_DEFINE));
                ClickItem(d, KV_CC_BASIC_FIRST + 7);
            },
            [&] { KvUiKey(VK_ESCAPE, {}, false); }});
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
    EXPECT_TRUE(collapsed);
    EXPECT_TRUE(opened);
}

}  // namespace
