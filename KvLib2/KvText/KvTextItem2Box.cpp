// The run's widths, character offsets, ascent and descent, and the setters that leave it
// unmeasured.
#include <cmath>
#include <cstdlib>

#include "KvText/KvInvalidRect.h"
#include "KvText/KvTextItem2.h"

// Adds up what the last Measure left and does not measure by itself. The trailing spaces are
// outside m_textWidth: three of them at 4 wide with 1 of spacing add 15.
float KvTextItem2::GetWidthWithoutTab()
{
    return m_textWidth + m_spacingTotal + (float)m_trailingSpaces * (m_spaceWidth + m_spaceSpacing);
}

float KvTextItem2::GetWidth()
{
    return GetWidthWithoutTab() + (m_endTab ? m_tabWidth : 0.0f);
}

float KvTextItem2::GetLayoutAdvance()
{
    return GetNominalAdvance() + (float)GetTrailingSpaceCount() * GetNominalSpaceWidth() +
           (HasEndTab() ? GetTabWidth() : 0.0f);
}

float KvTextItem2::GetOverhang()
{
    float overhang = m_italic ? 0.23f * m_inkAscent : 0.0f;
    const int effect = m_transform ? (int)m_transform->GetTypeValue() : 0;
    // The cast to int drops the fraction, so an effect of 250 adds 2 and one of 99 adds nothing.
    if (effect != 0)
        overhang += (float)(int)((float)std::abs(effect) * 0.01f);
    return overhang;
}

// The index counts the characters before the offset. Inside the text, index 1 reads m_advances[0],
// a running sum in font units with spacing included, which still has to be scaled; from m_length
// on, the totals are already scaled.
float KvTextItem2::GetCharacterOffset(int index)
{
    if (index <= 0)
        return 0.0f;
    if (index < m_length) {
        float x = m_advances ? (float)m_advances[index - 1] : 0.0f;
        // The shared transform may stand at another run's size.
        UpdateTransform(false);
        if (m_transform)
            m_transform->MultiplyByXSize(x);
        return x;
    }
    float x = m_textWidth + m_spacingTotal;
    int k = index - m_length;
    // With 5 characters, 2 trailing spaces and a tab, index 7 gives two spaces, while index 8
    // gives k = 3, of which one is the tab at its own width.
    if (m_endTab && index > m_length + m_trailingSpaces) {
        --k;
        x += m_tabWidth;
    }
    if (k > 0)
        x += (float)k * (GetSpaceWidth() + m_spaceSpacing);
    return x;
}

int KvTextItem2::GetSpaceCount()
{
    int count = 0;
    if (m_text && m_spaceString)
        for (LONG i = 0; i < m_length; ++i)
            if (m_text[i] == m_spaceString[0])
                ++count;
    return count + m_trailingSpaces;
}

bool KvTextItem2::HasBreakOpportunity()
{
    if (m_trailingSpaces != 0)
        return true;
    if (m_text && m_length > 0 && m_spaceString)
        for (LONG i = 0; i < m_length; ++i)
            if (m_text[i] == m_spaceString[0])
                return true;
    return m_endTab;
}

float KvTextItem2::GetAscent()
{
    UpdateTransform(false);
    if (!m_font || !m_transform)
        return 0.0f;
    float ascent = (float)m_font->GetAscentUnits();
    m_transform->MultiplyByYSize(ascent);
    // UpdateTransform has set the transform to 0.66 of the run's size, so an ascent of 10 at full
    // size comes to 6.6 and is returned as 9.9. Measure takes half of this result as the upward
    // shift.
    if (m_scriptPosition == 2)
        ascent *= 1.5f;
    return ascent;
}

float KvTextItem2::GetDescent()
{
    UpdateTransform(false);
    if (!m_font || !m_transform)
        return 0.0f;
    float descent = (float)m_font->GetDescentUnits();
    m_transform->MultiplyByYSize(descent);
    if (m_scriptPosition == 1)
        descent += descent / 2.0f;
    return descent;
}

void KvTextItem2::SetSize(const float& points)
{
    // Setting the same size again keeps the present measure.
    if (points != m_size) {
        m_size = points;
        Invalidate();
    }
}

void KvTextItem2::SetScriptPosition(SHORT position)
{
    if (position != m_scriptPosition) {
        m_scriptPosition = position;
        Invalidate();
    }
}

void KvTextItem2::ResetSpacing()
{
    // The scale goes first, so that UpdateTransform, called by both spacing setters, already hands
    // the factor 1 to the shared transform.
    SetHorizontalScale(1.0f);
    SetWordSpacing(0.0f);
    SetLetterSpacing(0.0f);
}

IKvPaginatedText* KvTextItem2::GetDocument()
{
    IKvTextParagraphItem* paragraph = m_line ? m_line->GetParagraph() : nullptr;
    return paragraph ? paragraph->GetDocument() : nullptr;
}

KvFloatPoint KvTextItem2::GetOrigin()
{
    KvFloatPoint origin;
    if (IKvPaginatedText* document = GetDocument())
        document->GetDeviceOrigin(origin);
    return origin;
}

void KvTextItem2::SetDocumentChanged(bool changed)
{
    if (IKvPaginatedText* document = GetDocument())
        document->SetChanged(changed);
}

bool KvTextItem2::IsDocumentChanged()
{
    IKvPaginatedText* document = GetDocument();
    return document && document->IsChanged();
}

// Marks the line from the index to the end of its last run. Edits call this before they change the
// run, while the old widths still hold.
void KvTextItem2::InvalidateFrom(int index)
{
    if (!m_line || index >= GetLength())
        return;
    IKvPaginatedText* document = GetDocument();
    if (document && document->IsInvalidationFrozen())
        return;
    UpdateTransform(false);
    if (!m_measured)
        Measure();
    float left = 0, right = GetWidth();
    if (index != 0) {
        // Inside the trailing spaces or on the tab the offset of the index itself is where the
        // change starts; inside the text it is the end of the character before.
        left = GetCharacterOffset(index);
        right -= left;
    }
    if (right <= 0)
        return;
    for (IKvTextItem2* run = GetPrevious(); run; run = run->GetPrevious())
        left += run->GetWidth();
    // Until here right is a width; adding left makes it an edge. A run 50 wide, changed from 20
    // on, after 100 of earlier runs, gives 120 to 150.
    right += left;
    // The runs behind are included because they shift when this one changes width.
    for (IKvTextItem2* run = GetNext(); run; run = run->GetNext())
        right += run->GetWidth();
    if (KvInvalidRect* invalid = dynamic_cast<KvInvalidRect*>(m_line))
        invalid->AddRect(KvFloatRect(left, 0, right, 0));
}
