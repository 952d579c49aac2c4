/*
 * Keeps the bytes, caret and selection anchor of a single-line edit and applies edits to them,
 * with positions counted in bytes. SetSel, MoveTo and the single-character deletes put their
 * positions through Boundary, which depends on the code page, so the page has to be set before
 * positions are worked out. Deletion also runs through ReplaceSel, which cuts out the selection,
 * trims or refuses the new bytes and leaves caret and anchor together after what went in.
 */
#include "platform/ui/KvUiEditText.h"

#include "platform/win32/KvWinCodePage.h"

#include <cctype>

namespace kvui {

void KvUiEditText::SetText(const char* text)
{
    m_text = text ? text : "";
    m_caret = m_anchor = 0;
}

namespace {

// The bytes of the character at `at`: two for a double-byte page's lead byte with a byte after
// it, else one.
size_t CharacterSize(UINT codePage, const std::string& text, size_t at)
{
    return at + 1 < text.size() && IsDBCSLeadByteEx(codePage, (BYTE)text[at]) ? 2 : 1;
}

// The last character boundary of the text at or before position.
size_t BoundaryIn(UINT codePage, const std::string& text, size_t position)
{
    // Scans from the first byte, because a trail byte can have the value of a lead byte and cannot
    // be told apart by itself. With the bytes A, lead, trail, position 2 gives 1 and position 3
    // gives 3.
    size_t at = 0;
    while (at < position && at < text.size()) {
        const size_t step = CharacterSize(codePage, text, at);
        if (at + step > position)
            break;
        at += step;
    }
    return at;
}

}  // namespace

int KvUiEditText::Boundary(int position) const
{
    const int n = (int)m_text.size();
    if (position <= 0)
        return 0;
    if (position >= n)
        return n;
    return (int)BoundaryIn(m_codePage, m_text, (size_t)position);
}

int KvUiEditText::NextBoundary(int position) const
{
    const int n = (int)m_text.size(), at = Boundary(position);
    if (at >= n)
        return n;
    return at + (int)CharacterSize(m_codePage, m_text, (size_t)at);
}

int KvUiEditText::PreviousBoundary(int position) const
{
    const int at = Boundary(position);
    // at - 1 may be a trail byte; Boundary takes it back to the lead byte.
    return at > 0 ? Boundary(at - 1) : 0;
}

std::string KvUiEditText::WholeHead(const std::string& text, size_t room) const
{
    return text.substr(0, BoundaryIn(m_codePage, text, room));
}

void KvUiEditText::SetSel(int start, int end)
{
    int n = (int)m_text.size();
    if (start < 0) {
        m_anchor = m_caret;
        return;
    }
    if (end < 0 || end > n)
        end = n;
    if (start > n)
        start = n;
    m_anchor = Boundary(start);
    m_caret = Boundary(end);
}

bool KvUiEditText::ReplaceSel(const std::string& text, bool whole, const Field* field)
{
    int s = SelStart(), e = SelEnd();
    std::string head = m_text.substr(0, (size_t)s), tail = m_text.substr((size_t)e);
    // SetText can leave more than the limit, so the sizes are compared first: the unsigned
    // subtraction would wrap round instead of giving no room.
    size_t room = m_limit > head.size() + tail.size() ? m_limit - head.size() - tail.size() : 0;
    std::string insert = text;
    if (insert.size() > room) {
        if (whole)
            return false;
        insert = WholeHead(insert, room);
    }
    if (field && field->offsets) {
        // The whole text measured once: the width with the insertion's first `at` bytes is the
        // head's and theirs, and the tail's.
        const std::vector<int> x = field->offsets(head + insert + tail);
        // The indexes below need one offset per byte and a last one for the end.
        if (x.size() != head.size() + insert.size() + tail.size() + 1)
            return false;
        // With offsets 0, 10, 20, 30, 40, 50 for head "ab", insertion "cd" and tail "e", the tail
        // takes 10; a field of 45 pixels then takes "c" (30 + 10) but not "cd" (40 + 10).
        const int tailWidth = x.back() - x[head.size() + insert.size()];
        bool anyFits = false;
        size_t fit = 0;
        for (size_t at = 0;;) {
            if (x[head.size() + at] + tailWidth <= field->room) {
                anyFits = true;
                fit = at;
            }
            if (at >= insert.size())
                break;
            at += CharacterSize(m_codePage, insert, at);
        }
        // anyFits tells an insertion cut to nothing from a head and tail that are too wide even
        // without it.
        if (!anyFits || (whole && fit < insert.size()))
            return false;
        insert.resize(fit);
    }
    if (insert.empty() && s == e && !text.empty())
        return false;
    m_text = head + insert + tail;
    m_caret = m_anchor = s + (int)insert.size();
    return insert.size() == text.size();
}

bool KvUiEditText::DeleteBack()
{
    if (!HasSelection()) {
        if (m_caret == 0)
            return false;
        // Selects the character, so that ReplaceSel with empty text removes it.
        m_anchor = PreviousBoundary(m_caret);
    }
    ReplaceSel(std::string(), false);
    return true;
}

bool KvUiEditText::DeleteForward()
{
    if (!HasSelection()) {
        if (m_caret >= (int)m_text.size())
            return false;
        m_anchor = NextBoundary(m_caret);
    }
    ReplaceSel(std::string(), false);
    return true;
}

void KvUiEditText::MoveTo(int position, bool extend)
{
    m_caret = Boundary(position);
    if (!extend)
        m_anchor = m_caret;
}

int KvUiEditText::WordLeft(int from) const
{
    int i = from;
    while (i > 0 && std::isspace((unsigned char)m_text[(size_t)i - 1]))
        --i;
    while (i > 0 && !std::isspace((unsigned char)m_text[(size_t)i - 1]))
        --i;
    return i;
}

int KvUiEditText::WordRight(int from) const
{
    int n = (int)m_text.size(), i = from;
    while (i < n && !std::isspace((unsigned char)m_text[(size_t)i]))
        ++i;
    while (i < n && std::isspace((unsigned char)m_text[(size_t)i]))
        ++i;
    return i;
}

}  // namespace kvui
