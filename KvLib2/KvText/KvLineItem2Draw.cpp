// A line's drawing passes and hit test. Each advances *y from the line's top to its bottom so
// that a paragraph only chains the calls of its lines.
#include <cmath>

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"
#include "KvUtil2/KvMatrixList.h"
#include "platform/gdi/KvGdiDraw.h"

namespace {

// The chain links hand out interfaces; the passes below need the concrete item for Render,
// DrawText and the width calls.
KvTextItem2* NextRun(KvTextItem2* run)
{
    return KvChainObject<KvTextItem2>(run->GetNext());
}

}  // namespace

// Whether this is the paragraph's first line is decided by m_previous alone. With an indent of 20
// for the first line, 0 for the others and an alignment offset of 15, the first line gives 35 and
// the next 15. A line outside a paragraph has only its alignment offset.
float KvLineItem2::GetIndentAndAlignment()
{
    if (!m_paragraph)
        return m_alignOffset;
    const int indent = m_previous ? m_paragraph->GetOtherLinesIndent() : m_paragraph->GetFirstLineIndent();
    return m_alignOffset + (float)indent;
}

bool KvLineItem2::Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context)
{
    // With *y at 100, a spaced ascent of 12 and a spaced descent of 4, the baseline is 112 and the
    // bottom 116, which goes back in *y even when nothing is drawn.
    const float top = *y, baseline = top + m_spacedAscent, bottom = baseline + m_spacedDescent;
    IKvPaginatedText* document = Document();
    const bool partial = !document || document->GetDrawPartialLines();
    // The amounts the clip rectangle cuts off the line (top and bottom) and off each item (left
    // and right), handed to the items with whether they are cut.
    KvFloatRect cut(0, 0, 0, 0);
    bool cutVertically = false;
    if (clip) {
        // The 0.1 keeps rounding noise from counting as a cut: a top at 99.95 is whole under a
        // clip top of 100. A top at 100 under a clip top of 103 is cut by 3.
        if ((float)clip->top >= top + 0.1f && (float)clip->top <= bottom) {
            cutVertically = true;
            cut.top = (float)clip->top - top;
        }
        // The bottom is truncated to a whole pixel for the test. A bottom of 116.7 against a clip
        // bottom of 116 is cut, by 0.7 plus one pixel, so 1.7; against 117 it is not.
        if ((float)clip->bottom >= top && (LONG)bottom >= clip->bottom) {
            cutVertically = true;
            cut.bottom = bottom - (float)clip->bottom + 1.0f;
        }
    }
    const bool visible = !clip || ((float)clip->top <= bottom && (float)clip->bottom >= top);
    if (m_firstItem && visible && (partial || !cutVertically)) {
        // A mirrored document hands each item its distance from the right edge of the text.
        const auto* mirrored = dynamic_cast<KvPaginatedText*>(document);
        // The distance starts at the right edge of the text, and each item's width comes off
        // before that item renders. From 480, a first item 100 wide gets 380.
        const bool mirror = mirrored && mirrored->IsMirrored();
        float right = 0.0f;
        if (mirror) {
            KvRect view;
            KvFloatPoint scroll;
            document->GetViewRect(view);
            document->GetScrollPosition(scroll);
            right = (float)(view.right - view.left) - (float)document->GetHorizontalMargins() + scroll.x;
        }
        const bool alignedRight = m_paragraph && m_paragraph->GetAlignment() == KvTextParagraphItem::AlignRight;
        // A plain translation moves the pen and the items draw upright; any other transform goes
        // to the items with the untranslated pen.
        const bool translationOnly = !transform || transform->GetKinds() <= 1;
        KvFloatPoint t(0, 0);
        if (transform && translationOnly)
            transform->GetTranslation(&t);
        // The pen is not advanced in the loop: each item gets the pen of the line's start. Only x0
        // moves from item to item, without the translation, for the clip tests.
        float penX = x, penY = baseline;
        float x0 = x;
        if (translationOnly)
            penX += t.x, penY += t.y;
        for (KvTextItem2* item = m_firstItem; item; item = NextRun(item)) {
            item->Measure();
            KvRect box;
            float w = item->GetBounds(box);
            // Align adds this same excess of box over text width when it places a right-aligned
            // line, so the clip tests here must count it too.
            if (!NextRun(item) && alignedRight)
                w += (float)item->GetBoxWidth() - item->GetNominalTextWidth();
            // The left and right amounts stay from an earlier item until a test sets them again.
            const float edge = translationOnly ? x0 : penX;
            bool cutHorizontally = false;
            if (clip) {
                // An item from 50 to 90 under a clip from 60 to 80 gets a left cut of 10 and a
                // right cut of 11, the latter with one pixel added. An edge the clip does not
                // cross sets nothing.
                if ((float)clip->left > edge && (float)clip->left < edge + w) {
                    cutHorizontally = true;
                    cut.left = (float)clip->left - edge;
                }
                if ((float)clip->right > edge && (LONG)(edge + w + 0.99f) > clip->right) {
                    cutHorizontally = true;
                    cut.right = edge + w + 1.0f - (float)clip->right;
                }
            }
            if (mirror)
                right -= item->GetWidth();
            item->Render(penX, penY, translationOnly ? nullptr : transform, context, cut, right,
                         cutVertically || cutHorizontally);
            x0 += item->GetWidth();
        }
    }
    *y = bottom;
    return false;
}

// Items paint in chain order up to the first one not rendered, so Draw has to come before this.
// The line's invalid area is dropped afterwards.
void KvLineItem2::Render(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip)
{
    for (KvTextItem2* item = m_firstItem; item && item->IsRendered(); item = NextRun(item))
        item->DrawText(target, polygon, unused, clip);
    ClearInvalidRect();
}

// *counter is the text position running through the lines: it comes in at this line's first
// character and moves past each item walked. The result is true once the selection's end has been
// reached, which tells the caller that later lines have nothing to show.
bool KvLineItem2::DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                                const KvRect* clip, int selectionStart, int selectionEnd, float x, float* y,
                                int* counter, float extra)
{
    x += GetIndentAndAlignment();
    const bool lastOfText = !m_next && (!m_paragraph || !m_paragraph->GetNext());
    // The band covers the line's full spaced height so that bands of neighbouring lines meet. The
    // last line of the text uses its natural descent instead, and the last line of a paragraph
    // also covers the space after it.
    float h = m_spacedAscent + (lastOfText ? m_descent : m_spacedDescent) + extra;
    if (!m_next && m_paragraph)
        h += m_paragraph->GetSpaceAfter();
    float topCut = 0.0f;
    if (clip) {
        if ((float)clip->top >= *y + 0.001f && (float)clip->top <= *y + h)
            topCut = (float)clip->top - *y;
        // The bottom cut shortens h itself, which is also the amount *y advances by. From *y = 50
        // with h = 100 and a clip bottom of 120, h becomes 70. The top cut is kept apart and moves
        // only the band's upper edge.
        if ((float)clip->bottom >= *y && (LONG)(*y + h) >= clip->bottom)
            h = (float)clip->bottom - *y;
    }
    if (!m_firstItem || !m_firstItem->IsRendered()) {
        *counter += m_length;
    } else {
        KvTextItem2* item = m_firstItem;
        // An empty item at the front is stepped over with its width, so a selection from the
        // line's start begins after it.
        if (item->GetLength() == 0 && NextRun(item)) {
            x += item->GetWidth();
            item = NextRun(item);
        }
        bool haveStart = false, haveEnd = false;
        float start = 0.0f, end = 0.0f;
        if (selectionStart <= *counter)
            haveStart = true, start = x;
        for (; item; item = NextRun(item)) {
            const int n = item->GetLength();
            *counter += n;
            // The start test is strict and the end test is not: a position between two items
            // starts in the later one but ends in the earlier one. With the counter going from 10
            // to 15, a start of 12 lies at character 2 of the item.
            if (!haveStart && selectionStart < *counter) {
                item->UpdateTransform(true);
                start = x + item->GetCharacterOffset(selectionStart - (*counter - n));
                haveStart = true;
            }
            if (selectionEnd <= *counter) {
                item->UpdateTransform(true);
                end = x + item->GetCharacterOffset(selectionEnd - (*counter - n));
                haveEnd = true;
                break;
            }
            x += NextRun(item) ? item->GetWidth() : item->GetTextWidth();
        }
        // Without a start the selection begins beyond this line and nothing is painted. Without an
        // end it runs on, so the band reaches the end of the line's text.
        if (haveStart) {
            if (!haveEnd)
                end = x;
            KvFloatPoint origin;
            if (IKvPaginatedText* document = Document())
                document->GetDeviceOrigin(origin);
            // The corners below take one pixel off again, so the band ends 2 past the text's end
            // and exactly at *y + h. An empty selection therefore still gives a band 2 wide.
            const float left = start + origin.x, top = *y + topCut + origin.y, right = end + 3.0f + origin.x,
                        bottom = *y + h + 1.0f + origin.y;
            KvFloatPoint corners[4] = {{left, top}, {right - 1.0f, top}, {right - 1.0f, bottom - 1.0f},
                                       {left, bottom - 1.0f}};
            if (transform)
                transform->TransformPoints(corners, 4);
            // To the nearest pixel: the glyphs lie at their exact fractional positions, and a
            // truncated edge would stand a pixel left of (or above) a letter that starts just
            // short of a whole pixel.
            KvPoint points[4];
            for (int i = 0; i < 4; ++i)
                points[i] = KvPoint((LONG)std::lround(corners[i].x), (LONG)std::lround(corners[i].y));
            KvGfxSurfaceDCLock lock(target, KvGfxDCAlpha::WithAlpha);
            if (IKvGfxDC* dc = lock.Get()) {
                if (dcClip)
                    dc->SetClipRect(*dcClip);
                dc->SelectStockPen();
                const auto* document = dynamic_cast<KvPaginatedText*>(Document());
                const COLORREF fill = document ? document->GetSelectionFill() : CLR_INVALID;
                if (fill != CLR_INVALID) {
                    // A fill drawn before the text paint: the selection lies behind the letters.
                    dc->SelectBrushRGB(GetRValue(fill), GetGValue(fill), GetBValue(fill));
                    dc->Polygon(points, 4);
                } else {
                    // Inverting makes the selection its own eraser: drawn twice it restores the image.
                    dc->SelectBrushRGB(255, 255, 255);
                    // R2_NOT inverts the pixels whatever the brush colour. The mode is put back
                    // because it would otherwise stay with the device context.
                    const int previous = SetROP2(dc->GetHDC(), R2_NOT);
                    dc->Polygon(points, 4);
                    SetROP2(dc->GetHDC(), previous);
                }
            }
        }
    }
    // Leaving here keeps *y at the top of this line; it moves on only when the selection
    // continues.
    if (selectionEnd <= *counter)
        return true;
    *y += h;
    return false;
}

// *y moves to the line's bottom first, so a point above that edge belongs to this line, provided
// the lines are asked from the top down. A missed line adds two per character to *position, 60 for
// 30 characters, and returns null so the search can go on. Clamping lets a paragraph's last line
// also take points below it.
IKvTextItem2* KvLineItem2::HitTest(const KvFloatPoint* point, int* position, int* offset, float x, float* y,
                                   bool clampToLastLine, bool suppressClamp)
{
    *y += m_spacedAscent + m_spacedDescent;
    const bool lastOfParagraph = !m_next;
    if (!(point->y < *y) && !(clampToLastLine && lastOfParagraph && !suppressClamp)) {
        *position += 2 * m_length;
        return nullptr;
    }
    x += GetIndentAndAlignment();
    *offset = -1;
    KvTextItem2* item = m_firstItem;
    // Leading items that are not text cannot be hit, but their widths still shift where the text
    // starts. A line without text items gives null.
    while (item && !item->IsText()) {
        x += item->GetWidth();
        item = NextRun(item);
    }
    if (!item)
        return nullptr;
    // A point left of the text goes to the first text item, and *offset stays -1.
    if (x > point->x) {
        if (item->GetLength() != 0)
            *position += 1;
        return item;
    }
    KvTextItem2* last = item;
    // The loop moves neither x nor *position itself; both are handed to each item's HitTest, which
    // returns the item on a hit.
    for (; item; item = NextRun(item)) {
        last = item;
        if (item->HitTest(point->x, *position, *offset, x) == item)
            return item;
    }
    // The point lies right of all the items, so the last one answers. On a paragraph's last line
    // *position moves on by one, except when clamping to a line that holds more than a single
    // empty item.
    if (lastOfParagraph) {
        const bool single = m_firstItem == last && last->GetLength() == 0;
        if (!clampToLastLine || single)
            *position += 1;
    }
    return last;
}
