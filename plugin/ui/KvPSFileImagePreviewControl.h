// The preview pane of the image file dialog: loads the file given to it and shows it scaled to
// fit inside a sunken frame, transparent parts flattened onto the dialog face colour. A file that
// cannot be loaded leaves only the frame.
#pragma once

#include "KvImage/KvImage2.h"
#include "KvUtil2/KvUnknown.h"
#include "plugin/ui/KvAfx.h"
#include "plugin/ui/KvOffscreenDC.h"
#include "plugin/ui/KvSysColourTable.h"

class KvPSFileImagePreviewControl : public CWnd {
public:
    KvPSFileImagePreviewControl();
    ~KvPSFileImagePreviewControl() override;

    // Loads path unless it is the file held already (compared exactly).
    void SetFile(const CString& path);
    const CString& GetFile() const { return m_file; }
    // Null means the shared table.
    void SetColourTable(KvSysColourTable* colours);
    // Loads the file held into an image scaled to the pane; releases it when the file cannot be
    // loaded.
    void LoadImage();
    // The image shown, already scaled to the pane; null when none.
    KvImage2* GetImage() const { return m_image.Get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

private:
    void OnPaint();
    // The client rectangle inside the frame, reduced to the image's aspect and centred.
    KvRect FitRect(LONG width, LONG height) const;

    KvSysColourTable* m_colours;
    CString m_file;
    KvAutoPtr<KvImage2> m_image;
    KvOffscreenDC m_painter;
};
