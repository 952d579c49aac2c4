// The headless display: an in-memory screen, scripted input and a clock that moves only when the
// caller advances it; screenshots of the screen or of one window.
#include "platform/ui/KvUiState.h"
#include "platform/win32/KvModuleEnd.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/gdi/KvGdiObjects.h"

namespace kvui {

namespace {

// A display without a device. NextInput never delivers anything, because scripted input goes
// straight into the queue, and Present has nothing to do, because captures read the screen bitmap.
// Now returns m_now, which is public so that KvUiAdvanceClock can move it.
class HeadlessDisplay : public KvUiDisplay {
public:
    HeadlessDisplay(int w, int h) : m_width(w), m_height(h) {}
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    DWORD Now() override { return m_now; }
    bool NextInput(KvUiInput&, bool, DWORD) override { return false; }
    void Present(const RECT&) override {}
    void SetCursorShape(UINT id) override { m_cursor = id; }
    bool IsHeadless() const override { return true; }
    void SetClipboardText(const std::string& utf8) override { m_clipboard = utf8; }
    std::string ClipboardText() override { return m_clipboard; }
    DWORD m_now = 0;
    UINT m_cursor = 0;

private:
    int m_width, m_height;
    std::string m_clipboard;
};

// Gives a reference, so callers replace the script by assigning to it; an empty function means no
// script.
std::function<bool()>& IdleScript()
{
    return KvModuleSingleton<std::function<bool()>, struct HeadlessIdleScript>();
}

void Install(std::unique_ptr<KvUiDisplay> display)
{
    State& s = S();
    // The state takes ownership first, so the size below must be read through s.display: the
    // parameter is empty after the move.
    s.display = std::move(display);
    KvGdiSetScreen(s.display->Width(), s.display->Height(), 32);
    KvGdiSetWindowDCHook(WindowDCHook);
}

// Null when the current display is of another kind or there is none yet; unlike Display(), this
// doesn't create one.
HeadlessDisplay* HeadlessOne()
{
    return dynamic_cast<HeadlessDisplay*>(S().display.get());
}

void Queue(KvUiInput::Kind kind, int x, int y, int button)
{
    KvUiInput in;
    in.kind = kind;
    in.x = x, in.y = y;
    in.button = button;
    QueueInput(in);
}

// Paints what is pending, without running other messages.
void PaintPending()
{
    // The bound ends the loop if a window's paint handler leaves its area invalid and the window
    // is therefore found again each time.
    for (int guard = 0; guard < 10000; ++guard) {
        HWND h = NextPaintWindow(nullptr);
        if (!h)
            break;
        MSG m{};
        m.hwnd = h;
        m.message = WM_PAINT;
        DispatchMessageA(&m);
    }
}

}  // namespace

// Creates a 1024 by 768 headless display on first use, so callers always get a valid reference.
KvUiDisplay& Display()
{
    State& s = S();
    if (!s.display)
        Install(std::make_unique<HeadlessDisplay>(1024, 768));
    return *s.display;
}

bool Headless()
{
    return Display().IsHeadless();
}

bool RunIdleScript()
{
    auto& f = IdleScript();
    if (!f)
        return false;
    // Runs a copy, because the script may replace or clear itself while running, which would
    // destroy the function being executed.
    std::function<bool()> copy = f;
    return copy();
}

void CountBeep(UINT type)
{
    S().beeps++;
    S().lastBeep = type;
}

void InstallDisplay(std::unique_ptr<KvUiDisplay> display)
{
    Install(std::move(display));
}

void InstallHeadless(int width, int height)
{
    Install(std::make_unique<HeadlessDisplay>(width, height));
}

void PresentAll()
{
    KvUiDisplay& d = Display();
    d.Present(RECT{0, 0, d.Width(), d.Height()});
}

}  // namespace kvui

using namespace kvui;

KvUiDisplay& KvUiCurrentDisplay()
{
    return Display();
}

// Starts over: windows, queued messages and the idle script are dropped before the new display
// goes in, and the desktop window is ensured last, with that display in place. Sizes below 1 are
// raised to 1.
void KvUiOpenHeadless(int width, int height)
{
    Display();
    ResetWindows();
    ResetQueue();
    IdleScript() = nullptr;
    Install(std::make_unique<HeadlessDisplay>(std::max(1, width), std::max(1, height)));
    EnsureDesktopWindow();
}

int KvUiPump()
{
    // Counts nested pumps, as when a message handler calls KvUiPump itself. Only the outermost one
    // runs the idle hook, and the destructor restores the count on every return path.
    static int depth = 0;
    struct Depth {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } nesting;
    int count = 0;
    // Handles messages until none is left, then presents the screen and returns how many were
    // taken. WM_QUIT isn't counted and ends the pump without presenting or idling. The bound stops
    // a queue that refills itself.
    for (int guard = 0; guard < 200000; ++guard) {
        MSG msg;
        if (!PeekAny(&msg, nullptr, 0, 0, true)) {
            PresentAll();
            if (depth == 1)
                RunIdleHook();
            return count;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);  // left for the program's own loop
            return count;
        }
        ++count;
        // A message consumed here is counted but not dispatched.
        if (PreTranslate(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::fprintf(stderr, "KvUiPump: the queue does not run dry (a window keeps posting to itself?)\n");
    return count;
}

void KvUiAdvanceClock(DWORD milliseconds, bool pump)
{
    HeadlessDisplay* d = HeadlessOne();
    if (!d)
        return;
    // Without pumping, the clock jumps straight to the target, and timers that came due meanwhile
    // wait for a later pump.
    DWORD target = d->m_now + milliseconds;
    if (pump) {
        // Stops at each due time, so timer handlers see the clock at their own moment. From 0 with
        // a target of 100 and a timer every 30, the clock goes 30, 60, 90; the next due time, 120,
        // lies past the target, so the loop ends and the clock is set to 100.
        for (int guard = 0; guard < 1000000; ++guard) {
            DWORD due = NextTimerDue();
            if (due == 0xFFFFFFFFu || due > target)
                break;
            // max keeps the clock from running backwards when a timer is already overdue.
            d->m_now = std::max(d->m_now, due);
            KvUiPump();
            if (NextTimerDue() <= d->m_now)
                break;  // a due timer nobody takes (a filter) must not spin
        }
    }
    d->m_now = target;
    if (pump)
        KvUiPump();
}

void KvUiMovePointer(int x, int y, bool pump)
{
    Queue(KvUiInput::PointerMove, x, y, 0);
    if (pump)
        KvUiPump();
}

void KvUiButtonDown(int x, int y, int button, bool pump)
{
    // The move goes first, so the pointer is already at the position when the button event is
    // handled.
    Queue(KvUiInput::PointerMove, x, y, 0);
    Queue(KvUiInput::ButtonDown, x, y, button);
    if (pump)
        KvUiPump();
}

void KvUiButtonUp(int x, int y, int button, bool pump)
{
    Queue(KvUiInput::PointerMove, x, y, 0);
    Queue(KvUiInput::ButtonUp, x, y, button);
    if (pump)
        KvUiPump();
}

void KvUiClick(int x, int y, int button, bool pump)
{
    Queue(KvUiInput::PointerMove, x, y, 0);
    Queue(KvUiInput::ButtonDown, x, y, button);
    Queue(KvUiInput::ButtonUp, x, y, button);
    if (pump)
        KvUiPump();
}

void KvUiDoubleClick(int x, int y, int button, bool pump)
{
    // Queued without pumping, so both clicks are in the queue before any of them is handled and
    // the headless clock doesn't advance between them.
    KvUiClick(x, y, button, false);
    Queue(KvUiInput::ButtonDown, x, y, button);
    Queue(KvUiInput::ButtonUp, x, y, button);
    if (pump)
        KvUiPump();
}

void KvUiDrag(int fromX, int fromY, int toX, int toY, int steps, int button, bool pump)
{
    steps = std::max(1, steps);
    Queue(KvUiInput::PointerMove, fromX, fromY, 0);
    Queue(KvUiInput::ButtonDown, fromX, fromY, button);
    // Multiplying before dividing makes the last step land exactly on the target. From 0 to 10 in
    // 4 steps the moves go to 2, 5, 7 and 10.
    for (int i = 1; i <= steps; ++i)
        Queue(KvUiInput::PointerMove, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, 0);
    Queue(KvUiInput::ButtonUp, toX, toY, button);
    if (pump)
        KvUiPump();
}

void KvUiKeyDown(UINT vk, bool pump)
{
    KvUiInput in;
    in.kind = KvUiInput::KeyDown;
    in.vk = vk;
    QueueInput(in);
    if (pump)
        KvUiPump();
}

void KvUiKeyUp(UINT vk, bool pump)
{
    KvUiInput in;
    in.kind = KvUiInput::KeyUp;
    in.vk = vk;
    QueueInput(in);
    if (pump)
        KvUiPump();
}

// Modifiers go down in the given order and come up in reverse around the key, as a hand would do
// it. Everything is queued before the single pump, so no handler runs halfway through the
// combination.
void KvUiKey(UINT vk, std::initializer_list<UINT> modifiers, bool pump)
{
    for (UINT m : modifiers)
        KvUiKeyDown(m, false);
    KvUiKeyDown(vk, false);
    KvUiKeyUp(vk, false);
    std::vector<UINT> rev(modifiers.begin(), modifiers.end());
    for (auto it = rev.rbegin(); it != rev.rend(); ++it)
        KvUiKeyUp(*it, false);
    if (pump)
        KvUiPump();
}

void KvUiType(const char* text, bool pump)
{
    KvUiInput in;
    in.kind = KvUiInput::Text;
    // The whole text travels as one input; null is queued as an empty text.
    in.text = text ? text : "";
    QueueInput(in);
    if (pump)
        KvUiPump();
}

void KvUiSetIdleScript(std::function<bool()> script)
{
    IdleScript() = std::move(script);
}

void KvUiSetIdleSteps(std::vector<std::function<void()>> steps)
{
    // The position and the steps are shared pointers because RunIdleScript runs a copy of the
    // function: progress made in the copy must show in the stored one.
    auto at = std::make_shared<size_t>(0);
    auto all = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    KvUiSetIdleScript([at, all] {
        if (*at >= all->size())
            return false;
        (*all)[(*at)++]();
        return true;
    });
}

std::vector<uint32_t> KvUiCapture(HWND window, int* width, int* height)
{
    Display();
    // Pending paints are carried out first, otherwise the bitmap would show the state before the
    // latest changes.
    PaintPending();
    kvgdi::KvGdiBitmap* screen = kvgdi::ScreenBitmap();
    KvUiDisplay& d = Display();
    RECT r{0, 0, d.Width(), d.Height()};
    if (window) {
        if (!W(window)) {
            if (width)
                *width = 0;
            if (height)
                *height = 0;
            return {};
        }
        RECT wr = WindowScreenRect(window);
        // Only the part on the screen is captured: a window 100 wide at x = -20 gives 80 columns.
        // A window wholly outside gives size 0.
        IntersectRect(&r, &r, &wr);
    }
    int w = std::max<int>(0, r.right - r.left), h = std::max<int>(0, r.bottom - r.top);
    std::vector<uint32_t> out((size_t)w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = screen->dib.Read(r.left + x, r.top + y);
            // COLORREF holds red in the low byte, while the result is 0xRRGGBB with rows from the
            // top: RGB(255, 128, 0), stored as 0x0080FF, becomes 0xFF8000.
            out[(size_t)y * w + x] = ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
        }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return out;
}

bool KvUiSaveScreenshot(HWND window, const char* pngPath)
{
    if (!pngPath)
        return false;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = KvUiCapture(window, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    FILE* f = std::fopen(pngPath, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    // Allocated before setjmp, so that the error path below returns normally through its
    // destructor.
    std::vector<png_byte> row((size_t)w * 3);
    // libpng reports write errors by jumping back here; the incomplete file is then removed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(pngPath);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[(size_t)y * w + x];
            row[(size_t)x * 3] = (png_byte)(p >> 16);
            row[(size_t)x * 3 + 1] = (png_byte)(p >> 8);
            row[(size_t)x * 3 + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered data and can still fail, for example on a full disk, so its
    // result decides whether the file is kept.
    bool ok = std::fclose(f) == 0;
    if (!ok)
        std::remove(pngPath);
    return ok;
}

int KvUiBeepCount(UINT* lastType)
{
    if (lastType)
        *lastType = S().lastBeep;
    return S().beeps;
}
