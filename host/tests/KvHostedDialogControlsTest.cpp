// The filter's dialog on the headless screen, its controls as the window layer draws them: the
// preview's picture inside its frame, drop-down lists as tall as their entries, a headline box
// that shows its selection only with the focus and shows and takes the headline in the font's
// code page, and Space on a colour button.
#include "KvHostedDialogFixture.h"

#include "plugin/ui/KvColourSelector.h"
#include "plugin/ui/KvHistoryEditCombo.h"
#include "platform/gdi/KvGdiText.h"

#include <vector>

namespace {

class KvHostedDialogControlsTest : public KvHostedDialogTest {};

uint32_t Rgb(COLORREF c)
{
    return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
}

// The pixels of a window as the screen shows it, and how many are of one colour.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    explicit Picture(HWND window) { pixels = KvUiCapture(window, &w, &h); }
    uint32_t At(int x, int y) const { return pixels[(size_t)y * w + x]; }
    int Count(uint32_t colour, int y) const
    {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += At(x, y) == colour;
        return n;
    }
    int Count(uint32_t colour) const
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            n += Count(colour, y);
        return n;
    }
};

// The open list of a combo box: its inside's height.
int OpenListHeight(CComboBox* box)
{
    box->ShowDropDown(TRUE);
    KvUiPump();
    CRect dropped;
    box->GetDroppedControlRect(&dropped);
    RECT client{};
    ::GetClientRect(::WindowFromPoint(dropped.CenterPoint()), &client);
    box->ShowDropDown(FALSE);
    return client.bottom;
}

HWND EditOf(CWnd* combo)
{
    return ::GetWindow(combo->m_hWnd, GW_CHILD);
}

// The image (one grey, the flat image's) lies only between the frame's top and bottom lines: no
// row of it above the top line or below the bottom one.
TEST_F(KvHostedDialogControlsTest, ThePreviewsPictureStaysInsideItsFrame)
{
    Step([&](KvPSTextDialog& d) {
        const Picture p(d.GetDlgItem(1021)->m_hWnd);
        const uint32_t grey = 0x808080, black = 0;
        int top = -1, bottom = -1, first = -1, last = -1;
        for (int y = 0; y < p.h; ++y) {
            if (p.Count(black, y) > p.w / 3) {
                top = top < 0 ? y : top;
                bottom = y;
            }
            if (p.Count(grey, y) > 0) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        ASSERT_GE(top, 0) << "no frame";
        ASSERT_GT(bottom, top);
        ASSERT_GE(first, 0) << "no picture";
        EXPECT_GT(first, top) << "a row of the picture above the frame";
        EXPECT_LT(last, bottom) << "a row of the picture below the frame";
        EXPECT_EQ(first, top + 1);
        EXPECT_EQ(last, bottom - 1);
    });
    Run();
}

// The style list of Liberation Sans opens with its four styles, no scroll bar; the headline
// history of one entry opens one row tall.
TEST_F(KvHostedDialogControlsTest, OpenListsAreAsTallAsTheirEntries)
{
    KvHistoryEditCombo::SaveHistoryOf("LumveroText", "The only one");
    Step([&](KvPSTextDialog& d) {
        auto* styles = static_cast<CComboBox*>(d.GetDlgItem(1023));
        ASSERT_STREQ(app.GetFont()->GetFamilyName(), "Liberation Sans");
        ASSERT_EQ(styles->GetCount(), 4);
        EXPECT_EQ(OpenListHeight(styles), 4 * styles->GetItemHeight(0));
        auto* history = static_cast<CComboBox*>(d.GetDlgItem(1034));
        ASSERT_EQ(history->GetCount(), 1);
        EXPECT_EQ(OpenListHeight(history), history->GetItemHeight(0));
    });
    Run();
}

// The headline box shows its selected text while it has the focus; Tab on to the font box, only
// the box with the focus shows a selection.
TEST_F(KvHostedDialogControlsTest, TheHeadlineShowsItsSelectionOnlyWithTheFocus)
{
    Step([&](KvPSTextDialog& d) {
        const uint32_t highlight = Rgb(GetSysColor(COLOR_HIGHLIGHT));
        CWnd* box = d.GetDlgItem(1034);
        box->SetFocus();
        box->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        ASSERT_EQ(FocusedItem(d), 1034);
        const HWND edit = EditOf(box);
        EXPECT_GT(Picture(edit).Count(highlight), 0);
        KvUiKey(VK_TAB);
        ASSERT_EQ(FocusedItem(d), 1015);
        EXPECT_EQ(Picture(edit).Count(highlight), 0) << "the headline box left shows no selection";
    });
    Run();
}

// Space on the focused colour button opens its palette as a click does, and Space again takes
// the highlighted colour.
TEST_F(KvHostedDialogControlsTest, SpaceOnAColourButtonIsAClick)
{
    Step([&](KvPSTextDialog& d) {
        auto* colour = static_cast<KvColourSelector*>(d.GetDlgItem(1019));
        colour->SetFocus();
        KvUiKey(VK_SPACE);
        EXPECT_TRUE(colour->IsPopupOpen());
        KvUiKey(VK_RIGHT);
        const COLORREF chosen = colour->GetColourValue();
        KvUiKey(VK_SPACE);
        EXPECT_FALSE(colour->IsPopupOpen());
        EXPECT_EQ(app.GetSavedPrimaryColour(), chosen);
    });
    Run();
}

// The headline box shows the stored headline in the code page the font reads it in, takes typed
// characters into that code page and refuses one the page cannot hold, with a beep; it keeps its
// height whatever face shows the script.
TEST_F(KvHostedDialogControlsTest, TheHeadlineBoxIsInTheFontsCodePage)
{
    struct Case {
        const char* family;
        UINT page;
        const char* stored;   // in the code page
        const char* typed;    // UTF-8
        const char* bytes;    // what it becomes
        const char* foreign;  // a character the page lacks
    };
    const Case cases[] = {
        {"GFS Porson", 1253, "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1", "\xCE\xA3\xCE\xB1", "\xD3\xE1", "\xD0\x96"},
        {"MisakiGothic", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9C\xD0\xB8", "\xCC\xE8", "\xCE\xA9"},
        {"Dejima", 932, "\x93\xFA\x96\x7B", "\xE6\x9D\xB1", "\x93\x8C", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        app.WriteProfileString("Settings", "Current Font Family", c.family);
        app.WriteProfileString("Settings", "Current Text", c.stored);
        Step([&](KvPSTextDialog& d) {
            ASSERT_STREQ(app.GetFont()->GetFamilyName(), c.family);
            CWnd* box = d.GetDlgItem(1034);
            const HWND edit = EditOf(box);
            const HFONT font = (HFONT)::SendMessage(edit, WM_GETFONT, 0, 0);
            EXPECT_EQ(kvgdi::FontCodePage(font), c.page) << "the box reads its text in the font's code page";
            HDC dc = ::GetDC(edit);
            const HGDIOBJ old = ::SelectObject(dc, font);
            FONTSIGNATURE signature{};
            ::GetTextCharsetInfo(dc, &signature, 0);
            CHARSETINFO charset{};
            ::TranslateCharsetInfo((DWORD*)(UINT_PTR)c.page, &charset, TCI_SRCCODEPAGE);
            EXPECT_TRUE(signature.fsCsb[0] & charset.fs.fsCsb[0]) << "its face has the page's characters";
            ::SelectObject(dc, old);
            ::ReleaseDC(edit, dc);
            CRect boxRect, custom;
            box->GetWindowRect(&boxRect);
            d.GetDlgItem(1042)->GetWindowRect(&custom);
            EXPECT_EQ(boxRect.Height(), custom.Height()) << "the box keeps the height of the dialog's other boxes";
            CString shown;
            box->GetWindowText(shown);
            EXPECT_STREQ(shown, c.stored);

            box->SetFocus();
            KvUiKey(VK_END);
            KvUiKey(VK_HOME, {VK_SHIFT});
            KvUiType(c.typed);
            const int beeps = KvUiBeepCount();
            KvUiType(c.foreign);
            EXPECT_EQ(KvUiBeepCount(), beeps + 1) << "the foreign character is refused with a beep";
            box->GetWindowText(shown);
            EXPECT_STREQ(shown, c.bytes);
            KvUiAdvanceClock(KvPSTextDialog::kHeadlineDelay + 10);
            EXPECT_STREQ(app.GetText(), c.bytes);
        });
        Run();
    }
}

}  // namespace
