// A text registry with one loaded fixture font, and runs made in it. The grid font's metrics are
// round numbers: at 12 points and 96 dpi one font unit is 0.016 pixels, a letter advances 8
// pixels and a space 4.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvTextRegistry.h"
#include "KvText/KvLineItem2.h"
#include "KvText/KvPaginatedText.h"
#include "KvText/KvTextItem2.h"
#include "KvText/KvTextParagraphItem.h"

inline std::string KvFixtureFont(const char* name)
{
    return std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/" + name;
}

struct KvRichTextFixture {
    explicit KvRichTextFixture(const char* fontFile = "grid.ttf")
    {
        SHORT option = 0;
        font.Attach(r.man->CreateFont(KvFixtureFont(fontFile).c_str(), &option, false));
    }
    ~KvRichTextFixture() { font.Release(); }

    // A run of the fixture font; the holder owns the one reference.
    KvInterfacePtr<KvTextItem2> Run(const char16_t* text, float size = 12.0f)
    {
        KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
        run->SetFont(font);
        run->SetSize(size);
        run->SetText(text);
        return run;
    }

    KvTextRegistry r;
    KvInterfacePtr<IKvTextFont> font;
};

// Font units of the grid font at 12 points, in pixels.
constexpr float kGridUnit = 0.016f;

// A document in the fixture font with paragraphs and lines built by hand.
struct KvDocumentFixture : KvRichTextFixture {
    KvDocumentFixture()
    {
        r.app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                             reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(r.man.Get())));
    }
    KvTextParagraphItem* Paragraph()
    {
        KvInterfacePtr<IKvTextParagraphItem> p(doc->CreateParagraph());
        IKvTextParagraphItem* last = doc->GetFirstParagraph();
        if (!last) {
            doc->SetFirstParagraph(p);
        } else {
            while (last->GetNext())
                last = last->GetNext();
            last->InsertAfter(p);
        }
        return dynamic_cast<KvTextParagraphItem*>(p.Get());
    }
    KvLineItem2* Line(KvTextParagraphItem* p, const char16_t* text)
    {
        KvInterfacePtr<IKvLineItem2> line(doc->CreateLine());
        if (text)
            line->SetFirstItem(Run(text));
        if (IKvLineItem2* last = p->GetFirstLine()) {
            while (last->GetNext())
                last = last->GetNext();
            last->InsertAfter(line);
        } else {
            p->SetFirstLine(line);
        }
        return dynamic_cast<KvLineItem2*>(line.Get());
    }
    static std::vector<std::u16string> Lines(IKvTextParagraphItem* p)
    {
        std::vector<std::u16string> out;
        for (IKvLineItem2* line = p->GetFirstLine(); line; line = line->GetNext()) {
            std::u16string text;
            for (IKvTextItem2* run = line->GetFirstItem(); run; run = run->GetNext()) {
                if (run->GetText())
                    text += run->GetText();
                text.append((size_t)run->GetTrailingSpaceCount(), u' ');
            }
            out.push_back(text);
        }
        return out;
    }
    // One paragraph per text, its runs flowed into lines of the layout width.
    void Build(std::initializer_list<const char16_t*> paragraphs)
    {
        for (const char16_t* text : paragraphs)
            doc->InsertItems(Line(Paragraph(), nullptr), Run(text), nullptr);
    }
    KvPaginatedText* Document() { return dynamic_cast<KvPaginatedText*>(doc.Get()); }
    KvInterfacePtr<IKvPaginatedText> doc;
};

// A glyph positioner that counts how often a run draws its glyphs.
inline int g_kvPositionerCalls = 0;
inline void KvCountingPositioner(KvTextItem2& run, float x, float y, KvRefPairList* list)
{
    ++g_kvPositionerCalls;
    KvTextGlyphPositionerX87(run, x, y, list);
}

// A 32-bit colour surface over the rectangle, every pixel white.
inline KvInterfacePtr<KvDIBSurface> KvWhiteSurface(const KvRect& area)
{
    KvInterfacePtr<KvDIBSurface> s(new KvDIBSurface());
    if (!static_cast<IKvDIBSurface*>(s.Get())->Create(area, 32))
        return KvInterfacePtr<KvDIBSurface>();
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(s.Get()), area, KvGfxAccess::ReadWrite);
    for (LONG y = area.top; y < area.bottom; ++y)
        std::memset(lock.Get()->GetPixelAddress(area.left, y), 255, (size_t)(area.right - area.left) * 4);
    return s;
}

inline KvInterfacePtr<IKvGfxFill> KvColourFill(COLORREF colour)
{
    KvInterfacePtr<KvGfxFillColour> fill(new KvGfxFillColour());
    fill->SetColour(colour);
    return KvInterfacePtr<IKvGfxFill>(static_cast<IKvGfxFill*>(fill.Get()), true);
}
