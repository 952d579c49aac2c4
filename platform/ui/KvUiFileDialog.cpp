// The file open dialog, Explorer style: the folder ("Look in") with an Up button, the list of
// its folders and matching files, the file name, the file types, Open and Cancel. A caller's
// child template is placed beside the standard controls where its stc32 placeholder says, and
// its dialog (with the caller's hook) hears CDN_ notifications as the user works.
#include "platform/ui/KvUiCommonDialogs.h"

#include "platform/ui/KvUiCtlCommon.h"
#include "platform/ui/KvUiDialogBuild.h"
#include "platform/ui/KvUiFileFilter.h"
#include "platform/ui/KvUiFolderList.h"
#include "platform/win32/KvWinCodePage.h"
#include "platform/win32/KvWinPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace kvui {

namespace {

// The code CommDlgExtendedError answers. It is one value for all callers, cleared when
// RunFileDialog starts, so it tells of the latest dialog.
DWORD g_lastError = 0;

// The state of one run of the dialog. It lives on RunFileDialog's stack and is reached from the
// window procedure through DWLP_USER. GoTo sets folder and refills entries and lookIn, which run
// parallel to the rows of lst1 and cmb2: a row's index is used directly as an index into them, so
// neither control may be sorted or filled on its own.
struct FileDialog {
    OPENFILENAMEA* ofn = nullptr;
    HWND dialog = nullptr;
    HWND child = nullptr;
    std::string folder;
    std::vector<KvUiFileFilter> filters;
    std::vector<std::string> typedPatterns;  // a pattern the user typed as the name
    int filterIndex = 0;                     // 0-based into filters
    std::vector<KvUiFolderEntry> entries;
    std::vector<std::string> lookIn;  // the folders "Look in" lists, as on the disk
    std::string initialName;
    HBITMAP upBitmap = nullptr;
    bool save = false;
};

// Names on the disk are UTF-8, while the dialog's controls show and take text in the ANSI code
// page. A name shows in that page where the page holds every one of its characters, else byte
// for byte as it is on the disk (it is still chosen from the list as it is).
bool Ascii(const std::string& text)
{
    // The unsigned type matters: where plain char is signed, no byte would ever compare as 0x80 or
    // more. Text that passes is taken to be the same in both code pages, so Shown and Resolved
    // leave it unconverted.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// `text` from one code page to another; empty where it is not all of the first, or the second
// lacks one of its characters.
std::string Converted(const std::string& text, UINT from, UINT to)
{
    // The length of -1 makes the counts include the terminator: "abc" gives 4 units, and the last
    // resize takes the extra one off again. Each conversion runs twice, first for the size and
    // then for the text.
    const int units = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return std::string();
    std::u16string wide((size_t)units, u'\0');
    if (MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), units) != units)
        return std::string();
    // Set when a character had to be replaced by the default one. Such a result would name a
    // different file, so it counts as a failure.
    BOOL lacked = FALSE;
    const int bytes = WideCharToMultiByte(to, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lacked);
    if (bytes <= 0 || lacked)
        return std::string();
    std::string out((size_t)bytes, '\0');
    if (WideCharToMultiByte(to, 0, wide.c_str(), -1, out.data(), bytes, nullptr, &lacked) != bytes || lacked)
        return std::string();
    out.resize((size_t)bytes - 1);
    return out;
}

std::string Shown(const std::string& name)
{
    if (Ascii(name))
        return name;
    const std::string shown = Converted(name, CP_UTF8, CP_ACP);
    return shown.empty() ? name : shown;
}

FileDialog* Of(HWND d)
{
    return reinterpret_cast<FileDialog*>(GetWindowLongPtr(d, DWLP_USER));
}

std::string AbsoluteFolder(const std::string& path)
{
    // realpath follows links and removes "." and ".." parts, but needs the path to exist; on
    // failure the path stays as it was given, possibly relative.
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

std::vector<std::string> ActivePatterns(const FileDialog& f)
{
    // A typed pattern goes before the chosen file type. It stays in force while the user moves
    // through folders by the list, the Up button or "Look in", until another pattern or a folder
    // is typed, or a file type is chosen.
    if (!f.typedPatterns.empty())
        return f.typedPatterns;
    if (f.filterIndex >= 0 && f.filterIndex < (int)f.filters.size())
        return f.filters[(size_t)f.filterIndex].patterns;
    return {};
}

std::string EditText(FileDialog& f)
{
    return TextOf(GetDlgItem(f.dialog, edt1));
}

// A path typed in the folder (or a whole path typed), as on the disk: as it stands where it names
// something there, else in UTF-8 where the text converts. The folder is as on the disk already:
// only what was typed is looked for in both forms.
std::string Resolved(const FileDialog& f, const std::string& name)
{
    if (name.empty())
        return f.folder;
    // A name that starts with a slash stands by itself; the current folder is put before any
    // other.
    const std::string base = name[0] == '/' ? std::string() : f.folder;
    const std::string asTyped = KvUiJoinPath(base, name);
    struct stat st;
    // For ASCII both forms are the same, so the disk need not be asked. For other names the typed
    // bytes win if they exist, which keeps names that Shown could not convert and showed byte for
    // byte within reach.
    if (Ascii(name) || stat(asTyped.c_str(), &st) == 0)
        return asTyped;
    const std::string utf8 = Converted(name, CP_ACP, CP_UTF8);
    // Text that does not convert keeps its typed bytes, so there is still a path to report or to
    // create.
    return utf8.empty() ? asTyped : KvUiJoinPath(base, utf8);
}

// The path the dialog stands for now: the name typed (or chosen) inside the folder.
std::string CurrentPath(FileDialog& f)
{
    return Resolved(f, KvToNativePath(EditText(f).c_str()));
}

void Notify(FileDialog& f, UINT code, const char* file = nullptr)
{
    // Without a child there is nobody to tell. That is also so while the child is being created,
    // since f.child is set when its creation returns.
    if (!f.child)
        return;
    OFNOTIFYA n{};
    n.hdr.hwndFrom = f.dialog;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = f.ofn;
    n.pszFile = const_cast<LPSTR>(file);
    // The notification lives on this stack frame, which is enough because SendMessage returns
    // after the child has handled it. A hook must copy what it wants to keep.
    SendMessage(f.child, WM_NOTIFY, 0, (LPARAM)&n);
}

void FillLookIn(FileDialog& f)
{
    HWND combo = GetDlgItem(f.dialog, cmb2);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> chain;
    // Climbs from the folder to the root. The tests for "." and for a parent equal to its child
    // end the loop for a folder AbsoluteFolder could not make absolute. For "/a/b" the chain is
    // "/a/b", "/a", "/", and lookIn holds it reversed with row 2 selected.
    for (std::string p = f.folder;; p = KvUiParentFolder(p)) {
        chain.push_back(p);
        if (p == "/" || p == "." || KvUiParentFolder(p) == p)
            break;
    }
    // The root first, the folder itself last and selected.
    f.lookIn.assign(chain.rbegin(), chain.rend());
    for (const std::string& folder : f.lookIn)
        SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)Shown(folder).c_str());
    SendMessage(combo, CB_SETCURSEL, chain.size() - 1, 0);
}

void FillList(FileDialog& f, const std::string& select = std::string())
{
    HWND list = GetDlgItem(f.dialog, lst1);
    // Drawing is off while the rows are replaced, so the list does not repaint for each one; the
    // InvalidateRect at the end then paints the result once.
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    bool hidden = (f.ofn->Flags & OFN_FORCESHOWHIDDEN) != 0;
    // A folder that cannot be read shows as empty. Clearing entries keeps them in step with the
    // list, which was emptied above.
    if (!KvUiListFolder(f.folder, ActivePatterns(f), hidden, f.entries))
        f.entries.clear();
    for (size_t i = 0; i < f.entries.size(); ++i) {
        int at = (int)SendMessage(list, LB_ADDSTRING, 0, (LPARAM)Shown(f.entries[i].name).c_str());
        SendMessage(list, LB_SETITEMDATA, at, (LPARAM)(f.entries[i].folder ? 1 : 2));
    }
    if (!select.empty()) {
        // The rows hold names as Shown gives them, so the name to select has to go through the
        // same conversion to be found. A name not in the list leaves nothing selected.
        int i = (int)SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)Shown(select).c_str());
        if (i >= 0)
            SendMessage(list, LB_SETCURSEL, i, 0);
    }
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Moves the dialog to a folder; changes of folder pass through here so that the combo, the list
// and the Up button agree. The child hears of it last, when the controls already show the new
// folder and a hook may ask for it.
void GoTo(FileDialog& f, const std::string& folder, const std::string& select = std::string())
{
    // The new path is built before f.folder is assigned, so a caller may pass f.folder itself, as
    // Init does.
    f.folder = AbsoluteFolder(folder);
    FillLookIn(f);
    FillList(f, select);
    EnableWindow(GetDlgItem(f.dialog, KV_FILE_UP_BUTTON), f.folder != "/");
    Notify(f, CDN_FOLDERCHANGE);
}

void ListSelectionChanged(FileDialog& f)
{
    HWND list = GetDlgItem(f.dialog, lst1);
    int i = (int)SendMessage(list, LB_GETCURSEL, 0, 0);
    // Selecting a folder leaves the name box alone, so a file name typed for saving is not lost on
    // the way to another folder.
    if (i >= 0 && i < (int)f.entries.size() && !f.entries[(size_t)i].folder)
        SetDlgItemTextA(f.dialog, edt1, Shown(f.entries[(size_t)i].name).c_str());
    Notify(f, CDN_SELCHANGE);
}

bool Report(FileDialog& f, const std::string& text)
{
    // The caller's title, where there is one, also heads the messages.
    std::string caption = f.ofn->lpstrTitle ? f.ofn->lpstrTitle : f.save ? "Save As" : "Open";
    MessageBoxA(f.dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Writes the chosen path into the caller's structure; false when the buffer is too small.
bool Store(FileDialog& f, const std::string& path)
{
    OPENFILENAMEA* o = f.ofn;
    // The size has to cover the terminator as well: a path of 10 bytes needs a buffer of 11.
    if (!o->lpstrFile || o->nMaxFile < path.size() + 1) {
        if (o->lpstrFile && o->nMaxFile >= 2) {
            // A buffer too small for the path gets the size it needed in its first two bytes, held
            // to 0xFFFF, the most a WORD can carry. The caller learns of it through the error code
            // and can try again with more room.
            WORD need = (WORD)(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
            std::memcpy(o->lpstrFile, &need, sizeof need);
        }
        g_lastError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(o->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('/');
    // For "/maps/town.bmp" the name starts at 6 and the extension at 11. A dot counts only after
    // the first character of the name, so ".cfg" has no extension, and neither has "town" in
    // "/maps.old/town"; the extension offset is then that of the terminator.
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    o->nFileOffset = (WORD)nameAt;
    size_t dot = path.find_last_of('.');
    o->nFileExtension = (WORD)(dot != std::string::npos && dot > nameAt ? dot + 1 : path.size());
    if (o->lpstrFileTitle && o->nMaxFileTitle > 0) {
        std::string title = path.substr(nameAt);
        // The title is cut to fit and always ended, unlike the full path, whose shortage is an
        // error.
        size_t n = title.size() < o->nMaxFileTitle - 1 ? title.size() : o->nMaxFileTitle - 1;
        std::memcpy(o->lpstrFileTitle, title.data(), n);
        o->lpstrFileTitle[n] = 0;
    }
    // Filters are counted from 1 in the caller's structure and from 0 here.
    o->nFilterIndex = (DWORD)f.filterIndex + 1;
    // With the check box hidden its state says nothing, so the flag is cleared whatever the caller
    // passed in.
    if (o->Flags & OFN_HIDEREADONLY)
        o->Flags &= ~(DWORD)OFN_READONLY;
    else if (IsDlgButtonChecked(f.dialog, chx1))
        o->Flags |= OFN_READONLY;
    else
        o->Flags &= ~(DWORD)OFN_READONLY;
    return true;
}

// What Open, Enter and a double click on a file lead to. The text in the name box is tried in turn
// as nothing, as a pattern, as a folder and as a file; the first three at most change the list,
// and a file has to pass the checks the flags ask for before the dialog ends.
void Open(FileDialog& f)
{
    std::string text = EditText(f);
    HWND list = GetDlgItem(f.dialog, lst1);
    if (text.empty()) {
        // With no name typed, a selected folder is entered.
        int i = (int)SendMessage(list, LB_GETCURSEL, 0, 0);
        if (i >= 0 && i < (int)f.entries.size() && f.entries[(size_t)i].folder)
            GoTo(f, KvUiJoinPath(f.folder, f.entries[(size_t)i].name));
        return;
    }
    std::string native = KvToNativePath(text.c_str());
    // A name with wildcards filters the list instead of naming a file.
    size_t slash = native.find_last_of('/');
    // Wildcards count in the last part only; what stands before it is the folder to look in.
    std::string last = slash == std::string::npos ? native : native.substr(slash + 1);
    if (KvUiIsPattern(last)) {
        std::string where = slash == std::string::npos ? f.folder : Resolved(f, native.substr(0, slash ? slash : 1));
        // Set before the list is filled, since FillList takes its patterns from here. If the typed
        // folder does not exist, the pattern is applied to the current one.
        f.typedPatterns = KvUiSplitPatterns(last);
        if (KvUiIsFolder(where))
            GoTo(f, where);
        else
            FillList(f);
        return;
    }
    std::string path = CurrentPath(f);
    if (KvUiIsFolder(path)) {
        // The name was a step on the way, not a choice, so the box is emptied; dropping the typed
        // pattern before GoTo makes the new folder list by the chosen file type.
        SetDlgItemTextA(f.dialog, edt1, "");
        f.typedPatterns.clear();
        GoTo(f, path);
        return;
    }
    // The parent is checked first, so that a mistyped folder is reported as such and not as a
    // missing file.
    std::string parent = KvUiParentFolder(path);
    if ((f.ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !KvUiIsFolder(parent)) {
        Report(f, Shown(path) + "\nThe path does not exist.\nCheck the path, and then try again.");
        return;
    }
    // The default extension is added before the test for an existing file, so "town" can open
    // "town.bmp". It is left out when the name exists as typed or has a dot of its own; the search
    // starts after the last slash, so a dot in a folder's name does not count.
    if (!KvUiIsFile(path) && f.ofn->lpstrDefExt && *f.ofn->lpstrDefExt &&
        path.find('.', path.find_last_of('/') + 1) == std::string::npos)
        path += std::string(".") + f.ofn->lpstrDefExt;
    if ((f.ofn->Flags & OFN_FILEMUSTEXIST) && !KvUiIsFile(path)) {
        Report(f, Shown(path.substr(path.find_last_of('/') + 1)) +
                      "\nFile not found.\nPlease verify the correct file name was given.");
        return;
    }
    if (f.save && (f.ofn->Flags & OFN_OVERWRITEPROMPT) && KvUiIsFile(path)) {
        std::string caption = f.ofn->lpstrTitle ? f.ofn->lpstrTitle : "Save As";
        std::string text = Shown(path.substr(path.find_last_of('/') + 1)) +
                           " already exists.\nDo you want to replace it?";
        if (MessageBoxA(f.dialog, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    if (f.child) {
        // Cleared first, so that an answer left from an earlier message cannot keep the dialog
        // open when the hook sets none.
        SetWindowLongPtr(f.child, DWLP_MSGRESULT, 0);
        Notify(f, CDN_FILEOK);
        if (GetWindowLongPtr(f.child, DWLP_MSGRESULT))
            return;  // the hook kept the dialog open
    }
    // The dialog closes even when the path does not fit, because the user can do nothing about the
    // caller's buffer. IDABORT makes RunFileDialog answer FALSE while the error code from Store
    // stays.
    if (!Store(f, path)) {
        EndDialog(f.dialog, IDABORT);
        return;
    }
    EndDialog(f.dialog, IDOK);
}

// Answers the CDM_GET messages. The result is the full size with the terminator, even when the
// text was cut, so a caller can ask with no buffer first: "town.bmp" answers 9, and a buffer of 5
// receives "town".
LRESULT Copy(const std::string& text, WPARAM size, LPARAM buffer)
{
    if (buffer && size > 0) {
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy((char*)buffer, text.data(), n);
        ((char*)buffer)[n] = 0;
    }
    return (LRESULT)text.size() + 1;
}

// A small folder with an arrow pointing up, for the Up button.
HBITMAP MakeUpBitmap()
{
    static const char* const kRows[14] = {
        "................", ".....KKKK.......", "....KYYYYK......", "...KKKKKKKKKKK..",
        "...KYYYYYYYYYK..", "...KYYYYKYYYYK..", "...KYYYKKKYYYK..", "...KYYKKKKKYYK..",
        "...KYYYYKYYYYK..", "...KYYYYKYYYYK..", "...KYYYYKKKKYK..", "...KYYYYYYYYYK..",
        "...KKKKKKKKKKK..", "................",
    };
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 16;
    // A negative height makes the bitmap top-down, so the first row of kRows is the first in
    // memory. At 32 bits a row of 16 pixels needs no padding, which lets the loop index with y *
    // 16 + x.
    bi.bmiHeader.biHeight = -14;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!b)
        return nullptr;
    // Dots take the button colour of this moment, as the bitmap has no transparency.
    COLORREF face = GetSysColor(COLOR_3DFACE);
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF c = kRows[y][x] == 'K' ? RGB(0, 0, 0) : kRows[y][x] == 'Y' ? RGB(255, 255, 0) : face;
            // A COLORREF has red in its low byte and the bitmap has blue there, so the two change
            // places: yellow goes from 0x0000FFFF to 0x00FFFF00.
            px[y * 16 + x] = (DWORD)GetBValue(c) | (DWORD)GetGValue(c) << 8 | (DWORD)GetRValue(c) << 16;
        }
    return b;
}

void DrawEntryIcon(HDC dc, int x, int y, bool folder)
{
    static const char* const kFolder[12] = {
        "..KKKK..........", ".KYYYYK.........", "KKKKKKKKKKKKKK..", "KYYYYYYYYYYYYK..",
        "KYYYYYYYYYYYYK..", "KYYYYYYYYYYYYK..", "KYYYYYYYYYYYYK..", "KYYYYYYYYYYYYK..",
        "KYYYYYYYYYYYYK..", "KYYYYYYYYYYYYK..", "KKKKKKKKKKKKKK..", "................",
    };
    static const char* const kFile[12] = {
        "..KKKKKKK.......", "..KWWWWWKK......", "..KWWWWWKWK.....", "..KWWWWWKKKK....",
        "..KWWWWWWWWK....", "..KWWWWWWWWK....", "..KWWWWWWWWK....", "..KWWWWWWWWK....",
        "..KWWWWWWWWK....", "..KWWWWWWWWK....", "..KKKKKKKKKK....", "................",
    };
    const char* const* rows = folder ? kFolder : kFile;
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 16; ++i) {
            char c = rows[j][i];
            // Dots are left undrawn, so the row's background shows round the icon.
            if (c == '.')
                continue;
            SetPixelV(dc, x + i, y + j,
                      c == 'K' ? RGB(0, 0, 0) : c == 'Y' ? RGB(255, 255, 128) : RGB(255, 255, 255));
        }
}

void DrawEntry(FileDialog& f, const DRAWITEMSTRUCT* di)
{
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    bool selected = (di->itemState & ODS_SELECTED) != 0;
    FillColour(dc, r, GetSysColor(COLOR_WINDOW));
    // An empty list can still ask for its focus to be drawn, with an item number of -1; there is
    // no entry to read then.
    if ((int)di->itemID < 0 || (int)di->itemID >= (int)f.entries.size()) {
        if (di->itemState & ODS_FOCUS)
            DrawFocusRect(dc, &r);
        return;
    }
    const KvUiFolderEntry& e = f.entries[di->itemID];
    const std::string name = Shown(e.name);
    // The icon is 12 rows high and is centred: in a row of 16 it starts 2 pixels down. Its 16
    // columns from 2 end before the label at 20.
    DrawEntryIcon(dc, r.left + 2, r.top + (Height(r) - 12) / 2, e.folder);
    SIZE ext{};
    GetTextExtentPoint32(dc, name.c_str(), (int)name.size(), &ext);
    // The highlight covers the name and 2 pixels on either side, not the whole row, and stops at
    // the row's edge.
    RECT label{r.left + 20, r.top, r.left + 20 + ext.cx + 4, r.bottom};
    if (label.right > r.right)
        label.right = r.right;
    if (selected)
        FillColour(dc, label, GetSysColor(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t = label;
    t.left += 2;
    // DT_NOPREFIX shows an ampersand in a file name as it is, where it would otherwise underline
    // the next letter.
    DrawText(dc, name.c_str(), (int)name.size(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (di->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &label);
}

// The dialog procedure of the caller's child. It keeps the structure in DWLP_USER and passes
// messages to the hook, whose answer is returned unchanged. Messages that come before
// WM_INITDIALOG find no structure yet and are left to the default handling.
INT_PTR CALLBACK ChildProc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    OPENFILENAMEA* ofn = reinterpret_cast<OPENFILENAMEA*>(GetWindowLongPtr(d, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        ofn = reinterpret_cast<OPENFILENAMEA*>(lp);
        SetWindowLongPtr(d, DWLP_USER, (LONG_PTR)ofn);
    }
    if (ofn && (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
        return (INT_PTR)ofn->lpfnHook(d, msg, wp, lp);
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Places the caller's child template: it covers the dialog, the standard controls sit where
// its stc32 item is, and its other items move right (or down) by what the standard controls
// need beyond stc32's size.
void PlaceChild(FileDialog& f)
{
    OPENFILENAMEA* o = f.ofn;
    if (o->Flags & OFN_ENABLETEMPLATE)
        f.child = CreateDialogParamA(o->hInstance, o->lpTemplateName, f.dialog, ChildProc, (LPARAM)o);
    else if (o->Flags & OFN_ENABLETEMPLATEHANDLE)
        f.child = CreateDialogIndirectParamA(o->hInstance, (LPCDLGTEMPLATE)o->lpTemplateName, f.dialog,
                                             ChildProc, (LPARAM)o);
    else if ((o->Flags & OFN_ENABLEHOOK) && o->lpfnHook)
        f.child = KvUiCreateEmptyChildDialog(f.dialog, ChildProc, (LPARAM)o);
    if (!f.child)
        return;
    RECT standard;
    GetClientRect(f.dialog, &standard);
    RECT placeholder{0, 0, 0, 0};
    HWND stc = GetDlgItem(f.child, stc32);
    if (stc) {
        GetWindowRect(stc, &placeholder);
        // A RECT is handed over as its two corner points, turning screen coordinates into the
        // child's own.
        MapWindowPoints(nullptr, f.child, reinterpret_cast<POINT*>(&placeholder), 2);
    }
    // How much more room the standard controls need than the placeholder gives. With 400 pixels
    // against a placeholder of 300, items at or beyond its right edge move 100; a placeholder that
    // is already large enough moves nothing.
    int dx = Width(standard) - Width(placeholder), dy = Height(standard) - Height(placeholder);
    if (dx < 0)
        dx = 0;
    if (dy < 0)
        dy = 0;
    RECT childRect;
    GetClientRect(f.child, &childRect);
    for (HWND c = GetWindow(f.child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == stc)
            continue;
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, f.child, reinterpret_cast<POINT*>(&r), 2);
        // Without a placeholder no item moves: the standard controls stay at the corner and the
        // child is only made large enough to lie behind them.
        int mx = stc && r.left >= placeholder.right ? dx : 0;
        int my = stc && r.top >= placeholder.bottom ? dy : 0;
        if (mx || my)
            SetWindowPos(c, nullptr, r.left + mx, r.top + my, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int width = Width(childRect) + (stc ? dx : 0), height = Height(childRect) + (stc ? dy : 0);
    // The standard controls start at the placeholder's corner, so the child has to reach at least
    // that far plus their own size.
    if (width < Width(standard) + placeholder.left)
        width = Width(standard) + placeholder.left;
    if (height < Height(standard) + placeholder.top)
        height = Height(standard) + placeholder.top;
    // The standard controls move to the placeholder's corner.
    for (HWND c = GetWindow(f.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == f.child)
            continue;
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, f.dialog, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(c, nullptr, r.left + placeholder.left, r.top + placeholder.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // At the bottom of the order the child lies under the standard controls, its siblings, which
    // it would otherwise cover.
    SetWindowPos(f.child, HWND_BOTTOM, 0, 0, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RECT wr, cr;
    GetWindowRect(f.dialog, &wr);
    GetClientRect(f.dialog, &cr);
    // The difference between window and client size is the frame and caption; adding it gives the
    // new client area exactly the child's size.
    SetWindowPos(f.dialog, nullptr, 0, 0, Width(wr) - Width(cr) + width, Height(wr) - Height(cr) + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Init(FileDialog& f)
{
    OPENFILENAMEA* o = f.ofn;
    if (o->lpstrTitle)
        SetWindowTextA(f.dialog, o->lpstrTitle);
    else if (f.save)
        SetWindowTextA(f.dialog, "Save As");
    if (f.save) {
        SetDlgItemTextA(f.dialog, IDOK, "&Save");
        SetDlgItemTextA(f.dialog, stc4, "Save &in:");
        SetDlgItemTextA(f.dialog, stc2, "Save as &type:");
    }
    if (o->Flags & OFN_HIDEREADONLY)
        ShowWindow(GetDlgItem(f.dialog, chx1), SW_HIDE);
    else
        CheckDlgButton(f.dialog, chx1, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
    ShowWindow(GetDlgItem(f.dialog, pshHelp), (o->Flags & OFN_SHOWHELP) ? SW_SHOW : SW_HIDE);
    HWND types = GetDlgItem(f.dialog, cmb1);
    for (const KvUiFileFilter& filter : f.filters)
        SendMessage(types, CB_ADDSTRING, 0, (LPARAM)filter.label.c_str());
    SendMessage(types, CB_SETCURSEL, f.filterIndex, 0);
    // The dialog keeps ownership of the bitmap, since the button does not take it over; WM_DESTROY
    // deletes it.
    f.upBitmap = MakeUpBitmap();
    SendDlgItemMessage(f.dialog, KV_FILE_UP_BUTTON, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)f.upBitmap);
    SetDlgItemTextA(f.dialog, edt1, f.initialName.c_str());
    // The file list shows whole rows: its height goes down to the last one that fits.
    HWND files = GetDlgItem(f.dialog, lst1);
    const int row = (int)SendMessage(files, LB_GETITEMHEIGHT, 0, 0);
    RECT fw, fc;
    GetWindowRect(files, &fw);
    GetClientRect(files, &fc);
    // With a client height of 140 and rows of 16, the 12 pixels left over come off and 8 whole
    // rows remain. A list no higher than one row is left as it is.
    if (row > 0 && Height(fc) > row && Height(fc) % row)
        SetWindowPos(files, nullptr, 0, 0, Width(fw), Height(fw) - Height(fc) % row,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The order matters from here on: the child must exist before GoTo for its hook to hear the
    // first CDN_FOLDERCHANGE, and CDN_INITDONE follows when the controls are placed and filled.
    PlaceChild(f);
    GoTo(f, f.folder, f.initialName);
    Notify(f, CDN_INITDONE);
    HWND edit = GetDlgItem(f.dialog, edt1);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK FileProc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    FileDialog* f = Of(d);
    switch (msg) {
    case WM_INITDIALOG:
        f = reinterpret_cast<FileDialog*>(lp);
        // Set before Init, whose helpers find the controls through it.
        f->dialog = d;
        SetWindowLongPtr(d, DWLP_USER, (LONG_PTR)f);
        Init(*f);
        // FALSE keeps the focus Init gave to the name box; TRUE would let the dialog manager move
        // it to the first control.
        return FALSE;
    case WM_MEASUREITEM: {
        // Comes while the list is being created, before WM_INITDIALOG, so it must not use f. The
        // height is the given one plus 3, but at least 16, which leaves room for the icon: 13
        // gives 16 and 18 gives 21.
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (mi->CtlID == lst1) {
            mi->itemHeight = mi->itemHeight + 3 > 16 ? mi->itemHeight + 3 : 16;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (f && di->CtlID == lst1) {
            DrawEntry(*f, di);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND: {
        if (!f)
            return FALSE;
        int id = LOWORD((DWORD)wp), code = HIWORD((DWORD)wp);
        switch (id) {
        case IDOK: Open(*f); return TRUE;
        case IDCANCEL:
            // Cancelling is no error: a FALSE answer with code 0 is how the caller tells it from a
            // failure.
            g_lastError = 0;
            EndDialog(d, IDCANCEL);
            return TRUE;
        case KV_FILE_UP_BUTTON:
            if (code == BN_CLICKED && f->folder != "/") {
                // The name of the folder being left, so that it comes up selected in its parent's
                // list: going up from "/maps/old" selects "old".
                std::string from = f->folder.substr(f->folder.find_last_of('/') + 1);
                GoTo(*f, KvUiParentFolder(f->folder), from);
            }
            return TRUE;
        case lst1:
            if (code == LBN_SELCHANGE)
                ListSelectionChanged(*f);
            else if (code == LBN_DBLCLK) {
                int i = (int)SendDlgItemMessage(d, lst1, LB_GETCURSEL, 0, 0);
                if (i >= 0 && i < (int)f->entries.size()) {
                    // A folder is entered straight from its entry, while a file goes through Open,
                    // which reads the name box and not the list.
                    if (f->entries[(size_t)i].folder)
                        GoTo(*f, KvUiJoinPath(f->folder, f->entries[(size_t)i].name));
                    else
                        Open(*f);
                }
            }
            return TRUE;
        case cmb1:
            if (code == CBN_SELCHANGE) {
                int i = (int)SendDlgItemMessage(d, cmb1, CB_GETCURSEL, 0, 0);
                if (i >= 0) {
                    f->filterIndex = i;
                    f->typedPatterns.clear();
                    // The caller's structure is brought up to date before CDN_TYPECHANGE, so the
                    // hook can read the new type from it.
                    f->ofn->nFilterIndex = (DWORD)i + 1;
                    FillList(*f);
                    Notify(*f, CDN_TYPECHANGE);
                }
            }
            return TRUE;
        case cmb2:
            if (code == CBN_SELCHANGE) {
                int i = (int)SendDlgItemMessage(d, cmb2, CB_GETCURSEL, 0, 0);
                if (i >= 0 && (size_t)i < f->lookIn.size() && f->folder != f->lookIn[(size_t)i]) {
                    // Copied out, because GoTo refills lookIn. The test above spares a refill when
                    // the folder is the current one.
                    const std::string folder = f->lookIn[(size_t)i];
                    GoTo(*f, folder);
                }
            }
            return TRUE;
        default: return FALSE;
        }
    }
    case CDM_GETFILEPATH:
        // A dialog procedure answers such messages through DWLP_MSGRESULT and returns TRUE;
        // returning the size itself would lose it. Before the state is attached the answer is -1.
        SetWindowLongPtr(d, DWLP_MSGRESULT, f ? Copy(CurrentPath(*f), wp, lp) : -1);
        return TRUE;
    case CDM_GETFOLDERPATH:
        SetWindowLongPtr(d, DWLP_MSGRESULT, f ? Copy(f->folder, wp, lp) : -1);
        return TRUE;
    case CDM_GETSPEC:
        SetWindowLongPtr(d, DWLP_MSGRESULT, f ? Copy(EditText(*f), wp, lp) : -1);
        return TRUE;
    case CDM_SETCONTROLTEXT:
        SetDlgItemTextA(d, (int)wp, (LPCSTR)lp);
        return TRUE;
    case CDM_HIDECONTROL:
        ShowWindow(GetDlgItem(d, (int)wp), SW_HIDE);
        return TRUE;
    case WM_DESTROY:
        if (f && f->upBitmap) {
            DeleteObject(f->upBitmap);
            f->upBitmap = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Describes the dialog in dialog units. The order of the items is the Tab order, and each label
// stands right before its control so that the label's Alt key leads there. The heights of the two
// combo boxes include their dropped lists.
KvUiDlgLayout FileLayout()
{
    KvUiDlgLayout l;
    l.caption = "Open";
    l.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | WS_CLIPCHILDREN;
    l.exStyle = WS_EX_CONTROLPARENT;
    l.cx = 244;
    l.cy = 160;
    auto add = [&](const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy,
                   DWORD ex = 0) {
        l.items.push_back(KvUiDlgItem{cls, text, id, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, ex});
    };
    add(WC_STATICA, "Look &in:", stc4, SS_LEFT, 6, 6, 40, 9);
    add(WC_COMBOBOXA, "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 48, 4, 170, 120);
    add(WC_BUTTONA, "", KV_FILE_UP_BUTTON, BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP, 222, 4, 16, 13);
    add(WC_LISTBOXA, "", lst1,
        LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP |
            WS_GROUP,
        6, 20, 232, 86, WS_EX_CLIENTEDGE);
    add(WC_STATICA, "File &name:", stc3, SS_LEFT, 6, 114, 44, 9);
    add(WC_EDITA, "", edt1, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 52, 112, 134, 12, WS_EX_CLIENTEDGE);
    add(WC_STATICA, "Files of &type:", stc2, SS_LEFT, 6, 130, 44, 9);
    add(WC_COMBOBOXA, "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 52, 128, 134, 60);
    add(WC_BUTTONA, "Open as &read-only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 52, 144, 90, 10);
    add(WC_BUTTONA, "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 190, 111, 48, 14);
    add(WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 190, 127, 48, 14);
    add(WC_BUTTONA, "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 190, 143, 48, 14);
    return l;
}

// Where the dialog opens and what it shows first: the folder and name of the initial file
// (whose name may be a pattern, which picks no file), else the initial folder, else the working one.
void StartFrom(FileDialog& f)
{
    OPENFILENAMEA* o = f.ofn;
    std::string start = o->lpstrFile && *o->lpstrFile ? KvToNativePath(o->lpstrFile) : std::string();
    std::string folder;
    if (o->lpstrInitialDir && *o->lpstrInitialDir)
        folder = KvToNativePath(o->lpstrInitialDir);
    // A folder in the initial file name goes before lpstrInitialDir, which serves as the base for
    // a relative one: "maps/town.bmp" with "/data" opens "/data/maps". If that folder does not
    // exist, the initial one stays and the name is still shown.
    if (!start.empty()) {
        if (KvUiIsFolder(start)) {
            folder = start;
        } else {
            size_t slash = start.find_last_of('/');
            std::string dir = slash == std::string::npos ? std::string() : start.substr(0, slash ? slash : 1);
            std::string name = slash == std::string::npos ? start : start.substr(slash + 1);
            if (!dir.empty() && dir[0] != '/')
                dir = KvUiJoinPath(folder.empty() ? "." : folder, dir);
            if (!dir.empty() && KvUiIsFolder(dir))
                folder = dir;
            // A pattern there ("Textures\*.*") only says where to open: the list shows what
            // the chosen file type names, as its label promises, until the user types one.
            if (!KvUiIsPattern(name))
                f.initialName = name;
        }
    }
    // Reached with no usable folder from the caller. The root stands in when even the working
    // folder cannot be read.
    if (folder.empty() || !KvUiIsFolder(folder)) {
        char cwd[PATH_MAX];
        folder = getcwd(cwd, sizeof cwd) ? cwd : "/";
    }
    f.folder = AbsoluteFolder(folder);
    f.filters = KvUiParseFilters(o->lpstrFilter);
    // Both 0 and 1 mean the first filter, and so does a number beyond the last one.
    int index = o->nFilterIndex > 0 ? (int)o->nFilterIndex - 1 : 0;
    f.filterIndex = index < (int)f.filters.size() ? index : 0;
}

}  // namespace

}  // namespace kvui

DWORD CommDlgExtendedError()
{
    return kvui::g_lastError;
}

namespace kvui {
namespace {

BOOL RunFileDialog(LPOPENFILENAMEA ofn, bool save)
{
    g_lastError = 0;
    // Fields from pvReserved on are not asked for, so a caller with the shorter structure that
    // ends before them is accepted. A null pointer gets the same error code.
    if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEA, pvReserved)) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    KvUiRegisterControls();
    // The dialog holds a pointer to this object, so it has to live until KvUiRunDialog returns.
    FileDialog f;
    f.ofn = ofn;
    f.save = save;
    StartFrom(f);
    INT_PTR r = KvUiRunDialog(FileLayout(), ofn->hwndOwner, FileProc, (LPARAM)&f);
    if (r == -1)
        g_lastError = CDERR_DIALOGFAILURE;
    // Cancel and the IDABORT of a buffer too small both answer FALSE; the error code tells them
    // apart.
    return r == IDOK ? TRUE : FALSE;
}

}  // namespace
}  // namespace kvui

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn)
{
    return kvui::RunFileDialog(ofn, false);
}

BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn)
{
    return kvui::RunFileDialog(ofn, true);
}
