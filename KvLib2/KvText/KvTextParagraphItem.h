// One paragraph of a document: margins, indents, spacing, the line-spacing rule, alignment,
// tab stops and flagged ranges, its chain of lines and an optional bullet. Paragraphs are chained
// forwards, each holding the next; the paragraph keeps the sum of its lines' spaced heights.
#pragma once

#include "KvText/KvInvalidRect.h"
#include "KvText/KvRichTextInterfaces.h"
#include "KvText/KvTextTabManager.h"
#include "KvUtil2/KvList.h"

class KvLineItem2;

class KvTextParagraphItem : public virtual IKvTextParagraphItem,
                            public virtual KvUnknown,
                            public virtual KvInvalidRect {
public:
    // Alignments the line applies.
    enum : LONG { AlignLeft = 0, AlignRight = 1, AlignCentre = 2, AlignScale = 3, AlignSpread = 4, AlignSpreadSpaces = 5 };

    KvTextParagraphItem() = default;
    ~KvTextParagraphItem() override;

    // The explicit stop that a tab starting at *x ends on (null for a default stop); moves *x.
    virtual KvTextTab* FindNextTab(float* x) { return m_tabs.GetNextTabPosition(*x); }
    // Applies the line-spacing rule to a line's natural ascent and (positive) descent.
    void ApplyLineSpacing(float& ascent, float& descent) const;
    // Refreshes the characters of a range, on the line where the range starts.
    void RefreshRange(int start, int length);

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }

    // IKvTextParagraphItem
    IKvPaginatedText* GetDocument() override { return m_document; }
    void SetDocument(IKvPaginatedText* document) override { m_document = document; }
    int GetLeftMargin() override { return m_leftMargin; }
    int GetRightMargin() override { return m_rightMargin; }
    void SetMargins(int left, int right) override;
    void SetFirstLineIndent(int indent) override { m_indentFirstLine = true, m_indent = indent; }
    void SetHangingIndent(int indent) override { m_indentFirstLine = false, m_indent = indent; }
    void ClearIndent() override { m_indent = 0; }
    int GetFirstLineIndent() override { return m_indentFirstLine ? m_indent : 0; }
    int GetOtherLinesIndent() override { return m_indentFirstLine ? 0 : m_indent; }
    void SetSpaceBefore(float space) override;
    void SetSpaceAfter(float space) override;
    float GetSpaceBefore() override { return m_spaceBefore; }
    float GetSpaceAfter() override { return m_spaceAfter; }
    void SetLineSpacing(int value, int divisor, bool multiple) override;
    IKvTextParagraphItem* GetNext() override;
    IKvTextParagraphItem* GetPrevious() override;
    void InsertBefore(IKvTextParagraphItem* paragraph) override;
    void InsertAfter(IKvTextParagraphItem* paragraph) override;
    void Remove() override;
    IKvLineItem2* GetFirstLine() override;
    void SetFirstLine(IKvLineItem2* line) override;
    void InvalidateArea() override;
    int GetLineCount() override;
    int GetLength() override;
    bool HasBullet() override { return m_bullet != nullptr; }
    void SetBullet(IKvTextItem2* bullet) override;
    IKvTextItem2* GetBullet() override { return m_bullet; }
    void InvalidateItems(bool layout) override;
    float GetAvailableWidth(IKvLineItem2* line, bool useFrameWidth) override;
    bool InvalidateRange(int from, int to, int* counter) override;
    void SetAlignment(const int& alignment) override { m_alignment = alignment; }
    int GetAlignment() override { return m_alignment; }
    void AlignLines(IKvLineItem2* from, IKvLineItem2* to) override;
    void AddRange(int start, int length) override;
    void AdjustRanges(int position, int inserted, int removed) override;
    KvPosition GetFirstRangePosition() override { return m_ranges.GetHeadPosition(); }
    void GetNextRange(KvPosition& position, int& start, int& length) override;
    int GetRangeCount() override { return m_ranges.GetCount(); }
    void GetRange(int index, int& start, int& length) override;
    void RemoveAllRanges() override;
    void RemoveRangeAt(KvPosition position) override;
    void SetRangeFlag(bool flag) override { m_rangeFlag = flag; }
    bool GetRangeFlag() override { return m_rangeFlag; }
    float GetHeight() override;
    void AddToHeight(float delta) override;
    float GetNextTabPosition(float x) override;
    void SetTabInterval(float interval) override;
    void AddTab(float position, int kind) override;
    void RemoveAllTabs() override { m_tabs.RemoveAll(); }
    bool Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context) override;
    void Render(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) override;
    bool DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                       const KvRect* clip, int selectionStart, int selectionEnd, float x, float* y,
                       int* counter) override;
    IKvTextItem2* HitTest(const KvFloatPoint* point, int* position, int* side, float x, float* y,
                          bool lastParagraph, bool insideOnly) override;
    bool GetDirtyBounds(float x, float* y, KvFloatRect* out, const KvFloatRect* clip) override;
    bool DrawRangeUnderlines(IKvGfxDrawTarget* surface, const KvRect* clip, const KvMatrixList* transform,
                             const KvRect* dcClip, float x, float* y) override;
    // A wavy line of steps 2 long, alternating 1 to each side, from one point to another.
    static void DrawZigzag(IKvGfxDC* dc, const KvFloatPoint* from, const KvFloatPoint* to);
    float GetGapAbove() const { return GapAbove(); }

    float GetLinesHeight() const { return m_height; }
    KvTextTabManager& GetTabs() { return m_tabs; }
    KvTextParagraphItem* GetNextObject() const { return m_next; }
    KvTextParagraphItem* GetPreviousObject() const { return m_previous; }

private:
    struct Range {
        LONG start;
        LONG length;
    };
    bool Frozen() const { return !m_document || m_document->IsInvalidationFrozen(); }
    // The space this paragraph adds above itself after its predecessor's space after.
    float GapAbove() const;

    IKvPaginatedText* m_document = nullptr;  // not counted
    KvLineItem2* m_firstLine = nullptr;      // counted
    KvTextParagraphItem* m_next = nullptr;   // counted
    KvTextParagraphItem* m_previous = nullptr;
    float m_spaceBefore = 0;
    float m_spaceAfter = 0;
    LONG m_leftMargin = 0;
    LONG m_rightMargin = 0;
    LONG m_indent = 0;
    bool m_indentFirstLine = false;
    float m_spacingValue = 0;
    float m_spacingDescent = 0;
    bool m_spacingMultiple = false;
    IKvTextItem2* m_bullet = nullptr;  // counted
    LONG m_alignment = AlignLeft;
    float m_height = 0;
    KvList<Range> m_ranges;
    bool m_rangeFlag = false;
    KvTextTabManager m_tabs;
};
