// A push button whose face is a bitmap: the enabled face mapped to the current 3D colours, and
// a generated embossed face, one pixel larger, for the disabled look.
#pragma once

#include "plugin/ui/KvCustomButton.h"

class KvBitmapButton2 : public KvCustomButton {
public:
    KvBitmapButton2();
    ~KvBitmapButton2() override;

    // Loads the module's bitmap resource as the source and prepares the faces from it.
    bool SetBitmap(UINT resourceId);
    // Prepare the faces from a copy of the bitmap.
    bool SetBitmap(HBITMAP bitmap);
    bool SetBitmap(CBitmap* bitmap);
    bool PrepareFaces(CBitmap* bitmap, bool copy);
    // Makes the two spare faces from the enabled face (nothing draws them).
    void RebuildFaces();
    void DrawFace(CDC* dc, CRect rect);

    void DrawPushButton(CDC* dc, CRect rect, UINT state, bool enabled, bool focused, bool isDefault) override;

    CSize GetBitmapSize() const { return m_size; }
    CBitmap& GetEnabledFace() { return m_enabledFace; }
    CBitmap& GetDisabledFace() { return m_disabledFace; }

private:
    CBitmap m_source;
    CBitmap m_enabledFace;
    CBitmap m_disabledFace;
    CBitmap m_spareEnabled;
    CBitmap m_spareDisabled;
    CSize m_size;
};
