// One laid-out line of a paragraph: a chain of items on one baseline, its natural and spaced
// metrics, its widths and underline values, and the invalid area its items report. A line holds
// its first item and the line after it; the chains are released front to back without recursion.
#pragma once

#include "KvText/KvInvalidRect.h"
#include "KvText/KvRichTextInterfaces.h"

class KvTextItem2;
class KvTextParagraphItem;

class KvLineItem2 : public virtual IKvLineItem2, public virtual KvUnknown, public virtual KvInvalidRect {
public:
    KvLineItem2();
    ~KvLineItem2() override;

    virtual void UpdateUnderline();
    // Starting at the item and walking back, the first item where the line may break.
    virtual IKvTextItem2* FindBreakItem(IKvTextItem2* item);
    // Appends to the line, merging into the last item where the styles allow: the new last item.
    virtual KvTextItem2* AppendItem(KvTextItem2* item, KvTextItem2* last);

    // The head of an item that does not fit, split off at a space (or at any character when
    // words are not asked for and the line is empty); null when nothing fits.
    KvTextItem2* SplitOff(KvTextItem2* item, float* x, float* available, bool wordsOnly);
    // Sets the width of the tab after tabItem, which starts at x.
    void UpdateTabAdvance(float x, KvTextItem2* tabItem, KvTextItem2* following, KvTextItem2* pending);

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }

    // IKvLineItem2
    void SetMetrics(const float& ascent, float descent) override;
    float GetAscent() override { return m_ascent; }
    float GetDescent() override { return m_descent; }
    void GetSpacedMetrics(float* ascent, float* descent) override;
    float GetWidth(bool withTabs) override;
    float GetAlignOffset() override { return m_alignOffset; }
    float GetLeft() override;
    void SetFlag(bool flag) override { m_flag = flag; }
    void SetParagraph(IKvTextParagraphItem* paragraph) override;
    IKvTextParagraphItem* GetParagraph() override;
    IKvLineItem2* GetNext() override;
    IKvLineItem2* GetPrevious() override;
    IKvLineItem2* GetNextLine() override;
    IKvLineItem2* GetPreviousLine() override;
    IKvTextItem2* GetFirstItem() override;
    void SetFirstItem(IKvTextItem2* chain) override;
    void InsertBefore(IKvLineItem2* line) override;
    void InsertAfter(IKvLineItem2* line) override;
    void Remove() override;
    void InvalidateArea() override;
    void IncludeMetrics(float ascent, float descent) override;
    void MoveToParagraph(IKvTextParagraphItem* paragraph) override;
    void InvalidateItems(bool layout) override;
    void UpdateMetrics() override;
    bool GetBounds(float x, float* y, KvFloatRect* rect, const KvFloatRect* clip) override;
    bool InvalidateRange(int from, int to, int* counter) override;
    bool FillLine(IKvTextItem2** pending) override;
    void Align(bool justify) override;
    void MeasureWidth() override;
    void SetContentWidth(float width) override { m_contentWidth = width; }
    float GetContentWidth() override { return m_contentWidth; }
    float GetFullWidth() override;
    float GetUnderlineOffset() override { return m_underlineOffset; }
    float GetUnderlineThickness() override { return m_underlineThickness; }
    int GetRequiredWidth() override;
    void AddLength(int delta) override { m_length += delta; }
    int GetLength() override { return m_length; }
    bool Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context) override;
    void Render(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) override;
    bool DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                       const KvRect* clip, int selectionStart, int selectionEnd, float x, float* y, int* counter,
                       float extra) override;
    IKvTextItem2* HitTest(const KvFloatPoint* point, int* position, int* offset, float x, float* y,
                          bool clampToLastLine, bool suppressClamp) override;
    // The indent and alignment offset the line adds to its paragraph's margin.
    float GetIndentAndAlignment();

    // Cuts the chain behind this line; the caller takes over the reference on the line returned.
    KvLineItem2* DetachNext();
    // Takes the items off the line as a chain outside any line; the caller owns its head.
    KvTextItem2* TakeItems();
    KvLineItem2* GetPreviousObject() const { return m_previous; }
    KvTextParagraphItem* GetParagraphObject() const { return m_paragraph; }
    KvTextItem2* GetFirstItemObject() const { return m_firstItem; }
    KvLineItem2* GetNextObject() const { return m_next; }
    float GetSpacedHeight() const { return m_spacedAscent + m_spacedDescent; }
    void SetAlignOffset(float offset) { m_alignOffset = offset; }
    void SetFilling(bool filling) { m_filling = filling; }

protected:
    // The height of a line under the spacing rule of the paragraph given.
    static float SpacedHeightUnder(KvLineItem2* line, KvTextParagraphItem* paragraph);
    void RecomputeSpacedMetrics();
    // Steps shared by IncludeMetrics and UpdateMetrics: store new metrics and report the height.
    void ApplyNewMetrics(float ascent, float descent);
    IKvPaginatedText* Document() const;
    bool Frozen() const;

    float m_ascent;
    float m_descent;
    float m_spacedAscent;
    float m_spacedDescent;
    bool m_flag;
    float m_alignOffset;
    KvTextParagraphItem* m_paragraph;
    KvLineItem2* m_previous;
    KvLineItem2* m_next;       // counted
    KvTextItem2* m_firstItem;  // counted
    float m_contentWidth;
    float m_inkCorrection;
    bool m_filling;
    float m_underlineOffset;
    float m_underlineThickness;
    LONG m_length;
};
