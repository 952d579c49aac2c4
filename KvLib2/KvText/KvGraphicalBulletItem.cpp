#include "KvText/KvGraphicalBulletItem.h"

#include <cmath>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvText/KvTextTabManager.h"
#include "KvUtil2/KvTransform.h"

KV_DEFINE_GUID(IID_IKvGraphicalBulletItem, 0x47B02BE7, 0x5834, 0x473C, 0xB0, 0xE5, 0x0E, 0xD5, 0xDD, 0x42, 0xC7, 0x09);

KvGraphicalBulletItem::KvGraphicalBulletItem()
    : m_source(nullptr), m_pictureRect(0, 0, -1, -1), m_scale(1.0f), m_colour(-1)
{
}

KvGraphicalBulletItem::~KvGraphicalBulletItem()
{
    LetGoOfSource();
}

bool KvGraphicalBulletItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGraphicalBulletItem>(this, iid, IID_IKvGraphicalBulletItem, out))
        return true;
    return KvBulletItem::QueryInterface(iid, out);
}

void KvGraphicalBulletItem::LetGoOfSource()
{
    if (!m_source)
        return;
    IKvPictureSource* source = m_source;
    m_source = nullptr;
    source->Unlock();
    source->Stop();
    source->Release();
}

void KvGraphicalBulletItem::SetPicture(IKvPictureSource* source)
{
    LetGoOfSource();
    if (source) {
        // A source with nothing to show is not kept, and the bullet stays as it was measured.
        if (!source->IsReady())
            return;
        source->AddRef();
        m_source = source;
        m_source->Lock();
        m_source->GetRect(&m_pictureRect);
    }
    Invalidate();
}

void KvGraphicalBulletItem::SetVectorPicture(IKvTemplateVector* picture)
{
    if (!picture)
        return;
    m_vectorPicture = KvInterfacePtr<IKvTemplateVector>(picture, true);
    KvFloatRect bounds;
    picture->GetBounds(&bounds);
    // Inward to whole pixels.
    m_pictureRect = KvRect((LONG)std::lround(bounds.left + 0.499f), (LONG)std::lround(bounds.top + 0.499f),
                           (LONG)std::lround(bounds.right - 0.499f), (LONG)std::lround(bounds.bottom - 0.499f));
    Invalidate();
}

float KvGraphicalBulletItem::FittedHeight(IKvTextItem2* first) const
{
    return 0.8f * first->GetAscent();
}

void KvGraphicalBulletItem::FitPicture(IKvTextItem2* first, float* scale, LONG* width)
{
    if (!first)
        return;
    const float h = FittedHeight(first);
    const float H = (float)m_pictureRect.Height(), W = (float)m_pictureRect.Width();
    const float s = H <= h + 1.0f ? 1.0f : h / H;
    const float w = W > 0.0f ? W * s : h;
    if (scale)
        *scale = s;
    if (!width)
        return;
    const LONG bulletWidth = GetBulletWidth();
    if ((float)bulletWidth >= w) {
        *width = bulletWidth;
        return;
    }
    // Unlike the plain bullet, the width becomes the tab stop after the picture itself.
    IKvTextParagraphItem* paragraph = m_line ? m_line->GetParagraph() : nullptr;
    float stop = w;
    if (paragraph) {
        stop = paragraph->GetNextTabPosition(w);
    } else {
        KvTextTabManager defaults;
        defaults.GetNextTabPosition(stop);
    }
    *width = (LONG)stop;
}

void KvGraphicalBulletItem::Measure()
{
    // The text, if any, is never measured: the picture decides the width.
    if (!m_line || m_measured)
        return;
    IKvTextItem2* first = m_line->GetFirstItem();
    if (!first)
        return;
    LONG width = GetBulletWidth();
    FitPicture(first, &m_scale, &width);
    SetWidth((float)width);
    m_measured = true;
}

float KvGraphicalBulletItem::GetBounds(KvRect& out)
{
    const KvPoint at((LONG)m_offset.x, (LONG)m_offset.y);
    out = KvRect(at.x, at.y, at.x + (LONG)((float)m_pictureRect.Width() * m_scale),
                 at.y + (LONG)((float)m_pictureRect.Height() * m_scale));
    return GetWidth();
}

void KvGraphicalBulletItem::PlacePicture(float x, float y)
{
    if (!m_line)
        return;
    const KvFloatPoint origin = GetLineOrigin();
    m_picturePosition.Set(x + origin.x, y + origin.y);
    // The picture's bottom edge lies on the pen's y.
    const float H = (float)m_pictureRect.Height();
    IKvTextItem2* first = m_line->GetFirstItem();
    const float h = first ? FittedHeight(first) : H;
    m_picturePosition.y -= H <= h + 1.0f ? H : h;
}

void KvGraphicalBulletItem::Render(float& x, float& y, const KvMatrixList* placement, LONG unused,
                                   const KvFloatRect& clip, float extraWidth, bool outlineRender)
{
    const float penX = x, penY = y;
    KvBulletItem::Render(x, y, placement, unused, clip, extraWidth, outlineRender);
    PlacePicture(penX, penY);
}

void KvGraphicalBulletItem::RenderOutline(float& x, float& y, LONG unused, const KvFloatRect& clip,
                                          KvRefPairList* list, float extraWidth, bool outlineRender)
{
    const float penX = x, penY = y;
    KvBulletItem::RenderOutline(x, y, unused, clip, list, extraWidth, outlineRender);
    PlacePicture(penX, penY);
}

void KvGraphicalBulletItem::DrawText(IKvGfxDrawTarget* target, IKvPolygon*, LONG, const KvRect& clip)
{
    if (!target)
        return;
    const float one = 1.0f, zero = 0.0f;
    KvGfxRegion region(clip);
    KvGfxDrawParams params(&region);
    KvTransform t;
    if (m_source) {
        m_source->Lock();
        t.Scale(m_scale, m_scale, one);
        t.Translate(m_picturePosition.x, m_picturePosition.y, zero);
        const KvMatrixList list = t.GetMatrixList();
        m_source->Draw(target, &m_pictureRect, &list, &params);
        m_source->Unlock();
        return;
    }
    if (!m_vectorPicture)
        return;
    // A vector picture is centred on its origin: it is moved by half its size, then scaled.
    const float W = (float)m_pictureRect.Width(), H = (float)m_pictureRect.Height();
    t.Scale(m_scale, m_scale, one);
    t.Translate(m_scale * W * 0.5f + m_picturePosition.x, m_scale * H * 0.5f + m_picturePosition.y, zero);
    const KvMatrixList list = t.GetMatrixList();
    const COLORREF colours[3] = {0, (COLORREF)m_colour, (COLORREF)m_colour};
    // The colour -1 is no colour at all: the picture keeps its own. As a table entry it would
    // read as white, whose hue is none and whose lightness is the highest, so every part the
    // picture lets the table recolour would turn grey or pale in a bullet nobody gave a colour.
    m_vectorPicture->Draw(target, list, params, m_colour == -1 ? nullptr : colours, 3);
}
