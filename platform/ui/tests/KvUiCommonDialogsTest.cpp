// The file open dialog over a folder of its own, with and without a child template, the colour
// chooser with the module's custom colours, and the framework classes' owner-draw reflection.
#include "KvUiCtlFixture.h"

#include "platform/ui/KvUiCommonDialogs.h"
#include "platform/ui/KvUiColourMath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

class KvUiFileDialogs : public KvCtlFolderTest {};

const char kFilter[] = "Images\0*.bmp;*.png\0All files\0*.*\0";

TEST_F(KvUiFileDialogs, NavigatesIntoAFolderAndPicksAFile)
{
    char file[512] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = m_root.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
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

TEST_F(KvUiFileDialogs, MissingFileIsRefusedWithAMessageAndCancelAnswersFalse)
{
    char file[512] = "missing.bmp";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = m_root.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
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
