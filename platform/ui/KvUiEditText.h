// The text of a single-line edit control with its caret, selection and length limit: what the
// keys and edit messages do to it, apart from painting. The window procedure (KvUiEdit.cpp)
// feeds it and reports the changes.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace kvui {

class KvUiEditText {
public:
    // The field of an edit without automatic scrolling, which refuses what it could not show
    // whole: the pixel offset of every byte position of a text (its size + 1 values, the first 0),
    // measured in one pass, and the pixels the field has. A character takes its own width
    // wherever it stands, so the offsets of one text tell how much of an insertion fits.
    struct Field {
        std::function<std::vector<int>(const std::string&)> offsets;
        int room = 0;
    };

    const std::string& Text() const { return m_text; }
    // Replaces the whole text (not held to the limit, as WM_SETTEXT is not); caret at the start.
    void SetText(const char* text);

    int SelStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    int SelEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    int Caret() const { return m_caret; }
    bool HasSelection() const { return m_anchor != m_caret; }
    // EM_SETSEL: start -1 removes the selection (caret kept); an end of -1 or past the text is the
    // end of the text; the caret goes to end. Positions inside a character go to its start.
    void SetSel(int start, int end);

    // 0 restores the largest limit.
    void SetLimit(UINT limit) { m_limit = limit ? limit : kMaxLimit; }
    UINT Limit() const { return m_limit; }

    // The code page of the text: in a double-byte page a lead byte and the next are one
    // character, which the caret, the selection and the limit never split.
    void SetCodePage(UINT codePage) { m_codePage = codePage; }
    UINT CodePage() const { return m_codePage; }
    // The character boundary at or before position (0 to the text's length), and the one after
    // and before a boundary.
    int Boundary(int position) const;
    int NextBoundary(int position) const;
    int PreviousBoundary(int position) const;

    // Puts text in place of the selection. Typing (whole = true) refuses a text that would go past
    // the limit or not fit the field (when given); EM_REPLACESEL and a paste (whole = false) keep
    // the longest head of whole characters that does, the text measured once. Answers false when
    // the text changed in no way because of the limit or the field.
    bool ReplaceSel(const std::string& text, bool whole, const Field* field = nullptr);
    // Backspace and Delete: the selection, else one character before or after the caret. False
    // when there was nothing to delete.
    bool DeleteBack();
    bool DeleteForward();

    // Caret movement (to the character boundary at or before position); with extend the anchor
    // stays, else the selection collapses.
    void MoveTo(int position, bool extend);
    int WordLeft(int from) const;
    int WordRight(int from) const;

    static constexpr UINT kMaxLimit = 0x7FFFFFFE;

private:
    // The head of text that is whole characters and at most room bytes long.
    std::string WholeHead(const std::string& text, size_t room) const;

    std::string m_text;
    int m_caret = 0;
    int m_anchor = 0;
    UINT m_limit = kMaxLimit;
    UINT m_codePage = 0;
};

}  // namespace kvui
