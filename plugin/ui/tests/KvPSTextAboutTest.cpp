// The About box as the user meets it (its picture, its three lines, a click closing it, the link
// opening the site instead) and the help loader, which finds no help control here and keeps
// that failure.
#include "plugin/framework/KvHtmlHelp.h"
#include "plugin/ui/KvPSTextAbout.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"

#include "platform/ui/KvUiDisplay.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string Text(CWnd& window)
{
    CString t;
    window.GetWindowText(t);
    return (LPCSTR)t;
}

class AboutBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.SetEnv("KV_REGISTRY_DIR", m_folder.Sub("registry"));
        m_app.SetRegistryKey("Brindlemoor");
    }
    KvWinTestFolder m_folder;
    CWinApp m_app{"Lumvero"};
};

TEST_F(AboutBoxTest, ShowsItsPictureAndLinesAndAClickOnThePictureClosesIt)
{
    KvTestParent parent;
    KvPSTextAbout about(nullptr);
    std::string version, notice, link, address;
    CRect box, linkRect;
    COLORREF corner = 0;
    bool transparent = false;
    KvUiSetIdleSteps({[&] {
                   about.GetClientRect(&box);
                   about.ClientToScreen(&box);
                   about.GetWebLink().GetWindowRect(&linkRect);
                   version = Text(about.GetVersionText());
                   notice = Text(about.GetNoticeText());
                   link = Text(about.GetWebLink());
                   address = (LPCSTR)about.GetWebLink().GetURL();
                   transparent = about.GetVersionText().IsTransparent() && about.GetNoticeText().IsTransparent();
                   KvTestPump();
                   corner = KvTestScreenPixel(box.left + 12, box.top + 12);
                   KvUiClick(box.left + 12, box.top + 12, 0, false);
               }});
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(Version 2\.02 \([A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d\))")))
        << version;
    EXPECT_EQ(notice, KvPSTextAbout::kDefaultNotice);
    EXPECT_EQ(link, KvPSTextAbout::kDefaultSiteName);
    EXPECT_EQ(address, KvPSTextAbout::kDefaultSiteAddress);
    EXPECT_TRUE(transparent);
    EXPECT_EQ(about.GetWebLink().GetUnderline(), 0);
    // The picture fills the box inside its frame, corner to corner.
    CBitmap picture;
    ASSERT_TRUE(picture.Attach(KvCtlLoadBitmap(KvPSTextAbout::kBackgroundBitmap)));
    BITMAP info{};
    picture.GetBitmap(&info);
    EXPECT_EQ(box.Width(), info.bmWidth);
    EXPECT_EQ(box.Height(), std::abs(info.bmHeight));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&picture);
    EXPECT_EQ(corner, dc.GetPixel(12, 12));
    dc.SelectObject(old);
    // The link sits centred in the lower part, over the picture.
    EXPECT_NEAR(linkRect.CenterPoint().x, box.CenterPoint().x, 2);
    EXPECT_GT(linkRect.top, box.top + box.Height() * 3 / 4);
}

// The box opens centred over the window it belongs to (the main dialog that is active), and
// centred on the screen when there is none (the host's About command).
TEST_F(AboutBoxTest, OpensCentredOverItsOwnerOrTheScreen)
{
    for (const bool withOwner : {true, false}) {
        SCOPED_TRACE(withOwner ? "over the active window" : "no window");
        std::unique_ptr<KvTestParent> parent;
        if (withOwner) {
            parent = std::make_unique<KvTestParent>(400, 300);
            parent->SetWindowPos(nullptr, 100, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        } else {
            KvUiOpenHeadless(1024, 768);
        }
        const CRect around = parent ? CRect(100, 60, 500, 360) : CRect(0, 0, 1024, 768);
        KvPSTextAbout about(nullptr);
        CRect box;
        HWND owner = nullptr;
        KvUiSetIdleSteps({[&] {
                       about.GetWindowRect(&box);
                       owner = ::GetWindow(about.m_hWnd, GW_OWNER);
                       KvUiClick(box.left + 12, box.top + 12, 0, false);
                   }});
        EXPECT_EQ(about.DoModal(), IDOK);
        EXPECT_EQ(owner, parent ? parent->m_hWnd : nullptr);
        ASSERT_FALSE(box.IsRectEmpty());
        EXPECT_NEAR(box.CenterPoint().x, around.CenterPoint().x, 1);
        EXPECT_NEAR(box.CenterPoint().y, around.CenterPoint().y, 1);
    }
}

TEST_F(AboutBoxTest, TheLinkOpensTheSettingsAddressThroughTheOpenerAndLeavesTheBoxOpen)
{
    m_app.WriteProfileString("Settings", "About Notice", "Made by hand");
    m_app.WriteProfileString("Settings", "Web Site Name", "example site");
    m_app.WriteProfileString("Settings", "Web Site Address", "https://example.invalid/a b;$(touch x)");
    // The desktop's opener: records its arguments, one a line.
    const std::string opener = m_folder.Sub("xdg-open");
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && "
                             "/bin/mv \"$0.part\" \"$0.args\"\n";
    chmod(opener.c_str(), 0755);
    m_folder.SetEnv("PATH", m_folder.Path() + ":/usr/bin:/bin");
    KvTestParent parent;
    KvPSTextAbout about(nullptr);
    std::string notice, link;
    bool openAfterLink = false;
    KvUiSetIdleSteps({[&] {
                   notice = Text(about.GetNoticeText());
                   link = Text(about.GetWebLink());
                   const CPoint c = KvTestCentre(&about.GetWebLink());
                   KvUiClick(c.x, c.y, 0, false);
               },
               [&] {
                   openAfterLink = ::IsWindowVisible(about.m_hWnd) != FALSE;
                   CRect box;
                   about.GetClientRect(&box);
                   about.ClientToScreen(&box);
                   KvUiClick(box.left + 5, box.bottom - 3, 0, false);
               }});
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(openAfterLink);
    EXPECT_EQ(notice, "Made by hand");
    EXPECT_EQ(link, "example site");
    // One argument, exactly the address: nothing of it was read by a shell.
    EXPECT_EQ(KvWinTestFolder::ReadWhenWritten(opener + ".args"), "https://example.invalid/a b;$(touch x)\n");
    struct stat st;
    EXPECT_NE(stat("x", &st), 0);
}

void SetClassPath(const std::string& path)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, KvHtmlHelpLoader::kClassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)path.size() + 1);
    RegCloseKey(k);
}

// A shared object that is certainly loadable: the C library the tests run on.
std::string LoadableModule()
{
    // The C library, found by a function no sanitizer intercepts (printf would name the program).
    Dl_info info{};
    dladdr((void*)&gnu_get_libc_version, &info);
    return info.dli_fname ? info.dli_fname : "";
}

TEST(HtmlHelpLoaderTest, WithoutAHelpControlEveryCallAnswersZeroAndNoLaterCallTriesAgain)
{
    KvWinTestFolder folder;
    folder.SetEnv("KV_REGISTRY_DIR", folder.Sub("registry"));
    KvHtmlHelpLoader loader(14);
    EXPECT_EQ(loader.Resolve(), nullptr);
    EXPECT_TRUE(loader.HasFailed());
    EXPECT_EQ(loader.GetModule(), nullptr);
    // A control registered afterwards is not looked for: the failure holds.
    SetClassPath(LoadableModule());
    EXPECT_EQ(loader.Resolve(), nullptr);
    EXPECT_EQ(loader.GetModule(), nullptr);

    // The module's own entry points answer 0, the second time at once.
    EXPECT_EQ(HtmlHelpA(nullptr, "Lumvero.chm", HH_DISPLAY_TOPIC, 0), nullptr);
    EXPECT_EQ(HtmlHelpA(nullptr, "Lumvero.chm", HH_HELP_CONTEXT, 7), nullptr);
    EXPECT_EQ(HtmlHelpW(nullptr, L"Lumvero.chm", HH_DISPLAY_TOPIC, 0), nullptr);
}

TEST(HtmlHelpLoaderTest, TheRegisteredPathIsLoadedAndAModuleWithoutTheExportIsAFailure)
{
    KvWinTestFolder folder;
    folder.SetEnv("KV_REGISTRY_DIR", folder.Sub("registry"));
    const std::string module = LoadableModule();
    ASSERT_FALSE(module.empty());
    SetClassPath(module);
    KvHtmlHelpLoader loader(14);
    EXPECT_EQ(loader.Resolve(), nullptr);  // shared objects have no numbered exports
    EXPECT_NE(loader.GetModule(), nullptr);
    EXPECT_TRUE(loader.HasFailed());
    // A registered file that is no module falls back to the name, which is not found either.
    const std::string notModule = folder.Sub("hhctrl.ocx");
    std::ofstream(notModule) << "not a module";
    SetClassPath(notModule);
    KvHtmlHelpLoader second(15);
    EXPECT_EQ(second.Resolve(), nullptr);
    EXPECT_EQ(second.GetModule(), nullptr);
    EXPECT_TRUE(second.HasFailed());
}

}  // namespace
