// Positions in half characters mapped to items and to the screen, the caret and the selection
// with the characters they ask to be redrawn, and the document's drawing passes.
#include <algorithm>

#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

// Positions 2k - 1 and 2k both mean the boundary in front of character k, the odd one seen from
// the character before it. The walk counts characters in n until a line's range holds pos.
// itemStart receives twice the index of the item's first character, or 0 with a null result when
// no line holds pos.
IKvTextItem2* KvPaginatedText::FindItemAtPosition(LONG pos, LONG* itemStart)
{
    LONG n = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext()) {
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
            const LONG c = line->GetLength();
            const bool lastOfParagraph = !line->GetNext();
            // A wrapped line gives up its closing even position, so the end of one line and the
            // start of the next stay distinct. With lines of 3 and 2 characters at n = 0 the
            // ranges are -1 to 5 and 6 to 10: 5 and 6 are the same boundary, shown on different
            // lines.
            LONG lo = line->GetPrevious() ? 2 * n : 2 * n - 1;
            const LONG hi = lastOfParagraph ? 2 * (n + c) : 2 * (n + c) - 1;
            if (pos < lo || pos > hi) {
                n += c;
                continue;
            }
            for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext()) {
                LONG len = item->GetLength();
                LONG end = 2 * (n + len) - 1;
                // Only the last item of a paragraph also owns the even position behind its final
                // character; elsewhere that position opens the next item.
                if (lastOfParagraph && !item->GetNext()) {
                    end = 2 * (n + len);
                    ++len;
                }
                if (lo <= pos && pos <= end) {
                    *itemStart = 2 * n;
                    return item;
                }
                n += len;
                lo = end + 1;
            }
        }
        // The paragraph break counts as one character, so after a paragraph of 5 characters the
        // next one starts at n = 6 and accepts positions from 11.
        n += 1;
    }
    *itemStart = 0;
    return nullptr;
}

// Turns a half-character position into an offset inside its item: with the item starting at 6,
// positions 9 and 10 both give offset 2. When nothing is found the start is 0, so pos becomes the
// character index in the whole document.
void KvPaginatedText::ItemFromPosition(IKvTextItem2** item, LONG* pos)
{
    LONG start = 0;
    *item = FindItemAtPosition(*pos, &start);
    *pos = ((*pos - start) + 1) >> 1;
}

// The point is in view coordinates. second is read as well as written: its incoming value seeds
// the side handed to the paragraphs. With insideOnly, a point in the margins or above the aligned
// text is refused with -1 in both outputs.
IKvTextItem2* KvPaginatedText::HitTest(float x, float y, LONG* pos, LONG* second, bool insideOnly)
{
    if (insideOnly && !(y >= (float)m_topMargin + m_topOffset && y <= (float)(m_viewRect.bottom - m_bottomMargin) &&
                        x >= (float)m_leftMargin && x <= (float)(m_viewRect.right - m_rightMargin))) {
        *second = -1;
        *pos = -1;
        return nullptr;
    }
    // The scroll position is added to the point because top below starts from the unscrolled
    // layout; the drawing methods subtract it from their origin instead.
    const KvFloatPoint point(x + m_scrollPosition.x, y + m_scrollPosition.y);
    *pos = -1;
    float top = (float)m_topMargin + m_topOffset;
    int position = -1, side = (int)*second;
    IKvTextItem2* found = nullptr;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p && !found; p = p->GetNext()) {
        const bool last = !p->GetNext();
        // position and top are passed by address so that they carry over from paragraph to
        // paragraph. A paragraph that is missed adds 2 for the two halves of its break, the last
        // one 1.
        found = p->HitTest(&point, &position, &side, (float)m_leftMargin, &top, last, insideOnly);
        if (!found)
            position += last ? 1 : 2;
    }
    *pos = position;
    *second = side;
    return found;
}

// Builds the rectangle from the baseline up: b starts as the bottom relative to the baseline, then
// gains the line's ascent, the earlier lines, the paragraph gap and the earlier paragraphs. y
// grows downwards, and the top is the bottom less h.
void KvPaginatedText::GetCaretRect(KvFloatRect* out, LONG pos, bool withoutDescent, bool characterWidth)
{
    LONG start = 0;
    KvTextItem2* item = KvChainObject<KvTextItem2>(FindItemAtPosition(pos, &start));
    if (!item) {
        *out = KvFloatRect(0, 0, 0, 0);
        return;
    }
    // An item without text has no use as a caret measure, so the next text item in flow supplies
    // both metrics and place.
    while (item && !item->IsText())
        item = KvChainObject<KvTextItem2>(item->GetNextInFlow());
    if (!item)
        return;
    item->Measure();
    const float A = item->GetAscent(), D = item->GetDescent();
    const SHORT s = item->GetScriptPosition();
    IKvLineItem2* line = item->GetLine();
    float h, b;
    if (withoutDescent) {
        b = 0.0f;
        h = A;
    } else {
        // The item's descent is negative below the baseline, so -D lies under it. With A = 12 and
        // D = -4 the plain case gives b = 4 and h = 16, and script position 2 gives b = -2 and h =
        // 12.
        b = -D;
        if (s == 2) {
            b = b - A * 0.5f;
            h = A / 1.5f - D;
        } else if (s == 1) {
            b = b / 1.5f;
            h = b * 0.5f + A;
            b = b * 0.5f + b;
        } else {
            h = A - D;
        }
        // Shortens the caret from the top only, since the bottom edge b is not scaled: a height of
        // 16 becomes 14.4.
        h *= 0.9f;
    }
    const LONG k = (pos - start + 1) >> 1;
    float left = (float)m_leftMargin;
    if (k != 0)
        left += item->GetCharacterOffset(k);
    float w = 0.0f;
    if (characterWidth) {
        // m is the boundary behind the character for even distances and equals k for odd ones: a
        // distance of 4 gives k = 2 and m = 3, a distance of 3 gives 2 for both and so no width.
        const LONG m = (pos - start + 2) >> 1;
        if (m != 0)
            w = std::max(0.0f, item->GetCharacterOffset(m) - left);
    }
    if (line) {
        for (IKvTextItem2* before = line->GetFirstItem(); before && before != item; before = before->GetNext()) {
            before->Measure();
            left += before->GetWidth();
        }
        left += line->GetLeft();
    }
    left -= m_scrollPosition.x;
    IKvTextParagraphItem* paragraph = line ? line->GetParagraph() : nullptr;
    // The bullet belongs to the paragraph and not to the line's item chain, so its width is added
    // separately, and only on the first line.
    if (line && !line->GetPrevious() && paragraph && paragraph->GetBullet())
        left += paragraph->GetBullet()->GetWidth();
    if (characterWidth)
        left += (float)m_leftMargin;
    if (line) {
        float ascent = 0, descent = 0;
        line->GetSpacedMetrics(&ascent, &descent);
        b += ascent;
    }
    b += (float)m_topMargin - m_scrollPosition.y + m_topOffset;
    if (paragraph) {
        for (IKvLineItem2* earlier = paragraph->GetFirstLine(); earlier && earlier != line;
             earlier = earlier->GetNext()) {
            float ascent = 0, descent = 0;
            earlier->GetSpacedMetrics(&ascent, &descent);
            b += ascent + descent;
        }
        // Only the part of the space before that exceeds the previous paragraph's space after is
        // added: 10 after 6 adds 4, and 6 after 10 adds nothing.
        float d = paragraph->GetSpaceBefore();
        if (IKvTextParagraphItem* previous = paragraph->GetPrevious())
            d -= previous->GetSpaceAfter();
        if (d > 0.0f)
            b += d;
        for (IKvTextParagraphItem* p = GetFirstParagraph(); p && p != paragraph; p = p->GetNext())
            b += p->GetHeight();
    }
    out->left = left;
    out->right = left + w;
    out->bottom = b;
    out->top = b - h;
}

void KvPaginatedText::SetCaretAndAnchor(LONG p)
{
    SetCaret(p);
    m_anchor = p;
}

// Leaves the anchor alone, so a following ExtendSelection still measures from the old one;
// SetCaretAndAnchor moves both.
void KvPaginatedText::SetCaret(LONG p)
{
    if (m_selectionActive && m_selectionLockCount == 0)
        InvalidateCharacters(-1, -1);
    m_caretShown = true;
    m_selectionActive = false;
    m_caretPosition = p;
}

bool KvPaginatedText::GetCaret(LONG* p)
{
    *p = m_caretPosition;
    return m_caretShown;
}

// Selects between the anchor and p, or falls back to a caret when no whole character lies between
// them. The anchor itself never changes here.
void KvPaginatedText::ExtendSelection(LONG p)
{
    LONG old = -1;
    if (m_selectionActive) {
        // The end away from the anchor is the one that moved last. The tolerance of 1 is needed
        // because the stored ends are rounded and may differ from the anchor by one half.
        const LONG e = std::abs(m_anchor - m_selectionStart) > 1 ? m_selectionStart : m_selectionEnd;
        old = (e + 1) / 2;
    }
    const LONG lo = std::min(p, m_anchor), hi = std::max(p, m_anchor);
    // Positions 5 and 6 are the same boundary and select nothing, while 6 and 7 enclose character
    // 3. The start is rounded up to even and the end down to odd, so 5 to 10 is stored as 6 to 9.
    if (lo != hi && (hi % 2 != 0 || hi != lo + 1)) {
        m_selectionStart = lo + lo % 2;
        m_selectionEnd = hi + hi % 2 - 1;
        m_caretShown = false;
        m_selectionActive = true;
        if (m_selectionLockCount == 0) {
            const LONG c = (p + 1) / 2;
            // Only the characters between the old and new moving ends need redrawing. Without an
            // earlier selection old is -1, which InvalidateCharacters takes as the whole
            // selection, so the new start and end must already be stored.
            InvalidateCharacters(std::min(old, c), std::max(old, c));
        }
        return;
    }
    // Has to run before m_selectionEnd is overwritten, because the -1 form reads the stored range.
    if (m_selectionActive && m_selectionLockCount == 0)
        InvalidateCharacters(-1, -1);
    m_caretPosition = p;
    m_selectionEnd = p;
    m_caretShown = true;
    m_selectionActive = false;
}

void KvPaginatedText::ClearSelection()
{
    if (m_selectionActive && m_selectionLockCount == 0)
        InvalidateCharacters(-1, -1);
    m_selectionActive = false;
}

bool KvPaginatedText::GetSelection(LONG* start, LONG* end)
{
    *start = m_selectionStart;
    *end = m_selectionEnd;
    return m_selectionActive;
}

bool KvPaginatedText::GetAnchor(LONG* anchor)
{
    *anchor = m_anchor;
    return m_selectionActive;
}

// Finds the end opposite the anchor, allowing for the rounding: for a selection stored as 6 to 9,
// an anchor of 5 or 6 gives 9, and one of 9 or 10 gives 6.
bool KvPaginatedText::GetSelectionActiveEnd(LONG* p)
{
    if (m_anchor == m_selectionStart || m_anchor == m_selectionStart - 1)
        *p = m_selectionEnd;
    if (m_anchor == m_selectionEnd || m_anchor == m_selectionEnd + 1)
        *p = m_selectionStart;
    return m_selectionActive;
}

// Encodes a caret as its position and -1, a selection as its two ends, and neither as -1 twice.
// Unless keepLock is set it also takes a selection lock, which RestoreSelectionState releases, so
// both calls must pass the same keepLock.
void KvPaginatedText::SaveSelectionState(LONG* anchor, LONG* a, LONG* b, bool keepLock)
{
    if (!keepLock)
        ++m_selectionLockCount;
    *anchor = m_anchor;
    if (m_caretShown) {
        *a = m_caretPosition;
        *b = -1;
    } else if (m_selectionActive) {
        *a = m_selectionStart;
        *b = m_selectionEnd;
    } else {
        *a = *b = -1;
    }
}

void KvPaginatedText::RestoreSelectionState(LONG anchor, LONG a, LONG b, bool keepLock)
{
    m_anchor = anchor;
    if (a == -1) {
        m_caretShown = m_selectionActive = false;
    } else if (b != -1) {
        m_selectionStart = a;
        m_selectionEnd = b;
        m_selectionActive = true;
        m_caretShown = false;
    } else {
        m_caretPosition = a;
        m_caretShown = true;
        m_selectionActive = false;
    }
    if (!keepLock)
        --m_selectionLockCount;
}

// Takes character indices; first = -1 stands for the stored selection, where 6 to 9 becomes 3 to
// 5. The counter runs on through the paragraphs, and the first one to return false ends the walk.
bool KvPaginatedText::InvalidateCharacters(LONG first, LONG last)
{
    if (first == -1) {
        first = (m_selectionStart + 1) / 2;
        last = (m_selectionEnd + 1) / 2;
    }
    int counter = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        if (!p->InvalidateRange((int)first, (int)last, &counter))
            return false;
    return GetFirstParagraph() != nullptr;
}

void KvPaginatedText::Draw(const KvMatrixList* transform, const KvRect* clip, LONG option)
{
    const float x = (float)m_leftMargin - m_scrollPosition.x;
    float y = (float)m_topMargin + m_topOffset - m_scrollPosition.y;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p && (!clip || y <= (float)clip->bottom); p = p->GetNext()) {
        // Taken before Draw moves y on. In page mode the first paragraph that starts at or below
        // the clip's top is the last one drawn; those starting above it are drawn on the way.
        const bool atTop = clip && (float)clip->top <= y + 0.01f;
        p->Draw(x, &y, transform, clip, option);
        if (m_pageMode && atTop)
            break;
    }
}

void KvPaginatedText::DrawHighlightsAndShadows(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused,
                                               const KvRect& clip)
{
    // Two full passes put every shadow above all highlights, even those of neighbouring items, and
    // the paragraphs render last, on top of both. A line's walk stops at its first item that is
    // not rendered.
    for (int pass = 0; pass < 2; ++pass)
        for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
            for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext())
                for (IKvTextItem2* item = line->GetFirstItem(); item && item->IsRendered(); item = item->GetNext())
                    if (pass == 0)
                        item->DrawHighlight(target, polygon, unused, clip);
                    else
                        item->DrawShadow(target, polygon, unused, clip);
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        p->Render(target, polygon, unused, clip);
    ClearInvalidRect();
}

void KvPaginatedText::DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                                    const KvRect* clip)
{
    if (!m_selectionActive || m_selectionHidden)
        return;
    const float x = (float)m_leftMargin - m_scrollPosition.x;
    float y = (float)m_topMargin + m_topOffset - m_scrollPosition.y;
    const int first = (m_selectionStart + 1) >> 1, last = (m_selectionEnd + 1) >> 1;
    int counter = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        if (p->DrawSelection(target, transform, dcClip, clip, first, last, x, &y, &counter))
            break;
}

// Unites the document's own rectangle, shifted from layout to view coordinates, with the
// paragraphs' dirty bounds, then clips the union to the view. An empty intersection returns false.
bool KvPaginatedText::GetInvalidRect(KvFloatRect* out, const KvFloatRect* view)
{
    const float x = (float)m_leftMargin - m_scrollPosition.x;
    float y = (float)m_topMargin + m_topOffset - m_scrollPosition.y;
    bool have = false;
    KvFloatRect own;
    if (KvInvalidRect::GetInvalidRect(&own)) {
        *out = KvFloatRect(own.left + x, own.top + y, own.right + x, own.bottom + y);
        have = true;
    }
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p && (!view || y <= view->bottom); p = p->GetNext()) {
        const bool atTop = view && y >= view->top;
        KvFloatRect r = *out;
        if (p->GetDirtyBounds(x, &y, &r, view)) {
            if (!have) {
                *out = r;
                have = true;
            } else {
                out->left = std::min(out->left, r.left);
                out->top = std::min(out->top, r.top);
                out->right = std::max(out->right, r.right);
                out->bottom = std::max(out->bottom, r.bottom);
            }
        }
        if (m_pageMode && atTop)
            break;
    }
    if (view) {
        out->left = std::max(out->left, view->left);
        out->top = std::max(out->top, view->top);
        out->right = std::min(out->right, view->right);
        out->bottom = std::min(out->bottom, view->bottom);
    }
    return out->right > out->left && out->bottom > out->top;
}

void KvPaginatedText::DrawRangeUnderlines(IKvGfxDrawTarget* surface, const KvRect* clip,
                                          const KvMatrixList* transform, const KvRect* dcClip)
{
    const float x = (float)m_leftMargin - m_scrollPosition.x;
    float y = (float)m_topMargin + m_topOffset - m_scrollPosition.y;
    // Each paragraph advances y for the next one, and a true result ends the walk early.
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        if (p->DrawRangeUnderlines(surface, clip, transform, dcClip, x, &y))
            break;
}
