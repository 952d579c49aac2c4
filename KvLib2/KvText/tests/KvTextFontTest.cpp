// Fonts: formats, names and style words, code pages, loading and its failures.
#include <filesystem>
#include <fstream>

#include "KvTextTestSupport.h"
#include "KvText/KvTextFont.h"

namespace {

struct FontFixture {
    FontFixture() : font(new KvTextFont(h.text())) {}
    ~FontFixture() { font->Release(); }
    KvDrawHolder h;
    KvTextFont* font;
};

std::filesystem::path TempFolder(const char* name)
{
    auto dir = std::filesystem::temp_directory_path() / (std::string("kvtext-") + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(KvTextFont, FormatComesFromTheExtensionInAnyCase)
{
    FontFixture f;
    struct {
        const char* path;
        SHORT format;
    } cases[] = {{"C:\\WINDOWS\\FONTS\\ARIAL.TTF", 3}, {"x.Dtf", 0}, {"y.pfb", 2}, {"y.pfa", 2}, {"Y.PFA", 2}, {"z.otf", 3},
                 {"/usr/share/fonts/noext", -1}, {"dir.ttf/file", -1}, {"a.ttc", 3}, {"B.OTC", 3}, {"/f/.TtF", 3},
                 {"a.ttf.bak", -1}, {"a.tt", -1}, {"a.ttff", -1}, {"d.ttf\\name", -1}, {"", -1}, {nullptr, -1}};
    for (auto& c : cases)
        EXPECT_EQ(f.font->GetFormatFromExtension(c.path), c.format) << c.path;
}

TEST(KvTextFont, NamesAndStyleWordsFromTheNameString)
{
    FontFixture f;
    f.font->ParseNames("Arial|Arial|Regular|0");
    EXPECT_STREQ(f.font->GetFullName(), "Arial");
    EXPECT_STREQ(f.font->GetFamilyName(), "Arial");
    EXPECT_STREQ(f.font->GetStyleName(), "Regular");
    EXPECT_EQ(f.font->GetStyleWord(), 4);
    EXPECT_EQ(f.font->GetAltNameCount(), 0);
    f.font->ParseNames("Full|Fam|Bold|2|One");
    EXPECT_EQ(f.font->GetAltNameCount(), 2);
    KvPosition pos;
    EXPECT_STREQ(f.font->GetFirstAltName(pos), "One");
    EXPECT_STREQ(f.font->GetNextAltName(pos), "");
    EXPECT_EQ(f.font->GetNextAltName(pos), nullptr);

    struct {
        const char* style;
        SHORT start, word;
    } styles[] = {{"Black Italic", 4, 0x19}, {"Book", 7, 4},          {"Oblique", 7, 0x27},
                  {"UltraLight", 4, 2},      {"Extra Bold", 4, 8},     {"Bold", 4, 7},
                  {"SemiBold Italic", 4, 0x16}, {"SemiLight", 4, 3},   {"Bold Oblique", 4, 0x27},
                  // "Semi" and "Demi" alone are a weight, but not where they begin a width.
                  {"Demi", 4, 6},            {"Demi Italic", 4, 0x16}, {"DemiOblique", 4, 0x26},
                  {"SemiCondensed", 4, 4},   {"Semi Condensed", 4, 4}, {"SemiExpanded", 7, 7},
                  {"Demi-Expanded", 4, 4},   {"DemiBold Cond", 4, 6},  {"SemiCondensed Bold", 4, 7},
                  {"SemiCondensed Black", 4, 9}, {"SemiCondensed ExtraBold", 4, 8},
                  {"SemiCondensed SemiBold", 4, 6}, {"SemiCondensed Italic", 4, 0x14}, {"Semi Wide", 4, 4}};
    for (auto& s : styles) {
        KvTextFont* font = new KvTextFont(f.h.text());
        font->ParseStyleName(KvString(s.start == 7 ? "Bold" : "Regular"));
        font->ParseStyleName(KvString(s.style));
        EXPECT_EQ(font->GetStyleWord(), s.word) << s.style;
        font->Release();
    }
}

TEST(KvTextFont, CodePageFromTheOs2Ranges)
{
    FontFixture f;
    struct {
        DWORD range;
        LONG requested, page;
    } cases[] = {{0x5, 1251, 1251}, {0x5, 1253, 1252}, {0x80000001u, 1252, 42}, {1u << 17, 0, 932},
                 {0, 1252, 0},      {1u << 21, 0, 1361}, {1u << 30, 0, 1}, {1u << 12, 0, 0}};
    for (auto& c : cases) {
        f.font->SetCodePageRangesForTesting(c.range, 0);
        EXPECT_EQ(f.font->GetCodePage(c.requested), c.page) << std::hex << c.range;
    }
}

TEST(KvTextFont, NamesOnlyReadTakesConsecutiveIdsThatWrap)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    KvTextFont::SetNameIdCounterForTesting(0x7FFE);
    SHORT option = 2;
    SHORT ids[3];
    for (SHORT& id : ids) {
        KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromFile(h.text(), kDejaVuSans.c_str(), &option, true));
        ASSERT_TRUE(font);
        id = font->GetId();
        EXPECT_FALSE(font->IsLoaded());
        EXPECT_STREQ(font->GetFamilyName(), "DejaVu Sans");
        EXPECT_STREQ(font->GetStyleName(), "Book");
    }
    EXPECT_EQ(ids[0], 0x7FFE);
    EXPECT_EQ(ids[1], 0x7FFF);
    EXPECT_EQ(ids[2], 0x4000);
    EXPECT_EQ(h.draw->GetEngine()->GetFontCount(), 0u);  // names only: nothing in the engine
}

TEST(KvTextFont, LoadUnloadAndReloadMoveBetweenEngineAndNameIds)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    SHORT option = 2;
    KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromFile(h.text(), kDejaVuSans.c_str(), &option, true));
    ASSERT_TRUE(font);
    const SHORT nameId = font->GetId();
    EXPECT_EQ(font->GetSpaceAdvance(nullptr), 0);  // no engine record before a load
    EXPECT_FALSE(font->HasGlyph('A'));
    ASSERT_TRUE(font->Reload());
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_LT(font->GetId(), 0x4000);
    EXPECT_EQ(font->GetSpaceAdvance(nullptr), 651);
    EXPECT_EQ(font->GetEmHeight(), 2048);
    EXPECT_TRUE(font->HasGlyph('A'));
    EXPECT_FALSE(font->HasGlyph((SHORT)0xE000));
    EXPECT_EQ(font->GetCodePage(1252), 1252);
    EXPECT_GT(font->GetEngineValue0(), 0);
    font->Unload();
    EXPECT_EQ(font->GetId(), nameId);
    EXPECT_EQ(font->GetSpaceAdvance(nullptr), 0);
    EXPECT_EQ(h.draw->GetEngine()->GetFontCount(), 0u);
    ASSERT_TRUE(font->Reload());
    EXPECT_EQ(font->GetAltNameCount(), 0);
    EXPECT_EQ(h.draw->GetEngine()->GetFontCount(), 1u);
}

TEST(KvTextFont, Type1AndOpenTypeLoadAndAType1FontJoinsTheFamilyItNames)
{
    KV_REQUIRE_FONT(kType1);
    KvDrawHolder h;
    SHORT option = 2;
    KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromFile(h.text(), kType1.c_str(), &option, false));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFormat(), 2);
    EXPECT_STREQ(font->GetFullName(), "C059 Roman");
    EXPECT_STREQ(font->GetFamilyName(), "C059");
    EXPECT_STREQ(font->GetStyleName(), "Roman");
    EXPECT_EQ(font->GetStyleWord(), 4);
    EXPECT_TRUE(font->HasGlyph('A'));
    EXPECT_EQ(font->GetEmHeight(), 1000);
    const std::string otf = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    if (!KvFileExists(otf))
        return;
    KvInterfacePtr<IKvTextFont> open(KvTextFont::CreateFromFile(h.text(), otf.c_str(), &option, false));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->GetFormat(), 3);
    EXPECT_STREQ(open->GetFamilyName(), "Nimbus Sans");
    EXPECT_TRUE(open->HasGlyph('A'));
}

TEST(KvTextFont, RefusedFilesGiveNoFontAndKeepTheirFileName)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    auto dir = TempFolder("refused");
    const std::string broken = (dir / "broken.ttf").string(), dtf = (dir / "own.dtf").string();
    std::ofstream(broken) << "not a font at all";
    std::filesystem::copy_file(kDejaVuSans, dtf);
    SHORT option = 2;
    for (const std::string& path : {broken, dtf, (dir / "missing.ttf").string(), (dir / "x.txt").string()}) {
        EXPECT_FALSE(KvInterfacePtr<IKvTextFont>(KvTextFont::CreateFromFile(h.text(), path.c_str(), &option, true)))
            << path;
        EXPECT_FALSE(KvInterfacePtr<IKvTextFont>(KvTextFont::CreateFromFile(h.text(), path.c_str(), &option, false)))
            << path;
    }
    // A font whose file went bad after its names were read: the load fails cleanly, the font
    // keeps its file name, and a repaired file loads again.
    const std::string good = (dir / "good.ttf").string();
    std::filesystem::copy_file(kDejaVuSans, good);
    KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromFile(h.text(), good.c_str(), &option, true));
    ASSERT_TRUE(font);
    std::filesystem::remove(good);
    EXPECT_FALSE(font->Reload());
    EXPECT_EQ(font->GetSpaceAdvance(nullptr), 0);
    EXPECT_FALSE(font->HasGlyph('A'));
    EXPECT_STREQ(font->GetFileName(), good.c_str());
    EXPECT_TRUE(dynamic_cast<KvTextFont*>(font.Get())->WasRefused());
    std::filesystem::copy_file(kDejaVuSans, good);
    EXPECT_TRUE(font->Reload());
    std::filesystem::remove_all(dir);
}

TEST(KvTextFont, MemoryFontsAndEquality)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    std::ifstream in(kDejaVuSans, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KvReferencedData* data = KvReferencedData::CopyOf(bytes.data(), bytes.size());
    KvInterfacePtr<IKvTextFont> a(KvTextFont::CreateFromMemory(h.text(), data, -3, 3));
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->GetFamilyName(), "DejaVu Sans");
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> b(KvTextFont::CreateFromFile(h.text(), kDejaVuSans.c_str(), &option, false));
    EXPECT_TRUE(a->IsEqual(b));
    // Garbage in memory is refused.
    KvReferencedData* garbage = KvReferencedData::CopyOf("\0\1\0\0garbage", 11);
    EXPECT_FALSE(KvInterfacePtr<IKvTextFont>(KvTextFont::CreateFromMemory(h.text(), garbage, -3, 3)));
    garbage->Release();
    data->Release();
    KvInterfacePtr<IKvTextFont> names(KvTextFont::CreateFromFile(h.text(), kDejaVuSans.c_str(), &option, true));
    EXPECT_FALSE(names->IsEqual(b));  // no metrics before a load
}

namespace {

std::string TestFont(const char* name)
{
    return std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/" + name;
}

}  // namespace

TEST(KvTextFont, AnEmptyBoxIsRebuiltFromTheGlyphsOfCodesUpTo255)
{
    KvDrawHolder h;
    SHORT option = 0;
    const std::string path = TestFont("tiny.ttf");
    KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromFile(h.text(), path.c_str(), &option, false));
    ASSERT_TRUE(font);
    // Only 'A' has a glyph; its box is the font's.
    EXPECT_EQ(font->GetXMin(), 100);
    EXPECT_EQ(font->GetYMin(), 0);
    EXPECT_EQ(font->GetXMax(), 500);
    EXPECT_EQ(font->GetYMax(), 600);
    EXPECT_STREQ(font->GetFullName(), "Tiny Regular");
    EXPECT_EQ(font->GetCodePage(0), 932);
    EXPECT_EQ(font->GetFormat(), 3);
    char buffer[512];
    ASSERT_EQ(h.draw->GetFontFileNameString(path.c_str(), buffer, 13), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), std::u16string(255, u'L'));
}

TEST(KvTextFont, FontsWithoutAUnicodeMapAreAddedAgainWithTheOtherMaps)
{
    KvDrawHolder h;
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> symbol(
        KvTextFont::CreateFromFile(h.text(), TestFont("symbol.ttf").c_str(), &option, false));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->GetFormat(), 1);       // the symbol map, on the second try
    EXPECT_EQ(symbol->GetCodePage(1252), 42);
    EXPECT_TRUE(symbol->HasGlyph('A'));      // byte 0x41 reaches U+F041
    EXPECT_FALSE(symbol->HasGlyph('B'));
    KvInterfacePtr<IKvTextFont> none(KvTextFont::CreateFromFile(h.text(), TestFont("nomap.ttf").c_str(), &option, false));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetFormat(), 4);
    EXPECT_FALSE(none->HasGlyph('A'));
    EXPECT_EQ(h.draw->GetEngine()->GetFontCount(), 2u);  // the refused tries left nothing behind
}

// A text font whose code pages name the symbol page beside the Western one, with no symbol map
// (as STIX's do), is a text font of code page 1252: its letters are where a text font's are.
TEST(KvTextFont, ATextFontNamingTheSymbolPageIsNoSymbolFont)
{
    KvDrawHolder h;
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> font(
        KvTextFont::CreateFromFile(h.text(), TestFont("symbol-bit.ttf").c_str(), &option, false));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetCodePage(0), 1252);
    EXPECT_EQ(font->GetCodePage(1252), 1252);
    EXPECT_EQ(font->GetCodePage(1251), 1252);
    EXPECT_TRUE(font->HasGlyph('A'));
}

// A font's code page is one whose letters it has: a font whose characters sit in a symbol map
// alone is a symbol font though its OS/2 table names no code page (POV-Ray's logo), and one of
// Greek letters alone that names the Western page beside the Greek one is Greek (GFS Didot
// Classic); a font that has its Western letters keeps the Western page first, and so is one
// that names the symbol page alone but holds Œ, Š and Ž in a Unicode map (TSCu_Paranar's Italic).
TEST(KvTextFont, AFontsCodePageIsOneWhoseLettersItHas)
{
    KvDrawHolder h;
    SHORT option = 0;
    const struct {
        const char* file;
        LONG page, asked1252, asked1253;
        bool hasA;
    } cases[] = {
        {"symbol-unnamed.ttf", 42, 42, 42, true},  // byte 0x41 reaches U+F041
        {"greek-letters.ttf", 1253, 1253, 1253, false},
        // The symbol page alone, named by a text font whose Unicode map holds Œ, Š and Ž.
        {"symbol-western.ttf", 1252, 1252, 1252, true},
        // The symbol page alone, its characters at their bytes in a Unicode map: a symbol font.
        {"symbol-unicode.ttf", 42, 42, 42, true},
        {"grid.ttf", 1252, 1252, 1252, true},
        {"pair.ttc", 1252, 1252, 1252, true},
    };
    for (const auto& c : cases) {
        KvInterfacePtr<IKvTextFont> font(
            KvTextFont::CreateFromFile(h.text(), TestFont(c.file).c_str(), &option, false));
        ASSERT_TRUE(font) << c.file;
        EXPECT_EQ(font->GetCodePage(0), c.page) << c.file;
        EXPECT_EQ(font->GetCodePage(1252), c.asked1252) << c.file;
        EXPECT_EQ(font->GetCodePage(1253), c.asked1253) << c.file;
        EXPECT_EQ(font->HasGlyph('A'), c.hasA) << c.file;
    }
}

// A glyph draws ink where its outline, filled by the non-zero rule as the headline's letters
// are, covers an area (overlap.ttf): overlapping bars, a bar, a ring; not a contour of two points
// (a line, whose box is not empty), the space without outline, nor a character without a glyph.
TEST(KvTextFont, AGlyphDrawsInkWhereItsOutlineCoversAnArea)
{
    KvDrawHolder h;
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> made(
        KvTextFont::CreateFromFile(h.text(), TestFont("overlap.ttf").c_str(), &option, false));
    auto* font = dynamic_cast<KvTextFont*>(made.Get());
    ASSERT_TRUE(font);
    const struct {
        char c;
        bool glyph, ink;
    } cases[] = {{'X', true, true}, {'W', true, true}, {'O', true, true}, {'H', true, true},
                 {'L', true, false}, {' ', true, false}, {'A', false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(font->HasGlyph(c.c), c.glyph) << c.c;
        EXPECT_EQ(font->DrawsInk(c.c), c.ink) << c.c;
    }
}
