// What the control library's tests share: a memory device context over a 32-bit picture with
// pixel read-back, a colour table whose ten colours are told apart at a glance, and rows of a
// picture as text for pixel patterns.
#pragma once

#include "plugin/ui/KvAfx.h"
#include "plugin/ui/KvSysColourTable.h"

#include <string>
#include <vector>

// Colour i of the table is 0x0i0i0i + 0x101010 ... distinct, none of them black or white.
inline KvSysColourTable KvTestColourTable()
{
    KvSysColourTable t;
    for (int i = 0; i < KvSysColourTable::Count; ++i)
        t.colours[i] = RGB(16 + 20 * i, 200 - 15 * i, 40 + 7 * i);
    return t;
}

// A memory DC with a width x height 32-bit picture selected, filled with a colour.
class KvTestCanvas {
public:
    KvTestCanvas(int width, int height, COLORREF fill = RGB(1, 2, 3)) : m_width(width), m_height(height)
    {
        m_dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap.Attach(::CreateDIBSection(m_dc.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, width, height, fill);
    }
    ~KvTestCanvas() { m_dc.SelectObject(m_old); }
    CDC* dc() { return &m_dc; }
    COLORREF At(int x, int y) { return m_dc.GetPixel(x, y); }
    // One character per pixel: the key's character of the pixel's colour, '?' for others.
    std::vector<std::string> Rows(const CRect& area, const std::vector<std::pair<COLORREF, char>>& key)
    {
        std::vector<std::string> rows;
        for (int y = area.top; y < area.bottom; ++y) {
            std::string row;
            for (int x = area.left; x < area.right; ++x) {
                char c = '?';
                for (const auto& [colour, ch] : key)
                    if (At(x, y) == colour)
                        c = ch;
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width, m_height;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

// ---- windows on the headless screen, scripted input and the clock ----

// A message the test parent received from a control.
struct KvTestNotice {
    UINT message;  // WM_COMMAND or WM_NOTIFY
    int id;
    int code;
    HWND from;
};

// A visible top-level window at (0, 0) that records what its controls tell it, on a fresh
// headless screen (1024 x 768).
class KvTestParent : public CWnd {
public:
    explicit KvTestParent(int width = 640, int height = 480);
    ~KvTestParent() override;
    std::vector<KvTestNotice> notices;
    int Count(UINT message, int id, int code) const
    {
        int n = 0;
        for (const KvTestNotice& x : notices)
            n += x.message == message && x.id == id && x.code == code;
        return n;
    }

protected:
    // What reaches the parent after the control's reflection had its turn, as the framework
    // routes it: a notification the control handled itself is not recorded.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Scripted input at screen points, each followed by dispatching what it queued.
void KvTestMove(int x, int y);
void KvTestPress(int x, int y);
void KvTestRelease(int x, int y);
void KvTestClick(int x, int y);
void KvTestKey(UINT virtualKey);  // down and up
void KvTestKeyDown(UINT virtualKey);
void KvTestKeyUp(UINT virtualKey);
// Advances the layer's clock (timers fire) and dispatches.
void KvTestAdvance(DWORD milliseconds);
void KvTestPump();
// How many times MessageBeep was called since the start of the test program.
int KvTestBeeps();
// How many message boxes came up (each answered at once with Enter) since the parent was made.
int KvTestMessageBoxes();
// The centre of a window on the screen.
CPoint KvTestCentre(CWnd* window);
// The screen's pixel.
COLORREF KvTestScreenPixel(int x, int y);
