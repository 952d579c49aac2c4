#include "plugin/ui/KvPSImageFileDialog.h"

#include "plugin/ui/KvPSDialogTemplates.h"

// Written out as the dialog shows it, one entry per format the custom image may be read from
// (the format table of KvImage/KvImageFormat.cpp): a new format needs an entry here, which the
// browsing test checks against the table.
const char KvPSImageFileDialog::kFilter[] =
    "All Images (*.bmp;*.png:*.jpg)|*.bmp;*.png;*.jpg|Windows Bitmap (*.bmp)|*.bmp|Portable Network Graphics "
    "(*.png)|*.png|JPEGs (*.jpg;*.jpeg)|*.jpg;*.jpeg|All File (*.*)|*.*||";

KvPSImageFileDialog::KvPSImageFileDialog(const char* initialFileName)
    : CFileDialog(TRUE, nullptr, initialFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_DONTADDTORECENT, kFilter,
                  nullptr)
{
    KvPSRegisterDialogTemplates();
}

KvPSImageFileDialog::~KvPSImageFileDialog() = default;

INT_PTR KvPSImageFileDialog::DoModal()
{
    m_ofn.Flags |= OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATE;
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(kTemplateId);
    m_ofn.hInstance = AfxGetResourceHandle();
    return CFileDialog::DoModal();
}

BOOL KvPSImageFileDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_preview.SubclassDlgItem(kPreviewId, this);
    if (m_preview.m_hWnd)
        m_preview.Invalidate(TRUE);
    return TRUE;
}

void KvPSImageFileDialog::OnFileNameChange()
{
    m_preview.SetFile(GetPathName());
}
