// The open-file dialog of the custom-image panel's Browse button: the Explorer-style file dialog
// with child template 1297 holding a preview pane (item 1046) that follows the selected file.
#pragma once

#include "plugin/ui/KvAfx.h"
#include "plugin/ui/KvPSFileImagePreviewControl.h"

class KvPSImageFileDialog : public CFileDialog {
public:
    static constexpr int kTemplateId = 1297;
    static constexpr int kPreviewId = 1046;
    static const char kFilter[];

    explicit KvPSImageFileDialog(const char* initialFileName);
    ~KvPSImageFileDialog() override;

    INT_PTR DoModal() override;
    KvPSFileImagePreviewControl& GetPreview() { return m_preview; }

protected:
    BOOL OnInitDialog() override;
    void OnFileNameChange() override;

private:
    KvPSFileImagePreviewControl m_preview;
};
