// Putting items back into a document's lines after an edit: flowing a chain into a line and
// the lines behind it, merging two lines, and dropping lines and paragraphs left empty.
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

// Null both for a null interface and for a line of another class, so callers need only one check.
KvLineItem2* AsLine(IKvLineItem2* line)
{
    return line ? dynamic_cast<KvLineItem2*>(line) : nullptr;
}

// Appends a pending chain to the end of a line whole, handing the owner's reference to it.
void AppendWhole(KvLineItem2* line, IKvTextItem2*& pending)
{
    if (!pending)
        return;
    IKvTextItem2* last = line->GetFirstItem();
    if (!last) {
        line->SetFirstItem(pending);
    } else {
        while (last->GetNext())
            last = last->GetNext();
        last->InsertAfter(pending);
    }
    // The line's chain now holds the items, so the caller's reference goes; the null tells the
    // caller nothing is left to place.
    pending->Release();
    pending = nullptr;
}

}  // namespace

// Unlinks a line while its paragraph keeps the lines behind it. A first line needs the paragraph's
// head moved to the rest; removing the only line leaves a paragraph without lines, which
// RemoveEmptyLines then drops. Callers must not use the line afterwards.
void KvPaginatedText::RemoveLine(KvLineItem2* line)
{
    KvTextParagraphItem* paragraph = line->GetParagraphObject();
    if (paragraph && paragraph->GetFirstLine() == static_cast<IKvLineItem2*>(line)) {
        KvLineItem2* rest = line->DetachNext();
        paragraph->SetFirstLine(rest);
        if (rest)
            rest->Release();
    } else {
        line->Remove();
    }
}

void KvPaginatedText::RemoveParagraph(KvTextParagraphItem* paragraph)
{
    if (paragraph == m_firstParagraph) {
        // The counted pointer holds the next paragraph while SetFirstParagraph replaces the head
        // that leads to it.
        KvInterfacePtr<IKvTextParagraphItem> next(paragraph->GetNext(), true);
        SetFirstParagraph(next);
    } else {
        paragraph->Remove();
    }
}

// Pours the chain into the line, then into new lines added one at a time, and returns the last
// line filled. With five words and room for two per line, it adds two lines and returns the
// second. Pending comes back null: if no line can be created, the last one takes the remainder
// whatever its width.
KvLineItem2* KvPaginatedText::FillLines(KvLineItem2* line, IKvTextItem2*& pending)
{
    if (pending)
        line->FillLine(&pending);
    while (pending) {
        KvInterfacePtr<IKvLineItem2> made(CreateLine());
        KvLineItem2* fresh = AsLine(made);
        if (!fresh)
            break;
        line->InsertAfter(made);
        line = fresh;
        IKvTextItem2* before = pending;
        // A line that takes nothing would be followed by lines without end: it takes the rest.
        if (!line->FillLine(&pending) && pending == before)
            AppendWhole(line, pending);
    }
    AppendWhole(line, pending);
    return line;
}

// Pulls text up after an edit. Each line behind start offers its items to current: an emptied line
// is removed, one with a remainder is refilled and its last line becomes current. Returns the line
// where the flow stopped, or null at the end, which InsertItems uses as the limit for aligning.
KvLineItem2* KvPaginatedText::ReflowAfter(KvLineItem2* start)
{
    KvLineItem2* current = start;
    KvLineItem2* line = start->GetNextObject();
    while (line && start->GetParagraphObject()) {
        // Read before the line changes: RemoveLine may free it, and FillLines may insert new lines
        // behind it that must not be visited again.
        KvLineItem2* following = line->GetNextObject();
        IKvTextItem2* pending = line->TakeItems();
        const IKvTextItem2* offered = pending;
        if (pending)
            current->FillLine(&pending);
        if (pending && pending == offered && current != line) {
            // Nothing moved up: the line gets its items back, and the flow stops here.
            AppendWhole(line, pending);
            KvLineItem2* stop = current->GetNextObject();
            while (stop && !stop->GetFirstItem()) {
                KvLineItem2* next = stop->GetNextObject();
                RemoveLine(stop);
                stop = next;
            }
            return stop;
        }
        if (pending) {
            current = FillLines(line, pending);
        } else {
            RemoveLine(line);
        }
        line = following;
    }
    return line;
}

// The order matters: flow the items in, hook the following lines on, try the line above, pull
// later lines up, then align. Since first and line mark the range to align, a step that removes a
// line must also move them off it.
void KvPaginatedText::InsertItems(IKvLineItem2* lineInterface, IKvTextItem2* items, IKvLineItem2* followingLine)
{
    KvLineItem2* line = AsLine(lineInterface);
    if (!line)
        return;
    KvTextParagraphItem* paragraph = line->GetParagraphObject();
    KvLineItem2* first = line;
    if (items) {
        IKvTextItem2* pending = items;
        // Placing the chain uses up one reference, while the caller still releases its own.
        pending->AddRef();
        line = FillLines(line, pending);
    }
    if (KvLineItem2* following = AsLine(followingLine)) {
        if (!line->GetFirstItem()) {
            // The following lines are linked before the empty line goes, so RemoveLine finds them
            // as its rest and can make them the paragraph's head.
            line->InsertAfter(following);
            RemoveLine(line);
            first = following;
            line = nullptr;
        } else {
            line->InsertAfter(following);
        }
    }
    if (line && line->GetPreviousObject()) {
        bool breaks = false;
        for (IKvTextItem2* item = line->GetFirstItem(); item && !breaks; item = item->GetNext())
            breaks = item->HasBreakOpportunity();
        if (breaks) {
            KvLineItem2* previous = line->GetPreviousObject();
            KvLineItem2* next = line->GetNextObject();
            MergeLines(previous, line);
            // MergeLines may have removed line. If previous now leads straight to next, it did,
            // and previous takes over as the line to continue from.
            if (previous->GetNextObject() == next) {
                line = previous;
                first = previous;
            }
        }
    }
    if (line)
        line = line->GetNextObject() ? ReflowAfter(line) : nullptr;
    // AlignLines stops before its second argument, so equal ends would align nothing.
    if (first == line)
        line = first->GetNextObject();
    if (KvTextParagraphItem* owner = first->GetParagraphObject() ? first->GetParagraphObject() : paragraph)
        owner->AlignLines(first, line);
}

// Offers second's items to first and puts back what does not fit. With nothing left over, second
// is removed and the caller's pointer may be dead. The result tells only whether first changed: an
// empty second line is removed with false returned, so InsertItems checks the links instead.
bool KvPaginatedText::MergeLines(IKvLineItem2* firstInterface, IKvLineItem2* secondInterface)
{
    KvLineItem2* first = AsLine(firstInterface);
    KvLineItem2* second = AsLine(secondInterface);
    if (!first || !second)
        return false;
    IKvTextItem2* pending = second->TakeItems();
    const bool took = pending ? first->FillLine(&pending) : false;
    if (!pending)
        RemoveLine(second);
    else
        AppendWhole(second, pending);
    return took;
}

// Starts at the first line of the paragraph holding from, or at the document's first paragraph
// when from is null or has no line. With to null the sweep runs to the end; the line holding to is
// itself kept.
void KvPaginatedText::RemoveEmptyLines(IKvTextItem2* from, IKvTextItem2* to)
{
    IKvLineItem2* fromLine = from ? from->GetLine() : nullptr;
    IKvLineItem2* toLine = to ? to->GetLine() : nullptr;
    IKvTextParagraphItem* toParagraph = toLine ? toLine->GetParagraph() : nullptr;
    KvTextParagraphItem* paragraph = fromLine ? dynamic_cast<KvTextParagraphItem*>(fromLine->GetParagraph()) : m_firstParagraph;
    while (paragraph) {
        // Read ahead, because RemoveParagraph may free the paragraph that holds the link.
        KvTextParagraphItem* next = paragraph->GetNextObject();
        for (KvLineItem2* line = AsLine(paragraph->GetFirstLine()); line && line != toLine;) {
            KvLineItem2* following = line->GetNextObject();
            if (!line->GetFirstItem())
                RemoveLine(line);
            line = following;
        }
        if (!paragraph->GetFirstLine())
            RemoveParagraph(paragraph);
        if (next && static_cast<IKvTextParagraphItem*>(next) == toParagraph)
            break;
        paragraph = next;
    }
}
