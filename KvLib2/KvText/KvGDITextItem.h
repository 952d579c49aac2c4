// A run of rich text measured and drawn by GDI instead of the font engine: its font becomes a
// LOGFONTA, every measurement goes through one memory device context that all GDI runs of the
// process share, and the run writes its text with TextOutW into its 8-bit mask, which the
// run's fills, shadow and highlight then paint like any other run's.
#pragma once

#include "KvText/KvTextItem2.h"
#include "platform/gdi/KvGdiTextTypes.h"

class IKvGfxDC;

class KvGDITextItem : public KvTextItem2 {
public:
    KvGDITextItem();
    // The base of a derived kind's copy: always with the text, scale and script afresh.
    explicit KvGDITextItem(const IKvTextItem2* source);
    // The style of the source, and its text when asked.
    KvGDITextItem(const IKvTextItem2* source, bool withText);
    ~KvGDITextItem() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvTextItem2
    void SetAnsiText(const char* text) override;
    void SetText(const char16_t* text) override;
    bool UpdateTransform(bool force) override;
    void Measure() override;
    float GetBounds(KvRect& out) override;
    bool SetLetterSpacing(float pixels) override;
    bool SetWordSpacing(float pixels) override;
    IKvTextItem2* HitTest(const float& x, int& position, int& offset, float& runX) override;
    int FindBreak(float width, bool atSpaceOnly) override;
    float GetCharacterOffset(int index) override;
    float GetAscent() override;
    float GetDescent() override;
    IKvTextItem2* Clone(bool withText) override;
    void Render(float& x, float& y, const KvMatrixList* placement, LONG unused, const KvFloatRect& clip,
                float extraWidth, bool outlineRender) override;

    // Makes the mask cover the rectangle, filled with 255: kept when it already covers it.
    virtual void PrepareAlphaSurface(const KvRect& rect);

    const LOGFONTA& GetLogFont() const { return m_logFont; }
    const TEXTMETRICA& GetMetrics() const { return m_metrics; }
    const KvRect& GetTextRect() const { return m_textRect; }

    // The device context every GDI run measures on; null when none could be made.
    static IKvGfxDC* GetSharedDC();
    static int GetSharedUserCount();
    // Tests reach the face-name and weight rules of the older systems: 1 not NT, 0 NT, -1 ask.
    static void SetSystemForTesting(int notNT);

private:
    void InitGDI();
    static void AcquireSharedDC();
    static void ReleaseSharedDC();
    static bool IsNotNT();
    // The width of the first count bytes of the 8-bit text on the shared context.
    float Extent(int count);
    bool SetGDISpacing(SHORT& field, float pixels);

    LOGFONTA m_logFont;
    TEXTMETRICA m_metrics;
    KvRect m_textRect;
};
