/*
 * Draws a cursor picture at a movable position and reports the areas made stale by a new position,
 * picture or animation frame. SetPosition works with the picture's own rectangle, while
 * InvalidateArea takes a wider box around the position, built from m_extent. An animated picture
 * starts the scheduler in SetImage, and GetNextUpdate then keeps it going with the picture's own
 * frame times.
 */
#include "KvGfxScreen/KvGfxCursor.h"

KvGfxCursor::KvGfxCursor(IKvGfxDrawContextParent* parent, IKvGfxSession* owner)
    : KvGfxDrawContext(parent, owner), m_position(320, 240), m_extent(10, 10)
{
    SetZOrder(1, true);
}

bool KvGfxCursor::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxCursor>(this, iid, IID_IKvGfxCursor, out))
        return true;
    return KvGfxDrawContext::QueryInterface(iid, out);
}

void KvGfxCursor::InvalidateArea()
{
    // The extent is applied on both sides because the picture may reach out either way from the
    // position; the initial values give (310,230,330,250).
    InvalidateDeviceRect(KvRect(m_position.x - m_extent.x, m_position.y - m_extent.y, m_position.x + m_extent.x,
                                m_position.y + m_extent.y));
}

void KvGfxCursor::SetPosition(const KvPoint& p)
{
    if (p == m_position)
        return;
    KvRect bounds;
    GetBounds(&bounds);
    InvalidateDeviceRect(bounds);
    m_position = p;
    GetBounds(&bounds);
    InvalidateDeviceRect(bounds);
    SetDirty(KvDirtyBounds);
}

void KvGfxCursor::SetImage(IKvGfxCursorImage* image)
{
    if (m_image)
        m_image->Detach();
    m_image = image;
    // m_extent still holds the old picture's size here, so this covers the old place although
    // m_image has already changed.
    InvalidateArea();
    m_extent = KvPoint(0, 0);
    if (image) {
        image->Attach();
        KvRect r;
        image->GetRect(&r);
        m_extent = KvPoint(r.Width(), r.Height());
        InvalidateArea();
        KvInterfacePtr<IKvGfxCursorAnimation> animation;
        if (image->QueryInterface(IID_IKvGfxCursorAnimation, &animation))
            SetUpdate(true, 0, nullptr);
    }
    SetDirty(KvDirtyBounds);
}

void KvGfxCursor::GetBounds(KvRect* out)
{
    if (!m_image) {
        out->Set(0, 0, 0, 0);
        return;
    }
    m_image->GetRect(out);
    *out += m_position;
}

void KvGfxCursor::Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params)
{
    if (!m_image)
        return;
    KvRect source;
    m_image->GetRect(&source);
    KvTransform t;
    const float x = (float)m_position.x, y = (float)m_position.y, z = 0.0f;
    t.Translate(x, y, z);
    m_image->Draw(target, source, t.GetMatrixList(), params);
}

void KvGfxCursor::Update(DWORD)
{
    if (m_info.dirtyMask & KvDirtyBounds)
        GetBounds(&m_info.bounds);
    m_info.dirtyMask = 0;
}

void KvGfxCursor::Close()
{
    if (m_image) {
        // Balances the Attach made in SetImage.
        m_image->Detach();
        m_image.Release();
    }
    KvGfxDrawContext::Close();
}

bool KvGfxCursor::GetNextUpdate(DWORD, DWORD* next)
{
    *next = KV_UPDATE_NEVER;
    // Without an animated picture the time stays KV_UPDATE_NEVER, so removing the picture needs no
    // separate stop.
    KvInterfacePtr<IKvGfxCursorAnimation> animation;
    if (m_image && m_image->QueryInterface(IID_IKvGfxCursorAnimation, &animation)) {
        InvalidateArea();
        *next = animation->GetNextFrameTime();
    }
    return true;
}
