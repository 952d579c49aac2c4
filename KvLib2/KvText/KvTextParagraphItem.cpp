/*
 * Keeps a paragraph's links to its neighbours, its lines, bullet and flagged ranges, and works out
 * the spacing and width that its lines are laid out with. m_height holds only the spaced heights
 * of the lines: SetFirstLine fills it and AddToHeight corrects it, while the gaps between
 * paragraphs are worked out from both neighbours when needed. Changes to margins and spacing go
 * through InvalidateItems, which resets the items from here to the end of the chain and passes one
 * rectangle to the document through InvalidateArea. Without a document, or while it has
 * invalidation frozen, these refreshes do nothing. The ranges stay sorted by start, and the
 * drawing and adjusting code relies on that order.
 */
#include "KvText/KvTextParagraphItem.h"

#include <algorithm>

#include "KvText/KvLineItem2.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"

KV_DEFINE_GUID(IID_IKvTextParagraphItem, 0xF8069E25, 0xCC05, 0x4D94, 0x9D, 0xCA, 0x7E, 0x01, 0xB3, 0xA1, 0x9E, 0x61);

namespace {

// The interface is a virtual base, so static_cast cannot lead back down to the class. Another
// implementation of the interface gives null, and the insert methods then do nothing.
KvTextParagraphItem* AsParagraph(IKvTextParagraphItem* paragraph)
{
    return paragraph ? dynamic_cast<KvTextParagraphItem*>(paragraph) : nullptr;
}

void AddToDocument(IKvPaginatedText* document, const KvFloatRect& rect)
{
    // The document interface is not itself a KvInvalidRect, so this casts across to it; a document
    // without one is passed over.
    if (KvInvalidRect* invalid = document ? dynamic_cast<KvInvalidRect*>(document) : nullptr)
        invalid->AddRect(rect);
}

}  // namespace

KvTextParagraphItem::~KvTextParagraphItem()
{
    if (m_bullet) {
        IKvTextItem2* bullet = m_bullet;
        m_bullet = nullptr;
        bullet->Release();
    }
    // If each destructor released its own successor, the calls would nest as deep as the chain is
    // long and could use up the stack in a long document.
    KvReleaseChainWithoutRecursion(m_next, &KvTextParagraphItem::m_next);
    if (m_firstLine) {
        KvLineItem2* line = m_firstLine;
        m_firstLine = nullptr;
        line->Release();
    }
    m_ranges.RemoveAll();
}

bool KvTextParagraphItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextParagraphItem>(this, iid, IID_IKvTextParagraphItem, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvTextParagraphItem::SetMargins(int left, int right)
{
    if (left == m_leftMargin && right == m_rightMargin)
        return;
    m_leftMargin = left;
    m_rightMargin = right;
    // The margins enter GetAvailableWidth, so the items need a new layout and not just a new
    // drawing.
    InvalidateItems(true);
}

// The distance between two paragraphs is the larger of the upper one's space after and the lower
// one's space before, not their sum. The upper one adds its space after in full and this adds only
// the excess: with 6 after and 10 before it gives 4, with 6 and 4 it gives 0. The first paragraph
// takes all of its space before.
float KvTextParagraphItem::GapAbove() const
{
    if (!m_previous)
        return m_spaceBefore;
    const float gap = m_spaceBefore - m_previous->m_spaceAfter;
    return gap > 0 ? gap : 0.0f;
}

float KvTextParagraphItem::GetHeight()
{
    return m_height + GapAbove() + m_spaceAfter;
}

void KvTextParagraphItem::SetSpaceBefore(float space)
{
    if (space == m_spaceBefore)
        return;
    const float delta =
        m_previous ? std::max(m_previous->m_spaceAfter, space) - m_spaceBefore : space - m_spaceBefore;
    if (m_document)
        m_document->AddContentHeight(delta);
    m_spaceBefore = space;
    // Spacing moves lines up or down but leaves their widths alone, so the items lose only their
    // rendered state.
    InvalidateItems(false);
}

void KvTextParagraphItem::SetSpaceAfter(float space)
{
    if (space == m_spaceAfter)
        return;
    const float delta = m_next ? std::max(space, m_next->m_spaceBefore) - m_spaceAfter : space - m_spaceAfter;
    if (m_document)
        m_document->AddContentHeight(delta);
    m_spaceAfter = space;
    InvalidateItems(false);
}

// With multiple set, value/divisor is a factor, so 3 and 2 give one and a half lines. Otherwise it
// is a size in points, turned into pixels if a font manager is at hand, and 0 goes back to the
// natural height. The sign is kept, because ApplyLineSpacing treats negative sizes differently.
void KvTextParagraphItem::SetLineSpacing(int value, int divisor, bool multiple)
{
    // A zero divisor would make every spaced metric infinite: it counts as one.
    const double d = divisor != 0 ? (double)divisor : 1.0;
    m_spacingMultiple = multiple;
    if (multiple) {
        m_spacingValue = (float)((double)value / d);
        m_spacingDescent = 0;
    } else if (value == 0) {
        m_spacingValue = m_spacingDescent = 0;
    } else {
        const float size = (float)((double)value / d);
        float h = size;
        if (m_document)
            if (IKvTextFontMan* man = m_document->GetFontManager()) {
                h = man->PointsToPixels(size);
                man->Release();
            }
        // The height is split four to one around the baseline: 16 pixels become an ascent of 12.8
        // and a descent of 3.2.
        m_spacingValue = (float)(h * 0.8);
        m_spacingDescent = (float)(h * 0.2);
    }
    for (KvLineItem2* line = m_firstLine; line; line = line->GetNextObject())
        line->UpdateMetrics();
}

void KvTextParagraphItem::ApplyLineSpacing(float& ascent, float& descent) const
{
    // A line without an ascent is left as it is, so spacing gives it no height.
    if (ascent == 0.0f)
        return;
    if (m_spacingMultiple) {
        const float m = m_spacingValue;
        // The order matters, as the ascent uses the scaled descent before that is cut to four
        // fifths. Ascent 10, descent 5 and factor 2 give descent 10, ascent 8, descent 8 and at
        // last descent 16.
        descent = descent * m;
        ascent = (float)(ascent - descent * 0.2);
        descent = descent * 0.8f;
        descent = (m - 1.0f) * ascent + descent;
    } else if (m_spacingValue > 0) {
        // A positive size is a minimum, so taller text still gets its room.
        ascent = std::max(ascent, m_spacingValue);
        descent = std::max(descent, m_spacingDescent);
    } else if (m_spacingValue < 0) {
        // A negative size is exact and replaces the text's own metrics, whether they are larger or
        // smaller.
        ascent = -m_spacingValue;
        descent = -m_spacingDescent;
    }
}

// The layout widths -1 and -2 are markers, not widths. With useFrameWidth the view's width stands
// in for them; otherwise they are returned unchanged and the caller has to check for them before
// calculating.
float KvTextParagraphItem::GetAvailableWidth(IKvLineItem2* line, bool useFrameWidth)
{
    float w = m_document ? m_document->GetLayoutWidth() : -1.0f;
    if ((w == -1.0f || w == -2.0f) && useFrameWidth && m_document)
        w = (float)m_document->GetViewWidth();
    if (w == -1.0f || w == -2.0f)
        return w;
    const float f = w - (float)(m_document ? m_document->GetHorizontalMargins() : 0) - (float)m_leftMargin -
                    (float)m_rightMargin;
    // Only the first line gives room to the bullet. With a layout width of 500, document margins
    // of 20 and paragraph margins of 30 and 10, f is 440; a first-line indent of 25 and a bullet
    // of 15 leave 400.
    if (line && line == GetFirstLine()) {
        float result = f - (float)GetFirstLineIndent();
        if (m_bullet) {
            m_bullet->Measure();
            result -= m_bullet->GetWidth();
        }
        return result;
    }
    return f - (float)GetOtherLinesIndent();
}

IKvTextParagraphItem* KvTextParagraphItem::GetNext()
{
    return m_next;
}

IKvTextParagraphItem* KvTextParagraphItem::GetPrevious()
{
    return m_previous;
}

IKvLineItem2* KvTextParagraphItem::GetFirstLine()
{
    return m_firstLine;
}

void KvTextParagraphItem::SetFirstLine(IKvLineItem2* lineInterface)
{
    if (m_firstLine) {
        KvLineItem2* old = m_firstLine;
        m_firstLine = nullptr;
        old->SetParagraph(nullptr);
        old->Release();
    }
    // The height is summed up again from zero, since the lines report natural metrics and the
    // spacing rule is this paragraph's own.
    m_height = 0;
    m_firstLine = lineInterface ? dynamic_cast<KvLineItem2*>(lineInterface) : nullptr;
    if (m_firstLine) {
        m_firstLine->AddRef();
        for (KvLineItem2* line = m_firstLine; line; line = line->GetNextObject()) {
            line->SetParagraph(this);
            float a = line->GetAscent(), d = line->GetDescent();
            ApplyLineSpacing(a, d);
            AddToHeight(a + d);
        }
    }
    // The bullet is tied to the first line, so it has to follow when that line is replaced, even
    // by none.
    if (m_bullet) {
        m_bullet->SetLine(GetFirstLine());
        m_bullet->Invalidate();
    }
}

void KvTextParagraphItem::AddToHeight(float delta)
{
    m_height += delta;
    // The document's total is only marked as out of date here, not corrected by delta.
    if (m_document)
        m_document->InvalidateTotalHeight();
}

void KvTextParagraphItem::SetBullet(IKvTextItem2* bullet)
{
    if (m_bullet) {
        IKvTextItem2* old = m_bullet;
        m_bullet = nullptr;
        old->InvalidateFrom(0);
        old->Release();
    }
    m_bullet = bullet;
    if (m_bullet) {
        m_bullet->AddRef();
        m_bullet->SetLine(GetFirstLine());
        m_bullet->InvalidateFrom(0);
    }
    // The bullet's width shifts the first line and narrows its room, so its items are measured
    // again from their first character. The other lines do not depend on the bullet.
    if (m_firstLine)
        for (IKvTextItem2* item = m_firstLine->GetFirstItem(); item; item = item->GetNext()) {
            item->ClearRendered();
            item->InvalidateFrom(0);
        }
}

void KvTextParagraphItem::InsertBefore(IKvTextParagraphItem* paragraphInterface)
{
    KvTextParagraphItem* p = AsParagraph(paragraphInterface);
    if (!p)
        return;
    // Only p gains a reference: the one the old predecessor held on this paragraph passes to
    // p->m_next. p must not be in a chain yet, because its links are overwritten without a
    // release.
    p->AddRef();
    p->SetDocument(m_document);
    KvTextParagraphItem* oldPrevious = m_previous;
    if (oldPrevious)
        oldPrevious->m_next = p;
    p->m_previous = oldPrevious;
    p->m_next = this;
    m_previous = p;
}

void KvTextParagraphItem::InsertAfter(IKvTextParagraphItem* paragraphInterface)
{
    KvTextParagraphItem* p = AsParagraph(paragraphInterface);
    if (!p)
        return;
    p->AddRef();
    p->SetDocument(m_document);
    KvTextParagraphItem* oldNext = m_next;
    m_next = p;
    p->m_previous = this;
    // The reference this paragraph held on its old successor passes to p, so the successor's count
    // does not change.
    p->m_next = oldNext;
    if (oldNext)
        oldNext->m_previous = p;
}

void KvTextParagraphItem::Remove()
{
    if (m_previous)
        m_previous->m_next = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    // The successor's reference now belongs to the predecessor's m_next. Were m_next still set,
    // the destructor would release the rest of the chain.
    m_next = nullptr;
    m_previous = nullptr;
    m_document = nullptr;
    // Gives back the reference taken when the paragraph was inserted. It may delete this object,
    // so it has to come last.
    Release();
}

int KvTextParagraphItem::GetLineCount()
{
    int count = 0;
    for (KvLineItem2* line = m_firstLine; line; line = line->GetNextObject())
        ++count;
    return count;
}

int KvTextParagraphItem::GetLength()
{
    // The paragraph's end counts as one character, so an empty paragraph has length 1. The
    // counters of InvalidateRange and DrawSelection follow the same rule.
    int length = 1;
    for (KvLineItem2* line = m_firstLine; line; line = line->GetNextObject())
        length += line->GetLength();
    return length;
}

void KvTextParagraphItem::InvalidateItems(bool layout)
{
    if (Frozen())
        return;
    // A change here can move all that lies below, so the walk runs on through the paragraphs that
    // follow.
    for (KvTextParagraphItem* p = this; p; p = p->m_next) {
        if (p->m_bullet) {
            if (layout)
                p->m_bullet->Invalidate();
            else
                p->m_bullet->ClearRendered();
        }
        for (KvLineItem2* line = p->m_firstLine; line; line = line->GetNextObject())
            for (IKvTextItem2* item = line->GetFirstItem(); item; item = item->GetNext()) {
                if (layout)
                    item->Invalidate();
                else
                    item->ClearRendered();
            }
    }
    InvalidateArea();
}

// Reports everything from this paragraph's top to the end of the chain as one rectangle in
// document coordinates. Its left edge is the smallest left margin in the whole chain. The Frozen
// test also ensures that m_document is not null below.
void KvTextParagraphItem::InvalidateArea()
{
    if (Frozen() || !m_firstLine)
        return;
    KvFloatRect rect;
    rect.left = (float)m_leftMargin;
    rect.right = m_document->GetLayoutWidth();
    if (rect.right == -1.0f)
        rect.right = m_firstLine->GetWidth(false);
    else if (rect.right == -2.0f)
        rect.right = (float)m_document->GetViewWidth();
    // Going up, gap is the space before of the paragraph just below. With 10 before this one and a
    // predecessor of height 50 with 4 before and 6 after, top grows by 10, then 50, then 4, to 64.
    float top = 0, gap = m_spaceBefore;
    for (KvTextParagraphItem* p = m_previous; p; p = p->m_previous) {
        top += std::max(p->m_spaceAfter, gap);
        gap = p->m_spaceBefore;
        rect.left = std::min(rect.left, (float)p->m_leftMargin);
        top += p->m_height;
    }
    top += gap;
    float bottom = m_height;
    KvFloatRect own;
    // The own rectangle may reach below the present height, so the larger bottom is used. It is
    // then cleared, because the document's rectangle now covers it.
    if (GetInvalidRect(&own)) {
        bottom = std::max(bottom, own.bottom);
        ClearInvalidRect();
    }
    bottom += top;
    float extra = m_spaceAfter;
    for (KvTextParagraphItem* n = m_next; n; n = n->m_next) {
        bottom += std::max(extra, n->m_spaceBefore);
        extra = n->m_spaceAfter;
        rect.left = std::min(rect.left, (float)n->m_leftMargin);
        bottom += n->m_height;
    }
    bottom += extra;
    rect.top = top;
    rect.bottom = bottom;
    AddToDocument(m_document, rect);
}

// Here true means go on and false means that the end is reached, the opposite of DrawSelection.
// The counter runs on across paragraphs.
bool KvTextParagraphItem::InvalidateRange(int from, int to, int* counter)
{
    for (KvLineItem2* line = m_firstLine; line; line = line->GetNextObject())
        if (!line->InvalidateRange(from, to, counter))
            return false;
    ++*counter;
    return *counter < to;
}

void KvTextParagraphItem::AddRange(int start, int length)
{
    const Range range{start, length};
    // A start counts two per character and a length one. Start 4 with length 3 ends at 10: a
    // following range at 8 is replaced, while one at 10 stays behind the new one.
    const LONG end = start + 2 * length;
    if (m_ranges.IsEmpty()) {
        m_ranges.AddTail(range);
    } else if (start < m_ranges.GetHead().start) {
        if (end > m_ranges.GetHead().start)
            m_ranges.RemoveHead();
        m_ranges.AddHead(range);
    } else {
        bool placed = false;
        for (KvPosition pos = m_ranges.GetHeadPosition(); pos;) {
            KvPosition at = pos;
            Range& r = m_ranges.GetNext(pos);
            // A range that already starts here keeps its old length.
            if (r.start == start) {
                placed = true;
                break;
            }
            if (r.start > start) {
                if (end > r.start)
                    r = range;
                else
                    m_ranges.InsertBeforeAt(at, range);
                placed = true;
                break;
            }
        }
        if (!placed)
            m_ranges.AddTail(range);
    }
    RefreshRange(start, length);
}

// Ranges beyond the edit move with the text, ranges it touches are dropped, and those ending at or
// before position stay. Removing 2 characters at 10 gives end 14 and shift -4: a range at 16 moves
// to 12 and one at 12 goes.
void KvTextParagraphItem::AdjustRanges(int position, int inserted, int removed)
{
    const LONG end = position + 2 * std::max(inserted, removed);
    const LONG shift = 2 * (inserted - removed);
    for (KvPosition pos = m_ranges.GetHeadPosition(); pos;) {
        KvPosition at = pos;
        Range& r = m_ranges.GetNext(pos);
        if (r.start > end) {
            r.start += shift;
        } else if (r.start + 2 * r.length > position) {
            // Copied first, because r refers into the list node that RemoveAt takes away.
            const Range old = r;
            m_ranges.RemoveAt(at);
            RefreshRange(old.start, old.length);
        }
    }
    // GetLength is read here, so the lines must already hold the edited text. As the ranges are
    // sorted, the loop can stop at the first one from the tail that still fits.
    const LONG last = 2 * GetLength() - 1;
    while (!m_ranges.IsEmpty() && m_ranges.GetTail().start > last) {
        const Range old = m_ranges.RemoveTail();
        RefreshRange(old.start, old.length);
    }
}

// Moves position on to the next range. At a null position start and length are left untouched, as
// GetRange leaves them for an index out of range.
void KvTextParagraphItem::GetNextRange(KvPosition& position, int& start, int& length)
{
    if (!position)
        return;
    const Range& r = m_ranges.GetNext(position);
    start = r.start;
    length = r.length;
}

void KvTextParagraphItem::GetRange(int index, int& start, int& length)
{
    int i = 0;
    for (KvPosition pos = m_ranges.GetHeadPosition(); pos; ++i) {
        const Range& r = m_ranges.GetNext(pos);
        if (i == index) {
            start = r.start;
            length = r.length;
            return;
        }
    }
}

// Unlike RemoveRangeAt, this refreshes nothing, so the old underlines stay until something else
// redraws the text.
void KvTextParagraphItem::RemoveAllRanges()
{
    m_ranges.RemoveAll();
    m_rangeFlag = false;
}

void KvTextParagraphItem::RemoveRangeAt(KvPosition position)
{
    if (!position)
        return;
    const Range old = m_ranges.RemoveAt(position);
    RefreshRange(old.start, old.length);
}

void KvTextParagraphItem::RefreshRange(int start, int length)
{
    if (Frozen())
        return;
    // An odd start rounds up to the next character, as in DrawRangeUnderlines. Start 25 gives
    // character 13; after a first line of 10 that is character 3 of the second, and the line's
    // counter starts from 0 to match.
    int c = (start + 1) / 2;
    for (KvLineItem2* line = m_firstLine; line; line = line->GetNextObject()) {
        if (c < line->GetLength()) {
            int counter = 0;
            line->InvalidateRange(c, c + length, &counter);
            return;
        }
        c -= line->GetLength();
    }
}

float KvTextParagraphItem::GetNextTabPosition(float x)
{
    // The tab manager moves x itself, here the method's own copy, so the stop it returns is not
    // needed.
    m_tabs.GetNextTabPosition(x);
    return x;
}

void KvTextParagraphItem::SetTabInterval(float interval)
{
    if (interval != m_tabs.GetInterval())
        m_tabs.SetInterval(interval);
}

void KvTextParagraphItem::AddTab(float position, int kind)
{
    KvTextTab* tab = new KvTextTab;
    tab->SetPosition(position);
    tab->SetKind(kind);
    m_tabs.AddTab(tab);
}

// Aligns the lines from the first up to but not including the second. A null start means the first
// line, and a null end runs through the last.
void KvTextParagraphItem::AlignLines(IKvLineItem2* from, IKvLineItem2* to)
{
    KvLineItem2* line = from ? dynamic_cast<KvLineItem2*>(from) : m_firstLine;
    while (line && static_cast<IKvLineItem2*>(line) != to) {
        KvLineItem2* next = line->GetNextObject();
        // The argument is false just for the paragraph's last line.
        line->Align(next != nullptr);
        line = next;
    }
}
