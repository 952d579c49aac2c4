// A headless screen with one top-level parent window that records what its controls tell it.
#pragma once

#include "platform/ui/KvUiControls.h"
#include "platform/ui/KvUiDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct KvCtlEvent {
    UINT message;
    int id;
    int code;  // WM_COMMAND's notification, WM_NOTIFY's code, WM_*SCROLL's request
    int value;  // WM_*SCROLL's position, WM_DRAWITEM's item, WM_MEASUREITEM's item
    UINT state;  // WM_DRAWITEM's itemState
    ULONG_PTR data;
};

// Dialog helpers: the screen centre of a window, a click (or double click) on a dialog item or
// on the list item of that text (queued for a modal loop's script), a list's texts.
POINT CentreOf(HWND w);
void ClickItem(HWND dialog, int id, bool twice = false);
void ClickListItem(HWND list, const char* text, bool twice = false);
std::vector<std::string> ListTexts(HWND list);

class KvCtlTest : public testing::Test {
public:
    static std::vector<KvCtlEvent>& Log();
    // What the parent answers to WM_MEASUREITEM (0: leave the control's height).
    static int& MeasureHeight();
    // Commands of one code from one control.
    static int Count(int id, int code, UINT message = WM_COMMAND);
    static std::vector<int> Codes(int id, UINT message = WM_COMMAND);

protected:
    void SetUp() override;
    void TearDown() override;
    HWND Make(LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int w, int h, int id, DWORD ex = 0);
    // Screen colour at a client point of a window, after painting what is pending.
    COLORREF Pixel(HWND w, int x, int y);
    // The modal loop's steps, one per idle turn.
    static void Script(std::vector<std::function<void()>> steps);

    HWND m_parent = nullptr;
};

// A control test with a folder of its own for the file dialogs: sub/ (holding b.png), a.bmp and
// notes.txt.
class KvCtlFolderTest : public KvCtlTest {
protected:
    void SetUp() override;
    // The folder goes when the test passed; a failed test's stays for a look.
    void TearDown() override;
    std::string m_root;
};
