// The history combo box: what it loads from and saves to the settings, the ten-entry limit, a
// case-only variant moving to the top, and the greyed text as the user sees it.
#include "plugin/ui/KvHistoryEditCombo.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class HistoryComboTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder.SetEnv("KV_REGISTRY_DIR", m_folder.Sub("registry"));
        m_app.SetRegistryKey("Brindlemoor");
    }
    // Values "1" .. of the list, as stored (empty ones included) up to count.
    Texts Stored(int count)
    {
        Texts out;
        for (int i = 1; i <= count; ++i)
            out.push_back((LPCSTR)m_app.GetProfileString("FilenameHistories\\LumveroText", std::to_string(i).c_str(),
                                                         "<none>"));
        return out;
    }
    void Store(const Texts& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            m_app.WriteProfileString("FilenameHistories\\LumveroText", std::to_string(i + 1).c_str(),
                                     values[i].c_str());
    }
    void Make(KvHistoryEditCombo& box, DWORD style = CBS_DROPDOWN)
    {
        ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, CRect(10, 10, 250, 200), &m_parent, 1034));
        KvTestPump();
    }
    static Texts Items(KvHistoryEditCombo& box)
    {
        Texts out;
        for (int i = 0; i < box.GetCount(); ++i) {
            CString t;
            box.GetLBText(i, t);
            out.push_back((LPCSTR)t);
        }
        return out;
    }
    static void Enter(KvHistoryEditCombo& box, const char* text)
    {
        box.SetText(text, true);
        box.SaveHistory();
    }

    KvWinTestFolder m_folder;
    CWinApp m_app{"Lumvero"};
    KvTestParent m_parent;
};

TEST_F(HistoryComboTest, LoadingStopsAtTheFirstEmptyValueAndSkipsRepeats)
{
    const struct {
        Texts stored;
        Texts loaded;
    } cases[] = {
        {{"one", "", "three"}, {"one"}},
        {{"same", "same", "other"}, {"same", "other"}},
        {{"Case", "case"}, {"Case", "case"}},  // compared exactly when loading
        {{}, {}},
    };
    for (const auto& c : cases) {
        Store({"", "", "", ""});
        Store(c.stored);
        KvHistoryEditCombo box("LumveroText");
        Make(box);  // its creation loads the list
        EXPECT_EQ(Items(box), c.loaded);
        EXPECT_EQ(box.GetHistory().GetCount(), (int)c.loaded.size());
    }
}

TEST_F(HistoryComboTest, AnEleventhDistinctTextDropsTheOldest)
{
    KvHistoryEditCombo box("LumveroText");
    Make(box);
    for (int i = 1; i <= 11; ++i)
        Enter(box, ("headline " + std::to_string(i)).c_str());
    Texts newest;
    for (int i = 11; i >= 2; --i)
        newest.push_back("headline " + std::to_string(i));
    Texts expected = newest;
    expected.push_back("");
    EXPECT_EQ(Stored(11), expected);
    EXPECT_EQ(Items(box), newest);

    // The same list is there for the next dialog, and a box of another list does not see it.
    KvHistoryEditCombo again("LumveroText"), other("LumveroCustom");
    Make(again);
    Make(other);
    EXPECT_EQ(Items(again), newest);
    EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(HistoryComboTest, ACaseOnlyVariantMovesToTheTopInItsNewCase)
{
    Store({"summer sale", "Autumn"});
    KvHistoryEditCombo box("LumveroText");
    Make(box);
    Enter(box, "Summer SALE");
    EXPECT_EQ(Stored(3), (Texts{"Summer SALE", "Autumn", ""}));
    // An entry further down comes to the top too; a chosen item is the text saved.
    box.SetCurSel(1);
    box.SaveHistory();
    EXPECT_EQ(Stored(3), (Texts{"Autumn", "Summer SALE", ""}));
}

TEST_F(HistoryComboTest, SavingAnEmptyFieldWritesNothingAndReloads)
{
    Store({"kept"});
    KvHistoryEditCombo box("LumveroText");
    Make(box);
    box.ResetContent();  // whatever the box shows, the list comes back from the settings
    box.SetText("", true);
    box.SaveHistory();
    EXPECT_EQ(Stored(2), (Texts{"kept", "<none>"}));
    EXPECT_EQ(Items(box), (Texts{"kept"}));
}

TEST_F(HistoryComboTest, ASortedBoxListsAlphabeticallyWhileTheSettingsKeepTheOrderOfUse)
{
    KvHistoryEditCombo box("LumveroText");
    Make(box, CBS_DROPDOWN | CBS_SORT);
    for (const char* t : {"beta", "alpha", "gamma"})
        Enter(box, t);
    EXPECT_EQ(Items(box), (Texts{"alpha", "beta", "gamma"}));
    EXPECT_EQ(Stored(4), (Texts{"gamma", "alpha", "beta", ""}));
}

TEST_F(HistoryComboTest, ASuggestedTextIsGreyedUntilTheUserTypes)
{
    KvHistoryEditCombo box("LumveroText");
    Make(box);
    const COLORREF text = RGB(200, 0, 0), background = RGB(250, 250, 250), grey = RGB(0, 0, 200);
    box.SetColours(text, background, grey);
    box.SetText("Lumvero", true);
    KvTestPump();
    CRect field;
    box.GetWindowRect(&field);
    field.DeflateRect(4, 4);
    field.right -= 20;  // the drop-down button
    const auto countOf = [&](COLORREF colour) {
        int n = 0;
        for (int y = field.top; y < field.bottom; ++y)
            for (int x = field.left; x < field.right; ++x)
                n += KvTestScreenPixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(countOf(text), 0);
    EXPECT_EQ(countOf(grey), 0);
    EXPECT_FALSE(box.IsGreyed());

    // A differing value greys the shown text without replacing it; the same one does not.
    box.SetText("Lumvero", false);
    EXPECT_FALSE(box.IsGreyed());
    box.SetText("Other", false);
    EXPECT_TRUE(box.IsGreyed());
    KvTestPump();
    CString shown;
    box.GetText(shown);
    EXPECT_EQ(std::string(shown), "Lumvero");
    EXPECT_GT(countOf(grey), 0);
    EXPECT_EQ(countOf(text), 0);

    // Typing a character clears the grey; the parent hears of the change.
    box.SetFocus();
    KvTestKey(VK_END);
    KvUiType("s");
    KvTestPump();
    box.GetWindowText(shown);
    EXPECT_EQ(std::string(shown), "Lumveros");
    EXPECT_FALSE(box.IsGreyed());
    EXPECT_EQ(m_parent.Count(WM_COMMAND, 1034, CBN_EDITCHANGE), 1);
    EXPECT_GT(countOf(text), 0);
    EXPECT_EQ(countOf(grey), 0);
}

}  // namespace
