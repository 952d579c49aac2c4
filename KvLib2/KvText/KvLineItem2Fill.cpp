// Filling a line from a paragraph's pending items, sizing the gaps its tabs leave, and aligning
// it. Widths here are the items' layout widths (without the horizontal scale and spacing that
// alignment itself sets), so that aligning a line never changes where it breaks.
#include <cmath>

#include "KvText/KvGraphicalBulletItem.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

// Accepts null, so chain walks can pass the end of a chain straight through.
KvTextItem2* AsItem(IKvTextItem2* item)
{
    return item ? dynamic_cast<KvTextItem2*>(item) : nullptr;
}

KvTextItem2* NextOf(KvTextItem2* item)
{
    return item ? AsItem(item->GetNext()) : nullptr;
}

// The query serves only as a type test, so the reference it yields is given back at once.
bool IsVariable(KvTextItem2* item)
{
    IKvVariableItem* variable = nullptr;
    if (!item->QueryInterface(IID_IKvVariableItem, reinterpret_cast<void**>(&variable)))
        return false;
    variable->Release();
    return true;
}

// The two marker values are compared exactly, so a width has to be tested before anything is added
// to it.
bool NoWidthLimit(float available)
{
    return available == -1.0f || available == -2.0f;
}

}  // namespace

// The item passed in is itself a candidate. Null means that no item up to the start of the chain
// offers a break.
IKvTextItem2* KvLineItem2::FindBreakItem(IKvTextItem2* item)
{
    for (; item; item = item->GetPrevious())
        if (item->HasBreakOpportunity())
            return item;
    return nullptr;
}

// After a merge the item's text lives in last and the item itself is not linked into the line.
// Callers must go on with the item returned and keep their own reference on the one passed in.
KvTextItem2* KvLineItem2::AppendItem(KvTextItem2* item, KvTextItem2* last)
{
    if (!last) {
        SetFirstItem(item);
        return m_firstItem;
    }
    if (last->Merge(item))
        return last;
    last->InsertAfter(item);
    return item;
}

// The head is a clone whose reference the caller must release; the item passed in keeps the rest
// of the text. Neither *x nor *available is changed here.
KvTextItem2* KvLineItem2::SplitOff(KvTextItem2* item, float* x, float* available, bool wordsOnly)
{
    const float remaining = *available - *x;
    if (*x != 0.0f && remaining <= 0.0f)
        return nullptr;
    // The index is that of the head's last character: 4 gives a head of five characters. On an
    // empty line, -1 is raised to 0 when any character will do, so a line narrower than one
    // character still takes one and the filling makes progress.
    int index = item->FindBreak(remaining, wordsOnly);
    if (!wordsOnly && *x == 0.0f && index == -1)
        index = 0;
    if (index < 0)
        return nullptr;
    KvTextItem2* head = AsItem(item->Clone(true));
    // The clone comes before RemoveFirst, so a failed clone leaves the item's text whole.
    if (!head)
        return nullptr;
    head->Truncate(index + 1, false);
    head->Measure();
    item->RemoveFirst(index + 1);
    return head;
}

// FindNextTab moves p from x to the stop, and the gap is the distance between them. From x = 130
// to a stop at 200 the gap is 70; with 40 of text behind the tab, a centre stop leaves 50 and a
// right stop 30.
void KvLineItem2::UpdateTabAdvance(float x, KvTextItem2* tabItem, KvTextItem2* following, KvTextItem2* pending)
{
    float p = x;
    KvTextTab* stop = m_paragraph ? m_paragraph->FindNextTab(&p) : nullptr;
    float gap = p - x;
    if (stop && (stop->GetKind() == KvTextTab::KindRight || stop->GetKind() == KvTextTab::KindCentre)) {
        float w = 0;
        // The text behind the tab may begin on the line and go on among the items still pending.
        // The walk crosses over once, and clearing pending keeps it from starting that chain
        // again.
        if (!following) {
            following = pending;
            pending = nullptr;
        }
        // The text measured runs to the next item that ends in a tab, or to the last item there
        // is. That final item counts by its text width only.
        while (following && !following->HasEndTab() && (following->GetNext() || pending)) {
            following->Measure();
            w += following->GetWidth();
            following = NextOf(following);
            if (!following) {
                following = pending;
                pending = nullptr;
            }
        }
        if (following) {
            following->Measure();
            w += following->GetTextWidth();
        }
        if (stop->GetKind() == KvTextTab::KindCentre)
            w = w / 2.0f;
        gap -= w;
        // Text too wide for its stop must not close up against the text before the tab, so one
        // space is kept. A tab item at the front of the line has no such minimum.
        const float least = tabItem->GetPrevious() ? tabItem->GetNominalSpaceWidth() : 0.0f;
        if (gap < least)
            gap = least;
    }
    // A gap that is not positive leaves the tab's width as it was, and an unchanged one spares the
    // items behind it from being rendered again.
    if (gap > 0 && gap != tabItem->GetTabWidth()) {
        tabItem->SetTabWidth(gap);
        tabItem->ClearRendered();
        for (IKvTextItem2* item = tabItem->GetNext(); item && !item->HasEndTab(); item = item->GetNext())
            item->ClearRendered();
    }
}

// Moves items from the front of the pending chain to the end of the line until one does not fit.
// *pendingChain receives what is left for the next line, and the result tells whether any item
// moved. The line may already hold items; filling then goes on behind them.
bool KvLineItem2::FillLine(IKvTextItem2** pendingChain)
{
    if (!m_paragraph || !pendingChain)
        return false;
    m_filling = true;
    float available = m_paragraph->GetAvailableWidth(this, false);
    m_length = 0;
    KvTextItem2* pending = AsItem(*pendingChain);

    float x = 0;
    KvTextItem2* last = nullptr;
    // This walk counts the length afresh and sizes the tabs again, since the text behind them may
    // have changed. Its x serves only to place those tabs.
    for (KvTextItem2* item = m_firstItem; item; item = NextOf(item)) {
        m_length += item->GetLength();
        // The item's width includes its tab, so the tab's start is found by taking it off: an item
        // 90 wide with a tab of 30, starting at 0, has its tab at 60.
        if (item->HasEndTab())
            UpdateTabAdvance(x + item->GetWidth() - item->GetTabWidth(), item, NextOf(item), pending);
        x += item->GetNext() ? item->GetWidth() : item->GetTextWidth();
        last = item;
    }
    // The stored width ends at the ink of the last item, so what the previous fill took off comes
    // back before more is added. A content width of 97, a correction of 3 and two trailing spaces
    // of 4 resume at 108.
    x = m_contentWidth + m_inkCorrection;
    if (last && last->GetLength() != 0) {
        x += (float)last->GetTrailingSpaceCount() * last->GetNominalSpaceWidth();
        if (last->HasEndTab()) {
            UpdateTabAdvance(x, last, NextOf(last), pending);
            x += last->GetTabWidth();
        }
    }
    bool changed = false;

    // Places a pending item whole: it leaves the pending chain for the line.
    auto place = [&](KvTextItem2* item, bool keepEmpty) {
        // The reference keeps the item alive between leaving one chain and joining the other.
        // Empty items are dropped on the way unless they open the line, are variable items or the
        // caller asks to keep them.
        item->AddRef();
        item->Remove();
        if (!last || item->GetLength() != 0 || keepEmpty || IsVariable(item)) {
            last = AppendItem(item, last);
            m_length += item->GetLength();
        }
        item->Release();
        changed = true;
    };
    auto appendHead = [&](KvTextItem2* head) {
        // Length and advance are read before AppendItem, which may merge the head into the last
        // item. The release gives up the reference that came with the clone.
        const int length = head->GetLength();
        const float advance = head->GetNominalAdvance() + (float)head->GetTrailingSpaceCount() * head->GetNominalSpaceWidth();
        last = AppendItem(head, last);
        m_length += length;
        x += advance;
        head->Release();
        changed = true;
    };

    // Without a width limit the whole chain goes on this line, empty items included.
    if (NoWidthLimit(available)) {
        while (pending) {
            KvTextItem2* next = NextOf(pending);
            pending->Measure();
            x += pending->GetNominalAdvance() + (float)pending->GetTrailingSpaceCount() * pending->GetNominalSpaceWidth();
            if (pending->HasEndTab()) {
                UpdateTabAdvance(x, pending, next, nullptr);
                x += pending->GetTabWidth();
            }
            place(pending, true);
            pending = next;
        }
    } else {
        while (pending) {
            // The successor is read first because placing the item unlinks it from the chain.
            KvTextItem2* next = NextOf(pending);
            pending->Measure();
            // A graphical bullet takes the width its picture needs beside the item that opens
            // the line, not the width it had before it knew that item.
            if (!m_firstItem && !m_previous)
                if (auto* bullet = dynamic_cast<KvGraphicalBulletItem*>(m_paragraph->GetBullet())) {
                    // Only the difference is applied: if the bullet was 30 wide and FitPicture
                    // leaves 20 in width, the line gains 10.
                    LONG width = bullet->GetBulletWidth();
                    bullet->FitPicture(pending, nullptr, &width);
                    available += bullet->GetWidth() - (float)width;
                }
            // This advance leaves out trailing spaces, so they may hang past the width. With 100
            // available and x at 60, an item of 40 plus 8 of spaces fits and moves x to 108; the
            // next item with text and a width then overflows.
            const float w = pending->GetNominalAdvance();
            const bool overflows = w != 0.0f && (pending->GetText() || pending->HasEndTab()) && x + w > available;
            if (!overflows) {
                x += w + (float)pending->GetTrailingSpaceCount() * pending->GetNominalSpaceWidth();
                if (pending->HasEndTab()) {
                    UpdateTabAdvance(x, pending, next, nullptr);
                    x += pending->GetTabWidth();
                }
                place(pending, false);
                pending = next;
                continue;
            }
            // The line is full: split the overflowing item, or give back the words after the
            // last place where the line may break.
            if (KvTextItem2* head = SplitOff(pending, &x, &available, true)) {
                appendHead(head);
                break;
            }
            KvTextItem2* breakItem = AsItem(FindBreakItem(last));
            // No item placed so far offers a break, as with a word longer than the line, so the
            // split may fall inside a word.
            if (!breakItem) {
                if (KvTextItem2* head = SplitOff(pending, &x, &available, false))
                    appendHead(head);
                // A split can use up the whole item; its empty remainder must not open the next
                // line.
                if (pending->GetLength() == 0) {
                    pending->Remove();
                    pending = next;
                }
                break;
            }
            KvTextItem2* front = pending;
            // Items go back from the end, each in front of the one moved before it, which keeps
            // their order. With A B C on the line, a break in A and D pending, the chain becomes B
            // C D.
            while (last != breakItem) {
                KvTextItem2* previous = AsItem(last->GetPrevious());
                x -= last->GetLayoutAdvance();
                last->AddRef();
                m_length -= last->GetLength();
                last->Remove();
                front->InsertBefore(last);
                last->Release();
                front = last;
                changed = true;
                last = previous;
            }
            // An item that ends in spaces or a tab can be broken at its end, so it stays on the
            // line whole.
            if (breakItem->GetTrailingSpaceCount() == 0 && !breakItem->HasEndTab()) {
                // The break lies inside the item's text: its words past the width go back too.
                KvTextItem2* previous = AsItem(breakItem->GetPrevious());
                breakItem->AddRef();
                x -= breakItem->GetLayoutAdvance();
                m_length -= breakItem->GetLength();
                // The break item is the last one left on the line here, so when it is also the
                // first the line becomes empty and the item's link to it is cleared by hand.
                if (breakItem == m_firstItem) {
                    SetFirstItem(nullptr);
                    breakItem->SetLine(nullptr);
                } else {
                    breakItem->Remove();
                }
                front->InsertBefore(breakItem);
                breakItem->Release();
                last = previous;
                // x is back at the item's start, so the words that fit return to the line as a new
                // head. If none fit, the whole item waits for the next line.
                if (KvTextItem2* head = SplitOff(breakItem, &x, &available, true))
                    appendHead(head);
                front = breakItem;
                changed = true;
            }
            pending = front;
            break;
        }
    }

    // The content width ends at the ink of the last item with any length. From x = 108, a
    // correction of 3 and two trailing spaces of 4 leave 97. The correction is kept in its field
    // so a later fill can add it back.
    KvTextItem2* trimmed = nullptr;
    for (KvTextItem2* item = m_firstItem; item; item = NextOf(item))
        if (item->GetLength() != 0)
            trimmed = item;
    if (trimmed) {
        m_inkCorrection = trimmed->GetNominalAdvance() - trimmed->GetNominalExtent();
        x -= m_inkCorrection;
        x -= (float)trimmed->GetTrailingSpaceCount() * trimmed->GetNominalSpaceWidth();
        if (trimmed->HasEndTab())
            x -= trimmed->GetTabWidth();
    }
    m_filling = false;
    SetContentWidth(x);
    *pendingChain = pending;
    return changed;
}

// Shifts or stretches the line within the width available, using the content width FillLine
// stored. Alignment values above 3 need justify and otherwise become 0. The paragraph is told to
// repaint only if something changed.
void KvLineItem2::Align(bool justify)
{
    if (!m_paragraph)
        return;
    const float available = m_paragraph->GetAvailableWidth(this, true);
    float width = GetContentWidth();
    LONG a = m_paragraph->GetAlignment();
    if (!justify && a > 3)
        a = 0;
    bool changed = false;
    // A shifted line goes back to plain spacing and scale, which removes what an earlier
    // stretching alignment left on its items.
    auto resetAll = [this]() {
        for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext()) {
            item->SetLetterSpacing(0);
            item->SetWordSpacing(0);
            item->SetHorizontalScale(1.0f);
            item->ClearRendered();
        }
    };
    KvTextItem2* last = m_firstItem;
    while (last && NextOf(last))
        last = NextOf(last);

    switch (a) {
    case KvTextParagraphItem::AlignRight: {
        if (last)
            width += (float)last->GetBoxWidth() - last->GetNominalTextWidth();
        // With 400 available and a width of 310 the line moves right by 90. An offset equal to the
        // stored one leaves the items untouched.
        const float offset = available - width;
        if (offset != m_alignOffset) {
            resetAll();
            m_alignOffset = offset;
            changed = true;
        }
        break;
    }
    case KvTextParagraphItem::AlignCentre: {
        const float offset = (available - width) * 0.5f;
        if (offset != m_alignOffset) {
            resetAll();
            m_alignOffset = offset;
            changed = true;
        }
        break;
    }
    case KvTextParagraphItem::AlignScale: {
        // A width of 320 in 400 gives a factor of 1.25. A line of zero width keeps 1, which avoids
        // the division.
        const float factor = width != 0.0f ? available / width : 1.0f;
        for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext())
            if (item->SetHorizontalScale(factor)) {
                item->SetLetterSpacing(0);
                item->SetWordSpacing(0);
                changed = true;
            }
        m_alignOffset = 0;
        break;
    }
    case KvTextParagraphItem::AlignSpread:
    case KvTextParagraphItem::AlignSpreadSpaces: {
        const float free = available - width;
        int n = 0;
        for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext())
            n += a == KvTextParagraphItem::AlignSpread ? item->GetLength() : item->GetSpaceCount();
        // Spaces at the line's end take no share. Ten characters with one trailing space leave
        // nine, so eight gaps between letters; four spaces with one trailing leave three gaps
        // between words.
        if (last)
            n -= last->GetTrailingSpaceCount();
        const int gaps = a == KvTextParagraphItem::AlignSpread ? n - 1 : n;
        // A line of one character, or without a space between words, has nowhere to spread to:
        // it keeps plain spacing.
        if (gaps <= 0) {
            if (m_alignOffset != 0.0f) {
                resetAll();
                m_alignOffset = 0;
                changed = true;
            }
            break;
        }
        // With 40 free and eight gaps each gets 5. A line wider than the available width gives a
        // negative share and is drawn closer together.
        const float share = free / (float)gaps;
        for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext()) {
            // The setters report whether the value changed. Only then are the other kind of
            // spacing and the scale reset, so aligning an already spread line again causes no
            // repaint.
            const bool set = a == KvTextParagraphItem::AlignSpread ? item->SetLetterSpacing(share)
                                                                   : item->SetWordSpacing(share);
            if (set) {
                if (a == KvTextParagraphItem::AlignSpread)
                    item->SetWordSpacing(0);
                else
                    item->SetLetterSpacing(0);
                item->SetHorizontalScale(1.0f);
                m_alignOffset = 0;
                changed = true;
            }
        }
        break;
    }
    default:
        // A paragraph's last line is reset on each call, even when its offset is already 0.
        if (m_alignOffset != 0.0f || !m_next) {
            resetAll();
            m_alignOffset = 0;
            changed = true;
        }
        break;
    }
    if (changed) {
        // The area is relative to the paragraph's top, so the heights of the lines before this one
        // are added up. Three lines of 16 above put a line of 16 at 48 to 64, across the full
        // available width.
        float top = 0;
        for (KvLineItem2* line = m_previous; line; line = line->m_previous)
            top += SpacedHeightUnder(line, m_paragraph);
        static_cast<KvInvalidRect*>(m_paragraph)->AddRect(
            KvFloatRect(0, top, available, top + SpacedHeightUnder(this, m_paragraph)));
    }
}
