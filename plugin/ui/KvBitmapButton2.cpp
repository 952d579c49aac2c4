/*
 * Turns one source bitmap into an enabled and a disabled face and paints the one that matches the
 * window's state, centred in the push button. The SetBitmap overloads all end in PrepareFaces,
 * which fills the faces and the size that DrawFace relies on. DrawPushButton lays down the
 * background, calls DrawFace for the inside and then draws the border.
 */
#include "plugin/ui/KvBitmapButton2.h"

#include "plugin/ui/KvCtlDraw.h"
#include "plugin/ui/KvCtlResources.h"

KvBitmapButton2::KvBitmapButton2() : m_size(0, 0) {}

KvBitmapButton2::~KvBitmapButton2() = default;

bool KvBitmapButton2::SetBitmap(UINT resourceId)
{
    // The old source goes first, so a failed load leaves no source while the faces and the size
    // stay as they were.
    m_source.DeleteObject();
    if (!m_source.Attach(KvCtlLoadBitmap(resourceId)))
        return false;
    return PrepareFaces(&m_source, false);
}

bool KvBitmapButton2::SetBitmap(HBITMAP bitmap)
{
    return bitmap && PrepareFaces(CBitmap::FromHandle(bitmap), true);
}

bool KvBitmapButton2::SetBitmap(CBitmap* bitmap)
{
    return bitmap && PrepareFaces(bitmap, true);
}

bool KvBitmapButton2::PrepareFaces(CBitmap* bitmap, bool copy)
{
    BITMAP bm = {};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetBitmap(&bm))
        return false;
    m_size = CSize(bm.bmWidth, bm.bmHeight);
    CClientDC dc(m_hWnd ? this : nullptr);
    // With copy set, m_source is deleted before it is filled, so a caller that passes m_source
    // itself must pass false.
    if (copy) {
        m_source.DeleteObject();
        m_source.CreateCompatibleBitmap(&dc, m_size.cx, m_size.cy);
        KvCopyBitmap(bitmap, &m_source);
        bitmap = &m_source;
    }
    m_enabledFace.DeleteObject();
    m_enabledFace.CreateCompatibleBitmap(&dc, m_size.cx, m_size.cy);
    KvMapSysColoursBitmap(bitmap, &m_enabledFace, m_colours);
    m_disabledFace.DeleteObject();
    m_disabledFace.CreateCompatibleBitmap(&dc, m_size.cx + 1, m_size.cy + 1);
    KvMakeDisabledBitmap(bitmap, &m_disabledFace, m_colours);
    Invalidate();
    return true;
}

void KvBitmapButton2::RebuildFaces()
{
    if (!m_enabledFace.GetSafeHandle())
        return;
    CClientDC dc(m_hWnd ? this : nullptr);
    m_spareEnabled.DeleteObject();
    m_spareEnabled.CreateCompatibleBitmap(&dc, m_size.cx, m_size.cy);
    KvMapSysColoursBitmap(&m_enabledFace, &m_spareEnabled, m_colours);
    m_spareDisabled.DeleteObject();
    m_spareDisabled.CreateCompatibleBitmap(&dc, m_size.cx + 1, m_size.cy + 1);
    KvMakeDisabledBitmap(&m_enabledFace, &m_spareDisabled, m_colours);
}

void KvBitmapButton2::DrawFace(CDC* dc, CRect rect)
{
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool pushed = (SendMessage(BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    // Centres the bitmap: 16 pixels in a width of 40 start 12 from the left. The disabled face is
    // one pixel larger, so its place grows at the right and bottom only.
    CRect place(CPoint(rect.left + (rect.Width() - m_size.cx) / 2, rect.top + (rect.Height() - m_size.cy) / 2), m_size);
    if (!enabled)
        place.InflateRect(0, 0, 1, 1);
    if (pushed)
        place.OffsetRect(1, 1);
    CRect inner = place;
    inner.IntersectRect(&inner, &rect);
    KvFillFrame(dc, rect, inner, (*m_colours)[KvSysColourTable::Face]);
    CBitmap& face = enabled ? m_enabledFace : m_disabledFace;
    if (!face.GetSafeHandle())
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&face);
    dc->BitBlt(place.left, place.top, place.Width(), place.Height(), &memory, 0, 0, SRCCOPY);
    // The face must leave the memory DC before that DC goes, or it could not be selected or
    // deleted later.
    memory.SelectObject(old);
}

void KvBitmapButton2::DrawPushButton(CDC* dc, CRect rect, UINT state, bool, bool, bool isDefault)
{
    const bool flat = (GetStyle() & BS_FLAT) != 0;
    CRect frame = rect;
    CRect content = rect;
    // A default button gives up one pixel more on each side, for the outline drawn below.
    if (!flat)
        content.DeflateRect(isDefault ? 3 : 2, isDefault ? 3 : 2);
    dc->FillSolidRect(&content, (*m_colours)[KvSysColourTable::Face]);
    DrawFace(dc, content);
    if (flat)
        return;
    if (isDefault) {
        const COLORREF c = (*m_colours)[KvSysColourTable::WindowText];
        dc->Draw3dRect(&frame, c, c);
        frame.DeflateRect(1, 1);
    }
    KvDrawFrame3D(dc, (state & 7) ? KVFRAME_SUNKEN : KVFRAME_BUTTON, frame, m_colours);
}
