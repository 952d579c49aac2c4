// The items of a list box or of a combo box's list: text, item data and (for owner-drawn
// variable lists) each item's height, with the list's selection, caret and top index. The
// searches and the sorted insertion follow the list box's rules: case-insensitive, a search
// starts after a given item and wraps round to it.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <string>
#include <vector>

namespace kvui {

struct KvUiListItem {
    std::string text;
    ULONG_PTR data = 0;
    int height = 0;
    bool selected = false;  // multiple-selection lists only
};

class KvUiListItems {
public:
    int Count() const { return (int)m_items.size(); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    KvUiListItem& At(int index) { return m_items[(size_t)index]; }
    const KvUiListItem& At(int index) const { return m_items[(size_t)index]; }

    // Where a sorted list puts the text: after every item that compares less or equal.
    int SortedPosition(const char* text) const;
    // Inserts at index (-1: at the end); answers the index used. Selection, caret and top index
    // move with the items they name.
    int Insert(int index, const char* text, ULONG_PTR data, int height);
    // False for an index outside the list.
    bool Delete(int index);
    void Clear();

    // start is the item before the first one looked at (-1 or out of range: from the first);
    // the search wraps round. Prefix searches match an item that begins with text, exact ones an
    // item equal to it, both without regard to case. Lists without strings compare item data with
    // data instead. Answers -1 when nothing matches.
    int Find(int start, const char* text, bool exact) const;
    int FindData(int start, ULONG_PTR data) const;

    int selection = -1;  // single-selection lists
    int caret = -1;      // the focused item
    int top = 0;         // the first visible item

private:
    std::vector<KvUiListItem> m_items;
};

// The keyboard search of a list with strings: characters typed within kInterval milliseconds of
// the one before join one prefix, and the list goes to the first item, from the one it shows on,
// that begins with it; a letter typed again and again steps through the items of that letter.
class KvUiTypeAhead {
public:
    static constexpr DWORD kInterval = 1000;
    // The item for character c typed at time now (milliseconds) while current is shown; -1 when
    // no item matches (the list then stays where it is).
    int Next(const KvUiListItems& items, int current, char c, DWORD now);

private:
    std::string m_prefix;
    DWORD m_last = 0;
};

// Case-insensitive comparison of the list's sorted order (bytes compared after folding ASCII
// letters; shorter first when one is the head of the other).
int KvUiCompareText(const char* a, const char* b);

}  // namespace kvui
