// What the combo box and its drop-down list (a list box of class "ComboLBox") tell each other.
// Internal to platform/ui.
#pragma once

#include "platform/ui/KvUiListItems.h"
#include "platform/ui/KvUiControls.h"

namespace kvui {

WNDPROC KvUiListBoxProc();
// Makes a list the drop-down of a combo box: owner-draw requests and colours go to the combo's
// parent on the combo's behalf, and the list's mouse work while dropped ends in the combo.
void ListAttachCombo(HWND list, HWND combo, DWORD comboStyle);
KvUiListItems* ListItems(HWND list);
int ListItemHeight(HWND list, int index);
// Selection shown by the list (the hot item while dropped); no notification.
void ListShowSelection(HWND list, int index);

// From the dropped list to its combo: the user chose an item, or left without choosing.
void ComboListCommit(HWND combo, int index);
void ComboListCancel(HWND combo);

}  // namespace kvui
