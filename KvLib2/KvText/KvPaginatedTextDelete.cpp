// Deleting characters from a document: across items, lines and paragraph breaks, or splitting
// a line at a character. What follows the edit point is handed to the caller as a detached
// chain and detached lines, which InsertItems flows back.
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

namespace {

KvTextItem2* AsRun(IKvTextItem2* item)
{
    return KvChainObject<KvTextItem2>(item);
}

KvLineItem2* LineOf(IKvTextItem2* item)
{
    return item ? KvChainObject<KvLineItem2>(item->GetLine()) : nullptr;
}

LONG VariableIdOf(IKvTextItem2* item, bool* isVariable)
{
    IKvVariableItem* variable = nullptr;
    *isVariable = item && item->QueryInterface(IID_IKvVariableItem, reinterpret_cast<void**>(&variable)) && variable;
    if (!*isVariable)
        return 0;
    const LONG id = variable->GetVariable();
    variable->Release();
    return id;
}

// Cuts the runs behind an item off its line; the caller receives the reference the link held.
KvTextItem2* CutAfter(KvTextItem2* item)
{
    KvTextItem2* next = AsRun(item->GetNext());
    if (next)
        next->MoveToLine(nullptr);
    return next;
}

// Puts a detached chain behind the caller's chain (or makes it the chain); both references the
// caller held end with the chain's head.
void Append(IKvTextItem2*& chain, KvTextItem2* tail)
{
    if (!tail)
        return;
    if (!chain) {
        chain = tail;
        return;
    }
    IKvTextItem2* last = chain;
    while (last->GetNext())
        last = last->GetNext();
    last->InsertAfter(tail);
    tail->Release();
}

}  // namespace

KvLineItem2* KvPaginatedText::DetachFollowingLines(KvLineItem2* line)
{
    KvLineItem2* following = line->GetNextObject();
    if (following)
        following->MoveToParagraph(nullptr);
    return following;
}

bool KvPaginatedText::RemoveEmptiedItem(KvTextItem2* item)
{
    if (!item || item->GetLength() != 0)
        return false;
    KvLineItem2* line = LineOf(item);
    if (!line)
        return false;
    KvTextParagraphItem* paragraph = line->GetParagraphObject();
    const bool firstOfLine = line->GetFirstItem() == static_cast<IKvTextItem2*>(item);
    bool variable = false, previousVariable = false;
    const LONG id = VariableIdOf(item, &variable);
    if (variable) {
        // An empty variable stays unless the one before it holds the same variable.
        const LONG before = VariableIdOf(item->GetPreviousInFlow(), &previousVariable);
        if (!previousVariable || before != id)
            return false;
    } else if (firstOfLine && (!paragraph || paragraph->GetFirstLine() == static_cast<IKvLineItem2*>(line))) {
        return false;
    }
    if (!firstOfLine) {
        item->Remove();
        line->UpdateMetrics();
        return true;
    }
    if (KvTextItem2* next = CutAfter(item)) {
        line->SetFirstItem(next);
        next->Release();
        line->UpdateMetrics();
        return true;
    }
    line->SetFirstItem(nullptr);
    const bool onlyLine = paragraph && paragraph->GetFirstLine() == static_cast<IKvLineItem2*>(line) &&
                          !line->GetNextObject();
    RemoveLine(line);
    if (onlyLine)
        RemoveParagraph(paragraph);
    return true;
}

IKvTextItem2* KvPaginatedText::DeleteText(IKvLineItem2** out, IKvTextItem2* itemInterface, int offset, int count)
{
    if (out)
        *out = nullptr;
    KvTextItem2* it = AsRun(itemInterface);
    KvLineItem2* line = LineOf(it);
    if (!it || !line)
        return nullptr;
    KvTextParagraphItem* paragraph = line->GetParagraphObject();
    KvTextItem2* next = AsRun(it->GetNextInFlow());
    IKvTextItem2* result = nullptr;
    // Without a place for them the following lines stay where they are.
    auto handOutFollowing = [&](KvLineItem2* edited) {
        if (out)
            *out = DetachFollowingLines(edited);
    };

    if (count <= 0) {
        const int length = it->GetLength();
        if (next && LineOf(next) == line)
            result = CutAfter(it);
        if (offset < length) {
            IKvTextItem2* copy = it->Clone(true);
            if (copy) {
                copy->SetLine(nullptr);
                copy->RemoveFirst(offset);
                copy->SetTabWidth(0);
                if (result) {
                    // The copy becomes the chain's head; the chain's former head reference now
                    // belongs to the copy's link.
                    result->InsertBefore(copy);
                    copy->Release();
                }
                result = copy;
            }
            it->InvalidateFrom(offset);
            it->Truncate(offset, true);
            it->Measure();
        }
        line->MeasureWidth();
        handOutFollowing(line);
        RemoveEmptiedItem(it);
        return result;
    }

    bool invalidated = false;
    while (count > 0 && it) {
        const int available = it->GetLength() - offset;
        if (count <= available) {
            if (count < available) {
                result = it->Clone(true);
                if (result) {
                    result->SetLine(nullptr);
                    result->RemoveFirst(count + offset);
                }
            }
            it->Truncate(offset, true);
            if (next && LineOf(next) == line)
                Append(result, CutAfter(it));
            line->MeasureWidth();
            handOutFollowing(line);
            if (!RemoveEmptiedItem(it))
                it->Measure();
            return result;
        }
        it->Truncate(offset, true);
        count -= available;
        offset = 0;
        KvLineItem2* nextLine = LineOf(next);
        KvTextParagraphItem* nextParagraph = nextLine ? nextLine->GetParagraphObject() : nullptr;
        if (next && nextParagraph != paragraph) {
            // The paragraph break goes: the paragraph takes the next one's bullet and lines.
            count -= 1;
            if (nextParagraph && paragraph) {
                KvInterfacePtr<IKvTextItem2> bullet(nextParagraph->GetBullet(), true);
                nextParagraph->SetBullet(nullptr);
                paragraph->SetBullet(bullet);
                if (IKvTextItem2* own = paragraph->GetBullet())
                    own->Invalidate();
            }
            if (nextLine && nextParagraph && paragraph) {
                if (!invalidated) {
                    nextParagraph->InvalidateArea();
                    invalidated = true;
                }
                KvInterfacePtr<IKvLineItem2> lines(nextLine, true);
                nextParagraph->SetFirstLine(nullptr);
                // The lines behind the first still name the paragraph that goes.
                nextLine->MoveToParagraph(nullptr);
                if (count == 0) {
                    if (out) {
                        *out = nextLine;
                        nextLine->AddRef();
                    } else {
                        line->InsertAfter(nextLine);
                    }
                    RemoveParagraph(nextParagraph);
                    if (!RemoveEmptiedItem(it))
                        it->Measure();
                    it = nullptr;
                    break;
                }
                line->InsertAfter(nextLine);
                RemoveParagraph(nextParagraph);
                nextParagraph = paragraph;
            }
            if (nextParagraph && nextParagraph->GetBullet())
                nextParagraph->InvalidateItems(false);
        }
        const bool nextOnOtherLine = next && LineOf(next) != line;
        if (!RemoveEmptiedItem(it)) {
            it->Measure();
            if (nextOnOtherLine)
                line->MeasureWidth();
        }
        if (!next)
            break;
        it = next;
        line = LineOf(it);
        paragraph = line ? line->GetParagraphObject() : nullptr;
        next = AsRun(it->GetNextInFlow());
    }
    if (it)
        RemoveEmptiedItem(it);
    return result;
}
