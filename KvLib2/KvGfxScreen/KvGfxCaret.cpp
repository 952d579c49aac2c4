/*
 * Draws a line-shaped caret and makes it blink. The scheduler's GetNextUpdate flips m_lit and
 * invalidates the area; a later Draw paints the line only while m_lit is set. The setters draw
 * nothing themselves but report their area to the parent through InvalidateArea.
 */
#include "KvGfxScreen/KvGfxCaret.h"

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "platform/ui/KvUiWindows.h"

#include <algorithm>

namespace {

const int kR2Not = 6;

} // namespace

KvGfxCaret::KvGfxCaret(IKvGfxDrawContextParent* parent, IKvGfxSession* owner)
    : KvGfxDrawContext(parent, owner), m_lit(0), m_width(2)
{
    // A group's list runs from high z-orders at the back to low ones in front, so 2 puts the caret
    // ahead of contexts left at the default 100.
    SetZOrder(2, true);
}

bool KvGfxCaret::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxCaret>(this, iid, IID_IKvGfxCaret, out))
        return true;
    return KvGfxDrawContext::QueryInterface(iid, out);
}

void KvGfxCaret::GetBounds(KvRect* out)
{
    // The added 1 makes right and bottom exclusive: a line from (10,5) to (10,20) with width 2
    // gives (10,5,11,21), then (8,3,13,23).
    out->Set(std::min(m_start.x, m_end.x), std::min(m_start.y, m_end.y), std::max(m_start.x, m_end.x) + 1,
             std::max(m_start.y, m_end.y) + 1);
    out->Inflate(m_width, m_width);
}

void KvGfxCaret::InvalidateArea()
{
    if (!m_parent)
        return;
    KvRect bounds;
    GetBounds(&bounds);
    m_parent->InvalidateChildArea(KvGfxRegion(bounds), this, 0);
}

void KvGfxCaret::SetLine(const KvPoint& start, const KvPoint& end)
{
    if (start == m_start && end == m_end)
        return;
    // The old line's area has to be reported before the points change, or its pixels would stay on
    // screen.
    InvalidateArea();
    m_start = start;
    m_end = end;
    InvalidateArea();
}

void KvGfxCaret::GetLine(KvPoint* start, KvPoint* end)
{
    *start = m_start;
    *end = m_end;
}

void KvGfxCaret::Show(bool blink)
{
    KvGfxDrawContext::Show(true);
    if (blink) {
        m_lit = 1;
        SetUpdate(true, GetCaretBlinkTime(), nullptr);
    }
}

void KvGfxCaret::Hide(bool stopBlinking)
{
    KvGfxDrawContext::Hide(true);
    if (stopBlinking)
        SetUpdate(false, 0, nullptr);
}

void KvGfxCaret::SetWidth(LONG width)
{
    m_width = width;
    InvalidateArea();
}

bool KvGfxCaret::GetNextUpdate(DWORD now, DWORD* next)
{
    m_lit = m_lit ? 0 : 1;
    InvalidateArea();
    *next = now + GetCaretBlinkTime();
    return true;
}

void KvGfxCaret::Draw(IKvGfxDrawTarget* target, KvGfxDrawParams&)
{
    if (!m_lit)
        return;
    KvGfxSurfaceDCLock scope(target, KvGfxDCAlpha::WithAlpha);
    IKvGfxDC* dc = scope.Get();
    if (!dc)
        return;
    dc->SetROP2(kR2Not);
    // Under this mode the result depends on the destination alone, so the pen's colour has no
    // effect.
    dc->SelectPenIndirect(m_width, 0xFFFFFF, 0);
    dc->MoveTo(m_start.x, m_start.y);
    dc->LineTo(m_end.x, m_end.y);
    dc->RestoreROP2();
}

void KvGfxCaret::Update(DWORD)
{
    if (m_info.dirtyMask & KvDirtyBounds)
        GetBounds(&m_info.bounds);
    m_info.dirtyMask = 0;
}
