#include "tools/gallery/KvGalleryDisplay.h"

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPngReader.h"
#include "KvImage/KvReviewPng.h"
#include "platform/ui/KvUiDisplay.h"
#include "plugin/ui/KvFontSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kScreenWidth = 904;
constexpr int kScreenHeight = 664;
constexpr int kWindowX = 12;
constexpr int kWindowY = 12;

// The steps of the Xvfb comparison: a check box ticked, a colour chosen from the palette with the
// mouse and another with the keys, a second box unticked.
std::string XvfbEvents(KvGalleryWindow& gallery)
{
    const auto centre = [](CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return r.CenterPoint();
    };
    CRect selector;
    gallery.Selector(0).GetWindowRect(&selector);
    // Cell 13 of the palette (row 2, column 3): the popup opens below the selector, its grid 2
    // pixels in, 22 pixels a cell.
    const CPoint cell(selector.left + 2 + 3 * 22 + 11, selector.bottom + 2 + 2 * 22 + 11);
    const CPoint box0 = centre(gallery.CheckBox(0)), box1 = centre(gallery.CheckBox(1)), pick = centre(gallery.Selector(0));
    char text[512];
    snprintf(text, sizeof text, "click %d %d\nclick %d %d\nclick %d %d\nkey Down\nkey Right\nkey Return\nclick %d %d\n",
             (int)box0.x, (int)box0.y, (int)pick.x, (int)pick.y, (int)cell.x, (int)cell.y, (int)box1.x, (int)box1.y);
    return text;
}

UINT KeyNamed(const std::string& name)
{
    static const struct {
        const char* name;
        UINT vk;
    } keys[] = {{"Down", VK_DOWN}, {"Up", VK_UP}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Return", VK_RETURN},
                {"Escape", VK_ESCAPE}, {"space", VK_SPACE}, {"Tab", VK_TAB}};
    for (const auto& k : keys)
        if (name == k.name)
            return k.vk;
    return 0;
}

// Runs the steps through the headless display's scripted input.
void ApplyEvents(const std::string& events)
{
    std::istringstream in(events);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "click") {
            int x = 0, y = 0;
            words >> x >> y;
            KvUiMovePointer(x, y);
            KvUiClick(x, y);
        } else if (verb == "key") {
            std::string name;
            words >> name;
            KvUiKey(KeyNamed(name));
        }
        KvUiAdvanceClock(150);
    }
}

// Gives every message to the windows' PreTranslateMessage, innermost first, as the framework's
// message loop does, then dispatches it.
void Dispatch(MSG& msg)
{
    for (HWND w = msg.hwnd; w; w = ::GetParent(w))
        if (CWnd* object = CWnd::FromHandlePermanent(w))
            if (object->PreTranslateMessage(&msg))
                return;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
}

// The screen with a picture pasted in at (x, y).
std::vector<uint32_t> Paste(std::vector<uint32_t> screen, int width, const std::vector<uint32_t>& picture, int pw,
                            int ph, int x, int y)
{
    const int height = (int)(screen.size() / (size_t)width);
    for (int j = 0; j < ph; ++j)
        for (int i = 0; i < pw; ++i)
            if (x + i >= 0 && x + i < width && y + j >= 0 && y + j < height)
                screen[(size_t)(y + j) * width + (x + i)] = picture[(size_t)j * pw + i];
    return screen;
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3 + 0] = (uint8_t)(pixels[i] >> 16);
        rgb[i * 3 + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[i * 3 + 2] = (uint8_t)pixels[i];
    }
    const std::filesystem::path p(path);
    // Built whole rather than assigned ".": GCC 12 reports a false -Wrestrict overlap for that
    // assignment (its own string code, inlined), which would fail a build with warnings as errors.
    const std::string folder = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    return KvWriteReviewPng(folder, p.stem().string(), width, height, rgb.data());
}

// The headless gallery: every state shown at once. The colour popup and the font list cannot
// be open together (each holds the capture), so the popup is captured first and pasted back
// where it was into the screen with the font list open.
int RunHeadless(const KvGalleryOptions& options, KvGalleryWindow& gallery)
{
    if (options.xvfbEvents)
        ApplyEvents(XvfbEvents(gallery));
    std::vector<uint32_t> popup;
    int pw = 0, ph = 0;
    CRect popupRect;
    if (!options.plain) {
        // A hovered link: the pointer rests on it.
        const CRect link = [&] {
            CRect r;
            gallery.HoveredLink().GetWindowRect(&r);
            return r;
        }();
        KvUiMovePointer(link.CenterPoint().x, link.CenterPoint().y);
        KvUiAdvanceClock(50);
        // The colour popup, opened and walked from the keyboard.
        KvColourSelector& selector = gallery.OpenSelector();
        selector.SetFocus();
        KvUiKey(VK_DOWN);
        KvUiKey(VK_RIGHT);
        KvUiKey(VK_DOWN);
        KvUiPump();
        if (selector.IsPopupOpen()) {
            CRect s;
            selector.GetWindowRect(&s);
            selector.GetPopup()->GetWindowRect(&popupRect);
            popupRect.UnionRect(&popupRect, &s);
            int sw = 0, sh = 0;
            std::vector<uint32_t> screen = KvUiCapture(nullptr, &sw, &sh);
            pw = popupRect.Width();
            ph = popupRect.Height();
            popup.resize((size_t)pw * ph);
            for (int j = 0; j < ph; ++j)
                for (int i = 0; i < pw; ++i)
                    popup[(size_t)j * pw + i] = screen[(size_t)(popupRect.top + j) * sw + popupRect.left + i];
            KvUiKey(VK_ESCAPE);
        }
        gallery.FocusedButton().SetFocus();
        // The font list dropped, its samples drawn as the 10 ms timer makes them.
        gallery.FontCombo().ShowDropDown(TRUE);
        for (int i = 0; i < 40; ++i)
            KvUiAdvanceClock(10);
    }
    KvUiPump();
    int width = 0, height = 0;
    std::vector<uint32_t> screen = KvUiCapture(nullptr, &width, &height);
    if (!popup.empty())
        screen = Paste(std::move(screen), width, popup, pw, ph, popupRect.left, popupRect.top);
    if (!WritePng(options.out, screen, width, height)) {
        fprintf(stderr, "cannot write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}

int RunWindow(const KvGalleryOptions& options)
{
    MSG msg;
    // GetMessage answers -1 once the window is gone (closed from outside, or its display lost),
    // and at once each time after: the loop ends there as on WM_QUIT.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F12) {
            KvUiPump();
            int width = 0, height = 0;
            const std::vector<uint32_t> screen = KvUiCapture(nullptr, &width, &height);
            if (!options.shot.empty() && !WritePng(options.shot, screen, width, height)) {
                fprintf(stderr, "cannot write %s\n", options.shot.c_str());
                return 1;
            }
            return 0;
        }
        Dispatch(msg);
    }
    return 0;
}

}  // namespace

int KvGalleryPrintXvfbEvents()
{
    KvUiOpenHeadless(kScreenWidth, kScreenHeight);
    KvFontSession fonts;
    KvGalleryWindow gallery(fonts.GetFontManager());
    if (!gallery.Build(kWindowX, kWindowY))
        return 1;
    KvUiPump();
    fputs(XvfbEvents(gallery).c_str(), stdout);
    gallery.DestroyWindow();
    return 0;
}

int KvGalleryRun(const KvGalleryOptions& options)
{
    if (options.window) {
        std::string error;
        if (!KvUiOpenSdlDisplay(kScreenWidth, kScreenHeight, "Lumvero control gallery", &error)) {
            fprintf(stderr, "no window: %s\n", error.c_str());
            return 3;
        }
    } else {
        KvUiOpenHeadless(kScreenWidth, kScreenHeight);
    }
    KvFontSession fonts;
    KvGalleryWindow gallery(fonts.GetFontManager());
    if (!gallery.Build(kWindowX, kWindowY)) {
        fprintf(stderr, "the gallery's window could not be made\n");
        return 1;
    }
    gallery.FocusedButton().SetFocus();
    KvUiPump();
    const int result = options.window ? RunWindow(options) : RunHeadless(options, gallery);
    gallery.DestroyWindow();
    if (options.window)
        KvUiCloseDisplay();
    return result;
}

int KvGalleryCompare(const char* a, const char* b)
{
    KvPngReader ra, rb;
    if (!ra.ReadFile(a) || !rb.ReadFile(b)) {
        fprintf(stderr, "cannot read %s or %s\n", a, b);
        return 1;
    }
    KvDIBBuffer* da = ra.GetDIB();
    KvDIBBuffer* db = rb.GetDIB();
    if (!da || !db || da->GetWidth() != db->GetWidth() || da->GetHeight() != db->GetHeight() ||
        da->GetBitCount() != db->GetBitCount()) {
        fprintf(stderr, "the screenshots differ in size or format\n");
        return 1;
    }
    long differing = 0;
    const LONG h = da->GetHeight() < 0 ? -da->GetHeight() : da->GetHeight();
    const size_t rowBytes = (size_t)da->GetWidth() * (size_t)(da->GetBitCount() / 8);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* pa = da->GetImageRow(y);
        const BYTE* pb = db->GetImageRow(y);
        for (size_t i = 0; i < rowBytes; ++i)
            differing += pa[i] != pb[i];
    }
    if (differing) {
        fprintf(stderr, "%ld bytes of the screenshots differ\n", differing);
        return 1;
    }
    printf("the window's screen and the headless screen agree (%ld x %ld)\n", (long)da->GetWidth(), (long)h);
    return 0;
}
