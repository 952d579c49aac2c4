#include "KvText/KvBulletItem.h"

#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextTabManager.h"

KV_DEFINE_GUID(IID_IKvBulletItem, 0xCDB8BF1F, 0x298A, 0x44C7, 0xA7, 0x01, 0x28, 0xDE, 0xA9, 0x1F, 0xA3, 0xCF);

KvBulletItem::KvBulletItem() : m_width(30), m_indent(10)
{
    ApplyIndent();
}

bool KvBulletItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvBulletItem>(this, iid, IID_IKvBulletItem, out))
        return true;
    return KvTextItem2::QueryInterface(iid, out);
}

void KvBulletItem::SetIndent(float pixels)
{
    m_indent = (LONG)pixels;
    ApplyIndent();
}

void KvBulletItem::ApplyIndent()
{
    m_offset.x = (float)m_indent;
}

KvFloatPoint KvBulletItem::GetLineOrigin()
{
    return KvTextItem2::GetOrigin();
}

void KvBulletItem::Measure()
{
    KvTextItem2::Measure();
    const LONG measured = m_boxWidth;
    if (measured < m_width)
        return;
    // The bullet widens to the paragraph's next tab stop after the overflow; a bullet outside
    // a paragraph uses the default stops.
    const float overflow = (float)(measured - m_width);
    float stop;
    IKvTextParagraphItem* paragraph = m_line ? m_line->GetParagraph() : nullptr;
    if (paragraph) {
        stop = paragraph->GetNextTabPosition(overflow);
    } else {
        KvTextTabManager defaults;
        stop = overflow;
        defaults.GetNextTabPosition(stop);
    }
    m_width = (LONG)((float)m_width + stop);
}

IKvTextItem2* KvBulletItem::HitTest(const float&, int&, int&, float& runX)
{
    runX += (float)m_width;
    return nullptr;
}

bool KvBulletItem::Merge(IKvTextItem2*)
{
    // Always false: a line that hears true drops the other item, so a second bullet would be lost.
    return false;
}

IKvTextItem2* KvBulletItem::Clone(bool)
{
    return KvHandOverInterface<IKvTextItem2>(new (std::nothrow) KvBulletItem, IID_IKvTextItem2);
}
