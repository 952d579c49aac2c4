// An editable combo box that remembers the last ten texts entered in it, most recent first, in
// the plug-in's settings (section "FilenameHistories\<list name>", values "1" .. "10"). Its text
// can be shown greyed: a suggestion rather than the value in use, until the user types or chooses.
#pragma once

#include "KvUtil2/KvString.h"
#include "plugin/ui/KvComboBox.h"

class KvHistoryEditCombo : public KvComboBox {
public:
    static constexpr int kMaxEntries = 10;

    explicit KvHistoryEditCombo(const char* listName);
    ~KvHistoryEditCombo() override;

    // Fills the box from the settings: values "1", "2" ... up to the first empty one, each text
    // once (compared exactly).
    void LoadHistory();
    // Puts the current text at the head of the history (a text that differs only in letter case
    // from an entry replaces it), keeps the ten newest, writes them and loads them again. An
    // empty text writes nothing.
    void SaveHistory();
    // The stored history of a list, most recent first, as LoadHistory reads it.
    static void ReadHistory(const char* listName, CStringList& history);
    // SaveHistory for a list without its box: the text joins the stored history as it would
    // join the box's (an empty text writes nothing).
    static void SaveHistoryOf(const char* listName, const CString& text);
    // select: show text, not greyed, with no list item selected. Otherwise the shown text stays
    // and is greyed when it differs from text.
    void SetText(const char* text, bool select);
    // The selected item's text, else the edit field's.
    void GetText(CString& out);
    // Greys the shown text.
    void SetGreyed();
    using KvComboBox::SetGreyed;

    const KvString& GetListName() const { return m_listName; }
    const CStringList& GetHistory() const { return m_history; }
    // The settings section of the list: "FilenameHistories\" and its name.
    CString GetSection() const;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    static CString SectionOf(const char* listName);
    // Puts the text at the head of the history and writes it (see SaveHistory).
    static void WriteHistory(const char* listName, CStringList& history, const CString& text);

    KvString m_listName;
    CStringList m_history;
    // The greyed flag is the base's (KvComboBox::IsGreyed), which its colours follow.
};
