// The run chain of a line and the edits that rebuild it: linking, unlinking, moving to another
// line, cutting characters off either end, splitting at a width and merging runs of one style.
// The line keeps its own link to its first run; callers that move that run set it themselves.
#include <cstring>

#include "KvText/KvRichTextChain.h"
#include "KvText/KvTextItem2.h"

namespace {

KvTextItem2* AsRun(IKvTextItem2* item)
{
    return item ? dynamic_cast<KvTextItem2*>(item) : nullptr;
}

// Equal fills, or none on both sides.
bool SameFill(const KvInterfacePtr<IKvGfxFill>& a, const KvInterfacePtr<IKvGfxFill>& b)
{
    if (a)
        return b && a->IsEqual(b);
    return !b;
}

}  // namespace

IKvTextItem2* KvTextItem2::GetNextInFlow()
{
    if (m_next)
        return m_next;
    for (IKvLineItem2* line = m_line ? m_line->GetNextLine() : nullptr; line; line = line->GetNextLine())
        if (IKvTextItem2* first = line->GetFirstItem())
            return first;
    return nullptr;
}

IKvTextItem2* KvTextItem2::GetPreviousInFlow()
{
    if (m_previous)
        return m_previous;
    for (IKvLineItem2* line = m_line ? m_line->GetPreviousLine() : nullptr; line; line = line->GetPreviousLine()) {
        KvTextItem2* run = AsRun(line->GetFirstItem());
        if (!run)
            continue;
        while (run->m_next)
            run = run->m_next;
        return run;
    }
    return nullptr;
}

void KvTextItem2::InsertBefore(IKvTextItem2* item)
{
    KvTextItem2* t = AsRun(item);
    if (!t)
        return;
    // The new link in front of this run needs a reference on it. A previous run gives up its own
    // and takes one on the inserted run instead, and so does the owner of a chain outside a line
    // (a pending chain's owner holds its new head); in front of a line's first run the line keeps
    // its reference until the caller hands it the new first run.
    if (m_previous || !m_line)
        t->AddRef();
    else
        AddRef();
    t->m_line = m_line;
    if (m_line) {
        m_line->IncludeMetrics(t->GetAscent(), t->GetDescent());
        m_line->InvalidateArea();
    }
    KvTextItem2* formerPrevious = m_previous;
    m_previous = t;
    t->m_next = this;
    KvTextItem2* head = t;
    while (head->m_previous) {
        head = head->m_previous;
        head->m_line = m_line;
        head->ClearRendered();
        if (m_line)
            m_line->IncludeMetrics(head->GetAscent(), head->GetDescent());
    }
    head->m_previous = formerPrevious;
    if (formerPrevious)
        formerPrevious->m_next = head;
    for (KvTextItem2* run = this; run; run = run->m_next)
        run->ClearRendered();
    InvalidateFrom(0);
}

KvTextItem2* KvTextItem2::UnderlineRestart(KvTextItem2* from, KvTextItem2** before)
{
    // A dashed underline keeps its phase across the runs of a line: every run back to the last
    // one with text draws its dashes again.
    KvTextItem2* run = from;
    while (run) {
        run->ClearRendered();
        if (run->GetText())
            break;
        run = run->m_previous;
    }
    *before = run ? run->m_previous : nullptr;
    return run;
}

void KvTextItem2::InsertAfter(IKvTextItem2* item)
{
    KvTextItem2* t = AsRun(item);
    if (!t)
        return;
    t->AddRef();
    t->m_line = m_line;
    t->ClearRendered();
    if (m_line) {
        m_line->IncludeMetrics(t->GetAscent(), t->GetDescent());
        m_line->InvalidateArea();
    }
    KvTextItem2* formerNext = m_next;
    m_next = t;
    t->m_previous = this;
    KvTextItem2* last = t;
    while (last->m_next) {
        last = last->m_next;
        last->m_line = m_line;
        last->ClearRendered();
        if (m_line)
            m_line->IncludeMetrics(last->GetAscent(), last->GetDescent());
    }
    // This run's reference on its former next run passes to the last inserted run.
    last->m_next = formerNext;
    if (formerNext)
        formerNext->m_previous = last;
    for (KvTextItem2* run = formerNext; run; run = run->m_next)
        run->ClearRendered();
    if (m_underlinePen) {
        KvTextItem2* before = nullptr;
        KvTextItem2* found = UnderlineRestart(this, &before);
        if (before)
            found->InvalidateFrom(0);
        else if (IKvTextItem2* first = m_line ? m_line->GetFirstItem() : nullptr)
            first->InvalidateFrom(0);
        else
            t->InvalidateFrom(0);
    } else {
        t->InvalidateFrom(0);
    }
}

void KvTextItem2::Remove()
{
    if (m_underlinePen) {
        KvTextItem2* before = nullptr;
        UnderlineRestart(m_previous, &before);
        if (before)
            before->InvalidateFrom(0);
        else if (IKvTextItem2* first = m_line ? m_line->GetFirstItem() : nullptr)
            first->InvalidateFrom(0);
    } else {
        InvalidateFrom(0);
    }
    if (m_previous)
        m_previous->m_next = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    if (m_line) {
        m_line->InvalidateArea();
        m_line->MeasureWidth();
    }
    m_line = nullptr;
    m_next = nullptr;
    m_previous = nullptr;
    Release();
}

void KvTextItem2::MoveToLine(IKvLineItem2* line)
{
    InvalidateFrom(0);
    if (m_previous) {
        // The reference the previous run's link held passes to the new owner.
        m_previous->m_next = nullptr;
        m_previous = nullptr;
    }
    for (KvTextItem2* run = this; run; run = run->m_next)
        run->m_line = line;
    InvalidateFrom(0);
}

void KvTextItem2::Truncate(int keep, bool adjustLine)
{
    InvalidateFrom(keep);
    if (keep <= 0) {
        if (m_line)
            m_line->AddLength(-GetLength());
        delete[] m_text;
        m_text = nullptr;
        m_length = 0;
        m_trailingSpaces = 0;
    } else {
        const int before = GetLength();
        if (!m_text) {
            if (m_trailingSpaces > keep)
                m_trailingSpaces = keep;
        } else if (m_length > 0) {
            if (keep < m_length) {
                const char16_t space = m_spaceString ? m_spaceString[0] : u' ';
                int last = keep - 1;
                m_trailingSpaces = 0;
                while (last >= 0 && m_text[last] == space) {
                    ++m_trailingSpaces;
                    --last;
                }
                m_length = last + 1;
                if (m_length == 0) {
                    delete[] m_text;
                    m_text = nullptr;
                } else {
                    m_text[m_length] = 0;
                }
            } else {
                m_endTab = false;
                const int d = keep - m_length;
                m_trailingSpaces = d <= m_trailingSpaces ? d : 0;
            }
        }
        if (m_line && adjustLine)
            m_line->AddLength(-(before - GetLength()));
    }
    m_endTab = false;
    m_tabWidth = 0.0f;
    Invalidate();
}

void KvTextItem2::RemoveFirst(int count)
{
    if (!m_text && m_trailingSpaces == 0 && !m_endTab)
        return;
    InvalidateFrom(0);
    const int remaining = m_length - count;
    if (remaining > 0) {
        std::memmove(m_text, m_text + count, sizeof(char16_t) * remaining);
        m_text[remaining] = 0;
        m_length = remaining;
        // The measure kept, if any, now starts that much further on (it is checked against the
        // characters when it is used).
        if (count > 0)
            m_keptOffset += (size_t)count;
    } else {
        m_kept.reset();
        delete[] m_text;
        m_text = nullptr;
        m_length = 0;
        if (remaining < 0) {
            m_trailingSpaces += remaining;
            if (m_trailingSpaces < 0) {
                m_trailingSpaces = 0;
                m_endTab = false;
                m_tabWidth = 0.0f;
            }
        }
    }
    Invalidate();
}

int KvTextItem2::SplitAtWidth(IKvTextItem2* head, float width, bool atSpaceOnly, bool force)
{
    int i = FindBreak(width, atSpaceOnly);
    if (m_text && !atSpaceOnly && force && i == -1)
        i = 0;
    if (i < 0 || !head)
        return -1;
    ++i;
    // The break may fall past the stored characters only through the forced case of a run of
    // one character: never copy more than is stored.
    const int moved = i < m_length ? i : m_length;
    std::u16string part(m_text, (size_t)moved);
    head->SetText(part.c_str());
    RemoveFirst(moved);
    return moved;
}

bool KvTextItem2::Merge(IKvTextItem2* otherItem)
{
    if (m_endTab)
        return false;
    KvTextItem2* o = AsRun(otherItem);
    if (!o)
        return false;
    if (m_trailingSpaces > 0 && o->m_text)
        return false;
    IKvVariableItem* variable = nullptr;
    if (o->QueryInterface(IID_IKvVariableItem, reinterpret_cast<void**>(&variable))) {
        variable->Release();
        return false;
    }
    KvInterfacePtr<IKvTextFont> otherFont = o->GetFont();
    if (m_font ? !otherFont || !m_font->IsEqual(otherFont) : otherFont.IsValid())
        return false;
    if (m_size != o->m_size || m_bold != o->m_bold || m_italic != o->m_italic ||
        m_scriptPosition != o->m_scriptPosition || m_outline != o->m_outline)
        return false;
    if (m_underlinePen ? m_underlinePen->IsDifferent(o->m_underlinePen.get()) : o->m_underlinePen != nullptr)
        return false;
    if (!SameFill(m_textFill, o->m_textFill) || !SameFill(m_highlightFill, o->m_highlightFill))
        return false;
    if (m_shadowFill ? (m_shadowFill != o->m_shadowFill || m_shadowOffset != o->m_shadowOffset)
                     : o->m_shadowFill.IsValid())
        return false;

    const int before = GetLength();
    if (o->m_text) {
        std::u16string joined;
        if (m_text)
            joined.assign(m_text, (size_t)m_length);
        joined.append(o->m_text, (size_t)o->m_length);
        SetText(joined.c_str());
    }
    m_trailingSpaces += o->GetTrailingSpaceCount();
    if (m_trailingSpaces != 0 && !m_spaceString)
        MakeSpaceString();
    if (o->m_endTab) {
        SetEndTab(true);
        SetTabWidth(o->m_tabWidth);
    }
    Invalidate();
    InvalidateFrom(before);
    return true;
}

IKvTextItem2* KvTextItem2::Clone(bool withText)
{
    return KvHandOverInterface<IKvTextItem2>(new (std::nothrow) KvTextItem2(this, withText), IID_IKvTextItem2);
}
