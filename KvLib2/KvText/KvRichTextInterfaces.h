// The interfaces of rich text: the text run (IKvTextItem2) that every item kind answers, and the
// links a run follows to its line, paragraph and document. Text is UTF-16 (char16_t) throughout;
// positions inside a run count stored characters, then trailing spaces, then the end tab.
#pragma once

#include <memory>
#include <vector>

#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"
#include "KvText/KvTextInterfaces.h"
#include "KvUtil2/KvRect.h"

KV_DECLARE_GUID(IID_IKvTextItem2);
KV_DECLARE_GUID(IID_IKvVariableItem);
KV_DECLARE_GUID(IID_IKvLineItem2);
KV_DECLARE_GUID(IID_IKvTextParagraphItem);
KV_DECLARE_GUID(IID_IKvPaginatedText);
KV_DECLARE_GUID(IID_IKvBulletItem);
KV_DECLARE_GUID(IID_IKvNumberedBulletItem);
KV_DECLARE_GUID(IID_IKvGraphicalBulletItem);

class IKvLineItem2;
class IKvTextParagraphItem;
class IKvPaginatedText;
class IKvPolygon;
class IKvTemplateVector;
class KvMatrixList;
class KvGfxDrawParams;
struct KvDrawListItem;

// An outline entry: a polygon in the caller's coordinates, the fill that paints it and a name
// (a glyph's character, "Polygon" for a run's box). Lists of them are growable arrays the caller
// owns; every drawing appends at the end.
using KvRefPairEntry = KvDrawListItem;
using KvRefPairList = std::vector<KvDrawListItem>;

class IKvTextItem2 : public virtual IKvUnknown {
public:
    // Text storage and conversion.
    virtual void SetAnsiText(const char* text) = 0;
    virtual void SetText(const char16_t* text) = 0;
    virtual const char16_t* GetText() = 0;
    virtual const char* GetAnsiText() = 0;
    virtual void SetFont(IKvTextFont* font) = 0;
    virtual KvInterfacePtr<IKvTextFont> GetFont() = 0;
    virtual void SetSize(const float& points) = 0;
    virtual float GetSize() = 0;

    // Fills and offsets.
    virtual void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) = 0;
    virtual KvInterfacePtr<IKvGfxFill>& GetFill() = 0;
    virtual void SetHighlightFill(const KvInterfacePtr<IKvGfxFill>& fill) = 0;
    virtual KvInterfacePtr<IKvGfxFill>& GetHighlightFill() = 0;
    virtual void SetShadowFill(const KvInterfacePtr<IKvGfxFill>& fill) = 0;
    virtual void SetShadowOffset(const KvPoint& offset) = 0;
    virtual KvInterfacePtr<IKvGfxFill>& GetShadowFill() = 0;
    virtual void SetOffset(const float& x, const float& y) = 0;
    virtual void InvalidateFrom(int index) = 0;
    virtual bool IsRendered() = 0;

    // Transform and measuring.
    virtual void SetTransformParameter(const int& value) = 0;
    virtual int GetTransformParameter() = 0;
    virtual bool UpdateTransform(bool force) = 0;
    virtual void Measure() = 0;
    virtual float GetBounds(KvRect& out) = 0;
    virtual int GetLength() = 0;
    virtual bool SetLetterSpacing(float pixels) = 0;
    virtual bool SetWordSpacing(float pixels) = 0;
    virtual bool SetHorizontalScale(const float& scale) = 0;
    virtual float GetHorizontalScale() = 0;
    virtual void SetBold(const bool& bold) = 0;
    virtual void SetItalic(const bool& italic) = 0;
    virtual void SetOutline(const bool& outline) = 0;
    virtual IKvTextItem2* HitTest(const float& x, int& position, int& offset, float& runX) = 0;
    virtual int GetTrailingSpaceCount() = 0;
    virtual float GetSpaceWidth() = 0;
    virtual int GetSpaceCount() = 0;
    virtual float GetWidth() = 0;
    // A new string the caller frees with delete[], or null.
    virtual char16_t* GetNextWord(SHORT& position, const char16_t* delimiters) = 0;
    virtual const char16_t* GetSpaceCharacter() = 0;
    virtual int FindBreak(float width, bool atSpaceOnly) = 0;
    virtual void Trace(const char16_t* message) = 0;
    virtual bool ContainsCharacter(char16_t character) = 0;
    virtual float GetInkWidth() = 0;
    virtual float GetTextWidth() = 0;
    virtual float GetCharacterOffset(int index) = 0;
    virtual void Invalidate() = 0;
    virtual void ClearRendered() = 0;

    // Chain links.
    virtual void SetLine(IKvLineItem2* line) = 0;
    virtual IKvLineItem2* GetLine() = 0;
    virtual IKvTextItem2* GetNext() = 0;
    virtual IKvTextItem2* GetPrevious() = 0;
    virtual IKvTextItem2* GetNextInFlow() = 0;
    virtual IKvTextItem2* GetPreviousInFlow() = 0;
    virtual void InsertBefore(IKvTextItem2* item) = 0;
    virtual void InsertAfter(IKvTextItem2* item) = 0;
    virtual void Remove() = 0;
    virtual void Truncate(int keep, bool adjustLine) = 0;
    virtual void RemoveFirst(int count) = 0;
    virtual bool Merge(IKvTextItem2* other) = 0;
    virtual int SplitAtWidth(IKvTextItem2* head, float width, bool atSpaceOnly, bool force) = 0;

    virtual float GetAscent() = 0;
    virtual float GetDescent() = 0;
    virtual void MoveToLine(IKvLineItem2* line) = 0;
    virtual bool IsText() = 0;
    virtual void SetDocumentChanged(bool changed) = 0;
    virtual bool IsDocumentChanged() = 0;
    virtual SHORT GetScriptPosition() = 0;
    virtual void SetScriptPosition(SHORT position) = 0;
    virtual bool HasBreakOpportunity() = 0;
    virtual void ResetSpacing() = 0;
    virtual float GetNominalExtent() = 0;
    virtual float GetNominalAdvance() = 0;
    virtual float GetNominalSpaceWidth() = 0;
    virtual bool HasEndTab() = 0;
    virtual void SetEndTab(bool endTab) = 0;
    virtual void SetTabWidth(float width) = 0;
    virtual float GetTabWidth() = 0;
    virtual BYTE GetGlyphMode() = 0;
    virtual void SetGlyphMode(BYTE mode) = 0;
    virtual void SetCodePage(int codePage) = 0;
    // A new run of the same kind and style, holding the one reference.
    virtual IKvTextItem2* Clone(bool withText) = 0;
    virtual void SetUnderlinePen(const std::shared_ptr<KvVectorPenProperties2>& pen) = 0;
    // 0 none, 1 solid, 2 short dashes, 3 long dashes.
    virtual void SetUnderline(int kind) = 0;

    // The render pass: places the run at the pen position (x, y), renders its mask when anything
    // that shapes it changed, and advances x by the run's width. The placement list may be null.
    virtual void Render(float& x, float& y, const KvMatrixList* placement, LONG unused, const KvFloatRect& clip,
                        float extraWidth, bool outlineRender) = 0;
    // The outline render pass: as Render, but the run keeps its mask at whole pixels and only
    // draws again when the glyph matrix, the fractional pen position or the underline length
    // changed; with a list it appends its glyphs (and its box, named "Polygon") as outlines.
    virtual void RenderOutline(float& x, float& y, LONG unused, const KvFloatRect& clip, KvRefPairList* list,
                               float extraWidth, bool outlineRender) = 0;
    // The paint passes after a render pass: the box behind the text, the shadow, the glyphs.
    virtual void DrawHighlight(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) = 0;
    virtual void DrawShadow(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) = 0;
    virtual void DrawText(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) = 0;

protected:
    ~IKvTextItem2() = default;
};

// The sign in front of a paragraph: a fixed width it reserves and the indent of its content.
class IKvBulletItem : public virtual IKvTextItem2 {
public:
    virtual void SetWidth(float pixels) = 0;
    virtual void SetIndent(float pixels) = 0;

protected:
    ~IKvBulletItem() = default;
};

// A bullet whose text is its paragraph's number in one of eight styles.
class IKvNumberedBulletItem : public virtual IKvBulletItem {
public:
    virtual void SetFormat(int style, const char* prefix, const char* suffix) = 0;
    virtual void SetNumber(int number) = 0;

protected:
    ~IKvNumberedBulletItem() = default;
};

// What a graphical bullet needs of a picture that draws itself: it is locked while held, and
// stopped once when the bullet lets it go.
class IKvPictureSource : public virtual IKvUnknown {
public:
    // Draws the part sourceRect of the picture into the target through the transform list,
    // clipped by the parameters.
    virtual void Draw(IKvGfxDrawTarget* target, const KvRect* sourceRect, const KvMatrixList* transforms,
                      const KvGfxDrawParams* params) = 0;
    virtual void GetRect(KvRect* out) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // False when the source has no picture to give.
    virtual bool IsReady() = 0;
    virtual void Stop() = 0;

protected:
    ~IKvPictureSource() = default;
};

// A bullet that shows a picture, fitted to its line: a picture source or a vector picture drawn
// in one colour.
class IKvGraphicalBulletItem : public virtual IKvBulletItem {
public:
    virtual void SetPicture(IKvPictureSource* source) = 0;
    // Must not be null: a null picture is refused and changes nothing.
    virtual void SetVectorPicture(IKvTemplateVector* picture) = 0;
    // Entries 1 and 2 of the vector picture's colour table; -1 (no colour) keeps its own colours.
    virtual void SetColour(LONG colour) = 0;

protected:
    ~IKvGraphicalBulletItem() = default;
};

// A run that carries the application's identifier of a value, found again by it to set its
// text; variable runs never merge into one.
class IKvVariableItem : public virtual IKvTextItem2 {
public:
    // Nothing is invalidated: the identifier does not show.
    virtual void SetVariable(LONG id) = 0;
    virtual LONG GetVariable() = 0;

protected:
    ~IKvVariableItem() = default;
};

// One laid-out line: items side by side on one baseline. Descents are stored positive. The
// operations stand in the order of the interface's table, which callers reaching a line by its
// class ID rely on.
class IKvLineItem2 : public virtual IKvUnknown {
public:
    virtual void SetMetrics(const float& ascent, float descent) = 0;
    virtual float GetAscent() = 0;
    virtual float GetDescent() = 0;
    virtual void GetSpacedMetrics(float* ascent, float* descent) = 0;
    virtual float GetWidth(bool withTabs) = 0;
    virtual float GetAlignOffset() = 0;
    virtual float GetLeft() = 0;
    virtual void SetFlag(bool flag) = 0;
    // Drawing, with *y running from the line's top to its bottom. Draw renders the items at x
    // (margin, indent and alignment included); DrawSelection and HitTest take x with the
    // paragraph's margin only (and the bullet's advance on a paragraph's first line).
    virtual bool Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context) = 0;
    // Paints the rendered items' glyphs; clears the line's invalid area.
    virtual void Render(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) = 0;
    // Inverts what a selection of characters covers; true when the selection ends on this line.
    virtual bool DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                               const KvRect* clip, int selectionStart, int selectionEnd, float x, float* y,
                               int* counter, float extra) = 0;
    // Moves pending items into the line while they fit; *pending becomes the first item left
    // over (null when all were placed). True when the line's items changed.
    virtual bool FillLine(IKvTextItem2** pending) = 0;
    virtual void SetParagraph(IKvTextParagraphItem* paragraph) = 0;
    virtual IKvTextParagraphItem* GetParagraph() = 0;
    virtual IKvLineItem2* GetNext() = 0;
    virtual IKvLineItem2* GetPrevious() = 0;
    virtual IKvLineItem2* GetNextLine() = 0;
    virtual IKvLineItem2* GetPreviousLine() = 0;
    virtual IKvTextItem2* GetFirstItem() = 0;
    virtual void SetFirstItem(IKvTextItem2* chain) = 0;
    virtual void InsertBefore(IKvLineItem2* line) = 0;
    virtual void InsertAfter(IKvLineItem2* line) = 0;
    virtual void Remove() = 0;
    virtual IKvTextItem2* HitTest(const KvFloatPoint* point, int* position, int* offset, float x, float* y,
                                  bool clampToLastLine, bool suppressClamp) = 0;
    virtual void InvalidateArea() = 0;
    virtual void IncludeMetrics(float ascent, float descent) = 0;
    virtual void MoveToParagraph(IKvTextParagraphItem* paragraph) = 0;
    virtual void InvalidateItems(bool layout) = 0;
    virtual void UpdateMetrics() = 0;
    virtual bool GetBounds(float x, float* y, KvFloatRect* rect, const KvFloatRect* clip) = 0;
    virtual bool InvalidateRange(int from, int to, int* counter) = 0;
    // Places the items by the paragraph's alignment; justify is false on a paragraph's last line.
    virtual void Align(bool justify) = 0;
    // The content width anew, each tab's advance recomputed from the pen where it starts.
    virtual void MeasureWidth() = 0;
    virtual void SetContentWidth(float width) = 0;
    virtual float GetContentWidth() = 0;
    virtual float GetFullWidth() = 0;
    virtual float GetUnderlineOffset() = 0;
    virtual float GetUnderlineThickness() = 0;
    virtual int GetRequiredWidth() = 0;
    virtual void AddLength(int delta) = 0;
    virtual int GetLength() = 0;

protected:
    ~IKvLineItem2() = default;
};

// One paragraph: its formatting, its lines and an optional bullet. The operations stand in the
// order of the interface's table.
class IKvTextParagraphItem : public virtual IKvUnknown {
public:
    virtual IKvPaginatedText* GetDocument() = 0;
    virtual void SetDocument(IKvPaginatedText* document) = 0;
    virtual int GetLeftMargin() = 0;
    virtual int GetRightMargin() = 0;
    virtual void SetMargins(int left, int right) = 0;
    virtual void SetFirstLineIndent(int indent) = 0;
    virtual void SetHangingIndent(int indent) = 0;
    virtual void ClearIndent() = 0;
    virtual int GetFirstLineIndent() = 0;
    virtual int GetOtherLinesIndent() = 0;
    virtual void SetSpaceBefore(float space) = 0;
    virtual void SetSpaceAfter(float space) = 0;
    virtual float GetSpaceBefore() = 0;
    virtual float GetSpaceAfter() = 0;
    virtual void SetLineSpacing(int value, int divisor, bool multiple) = 0;
    // Drawing and hit testing with *y running from the paragraph's top (before its gap) to its
    // bottom; x is the left edge of the text column.
    virtual bool Draw(float x, float* y, const KvMatrixList* transform, const KvRect* clip, LONG context) = 0;
    // The closing paint pass of its bullet and lines; clears the paragraph's invalid area.
    virtual void Render(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) = 0;
    virtual bool DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                               const KvRect* clip, int selectionStart, int selectionEnd, float x, float* y,
                               int* counter) = 0;
    // Underlines the flagged ranges with a wavy line; true when the paragraph reaches the
    // bottom of the clip.
    virtual bool DrawRangeUnderlines(IKvGfxDrawTarget* surface, const KvRect* clip, const KvMatrixList* transform,
                                     const KvRect* dcClip, float x, float* y) = 0;
    virtual IKvTextParagraphItem* GetNext() = 0;
    virtual IKvTextParagraphItem* GetPrevious() = 0;
    virtual void InsertBefore(IKvTextParagraphItem* paragraph) = 0;
    virtual void InsertAfter(IKvTextParagraphItem* paragraph) = 0;
    virtual void Remove() = 0;
    virtual IKvLineItem2* GetFirstLine() = 0;
    virtual void SetFirstLine(IKvLineItem2* line) = 0;
    virtual IKvTextItem2* HitTest(const KvFloatPoint* point, int* position, int* side, float x, float* y,
                                  bool lastParagraph, bool insideOnly) = 0;
    virtual void InvalidateArea() = 0;
    virtual int GetLineCount() = 0;
    virtual int GetLength() = 0;
    virtual bool HasBullet() = 0;
    virtual void SetBullet(IKvTextItem2* bullet) = 0;
    virtual IKvTextItem2* GetBullet() = 0;
    virtual void InvalidateItems(bool layout) = 0;
    virtual float GetAvailableWidth(IKvLineItem2* line, bool useFrameWidth) = 0;
    // The paragraph's and its lines' invalid areas in document coordinates; true when any.
    virtual bool GetDirtyBounds(float x, float* y, KvFloatRect* out, const KvFloatRect* clip) = 0;
    virtual bool InvalidateRange(int from, int to, int* counter) = 0;
    virtual void SetAlignment(const int& alignment) = 0;
    virtual int GetAlignment() = 0;
    // Aligns the lines from `from` (null: the first) up to, not including, `to` (null: the end);
    // every line but the paragraph's last is justified.
    virtual void AlignLines(IKvLineItem2* from, IKvLineItem2* to) = 0;
    virtual void AddRange(int start, int length) = 0;
    virtual void AdjustRanges(int position, int inserted, int removed) = 0;
    virtual KvPosition GetFirstRangePosition() = 0;
    virtual void GetNextRange(KvPosition& position, int& start, int& length) = 0;
    virtual int GetRangeCount() = 0;
    virtual void GetRange(int index, int& start, int& length) = 0;
    virtual void RemoveAllRanges() = 0;
    virtual void RemoveRangeAt(KvPosition position) = 0;
    virtual void SetRangeFlag(bool flag) = 0;
    virtual bool GetRangeFlag() = 0;
    virtual float GetHeight() = 0;
    virtual void AddToHeight(float delta) = 0;
    virtual float GetNextTabPosition(float x) = 0;
    virtual void SetTabInterval(float interval) = 0;
    virtual void AddTab(float position, int kind) = 0;
    virtual void RemoveAllTabs() = 0;

protected:
    ~IKvTextParagraphItem() = default;
};

// The document: the factories of its parts, its layout settings and whole-document queries.
class IKvPaginatedText : public virtual IKvUnknown {
public:
    virtual IKvTextParagraphItem* CreateParagraph() = 0;
    virtual IKvLineItem2* CreateLine() = 0;
    virtual IKvTextItem2* CreateTextItem(IKvTextItem2* source, bool copyText, bool gdi) = 0;
    virtual IKvBulletItem* CreateBullet() = 0;
    virtual IKvNumberedBulletItem* CreateNumberedBullet() = 0;
    // A KvGDIVariableItem when gdi is set, else a KvVariableItem; a copy of the source's style
    // (and its text when asked) and identifier when there is a source.
    virtual IKvVariableItem* CreateVariableItem(IKvVariableItem* source, bool copyText, bool gdi) = 0;
    virtual IKvGraphicalBulletItem* CreateGraphicalBullet() = 0;
    virtual float GetLayoutWidth() = 0;
    virtual void GetLayoutSize(KvFloatPoint& out) = 0;
    virtual void SetLayoutWidth(const float& width) = 0;
    virtual void SetContentHeight(const float& height) = 0;
    virtual int GetHorizontalMargins() = 0;
    virtual void SetDeviceOrigin(const KvFloatPoint& origin) = 0;
    virtual void GetDeviceOrigin(KvFloatPoint& out) = 0;
    virtual void InvalidateAll() = 0;
    virtual void AddContentHeight(const float& delta) = 0;
    virtual float GetContentHeight() = 0;
    virtual void RemoveAllParagraphs() = 0;
    virtual IKvTextParagraphItem* GetFirstParagraph() = 0;
    virtual SHORT SetFirstParagraph(IKvTextParagraphItem* paragraph) = 0;
    // A new paragraph after the last one (the first when there is none) whose one line takes the
    // chain of items, flowed over as many lines as the layout width needs; the caller keeps its
    // reference on the chain. Returns the paragraph, held by the document, or null.
    virtual IKvTextParagraphItem* AppendParagraph(IKvTextItem2* items) = 0;
    virtual IKvVariableItem* FindVariableItem(LONG id) = 0;
    virtual IKvTextFontMan* GetFontManager() = 0;
    virtual LONG CountParagraphs(bool withTextOnly) = 0;
    virtual void SetDrawPartialLines(bool draw) = 0;
    virtual bool GetDrawPartialLines() = 0;
    virtual void SetPageMode(bool pageMode) = 0;
    virtual bool GetPageMode() = 0;
    virtual bool SetMargins(LONG left, LONG right, LONG top, LONG bottom, LONG extra1, LONG extra2) = 0;
    virtual void GetMargins(LONG* left, LONG* right, LONG* top, LONG* bottom) = 0;
    virtual LONG GetMarginExtra() = 0;
    virtual bool HasSelection() = 0;
    virtual bool IsSelectionLocked() = 0;
    virtual void LockSelection() = 0;
    virtual void UnlockSelection() = 0;
    virtual void HideCaret() = 0;
    virtual bool IsCaretShown() = 0;
    virtual void RenumberBullets() = 0;
    virtual void RemoveEmptyLines(IKvTextItem2* from, IKvTextItem2* to) = 0;
    virtual bool MergeLines(IKvLineItem2* first, IKvLineItem2* second) = 0;
    virtual void InsertItems(IKvLineItem2* line, IKvTextItem2* items, IKvLineItem2* followingLine) = 0;
    // Removes count characters from the offset of an item on (count 0 splits its line there).
    // Returns the chain cut off behind the edit point on its line and stores in *followingLine
    // the lines that followed the edited line, taken out of the paragraph; each holds one
    // reference for the caller, who hands them to InsertItems and then releases them.
    virtual IKvTextItem2* DeleteText(IKvLineItem2** followingLine, IKvTextItem2* item, int offset, int count) = 0;
    virtual void InvalidateLayout(bool remeasure) = 0;
    virtual void SetChanged(bool changed) = 0;
    virtual bool IsChanged() = 0;
    virtual void SetInvalidationFrozen(bool frozen) = 0;
    virtual bool IsInvalidationFrozen() = 0;
    virtual void SetViewRect(const KvRect& rect) = 0;
    virtual void GetViewRect(KvRect& out) = 0;
    virtual LONG GetViewWidth() = 0;
    virtual void InvalidateTotalHeight() = 0;
    virtual void SetStoredFlag(bool flag) = 0;
    virtual void SetPenColour(COLORREF colour) = 0;
    virtual LONG GetCharacterCount() = 0;
    virtual void SetUserValue(LONG value) = 0;
    virtual LONG GetUserValue() = 0;

    // Geometry and scrolling. Heights passed in are the view's; the usable height leaves out the
    // top and bottom margins. The scroll operations answer whether they moved the text.
    virtual void SetScrollPosition(const KvFloatPoint& position) = 0;
    virtual void GetScrollPosition(KvFloatPoint& out) = 0;
    virtual void SetVerticalAlignment(SHORT alignment) = 0;
    virtual float GetTopOffset() = 0;
    virtual float GetTotalHeight() = 0;
    virtual void UpdateVerticalAlignment() = 0;
    virtual bool GetLineExtent(LONG line, float* top, float* height) = 0;
    virtual bool GetParagraphExtent(LONG paragraph, float* top, float* height) = 0;
    virtual float GetParagraphAscent(LONG paragraph) = 0;
    virtual LONG GetFirstVisibleLine(bool* exact) = 0;
    virtual bool ScrollLinesUp(LONG count) = 0;
    virtual bool ScrollLinesDown(LONG count, LONG viewHeight) = 0;
    virtual bool ScrollParagraphUp() = 0;
    virtual bool ScrollParagraphDown(LONG viewHeight) = 0;
    virtual bool ScrollPageUp(LONG viewHeight) = 0;
    virtual bool ScrollPageDown(LONG viewHeight) = 0;
    virtual bool ScrollToLine(LONG line, LONG viewHeight) = 0;
    virtual bool ScrollToPosition(LONG position, LONG viewHeight, LONG viewWidth) = 0;

    // Half-character positions, the caret and the selection.
    virtual IKvTextItem2* FindItemAtPosition(LONG position, LONG* itemStart) = 0;
    virtual void ItemFromPosition(IKvTextItem2** item, LONG* position) = 0;
    virtual IKvTextItem2* HitTest(float x, float y, LONG* position, LONG* second, bool insideOnly) = 0;
    virtual void GetCaretRect(KvFloatRect* out, LONG position, bool withoutDescent, bool characterWidth) = 0;
    virtual void SetCaretAndAnchor(LONG position) = 0;
    virtual void SetCaret(LONG position) = 0;
    virtual bool GetCaret(LONG* position) = 0;
    virtual void ExtendSelection(LONG position) = 0;
    virtual void ClearSelection() = 0;
    virtual bool GetSelection(LONG* start, LONG* end) = 0;
    virtual bool GetAnchor(LONG* anchor) = 0;
    virtual bool GetSelectionActiveEnd(LONG* position) = 0;
    virtual void SaveSelectionState(LONG* anchor, LONG* a, LONG* b, bool keepLock) = 0;
    virtual void RestoreSelectionState(LONG anchor, LONG a, LONG b, bool keepLock) = 0;
    virtual void SetSelectionHidden(bool hidden) = 0;
    virtual bool InvalidateCharacters(LONG first, LONG last) = 0;

    // Drawing: the render pass, the highlight and shadow paint with the closing text paint,
    // the selection, and the invalid area inside a view.
    virtual void Draw(const KvMatrixList* transform, const KvRect* clip, LONG option) = 0;
    virtual void DrawHighlightsAndShadows(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused,
                                          const KvRect& clip) = 0;
    virtual void DrawSelection(IKvGfxDrawTarget* target, const KvMatrixList* transform, const KvRect* dcClip,
                               const KvRect* clip) = 0;
    virtual bool GetInvalidRect(KvFloatRect* out, const KvFloatRect* view) = 0;
    // The wavy underlines of the paragraphs' flagged ranges, in the range colour.
    virtual void DrawRangeUnderlines(IKvGfxDrawTarget* surface, const KvRect* clip, const KvMatrixList* transform,
                                     const KvRect* dcClip) = 0;
    virtual void SetRangeColour(COLORREF colour) = 0;
    virtual COLORREF GetRangeColour() = 0;

protected:
    ~IKvPaginatedText() = default;
};
