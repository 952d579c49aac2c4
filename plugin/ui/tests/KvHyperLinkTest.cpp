// The hyperlink: its hover, visited and link colours over time, its size, the failure message
// and the fall-back to the command registered for ".htm", run without a shell.
#include "plugin/ui/KvHyperLink.h"
#include "plugin/ui/KvLinkFailureBox.h"
#include "platform/ui/KvUiDisplay.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/KvWinShell.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

// A link made from a plain static window, subclassed as a dialog's DDX_Control does.
void MakeLink(KvHyperLink& link, KvTestParent& parent, const char* text, DWORD style, const CRect& rect)
{
    const HWND window = ::CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                          rect.Width(), rect.Height(), parent.m_hWnd, (HMENU)(UINT_PTR)77, nullptr, nullptr);
    ASSERT_NE(window, (HWND) nullptr);
    ASSERT_TRUE(link.SubclassWindow(window));
    KvTestPump();
}

void SetDefaultValue(const char* key, const char* value)
{
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, nullptr, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(k);
}

}  // namespace

TEST(HyperLinkTest, HoverShowsTheHoverColourUntilTheTimerSeesThePointerOutside)
{
    KvTestParent parent;
    KvHyperLink link;
    MakeLink(link, parent, "https://example.invalid/", 0, CRect(20, 20, 300, 40));
    EXPECT_EQ(link.GetTextColour(), RGB(0, 0, 238));
    EXPECT_EQ(link.GetURL(), CString("https://example.invalid/"));
    const CPoint centre = KvTestCentre(&link);
    KvTestMove(centre.x, centre.y);
    EXPECT_TRUE(link.IsHovering());
    EXPECT_EQ(link.GetTextColour(), RGB(255, 0, 0));
    KvTestAdvance(150);              // the timer looked at 100 ms
    EXPECT_TRUE(link.IsHovering());  // still over the link
    KvTestMove(500, 400);
    KvTestAdvance(40);
    EXPECT_TRUE(link.IsHovering());  // it looks next at 200 ms
    KvTestAdvance(20);
    EXPECT_FALSE(link.IsHovering());
    link.SetVisited(true);
    EXPECT_EQ(link.GetTextColour(), RGB(85, 26, 139));
    link.SetColours(RGB(1, 2, 3), RGB(4, 5, 6));
    EXPECT_EQ(link.GetHoverColour(), GetSysColor(COLOR_HIGHLIGHT));
}

TEST(HyperLinkTest, AutoSizeShrinksToTheTextKeepingItsAlignment)
{
    KvTestParent parent;
    KvHyperLink centred, left;
    MakeLink(centred, parent, "link", SS_CENTER, CRect(100, 20, 400, 60));
    MakeLink(left, parent, "link", 0, CRect(100, 80, 400, 120));
    CRect c, l;
    centred.GetWindowRect(&c);
    left.GetWindowRect(&l);
    parent.ScreenToClient(&c);
    parent.ScreenToClient(&l);
    EXPECT_LT(c.Width(), 300);
    EXPECT_NEAR(c.Width(), l.Width(), 1);  // shrunk evenly on both sides
    EXPECT_NEAR(c.CenterPoint().x, 250, 1);
    EXPECT_EQ(l.left, 100);
    EXPECT_EQ(c.top, 20);
    EXPECT_LT(c.Height(), 40);
}

TEST(HyperLinkTest, AutoSizeAndLinkCursorCanBeChangedLater)
{
    KvTestParent parent;
    KvHyperLink link;
    MakeLink(link, parent, "link", 0, CRect(100, 20, 400, 60));
    CRect shrunk;
    link.GetWindowRect(&shrunk);
    link.SetAutoSize(false);
    EXPECT_FALSE(link.GetAutoSize());
    link.MoveWindow(100, 20, 300, 40);
    CRect wide;
    link.GetWindowRect(&wide);
    EXPECT_EQ(wide.Width(), 300);
    link.SetAutoSize(true);  // switching it back on fits the text again at once
    CRect again;
    link.GetWindowRect(&again);
    EXPECT_EQ(again.Width(), shrunk.Width());

    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    link.SetLinkCursor(arrow);
    EXPECT_EQ(link.GetLinkCursor(), arrow);
    link.SetLinkCursor(nullptr);  // none of its own: the hand
    EXPECT_EQ(link.GetLinkCursor(), LoadCursor(nullptr, IDC_HAND));
}

TEST(HyperLinkTest, FailureReasonsAreTheShellsOwn)
{
    EXPECT_EQ(KvHyperLink::ErrorText(26), CString("Unable to open hyperlink:\n\nA sharing violation occurred. "));
    EXPECT_EQ(KvHyperLink::ErrorText(7), CString("Unable to open hyperlink:\n\nUnknown Error (7) occurred."));
    EXPECT_EQ(KvHyperLink::ErrorText(31),
              CString("Unable to open hyperlink:\n\nNo program on this computer could open the address."));
}

// With no program to open web addresses a click beeps, leaves the link unvisited, and opens one
// box that says so and shows the address in a field, selected and focused, that Ctrl+C and the
// Copy button copy to the clipboard whole; Enter closes it.
TEST(HyperLinkTest, WithNoProgramForTheAddressTheBoxSaysSoAndHoldsTheAddressToCopy)
{
    KvWinTestFolder folder;
    folder.SetEnv("PATH", folder.Path());  // no opener
    folder.SetEnv("KV_REGISTRY_DIR", folder.Sub("registry"));
    KvTestParent parent;
    KvHyperLink link;
    MakeLink(link, parent, "Need more fonts?", 0, CRect(20, 20, 300, 40));
    const char* address = "https://fonts.example.invalid/search?q=serif&page=2";
    link.SetURL(address);
    std::vector<std::string> texts;
    std::string field, copiedByKeys, copiedByButton;
    bool selected = false, focused = false;
    int boxes = 0;
    KvUiSetIdleScript([&] {
        const HWND box = ::GetActiveWindow();
        if (!box || box == parent.m_hWnd)
            return false;
        ++boxes;
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            char text[512] = "";
            ::GetWindowTextA(child, text, sizeof text);
            texts.push_back(text);
        }
        const HWND edit = ::GetDlgItem(box, KvLinkFailureBox::kAddressField);
        if (!edit) {
            KvUiKey(VK_RETURN);
            return true;
        }
        char text[512] = "";
        ::GetWindowTextA(edit, text, sizeof text);
        field = text;
        DWORD start = 0, end = 0;
        ::SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
        selected = start == 0 && end == field.size();
        focused = ::GetFocus() == edit;
        KvUiKey('C', {VK_CONTROL});
        copiedByKeys = KvUiCurrentDisplay().ClipboardText();
        KvUiCurrentDisplay().SetClipboardText("");
        const CPoint copy = KvTestCentre(CWnd::FromHandle(::GetDlgItem(box, KvLinkFailureBox::kCopyButton)));
        KvTestClick(copy.x, copy.y);
        copiedByButton = KvUiCurrentDisplay().ClipboardText();
        KvUiKey(VK_RETURN);
        return true;
    });
    const int beeps = KvTestBeeps();
    const CPoint centre = KvTestCentre(&link);
    KvTestClick(centre.x, centre.y);
    EXPECT_GT(KvTestBeeps(), beeps);
    EXPECT_EQ(boxes, 1);  // Enter closed it: the loop found no box again
    const auto said = [&](const char* words) {
        for (const std::string& t : texts)
            if (t.find(words) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(said("No program on this computer could open the address."));
    EXPECT_FALSE(said("no application associated"));
    EXPECT_EQ(field, address);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);
    EXPECT_EQ(copiedByKeys, address);
    EXPECT_EQ(copiedByButton, address);
    EXPECT_FALSE(link.GetVisited());
}

TEST(HyperLinkTest, TheHtmCommandRunsWithTheAddressInPlaceOfTheQuotedPlaceholder)
{
    KvWinTestFolder folder;
    folder.SetEnv("PATH", folder.Path());
    folder.SetEnv("KV_REGISTRY_DIR", folder.Sub("registry"));
    const std::string browser = folder.Sub("my browser");
    std::ofstream(browser) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && /bin/mv \"$0.part\" \"$0.args\"\n";
    chmod(browser.c_str(), 0755);
    SetDefaultValue(".htm", "htmlfile");
    SetDefaultValue("htmlfile\\shell\\open\\command", ("\"" + browser + "\" -nohome \"%1\" -tail").c_str());
    const char* address = "https://example.invalid/?q=a;b";
    EXPECT_GT(KvHyperLink::GotoURL(address, SW_SHOW), 32);
    // The command is cut at the quoted placeholder: what followed it is dropped.
    EXPECT_EQ(KvWinTestFolder::ReadWhenWritten(browser + ".args"), std::string("-nohome\n") + address + "\n");
}
