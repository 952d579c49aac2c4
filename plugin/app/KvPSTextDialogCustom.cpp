// The dialog's custom-image group: the image file with its history, Browse, Tile or Stretch and
// Invert. The chosen image becomes "Texture.bmp" in the user's settings folder, an 8-bit grey
// relief map the custom-image effects read; the group shows only while the chosen effect reads it.
#include "plugin/app/KvPSTextDialog.h"

#include "KvImage/KvBlurKernel.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFileWriter.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "plugin/ui/KvPSImageFileDialog.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinRegistry.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const int kGroupItems[] = {1044, 1045, 1042, 1043, 1049, 1047, 1048, 0};
const int kItemsBelowGroup[] = {IDOK, IDCANCEL, ID_HELP, 0};
// An image this narrow or low gives no texture: the effects then read their built-in relief.
constexpr LONG kSmallestTextureSide = 10;
constexpr int kBlurLevels = 5;

}  // namespace

void KvPSTextDialog::InitCustomImageGroup()
{
    const CString name = application->GetProfileString("Settings", "Custom File", "");
    if (name.IsEmpty()) {
        // The last image used is offered, greyed, but not applied.
        customImageCombo.SelectItem(0, true);
        customImageCombo.SetGreyed();
    } else {
        customImageCombo.SetText(name, true);
    }
    tileButton.SetCheck(application->GetCustomStretch() ? BST_UNCHECKED : BST_CHECKED);
    stretchButton.SetCheck(application->GetCustomStretch() ? BST_CHECKED : BST_UNCHECKED);
    invertButton.SetCheck(application->GetCustomInvert() ? BST_CHECKED : BST_UNCHECKED);
    blurSlider.SetRange(0, kBlurLevels, FALSE);
    blurSlider.SetPos(application->GetCustomBlur());
}

void KvPSTextDialog::ShowCustomImageGroup(bool usesPrimary, bool usesSecondary, bool usesCustomImage)
{
    primaryColour.EnableWindow(usesPrimary);
    secondaryColour.EnableWindow(usesSecondary);
    swapButton.EnableWindow(usesPrimary || usesSecondary);
    if (groupShown == -1)
        groupShown = usesCustomImage ? 0 : 1;
    if (groupShown == (usesCustomImage ? 1 : 0))
        return;
    groupShown = usesCustomImage ? 1 : 0;
    CRect window;
    GetWindowRect(&window);
    if (fullHeight == 0) {
        fullHeight = window.Height();
        CRect group;
        if (CWnd* box = GetDlgItem(1044))
            box->GetClientRect(&group);
        groupHeight = group.Height() + 5;
    }
    const bool show = groupShown == 1;
    SetWindowPos(nullptr, 0, 0, window.Width(), show ? fullHeight : fullHeight - groupHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (!(groupFirstChange && show))
        MoveControls(kItemsBelowGroup, 0, show ? groupHeight : -groupHeight);
    ShowControls(kGroupItems, show);
    groupFirstChange = false;
}

void KvPSTextDialog::ShowControls(const int* ids, bool show)
{
    for (; *ids; ++ids)
        if (CWnd* item = GetDlgItem(*ids))
            item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void KvPSTextDialog::MoveControls(const int* ids, int dx, int dy)
{
    for (; *ids; ++ids) {
        CWnd* item = GetDlgItem(*ids);
        if (!item)
            continue;
        CRect r;
        item->GetWindowRect(&r);
        ScreenToClient(&r);
        item->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

void KvPSTextDialog::EnableControls(const int* ids, bool enable)
{
    for (; *ids; ++ids)
        if (CWnd* item = GetDlgItem(*ids))
            item->EnableWindow(enable);
}

void KvPSTextDialog::ApplyCustomImage()
{
    CString name;
    customImageCombo.GetText(name);
    if (name.IsEmpty())
        return;
    KvImage2 image;
    // An image that cannot be read changes nothing: the last texture stays in use.
    if (!KvLoadImageFile(name, &image, true))
        return;
    const std::string texture = (const char*)texturePath;
    if (image.GetWidth() <= kSmallestTextureSide || image.GetHeight() <= kSmallestTextureSide) {
        if (unlink(texture.c_str()) == 0)
            KvRegistryNoteFileChange(texture.c_str());  // a failed run puts back only its own change
    } else {
        image.Convert(32, &image, nullptr);
        image.SetAlpha(true);
        image.FillAlpha(255);
        KvMakeReliefMap(image);
        HGLOBAL packed = image.ToGlobalMemory(GMEM_MOVEABLE);
        if (packed) {
            // The settings folder may not be there yet. The texture is written beside its place
            // and renamed into it: a run reading it meanwhile, in this process or another, reads
            // the old one or the new one whole, and the host can put the old one back.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(texture).parent_path(), ignored);
            std::string written = texture + ".XXXXXX";
            const int fd = mkstemp(written.data());
            bool saved = false;
            if (fd >= 0) {
                close(fd);
                KvImageFileWriter writer(packed);
                saved = writer.SaveAs(written.c_str(), "BMP") && rename(written.c_str(), texture.c_str()) == 0;
                if (saved)
                    KvRegistryNoteFileChange(texture.c_str());
                else
                    unlink(written.c_str());
            }
            GlobalFree(packed);
            // An image that cannot be stored changes nothing: the last texture stays in use.
            if (!saved)
                return;
        }
    }
    OnEffectChange();
}

void KvPSTextDialog::OnBrowse()
{
    CString start;
    customImageCombo.GetText(start);
    if (start.IsEmpty())
        start = CString(application->GetModuleFolder().GetText()) + "Textures/*.*";
    KvPSImageFileDialog files(start);
    if (files.DoModal() != IDOK)
        return;
    customImageCombo.SetText(files.GetPathName(), true);
    ApplyCustomImage();
}

void KvPSTextDialog::OnTile()
{
    application->SetCustomStretch(false);
    OnEffectChange();
}

void KvPSTextDialog::OnStretch()
{
    application->SetCustomStretch(true);
    OnEffectChange();
}

void KvPSTextDialog::OnInvert()
{
    application->SetCustomInvert(invertButton.GetCheck() == 1);
    OnEffectChange();
}

void KvPSTextDialog::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    if (bar && bar->m_hWnd == blurSlider.m_hWnd) {
        const int level = (int)blurSlider.SendMessage(TBM_GETPOS);
        if (level != application->GetCustomBlur()) {
            application->SetCustomBlur(level);
            ApplyCustomImage();
        }
    }
    CDialog::OnHScroll(code, pos, bar);
}
