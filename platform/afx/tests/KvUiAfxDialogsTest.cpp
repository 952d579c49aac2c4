// The framework classes over the common dialogs: CFileDialog with a child template, CColorDialog
// with the module's saved custom colours, and owner-draw requests reflected to bound controls.
#include "platform/ui/tests/KvUiCtlFixture.h"

#include "platform/afx/KvAfxControls.h"
#include "platform/afx/KvAfxDialogs.h"
#include "platform/ui/KvUiColourMath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

class KvAfxFileDialogs : public KvCtlFolderTest {};

// A child template beside the list, as an image dialog with a preview pane uses it.
const KvDialogItem kChildItems[] = {
    {WC_BUTTONA, 0, "Preview", 1046, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 133, 26, 109, 96, nullptr},
    {WC_BUTTONA, 0, "Original Dialog", stc32, WS_CHILD | BS_GROUPBOX | WS_DISABLED, 0, 7, 7, 119, 136, nullptr},
};
// The closing 2 is the number of entries in kChildItems and must follow that array. The stc32 item
// marks where the standard controls go: it spans 7 to 126 of the 249 units and the preview group
// 133 to 242, so the two do not overlap.
const KvDialogTemplate kChild = {WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_SETFONT, 0, 0, 0, 249, 150, nullptr,
                                 "MS Sans Serif", 8, 400, 0, nullptr, kChildItems, 2};

class PreviewDialog : public CFileDialog {
public:
    // The filter is pairs of label and pattern parted by bars, and a double bar ends it. Images is
    // therefore type 1 and All type 2, which is what nFilterIndex counts in.
    explicit PreviewDialog(LPCSTR start)
        : CFileDialog(TRUE, nullptr, start, OFN_HIDEREADONLY, "Images|*.bmp;*.png|All|*.*||")
    {
    }
    // The template must be in m_ofn before the base call, because that call builds the window and
    // returns once it is closed. The null hInstance has to match the null module under which the
    // test registers template 1297.
    INT_PTR DoModal() override
    {
        m_ofn.Flags |= OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATE;
        m_ofn.lpTemplateName = MAKEINTRESOURCEA(1297);
        m_ofn.hInstance = nullptr;
        return CFileDialog::DoModal();
    }
    BOOL OnInitDialog() override
    {
        CFileDialog::OnInitDialog();
        ++inits;
        // The lookup runs on this object's own window and comes after the base call, so it tells
        // whether the child template's controls exist by the time initialisation is reported.
        hasPreview = GetDlgItem(1046) != nullptr;
        return TRUE;
    }
    // Stores the full path as it stands at the moment of the notification, so the test can check
    // the order of selections and not just the last one.
    void OnFileNameChange() override { changes.push_back((LPCSTR)GetPathName()); }
    int inits = 0;
    bool hasPreview = false;
    std::vector<std::string> changes;
};

TEST_F(KvAfxFileDialogs, ChildTemplateSitsBesideTheListAndHearsSelectionChanges)
{
    ASSERT_TRUE(KvRegisterDialogTemplate(nullptr, MAKEINTRESOURCEA(1297), &kChild));
    std::string start = m_root + "/*.*";  // a pattern: the folder only, the list follows the type
    PreviewDialog dlg(start.c_str());
    RECT list{}, preview{};
    std::vector<std::string> shown, shownAll;
    // The steps are handed over before DoModal, which does not return until the dialog closes.
    // They find the dialog by its title and leave their results in the locals above for the checks
    // afterwards.
    Script({[&] {
                HWND d = FindWindow(nullptr, "Open");
                GetWindowRect(GetDlgItem(d, lst1), &list);
                GetWindowRect(dlg.GetDlgItem(1046)->m_hWnd, &preview);
                shown = ListTexts(GetDlgItem(d, lst1));
                // The user picks the second type, "All".
                HWND types = GetDlgItem(d, cmb1);
                // CB_SETCURSEL does not make a combo box notify its parent, so the CBN_SELCHANGE
                // that a user's pick would cause is sent by hand. Without it the list would keep
                // showing the first type.
                SendMessage(types, CB_SETCURSEL, 1, 0);
                SendMessage(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), (LPARAM)types);
            },
            [&] {
                HWND d = FindWindow(nullptr, "Open");
                shownAll = ListTexts(GetDlgItem(d, lst1));
                ClickListItem(GetDlgItem(d, lst1), "notes.txt");
            },
            [&] { ClickListItem(GetDlgItem(FindWindow(nullptr, "Open"), lst1), "a.bmp"); },
            [&] { KvUiKey(VK_RETURN, {}, false); }});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_TRUE(dlg.hasPreview);
    // The folder "sub" is listed under either type, while notes.txt matches neither *.bmp nor
    // *.png and appears once All is chosen.
    EXPECT_EQ(shown, (std::vector<std::string>{"sub", "a.bmp"}));
    EXPECT_EQ(shownAll, (std::vector<std::string>{"sub", "a.bmp", "notes.txt"}));
    // nFilterIndex counts from 1 and the combo box from 0, so the selection of entry 1 comes back
    // as 2.
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 2u);
    EXPECT_GE(preview.left, list.right);  // beside the standard controls, not over them
    char real[PATH_MAX];
    // The expected paths are built from the resolved root, so a symbolic link on the way to the
    // test folder does not make the comparison fail.
    ASSERT_NE(realpath(m_root.c_str(), real), nullptr);
    std::string folder = real;
    // Two clicks on files give two notifications; refilling the list for the other type adds none.
    ASSERT_EQ(dlg.changes.size(), 2u);
    EXPECT_EQ(dlg.changes[0], folder + "/notes.txt");
    EXPECT_EQ(dlg.changes[1], folder + "/a.bmp");
    EXPECT_EQ(std::string((LPCSTR)dlg.GetPathName()), folder + "/a.bmp");
    EXPECT_EQ(std::string((LPCSTR)dlg.GetFileName()), "a.bmp");
}

class KvAfxDialogs : public KvCtlTest {};

TEST_F(KvAfxDialogs, BasicColourPickedAndAddedToTheSharedCustomColours)
{
    // The custom colours are static and outlive a dialog, so they are set to white first. That
    // makes slot 0 the expected target of the addition, whatever ran before.
    for (COLORREF& c : CColorDialog::clrSavedCustom)
        c = RGB(255, 255, 255);
    CColorDialog dlg(0, CC_FULLOPEN);
    COLORREF sample = CLR_INVALID;
    std::string red, hue;
    // With 8 colours in a row, 16 skips two full rows and lands on the first colour of the third.
    Script({[&] { ClickItem(FindWindow(nullptr, "Colour"), KV_CC_BASIC_FIRST + 16); },  // row 3, column 1
            [&] {
                HWND d = FindWindow(nullptr, "Colour");
                char t[8] = "";
                GetDlgItemText(d, KV_CC_RED, t, sizeof t);
                red = t;
                GetDlgItemText(d, KV_CC_HUE, t, sizeof t);
                hue = t;
                POINT p = CentreOf(GetDlgItem(d, KV_CC_SAMPLE));
                // The pixel is read from the screen rather than from the control, so the check
                // covers what is really painted.
                sample = GetPixel(GetDC(nullptr), p.x, p.y);
                ClickItem(d, KV_CC_ADD);
            },
            [&] { ClickItem(FindWindow(nullptr, "Colour"), IDOK); }});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(red, "255");
    EXPECT_EQ(hue, "0");
    EXPECT_EQ(sample, RGB(255, 0, 0));
    // The colour goes into slot 0, and slot 1 staying white shows that one press of the button
    // fills one slot.
    EXPECT_EQ(CColorDialog::GetSavedCustomColors()[0], RGB(255, 0, 0));
    EXPECT_EQ(CColorDialog::clrSavedCustom[1], RGB(255, 255, 255));

    // The next dialog offers it among its custom colours; typed numbers make a colour too.
    CColorDialog again(RGB(1, 2, 3), CC_FULLOPEN);
    // Slot 0 holds the red added above. Typing 128 for green then gives 255, 128, 0, which cannot
    // come from the starting colour 1, 2, 3.
    Script({[&] { ClickItem(FindWindow(nullptr, "Colour"), KV_CC_CUSTOM_FIRST + 0); },
            [&] {
                HWND d = FindWindow(nullptr, "Colour");
                SetDlgItemText(d, KV_CC_GREEN, "128");
                ClickItem(d, IDOK);
            }});
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.GetColor(), RGB(255, 128, 0));
}

// Owner-drawn controls of a dialog, bound with DDX_Control: the dialog reflects the owner-draw
// requests to the controls' own virtuals.
class SampleCombo : public CComboBox {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT mi) override
    {
        ++measures;
        mi->itemHeight = 22;
    }
    void DrawItem(LPDRAWITEMSTRUCT di) override
    {
        // The same virtual paints the closed field and the rows of the list; ODS_COMBOBOXEDIT
        // tells them apart, so the two are counted separately.
        if (di->itemState & ODS_COMBOBOXEDIT)
            ++fieldDraws;
        else
            ++itemDraws;
    }
    void DeleteItem(LPDELETEITEMSTRUCT di) override { deleted.push_back(di->itemData); }
    int measures = 0, fieldDraws = 0, itemDraws = 0;
    std::vector<ULONG_PTR> deleted;
};

const KvDialogItem kOwnerItems[] = {
    {WC_COMBOBOXA, 0, "", 1015,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS |
         CBS_SORT,
     0, 10, 10, 100, 120, nullptr},
    {WC_BUTTONA, 0, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 120, 10, 40, 14, nullptr},
};
const KvDialogTemplate kOwnerDialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 180, 80, "Owner",
                                       "MS Sans Serif", 8, 400, 0, nullptr, kOwnerItems, 2};

class OwnerDialog : public CDialog {
public:
    OwnerDialog() { InitModalIndirect(&kOwnerDialog); }
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1015, combo); }
    BOOL OnInitDialog() override
    {
        // The base call runs DoDataExchange, which ties combo to control 1015. Before it combo has
        // no window, so the strings can be added only after it.
        CDialog::OnInitDialog();
        // AddString returns the place the sorted list gave the string, and the data is set there
        // at once. "alpha" later moves "beta" from 0 to 1, and the value 2 moves with it.
        combo.SetItemData(combo.AddString("beta"), 2);
        combo.SetItemData(combo.AddString("alpha"), 1);
        combo.SetCurSel(0);
        // The system menu of the dialog, as the main dialog extends it.
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, 0x0010, "About...");
            // The two entries just appended are taken off, which leaves the number the system menu
            // had by itself.
            sysMenuItems = (int)menu->GetMenuItemCount() - 2;
            lastId = menu->GetMenuItemID((int)menu->GetMenuItemCount() - 1);
        }
        return TRUE;
    }
    SampleCombo combo;
    int sysMenuItems = 0;
    UINT lastId = 0;
};

TEST_F(KvAfxDialogs, OwnerDrawRequestsReachTheBoundControlsVirtuals)
{
    OwnerDialog dlg;
    int measuredBeforeDrop = 0;
    CString first;
    Script({[&] {
                measuredBeforeDrop = dlg.combo.measures;
                dlg.combo.GetLBText(0, first);
                dlg.combo.ShowDropDown(TRUE);
            },
            [&] {
                // An open list would use up the Enter key to close itself, so it is closed first
                // and Enter reaches the default button.
                dlg.combo.ShowDropDown(FALSE);
                KvUiKey(VK_RETURN, {}, false);
            }});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.lastId, 0x0010u);
    EXPECT_GE(dlg.sysMenuItems, 2);  // Move and Close at least, before ours
    EXPECT_EQ(measuredBeforeDrop, 2);  // each string added after binding
    EXPECT_STREQ((LPCSTR)first, "alpha");
    EXPECT_GE(dlg.combo.fieldDraws, 1);
    EXPECT_GE(dlg.combo.itemDraws, 2);
    // The dialog's end destroys the box, which gives every item with data back.
    std::sort(dlg.combo.deleted.begin(), dlg.combo.deleted.end());
    // The order in which the items are given back is not part of the check, hence the sort before
    // comparing.
    EXPECT_EQ(dlg.combo.deleted, (std::vector<ULONG_PTR>{1, 2}));
}

}  // namespace
