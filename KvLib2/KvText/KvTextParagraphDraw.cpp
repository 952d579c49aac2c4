// A paragraph's drawing passes and hit test: its gap above, its bullet in front of the first
// line, its lines one under the other and its space after, with *y left below the paragraph.
#include <algorithm>

#include "KvText/KvLineItem2.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

KvLineItem2* NextLine(IKvLineItem2* line)
{
    return KvChainObject<KvLineItem2>(line->GetNext());
}

void Collect(KvFloatRect* out, const KvFloatRect& r, bool& have)
{
    if (!have) {
        *out = r;
        have = true;
        return;
    }
    out->left = std::min(out->left, r.left);
    out->top = std::min(out->top, r.top);
    out->right = std::max(out->right, r.right);
    out->bottom = std::max(out->bottom, r.bottom);
}

}  // namespace

bool KvTextParagraphItem::Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context)
{
    if (!m_firstLine) {
        // An empty paragraph still takes its spacing, as its hit test counts it: the text
        // below it is drawn where a click finds it.
        *y += GapAbove() + m_spaceAfter;
        return false;
    }
    *y += GapAbove();
    if (!clip || *y <= (float)clip->bottom) {
        float left = x + m_firstLine->GetLeft();
        if (m_bullet) {
            float ascent = 0, descent = 0;
            m_firstLine->GetSpacedMetrics(&ascent, &descent);
            float baseline = *y + ascent;
            m_bullet->Measure();
            const KvFloatRect none(0, 0, 0, 0);
            m_bullet->Render(left, baseline, transform, context, none, 0.0f, false);
        }
        m_firstLine->Draw(left, y, transform, clip, context);
        for (KvLineItem2* line = NextLine(m_firstLine); line; line = NextLine(line)) {
            if (clip && *y > (float)clip->bottom)
                break;
            line->Draw(x + line->GetLeft(), y, transform, clip, context);
        }
    }
    *y += m_spaceAfter;
    return true;
}

void KvTextParagraphItem::FinishDraw(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip)
{
    if (m_bullet && m_firstLine) {
        IKvTextItem2* first = m_firstLine->GetFirstItem();
        if (first && m_bullet->IsRendered() && first->IsRendered())
            m_bullet->DrawText(target, polygon, unused, clip);
    }
    for (KvLineItem2* line = m_firstLine; line; line = NextLine(line))
        line->Render(target, polygon, unused, clip);
    ClearInvalidRect();
}

bool KvTextParagraphItem::DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform,
                                        const KvRect* dcClip, const KvRect* clip, int selectionStart,
                                        int selectionEnd, float x, float* y, int* counter)
{
    const float base = x + (float)m_leftMargin;
    float gap = GapAbove();
    KvLineItem2* line = m_firstLine;
    if (line && m_bullet) {
        if (line->DrawSelection(target, transform, dcClip, clip, selectionStart, selectionEnd,
                                base + m_bullet->GetWidth(), y, counter, gap))
            return true;
        line = NextLine(line);
        gap = 0.0f;
    }
    for (; line; line = NextLine(line)) {
        if (line->DrawSelection(target, transform, dcClip, clip, selectionStart, selectionEnd, base, y, counter, gap))
            return true;
        gap = 0.0f;
    }
    *counter += 1;
    return *counter >= selectionEnd;
}

IKvTextItem2* KvTextParagraphItem::HitTest(const KvFloatPoint* point, int* position, int* side, float x, float* y,
                                           bool lastParagraph, bool insideOnly)
{
    *y += GapAbove();
    const float base = x + (float)m_leftMargin;
    KvLineItem2* line = m_firstLine;
    if (line && m_bullet) {
        if (IKvTextItem2* item =
                line->HitTest(point, position, side, base + m_bullet->GetWidth(), y, lastParagraph, insideOnly))
            return item;
        line = NextLine(line);
    }
    for (; line; line = NextLine(line))
        if (IKvTextItem2* item = line->HitTest(point, position, side, base, y, lastParagraph, insideOnly)) {
            if (*position == -1 && !item->GetPreviousInFlow())
                *position = *side = 0;
            return item;
        }
    *y += m_spaceAfter;
    return nullptr;
}

bool KvTextParagraphItem::GetInvalidRect(float x, float* y, KvFloatRect* out, const KvFloatRect* clip)
{
    *y += GapAbove();
    const float base = x + (float)m_leftMargin;
    bool have = false;
    KvFloatRect own;
    if (KvInvalidRect::GetInvalidRect(&own)) {
        own.left += base;
        own.right += base;
        own.top += *y;
        own.bottom += *y;
        Collect(out, own, have);
    }
    KvFloatRect r;
    KvLineItem2* line = m_firstLine;
    if (line && (!clip || *y <= clip->bottom)) {
        const float left = base + (float)GetFirstLineIndent() + line->GetAlignOffset() +
                           (m_bullet ? m_bullet->GetTextWidth() : 0.0f);
        if (line->GetBounds(left, y, &r, clip))
            Collect(out, r, have);
        line = NextLine(line);
    }
    for (; line; line = NextLine(line)) {
        if (clip && *y > clip->bottom)
            break;
        if (line->GetBounds(base + (float)GetOtherLinesIndent() + line->GetAlignOffset(), y, &r, clip))
            Collect(out, r, have);
    }
    *y += m_spaceAfter;
    return out->left != out->right;
}
