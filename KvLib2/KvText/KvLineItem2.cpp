/*
 * Keeps one line of a paragraph: its chain of text items, the ascent and descent they need, its
 * measured width and its links to the neighbouring lines. New items raise the line's metrics, and
 * each change of metrics goes on to the paragraph's height as a difference, so both stay in step.
 * Changes to the lines are followed by an invalidation that walks forward through the text and
 * hands the paragraph a rectangle to redraw. The link to the next line and the one to the first
 * item hold references; those to the previous line and the paragraph do not.
 */
#include "KvText/KvLineItem2.h"

#include <algorithm>
#include <cmath>

#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

KV_DEFINE_GUID(IID_IKvLineItem2, 0x75CBD2DC, 0x7805, 0x4DA2, 0xB3, 0x30, 0x7E, 0x8B, 0xF7, 0xAF, 0xE0, 0x01);

namespace {

// Like the two casts below, gives null both for null and for an object of another class, so
// callers need only one test.
KvLineItem2* AsLine(IKvLineItem2* line)
{
    return line ? dynamic_cast<KvLineItem2*>(line) : nullptr;
}

KvTextParagraphItem* AsParagraph(IKvTextParagraphItem* paragraph)
{
    return paragraph ? dynamic_cast<KvTextParagraphItem*>(paragraph) : nullptr;
}

KvTextItem2* AsItem(IKvTextItem2* item)
{
    return item ? dynamic_cast<KvTextItem2*>(item) : nullptr;
}

}  // namespace

KvLineItem2::KvLineItem2()
    : m_ascent(0),
      m_descent(0),
      m_spacedAscent(0),
      m_spacedDescent(0),
      m_flag(false),
      m_alignOffset(0),
      m_paragraph(nullptr),
      m_previous(nullptr),
      m_next(nullptr),
      m_firstItem(nullptr),
      m_contentWidth(0),
      m_inkCorrection(0),
      m_filling(false),
      m_underlineOffset(0),
      m_underlineThickness(0),
      m_length(0)
{
}

KvLineItem2::~KvLineItem2()
{
    // The lines after this one hang on its m_next reference, so they go with it unless DetachNext
    // took them off first.
    KvReleaseChainWithoutRecursion(m_next, &KvLineItem2::m_next);
    if (m_firstItem) {
        KvTextItem2* first = m_firstItem;
        m_firstItem = nullptr;
        first->Release();
    }
}

bool KvLineItem2::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvLineItem2>(this, iid, IID_IKvLineItem2, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

IKvPaginatedText* KvLineItem2::Document() const
{
    return m_paragraph ? m_paragraph->GetDocument() : nullptr;
}

// A line without a paragraph, or whose paragraph has no document, counts as not frozen.
bool KvLineItem2::Frozen() const
{
    IKvPaginatedText* document = Document();
    return document && document->IsInvalidationFrozen();
}

void KvLineItem2::SetMetrics(const float& ascent, float descent)
{
    m_ascent = ascent;
    m_descent = descent;
    InvalidateItems(true);
}

void KvLineItem2::GetSpacedMetrics(float* ascent, float* descent)
{
    if (ascent)
        *ascent = m_spacedAscent;
    if (descent)
        *descent = m_spacedDescent;
}

void KvLineItem2::RecomputeSpacedMetrics()
{
    // Starts from the raw metrics each time, because ApplyLineSpacing changes its arguments in
    // place; starting from the spaced pair would apply the rule twice.
    m_spacedAscent = m_ascent;
    m_spacedDescent = m_descent;
    if (m_paragraph)
        m_paragraph->ApplyLineSpacing(m_spacedAscent, m_spacedDescent);
}

// Works on copies of the raw metrics and not on the stored spaced pair, so it also answers for a
// line that has not joined the paragraph yet. Callers add this figure when a line joins and
// subtract it when it leaves.
float KvLineItem2::SpacedHeightUnder(KvLineItem2* line, KvTextParagraphItem* paragraph)
{
    float a = line->m_ascent, d = line->m_descent;
    if (paragraph)
        paragraph->ApplyLineSpacing(a, d);
    return a + d;
}

void KvLineItem2::UpdateUnderline()
{
    // The thickness is about a fourteenth of the ascent, and is cut to a whole number only above
    // 1: an ascent of 10 keeps 0.71, one of 40 gives 2.86 and so 2. Thin lines therefore never
    // become 0 by rounding.
    m_underlineThickness = m_ascent * 0.0714285f;
    if (m_underlineThickness > 1.0f)
        m_underlineThickness = std::floor(m_underlineThickness);
    m_underlineOffset = m_descent * 0.5f;
}

void KvLineItem2::ApplyNewMetrics(float ascent, float descent)
{
    InvalidateItems(false);
    // What the paragraph counted for this line: its metrics under the paragraph's rule, also
    // when the line got its metrics before it joined the paragraph.
    const float oldHeight = SpacedHeightUnder(this, m_paragraph);
    m_ascent = ascent;
    m_descent = descent;
    if (m_paragraph) {
        RecomputeSpacedMetrics();
        // Only the difference is added: under a rule that leaves the metrics alone, going from 10
        // + 3 to 12 + 3 adds 2. The old height must be taken before the new metrics are stored.
        m_paragraph->AddToHeight(m_spacedAscent + m_spacedDescent - oldHeight);
    }
    UpdateUnderline();
    InvalidateItems(false);
}

void KvLineItem2::IncludeMetrics(float ascent, float descent)
{
    // Items give their descent as a negative number while the line stores it as positive, hence
    // the sign change: -4 against a stored 3 makes 4. This method only ever raises the metrics;
    // UpdateMetrics is the one that can lower them.
    const float newAscent = ascent > m_ascent ? ascent : m_ascent;
    const float newDescent = -descent > m_descent ? -descent : m_descent;
    if (newAscent == m_ascent && newDescent == m_descent)
        return;
    ApplyNewMetrics(newAscent, newDescent);
}

void KvLineItem2::UpdateMetrics()
{
    if (!m_paragraph)
        return;
    // Starting from zero lets the line shrink when a tall item has gone, and gives an empty line
    // the height 0 before spacing.
    float a = 0, d = 0;
    for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext()) {
        a = std::max(a, item->GetAscent());
        d = std::max(d, -item->GetDescent());
    }
    if (d != m_descent || a != m_ascent)
        ApplyNewMetrics(a, d);
}

// Takes no reference and leaves the paragraph's height alone; the callers that link lines add the
// height themselves. With null the spaced metrics become the raw ones.
void KvLineItem2::SetParagraph(IKvTextParagraphItem* paragraph)
{
    m_paragraph = AsParagraph(paragraph);
    RecomputeSpacedMetrics();
}

IKvTextParagraphItem* KvLineItem2::GetParagraph()
{
    return m_paragraph;
}

IKvLineItem2* KvLineItem2::GetNext()
{
    return m_next;
}

IKvLineItem2* KvLineItem2::GetPrevious()
{
    return m_previous;
}

IKvTextItem2* KvLineItem2::GetFirstItem()
{
    return m_firstItem;
}

IKvLineItem2* KvLineItem2::GetNextLine()
{
    if (m_next)
        return m_next;
    // Paragraphs that have no lines yet are passed over, so null means that no line follows in any
    // later paragraph.
    for (IKvTextParagraphItem* p = m_paragraph ? m_paragraph->GetNext() : nullptr; p; p = p->GetNext())
        if (IKvLineItem2* first = p->GetFirstLine())
            return first;
    return nullptr;
}

IKvLineItem2* KvLineItem2::GetPreviousLine()
{
    if (m_previous)
        return m_previous;
    for (IKvTextParagraphItem* p = m_paragraph ? m_paragraph->GetPrevious() : nullptr; p; p = p->GetPrevious()) {
        IKvLineItem2* line = p->GetFirstLine();
        if (!line)
            continue;
        while (line->GetNext())
            line = line->GetNext();
        return line;
    }
    return nullptr;
}

void KvLineItem2::SetFirstItem(IKvTextItem2* chain)
{
    if (m_firstItem) {
        // The old items are invalidated while the line still holds them; once its reference is
        // released they may be gone.
        for (IKvTextItem2* item = m_firstItem; item; item = item->GetNext())
            item->InvalidateFrom(0);
        KvTextItem2* old = m_firstItem;
        m_firstItem = nullptr;
        old->Release();
    }
    m_firstItem = AsItem(chain);
    if (!m_firstItem) {
        m_contentWidth = 0;
        m_inkCorrection = 0;
        UpdateMetrics();
        return;
    }
    m_firstItem->AddRef();
    float ascent = 0, descent = 0;
    for (IKvTextItem2* item = m_firstItem; item; item = item->GetNext()) {
        item->SetLine(this);
        ascent = std::max(ascent, item->GetAscent());
        descent = std::min(descent, item->GetDescent());
        item->InvalidateFrom(0);
    }
    // The descent gathered above is zero or negative, as IncludeMetrics expects. A chain lower
    // than the one before leaves the line at its earlier height until UpdateMetrics runs.
    IncludeMetrics(ascent, descent);
    MeasureWidth();
    if (m_paragraph)
        if (IKvTextItem2* bullet = m_paragraph->GetBullet())
            bullet->Invalidate();
}

// The width ends where the last item's extent ends. With a first item of advance 50 and two
// trailing spaces of 5, and a last one of advance 30 and extent 28, the sum is 90, the correction
// 2 and the content width 88. The last item's own trailing spaces are left out. While m_filling is
// set, both values stay as they are.
void KvLineItem2::MeasureWidth()
{
    if (m_filling)
        return;
    m_contentWidth = 0;
    m_inkCorrection = 0;
    for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext()) {
        item->Measure();
        m_contentWidth += item->GetNominalAdvance();
        if (!item->GetNext()) {
            m_inkCorrection = item->GetNominalAdvance() - item->GetNominalExtent();
        } else {
            m_contentWidth += (float)item->GetTrailingSpaceCount() * item->GetNominalSpaceWidth();
            if (item->HasEndTab()) {
                // The tab runs from here to its stop: its advance may be stale when the items
                // before it changed since the line was filled.
                if (KvTextItem2* tabItem = AsItem(item))
                    UpdateTabAdvance(m_contentWidth, tabItem, AsItem(item->GetNext()), nullptr);
                m_contentWidth += item->GetTabWidth();
            }
        }
    }
    m_contentWidth -= m_inkCorrection;
}

float KvLineItem2::GetFullWidth()
{
    // Adding the correction back counts the last item by its advance again, and its trailing
    // spaces now count too.
    float width = m_contentWidth + m_inkCorrection;
    IKvTextItem2* last = GetFirstItem();
    while (last && last->GetNext())
        last = last->GetNext();
    if (last)
        width += (float)last->GetTrailingSpaceCount() * last->GetSpaceWidth();
    return width;
}

float KvLineItem2::GetWidth(bool withTabs)
{
    float x = m_alignOffset;
    // The bullet takes up room only in the paragraph's first line, the one without a previous
    // line.
    if (!m_previous && m_paragraph)
        if (IKvTextItem2* bullet = m_paragraph->GetBullet()) {
            bullet->Measure();
            x += bullet->GetWidth();
        }
    for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext()) {
        item->Measure();
        const float spaces = (float)item->GetTrailingSpaceCount() * item->GetNominalSpaceWidth();
        if (!withTabs) {
            // Without tabs, the last item counts by its extent and its trailing spaces are
            // dropped. With tabs, any item that has neither trailing spaces nor a tab counts by
            // its extent, wherever it stands.
            x += item->GetNext() ? item->GetNominalAdvance() + spaces : item->GetNominalExtent();
        } else if (item->GetTrailingSpaceCount() == 0 && !item->HasEndTab()) {
            x += item->GetNominalExtent();
        } else {
            x += item->GetNominalAdvance() + spaces + (item->HasEndTab() ? item->GetTabWidth() : 0.0f);
        }
    }
    return x;
}

float KvLineItem2::GetLeft()
{
    if (!m_paragraph)
        return m_alignOffset;
    const int indent = m_previous ? m_paragraph->GetOtherLinesIndent() : m_paragraph->GetFirstLineIndent();
    return m_alignOffset + (float)(indent + m_paragraph->GetLeftMargin());
}

int KvLineItem2::GetRequiredWidth()
{
    IKvPaginatedText* document = Document();
    if (!document)
        return (int)(GetLeft() + GetWidth(true) + 1.0f);
    // With alignment 0 the line needs its own width plus the margins; any other alignment asks for
    // the whole layout width. The added 1 keeps the cast from cutting a fraction off: 99.3 becomes
    // 100. A document implies a paragraph, so m_paragraph is not null here.
    if (m_paragraph->GetAlignment() == 0)
        return (int)(GetLeft() + GetWidth(true) + (float)document->GetHorizontalMargins() + 1.0f);
    return (int)document->GetLayoutWidth();
}

KvLineItem2* KvLineItem2::DetachNext()
{
    // The reference held by m_next passes to the caller. The detached lines keep their paragraph,
    // and its height still counts them.
    KvLineItem2* next = m_next;
    if (next) {
        m_next = nullptr;
        next->m_previous = nullptr;
    }
    return next;
}

KvTextItem2* KvLineItem2::TakeItems()
{
    KvTextItem2* head = m_firstItem;
    if (!head)
        return nullptr;
    // This reference keeps the chain alive while SetFirstItem drops the line's own, and it then
    // belongs to the caller. Emptying the line also lowers its metrics, and with them the
    // paragraph's height.
    head->AddRef();
    SetFirstItem(nullptr);
    for (IKvTextItem2* item = head; item; item = item->GetNext())
        item->SetLine(nullptr);
    return head;
}

void KvLineItem2::InsertBefore(IKvLineItem2* lineInterface)
{
    KvLineItem2* line = AsLine(lineInterface);
    if (!line)
        return;
    // The new link in front of this line needs a reference on it. A previous line gives up its
    // own and takes one on the inserted line instead; in front of the paragraph's first line the
    // paragraph keeps its reference until the caller hands it the new first line.
    if (m_previous || !m_paragraph)
        line->AddRef();
    else
        AddRef();
    KvTextParagraphItem* paragraph = m_paragraph;
    line->SetParagraph(paragraph);
    if (paragraph)
        paragraph->AddToHeight(SpacedHeightUnder(line, paragraph));
    KvLineItem2* oldPrevious = m_previous;
    m_previous = line;
    line->m_next = this;
    KvLineItem2* first = line;
    // The lines linked in front of the given one come along, so the caller passes the last of a
    // run: inserting X-Y before this line by passing Y gives previous, X, Y, this.
    while (first->m_previous) {
        first = first->m_previous;
        first->SetParagraph(paragraph);
        if (paragraph)
            paragraph->AddToHeight(SpacedHeightUnder(first, paragraph));
    }
    first->m_previous = oldPrevious;
    if (oldPrevious)
        oldPrevious->m_next = first;
    line->InvalidateItems(false);
}

void KvLineItem2::InsertAfter(IKvLineItem2* lineInterface)
{
    KvLineItem2* line = AsLine(lineInterface);
    if (!line)
        return;
    line->AddRef();
    KvTextParagraphItem* paragraph = m_paragraph;
    line->SetParagraph(paragraph);
    if (paragraph)
        paragraph->AddToHeight(SpacedHeightUnder(line, paragraph));
    KvLineItem2* oldNext = m_next;
    m_next = line;
    line->m_previous = this;
    KvLineItem2* last = line;
    // Here the caller passes the first line of the run, and the lines after it come along, each
    // joining the paragraph and adding its height.
    while (last->m_next) {
        last = last->m_next;
        last->SetParagraph(paragraph);
        if (paragraph)
            paragraph->AddToHeight(SpacedHeightUnder(last, paragraph));
    }
    // The old next line's reference passes from this line's link to the last inserted one.
    last->m_next = oldNext;
    if (oldNext)
        oldNext->m_previous = last;
    line->InvalidateItems(false);
}

void KvLineItem2::Remove()
{
    // Must come before the links and the paragraph are cleared, since a line without a paragraph
    // invalidates nothing.
    InvalidateItems(false);
    if (m_paragraph)
        m_paragraph->AddToHeight(-SpacedHeightUnder(this, m_paragraph));
    if (m_previous)
        m_previous->m_next = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    m_next = nullptr;
    m_previous = nullptr;
    m_paragraph = nullptr;
    // Gives up the reference by which the line was linked. It may destroy the line, so nothing may
    // touch a member after it.
    Release();
}

void KvLineItem2::MoveToParagraph(IKvTextParagraphItem* paragraphInterface)
{
    KvTextParagraphItem* paragraph = AsParagraph(paragraphInterface);
    // Invalidates where the lines were; the call at the end does the same where they have arrived.
    // This line and all after it move, and each one's height is taken off under the old
    // paragraph's spacing rule and added under the new one's.
    InvalidateItems(false);
    if (m_previous) {
        m_previous->m_next = nullptr;
        m_previous = nullptr;
    }
    for (KvLineItem2* line = this; line; line = line->m_next) {
        if (line->m_paragraph)
            line->m_paragraph->AddToHeight(-SpacedHeightUnder(line, line->m_paragraph));
        line->SetParagraph(paragraph);
        if (paragraph)
            paragraph->AddToHeight(SpacedHeightUnder(line, paragraph));
    }
    InvalidateItems(false);
}

// With layout set the items are invalidated, otherwise only their rendered form is cleared. The
// pass runs on into the following paragraphs, because a change of height here shifts what stands
// below.
void KvLineItem2::InvalidateItems(bool layout)
{
    if (!m_paragraph || Frozen())
        return;
    auto touch = [layout](IKvTextItem2* item) {
        if (layout)
            item->Invalidate();
        else
            item->ClearRendered();
    };
    if (!m_previous)
        if (IKvTextItem2* bullet = m_paragraph->GetBullet())
            touch(bullet);
    IKvLineItem2* line = this;
    while (line && !line->GetFirstItem())
        line = line->GetNextLine();
    // Skipping empty lines may have led into a later paragraph, so the walk follows the paragraph
    // of the line it found and not m_paragraph.
    KvTextParagraphItem* paragraph = line ? AsLine(line)->m_paragraph : nullptr;
    while (line) {
        IKvTextItem2* item = line->GetFirstItem();
        if (!item)
            break;
        for (; item; item = item->GetNext())
            touch(item);
        IKvLineItem2* next = line->GetNext();
        if (!next) {
            IKvTextParagraphItem* nextParagraph = paragraph ? paragraph->GetNext() : nullptr;
            next = nextParagraph ? nextParagraph->GetFirstLine() : nullptr;
            if (next) {
                paragraph = AsParagraph(nextParagraph);
                if (IKvTextItem2* bullet = nextParagraph->GetBullet())
                    touch(bullet);
            }
        }
        line = next;
    }
    InvalidateArea();
}

void KvLineItem2::InvalidateArea()
{
    if (!m_paragraph || Frozen())
        return;
    KvFloatRect rect;
    // The rectangle is in the paragraph's coordinates and reaches from this line's top to the
    // paragraph's end: for the second of three lines of height 15 it runs from 15 to 45.
    for (KvLineItem2* line = m_previous; line; line = line->m_previous)
        rect.top += line->m_spacedAscent + line->m_spacedDescent;
    rect.bottom = rect.top + m_spacedAscent + m_spacedDescent;
    for (KvLineItem2* line = m_next; line; line = line->m_next)
        rect.bottom += line->m_spacedAscent + line->m_spacedDescent;
    KvLineItem2* first = this;
    while (first->m_previous)
        first = first->m_previous;
    for (KvLineItem2* line = first; line; line = line->m_next) {
        float width = line->GetWidth(false);
        if (line == this) {
            KvFloatRect own;
            // The line's own pending area may reach further right than its text does now. It is
            // merged into the paragraph's area and cleared here.
            if (GetInvalidRect(&own)) {
                width = std::max(width, own.right);
                ClearInvalidRect();
            }
        }
        rect.right = std::max(rect.right, line->GetLeft() + width);
    }
    static_cast<KvInvalidRect*>(m_paragraph)->AddRect(rect);
    // Each following paragraph is told in turn, as its position depends on the height of this one.
    if (IKvTextParagraphItem* next = m_paragraph->GetNext())
        next->InvalidateArea();
}

// The counter holds the characters before this line on entry and grows by each item's length. For
// a line starting at 10 with two items of 5, the range 12 to 17 starts at offset 2 of the first
// item and ends at offset 2 of the second. True means that the range goes on past this line.
bool KvLineItem2::InvalidateRange(int from, int to, int* counter)
{
    bool haveStart = false, haveEnd = false;
    float start = 0, end = 0, x = 0;
    if (from <= *counter) {
        start = 0;
        haveStart = true;
    }
    for (IKvTextItem2* item = GetFirstItem(); item; item = item->GetNext()) {
        const int n = item->GetLength();
        *counter += n;
        bool measured = false;
        if (!haveStart && from < *counter) {
            item->UpdateTransform(true);
            item->Measure();
            measured = true;
            start = x + item->GetCharacterOffset(from - (*counter - n));
            haveStart = true;
        }
        if (to <= *counter) {
            if (!measured) {
                item->UpdateTransform(true);
                item->Measure();
            }
            end = x + item->GetCharacterOffset(to - (*counter - n));
            haveEnd = true;
            break;
        }
        x += item->GetWidth();
    }
    if (haveStart) {
        if (!haveEnd)
            end = x;
        // Top and bottom are 0 because GetBounds adds the line's position and height later; the
        // half unit on each side widens the area slightly.
        AddRect(KvFloatRect(start - 0.5f, 0, end + 0.5f, 0));
    }
    return *counter < to;
}

bool KvLineItem2::GetBounds(float x, float* y, KvFloatRect* rect, const KvFloatRect* clip)
{
    const float bottom = *y + m_spacedAscent + m_spacedDescent;
    bool result = false;
    KvFloatRect own;
    if (GetInvalidRect(&own)) {
        // Moves the area from the line's coordinates to the caller's. With y at 100 and a spaced
        // height of 15, a stored 0 to 0 becomes 100 to 116.
        own.left += x;
        own.right += x;
        own.top += *y;
        own.bottom += bottom + 1.0f;
        // Tight spacing can make the spaced descent smaller than the real one; the difference
        // keeps descenders inside the area.
        if (m_descent > m_spacedDescent)
            own.bottom += m_descent - m_spacedDescent;
        *rect = own;
        IKvPaginatedText* document = Document();
        const bool partial = document && document->GetDrawPartialLines();
        // Unless partial lines are drawn, the area must fit the clip's height entirely, with a
        // small tolerance at the top. Without a clip the result stays false, though the rectangle
        // is filled in.
        if (clip && (partial || (rect->bottom <= clip->bottom && clip->top <= rect->top + 0.001f))) {
            result = true;
            rect->left = std::max(rect->left, clip->left);
            rect->top = std::max(rect->top, clip->top);
            rect->right = std::min(rect->right, clip->right);
            rect->bottom = std::min(rect->bottom, clip->bottom);
        }
    }
    *y = bottom;
    // This also runs when the line has no invalid area, so the caller's rectangle must hold values
    // on entry.
    if (m_paragraph) {
        if (!m_next)
            rect->bottom += m_paragraph->GetSpaceAfter();
        else if (!m_previous && !m_paragraph->GetPrevious())
            rect->top -= m_paragraph->GetSpaceBefore();
    }
    return result;
}
