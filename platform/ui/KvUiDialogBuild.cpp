/*
 * Turns a list of dialog items into an in-memory dialog template in the standard dialog font and
 * runs it modally, or makes a bare child dialog with no items; in both cases the caller's
 * procedure and parameter go straight to the dialog call.
 */
#include "platform/ui/KvUiDialogBuild.h"

namespace kvui {

namespace {

// The common dialogs are laid out for the standard dialog font.
constexpr const char* kFont = "MS Sans Serif";
constexpr WORD kPointSize = 8;

}  // namespace

INT_PTR KvUiRunDialog(const KvUiDlgLayout& layout, HWND owner, DLGPROC proc, LPARAM param)
{
    std::vector<KvDialogItem> items;
    items.reserve(layout.items.size());
    for (const KvUiDlgItem& it : layout.items) {
        KvDialogItem d{};
        // The template only borrows the layout's strings. That holds because the call below is
        // modal: layout and items outlive the dialog.
        d.className = it.className.c_str();
        d.classAtom = 0;
        d.text = it.text.c_str();
        d.id = it.id;
        d.style = it.style;
        d.exStyle = it.exStyle;
        d.x = (short)it.x;
        d.y = (short)it.y;
        d.cx = (short)it.cx;
        d.cy = (short)it.cy;
        d.createParams = nullptr;
        items.push_back(d);
    }
    KvDialogTemplate t{};
    t.style = layout.style | DS_SETFONT | (owner ? 0 : DS_CENTER);
    t.exStyle = layout.exStyle;
    t.cx = (short)layout.cx;
    t.cy = (short)layout.cy;
    t.caption = layout.caption.c_str();
    t.fontName = kFont;
    t.pointSize = kPointSize;
    t.weight = 400;
    t.items = items.data();
    t.itemCount = (int)items.size();
    if (owner)
        t.style |= DS_CENTER;
    return DialogBoxIndirectParamA(nullptr, &t, owner, proc, param);
}

HWND KvUiCreateEmptyChildDialog(HWND parent, DLGPROC proc, LPARAM param)
{
    KvDialogTemplate t{};
    // No WS_VISIBLE, so the child stays hidden until somebody shows it.
    t.style = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_SETFONT;
    t.fontName = kFont;
    t.pointSize = kPointSize;
    t.weight = 400;
    return CreateDialogIndirectParamA(nullptr, &t, parent, proc, param);
}

}  // namespace kvui
