/*
 * Keeps a list's items in one vector, with selection, caret and top as indexes into it. Insert and
 * Delete change the vector first and then shift the indexes, so that each follows its item or
 * falls back to a defined value. SortedPosition only computes a place and changes nothing. Find
 * and FindData walk the items once in a ring, and KvUiTypeAhead turns typed characters into Find
 * calls.
 */
#include "platform/ui/KvUiListItems.h"

#include <cctype>

namespace kvui {

int KvUiCompareText(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // The casts keep bytes above 127 from reaching tolower as negative numbers. The
        // terminating 0 takes part in the comparison, which is what puts "Ab" before "abc".
        int ca = std::tolower((unsigned char)*a), cb = std::tolower((unsigned char)*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

namespace {

bool StartsWithNoCase(const std::string& item, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (item.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)item[i]) != std::tolower((unsigned char)prefix[i]))
            return false;
    return true;
}

// Moves an index that names an item at or after a change by delta; an index naming a deleted
// item becomes -1 (fallback) unless it was the top index, which only has to stay in range.
void Shift(int& index, int at, int delta, bool inserted)
{
    if (index < 0)
        return;
    if (inserted) {
        if (index >= at)
            index += delta;
    } else if (index == at) {
        index = -1;
    } else if (index > at) {
        index += delta;
    }
}

}  // namespace

int KvUiListItems::SortedPosition(const char* text) const
{
    // Binary search, valid only while the items are already in KvUiCompareText order. For a, b, b,
    // c and the text "B", mid 2 gives lo 3, mid 3 gives hi 3, and the answer is 3, behind the
    // equal items.
    int lo = 0, hi = Count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (KvUiCompareText(m_items[(size_t)mid].text.c_str(), text) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int KvUiListItems::Insert(int index, const char* text, ULONG_PTR data, int height)
{
    if (index < 0 || index > Count())
        index = Count();
    KvUiListItem item;
    item.text = text ? text : "";
    item.data = data;
    item.height = height;
    m_items.insert(m_items.begin() + index, std::move(item));
    Shift(selection, index, 1, true);
    Shift(caret, index, 1, true);
    // An insertion exactly at top leaves top alone, so the new item becomes the first visible one.
    if (top > index)
        ++top;
    return index;
}

bool KvUiListItems::Delete(int index)
{
    if (!Valid(index))
        return false;
    m_items.erase(m_items.begin() + index);
    Shift(selection, index, -1, false);
    Shift(caret, index, -1, false);
    if (top > index)
        --top;
    if (top >= Count())
        top = Count() > 0 ? Count() - 1 : 0;
    return true;
}

void KvUiListItems::Clear()
{
    m_items.clear();
    selection = caret = -1;
    top = 0;
}

int KvUiListItems::Find(int start, const char* text, bool exact) const
{
    int n = Count();
    if (n == 0 || !text)
        return -1;
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        // With 5 items and start 3 this visits 4, 0, 1, 2 and last 3, the start item itself.
        int i = (start + k) % n;
        const std::string& t = m_items[(size_t)i].text;
        if (exact ? KvUiCompareText(t.c_str(), text) == 0 : StartsWithNoCase(t, text))
            return i;
    }
    return -1;
}

int KvUiTypeAhead::Next(const KvUiListItems& items, int current, char c, DWORD now)
{
    // The unsigned difference stays right when the millisecond counter wraps round to 0.
    if (m_prefix.empty() || now - m_last > kInterval)
        m_prefix.clear();
    m_last = now;
    m_prefix += c;
    if (m_prefix.size() == 1)
        return items.Find(current, m_prefix.c_str(), false);
    // The item shown still matches the longer prefix: it stays.
    const int i = items.Find(current > 0 ? current - 1 : -1, m_prefix.c_str(), false);
    if (i >= 0)
        return i;
    // Reached for "bb" when no item begins with it: the search goes back to the single letter and
    // starts after current, which makes the repeated key step onwards.
    if (m_prefix.find_first_not_of(m_prefix[0]) == std::string::npos) {
        const char letter[2] = {c, 0};
        return items.Find(current, letter, false);
    }
    return -1;
}

int KvUiListItems::FindData(int start, ULONG_PTR data) const
{
    int n = Count();
    if (start < -1 || start >= n)
        start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (m_items[(size_t)i].data == data)
            return i;
    }
    return -1;
}

}  // namespace kvui
