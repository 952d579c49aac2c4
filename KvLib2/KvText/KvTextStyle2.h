// A detached copy of one run's character formatting, so that single characters can be measured
// and drawn after the run is gone, and the per-letter render items that draw one character
// each into a coverage surface of their own and paint it through a fill.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvText/KvRichTextInterfaces.h"
#include "KvUtil2/KvMatrix4x4.h"

KV_DECLARE_GUID(IID_IKvTextStyle2);
KV_DECLARE_GUID(IID_IKvTextStyle2Access);
KV_DECLARE_GUID(IID_IKvLetterRenderItem);

class KvTextItem2;
class KvGfxDrawParams;

class IKvTextStyle2 : public virtual IKvUnknown {
public:
    // Copies font, size, scale, bold, italic, outline and script position of a run item.
    virtual IKvTextStyle2* CopyFromItem(IKvTextItem2* item) = 0;
    // Fills the surface with 255 and inks the character towards 0, turned, scaled and slanted
    // by the placement, with its origin at the sub-pixel part of the placement's translation,
    // less the offset, from the surface's top-left. The font's shared transform is given back
    // its own matrix afterwards.
    virtual void DrawGlyph(IKvAlphaSurface* surface, const SHORT& character, const KvMatrix4x4* placement,
                           const KvFloatPoint* offset) = 0;
    // The character's ink box around its origin in pixels, with a margin; left untouched when
    // the font has no metrics for it.
    virtual void GetGlyphBox(const SHORT& character, KvFloatRect* box) = 0;

protected:
    ~IKvTextStyle2() = default;
};

class IKvTextStyle2Access : public virtual IKvUnknown {
public:
    virtual KvInterfacePtr<IKvTextFont> GetFont() = 0;
    virtual SHORT* GetFlags(BYTE& bold, BYTE& italic, BYTE& outline, SHORT& scriptPosition) = 0;
    virtual float GetSize() = 0;

protected:
    ~IKvTextStyle2Access() = default;
};

class KvTextStyle2 : public virtual IKvTextStyle2, public virtual KvUnknown, public virtual IKvTextStyle2Access {
public:
    KvTextStyle2() = default;
    ~KvTextStyle2() override = default;
    static IKvUnknown* Create(LONG_PTR);

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }

    IKvTextStyle2* CopyFromItem(IKvTextItem2* item) override;
    void DrawGlyph(IKvAlphaSurface* surface, const SHORT& character, const KvMatrix4x4* placement,
                   const KvFloatPoint* offset) override;
    void GetGlyphBox(const SHORT& character, KvFloatRect* box) override;
    KvInterfacePtr<IKvTextFont> GetFont() override;
    SHORT* GetFlags(BYTE& bold, BYTE& italic, BYTE& outline, SHORT& scriptPosition) override;
    float GetSize() override;

    // Brings the font's transform to the style's size and settings; false without a font.
    bool UpdateFont();

private:
    // A run without characters carries the formatting: its transform logic is the run's own.
    KvInterfacePtr<KvTextItem2> m_format;
};

class IKvLetterRenderItem : public virtual IKvUnknown {
public:
    // Draws the letter's coverage again when the placement changed, then paints it.
    virtual void Render(IKvGfxDrawTarget* target, const KvMatrix4x4* placement, const KvGfxDrawParams* params,
                        IKvPolygon* shape) = 0;
    virtual void Set(const SHORT& character, const KvInterfacePtr<IKvTextStyle2>& style) = 0;
    virtual void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) = 0;
    virtual const KvFloatRect* GetGlyphBox() = 0;
    virtual const KvFloatPoint* GetPosition() = 0;
    virtual void GetCharacter(SHORT* character, KvInterfacePtr<IKvTextStyle2>* style) = 0;
    virtual KvInterfacePtr<IKvGfxFill>* GetFill() = 0;

protected:
    ~IKvLetterRenderItem() = default;
};

class KvLetterRenderItem : public virtual IKvLetterRenderItem, public virtual KvUnknown {
public:
    KvLetterRenderItem();
    ~KvLetterRenderItem() override;
    static IKvUnknown* Create(LONG_PTR);

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }

    void Render(IKvGfxDrawTarget* target, const KvMatrix4x4* placement, const KvGfxDrawParams* params,
                IKvPolygon* shape) override;
    void Set(const SHORT& character, const KvInterfacePtr<IKvTextStyle2>& style) override;
    void SetFill(const KvInterfacePtr<IKvGfxFill>& fill) override { m_fill = fill; }
    const KvFloatRect* GetGlyphBox() override { return &m_box; }
    const KvFloatPoint* GetPosition() override { return &m_position; }
    void GetCharacter(SHORT* character, KvInterfacePtr<IKvTextStyle2>* style) override;
    KvInterfacePtr<IKvGfxFill>* GetFill() override { return std::addressof(m_fill); }

    IKvAlphaSurface* GetCoverage() const { return m_coverage.Get(); }
    int GetDrawCount() const { return m_drawCount; }

private:
    KvInterfacePtr<IKvTextStyle2> m_style;
    KvInterfacePtr<IKvGfxFill> m_fill;
    SHORT m_character = 0;
    KvInterfacePtr<IKvAlphaSurface> m_coverage;
    KvFloatPoint m_position;
    KvFloatRect m_box;
    KvMatrix4x4 m_placement;
    bool m_dirty = true;
    int m_drawCount = 0;
};
