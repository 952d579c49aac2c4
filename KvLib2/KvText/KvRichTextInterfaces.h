// The interfaces of rich text: the text run (IKvTextItem2) that every item kind answers, and the
// links a run follows to its line, paragraph and document. Text is UTF-16 (char16_t) throughout;
// positions inside a run count stored characters, then trailing spaces, then the end tab.
#pragma once

#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvText/KvTextInterfaces.h"
#include "KvUtil2/KvRect.h"

KV_DECLARE_GUID(IID_IKvTextItem2);
KV_DECLARE_GUID(IID_IKvVariableItem);

class IKvLineItem2;
class IKvTextParagraphItem;
class IKvPaginatedText;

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

    virtual float GetAscent() = 0;
    virtual float GetDescent() = 0;
    virtual bool IsText() = 0;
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

protected:
    ~IKvTextItem2() = default;
};

// Answered by the variable items; runs never merge into one.
class IKvVariableItem : public virtual IKvUnknown {
public:
    virtual LONG GetVariableId() = 0;

protected:
    ~IKvVariableItem() = default;
};
