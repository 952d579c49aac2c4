// One entry of the font combo box: a font family with its regular font and, once rendered, a
// coverage map of the family's name drawn in that font.
#pragma once

#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvText/KvTextInterfaces.h"
#include "KvUtil2/KvCriticalSection.h"
#include "KvUtil2/KvUnknown.h"
#include "plugin/ui/KvAfx.h"

#include <memory>
#include <string>

class KvDIBBuffer;

class KvFontCtrlItem : public KvReferenceClass2 {
public:
    KvFontCtrlItem(IKvTextFontFamilyMan* family, IKvTextFont* fallbackFont);
    ~KvFontCtrlItem() override;

    // Takes the family's regular upright font; false when it has none.
    bool Init();
    const char* GetName();
    bool HasSample() const { return (bool)m_sample; }
    bool IsFontLoaded();
    IKvTextFont* GetFont() const { return m_font.Get(); }
    // A counted copy of the family the item lists.
    KvInterfacePtr<IKvTextFontFamilyMan> GetFamily() const { return m_family; }

    void AcquireFont();
    void ReleaseFont();
    // The sample for a row of r's size: the name (or text) drawn at three quarters of the row
    // height, with a "(name) " prefix in the fallback font where the font cannot show the name.
    KvInterfacePtr<IKvAlphaSurface> RenderSample(const CRect& r, const char* text);
    void RenderSampleFor(const CRect& rect);
    void Draw(CDC* dc, IKvDIBSurface* surface, const CRect& itemRect, COLORREF background, COLORREF textColour);
    void BlitSample(CDC* dc, IKvDIBSurface* surface, IKvAlphaSurface* sample, const CRect& itemRect, const CRect& r);

    // Draws text (not the sample) through a temporary coverage map.
    void DrawTextSample(CDC* dc, IKvDIBSurface* surface, const CRect& rect, const char* text);
    void SetSampleDIB(KvDIBBuffer* dib);
    KvDIBBuffer* GetSampleDIB();

    // The 16-bit text: code page 42 fonts take 0xF000 + byte, others the code page's mapping.
    static std::u16string ToWide(IKvTextFont* font, const char* text, int length);
    // With checkGlyphs, a letter the font lacks is replaced by its other case when the font has
    // that; unreadable is set when a letter of the text can be drawn in neither case (the
    // sample then starts with the text in the fallback font).
    std::u16string BuildSampleText(const char* text, bool checkGlyphs, bool* unreadable);
    // The name of the script the font is made for (by its code page), in its letters, for a font
    // that cannot write its family's name; empty for a font of a script without one, or that
    // lacks one of its letters. Asked of a loaded font.
    std::u16string ScriptSampleText();

    LONG GetTextX() const { return m_textX; }
    IKvAlphaSurface* GetSample() const { return m_sample.Get(); }

private:
    LONG DrawPrefix(const std::string& name, float pixelSize, LONG baseline);

    KvInterfacePtr<IKvTextFontFamilyMan> m_family;
    KvInterfacePtr<IKvTextFont> m_fallbackFont;
    KvInterfacePtr<IKvTextFont> m_font;
    KvInterfacePtr<IKvTextTransform> m_transform;
    KvInterfacePtr<IKvAlphaSurface> m_sample;
    KvInterfacePtr<IKvGfxFillColour> m_fill;
    LONG m_textX = 4;
    KvCriticalSection m_lock;
    KvDIBBuffer* m_sampleDIB = nullptr;
};
