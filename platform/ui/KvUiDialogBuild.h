// The common dialogs' layouts, written as items in dialog units and turned into dialog
// templates of the window layer. Internal to platform/ui.
#pragma once

#include "platform/ui/KvUiControls.h"

#include <string>
#include <vector>

namespace kvui {

struct KvUiDlgItem {
    std::string className;
    std::string text;
    int id;
    DWORD style;
    int x, y, cx, cy;
    DWORD exStyle = 0;
};

struct KvUiDlgLayout {
    std::string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    int cx = 0, cy = 0;
    std::vector<KvUiDlgItem> items;
};

// Runs the layout as a modal dialog with the procedure; answers what EndDialog was given.
INT_PTR KvUiRunDialog(const KvUiDlgLayout& layout, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace kvui

namespace kvui {
// An empty, invisible child dialog of the parent run by proc, for a hook without a template.
HWND KvUiCreateEmptyChildDialog(HWND parent, DLGPROC proc, LPARAM param);
}  // namespace kvui
