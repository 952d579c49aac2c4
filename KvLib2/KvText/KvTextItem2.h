// One run of rich text: UTF-16 characters in one font, size and style, with the measured widths
// and per-character tables that lines break, hit-test and draw from. Every item kind (GDI runs,
// bullets, variables) derives from it. Trailing spaces are counted, never stored, so that lines
// can hang them past the margin; measurements stay in font units until the run's transform turns
// them into pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvGfxLib2/KvVectorDraw.h"
#include "KvText/KvRichTextInterfaces.h"
#include "KvText/KvTextRenderInfo.h"
#include "KvUtil2/KvString.h"
#include "KvVector/KvPolygon.h"

class KvTextItem2;

// Computes the positions of a run's glyphs from its pen origin and draws them: one member per
// processor family, chosen when the run is built; every member computes the x87 formula.
// Without a list the glyphs go into the run's mask; with one they are appended to it as
// outline polygons, each with its fill and named by its character.
typedef void (*KvTextGlyphPositioner)(KvTextItem2& run, float x, float y, KvRefPairList* list);
void KvTextGlyphPositionerX87(KvTextItem2& run, float x, float y, KvRefPairList* list);
void KvTextGlyphPositioner3DNow(KvTextItem2& run, float x, float y, KvRefPairList* list);
void KvTextGlyphPositionerSSE(KvTextItem2& run, float x, float y, KvRefPairList* list);

class KvTextItem2 : public virtual IKvTextItem2, public virtual KvUnknown, public virtual KvReferenceClass2 {
public:
    KvTextItem2();
    // The copy a line editor makes: style words, spacing and scale start afresh.
    explicit KvTextItem2(const IKvTextItem2* source);
    // The run Clone makes: the same style, with or without the characters.
    KvTextItem2(const IKvTextItem2* source, bool withText);
    ~KvTextItem2() override;

    static IKvUnknown* Create(LONG_PTR);

    // Converts code-page text with the font's code page; the number of units written.
    int ConvertToWide(const char* source, int sourceLength, char16_t* destination, int capacity);
    // Builds the advance table; the advance of the stored characters in font units.
    virtual float MeasureGlyphs(KvFloatRect& inkBox);
    float GetWidthWithoutTab();
    float GetOverhang();

    // Rendering into the run's 8-bit mask (255 no ink, glyphs towards 0), whose top-left lies at
    // the returned mask position on the target; redrawn only when the fractional position or
    // the underline length changed.
    virtual KvPoint Prepare(float& x, float& y, const KvFloatRect& clip, float extraWidth);
    virtual void PlaceGlyphs(float& x, float& y);
    virtual void DrawMask(const KvRect& rect);
    virtual void UpdateMask();
    // The glyph box grown by the outline and italic extras: the mask's content before margins.
    void GetMaskExtent(float& width, float& height);
    void DrawGlyphs(KvRefPairList* list);
    // The glyphs as outline polygons, mirrored upright onto their positions; with outline weight
    // each is stroked by the vector drawing engine instead of filled.
    void DrawGlyphOutlines(IKvDrawText& engine, KvRefPairList& list);
    float GetUnderlineLength();
    IKvAlphaSurface* GetMask();
    const KvPoint* GetMaskPosition() const { return &m_maskPosition; }
    const float* GetGlyphPositions() const { return m_glyphPositions; }
    KvTextGlyphPositioner GetGlyphPositioner() const { return m_glyphPositioner; }
    void SetGlyphPositionerForTesting(KvTextGlyphPositioner positioner) { m_glyphPositioner = positioner; }
    const KvTextRenderInfo& GetRenderInfo() const { return m_renderInfo; }
    // The document's device origin, reached through line and paragraph; (0, 0) outside one.
    virtual KvFloatPoint GetOrigin();

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }
    LONG Reserved2() override { return KvReferenceClass2::Reserved2(); }
    void Reserved3(LONG v) override { KvReferenceClass2::Reserved3(v); }

    // IKvTextItem2
    void SetAnsiText(const char* text) override;
    void SetText(const char16_t* text) override;
    const char16_t* GetText() override { return m_text; }
    const char* GetAnsiText() override;
    void SetFont(IKvTextFont* font) override;
    KvInterfacePtr<IKvTextFont> GetFont() override { return m_font; }
    void SetSize(const float& points) override;
    float GetSize() override { return m_size; }
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override { m_textFill = fill; }
    KvInterfacePtr<IKvGfxFill>& GetFill() override { return m_textFill; }
    void SetHighlightFill(const KvInterfacePtr<IKvGfxFill>& fill) override { m_highlightFill = fill; }
    KvInterfacePtr<IKvGfxFill>& GetHighlightFill() override { return m_highlightFill; }
    void SetShadowFill(const KvInterfacePtr<IKvGfxFill>& fill) override { m_shadowFill = fill; }
    void SetShadowOffset(const KvPoint& offset) override { m_shadowOffset = offset; }
    KvInterfacePtr<IKvGfxFill>& GetShadowFill() override { return m_shadowFill; }
    void SetOffset(const float& x, const float& y) override { m_offset.Set(x, y); }
    void InvalidateFrom(int index) override;
    bool IsRendered() override { return m_rendered; }
    void SetTransformParameter(const int& value) override;
    int GetTransformParameter() override { return m_transformParameter; }
    bool UpdateTransform(bool force) override;
    void Measure() override;
    float GetBounds(KvRect& out) override;
    int GetLength() override;
    bool SetLetterSpacing(float pixels) override;
    bool SetWordSpacing(float pixels) override;
    bool SetHorizontalScale(const float& scale) override;
    float GetHorizontalScale() override { return m_horizontalScale; }
    void SetBold(const bool& bold) override;
    void SetItalic(const bool& italic) override;
    void SetOutline(const bool& outline) override;
    IKvTextItem2* HitTest(const float& x, int& position, int& offset, float& runX) override;
    int GetTrailingSpaceCount() override { return m_trailingSpaces; }
    float GetSpaceWidth() override { return m_spaceWidth; }
    int GetSpaceCount() override;
    float GetWidth() override;
    char16_t* GetNextWord(SHORT& position, const char16_t* delimiters) override;
    const char16_t* GetSpaceCharacter() override { return m_spaceString; }
    int FindBreak(float width, bool atSpaceOnly) override;
    void Trace(const char16_t* message) override;
    bool ContainsCharacter(char16_t character) override;
    float GetInkWidth() override { return GetOverhang() + m_inkWidth; }
    float GetTextWidth() override { return m_textWidth; }
    float GetCharacterOffset(int index) override;
    void Invalidate() override;
    void ClearRendered() override { m_rendered = false; }
    void SetLine(IKvLineItem2* line) override { m_line = line; }
    IKvLineItem2* GetLine() override { return m_line; }
    IKvTextItem2* GetNext() override;
    IKvTextItem2* GetPrevious() override;
    IKvTextItem2* GetNextInFlow() override;
    IKvTextItem2* GetPreviousInFlow() override;
    void InsertBefore(IKvTextItem2* item) override;
    void InsertAfter(IKvTextItem2* item) override;
    void Remove() override;
    void Truncate(int keep, bool adjustLine) override;
    void RemoveFirst(int count) override;
    bool Merge(IKvTextItem2* other) override;
    int SplitAtWidth(IKvTextItem2* head, float width, bool atSpaceOnly, bool force) override;
    void MoveToLine(IKvLineItem2* line) override;
    IKvTextItem2* Clone(bool withText) override;
    void SetUnderlinePen(const std::shared_ptr<KvVectorPenProperties2>& pen) override { m_underlinePen = pen; }
    void SetUnderline(int kind) override;
    void Render(float& x, float& y, const KvMatrixList* placement, LONG unused, const KvFloatRect& clip,
                float extraWidth, bool outlineRender) override;
    void RenderOutline(float& x, float& y, LONG unused, const KvFloatRect& clip, KvRefPairList* list,
                       float extraWidth, bool outlineRender) override;
    void DrawHighlight(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) override;
    void DrawShadow(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) override;
    void DrawText(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG unused, const KvRect& clip) override;
    // The box behind the run on its line, in mask pixels before the mask margins.
    void GetBoxCorners(KvFloatPoint corners[4], float x, const KvFloatRect& clip, float extraWidth);
    void BuildBoxPolygon(const KvFloatPoint& fraction, float x, const KvFloatRect& clip, float extraWidth);
    void SetBoxPolygon(const KvFloatPoint corners[4]);
    // The box of an outline render pass: its polygon at the pen position, with a copy of the
    // highlight fill, appended under the name "Polygon".
    void AppendBoxOutline(KvRefPairList& list, float x, float y, const KvFloatRect& clip, float extraWidth);
    IKvPolygon* GetBoxPolygon() const { return m_boxPolygon.Get(); }
    LONG GetUnderlineKind() const { return m_underlineKind; }
    bool HasUnderlinePen() const { return m_underlinePen != nullptr; }
    // The characters stored, trailing spaces left out.
    LONG GetStoredLength() const { return m_length; }
    // For tests: runs measured while this is off keep no sums, and measure and break as runs
    // shorter than kKeptMeasureLength do.
    static void KeepMeasuresForTesting(bool keep) { s_keepMeasures = keep; }
    // Position 0 of the last glyph drawing, in mask pixels.
    const KvFloatPoint& GetFirstGlyphPosition() const { return m_firstGlyphPosition; }
    // The text paint of a run drawn from outlines: its glyph and underline outlines filled onto
    // the target at the mask position, without going through the mask.
    void DrawOutlines(IKvGfxDrawTarget* target, const KvRect& clip);
    // Inks the underline band into the mask between the underline start and end; with a list,
    // appends the stroked underline under the first glyph instead.
    void DrawUnderline(float thickness, KvRefPairList* list);
    void DrawUnderlineOutline(float thickness, KvRefPairList& list);
    float GetAscent() override;
    float GetDescent() override;
    bool IsText() override { return true; }
    void SetDocumentChanged(bool changed) override;
    bool IsDocumentChanged() override;
    SHORT GetScriptPosition() override { return m_scriptPosition; }
    void SetScriptPosition(SHORT position) override;
    bool HasBreakOpportunity() override;
    void ResetSpacing() override;
    float GetNominalExtent() override { return GetOverhang() + m_nominalTextWidth; }
    float GetNominalAdvance() override { return m_nominalAdvance; }
    float GetNominalSpaceWidth() override { return m_nominalSpaceWidth; }
    bool HasEndTab() override { return m_endTab; }
    void SetEndTab(bool endTab) override { m_endTab = endTab; }
    void SetTabWidth(float width) override { m_tabWidth = width; }
    float GetTabWidth() override { return m_tabWidth; }
    BYTE GetGlyphMode() override { return m_glyphMode; }
    void SetGlyphMode(BYTE mode) override { m_glyphMode = mode; }
    void SetCodePage(int codePage) override { m_codePage = codePage; }

    // Read by tests and by the other item kinds.
    bool IsMeasured() const { return m_measured; }
    const LONG* GetAdvanceTable() const { return m_advances; }
    float GetSpacingTotal() const { return m_spacingTotal; }
    float GetSpaceSpacing() const { return m_spaceSpacing; }
    const KvFloatPoint& GetOffset() const { return m_offset; }
    KvInterfacePtr<IKvTextTransform>& GetTransform() { return m_transform; }
    float GetInkLeft() const { return m_inkLeft; }
    float GetInkAscent() const { return m_inkAscent; }
    LONG GetBoxWidth() const { return m_boxWidth; }
    float GetNominalTextWidth() const { return m_nominalTextWidth; }
    // Advance in the line's layout: nominal width, trailing spaces and the tab.
    float GetLayoutAdvance();
    LONG GetBoxHeight() const { return m_boxHeight; }
    SHORT GetLetterSpacingUnits() const { return m_letterSpacing; }
    SHORT GetWordSpacingUnits() const { return m_wordSpacing; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    bool IsOutline() const { return m_outline; }
    SHORT GetStyleWord1() const { return m_styleWord1; }
    SHORT GetStyleWord2() const { return m_styleWord2; }
    void SetStyleWords(SHORT a, SHORT b) { m_styleWord1 = a, m_styleWord2 = b; }
    int GetCodePage() const { return m_codePage; }
    const KvPoint& GetShadowOffset() const { return m_shadowOffset; }

protected:
    // The document reached through line and paragraph; null outside one.
    IKvPaginatedText* GetDocument();
    // Frees the text and the space string and leaves the run empty.
    void ClearText();
    void MakeSpaceString();
    void FreeTables();
    // Stores the units with their trailing spaces counted apart.
    void StoreUnits(const char16_t* text, int count);

    KvTextGlyphPositioner m_glyphPositioner;
    IKvLineItem2* m_line;     // plain
    KvTextItem2* m_next;      // counted
    KvTextItem2* m_previous;  // plain
    KvString m_ansiText;
    LONG m_length;
    char16_t* m_text;
    char16_t* m_spaceString;
    KvInterfacePtr<IKvTextFont> m_font;
    KvFloatPoint m_offset;
    float m_size;
    float m_horizontalScale;
    SHORT m_letterSpacing;
    SHORT m_wordSpacing;
    bool m_bold;
    bool m_italic;
    bool m_outline;
    SHORT m_scriptPosition;
    SHORT m_styleWord1;
    SHORT m_styleWord2;
    LONG m_transformParameter;
    KvInterfacePtr<IKvGfxFill> m_textFill;
    KvInterfacePtr<IKvGfxFill> m_highlightFill;
    KvInterfacePtr<IKvGfxFill> m_shadowFill;
    KvInterfacePtr<IKvPolygon> m_boxPolygon;
    KvInterfacePtr<IKvAlphaSurface> m_mask;
    KvPoint m_maskPosition;
    bool m_measured;
    bool m_rendered;
    // The mask shows the glyphs of the current measurement, at the position and underline
    // length the render information holds: a pass that only moved the run re-uses it.
    bool m_maskCurrent = false;
    KvInterfacePtr<IKvTextTransform> m_transform;
    float m_inkLeft;
    float m_inkWidth;
    float m_inkAscent;
    LONG m_boxWidth;
    LONG m_boxHeight;
    float m_textWidth;
    LONG m_trailingSpaces;
    float m_spaceWidth;
    LONG* m_advances;
    float* m_glyphPositions;
    float m_spacingTotal;
    float m_spaceSpacing;
    KvTextRenderInfo m_renderInfo;
    float m_nominalTextWidth;
    float m_nominalAdvance;
    float m_nominalSpaceWidth;
    bool m_endTab;
    float m_tabWidth;
    LONG m_underlineKind;
    std::shared_ptr<KvVectorPenProperties2> m_underlinePen;
    KvFloatPoint m_underlineStart;
    KvFloatPoint m_underlineEnd;
    KvPoint m_shadowOffset;
    KvFloatPoint m_firstGlyphPosition;
    bool m_outlineRender;
    BYTE m_glyphMode;
    LONG m_codePage;

private:
    // The sums of a long run's last measure from scratch, which measure any stretch of its
    // characters later (see MeasureGlyphs): a paragraph's remainder is measured again after each
    // line it fills, and each line's part of it too. Shared with the runs split off it.
    struct KeptMeasure {
        // What the measure read besides the glyphs' metrics, which its font alone gives.
        IKvTextTransform* transform;
        IKvTextFont* font;
        float extra, slant, space;
        SHORT letterSpacing, wordSpacing;
        char16_t spaceChar;
        std::u16string text;       // the characters measured
        std::vector<float> total;  // per character, the advance up to and with it
        std::vector<LONG> sum;     // per character, that advance and the spacing: the advance table
        // Per character its glyph's top and bottom (infinite for none), and the least top and
        // greatest bottom from it to the end.
        std::vector<float> top, bottom, lowest, highest;
        bool complete = true;  // every character but the spaces has a glyph
    };
    static bool s_keepMeasures;
    // The kept measure when it holds the run's characters and what they were measured with.
    const KeptMeasure* KeptFor(IKvTextTransform* t, float extra, float slant, float space, char16_t spaceChar) const;
    std::shared_ptr<const KeptMeasure> m_kept;
    size_t m_keptOffset = 0;  // where the run's characters start in the kept ones
    static constexpr LONG kKeptMeasureLength = 160;

    void InitDefaults();
    // What both copying constructors take from their source: the style, and the characters.
    void CopyStyle(const KvTextItem2& source);
    void CopyCharacters(const KvTextItem2& source);
    bool SetSpacing(SHORT& field, float pixels);
    // The first part of both render passes: the run's transform brought to its size and style
    // and made the engine's current one; true when anything that shapes the glyphs changed.
    bool KeepTransformCurrent();
    // The run whose rendering starts the underline dashes before a change at this run.
    KvTextItem2* UnderlineRestart(KvTextItem2* from, KvTextItem2** before);
};

// True on the platforms whose symbol fonts take code-page text unchanged: every platform of
// this build. The test form answers what a test asks for, to reach the older conversion.
bool IsWindows2000OrLater();
void KvSetWindowsVersionForTesting(int answer);
