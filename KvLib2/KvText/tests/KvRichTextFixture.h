// A text registry with one loaded fixture font, and runs made in it. The grid font's metrics are
// round numbers: at 12 points and 96 dpi one font unit is 0.016 pixels, a letter advances 8
// pixels and a space 4.
#pragma once

#include <string>

#include "KvTextRegistry.h"
#include "KvText/KvTextItem2.h"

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
