// Help from the framework: what reaches the help viewer for a topic, a control's popup and the
// "What's This?" menu, which control the menu belongs to, and that nothing shows without a viewer.
#include "plugin/framework/KvHtmlHelp.h"
#include "plugin/framework/KvPSFilter.h"

#include "platform/afx/KvAfxControls.h"
#include "platform/ui/KvUiDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks what help calls on a KvPSFilter lead to, with a recorder overriding OpenHelp in place of
// a viewer and a real window on a headless display supplying the controls. HelpWindow puts four
// child controls at known screen positions, and kTable lists them in an order chosen to test the
// lookup. The menu tests set an idle step before they call ShowContextHelp, because that step
// operates the menu while the call is still running. What arrived is compared after the call, and
// the last test uses a plain filter to cover the case of no viewer.
struct HelpRequest {
    HWND caller;
    std::string target;
    UINT command;
    DWORD_PTR data;
};

// Keeps each request instead of handing it to the viewer.
class KvHelpRecorder : public KvPSFilter {
public:
    std::vector<HelpRequest> requests;
    void SetContextHelp(bool on) { contextHelpOn = on; }
    // Copies the path into a std::string, so the result outlives the local CString it was read
    // into.
    std::string HelpFile()
    {
        CString path;
        GetHelpFilePath(path);
        return (LPCSTR)path;
    }

protected:
    // Copies the target text, so a request stays readable after the caller's buffer is gone. The
    // data value is kept as passed, which lets the tests compare it with the address of kTable.
    void OpenHelp(HWND caller, const char* target, UINT command, DWORD_PTR data) override
    {
        requests.push_back({caller, target, command, data});
    }
};

// A top-level window at (100, 100) with four controls. Screen rectangles:
//   10: (110, 110) - (210, 140)      12: (190, 120) - (250, 160), overlapping 10
//   11: (110, 170) - (210, 200), hidden      20: (300, 110) - (340, 140), not listed
class HelpWindow {
public:
    // The display has to be open before a window is created. The frame is a borderless popup at
    // (100, 100), so a child at (10, 10) lands at (110, 110) on the screen.
    HelpWindow()
    {
        KvUiOpenHeadless(640, 480);
        frame = CreateWindowEx(0, "Static", "frame", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
        // 10 is created before 12 but listed after it in kTable, so the overlap case tells table
        // order from creation order.
        Child(10, 10, 10, 100, 30, true);
        Child(12, 90, 20, 60, 40, true);
        Child(11, 10, 70, 100, 30, false);
        Child(20, 200, 10, 40, 30, true);
        window.Attach(frame);
    }
    // The wrapper lets go of the handle first, and the frame is then destroyed once, here,
    // together with its children.
    ~HelpWindow()
    {
        KvUiSetIdleScript(nullptr);
        window.Detach();
        DestroyWindow(frame);
    }
    HWND Item(int id) const { return GetDlgItem(frame, id); }

    HWND frame = nullptr;
    CWnd window;

private:
    // For a WS_CHILD window the menu argument carries the control's id, which is how Item finds it
    // again.
    void Child(int id, int x, int y, int w, int h, bool visible)
    {
        CreateWindowEx(0, "Static", "", WS_CHILD | (visible ? WS_VISIBLE : 0u), x, y, w, h, frame,
                       (HMENU)(UINT_PTR)id, nullptr, nullptr);
    }
};

// Listed: a missing control first, then 12 before 10; 20 only after the end of the table.
const DWORD kTable[] = {99, 1099, 11, 1011, 12, 1012, 10, 1010, 0, 0, 20, 1020};

}  // namespace

TEST(KvHostedFilterHelp, TopicsAndPopupsGoToTheViewerWithTheHelpFilesPath)
{
    KvHelpRecorder filter;
    const std::string file = filter.HelpFile();
    // Guards the next line: for a shorter path, size() - 4 would wrap round and substr would
    // throw.
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(file.size() - 4), ".chm");

    HelpWindow w;
    filter.ShowHelpTopic("::/intro.htm");
    filter.ShowHelpTopic(nullptr);
    // The popup request carries the window's handle as its caller, while topics carry none. A null
    // topic opens the help file alone, with nothing appended to its path.
    filter.ShowHelpPopup(&w.window, "::/popups.txt", kTable);
    ASSERT_EQ(filter.requests.size(), 3u);
    const HelpRequest expected[] = {
        {nullptr, file + "::/intro.htm", HH_DISPLAY_TOPIC, 0},
        {nullptr, file, HH_DISPLAY_TOPIC, 0},
        {w.frame, file + "::/popups.txt", HH_TP_HELP_WM_HELP, (DWORD_PTR)kTable},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(filter.requests[i].caller, expected[i].caller);
        EXPECT_EQ(filter.requests[i].target, expected[i].target);
        EXPECT_EQ(filter.requests[i].command, expected[i].command);
        EXPECT_EQ(filter.requests[i].data, expected[i].data);
    }
}

TEST(KvHostedFilterHelp, TheControlUnderThePointIsTheFirstListedVisibleOne)
{
    HelpWindow w;
    struct Case {
        const char* name;
        POINT point;
        int id;  // 0: none
    };
    // Points are screen coordinates. 12 spans 100 + 90 = 190 up to but not including 250, so x =
    // 250 misses it while (240, 150) hits. Every search also has to pass id 99, which has no
    // control.
    const Case cases[] = {
        {"inside 10 only", {120, 115}, 10},
        {"10 and 12 overlap: 12 is listed first", {200, 130}, 12},
        {"12 only", {240, 150}, 12},
        {"right edge of 12 is outside", {250, 150}, 0},
        {"hidden 11", {150, 180}, 0},
        {"20 is listed after the end", {320, 120}, 0},
        {"the frame itself", {380, 280}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KvPSFilter::FindHelpControl(w.frame, kTable, c.point), c.id ? w.Item(c.id) : nullptr);
    }
    // The point lies on control 10, so the null table or null window alone accounts for the empty
    // result.
    EXPECT_EQ(KvPSFilter::FindHelpControl(w.frame, nullptr, POINT{120, 115}), nullptr);
    EXPECT_EQ(KvPSFilter::FindHelpControl(nullptr, kTable, POINT{120, 115}), nullptr);
}

TEST(KvHostedFilterHelp, WhatsThisMenuAsksForTheControlsHelpWhenChosen)
{
    struct Case {
        const char* name;
        bool contextHelpOn;
        POINT point;
        bool choose;
        bool menuShown;
        int helpFor;  // 0: no request
    };
    // (150, 180) lies on the hidden 11, so no menu comes up. (120, 115) lies on the visible 10, so
    // in the last case it is the switched-off flag that keeps the menu away.
    const Case cases[] = {
        {"chosen", true, {200, 130}, true, true, 12},
        {"dismissed", true, {200, 130}, false, true, 0},
        {"no listed control there", true, {150, 180}, true, false, 0},
        {"context help off", false, {120, 115}, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelpWindow w;
        KvHelpRecorder filter;
        filter.SetContextHelp(c.contextHelpOn);
        bool menuShown = false;
        KvUiSetIdleSteps({[&] {
            HWND menu = KvUiOpenMenuWindow();
            menuShown = menu != nullptr;
            if (!menu)
                return;
            RECT r;
            GetWindowRect(menu, &r);
            // Half the menu's height, 10 pixels in from the left, hits the item of a menu that has
            // just one. Escape closes it without a choice.
            if (c.choose)
                KvUiClick(r.left + 10, (r.top + r.bottom) / 2, 0, false);
            else
                KvUiKey(VK_ESCAPE, {}, false);
        }});
        filter.ShowContextHelp(&w.window, "::/popups.txt", kTable, c.point.x, c.point.y);
        EXPECT_EQ(menuShown, c.menuShown);
        EXPECT_EQ(KvUiOpenMenuWindow(), nullptr);
        if (!c.helpFor) {
            EXPECT_TRUE(filter.requests.empty());
            continue;
        }
        ASSERT_EQ(filter.requests.size(), 1u);
        // The caller is the control itself, not the frame as in the popup request.
        EXPECT_EQ(filter.requests[0].caller, w.Item(c.helpFor));
        EXPECT_EQ(filter.requests[0].target, filter.HelpFile() + "::/popups.txt");
        EXPECT_EQ(filter.requests[0].command, (UINT)HH_TP_HELP_CONTEXTMENU);
        EXPECT_EQ(filter.requests[0].data, (DWORD_PTR)kTable);
    }
}

TEST(KvHostedFilterHelp, WithoutAHelpViewerNothingIsShown)
{
    HelpWindow w;
    KvPSFilter filter;
    // These two calls have no expectation of their own: they just have to return when there is no
    // viewer.
    filter.ShowHelpTopic("::/intro.htm");
    filter.ShowHelpPopup(&w.window, "::/popups.txt", kTable);
    // The menu still offers the item; choosing it asks a viewer that is not there.
    bool menuShown = false;
    KvUiSetIdleSteps({[&] {
        HWND menu = KvUiOpenMenuWindow();
        menuShown = menu != nullptr;
        // Zeroed because this step goes on without a menu: the click then lands at a defined
        // point, and the menuShown check below reports the failure.
        RECT r{};
        GetWindowRect(menu, &r);
        KvUiClick(r.left + 10, (r.top + r.bottom) / 2, 0, false);
    }});
    filter.ShowContextHelp(&w.window, "::/popups.txt", kTable, 120, 115);
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(KvUiOpenMenuWindow(), nullptr);
}
