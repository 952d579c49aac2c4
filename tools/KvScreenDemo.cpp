// The screen demo: ten cards (a picture, a line of text and a filled shape each) moving over a
// background in a window, with the software cursor and a caret, drawn by a graphics session in
// one of its four output modes.
//
//   KvScreenDemo [--mode 0|1|2|3|all] [--frames N] [--size WxH] [--out PNG]
//       headless: runs every mode asked for and writes one frame per mode side by side
//       (default out/screen-modes.png, under the current folder), and prints the full path of
//       the file it wrote; exits 1 when the modes disagree.
//   KvScreenDemo --window [--mode M] [--frames N] [--shot PNG]
//       in a real window (SDL): the cards move for N frames (0, the default: until the window is
//       closed);
//       --shot writes what the window shows and checks it against the layer's screen.
//       Exits 3 when no real window can be opened.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "KvApp/KvApp.h"
#include "KvGfxScreen/KvGfxCaret.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxScreen/KvGfxScreenLibrary.h"
#include "KvLib2/KvGfxLib2/tests/KvGfxFillTestApp.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"
#include "platform/ddraw/KvDDraw.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"
#include "tools/screendemo/KvScreenDemoScene.h"

namespace {

struct Options {
    std::vector<int> modes{0, 1, 2, 3};
    int frames = 48;
    int width = 640, height = 400;
    std::string out = "out/screen-modes.png";
    bool window = false;
    std::string shot;
};

LRESULT CALLBACK DemoProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_ERASEBKGND: return 1;  // the session draws every pixel of the client area
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    default: return DefWindowProc(w, m, wp, lp);
    }
}

bool WritePng(const char* path, const std::vector<uint32_t>& px, int w, int h)
{
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[(size_t)y * w + x];
            row[x * 3] = (png_byte)(p >> 16);
            row[x * 3 + 1] = (png_byte)(p >> 8);
            row[x * 3 + 2] = (png_byte)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// One run of the scene in one mode. The window sits inset on a larger screen in the windowed
// modes and covers the screen in full-screen mode.
class DemoRun {
public:
    DemoRun(const Options& o, int mode) : m_o(o), m_mode(mode) {}
    ~DemoRun() { Stop(); }

    bool Start(bool real)
    {
        const bool full = m_mode == KvGfxOutputDXFullScreen;
        const int inset = full ? 0 : 24;
        const int sw = m_o.width + 2 * inset, sh = m_o.height + 2 * inset;
        if (real) {
            std::string error;
            if (!KvUiOpenSdlDisplay(sw, sh, "Lumvero screen demo", &error)) {
                std::fprintf(stderr, "no real window: %s\n", error.c_str());
                return false;
            }
        } else {
            KvUiOpenHeadless(sw, sh);
        }
        KvDDrawReset();
        WNDCLASS wc{};
        wc.lpfnWndProc = DemoProc;
        wc.lpszClassName = "KvScreenDemo";
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, "KvScreenDemo", "Lumvero screen demo", WS_POPUP | WS_VISIBLE, inset, inset,
                                  m_o.width, m_o.height, nullptr, nullptr, nullptr, nullptr);
        KvUiPump();
        KvApp* app = KvGetApp();
        if (!app || !app->CreateInstance(CLSID_KvGfxSession, IID_IKvGfxSession, &m_session, 0) || !m_session) {
            std::fprintf(stderr, "no graphics session\n");
            return false;
        }
        if (!m_session->Init(m_window, m_mode, -1)) {
            std::fprintf(stderr, "the session did not open mode %d\n", m_mode);
            return false;
        }
        m_session->WindowMoved();  // the window's place, as its WM_MOVE would tell
        KvInterfacePtr<IKvOffscreen> offscreen;
        m_session->GetOffscreen(offscreen);
        if (!offscreen) {
            std::fprintf(stderr, "mode %d has no offscreen group\n", m_mode);
            return false;
        }
        IKvGfxDrawContextParent* parent = static_cast<IKvGfxDrawContextParent*>(offscreen.Get());
        m_scene = new KvScreenDemoScene(parent, m_session.Get(), KvRect(0, 0, m_o.width, m_o.height), 10,
                                        m_o.height / 4);
        m_session->SetSoftwareCursor(true, false, false);
        KvInterfacePtr<IKvGfxCursor> cursor;
        m_session->GetCursor(cursor);
        if (cursor) {
            KvDemoArrow* arrow = new KvDemoArrow();
            cursor->SetImage(arrow);
            arrow->Release();
        }
        m_session->CreateCaret(true);
        KvInterfacePtr<IKvGfxCaret> caret;
        m_session->GetCaret(caret);
        if (caret) {
            caret->SetLine(KvPoint(m_o.width / 2, m_o.height - 60), KvPoint(m_o.width / 2, m_o.height - 30));
            caret->SetWidth(2);
            caret->Show(true);  // lit; it blinks only as the clock moves
        }
        return true;
    }

    void Frame(int f)
    {
        m_scene->SetFrame(f);
        // The cursor wanders over the cards, in client coordinates.
        KvPoint c = m_scene->CardPosition(3, f + 7);
        m_session->SetCursorPosition(KvPoint(c.x + 20, c.y + 20));
        m_session->Update(0);
    }

    std::vector<uint32_t> Capture(int* w, int* h) { return KvUiCapture(m_window, w, h); }

    void Stop()
    {
        if (m_scene) {
            m_scene->Close();
            delete m_scene;
            m_scene = nullptr;
        }
        if (m_session) {
            m_session->Close();
            m_session.Release();
        }
        if (m_window) {
            DestroyWindow(m_window);
            m_window = nullptr;
        }
    }

private:
    const Options& m_o;
    int m_mode;
    HWND m_window = nullptr;
    KvInterfacePtr<IKvGfxSession> m_session;
    KvScreenDemoScene* m_scene = nullptr;
};

int RunHeadless(const Options& o)
{
    std::vector<std::vector<uint32_t>> frames;
    int w = 0, h = 0;
    for (int mode : o.modes) {
        DemoRun run(o, mode);
        if (!run.Start(false))
            return 1;
        for (int f = 0; f < o.frames; ++f)
            run.Frame(f);
        frames.push_back(run.Capture(&w, &h));
        run.Stop();
    }
    int status = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        size_t differ = 0;
        for (size_t p = 0; p < frames[i].size() && p < frames[0].size(); ++p)
            differ += frames[i][p] != frames[0][p];
        if (differ) {
            std::fprintf(stderr, "mode %d differs from mode %d in %zu pixels\n", o.modes[i], o.modes[0], differ);
            status = 1;
        }
    }
    const int gap = 8;
    const int n = (int)frames.size();
    const int sheetW = n * w + (n + 1) * gap, sheetH = h + 2 * gap;
    std::vector<uint32_t> sheet((size_t)sheetW * sheetH, 0x303030);
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < h; ++y)
            std::memcpy(&sheet[(size_t)(y + gap) * sheetW + gap + i * (w + gap)], &frames[i][(size_t)y * w],
                        (size_t)w * 4);
    if (!o.out.empty()) {
        if (!WritePng(o.out.c_str(), sheet, sheetW, sheetH)) {
            std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
            return 1;
        }
        // Where it went, as a full path: the default is a folder of the current one.
        std::error_code ignored;
        const std::filesystem::path written = std::filesystem::absolute(o.out, ignored);
        std::printf("%s: %d mode%s side by side, %d x %d\n", written.empty() ? o.out.c_str() : written.c_str(), n,
                    n == 1 ? "" : "s", sheetW, sheetH);
    }
    return status;
}

int RunWindow(const Options& o)
{
    DemoRun run(o, o.modes.front());
    if (!run.Start(true))
        return 3;
    KvUiDisplay& display = KvUiCurrentDisplay();
    for (int f = 0; o.frames == 0 || f < o.frames; ++f) {
        run.Frame(f);
        KvUiInput input;
        bool quit = false;
        const DWORD until = display.Now() + 33;
        while (display.Now() < until) {
            if (display.NextInput(input, true, until - display.Now()) && input.kind == KvUiInput::Quit)
                quit = true;
        }
        KvUiPump();
        // The pump may be the one that took a close from the display.
        if (quit || KvUiDisplayClosed())
            break;
    }
    int status = 0;
    if (!o.shot.empty()) {
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        if (!KvUiReadDisplayPixels(&shown, &w, &h)) {
            std::fprintf(stderr, "the window's pixels cannot be read\n");
            return 1;
        }
        int sw = 0, sh = 0;
        std::vector<uint32_t> screen = KvUiCapture(nullptr, &sw, &sh);
        size_t differ = 0;
        for (size_t i = 0; i < shown.size() && i < screen.size(); ++i)
            differ += shown[i] != screen[i];
        if (sw != w || sh != h || differ) {
            std::fprintf(stderr, "the window shows %zu pixels other than the screen\n", differ);
            status = 1;
        }
        if (!WritePng(o.shot.c_str(), shown, w, h))
            status = 1;
    }
    run.Stop();
    KvUiCloseDisplay();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--mode") {
            std::string m = next();
            if (m != "all") {
                int v = std::atoi(m.c_str());
                if (v < 0 || v > 3) {
                    std::fprintf(stderr, "--mode takes 0 to 3 or all\n");
                    return 2;
                }
                o.modes = {v};
            }
        } else if (a == "--frames") {
            o.frames = std::atoi(next());
            framesGiven = true;
        } else if (a == "--size") {
            if (std::sscanf(next(), "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 64) {
                std::fprintf(stderr, "--size takes WxH, at least 64x64\n");
                return 2;
            }
        } else if (a == "--out") {
            o.out = next();
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--shot") {
            o.shot = next();
        } else {
            std::fprintf(stderr, "usage: %s [--mode 0|1|2|3|all] [--frames N] [--size WxH] [--out PNG] "
                                 "[--window [--shot PNG]]\n",
                         argv[0]);
            return 2;
        }
    }
    KvGfxFillTestApp registry;  // the graphics library's classes
    KvAddTestLibrary(registry.app, GetGfxScreenLibraryEntryPoint);  // and the session's
    // A window stays until it is closed unless a number of frames is asked for.
    if (o.window && !framesGiven)
        o.frames = 0;
    return o.window ? RunWindow(o) : RunHeadless(o);
}
