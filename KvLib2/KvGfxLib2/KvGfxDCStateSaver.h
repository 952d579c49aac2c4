// Keeps a device-context pair's origin and clip box for a scope and puts them back at its end:
// the origin as it was, and the saved box as the only clip (a pair without a clip reports the
// empty box, which sets none).
#pragma once

#include "KvGfxLib2/IKvGfxDC.h"

class KvGfxDCStateSaver {
public:
    explicit KvGfxDCStateSaver(IKvGfxDC* dc) : m_dc(dc)
    {
        m_dc->GetOrigin(m_origin);
        m_dc->GetClipBox(m_clip);
    }
    ~KvGfxDCStateSaver()
    {
        m_dc->SetOrigin(m_origin);
        m_dc->ClearClip();
        m_dc->SetClipRect(m_clip);
    }
    KvGfxDCStateSaver(const KvGfxDCStateSaver&) = delete;
    KvGfxDCStateSaver& operator=(const KvGfxDCStateSaver&) = delete;

private:
    IKvGfxDC* m_dc;
    KvPoint m_origin;
    KvRect m_clip;
};
