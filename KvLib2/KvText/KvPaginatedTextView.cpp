// The vertical arrangement of a document in its view: total height, vertical alignment, the
// extents of lines and paragraphs, and scrolling by lines, paragraphs, pages and to a caret
// position. The walks differ on purpose: page steps ignore paragraph spacing, line and
// paragraph steps count it.
#include <cmath>

#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

// Descents are stored positive, so the sum is the full spaced height.
float LineHeight(IKvLineItem2* line)
{
    float ascent = 0, descent = 0;
    line->GetSpacedMetrics(&ascent, &descent);
    return ascent + descent;
}

float LinesHeight(IKvTextParagraphItem* paragraph)
{
    float h = 0;
    for (IKvLineItem2* line = paragraph->GetFirstLine(); line; line = line->GetNext())
        h += LineHeight(line);
    return h;
}

IKvLineItem2* LastLine(IKvTextParagraphItem* paragraph)
{
    IKvLineItem2* line = paragraph->GetFirstLine();
    while (line && line->GetNext())
        line = line->GetNext();
    return line;
}

// The paragraph's own space before against the space after of the one above it.
float SpacingAbove(IKvTextParagraphItem* paragraph, IKvTextParagraphItem* previous)
{
    // The two spaces overlap instead of adding up: 6 before and 10 after give a gap of 10, not 16.
    // The first paragraph gets no gap.
    return previous ? std::max(paragraph->GetSpaceBefore(), previous->GetSpaceAfter()) : 0.0f;
}

// Empty: the first line's first item holds nothing and nothing follows it.
bool IsEmpty(IKvTextParagraphItem* paragraph)
{
    IKvLineItem2* line = paragraph->GetFirstLine();
    IKvTextItem2* item = line ? line->GetFirstItem() : nullptr;
    // A paragraph without lines or items counts as empty too.
    return !item || (item->GetLength() == 0 && !item->GetNext());
}

// Calls visit(line, top) for every line in flow order with the spaced walk from y; stops when
// visit answers true. The y after the walk.
template <typename Visit>
float SpacedWalk(IKvTextParagraphItem* first, float y, Visit visit)
{
    IKvTextParagraphItem* previous = nullptr;
    for (IKvTextParagraphItem* p = first; p; previous = p, p = p->GetNext()) {
        y += SpacingAbove(p, previous);
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
            // The test comes before the height is added, so a stopped walk returns the top of the
            // line that stopped it.
            if (visit(line, y))
                return y;
            y += LineHeight(line);
        }
    }
    return y;
}

// The same walk without paragraph gaps. With two lines of 10 in each paragraph and a gap of 5, the
// second paragraph starts at 20 here but at 25 in SpacedWalk, so positions from the two must not
// be mixed.
template <typename Visit>
float LineWalk(IKvTextParagraphItem* first, float y, Visit visit)
{
    for (IKvTextParagraphItem* p = first; p; p = p->GetNext())
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
            if (visit(line, y))
                return y;
            y += LineHeight(line);
        }
    return y;
}

}  // namespace

// Moves the text without clamping or comparing; the scroll methods work out a valid y and decide
// beforehand whether to move. The horizontal position stays.
void KvPaginatedText::ScrollToY(float y)
{
    InvalidateAll();
    m_scrollPosition.y = y;
    InvalidateLayout(false);
}

void KvPaginatedText::SetScrollPosition(const KvFloatPoint& position)
{
    m_scrollPosition = position;
    InvalidateLayout(false);
}

void KvPaginatedText::SetVerticalAlignment(SHORT alignment)
{
    if (alignment == m_verticalAlignment)
        return;
    // Must be stored before UpdateVerticalAlignment, which derives the offset from it.
    m_verticalAlignment = alignment;
    if (m_firstParagraph)
        m_firstParagraph->InvalidateItems(true);
    UpdateVerticalAlignment();
}

// The sum is cached until m_totalHeightValid is cleared, so a change to heights or margins that
// leaves the flag set would go unnoticed here.
float KvPaginatedText::GetTotalHeight()
{
    if (m_totalHeightValid)
        return m_totalHeight;
    float total = (float)(m_topMargin + m_bottomMargin);
    IKvTextParagraphItem* last = nullptr;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext()) {
        total += p->GetHeight();
        last = p;
    }
    // Descenders of the last line reach below its spaced height.
    if (KvLineItem2* line = last ? KvChainObject<KvLineItem2>(LastLine(last)) : nullptr) {
        float ascent = 0, descent = 0;
        line->GetSpacedMetrics(&ascent, &descent);
        // A descent of 5 against a spaced descent of 3 adds 2; a spaced descent that is larger
        // adds nothing.
        total += std::max(0.0f, line->GetDescent() - descent);
    }
    m_totalHeight = total;
    m_totalHeightValid = true;
    return total;
}

// Turns the free height into an offset: all of it for alignment 1, half for 2 and 3, none
// otherwise. Text taller than the view gives a negative offset: a view of 100 and a text of 151
// yield -25.5 when halved, which floor makes -26.
void KvPaginatedText::UpdateVerticalAlignment()
{
    const float h = (float)(m_viewRect.bottom - m_viewRect.top), t = GetTotalHeight();
    float offset = 0.0f;
    if (m_verticalAlignment == 1)
        offset = h - t;
    else if (m_verticalAlignment == 2 || m_verticalAlignment == 3)
        offset = (h - t) * 0.5f;
    offset = std::floor(offset);
    if (offset == m_topOffset)
        return;
    const float d = offset - m_topOffset;
    // Called on both sides of the change, once with the old offset in force and once with the new
    // one.
    InvalidateLayout(true);
    m_topOffset = offset;
    InvalidateLayout(true);
    // Alignments 2 and 3 differ only here: a downward move adds a rectangle for 2 alone.
    if (m_verticalAlignment == 2 && d > 0.0f)
        AddRect(KvFloatRect(0.0f, -d, 0.0f, 0.0f));
}

// Lines count from 0 across all paragraphs. The top lies below any paragraph gap, and both outputs
// stay untouched when there is no such line.
bool KvPaginatedText::GetLineExtent(LONG n, float* top, float* height)
{
    LONG index = 0;
    bool found = false;
    SpacedWalk(GetFirstParagraph(), (float)m_topMargin + m_topOffset, [&](IKvLineItem2* line, float y) {
        if (index++ != n)
            return false;
        *top = y;
        *height = LineHeight(line);
        found = true;
        return true;
    });
    return found;
}

// Unlike a line's extent, a paragraph's includes the gap above it: after a first paragraph of 20,
// one of 30 with a gap of 5 has its top 20 below the start and a height of 35. The outputs are
// working variables, so they are changed even when the result is false.
bool KvPaginatedText::GetParagraphExtent(LONG n, float* top, float* height)
{
    *top = (float)m_topMargin + m_topOffset;
    IKvTextParagraphItem* previous = nullptr;
    LONG k = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; previous = p, p = p->GetNext(), ++k) {
        *height = SpacingAbove(p, previous) + LinesHeight(p);
        if (k == n)
            return true;
        *top += *height;
    }
    return false;
}

// Zero stands both for a paragraph that does not exist and for one without lines.
float KvPaginatedText::GetParagraphAscent(LONG n)
{
    LONG k = 0;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext(), ++k)
        if (k == n) {
            IKvLineItem2* line = p->GetFirstLine();
            return line ? line->GetAscent() : 0.0f;
        }
    return 0.0f;
}

LONG KvPaginatedText::GetFirstVisibleLine(bool* exact)
{
    *exact = true;
    LONG index = 0, result = 0;
    LineWalk(GetFirstParagraph(), (float)m_topMargin + m_topOffset, [&](IKvLineItem2*, float y) {
        if (y >= m_scrollPosition.y) {
            *exact = (LONG)y == (LONG)m_scrollPosition.y;
            result = index;
            return true;
        }
        ++index;
        return false;
    });
    return result;
}

// Finds the first line starting at or below the scroll position, then steps back n lines from its
// top. From inside a line, the first step therefore only brings that line fully into view.
// Reaching the first line ends the steps early.
bool KvPaginatedText::ScrollLinesUp(LONG n)
{
    IKvLineItem2* found = nullptr;
    float y = SpacedWalk(GetFirstParagraph(), 0.0f, [&](IKvLineItem2* line, float top) {
        if (m_scrollPosition.y <= top + 0.0001f) {
            found = line;
            return true;
        }
        return false;
    });
    if (!found)
        return false;
    float rememberedBefore = found->GetParagraph() ? found->GetParagraph()->GetSpaceBefore() : 0.0f;
    IKvLineItem2* line = found;
    while (n > 0) {
        IKvLineItem2* previous = line->GetPreviousLine();
        if (!previous)
            break;
        --n;
        y -= LineHeight(previous);
        // A previous line without a successor in its paragraph means a boundary was crossed, so
        // the gap must come off as well, matching what SpacedWalk added. With lines of 10 and a
        // gap of 6, a top of 26 goes to 10, then to 0.
        if (!previous->GetNext()) {
            IKvTextParagraphItem* paragraph = previous->GetParagraph();
            y -= std::max(paragraph->GetSpaceAfter(), rememberedBefore);
            rememberedBefore = paragraph->GetSpaceBefore();
        }
        line = previous;
    }
    if (y == m_scrollPosition.y)
        return false;
    ScrollToY(y);
    return true;
}

// Moves the scroll position line by line during the walk: each step makes the next line's top pass
// the test below, until n is used up. From 0 with lines of 10, n = 2 stops at 0 and 10 on the way
// and ends at 20.
bool KvPaginatedText::ScrollLinesDown(LONG n, LONG viewHeight)
{
    const float u = UsableHeight(viewHeight), t = GetTotalHeight();
    bool result = true, decided = false;
    SpacedWalk(GetFirstParagraph(), 0.0f, [&](IKvLineItem2*, float y) {
        // From this line on the end of the text would be in view, so the position is held at t -
        // u, or left alone if already there or beyond.
        if (t <= y + u) {
            decided = true;
            if (m_scrollPosition.y < t - u) {
                ScrollToY(t - u);
                result = true;
            } else {
                result = false;
            }
            return true;
        }
        if (m_scrollPosition.y <= y + 0.0001f) {
            ScrollToY(y);
            if (n == 0) {
                decided = true;
                result = true;
                return true;
            }
            --n;
        }
        return false;
    });
    return decided ? result : true;
}

// Goes to the start of the last non-empty paragraph at or before the one whose bottom reaches the
// scroll position. With paragraphs of 30 and no gaps, both 45 and 60 lead to 30. Empty paragraphs
// add height but never become a target.
bool KvPaginatedText::ScrollParagraphUp()
{
    float y = 0.0f, top = 0.0f, rememberedAfter = 0.0f;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext()) {
        if (!IsEmpty(p)) {
            top = y;
            y += LinesHeight(p);
            y += std::max(p->GetSpaceBefore(), rememberedAfter);
            rememberedAfter = p->GetSpaceAfter();
        } else if (IKvLineItem2* line = p->GetFirstLine()) {
            y += LineHeight(line);
        }
        if (y >= m_scrollPosition.y) {
            ScrollToY(top);
            return true;
        }
    }
    return false;
}

bool KvPaginatedText::ScrollParagraphDown(LONG viewHeight)
{
    const float u = UsableHeight(viewHeight), t = GetTotalHeight();
    float y = 0.0f, spacing = 0.0f, rememberedAfter = 0.0f;
    IKvTextParagraphItem* p = GetFirstParagraph();
    bool passed = false;
    while (p) {
        spacing = std::max(p->GetSpaceBefore(), rememberedAfter);
        rememberedAfter = p->GetSpaceAfter();
        y += LinesHeight(p);
        p = p->GetNext();
        // Strictly below: a paragraph ending exactly at the scroll position is already behind it.
        // From here on, p is the paragraph after the one that passed.
        if (y > m_scrollPosition.y) {
            passed = true;
            break;
        }
        y += spacing;
    }
    if (!passed)
        return false;
    // Skips empty paragraphs, adding their line heights, to land on the next one with content.
    for (; p; p = p->GetNext()) {
        y += spacing;
        spacing = std::max(p->GetSpaceBefore(), rememberedAfter);
        rememberedAfter = p->GetSpaceAfter();
        if (!IsEmpty(p))
            break;
        if (IKvLineItem2* line = p->GetFirstLine())
            y += LineHeight(line);
    }
    if (m_pageMode) {
        // Page mode does not hold y at t - u, so it refuses only a target at the very end of the
        // text.
        if ((LONG)y == (LONG)t)
            return false;
        ScrollToY(y);
        return true;
    }
    // Keeps the last screen full: with t = 100 and u = 40, a target of 70 becomes 60. Nothing
    // moves if that is the current position or the text is shorter than the view.
    if (y + u > t) {
        y = t - u;
        if (y == m_scrollPosition.y || y < 0.0f)
            return false;
    }
    ScrollToY(y);
    return true;
}

bool KvPaginatedText::ScrollPageUp(LONG viewHeight)
{
    const float u = UsableHeight(viewHeight);
    bool found = false, result = false;
    LineWalk(GetFirstParagraph(), 0.0f, [&](IKvLineItem2*, float y) {
        // Strictly greater keeps the old top line in view: with lines of 10, u = 30 and a position
        // of 70, the new top is 50 and the line at 70 is the last one shown.
        if (!(y > m_scrollPosition.y - u))
            return false;
        found = true;
        if (y != m_scrollPosition.y) {
            ScrollToY(y);
            result = true;
        }
        return true;
    });
    return found && result;
}

bool KvPaginatedText::ScrollPageDown(LONG viewHeight)
{
    const float u = UsableHeight(viewHeight), t = GetTotalHeight();
    bool result = false;
    LineWalk(GetFirstParagraph(), 0.0f, [&](IKvLineItem2* line, float y) {
        // The first line whose bottom does not fit becomes the new top. With lines of 10, u = 35
        // and a position of 0, that is the line at 30, so a partly shown line is repeated whole.
        if (!(y + LineHeight(line) > m_scrollPosition.y + u))
            return false;
        if (y > t - u)
            y = t - u;
        if (y != m_scrollPosition.y) {
            ScrollToY(y);
            result = true;
        }
        return true;
    });
    return result;
}

bool KvPaginatedText::ScrollToLine(LONG n, LONG viewHeight)
{
    if (m_pageMode)
        return false;
    const float u = UsableHeight(viewHeight), t = GetTotalHeight();
    float y = 0.0f;
    for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext())
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
            if (y + u > t) {
                y = t - u;
                n = 0;
            }
            if (n < 1) {
                if (y == m_scrollPosition.y)
                    return false;
                ScrollToY(y);
                return true;
            }
            y += LineHeight(line);
            --n;
        }
    return false;
}

// Moves the view only as far as needed to show the position: vertically by the whole line
// including its paragraph's spacing, then horizontally by the character's offset. Each branch
// notes a change, so the layout is invalidated once at the end.
bool KvPaginatedText::ScrollToPosition(LONG pos, LONG viewHeight, LONG viewWidth)
{
    if (m_pageMode)
        return false;
    LONG start = 0;
    IKvTextItem2* item = FindItemAtPosition(pos, &start);
    if (!item)
        return false;
    IKvLineItem2* itemLine = item->GetLine();
    if (!itemLine)
        return false;
    bool changed = false;
    if (m_layoutWidth != -1.0f) {
        if (m_scrollPosition.x != 0.0f) {
            m_scrollPosition.x = 0.0f;
            changed = true;
        }
        const float t = GetTotalHeight();
        float u = UsableHeight(viewHeight);
        if (u > t) {
            if (m_scrollPosition.y != 0.0f) {
                InvalidateAll();
                m_scrollPosition.y = 0.0f;
                changed = true;
            }
        } else {
            IKvTextParagraphItem* paragraph = itemLine->GetParagraph();
            // The outer lines of a paragraph carry its spacing, so scrolling to them shows the
            // space too.
            float lh = LineHeight(itemLine);
            if (!itemLine->GetPrevious())
                lh += paragraph->GetSpaceBefore();
            if (!itemLine->GetNext())
                lh += paragraph->GetSpaceAfter();
            float y = 0.0f, after = 0.0f;
            for (IKvTextParagraphItem* p = GetFirstParagraph(); p; p = p->GetNext()) {
                // Only what exceeds the space after the previous paragraph is added, since that
                // space is already in y: 10 after and 14 before add 4 more.
                if (p->GetSpaceBefore() - after > 0.0f)
                    y += p->GetSpaceBefore() - after;
                after = p->GetSpaceAfter();
                IKvLineItem2* line = p->GetFirstLine();
                for (; line; line = line->GetNext()) {
                    y += LineHeight(line);
                    if (line == itemLine)
                        break;
                }
                // At the target, y is now the bottom of its line; for a paragraph walked to its
                // end, line is null and the space after is added as well.
                if (!line || !line->GetNext())
                    y += p->GetSpaceAfter();
                if (p == paragraph)
                    break;
            }
            // For a line taller than the view, treating the view as equally tall makes both
            // branches below aim at the same top, y - lh.
            if (u < lh)
                u = lh;
            // Below the view, the line's bottom is brought to the lower edge; above it, its top to
            // the upper edge. With u = 40 and a position of 0, a line ending at 70 gives 30.
            if (u + m_scrollPosition.y < y) {
                InvalidateAll();
                m_scrollPosition.y = y - u;
                changed = true;
            } else if (y - lh < m_scrollPosition.y) {
                InvalidateAll();
                m_scrollPosition.y = y - lh;
                changed = true;
            }
            if (u + m_scrollPosition.y > t) {
                InvalidateAll();
                m_scrollPosition.y = t - u;
                changed = true;
            }
        }
    }
    IKvTextParagraphItem* first = GetFirstParagraph();
    const int alignment = first ? first->GetAlignment() : 0;
    if (m_layoutWidth < 0.0f && (alignment == 0 || alignment == 4 || alignment == 5)) {
        const float w = (float)viewWidth - (float)(m_leftMargin + m_rightMargin);
        if (m_layoutWidth != -2.0f)
            m_scrollPosition.y = 0.0f;
        // Positions count half characters, so the index is halved and rounded up: 4 gives 2 and 5
        // gives 3. The widths of the items ahead on the line are then added.
        float x = item->GetCharacterOffset((pos - start + 1) / 2);
        for (IKvTextItem2* before = itemLine->GetFirstItem(); before && before != item; before = before->GetNext())
            x += before->GetWidth();
        // An offset that fits from the left edge resets the scroll; otherwise it is brought to the
        // nearer edge. With w = 100, an x of 180 seen from 50 scrolls to 80, and an x of 120 seen
        // from 200 scrolls to 120.
        if (w >= x && m_scrollPosition.x != 0.0f) {
            InvalidateAll();
            m_scrollPosition.x = 0.0f;
            changed = true;
        } else if (w + m_scrollPosition.x < x && w > 0.0f) {
            InvalidateAll();
            m_scrollPosition.x = x - w;
            changed = true;
        } else if (x < m_scrollPosition.x) {
            InvalidateAll();
            m_scrollPosition.x = x;
            changed = true;
        }
    }
    if (changed)
        InvalidateLayout(false);
    return changed;
}
