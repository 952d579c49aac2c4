// The headline as geometry: one transformed letter per UTF-16 character, taken from the font's
// glyph outlines at 72 points (96 outline units to the em), mirrored to y-down, set on one
// baseline by the glyph advances and centred on the origin. An edit fetches from the font only
// the outlines of the letters after the common prefix of the old and the new text; every letter
// is then laid out and centred anew from the outlines kept, so that the same text and font give
// the same geometry, to the bit, whatever edits led to them.
#pragma once

#include <string>
#include <vector>

#include "KvPSTransformedPolygon.h"
#include "KvText/KvTextInterfaces.h"

class KvPSTextItem : public virtual KvPSTransformedPolygonGroup {
public:
    KvPSTextItem() = default;
    KvPSTextItem(const KvPSTextItem&) = delete;
    KvPSTextItem& operator=(const KvPSTextItem&) = delete;
    ~KvPSTextItem() override;

    // Takes a user of the font (the old one loses its user) and rebuilds every letter. A text set
    // before the first font is built now.
    virtual void SetFont(IKvTextFont* font);
    // Null or empty empties the headline. Without a font the text is kept and nothing is built
    // until the first SetFont.
    virtual void SetText(const char16_t* text);
    virtual void SetAspect(bool aspect);
    virtual void SetBounds(const KvRect& bounds) { m_bounds = bounds; }
    // The stored text (null when empty), still owned by the item.
    virtual const char16_t* GetText() { return m_text.empty() ? nullptr : m_text.c_str(); }
    virtual IKvTextFont* GetFont() { return m_font.Get(); }

    void SetCount(int n) override;
    void OnUpdate() override;
    KvInterfacePtr<IKvPSPolygon> CreateMember() override;
    void CentreOnOrigin() override;
    void OnChanged() override { m_valid = false; }

    const KvFloatRect& GetMeasured() const { return m_measured; }
    const KvRect& GetItemBounds() const { return m_bounds; }
    bool GetAspect() const { return m_aspect; }

private:
    void PrepareFontTransform();
    // Measures the text into r (design units) and fills the running advances; the total advance.
    float Measure(KvFloatRect& r);
    void LayOut();
    void BuildLetters();
    char16_t SpaceCharacter();
    float MatrixScale();

    std::u16string m_text;
    KvInterfacePtr<IKvTextFont> m_font;
    KvInterfacePtr<IKvTextTransform> m_transform;
    bool m_aspect = false;
    std::vector<LONG> m_advances;
    std::vector<float> m_positions;
    KvRect m_bounds;
    KvFloatRect m_measured;
    // The mirrored outline of each leading letter still the same as when it was fetched from the
    // font (null for a space or a character without one); the letters are laid out from these.
    std::vector<KvInterfacePtr<IKvPolygon>> m_outlines;
};
