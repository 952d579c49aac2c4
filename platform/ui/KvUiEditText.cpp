#include "platform/ui/KvUiEditText.h"

#include <cctype>

namespace kvui {

void KvUiEditText::SetText(const char* text)
{
    m_text = text ? text : "";
    m_caret = m_anchor = 0;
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
    m_anchor = start;
    m_caret = end;
}

bool KvUiEditText::ReplaceSel(const std::string& text, bool whole, const FitsFn& fits)
{
    int s = SelStart(), e = SelEnd();
    std::string head = m_text.substr(0, (size_t)s), tail = m_text.substr((size_t)e);
    size_t room = m_limit > head.size() + tail.size() ? m_limit - head.size() - tail.size() : 0;
    std::string insert = text;
    if (insert.size() > room) {
        if (whole)
            return false;
        insert.resize(room);
    }
    if (fits) {
        while (!fits(head + insert + tail)) {
            if (whole || insert.empty())
                return false;
            insert.pop_back();
        }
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
        m_anchor = m_caret - 1;
    }
    ReplaceSel(std::string(), false);
    return true;
}

bool KvUiEditText::DeleteForward()
{
    if (!HasSelection()) {
        if (m_caret >= (int)m_text.size())
            return false;
        m_anchor = m_caret + 1;
    }
    ReplaceSel(std::string(), false);
    return true;
}

void KvUiEditText::MoveTo(int position, bool extend)
{
    int n = (int)m_text.size();
    m_caret = position < 0 ? 0 : position > n ? n : position;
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
