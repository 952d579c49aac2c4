// A paragraph's drawing passes and hit test: its gap above, its bullet in front of the first
// line, its lines one under the other and its space after, with *y left below the paragraph.
#include <algorithm>
#include <cmath>
#include <utility>

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

#include "KvText/KvLineItem2.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"
#include "KvUtil2/KvMatrixList.h"

namespace {

KvLineItem2* NextLine(IKvLineItem2* line)
{
    return KvChainObject<KvLineItem2>(line->GetNext());
}

// The first rectangle replaces *out instead of being united with it, so what the caller had in
// *out does not widen the result. If no rectangle comes, *out stays as it was handed in.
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

// Returns false only for a paragraph without lines. One that has lines returns true even when the
// clip keeps them all from being drawn.
bool KvTextParagraphItem::Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context)
{
    if (!m_firstLine) {
        // An empty paragraph still takes its spacing, as its hit test counts it: the text
        // below it is drawn where a click finds it.
        *y += GapAbove() + m_spaceAfter;
        return false;
    }
    *y += GapAbove();
    // Skipped lines are not added to *y. That does no harm to what follows: *y is already below
    // the clip, so with spacing that is not negative the next paragraph fails the same test.
    if (!clip || *y <= (float)clip->bottom) {
        float left = x + m_firstLine->GetLeft();
        if (m_bullet) {
            // The bullet shares the baseline of the first line's text, taken from the line's
            // spaced ascent. It has to be placed before the line is drawn, because the line's Draw
            // moves *y down.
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

// Draws what Draw has prepared. It ends by clearing the paragraph's invalid rectangle, so
// GetDirtyBounds has to be asked before this runs.
void KvTextParagraphItem::Render(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip)
{
    if (m_bullet && m_firstLine) {
        IKvTextItem2* first = m_firstLine->GetFirstItem();
        // The bullet waits until the line's first item is rendered too, so it does not appear
        // alone in front of text that is still missing.
        if (first && m_bullet->IsRendered() && first->IsRendered())
            m_bullet->DrawText(target, polygon, unused, clip);
    }
    for (KvLineItem2* line = m_firstLine; line; line = NextLine(line))
        line->Render(target, polygon, unused, clip);
    ClearInvalidRect();
}

// Walks the lines with a character counter that the caller carries from paragraph to paragraph.
// True means that the end of the selection is reached and the caller can stop.
bool KvTextParagraphItem::DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform,
                                        const KvRect* dcClip, const KvRect* clip, int selectionStart,
                                        int selectionEnd, float x, float* y, int* counter)
{
    const float base = x + (float)m_leftMargin;
    // The gap is not added to *y here but handed to the first line, and it is zero for the lines
    // after it so that it counts once.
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
    // The end of the paragraph counts as one character, as in GetLength. With selectionEnd 5 and
    // the counter at 4 after the last line, the step brings it to 5 and the walk ends.
    return *counter >= selectionEnd;
}

// On a miss *y ends below the paragraph, ready for the next one. On a hit it stays where the line
// left it.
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
            // Position -1 lies before an item's first character. When no item precedes it in the
            // flow there is nothing to step back to, so it becomes position 0, side 0.
            if (*position == -1 && !item->GetPreviousInFlow())
                *position = *side = 0;
            return item;
        }
    *y += m_spaceAfter;
    return nullptr;
}

// Unites the paragraph's own invalid rectangle with the bounds its lines report, all in the
// caller's coordinates.
bool KvTextParagraphItem::GetDirtyBounds(float x, float* y, KvFloatRect* out, const KvFloatRect* clip)
{
    *y += GapAbove();
    const float base = x + (float)m_leftMargin;
    bool have = false;
    KvFloatRect own;
    // The paragraph's own rectangle is kept relative to its left margin and to the top of its
    // first line, so it is shifted by base and by *y after the gap is added.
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
        // The first line starts after its own indent and the bullet's text. The lines below use
        // the other indent and have no bullet in front of them.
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
    // Only the width is tested. When nothing was collected this judges the caller's own rectangle,
    // so *out has to come in with left equal to right for the answer to be false.
    return out->left != out->right;
}

// Vertical and horizontal lines are handled apart from slanted ones, whose slopes divide by both
// dx and dy. The last LineTo goes to the exact end point, because the steps of 2 may stop short of
// it.
void KvTextParagraphItem::DrawZigzag(IKvGfxDC* dc, const KvFloatPoint* from, const KvFloatPoint* to)
{
    // To the nearest pixel, as the selection: a truncated end would start the line a pixel
    // left of the first letter it marks.
    KvPoint a((LONG)std::lround(from->x), (LONG)std::lround(from->y)), b((LONG)std::lround(to->x), (LONG)std::lround(to->y));
    if (a.x == b.x) {
        int s = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            // Swapping the ends reverses the direction of travel, so the side of the first tooth
            // is reversed with it.
            s = -1;
        }
        const int n = (int)((b.y - a.y) / 2.0);
        dc->MoveTo(a.x, a.y);
        for (int i = 1; i <= n; ++i)
            dc->LineTo(a.x + (i % 2 ? s : -s), a.y + 2 * i);
        dc->LineTo(b.x, b.y);
        return;
    }
    if (a.x > b.x)
        std::swap(a, b);
    if (a.y == b.y) {
        // From (10,20) to (15,20) n is 2: the line goes through (12,21) and (14,19) and then ends
        // at (15,20).
        const int n = (int)((b.x - a.x) / 2.0);
        dc->MoveTo(a.x, a.y);
        for (int i = 1; i <= n; ++i)
            dc->LineTo(a.x + 2 * i, a.y + (i % 2 ? 1 : -1));
        dc->LineTo(b.x, b.y);
        return;
    }
    const LONG dx = b.x - a.x, dy = b.y - a.y;
    const int n = (int)(std::sqrt((double)(dx * dx + dy * dy)) / 2.0);
    // Here dx is above zero after the swap and dy is not zero, so both divisions hold. t is the
    // slope of the line and s that of its normal. For dx 30 and dy 40, s is -0.75, u is 0.6 and v
    // is 0.8: the step is (1.2, 1.6), 2 long, and the offset (0.8, -0.6), 1 long and at right
    // angles to it.
    const float s = -(float)dx / (float)dy, t = -1.0f / s, u = 1.0f / std::sqrt(t * t + 1.0f),
                v = 1.0f / std::sqrt(s * s + 1.0f);
    const KvFloatPoint step(2.0f * u, 2.0f * t * u), offset(v, s * v);
    dc->MoveTo(a.x, a.y);
    KvFloatPoint c((float)a.x, (float)a.y);
    for (int i = 1; i <= n; ++i) {
        // c runs along the middle of the wave in floats. Only the point drawn is offset and cut to
        // whole pixels, so the rounding does not add up over a long line.
        c.Set(c.x + step.x, c.y + step.y);
        const float sign = i % 2 ? 1.0f : -1.0f;
        dc->LineTo((int)(c.x + sign * offset.x), (int)(c.y + sign * offset.y));
    }
    dc->LineTo(b.x, b.y);
}

// Goes through lines, items and ranges in a single pass: pos, item and itemX carry on from one
// range to the next, which works because the ranges are sorted by start. A range's start and pos
// count two per character, while its length counts characters.
bool KvTextParagraphItem::DrawRangeUnderlines(IKvGfxDrawTarget* surface, const KvRect* clip,
                                              const KvMatrixList* transform, const KvRect* dcClip, float x, float* y)
{
    *y += GapAbove();
    const float firstX = x + (float)m_leftMargin + (float)GetFirstLineIndent() + (m_bullet ? m_bullet->GetWidth() : 0.0f);
    const float otherX = x + (float)m_leftMargin + (float)GetOtherLinesIndent();
    if (!m_ranges.IsEmpty() && m_firstLine && clip) {
        KvLineItem2* line = m_firstLine;
        float a = 0, d = 0;
        line->GetSpacedMetrics(&a, &d);
        float baseline = *y + a;
        IKvTextItem2* item = line->GetFirstItem();
        float itemX = firstX + line->GetAlignOffset();
        int pos = 0;
        const bool partial = !m_document || m_document->GetDrawPartialLines();
        KvFloatPoint origin;
        // A COLORREF has red in its low byte, so without a document the underline is red.
        COLORREF colour = 0x0000FF;
        if (m_document) {
            m_document->GetDeviceOrigin(origin);
            colour = m_document->GetRangeColour();
        }
        KvGfxSurfaceDCLock lock(surface, KvGfxDCAlpha::WithAlpha);
        IKvGfxDC* dc = lock.Get();
        // Without a DC the walk goes on and just draws nothing.
        if (dc) {
            if (dcClip)
                dc->SetClipRect(*dcClip);
            dc->SelectPenIndirect(1, colour, 0);
        }
        // Steps to the next line and its first item. At the last line it returns false and leaves
        // everything as it is.
        auto toNextLine = [&]() {
            KvLineItem2* next = NextLine(line);
            if (!next)
                return false;
            // The old line's descent has to be added before GetSpacedMetrics overwrites d with
            // that of the new line.
            baseline += d;
            line = next;
            line->GetSpacedMetrics(&a, &d);
            baseline += a;
            item = line->GetFirstItem();
            itemX = otherX + line->GetAlignOffset();
            return true;
        };
        bool more = true;
        for (KvPosition at = m_ranges.GetHeadPosition(); at && more;) {
            const Range& range = m_ranges.GetNext(at);
            int k = 0;
            while (pos < range.start) {
                if (!item) {
                    more = toNextLine();
                    if (!more)
                        break;
                    continue;
                }
                const int n = item->GetLength();
                if (range.start < pos + 2 * n) {
                    // k is the first marked character within the item. An odd start rounds up:
                    // with pos 0, start 4 gives 2 and start 5 gives 3.
                    k = (range.start - pos + 1) / 2;
                    break;
                }
                pos += 2 * n;
                itemX += item->GetWidth();
                item = item->GetNext();
            }
            if (!more || !item)
                break;
            const float startX = itemX + item->GetCharacterOffset(k);
            // The smaller descent keeps the wave close to the letters when line spacing makes the
            // line's descent larger, and inside the line when spacing makes it smaller.
            const float underY = baseline + std::min(d, line->GetDescent());
            // The baseline has to lie within the clip. If partial lines are not wanted, the line's
            // top and the wave must be inside as well; the 0.001 absorbs float rounding at the top
            // edge.
            const bool draw = (float)clip->top <= baseline && baseline <= (float)clip->bottom &&
                              (partial || (underY <= (float)clip->bottom && (float)clip->top <= baseline - a + 0.001f));
            KvFloatPoint ends[2] = {{origin.x + startX, origin.y + underY}, {origin.x + startX, origin.y + underY}};
            item->UpdateTransform(false);
            const int n = item->GetLength();
            if (k + range.length <= n) {
                ends[1].x += item->GetCharacterOffset(k + range.length) - item->GetCharacterOffset(k);
            } else {
                ends[1].x += item->GetWidth() - item->GetCharacterOffset(k);
                // Take k 3 in an item of 4 characters and a range of 6: one character is used here
                // and 5 remain. A next item of 3 adds its whole width, and the one after it adds
                // the offset of its character 2.
                int remaining = range.length - (n - k);
                pos += 2 * n;
                itemX += item->GetWidth();
                item = item->GetNext();
                while (item && remaining > 0) {
                    item->UpdateTransform(false);
                    const int m = item->GetLength();
                    pos += 2 * m;
                    ends[1].x += remaining >= m ? item->GetWidth() : item->GetCharacterOffset(remaining);
                    remaining -= m;
                    itemX += item->GetWidth();
                    item = item->GetNext();
                }
                // The rest of a range that runs past its line is not underlined there.
                if (!item)
                    toNextLine();
            }
            if (draw && dc) {
                // Both ends have the same y until now, so the wave is level unless the transform
                // turns it.
                if (transform)
                    transform->TransformPoints(ends, 2);
                DrawZigzag(dc, &ends[0], &ends[1]);
            }
        }
    }
    // *y is advanced apart from the walk above, which may stop early or not run at all. True tells
    // the caller that the clip's bottom is reached.
    for (KvLineItem2* line = m_firstLine; line; line = NextLine(line))
        *y += line->GetSpacedHeight();
    *y += m_spaceAfter;
    return clip && (float)clip->bottom <= *y;
}
