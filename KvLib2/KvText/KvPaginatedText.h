// The rich-text document: the factories of its paragraphs, lines and items, the chain of
// paragraphs it holds, its layout settings (width, margins, view, origin) and the flags that
// paragraphs, lines and runs read back through IKvPaginatedText.
#pragma once

#include "KvText/KvInvalidRect.h"
#include "KvText/KvRichTextInterfaces.h"
#include "platform/gdi/KvGdi.h"

class KvLineItem2;
class KvTextItem2;
class KvTextParagraphItem;

class KvPaginatedText : public virtual IKvPaginatedText, public virtual KvUnknown, public virtual KvInvalidRect {
public:
    explicit KvPaginatedText(IKvTextFontMan* fontManager);
    ~KvPaginatedText() override;

    // The class-table creator: the argument is the font manager's interface pointer.
    static IKvUnknown* Create(LONG_PTR fontManager);

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }

    // IKvPaginatedText
    IKvTextParagraphItem* CreateParagraph() override;
    IKvLineItem2* CreateLine() override;
    IKvTextItem2* CreateTextItem(IKvTextItem2* source, bool copyText, bool gdi) override;
    IKvVariableItem* CreateVariableItem(IKvVariableItem* source, bool copyText, bool gdi) override;
    IKvBulletItem* CreateBullet() override;
    IKvNumberedBulletItem* CreateNumberedBullet() override;
    IKvGraphicalBulletItem* CreateGraphicalBullet() override;
    void RenumberBullets() override;
    void RemoveEmptyLines(IKvTextItem2* from, IKvTextItem2* to) override;
    bool MergeLines(IKvLineItem2* first, IKvLineItem2* second) override;
    void InsertItems(IKvLineItem2* line, IKvTextItem2* items, IKvLineItem2* followingLine) override;
    IKvTextItem2* DeleteText(IKvLineItem2** followingLine, IKvTextItem2* item, int offset, int count) override;
    float GetLayoutWidth() override { return m_layoutWidth; }
    void GetLayoutSize(KvFloatPoint& out) override { out.Set(m_layoutWidth, m_contentHeight); }
    void SetLayoutWidth(const float& width) override { m_layoutWidth = width; }
    void SetContentHeight(const float& height) override { m_contentHeight = height; }
    int GetHorizontalMargins() override { return m_leftMargin + m_rightMargin; }
    void SetDeviceOrigin(const KvFloatPoint& origin) override { m_deviceOrigin = origin; }
    void GetDeviceOrigin(KvFloatPoint& out) override { out = m_deviceOrigin; }
    void InvalidateAll() override;
    void AddContentHeight(const float& delta) override { m_contentHeight += delta; }
    float GetContentHeight() override { return m_contentHeight; }
    void RemoveAllParagraphs() override;
    IKvTextParagraphItem* GetFirstParagraph() override;
    SHORT SetFirstParagraph(IKvTextParagraphItem* paragraph) override;
    IKvTextParagraphItem* AppendParagraph(IKvTextItem2* items) override;
    IKvVariableItem* FindVariableItem(LONG id) override;
    IKvTextFontMan* GetFontManager() override;
    LONG CountParagraphs(bool withTextOnly) override;
    void SetDrawPartialLines(bool draw) override { m_drawPartialLines = draw; }
    bool GetDrawPartialLines() override { return m_drawPartialLines; }
    void SetPageMode(bool pageMode) override { m_pageMode = pageMode; }
    bool GetPageMode() override { return m_pageMode; }
    bool SetMargins(LONG left, LONG right, LONG top, LONG bottom, LONG extra1, LONG extra2) override;
    void GetMargins(LONG* left, LONG* right, LONG* top, LONG* bottom) override;
    LONG GetMarginExtra() override { return m_marginExtra1; }
    bool HasSelection() override { return m_selectionActive; }
    bool IsSelectionLocked() override { return m_selectionLockCount != 0; }
    void LockSelection() override { ++m_selectionLockCount; }
    void UnlockSelection() override { --m_selectionLockCount; }
    void HideCaret() override { m_caretShown = false; }
    bool IsCaretShown() override { return m_caretShown; }
    void InvalidateLayout(bool remeasure) override;
    void SetChanged(bool changed) override { m_changed = changed; }
    bool IsChanged() override { return m_changed; }
    void SetInvalidationFrozen(bool frozen) override { m_invalidationFrozen = frozen; }
    bool IsInvalidationFrozen() override { return m_invalidationFrozen; }
    void SetViewRect(const KvRect& rect) override
    {
        m_viewRect = rect;
        UpdateVerticalAlignment();
    }
    void GetViewRect(KvRect& out) override { out = m_viewRect; }
    LONG GetViewWidth() override { return m_viewRect.right - m_viewRect.left; }
    void InvalidateTotalHeight() override { m_totalHeightValid = false; }
    void SetStoredFlag(bool flag) override { m_storedFlag = flag; }
    // The colour of the one-pixel pen that paragraphs draw with through a device context: the
    // wavy range underlines. Both setters set it.
    void SetPenColour(COLORREF colour) override { m_penColour = colour; }
    LONG GetCharacterCount() override;
    void SetUserValue(LONG value) override { m_userValue = value; }
    LONG GetUserValue() override { return m_userValue; }

    void SetScrollPosition(const KvFloatPoint& position) override;
    void GetScrollPosition(KvFloatPoint& out) override { out = m_scrollPosition; }
    void SetVerticalAlignment(SHORT alignment) override;
    float GetTopOffset() override { return m_topOffset; }
    float GetTotalHeight() override;
    void UpdateVerticalAlignment() override;
    bool GetLineExtent(LONG line, float* top, float* height) override;
    bool GetParagraphExtent(LONG paragraph, float* top, float* height) override;
    float GetParagraphAscent(LONG paragraph) override;
    LONG GetFirstVisibleLine(bool* exact) override;
    bool ScrollLinesUp(LONG count) override;
    bool ScrollLinesDown(LONG count, LONG viewHeight) override;
    bool ScrollParagraphUp() override;
    bool ScrollParagraphDown(LONG viewHeight) override;
    bool ScrollPageUp(LONG viewHeight) override;
    bool ScrollPageDown(LONG viewHeight) override;
    bool ScrollToLine(LONG line, LONG viewHeight) override;
    bool ScrollToPosition(LONG position, LONG viewHeight, LONG viewWidth) override;

    IKvTextItem2* FindItemAtPosition(LONG position, LONG* itemStart) override;
    void ItemFromPosition(IKvTextItem2** item, LONG* position) override;
    IKvTextItem2* HitTest(float x, float y, LONG* position, LONG* second, bool insideOnly) override;
    void GetCaretRect(KvFloatRect* out, LONG position, bool withoutDescent, bool characterWidth) override;
    void SetCaretAndAnchor(LONG position) override;
    void SetCaret(LONG position) override;
    bool GetCaret(LONG* position) override;
    void ExtendSelection(LONG position) override;
    void ClearSelection() override;
    bool GetSelection(LONG* start, LONG* end) override;
    bool GetAnchor(LONG* anchor) override;
    bool GetSelectionActiveEnd(LONG* position) override;
    void SaveSelectionState(LONG* anchor, LONG* a, LONG* b, bool keepLock) override;
    void RestoreSelectionState(LONG anchor, LONG a, LONG b, bool keepLock) override;
    void SetSelectionHidden(bool hidden) override { m_selectionHidden = hidden; }
    bool InvalidateCharacters(LONG first, LONG last) override;

    void Draw(const KvMatrixList* transform, const KvRect* clip, LONG option) override;
    void DrawHighlightsAndShadows(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused,
                                  const KvRect& clip) override;
    void DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                       const KvRect* clip) override;
    bool GetInvalidRect(KvFloatRect* out, const KvFloatRect* view) override;
    void DrawRangeUnderlines(IKvGfxDrawTarget* surface, const KvRect* clip, const KvMatrixList* transform,
                             const KvRect* dcClip) override;
    void SetRangeColour(COLORREF colour) override { m_penColour = colour; }
    COLORREF GetRangeColour() override { return m_penColour; }
    // A selection colour makes DrawSelection fill the selected characters' box with it, to be
    // drawn before the text so that the letters stay on top; CLR_INVALID (the default) inverts
    // what is already drawn instead.
    void SetSelectionFill(COLORREF colour) { m_selectionFill = colour; }
    COLORREF GetSelectionFill() const { return m_selectionFill; }
    // A mirrored document's lines hand their items their distance from the right edge of the
    // text area. Off by default; the flag a client stores (SetStoredFlag) is its own and is not
    // read here.
    void SetMirrored(bool mirrored) { m_mirrored = mirrored; }
    bool IsMirrored() const { return m_mirrored; }
    using KvInvalidRect::GetInvalidRect;

    // Breaks a paragraph's items into lines again: each line first offers its items to the line
    // before it, then takes what fits itself, and new lines take what is left; lines left
    // empty go. The lines are aligned afterwards.
    void ReflowParagraph(IKvTextParagraphItem* paragraph);

    COLORREF GetPenColour() const { return m_penColour; }
    bool IsTotalHeightValid() const { return m_totalHeightValid; }

private:
    // Scrolls to a value: the old area and the new layout are both invalid.
    void ScrollToY(float y);
    float UsableHeight(LONG viewHeight) const { return (float)viewHeight - (float)(m_topMargin + m_bottomMargin); }
    // Flows the lines after a line up into it; the line where the flow stopped, or null.
    KvLineItem2* ReflowAfter(KvLineItem2* line);
    // Fills a line from a pending chain and adds lines behind it for what is left; a line that
    // cannot take anything takes the rest whole. The last line filled.
    KvLineItem2* FillLines(KvLineItem2* line, IKvTextItem2*& pending);
    // Takes a line out of its paragraph; the paragraph's first line moves on when it was that.
    void RemoveLine(KvLineItem2* line);
    void RemoveParagraph(KvTextParagraphItem* paragraph);
    // Drops an item that an edit left without characters, with a line or paragraph it leaves
    // empty; the first item of a paragraph stays. True when the item went.
    bool RemoveEmptiedItem(KvTextItem2* item);
    // Takes the lines after a line out of its paragraph for the caller (null when none).
    KvLineItem2* DetachFollowingLines(KvLineItem2* line);

    KvTextParagraphItem* m_firstParagraph;  // counted
    KvInterfacePtr<IKvTextFontMan> m_fontManager;
    COLORREF m_selectionFill = CLR_INVALID;
    KvFloatPoint m_deviceOrigin;
    float m_layoutWidth;
    float m_contentHeight;
    KvFloatPoint m_scrollPosition;
    SHORT m_verticalAlignment;
    float m_topOffset;
    LONG m_leftMargin, m_rightMargin, m_topMargin, m_bottomMargin;
    LONG m_marginExtra1, m_marginExtra2;
    bool m_drawPartialLines;
    bool m_pageMode;
    bool m_caretShown;
    LONG m_caretPosition;
    bool m_selectionActive;
    bool m_selectionHidden;
    LONG m_anchor;
    LONG m_selectionStart;
    LONG m_selectionEnd;
    LONG m_selectionLockCount;
    bool m_changed;
    bool m_invalidationFrozen;
    KvRect m_viewRect;
    bool m_totalHeightValid;
    float m_totalHeight;
    bool m_storedFlag;
    bool m_mirrored = false;
    LONG m_userValue;
    COLORREF m_penColour;
};
