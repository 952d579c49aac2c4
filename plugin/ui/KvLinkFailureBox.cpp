/*
 * Builds a dialog template in memory, with no resource behind it, and runs it as a modal box that
 * shows a failure and the address concerned. Show counts the line breaks of the text, places the
 * items from that height and passes the address on as the dialog's parameter. BoxProc puts the
 * address into the field when the box opens, then answers the buttons and Escape until EndDialog
 * gives the result back to Show.
 */
#include "plugin/ui/KvLinkFailureBox.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kIcon = 1000;

// The layout in dialog units: the icon at the left, the text and the field beside it, the
// buttons under them at the right.
constexpr short kMargin = 7, kIconSize = 21, kTextLeft = 36, kTextWidth = 217, kLineHeight = 8;
constexpr short kFieldHeight = 12, kButtonWidth = 50, kButtonHeight = 14, kGap = 4;

// EM_SETSEL from 0 to -1 selects the whole text of the field, whatever its length.
void SelectAddress(HWND box)
{
    const HWND field = ::GetDlgItem(box, KvLinkFailureBox::kAddressField);
    ::SendMessageA(field, EM_SETSEL, 0, -1);
    ::SetFocus(field);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        ::SendDlgItemMessageA(box, kIcon, STM_SETICON, (WPARAM)::LoadIconA(nullptr, IDI_EXCLAMATION), 0);
        ::SetDlgItemTextA(box, KvLinkFailureBox::kAddressField, (const char*)lParam);
        SelectAddress(box);
        return FALSE;  // the focus is set
    case WM_COMMAND:
        switch (LOWORD((DWORD)wParam)) {
        case KvLinkFailureBox::kCopyButton:
            // WM_COPY takes only the selected text, and the user may have changed the selection
            // since the box opened, so the whole address is selected again first.
            SelectAddress(box);
            ::SendDlgItemMessageA(box, KvLinkFailureBox::kAddressField, WM_COPY, 0, 0);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            ::EndDialog(box, LOWORD((DWORD)wParam));
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

}  // namespace

int KvLinkFailureBox::Show(HWND owner, const char* caption, const char* text, const char* address)
{
    const std::string shown = text ? text : "";
    const short lines = (short)(1 + std::count(shown.begin(), shown.end(), '\n'));
    const short textHeight = (short)(lines * kLineHeight);
    // The icon sets the least height. One line of text is 8 units, less than the icon's 21, so the
    // field starts at 7 + 21 + 4 = 32; four lines take 32 units and move it to 43.
    const short fieldTop = (short)(kMargin + std::max<short>(textHeight, kIconSize) + kGap);
    const short buttonsTop = (short)(fieldTop + kFieldHeight + kMargin);
    const short width = (short)(kTextLeft + kTextWidth + kMargin);
    // The buttons are placed from the right edge. The width is 36 + 217 + 7 = 260, so OK starts at
    // 203 and Copy at 149.
    const short okLeft = (short)(width - kMargin - kButtonWidth), copyLeft = (short)(okLeft - kGap - kButtonWidth);
    const KvDialogItem items[] = {
        {"Static", 0, "", kIcon, WS_CHILD | WS_VISIBLE | SS_ICON, 0, kMargin, kMargin, kIconSize, kIconSize, nullptr},
        {"Static", 0, shown.c_str(), -1, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kTextLeft, kMargin,
         kTextWidth, textHeight, nullptr},
        {"Edit", 0, "", kAddressField,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL | ES_READONLY, 0, kTextLeft,
         fieldTop, kTextWidth, kFieldHeight, nullptr},
        {"Button", 0, "&Copy", kCopyButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0,
         copyLeft, buttonsTop, kButtonWidth, kButtonHeight, nullptr},
        {"Button", 0, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, okLeft, buttonsTop,
         kButtonWidth, kButtonHeight, nullptr},
    };
    KvDialogTemplate dialog{};
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    dialog.cx = width;
    dialog.cy = (short)(buttonsTop + kButtonHeight + kMargin);
    dialog.caption = caption && *caption ? caption : "Error";
    dialog.fontName = "MS Sans Serif";
    dialog.pointSize = 8;
    dialog.items = items;
    dialog.itemCount = (int)(sizeof items / sizeof items[0]);
    // The items, the text and the template are locals that the dialog points to; the call is
    // modal, so they outlive it. BoxProc hands the address straight to the field, so null becomes
    // an empty text here.
    const INT_PTR answer = ::DialogBoxIndirectParamA(nullptr, &dialog, owner, BoxProc, (LPARAM)(address ? address : ""));
    // A box that could not be created answers neither button, and this reports it as IDCANCEL.
    return answer == IDOK ? IDOK : IDCANCEL;
}
