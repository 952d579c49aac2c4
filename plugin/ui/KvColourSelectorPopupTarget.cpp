/*
 * Holds the value a colour selector edits, either a colour or a name, together with the palette
 * offered for it. Init sets the defaults; SetColour and SetName merge the values of several items
 * into one or mark them indeterminate. Colours and named rows are each numbered as one sequence,
 * with the standard colours before the custom ones and the custom entry before the added names,
 * and callers index them by the matching count.
 */
#include "plugin/ui/KvColourSelectorPopupTarget.h"

#include "KvUtil2/KvString.h"
#include "plugin/ui/KvCtlResources.h"

#include <algorithm>

// The order here is the order of the cells in the grid. No value occurs twice, so a standard
// colour matches one cell of this table.
const COLORREF KvStandardColours[kKvStandardColourCount] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DAC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

KvColourSelectorPopupTarget::KvColourSelectorPopupTarget(DWORD flags) : m_cellSize(18, 18), m_flags(flags)
{
}

KvColourSelectorPopupTarget::~KvColourSelectorPopupTarget()
{
    delete[] m_custom;
}

// The owner is reset, so it has to be set after this call. The flags and the names already added
// stay as they are.
void KvColourSelectorPopupTarget::Init()
{
    m_customLabel = KvCtlLoadString(kKvCustomLabelId);
    m_pickerLabel = KvCtlLoadString(kKvPickerLabelId);
    m_cellSize = CSize(18, 18);
    m_margin = 2;
    m_gap = 0;
    m_columns = 5;
    m_isColour = TRUE;
    m_colour = 0;
    m_owner = nullptr;
    SetCustomColours(nullptr, 0);
}

// For several items, pass first as true for the first item and false for the rest. Colours A, B, A
// end indeterminate, because the flag is only ever added to until the next first call, and the
// stored colour stays A.
void KvColourSelectorPopupTarget::SetColour(COLORREF colour, bool first)
{
    const bool differs = !(m_isColour && m_colour == colour);
    if (first)
        m_indeterminate = 0;
    else
        m_indeterminate |= differs ? 1 : 0;
    if (!m_indeterminate) {
        m_isColour = TRUE;
        m_colour = colour;
        m_chooserColour = colour;
    }
}

void KvColourSelectorPopupTarget::SetName(const CString& name, bool first)
{
    // A colour merged with a name always counts as different, whatever m_name still holds.
    const bool differs = m_isColour || m_name != name;
    if (first)
        m_indeterminate = 0;
    else
        m_indeterminate |= differs ? 1 : 0;
    if (!m_indeterminate) {
        m_isColour = FALSE;
        m_name = name;
    }
}

void KvColourSelectorPopupTarget::SetIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate ? 1 : 0;
}

void KvColourSelectorPopupTarget::SetNone(BOOL none)
{
    m_none = none;
}

bool KvColourSelectorPopupTarget::GetColour(COLORREF& out) const
{
    // The output is written even when the result is false, so callers must check the result before
    // using it.
    out = m_colour;
    return IsColour();
}

bool KvColourSelectorPopupTarget::GetName(CString& out) const
{
    out = m_name;
    return IsName();
}

bool KvColourSelectorPopupTarget::AddName(const CString& text)
{
    if (m_names.Find(text))
        return false;
    // New names go to the head, so adding A and then B shows B above A.
    m_names.AddHead(text);
    return true;
}

bool KvColourSelectorPopupTarget::AddNameFromResource(HINSTANCE module, UINT stringId)
{
    KvString text;
    text.LoadString(module, stringId);
    return AddName(CString(text.GetText()));
}

// One state is kept, and a second save replaces it. The chooser colour and m_none are not part of
// it.
void KvColourSelectorPopupTarget::SaveState()
{
    m_saved.isColour = m_isColour;
    m_saved.name = m_name;
    m_saved.colour = m_colour;
    m_saved.indeterminate = m_indeterminate;
}

void KvColourSelectorPopupTarget::RestoreState()
{
    m_isColour = m_saved.isColour;
    m_name = m_saved.name;
    m_colour = m_saved.colour;
    m_indeterminate = m_saved.indeterminate;
}

void KvColourSelectorPopupTarget::SetCustomColours(const COLORREF* colours, int count)
{
    // The old array is freed before the copy, so the source must not point into it. Clearing the
    // pointer and count first leaves an empty list if the allocation throws.
    delete[] m_custom;
    m_custom = nullptr;
    m_customCount = 0;
    if (count <= 0)
        return;
    m_custom = new COLORREF[count];
    std::copy(colours, colours + count, m_custom);
    m_customCount = count;
}

// Drops colours that occur earlier in the list or, when shown, among the standard ones. Sixteen
// whites shrink to one, or to none beside the standard colours, which contain white.
void KvColourSelectorPopupTarget::LoadCustomColours()
{
    SetCustomColours(CColorDialog::GetSavedCustomColors(), 16);
    const bool standard = (m_flags & KVCS_STANDARD_COLOURS) != 0;
    int i = 0;
    while (i < m_customCount) {
        const COLORREF c = m_custom[i];
        bool repeat = std::find(m_custom, m_custom + i, c) != m_custom + i;
        if (standard && !repeat)
            repeat = std::find(KvStandardColours, KvStandardColours + kKvStandardColourCount, c) !=
                     KvStandardColours + kKvStandardColourCount;
        if (repeat) {
            // The next colour slides into slot i, so i must not advance here.
            std::copy(m_custom + i + 1, m_custom + m_customCount, m_custom + i);
            --m_customCount;
        } else {
            ++i;
        }
    }
}

int KvColourSelectorPopupTarget::GetColourCount() const
{
    return m_customCount + ((m_flags & KVCS_STANDARD_COLOURS) ? kKvStandardColourCount : 0);
}

// The index is not checked and must lie below GetColourCount. With the 20 standard colours shown,
// index 21 is custom colour 1.
COLORREF KvColourSelectorPopupTarget::GetPaletteColour(int index) const
{
    if (m_flags & KVCS_STANDARD_COLOURS) {
        if (index < kKvStandardColourCount)
            return KvStandardColours[index];
        index -= kKvStandardColourCount;
    }
    return m_custom[index];
}

int KvColourSelectorPopupTarget::GetNamedRowCount() const
{
    return (int)m_names.GetCount() + ((m_flags & KVCS_CUSTOM_ENTRY) ? 1 : 0);
}

CString KvColourSelectorPopupTarget::GetNamedRowText(int row) const
{
    if (m_flags & KVCS_CUSTOM_ENTRY) {
        if (row == 0)
            return m_customLabel;
        --row;
    }
    // A row past the end finds no position and yields an empty string.
    POSITION pos = m_names.FindIndex(row);
    return pos ? m_names.GetAt(pos) : CString();
}
