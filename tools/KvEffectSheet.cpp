// Every catalogued effect rendered through the layer manager, as the dialog renders a picked
// effect, with the installed pen styles and the module's pictures:
//   KvEffectSheet sheets BIN_FOLDER/ FONT.ttf OUT_FOLDER/
//     one review sheet per category, OUT_FOLDER/effects-<key>.png: each effect over "Lumvero"
//     at 600 x 180 in the settings' default colours, labelled with its display name; a fifth
//     argument, a category key, writes that category's sheet only;
//   KvEffectSheet thumbnails BIN_FOLDER/ FONT.ttf DATA.bin OUTPUT.cpp
//     the dialog's thumbnails: one 24-bit bitmap per thumbnail id (an id that several effects
//     share shows the first of them in catalogue order) over a short word, packed into the
//     module's resource store.
//   KvEffectSheet pick BIN_FOLDER/ FONT.ttf OUTPUT.png #RRGGBB[/dark] NAME...
//     the named effects only, in that order, over "Lumvero" in the given colour 1, on one sheet
//     (over a dark checkerboard with "/dark").
//   KvEffectSheet digests BIN_FOLDER/ FONT.ttf WIDTHxHEIGHT
//     one line per catalogued effect: its category, name and a digest of the composed surface's
//     colour and alpha bytes at that size, so that speed work can show every effect unchanged.
// BIN_FOLDER holds Styles/Pens.ini and Styles/Shapes/, as beside the plug-in.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvImage/KvReviewPng.h"
#include "platform/win32/KvWinResource.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "tools/effectrender/KvEffectHeadline.h"
#include "tools/effectrender/KvEffectRender.h"
#include "tools/effectrender/KvInstalledStylesHost.h"
#include "tools/resourcepack/KvResourcePack.h"

namespace {

// The settings' defaults: "Current Primary Colour" and "Current Secondary Colour".
constexpr COLORREF kPrimaryColour = 0xFF0000, kSecondaryColour = 0x000000;
constexpr int kThumbnailGround = 0xC8;
// The pick sheets can show the effects over a dark checkerboard, where light effects show.
bool g_darkChecker = false;
constexpr LONG kCellWidth = 600, kCellHeight = 180, kLabelHeight = 24, kColumns = 2;

// An 8-bit RGB picture, rows top first.
struct Picture {
    LONG width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Picture(LONG w, LONG h, uint8_t grey) : width(w), height(h), rgb(size_t(w * h * 3), grey) {}
    uint8_t* At(LONG x, LONG y) { return rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

// The composed surface of one effect over a background: a checkerboard for review (so white and
// transparent parts both show), an even light grey for the thumbnails (white letters show on it
// as well as dark ones).
Picture Render(KvPSTransformedPolygonGroup* headline, KvPSTextEffect* prototype, LONG w, LONG h, bool checker,
               COLORREF primary = kPrimaryColour)
{
    Picture out(w, h, 255);
    const std::vector<uint32_t> composed = KvRenderEffectPixels(headline, prototype, w, h, primary, kSecondaryColour);
    if (composed.empty())
        return out;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const uint32_t p = composed[size_t(y) * size_t(w) + size_t(x)];
            const int a = int(p >> 24);
            const int bg = !checker          ? kThumbnailGround
                           : g_darkChecker ? (((x / 8 + y / 8) & 1) ? 0x30 : 0x48)
                                           : (((x / 8 + y / 8) & 1) ? 0xCC : 0xFF);
            uint8_t* o = out.At(x, y);
            for (int c = 0; c < 3; ++c)  // red, green, blue
                o[c] = uint8_t((int((p >> (16 - 8 * c)) & 0xFF) * a + bg * (255 - a)) / 255);
        }
    return out;
}

// Label text drawn straight from the font's anti-aliased glyphs.
class LabelWriter {
public:
    bool Open(const char* path)
    {
        return !FT_Init_FreeType(&m_library) && !FT_New_Face(m_library, path, 0, &m_face) &&
               !FT_Set_Pixel_Sizes(m_face, 0, 15);
    }
    void Write(Picture& pic, LONG x, LONG baseline, const char* text)
    {
        for (const char* c = text; *c; ++c) {
            if (FT_Load_Char(m_face, (FT_ULong)(unsigned char)*c, FT_LOAD_RENDER))
                continue;
            const FT_GlyphSlot g = m_face->glyph;
            for (unsigned j = 0; j < g->bitmap.rows; ++j)
                for (unsigned i = 0; i < g->bitmap.width; ++i) {
                    const LONG px = x + g->bitmap_left + LONG(i), py = baseline - g->bitmap_top + LONG(j);
                    if (px < 0 || py < 0 || px >= pic.width || py >= pic.height)
                        continue;
                    const int a = g->bitmap.buffer[j * unsigned(g->bitmap.pitch) + i];
                    uint8_t* o = pic.At(px, py);
                    for (int k = 0; k < 3; ++k)
                        o[k] = uint8_t((0x20 * a + o[k] * (255 - a)) / 255);
                }
            x += LONG(g->advance.x >> 6);
        }
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

struct Catalogued {
    int category;
    std::unique_ptr<KvPSTextEffect> effect;
};

// The catalogue as the plug-in builds it; false when an effect cannot be made.
bool BuildCatalogue(std::vector<Catalogued>& out)
{
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i)
        for (const TextEffectCreator* create = TextEffectCategoryTables[i]; *create; ++create) {
            std::unique_ptr<KvPSTextEffect> effect((*create)());
            if (!effect) {
                fprintf(stderr, "effect %d of \"%s\" could not be made\n", int(create - TextEffectCategoryTables[i]) + 1,
                        TextEffectCategoryKeys[i]);
                return false;
            }
            out.push_back({i, std::move(effect)});
        }
    return true;
}

bool WriteSheet(KvEffectHeadline& headline, const std::vector<KvPSTextEffect*>& effects, LabelWriter& labels,
                const std::string& path, COLORREF primary)
{
    const LONG rows = LONG(effects.size() + kColumns - 1) / kColumns;
    const LONG cellH = kCellHeight + kLabelHeight;
    Picture sheet(kColumns * kCellWidth + (kColumns + 1) * 4, rows * cellH + 4, 0x60);
    for (size_t i = 0; i < effects.size(); ++i) {
        const LONG ox = 4 + LONG(i % kColumns) * (kCellWidth + 4), oy = 4 + LONG(i / kColumns) * cellH;
        Picture cell = Render(headline.item, effects[i], kCellWidth, kCellHeight, true, primary);
        for (LONG y = 0; y < kLabelHeight - 2; ++y)
            std::memset(sheet.At(ox, oy + y), 0xF4, size_t(kCellWidth) * 3);
        labels.Write(sheet, ox + 6, oy + 16, effects[i]->GetDisplayName().GetText());
        for (LONG y = 0; y < kCellHeight; ++y)
            std::memcpy(sheet.At(ox, oy + kLabelHeight - 2 + y), cell.At(0, y), size_t(kCellWidth) * 3);
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
        name.resize(name.size() - 4);
    if (!KvWriteReviewPng(folder, name, sheet.width, sheet.height, sheet.rgb.data())) {
        fprintf(stderr, "%s: cannot write\n", path.c_str());
        return false;
    }
    printf("%s: %zu effects\n", path.c_str(), effects.size());
    return true;
}

bool WriteSheets(KvEffectHeadline& headline, const std::vector<Catalogued>& catalogue, LabelWriter& labels,
                 const std::string& outFolder, const char* onlyKey)
{
    bool keyFound = false;
    for (int category = 0; category < KvPSTextEffectCategoryCount; ++category) {
        if (onlyKey && std::strcmp(onlyKey, TextEffectCategoryKeys[category]))
            continue;
        keyFound = true;
        std::vector<KvPSTextEffect*> effects;
        for (const Catalogued& c : catalogue)
            if (c.category == category)
                effects.push_back(c.effect.get());
        if (effects.empty())
            continue;
        const std::string path = outFolder + "effects-" + TextEffectCategoryKeys[category] + ".png";
        if (!WriteSheet(headline, effects, labels, path, kPrimaryColour))
            return false;
    }
    // A key that is no category's would write no sheet and say nothing.
    if (onlyKey && !keyFound) {
        fprintf(stderr, "no category is keyed \"%s\" (the keys are the first column of Effects.txt)\n", onlyKey);
        return false;
    }
    return true;
}

// The effects named on the command line, in that order; false when one is not catalogued.
bool WritePicked(KvEffectHeadline& headline, const std::vector<Catalogued>& catalogue, LabelWriter& labels,
                 const std::string& path, COLORREF primary, char** names, int count)
{
    std::vector<KvPSTextEffect*> effects;
    for (int i = 0; i < count; ++i) {
        KvPSTextEffect* found = nullptr;
        for (const Catalogued& c : catalogue)
            if (!std::strcmp(c.effect->GetDisplayName().GetText(), names[i]))
                found = c.effect.get();
        if (!found) {
            fprintf(stderr, "no effect is named \"%s\"\n", names[i]);
            return false;
        }
        effects.push_back(found);
    }
    return WriteSheet(headline, effects, labels, path, primary);
}

// The thumbnail's size: 128 x 41 as a rule, narrower for four effects and lower for the three
// old-book ones.
void ThumbnailSize(const char* name, LONG& w, LONG& h)
{
    w = 128, h = 41;
    for (const char* narrow : {"Fresnel", "Dot", "Dash", "Sewing Machine"})
        if (!std::strcmp(name, narrow))
            w = 126;
    for (const char* low : {"OldBookFlat", "OldBookRolled", "OldBookEmbossed"})
        if (!std::strcmp(name, low))
            h = 32;
}

// A packed 24-bit bitmap as a bitmap resource holds it: the 40-byte header, then the rows bottom
// first in blue, green, red, each padded to a multiple of four bytes.
std::vector<uint8_t> PackedDib24(Picture& pic)
{
    const uint32_t stride = (uint32_t(pic.width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out(40 + size_t(stride) * size_t(pic.height), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(pic.width));
    put32(8, uint32_t(pic.height));  // positive: bottom-up
    out[12] = 1;
    out[14] = 24;
    put32(20, stride * uint32_t(pic.height));
    put32(24, 2835);
    put32(28, 2835);
    for (LONG y = 0; y < pic.height; ++y) {
        uint8_t* row = out.data() + 40 + size_t(pic.height - 1 - y) * stride;
        for (LONG x = 0; x < pic.width; ++x) {
            const uint8_t* p = pic.At(x, y);
            row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
        }
    }
    return out;
}

bool WriteThumbnails(KvEffectHeadline& headline, const std::vector<Catalogued>& catalogue, const std::string& data,
                     const std::string& source)
{
    std::map<LONG, KvPSTextEffect*> first;  // id order; the first effect in catalogue order
    for (const Catalogued& c : catalogue)
        first.emplace(c.effect->GetThumbnailId(), c.effect.get());
    std::vector<KvPackedBitmap> bitmaps;
    for (const auto& [id, effect] : first) {
        // The module's pictures are bitmap resources too: one id cannot name two of them.
        if (id <= 0 || id > 0xFFFF || FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP)) {
            fprintf(stderr, "%s: thumbnail id %ld is not free for a bitmap\n", effect->GetDisplayName().GetText(),
                    long(id));
            return false;
        }
        LONG w, h;
        ThumbnailSize(effect->GetDisplayName().GetText(), w, h);
        Picture pic = Render(headline.item, effect, w, h, false);
        bitmaps.push_back({int(id), PackedDib24(pic)});
    }
    return KvWriteBitmapResources(data, source, "kv_lumvero_thumbnails", "KvEffectSheet from the effect catalogue",
                                  bitmaps);
}

// FNV-1a over the colour bytes and the alpha bytes of every row, in the primary colour.
bool WriteDigests(KvEffectHeadline& headline, const std::vector<Catalogued>& catalogue, LONG w, LONG h)
{
    for (const Catalogued& c : catalogue) {
        KvPSLayerMan man;
        man.SetTextItem(headline.item);
        man.SetPrimaryColour(0x2060D0);
        man.SetSecondaryColour(0x803010);
        man.SetSize(KvRect(0, 0, w, h));
        man.SetEffect(c.effect->Clone());
        man.Update();
        uint64_t digest = 0xcbf29ce484222325ull;
        auto add = [&](const BYTE* p, size_t n) {
            for (size_t i = 0; i < n; ++i)
                digest = (digest ^ p[i]) * 0x100000001b3ull;
        };
        KvInterfacePtr<IKvGfxSurface> surface = man.GetSurface();
        if (surface) {
            const KvRect r = *surface->GetRect();
            KvGfxSurfaceDibLock colour(surface, r, KvGfxAccess::ReadOnly);
            KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(surface.Get()), r, KvGfxAccess::ReadOnly);
            if (colour.Get() && alpha.Get())
                for (LONG y = r.top; y < r.bottom; ++y) {
                    add(colour.Get()->GetPixelAddress(r.left, y), size_t(r.right - r.left) * 3);
                    add(alpha.Get()->GetPixelAddress(r.left, y), size_t(r.right - r.left));
                }
        }
        printf("%s/%s %016llx\n", TextEffectCategoryKeys[c.category], c.effect->GetDisplayName().GetText(),
               (unsigned long long)digest);
        fflush(stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool sheets = (argc == 5 || argc == 6) && !std::strcmp(argv[1], "sheets");
    const bool thumbnails = argc == 6 && !std::strcmp(argv[1], "thumbnails");
    const bool pick = argc >= 7 && !std::strcmp(argv[1], "pick");
    long dw = 0, dh = 0;
    const bool digests =
        argc == 5 && !std::strcmp(argv[1], "digests") && std::sscanf(argv[4], "%ldx%ld", &dw, &dh) == 2 && dw > 0 && dh > 0;
    unsigned rgb = 0;
    if (!sheets && !thumbnails && !digests && !(pick && std::sscanf(argv[5], "#%6x", &rgb) == 1)) {
        fprintf(stderr,
                "usage: %s sheets BIN_FOLDER/ FONT.ttf OUT_FOLDER/ [CATEGORY_KEY]\n"
                "       %s thumbnails BIN_FOLDER/ FONT.ttf DATA.bin OUTPUT.cpp\n"
                "       %s pick BIN_FOLDER/ FONT.ttf OUTPUT.png #RRGGBB[/dark] NAME...\n"
                "       %s digests BIN_FOLDER/ FONT.ttf WIDTHxHEIGHT\n",
                argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    std::string bin = argv[2];
    if (bin.empty() || bin.back() != '/')
        bin += '/';
    KvInstalledStylesHost host(bin);
    if (host.StyleCount() < 2) {
        fprintf(stderr, "%sStyles/Pens.ini holds no pen styles\n", bin.c_str());
        return 1;
    }
    KvPSSetHeadlineHost(&host);
    KvEffectHeadline headline;
    if (!headline.Open(argv[3], thumbnails ? u"Text" : u"Lumvero")) {
        fprintf(stderr, "%s: cannot be read as a font\n", argv[3]);
        return 1;
    }
    std::vector<Catalogued> catalogue;
    if (!BuildCatalogue(catalogue))
        return 1;
    bool ok;
    if (digests) {
        ok = WriteDigests(headline, catalogue, LONG(dw), LONG(dh));
    } else if (sheets) {
        LabelWriter labels;
        std::string out = argv[4];
        if (out.empty() || out.back() != '/')
            out += '/';
        ok = labels.Open(argv[3]) && WriteSheets(headline, catalogue, labels, out, argc == 6 ? argv[5] : nullptr);
    } else if (pick) {
        LabelWriter labels;
        const COLORREF primary = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
        g_darkChecker = std::strstr(argv[5], "/dark") != nullptr;
        ok = labels.Open(argv[3]) && WritePicked(headline, catalogue, labels, argv[4], primary, argv + 6, argc - 6);
    } else {
        ok = WriteThumbnails(headline, catalogue, argv[4], argv[5]);
    }
    KvPSSetHeadlineHost(nullptr);
    return ok ? 0 : 1;
}
