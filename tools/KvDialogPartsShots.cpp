// Screenshots of the dialog's parts on the headless screen, for a person to look at: the About
// box, the image file dialog with a picture selected in its preview pane, and the banner with
// the dialog's icon.
//   KvDialogPartsShots OUT_FOLDER/ PICTURE
// writes OUT_FOLDER/about-box.png, OUT_FOLDER/image-file-dialog.png and OUT_FOLDER/banner.png;
// PICTURE is copied into a scratch folder beside a picture with a transparent part, and is the
// one selected.
#include "KvImage/KvImageFileWriter.h"
#include "platform/ui/KvUiDisplay.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/KvPSImageFileDialog.h"
#include "plugin/ui/KvPSTextAbout.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A round badge with a transparent surround, to show the pane's flattening.
bool WriteBadge(const std::string& path)
{
    KvImageFileWriter writer(120, 120, 32, [](LONG y, BYTE* row) {
        for (LONG x = 0; x < 120; ++x) {
            const double d = std::hypot(x - 59.5, y - 59.5);
            BYTE* p = row + x * 4;
            p[0] = BYTE(60 + x), p[1] = BYTE(140 - y / 2), p[2] = 220;
            p[3] = d < 50 ? 255 : d < 52 ? BYTE(255 * (52 - d) / 2) : 0;
        }
    });
    writer.SetAlpha(1);
    return writer.Save(path.c_str());
}

bool ClickFile(const char* name)
{
    HWND list = ::GetDlgItem(::FindWindow(nullptr, "Open"), lst1);
    const int i = (int)::SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    if (i < 0)
        return false;
    RECT r{};
    ::SendMessage(list, LB_GETITEMRECT, i, (LPARAM)&r);
    POINT p{r.left + 20, (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &p);
    KvUiClick(p.x, p.y, 0, false);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s OUT_FOLDER/ PICTURE\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    if (out.empty() || out.back() != '/')
        out += '/';
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path() / ("kvdialogparts-" + std::to_string(getpid()));
    fs::create_directories(scratch, ec);
    const std::string picture = fs::path(argv[2]).filename().string();
    fs::copy_file(argv[2], scratch / picture, fs::copy_options::overwrite_existing, ec);
    if (ec || !WriteBadge((scratch / "badge.png").string())) {
        fprintf(stderr, "%s: cannot make the pictures\n", scratch.c_str());
        return 1;
    }
    KvUiOpenHeadless(900, 600);
    bool ok = true;

    KvPSTextAbout about(nullptr);
    KvUiSetIdleSteps({[&] { ok = KvUiSaveScreenshot(about.m_hWnd, (out + "about-box.png").c_str()) && ok; },
               [&] {
                   CRect box;
                   about.GetWindowRect(&box);
                   KvUiClick(box.left + 10, box.top + 10, 0, false);
               }});
    ok = about.DoModal() == IDOK && ok;

    const std::string start = scratch.string() + "/*.*";
    KvPSImageFileDialog dialog(start.c_str());
    KvUiSetIdleSteps({[&] { ok = ClickFile("badge.png") && ok; },
               [&] { ok = ClickFile(picture.c_str()) && ok; },
               [&] {
                   ok = KvUiSaveScreenshot(::FindWindow(nullptr, "Open"), (out + "image-file-dialog.png").c_str()) && ok;
                   KvUiKey(VK_ESCAPE, {}, false);
               }});
    ok = dialog.DoModal() == IDCANCEL && ok;

    // The banner (bitmap 1255) and the icon (1294) as the main dialog's statics show them.
    HWND strip = ::CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 520, 80, nullptr, nullptr,
                                   nullptr, nullptr);
    ::CreateWindowExA(0, WC_STATICA, MAKEINTRESOURCEA(1255), WS_CHILD | WS_VISIBLE | SS_BITMAP, 4, 4, 0, 0, strip,
                      nullptr, AfxGetResourceHandle(), nullptr);
    // The window layer's LoadImage reads bitmaps only: icons come through the control library.
    HWND icon = ::CreateWindowExA(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE | SS_ICON, 484, 12, 32, 32, strip, nullptr,
                                  nullptr, nullptr);
    ::SendMessage(icon, STM_SETICON, (WPARAM)KvCtlLoadIcon(1294), 0);
    ok = KvUiSaveScreenshot(strip, (out + "banner.png").c_str()) && ok;
    ::DestroyWindow(strip);
    fs::remove_all(scratch, ec);
    if (!ok) {
        fprintf(stderr, "the screenshots could not all be taken\n");
        return 1;
    }
    printf("%sabout-box.png\n%simage-file-dialog.png\n%sbanner.png\n", out.c_str(), out.c_str(), out.c_str());
    return 0;
}
