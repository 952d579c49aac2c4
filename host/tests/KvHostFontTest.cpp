// The host program end to end with the user's fonts and headlines: fonts where fontconfig keeps
// them, files cut short, headlines in the chosen font's code page, their length, blanks, and
// a layer that cannot be had. Each test runs the real program under a HOME of its own.
#include "host/KvHostImageFile.h"
#include "host/KvHostSettings.h"
#include "KvText/KvOutlineBounds.h"
#include "KvHostRunSupport.h"
#include "KvHostedFilterSupport.h"
#include "platform/win32/KvWinRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Outcome = KvHostOutcome;

const char kTinyFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/tiny.ttf";
// A symbol font: its map holds U+F041, which "A" stands for in its code page (family "Tiny Symbol").
const char kSymbolFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/symbol.ttf";
// A text font whose code pages name the symbol page too (family "Kv Symbol Bit").
const char kSymbolBitFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/symbol-bit.ttf";
const char kSymbolUnicodeFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/symbol-unicode.ttf";
// A symbol font whose OS/2 table names no code page (family "Tiny Symbol Unnamed").
const char kSymbolUnnamedFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/symbol-unnamed.ttf";
// The symbol code page alone, with Western letters past Latin-1 (Œ, Š, Ž) in its only map, a
// Unicode one (family "Kv Symbol Western").
const char kSymbolWesternFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/symbol-western.ttf";
// A Type 1 symbol font in its own encoding, 0x41 and 0x42 its glyphs "Alpha" and "a1" (family
// "Kv Type One Symbol").
const char kType1SymbolFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/type1-symbol.pfb";
// Greek letters alone, with the Western code page named before the Greek (family "Kv Greek Letters").
const char kGreekLettersFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/greek-letters.ttf";
// Every character but "I" maps to an empty glyph (family "Kv Blank").
const char kBlankFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/blank.ttf";
// "L" a contour of two points, a line that encloses nothing; "H" a bar (family "Kv Overlap").
const char kOverlapFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/overlap.ttf";
// "A" an outline of as many points as a letter may have, "B" one more, "C" one that runs too far.
const char kBoundsFont[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/bounds.ttf";
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A collection of two faces: "Kv Pair Latin" (code page 1252) and "Kv Pair Cyrillic" (1251).
const char kPairCollection[] = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/pair.ttc";

// Fonts that report the code page of their script (tools/setup.sh installs them).
const char kCyrillicFont[] = "/usr/share/fonts/truetype/misaki/misaki_gothic.ttf";     // 1251
const char kGreekFont[] = "/usr/share/fonts/opentype/porson/GFSPorson.otf";            // 1253
const char kJapaneseFont[] = "/usr/share/fonts/truetype/dejima-mincho/dejima-mincho-r227.ttf";  // 932

// A run that asks for a face as the case's options do: it draws with no note, and the look it
// stores names the family the face is filed under.
struct FaceAskedFor {
    const char* options;
    const char* stored;  // the family the look names after the run
    const char* out;
};

class KvHostFont : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = testing::TempDir() + "/kvhostfont-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(Home());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "KV_FONT_NAME_CACHE",
                                 "KV_REGISTRY_DIR"}) {
            const char* v = getenv(name);
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", Home().c_str(), 1);
        setenv("KV_REGISTRY_DIR", (m_dir + "/registry").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        fs::remove_all(m_dir);
    }
    std::string Home() const { return m_dir + "/home"; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    Outcome Run(const std::string& arguments)
    {
        return KvRunHostCommand(KvShellWord(KV_HOST_PROGRAM) + " " + arguments);
    }
    std::string Input(int32 w = 200, int32 h = 60)
    {
        std::string error, path = Path("in.png");
        EXPECT_TRUE(KvWriteHostImage(path, KvFlatImage(w, h, 128), error)) << error;
        return path;
    }
    KvHostImage Read(const std::string& path)
    {
        KvHostImage image;
        std::string error;
        EXPECT_TRUE(KvReadHostImage(path, image, error)) << error;
        return image;
    }
    // Installs a font file (or its first `keep` bytes) in a folder of the test's HOME.
    void Install(const char* file, const std::string& folder, const std::string& name, size_t keep = SIZE_MAX)
    {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << file;
        fs::create_directories(Home() + "/" + folder);
        std::ofstream(Home() + "/" + folder + "/" + name, std::ios::binary) << bytes.substr(0, std::min(keep, bytes.size()));
    }
    // Stores a setting as the dialog would have stored it.
    void Store(const char* name, const std::string& value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brindlemoor\\Lumvero\\Settings", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::string StoredText()
    {
        KvHostSettings settings;
        return settings.ReadString("Current Text");
    }

    // Draws "AB" in Plain Text into each case's output, as FaceAskedFor says.
    void DrawEach(std::initializer_list<FaceAskedFor> cases, const std::string& in);

    std::string m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

size_t ChangedPixels(const KvHostImage& image)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < image.pixels.size(); i += (size_t)image.planes)
        n += image.pixels[i] != 128 || image.pixels[i + 1] != 128 || image.pixels[i + 2] != 128;
    return n;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

}  // namespace

// A family in ~/.fonts (a folder of fontconfig's, not of the old fixed list) is found; a family
// that is not installed is drawn in fontconfig's match for it, as every program here draws it.
TEST_F(KvHostFont, FamiliesAreFoundWhereFontconfigKeepsThemAndAMissingOneIsFontconfigsMatch)
{
    Install(kTinyFont, ".fonts", "tiny.ttf");
    const std::string in = Input();
    Outcome o = Run("--font Tiny --text A --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("tiny.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output.find("not installed"), std::string::npos) << o.output;
    EXPECT_GT(ChangedPixels(Read(Path("tiny.png"))), 100u);

    o = Run("--font \"No Such Family\" --text Ab " + KvShellWord(in) + " " + KvShellWord(Path("missing.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("font \"No Such Family\" is not installed; \"DejaVu Sans\" was used"), std::string::npos)
        << o.output;
    EXPECT_GT(ChangedPixels(Read(Path("missing.png"))), 100u);
}

// A Type 1 font draws in either of its forms, ASCII (.pfa, as fonts-culmus ships its Type 1
// families) and binary (.pfb): the family fontconfig lists is the one drawn, with no note.
TEST_F(KvHostFont, ATypeOneFontDrawsInEitherForm)
{
    const std::string in = Input();
    for (const char* name : {"type1.pfa", "type1.pfb"}) {
        SCOPED_TRACE(name);
        fs::remove_all(Home() + "/.local/share/fonts");
        Install((std::string(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/") + name).c_str(), ".local/share/fonts", name);
        Outcome o = Run("--font \"Kv Type One\" --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path(name)) + ".png");
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "");
        KvHostSettings settings;
        EXPECT_EQ(settings.ReadString("Current Font Family"), "Kv Type One");
        EXPECT_GT(ChangedPixels(Read(Path(name) + ".png")), 100u) << "no letters drawn";
    }
    EXPECT_TRUE(Read(Path("type1.pfa.png")).pixels == Read(Path("type1.pfb.png")).pixels);
}

// Each face of a font collection is a family of its own for --font, drawn in its own face and
// taking the headline in its own code page.
TEST_F(KvHostFont, EachFaceOfACollectionIsAFamilyOfItsOwn)
{
    Install(kPairCollection, ".local/share/fonts", "pair.ttc");
    const std::string in = Input(240, 80);
    struct Case {
        const char* family;
        const char* text;
        const char* bytes;  // the text in the face's code page
        const char* out;
    } const cases[] = {
        {"Kv Pair Latin", "Ab", "4162", "latin.png"},
        {"Kv Pair Cyrillic", "Ab", "4162", "cyrillic-ab.png"},
        {"Kv Pair Cyrillic", "Привет", "CFF0E8E2E5F2", "cyrillic.png"},  // 1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        Outcome o = Run(std::string("--font \"") + c.family + "\" --text \"" + c.text + "\" --effect \"Plain Text\" " +
                        KvShellWord(in) + " " + KvShellWord(Path(c.out)));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "");
        EXPECT_EQ(Hex(StoredText()), c.bytes);
        EXPECT_GT(ChangedPixels(Read(Path(c.out))), 100u) << "no letters drawn";
    }
    // The faces' letters are rectangles of two sizes.
    EXPECT_NE(Read(Path("latin.png")).pixels, Read(Path("cyrillic-ab.png")).pixels);
}

void KvHostFont::DrawEach(std::initializer_list<FaceAskedFor> cases, const std::string& in)
{
    for (const FaceAskedFor& c : cases) {
        SCOPED_TRACE(c.out);
        Outcome o = Run(std::string(c.options) + " --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path(c.out)));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "");
        KvHostSettings settings;
        EXPECT_EQ(settings.ReadString("Current Font Family"), c.stored);
        EXPECT_GT(ChangedPixels(Read(Path(c.out))), 100u) << "no letters drawn";
    }
}

// Two faces of one family told apart only by style names (optical sizes, initials, as
// fonts-gotico-antiqua's families have them) are both drawn: the later one by its full name as a
// family of its own, or by the family and its style name as fontconfig lists them; a style name
// the face has is no "nearest" style.
TEST_F(KvHostFont, FacesToldApartByStyleNamesAreEachDrawn)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"optical-body.ttf", "optical-initials.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Optical\"", "Kv Optical", "body.png"},
                 {"--font \"Kv Optical\" --style \"Body 12\"", "Kv Optical", "body-named.png"},
                 {"--font \"Kv Optical Initials 45 mm\"", "Kv Optical Initials 45 mm", "initials.png"},
                 {"--font \"Kv Optical\" --style \"Initials 45 mm\"", "Kv Optical Initials 45 mm", "initials-named.png"},
             },
             in);
    // The faces' letters are rectangles of two sizes.
    EXPECT_TRUE(Read(Path("body.png")).pixels == Read(Path("body-named.png")).pixels);
    EXPECT_TRUE(Read(Path("initials.png")).pixels == Read(Path("initials-named.png")).pixels);
    EXPECT_TRUE(Read(Path("body.png")).pixels != Read(Path("initials.png")).pixels);
    // A style the family has no face of is still the nearest one, and said.
    Outcome o = Run("--font \"Kv Optical\" --style Wobbly --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("w.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("\"Kv Optical\" has no style \"Wobbly\"; the nearest, \"Body12\", was used"),
              std::string::npos)
        << o.output;
}

// A family's Regular is drawn for the family and for its style name even where a face of the same
// weight whose style name names no weight comes first by file name (Averia GWF's "Gruesa"), which
// is drawn by its style name or its full name.
TEST_F(KvHostFont, AFamilysRegularIsDrawnBeforeAFaceOfAStyleNameOfNoWeight)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"grain-coarse.ttf", "grain-regular.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Grain\"", "Kv Grain", "family.png"},
                 {"--font \"Kv Grain\" --style Regular", "Kv Grain", "regular.png"},
                 {"--font \"Kv Grain\" --style Coarse", "Kv Grain Coarse", "coarse.png"},
                 {"--font \"Kv Grain Coarse\"", "Kv Grain Coarse", "coarse-own.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("family.png")).pixels == Read(Path("regular.png")).pixels);
    EXPECT_TRUE(Read(Path("coarse.png")).pixels == Read(Path("coarse-own.png")).pixels);
    EXPECT_TRUE(Read(Path("regular.png")).pixels != Read(Path("coarse.png")).pixels);
}

// A family of many weights whose faces' own family names hold the weight or width ("Inter
// Light", "Inter Black", "Fira Code Retina") is asked for as fontconfig lists it, by the family
// and the weight as its style ("--font Inter --style Light", "--style 'Black Italic'"): that face
// is drawn, with no note; a weight no face has is still the nearest one, and said.
TEST_F(KvHostFont, AWeightFiledAsAFamilyOfItsOwnIsDrawnByTheFamilyAndTheWeight)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"weights-regular.ttf", "weights-light.ttf", "weights-black-italic.ttf", "weights-wide.ttf",
                             "weights-semibold.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Weights\" --style Regular", "Kv Weights", "regular.png"},
                 {"--font \"Kv Weights Light\"", "Kv Weights Light", "light.png"},
                 {"--font \"Kv Weights\" --style Light", "Kv Weights Light", "light-named.png"},
                 {"--font \"Kv Weights Black\" --style Italic", "Kv Weights Black", "black.png"},
                 {"--font \"Kv Weights\" --style \"Black Italic\"", "Kv Weights Black", "black-named.png"},
                 {"--font \"Kv Weights Wide\"", "Kv Weights Wide", "wide.png"},
                 {"--font \"Kv Weights\" --style Wide", "Kv Weights Wide", "wide-named.png"},
                 {"--font \"Kv Weights SemiBold\"", "Kv Weights SemiBold", "semibold.png"},
                 {"--font \"Kv Weights\" --style SemiBold", "Kv Weights SemiBold", "semibold-named.png"},
                 // The weight spelt with a blank, as the style words read it, is the same weight.
                 {"--font \"Kv Weights\" --style \"Semi Bold\"", "Kv Weights SemiBold", "semibold-blank.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("semibold.png")).pixels == Read(Path("semibold-named.png")).pixels);
    EXPECT_TRUE(Read(Path("semibold.png")).pixels == Read(Path("semibold-blank.png")).pixels);
    // A weight's family found by its spelling keeps the face's own style name ("Kv Dash-Bold" in
    // "Bold"), with no note.
    for (const char* name : {"dash-regular.ttf", "dash-bold.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    DrawEach({
                 {"--font \"Kv Dash\" --style Bold", "Kv Dash-Bold", "dash-bold.png"},
                 {"--font \"Kv Dash-Bold\"", "Kv Dash-Bold", "dash-bold-own.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("dash-bold.png")).pixels == Read(Path("dash-bold-own.png")).pixels);
    EXPECT_TRUE(Read(Path("light.png")).pixels == Read(Path("light-named.png")).pixels);
    EXPECT_TRUE(Read(Path("black.png")).pixels == Read(Path("black-named.png")).pixels);
    EXPECT_TRUE(Read(Path("wide.png")).pixels == Read(Path("wide-named.png")).pixels);
    EXPECT_TRUE(Read(Path("regular.png")).pixels != Read(Path("wide.png")).pixels);
    EXPECT_TRUE(Read(Path("regular.png")).pixels != Read(Path("light.png")).pixels);
    EXPECT_TRUE(Read(Path("regular.png")).pixels != Read(Path("black.png")).pixels);
    Outcome o = Run("--font \"Kv Weights\" --style Thin --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("t.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("\"Kv Weights\" has no style \"Thin\"; the nearest, \"Regular\", was used"),
              std::string::npos)
        << o.output;
    // A weight's family whose one face calls its weight otherwise ("Kv Weights ExtraBold" in
    // "Bold", as Ethiopic WashRa SemiBold's is) draws that face as the family alone does, with no
    // note of a "Regular" not asked for.
    Install((std::string(dir) + "weights-extrabold.ttf").c_str(), ".local/share/fonts", "weights-extrabold.ttf");
    DrawEach({
                 {"--font \"Kv Weights ExtraBold\"", "Kv Weights ExtraBold", "extrabold-own.png"},
                 {"--font \"Kv Weights\" --style ExtraBold", "Kv Weights ExtraBold", "extrabold-named.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("extrabold-own.png")).pixels == Read(Path("extrabold-named.png")).pixels);
}

// A weight typed in other words than its face's (Saira Condensed's "Heavy" for "Saira Condensed
// Black", Exo 2's "Italic Light", Barlow Semi Condensed's "Extra Light" for its "ExtraLight",
// filed as "Barlow Semi Condensed ExLight"), where that face is a family of its own, draws it as
// the face's own words do, with no note; words passed over ("Bold 700") are named by the note.
TEST_F(KvHostFont, AWeightTypedInOtherWordsDrawsItsFamilyOfItsOwn)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"weights-regular.ttf", "weights-light.ttf", "weights-black-italic.ttf",
                             "weights-semibold.ttf", "weights-exlight.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Weights\" --style Regular", "Kv Weights", "regular.png"},
                 {"--font \"Kv Weights Black\" --style Italic", "Kv Weights Black", "black.png"},
                 {"--font \"Kv Weights\" --style \"Heavy Italic\"", "Kv Weights Black", "heavy.png"},
                 {"--font \"Kv Weights\" --style \"Italic Black\"", "Kv Weights Black", "italic-black.png"},
                 {"--font \"Kv Weights\" --style ExtraLight", "Kv Weights ExLight", "extralight.png"},
                 {"--font \"Kv Weights\" --style \"Extra Light\"", "Kv Weights ExLight", "extra-light.png"},
                 {"--font \"Kv Weights\" --style \"Ultra Light\"", "Kv Weights ExLight", "ultra-light.png"},
                 {"--font \"Kv Weights\" --style \"Demi Bold\"", "Kv Weights SemiBold", "demibold.png"},
                 {"--font \"Kv Weights SemiBold\"", "Kv Weights SemiBold", "semibold.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("heavy.png")).pixels == Read(Path("black.png")).pixels);
    EXPECT_TRUE(Read(Path("italic-black.png")).pixels == Read(Path("black.png")).pixels);
    EXPECT_TRUE(Read(Path("extra-light.png")).pixels == Read(Path("extralight.png")).pixels);
    EXPECT_TRUE(Read(Path("ultra-light.png")).pixels == Read(Path("extralight.png")).pixels);
    EXPECT_TRUE(Read(Path("extralight.png")).pixels != Read(Path("regular.png")).pixels);
    EXPECT_TRUE(Read(Path("demibold.png")).pixels == Read(Path("semibold.png")).pixels);
    Outcome o = Run("--font \"Kv Weights\" --style \"Black 900 Italic\" --text AB --effect \"Plain Text\" " +
                    KvShellWord(in) + " " + KvShellWord(Path("number.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(
        o.output.find("\"Kv Weights\" has no style \"Black 900 Italic\"; the nearest, \"Black Italic\", was used"),
        std::string::npos)
        << o.output;
    EXPECT_TRUE(Read(Path("number.png")).pixels == Read(Path("black.png")).pixels);
    // A slant the weight's family lacks is said in the family and the words typed, the nearest
    // named by the weight ("Light"), not as the weight's family's "Regular".
    Install((std::string(dir) + "weights-light.ttf").c_str(), ".local/share/fonts", "weights-light.ttf");
    DrawEach({{"--font \"Kv Weights\" --style Light", "Kv Weights Light", "light.png"}}, in);
    for (const char* style : {"Light Italic", "Italic Light"}) {
        SCOPED_TRACE(style);
        o = Run("--font \"Kv Weights\" --style \"" + std::string(style) + "\" --text AB --effect \"Plain Text\" " +
                KvShellWord(in) + " " + KvShellWord(Path("light-italic.png")));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "lumvero: \"Kv Weights\" has no style \"" + std::string(style) +
                                "\"; the nearest, \"Light\", was used\n");
        EXPECT_TRUE(Read(Path("light-italic.png")).pixels == Read(Path("light.png")).pixels);
    }
}

// A width whose name begins as a weight's does ("SemiCondensed", "Semi Condensed" beside
// "SemiBold", as Noto Sans names them) is no weight: the family's face of that width is drawn
// where it has one, its Regular with a note where it has none, as fontconfig matches them, and
// never the family's SemiBold.
TEST_F(KvHostFont, AWidthNamedAsAWeightBeginsIsDrawnAsThatWidth)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"semi-regular.ttf", "semi-semibold.ttf", "semi-semicondensed.ttf", "semi-bold.ttf",
                             "semi-semicondensed-bold.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Semi\" --style Regular", "Kv Semi", "regular.png"},
                 {"--font \"Kv Semi\" --style SemiBold", "Kv Semi SemiBold", "semibold.png"},
                 {"--font \"Kv Semi\" --style Bold", "Kv Semi", "bold.png"},
                 {"--font \"Kv Semi\" --style SemiCondensed", "Kv Semi SemiCondensed", "semicondensed.png"},
                 {"--font \"Kv Semi\" --style \"Semi Condensed\"", "Kv Semi SemiCondensed", "semi-condensed.png"},
                 {"--font \"Kv Semi\" --style \"SemiCondensed Bold\"", "Kv Semi SemiCondensed", "semicondensed-bold.png"},
                 // The width's two words go together, before or after the weight.
                 {"--font \"Kv Semi\" --style \"Semi Condensed Bold\"", "Kv Semi SemiCondensed", "semi-condensed-bold.png"},
                 {"--font \"Kv Semi\" --style \"Bold Semi Condensed\"", "Kv Semi SemiCondensed", "bold-semi-condensed.png"},
             },
             in);
    const KvHostImage regular = Read(Path("regular.png")), semibold = Read(Path("semibold.png"));
    const KvHostImage condensed = Read(Path("semicondensed.png")), condensedBold = Read(Path("semicondensed-bold.png"));
    EXPECT_TRUE(condensed.pixels != regular.pixels && condensed.pixels != semibold.pixels);
    EXPECT_TRUE(Read(Path("semi-condensed.png")).pixels == condensed.pixels);
    EXPECT_TRUE(condensedBold.pixels != condensed.pixels && condensedBold.pixels != Read(Path("bold.png")).pixels);
    EXPECT_TRUE(Read(Path("semi-condensed-bold.png")).pixels == condensedBold.pixels);
    EXPECT_TRUE(Read(Path("bold-semi-condensed.png")).pixels == condensedBold.pixels);
    for (const char* style : {"SemiExpanded", "Semi Expanded", "DemiCondensed", "Semi-Expanded"}) {
        SCOPED_TRACE(style);
        const Outcome o = Run("--font \"Kv Semi\" --style \"" + std::string(style) + "\" --text AB --effect \"Plain Text\" " +
                              KvShellWord(in) + " " + KvShellWord(Path("width.png")));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "lumvero: \"Kv Semi\" has no style \"" + std::string(style) +
                                "\"; the nearest, \"Regular\", was used\n");
        EXPECT_TRUE(Read(Path("width.png")).pixels == regular.pixels);
    }
}

// A family as fontconfig lists it, by its typographic names, whose faces' first family names are
// others (TeX Gyre's "TeXGyreHeros", Latin Modern's "LM Roman 12" in "12 Regular", KacstQurn's
// "Medium" that its name table calls "Regular"): the face fontconfig lists under the family and
// style is drawn, with no note, and not a stand-in for a family "not installed".
TEST_F(KvHostFont, AFamilyListedByItsTypographicNamesDrawsTheFaceListedSo)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"typo-10.ttf", "typo-12.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Typo 10\"", "Kv Typo 10", "own-10.png"},
                 {"--font \"Kv Typo\"", "Kv Typo 10", "typo.png"},
                 {"--font \"kv typo\" --style \"10 Regular\"", "Kv Typo 10", "typo-10.png"},
                 {"--font \"Kv Typo\" --style \"12 Medium\"", "KvTypo12", "typo-12.png"},
                 {"--font KvTypo12 --style \"12 Medium\"", "KvTypo12", "own-12.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("own-10.png")).pixels == Read(Path("typo.png")).pixels);
    EXPECT_TRUE(Read(Path("own-10.png")).pixels == Read(Path("typo-10.png")).pixels);
    EXPECT_TRUE(Read(Path("own-10.png")).pixels != Read(Path("typo-12.png")).pixels);
    EXPECT_TRUE(Read(Path("typo-12.png")).pixels == Read(Path("own-12.png")).pixels);
    // A style the family has no face of is the nearest face of the family, and said so.
    Outcome o = Run("--font \"Kv Typo\" --style Bold --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("b.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("has no style \"Bold\"; the nearest, \"Regular\", was used"), std::string::npos)
        << o.output;
    EXPECT_EQ(o.output.find("not installed"), std::string::npos) << o.output;
}

// A family whose weights name themselves apart, where fontconfig lists only some faces under the
// family (Roboto's web package: its Medium lists "Roboto" in "Medium" beside its own
// "RobotoMedium", its Bold only "RobotoBold"): a weight asked of the family draws the weight's
// own face, not the listed face made bold; a style no face has draws the listed face, and the
// note names the family as typed.
TEST_F(KvHostFont, AWeightNamedApartFromAFamilyListedForOtherFacesDrawsItsOwnFace)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"robo-medium.ttf", "robo-bold.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Robo\" --style Bold", "KvRoboBold", "bold.png"},
                 {"--font KvRoboBold", "KvRoboBold", "bold-own.png"},
                 {"--font \"Kv Robo\"", "KvRoboMedium", "medium.png"},
                 {"--font \"Kv Robo\" --style Medium", "KvRoboMedium", "medium-named.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("bold.png")).pixels == Read(Path("bold-own.png")).pixels);
    EXPECT_TRUE(Read(Path("medium.png")).pixels == Read(Path("medium-named.png")).pixels);
    EXPECT_TRUE(Read(Path("medium.png")).pixels != Read(Path("bold.png")).pixels);
    Outcome o = Run("--font \"Kv Robo\" --style \"Condensed Italic\" --text AB --effect \"Plain Text\" " + KvShellWord(in) +
                    " " + KvShellWord(Path("c.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("\"Kv Robo\" has no style \"Condensed Italic\"; the nearest, \"Regular\", was used"),
              std::string::npos)
        << o.output;
}

// A second copy of a face in another folder (a user's copy of an installed font, here in a later
// revision, which fontconfig lists first) leaves the face drawn by the family and style fontconfig
// lists, whichever copy the font list holds, with no note of a file that cannot be read.
TEST_F(KvHostFont, ASecondCopyOfAFaceInAnotherFolderIsTheFaceFontconfigLists)
{
    const std::string dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    const std::string in = Input(240, 80);
    for (const char* newer : {".fonts", ".local/share/fonts"}) {
        SCOPED_TRACE(std::string("the later revision in ~/") + newer);
        fs::remove_all(Home());
        fs::create_directories(Home());
        const std::string older = newer == std::string(".fonts") ? ".local/share/fonts" : ".fonts";
        Install((dir + "typo-12.ttf").c_str(), older, "typo-12.ttf");
        Install((dir + "typo-12-newer.ttf").c_str(), newer, "typo-12.ttf");
        DrawEach({
                     {"--font \"Kv Typo\" --style \"12 Medium\"", "KvTypo12", "listed.png"},
                     {"--font KvTypo12", "KvTypo12", "own.png"},
                 },
                 in);
        EXPECT_TRUE(Read(Path("listed.png")).pixels == Read(Path("own.png")).pixels);
    }
}

// A typographic style that holds the style word of another face of its family ("Expanded Bold"
// beside "Bold", as Junicode Two Beta names its widths) draws the face fontconfig lists under it,
// filed under its own first names ("Kv Wide Expanded" in "Bold"), and not the family's Bold.
TEST_F(KvHostFont, ATypographicStyleHoldingAnotherFacesWeightDrawsItsOwnFace)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"wide-regular.ttf", "wide-bold.ttf", "wide-expanded-bold.ttf", "wide-narrow-bold.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach(
        {
            {"--font \"Kv Wide\" --style Bold", "Kv Wide", "bold.png"},
            {"--font \"Kv Wide\" --style \"Expanded Bold\"", "Kv Wide Expanded", "expanded.png"},
            {"--font \"Kv Wide Expanded\" --style Bold", "Kv Wide Expanded", "expanded-own.png"},
            // A width that fontconfig lists as a family of its own, asked beside the weight
            // (IBM Plex Sans's "Condensed Bold"), draws that family's face of the weight, in
            // either order of the words.
            {"--font \"Kv Wide\" --style \"Narrow Bold\"", "Kv Wide Narrow", "narrow.png"},
            {"--font \"Kv Wide\" --style \"Bold Narrow\"", "Kv Wide Narrow", "bold-narrow.png"},
            {"--font \"Kv Wide Narrow\" --style Bold", "Kv Wide Narrow", "narrow-own.png"},
        },
        in);
    EXPECT_TRUE(Read(Path("expanded.png")).pixels == Read(Path("expanded-own.png")).pixels);
    EXPECT_TRUE(Read(Path("expanded.png")).pixels != Read(Path("bold.png")).pixels);
    EXPECT_TRUE(Read(Path("narrow.png")).pixels == Read(Path("narrow-own.png")).pixels);
    EXPECT_TRUE(Read(Path("bold-narrow.png")).pixels == Read(Path("narrow-own.png")).pixels);
    EXPECT_TRUE(Read(Path("narrow.png")).pixels != Read(Path("bold.png")).pixels);
}

// A family whose ExtraBold takes the Bold's own names (a family of its own under its full name)
// and whose ExtraBold Italic names another family first (as fonts-adf-tribun names them): each
// weight and slant fontconfig lists is drawn in its own face, with no note.
TEST_F(KvHostFont, AStyleAWeightsFamilyLacksIsTheFaceFontconfigLists)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name :
         {"tribun-regular.ttf", "tribun-bold.ttf", "tribun-extrabold.ttf", "tribun-extrabold-italic.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Tribun\" --style Bold", "Kv Tribun", "bold.png"},
                 {"--font \"Kv Tribun\" --style ExtraBold", "KvTribun-ExtraBold", "extrabold.png"},
                 {"--font \"Kv Tribun\" --style \"ExtraBold Italic\"", "Kv Tribun Med", "italic.png"},
                 {"--font \"Kv Tribun Med\" --style \"Bold Italic\"", "Kv Tribun Med", "italic-own.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("italic.png")).pixels == Read(Path("italic-own.png")).pixels);
    // The rectangles are 500, 600 and 600 units wide, the last one set 100 units to the right.
    EXPECT_TRUE(Read(Path("italic.png")).pixels != Read(Path("extrabold.png")).pixels);
    EXPECT_TRUE(Read(Path("extrabold.png")).pixels != Read(Path("bold.png")).pixels);
}

// Faces whose name tables give them another's family and style (B612 Mono's Bold, Italic and Bold
// Italic each say "B612" in "Regular", beside B612's own Regular) are each drawn: the family by
// its own face, the others by their families and styles as fontconfig lists them, or by their
// full names, with no note.
TEST_F(KvHostFont, FacesThatClaimAnothersNamesAreEachDrawn)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"twin-regular.ttf", "twin-mono-regular.ttf", "twin-mono-bold.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Twin\"", "Kv Twin", "twin.png"},
                 {"--font \"Kv Twin Mono\"", "Kv Twin Mono Regular", "mono.png"},
                 {"--font \"Kv Twin Mono Regular\"", "Kv Twin Mono Regular", "mono-own.png"},
                 {"--font \"Kv Twin Mono\" --style Bold", "Kv Twin Mono Bold", "mono-bold.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("mono.png")).pixels == Read(Path("mono-own.png")).pixels);
    // The rectangles are 400 units wide by 800 high, 100 by 700, and 500 by 300.
    const size_t twin = ChangedPixels(Read(Path("twin.png"))), mono = ChangedPixels(Read(Path("mono.png"))),
                 bold = ChangedPixels(Read(Path("mono-bold.png")));
    EXPECT_NE(twin, mono);
    EXPECT_NE(twin, bold);
    EXPECT_NE(mono, bold);
}

// Two faces that both name themselves by one family and style, neither full name being that family
// (Noto Rashi Hebrew's Black says "Noto Serif Hebrew Blk" in "Regular", as Noto Serif Hebrew's
// Black does): the family is drawn by the face whose full name is the family's own ("Kv Claim
// Black"), as fontconfig matches it, whichever comes first; the other by its own names.
TEST_F(KvHostFont, AFaceThatClaimsAnothersFamilyLeavesItToTheFaceNamedAfterIt)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"claim-a-rival-black.ttf", "claim-black.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Claim Blk\"", "Kv Claim Blk", "blk.png"},
                 {"--font \"Kv Claim\" --style Black", "Kv Claim Blk", "claim.png"},
                 {"--font \"Kv Rival\" --style Black", "Kv Rival Black", "rival.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("blk.png")).pixels == Read(Path("claim.png")).pixels);
    // The rectangles are 400 units wide by 800 high and 500 by 300.
    EXPECT_NE(ChangedPixels(Read(Path("claim.png"))), ChangedPixels(Read(Path("rival.png"))));
}

// Two faces whose first names and full names are both one family's, "Kv Arch Black" in
// "Regular" (Archivo's Black, whose typographic names are "Archivo" in "Black", and Archivo
// Black's own Regular): each is drawn by the family and style fontconfig lists it under, in
// either order of their files, with no note.
TEST_F(KvHostFont, AFaceNamedAsAnotherFamilysRegularIsDrawnByItsTypographicNames)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    const std::string in = Input(240, 80);
    const char* const orders[][2] = {{"arch-a.ttf", "arch-b.ttf"}, {"arch-d.ttf", "arch-c.ttf"}};
    for (const auto& names : orders) {
        SCOPED_TRACE(names[0]);
        fs::remove_all(Home() + "/.local/share/fonts");
        Install((std::string(dir) + "arch-regular.ttf").c_str(), ".local/share/fonts", "arch-regular.ttf");
        Install((std::string(dir) + "arch-black.ttf").c_str(), ".local/share/fonts", names[0]);
        Install((std::string(dir) + "arch-black-own.ttf").c_str(), ".local/share/fonts", names[1]);
        const std::string tag = names[0];
        DrawEach(
            {
                {"--font \"Kv Arch\"", "Kv Arch", "regular.png"},
                {"--font \"Kv Arch\" --style Black", "Kv Arch", ("black-" + tag + ".png").c_str()},
                {"--font \"Kv Arch Black\"", "Kv Arch Black", ("own-" + tag + ".png").c_str()},
            },
            in);
        // The rectangles are 400 units wide by 800 high, 500 by 300, and 100 by 700.
        const size_t regular = ChangedPixels(Read(Path("regular.png")));
        const size_t black = ChangedPixels(Read(Path("black-" + tag + ".png")));
        const size_t own = ChangedPixels(Read(Path("own-" + tag + ".png")));
        EXPECT_NE(regular, black);
        EXPECT_NE(regular, own);
        EXPECT_NE(black, own);
    }
    EXPECT_TRUE(Read(Path("black-arch-a.ttf.png")).pixels == Read(Path("black-arch-d.ttf.png")).pixels);
    EXPECT_TRUE(Read(Path("own-arch-a.ttf.png")).pixels == Read(Path("own-arch-d.ttf.png")).pixels);
}

// A name that one face of a family alone lists besides its own (GFS Artemisia's Bold Italic names
// itself "GFS Didot" too) draws that face, as fontconfig matches the name, and not the family's
// face of the style asked, which is no face of the name: with no style asked silently, a style the
// name has no face of with a note.
TEST_F(KvHostFont, ANameOfOneFaceOfAFamilyDrawsThatFace)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    for (const char* name : {"part-regular.ttf", "part-bold-italic.ttf"})
        Install((std::string(dir) + name).c_str(), ".local/share/fonts", name);
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Part\" --style Regular", "Kv Part", "regular.png"},
                 {"--font \"Kv Other\"", "Kv Part", "other.png"},
                 {"--font \"Kv Part\" --style \"Bold Italic\"", "Kv Part", "own.png"},
                 {"--font \"Kv Other\" --style \"Bold Italic\"", "Kv Part", "other-bold-italic.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("other.png")).pixels == Read(Path("own.png")).pixels);
    EXPECT_TRUE(Read(Path("other-bold-italic.png")).pixels == Read(Path("own.png")).pixels);
    // The rectangles are 400 units wide by 800 high and 500 by 300.
    EXPECT_NE(ChangedPixels(Read(Path("regular.png"))), ChangedPixels(Read(Path("own.png"))));
    for (const char* style : {"Regular", "Bold"}) {
        const std::string out = Path(std::string(style) + ".png");
        ASSERT_EQ(Run("--font \"Kv Part\" --style Regular " + KvShellWord(in) + " " + KvShellWord(out)).status, 0);
        Outcome o = Run(std::string("--font \"Kv Other\" --style ") + style + " --text AB --effect \"Plain Text\" " +
                        KvShellWord(in) + " " + KvShellWord(out));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_NE(o.output.find(" has no style \"" + std::string(style) + "\"; the nearest, \"Bold Italic\", was used"),
                  std::string::npos)
            << o.output;
        EXPECT_TRUE(Read(out).pixels == Read(Path("own.png")).pixels) << style;
    }
}

// A variable font's named instances are faces of their own, filed as a static font of the weight
// would be ("Kv Vary Light" in Regular, "Kv Vary" in Bold) and drawn in their own outlines; an
// instance gives way to a face of its own of the same style.
TEST_F(KvHostFont, AVariableFontsNamedInstancesAreEachDrawn)
{
    const std::string dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    Install((dir + "vary.ttf").c_str(), ".local/share/fonts", "vary.ttf");
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Vary\"", "Kv Vary", "regular.png"},
                 {"--font \"Kv Vary\" --style Light", "Kv Vary Light", "light.png"},
                 {"--font \"Kv Vary Light\"", "Kv Vary Light", "light-own.png"},
                 {"--font \"Kv Vary\" --style Bold", "Kv Vary", "bold.png"},
             },
             in);
    EXPECT_TRUE(Read(Path("light.png")).pixels == Read(Path("light-own.png")).pixels);
    // The rectangles are 200, 300 and 480 units wide.
    EXPECT_LT(ChangedPixels(Read(Path("light.png"))), ChangedPixels(Read(Path("regular.png"))));
    EXPECT_LT(ChangedPixels(Read(Path("regular.png"))), ChangedPixels(Read(Path("bold.png"))));

    Install((dir + "vary-bold.ttf").c_str(), ".local/share/fonts", "vary-bold.ttf");
    DrawEach({{"--font \"Kv Vary\" --style Bold", "Kv Vary", "bold-own.png"}}, in);
    EXPECT_TRUE(Read(Path("bold.png")).pixels != Read(Path("bold-own.png")).pixels);
}

// A named instance at a coordinate below zero (Inter.var.ttf's italics, at a slant of -10) is drawn
// at that coordinate, not at the axis' end, where FreeType 2.12 clamps it, having read it without its
// sign.
TEST_F(KvHostFont, ANamedInstanceBelowZeroIsDrawnAtItsCoordinate)
{
    Install(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/slant.ttf", ".local/share/fonts", "slant.ttf");
    const std::string in = Input(240, 80);
    DrawEach({
                 {"--font \"Kv Slant\"", "Kv Slant", "regular.png"},
                 {"--font \"Kv Slant\" --style Italic", "Kv Slant", "italic.png"},
             },
             in);
    // The rectangles are 300 and 600 units wide, each advancing 800.
    EXPECT_LT(ChangedPixels(Read(Path("regular.png"))) * 3 / 2, ChangedPixels(Read(Path("italic.png"))));
}

// A family installed with faces of pictures only (colour bitmaps, as emoji fonts are) has nothing
// to draw: the run says so, where a family that is not there is "not installed".
TEST_F(KvHostFont, AFontOfPicturesOnlyIsToldApartFromOneNotInstalled)
{
    Install(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/pictures.ttf", ".local/share/fonts", "pictures.ttf");
    const std::string in = Input(240, 80);
    const struct {
        const char* family;
        const char* said;
    } cases[] = {
        {"Kv Pictures", "lumvero: font \"Kv Pictures\" has no outlines to draw (its letters are pictures); \""},
        {"Kv No Such Family", "lumvero: font \"Kv No Such Family\" is not installed; \""},
    };
    for (const auto& c : cases) {
        Outcome o = Run(std::string("--font \"") + c.family + "\" --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " +
                        KvShellWord(Path("out.png")));
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output.substr(0, strlen(c.said)), c.said) << o.output;
        EXPECT_GT(ChangedPixels(Read(Path("out.png"))), 100u) << "the stand-in drew nothing";
    }
}

// fontconfig's answers (its font folders, a name's substitutes) are kept beside the font names
// between runs, and stand only while its configuration stands as it was read: a font installed
// since is found, and a folder that a configuration file made since (the user's own fonts.conf,
// a file new in the user's conf.d) adds is looked in by the next run.
TEST_F(KvHostFont, KeptFontconfigAnswersFollowTheConfiguration)
{
    const std::string in = Input();
    const std::string answers = Home() + "/.cache/lumvero/font-names.fontconfig";
    auto found = [&](const char* step) {
        const Outcome o = Run("--font Tiny --text A --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, 0) << step << ": " << o.output;
        return o.output.find("not installed") == std::string::npos;
    };
    fs::create_directories(Home() + "/.config/fontconfig/conf.d");
    EXPECT_FALSE(found("nowhere"));
    ASSERT_TRUE(fs::exists(answers));
    EXPECT_FALSE(found("nowhere, from the kept answers"));

    Install(kTinyFont, ".fonts", "tiny.ttf");
    EXPECT_TRUE(found("installed in ~/.fonts since"));
    fs::remove(Home() + "/.fonts/tiny.ttf");
    EXPECT_FALSE(found("taken away again"));

    auto configure = [&](const std::string& file, const std::string& folder) {
        std::ofstream(Home() + "/.config/fontconfig/" + file)
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
            << "<fontconfig><dir>" << Home() << "/" << folder << "</dir></fontconfig>\n";
    };
    Install(kTinyFont, "mine", "tiny.ttf");
    EXPECT_FALSE(found("in a folder fontconfig does not know"));
    configure("fonts.conf", "mine");
    EXPECT_TRUE(found("the user's fonts.conf made since adds the folder"));

    fs::remove_all(Home() + "/mine");
    Install(kTinyFont, "more", "tiny.ttf");
    EXPECT_FALSE(found("moved to another folder"));
    configure("conf.d/60-more.conf", "more");
    EXPECT_TRUE(found("a file new in conf.d adds that folder"));
}

// A font that the user's fonts.conf rejects is left out of fontconfig's list, but read here from
// the font folders all the same: drawing it says so, naming the file; a font the rules leave
// alone draws in silence.
TEST_F(KvHostFont, AFontTheUsersFontconfigRejectsIsSaidToBeDrawnAllTheSame)
{
    const std::string in = Input();
    Install(kTinyFont, ".fonts", "tiny.ttf");
    Install(kBoundsFont, ".fonts", "bounds.ttf");
    fs::create_directories(Home() + "/.config/fontconfig");
    std::ofstream(Home() + "/.config/fontconfig/fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig><selectfont><rejectfont><glob>*/tiny.ttf</glob></rejectfont></selectfont></fontconfig>\n";
    Outcome o = Run("--font Tiny --text A " + KvShellWord(in) + " " + KvShellWord(Path("tiny.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: \"Tiny\" was drawn from " + fs::path(Home() + "/.fonts/tiny.ttf").lexically_normal().string() +
                            ", which fontconfig does not list (the user's fontconfig configuration "
                            "rejects it; its rules that reject fonts are not followed here)\n");
    o = Run("--font \"Kv Bounds\" --text A " + KvShellWord(in) + " " + KvShellWord(Path("bounds.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "");
}

// A named pipe of a font's name in any folder fonts are looked for in (the user's two, one given
// by KV_FONT_DIRS, a folder below one) is passed over by every scan of fonts: the run ends (the
// time limit stops one that waits on a pipe) and draws with the fonts beside the pipes; a family
// that is not installed still gets the machine's default face.
TEST_F(KvHostFont, NamedPipesAmongTheFontsAreSkippedByEveryScan)
{
    Install(kTinyFont, ".fonts", "tiny.ttf");
    const std::string extra = Path("extra");
    for (const std::string& folder : {Home() + "/.fonts", Home() + "/.local/share/fonts",
                                      Home() + "/.local/share/fonts/sub", extra}) {
        fs::create_directories(folder);
        ASSERT_EQ(mkfifo((folder + "/x.ttf").c_str(), 0644), 0) << folder;
    }
    const std::string in = Input();
    const std::string run = "KV_FONT_DIRS=" + KvShellWord(extra) + " timeout 60 " + KvShellWord(KV_HOST_PROGRAM) + " ";
    Outcome o = KvRunHostCommand(run + "--font Tiny --text A --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("tiny.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "");
    EXPECT_GT(ChangedPixels(Read(Path("tiny.png"))), 100u);

    o = KvRunHostCommand(run + "--font \"No Such Family\" --text Ab " + KvShellWord(in) + " " + KvShellWord(Path("missing.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("font \"No Such Family\" is not installed; \"DejaVu Sans\" was used"), std::string::npos)
        << o.output;
}

// Files cut short at any point (an interrupted copy) are no fonts: neither a family of their
// own nor the stand-in for a missing one.
TEST_F(KvHostFont, AFontFileCutShortIsNeverAFamilyNorAStandIn)
{
    const size_t tinySize = fs::file_size(kTinyFont), dejaVuSize = fs::file_size(kDejaVuSans);
    for (size_t keep : {tinySize - 1, tinySize * 3 / 4, tinySize / 2, (size_t)300})
        Install(kTinyFont, ".local/share/fonts", "tiny-" + std::to_string(keep) + ".ttf", keep);
    for (size_t keep : {dejaVuSize / 2, dejaVuSize / 10, (size_t)4096})
        Install(kDejaVuSans, ".local/share/fonts", "aaa-" + std::to_string(keep) + ".ttf", keep);
    const std::string in = Input();
    Outcome o = Run("--font Tiny --text A " + KvShellWord(in) + " " + KvShellWord(Path("tiny.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    // fontconfig lists the cut files: the note names the one it likes best, not "not installed".
    EXPECT_EQ(o.output.rfind("lumvero: font \"Tiny\" cannot be read from /", 0), 0u) << o.output;
    EXPECT_NE(o.output.find("/.local/share/fonts/tiny-"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find(".ttf (a file cut short or damaged, or of a kind not read here); \"DejaVu Sans\" was used"),
              std::string::npos)
        << o.output;

    o = Run("--font \"No Such Family\" --text Ab " + KvShellWord(in) + " " + KvShellWord(Path("missing.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("\"DejaVu Sans\" was used"), std::string::npos) << o.output;
    EXPECT_GT(ChangedPixels(Read(Path("missing.png"))), 100u) << "no text was drawn";
}

// A family that only web fonts hold (.woff, .woff2: fontconfig lists them) is said to be one, not
// a file cut short or damaged, and the stand-in is drawn.
TEST_F(KvHostFont, AFamilyOfWebFontsAloneIsSaidToBeOneThatIsNotRead)
{
    const char* const dir = KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/";
    Install((std::string(dir) + "web.woff").c_str(), ".local/share/fonts", "web.woff");
    Install((std::string(dir) + "web.woff").c_str(), ".fonts", "web2.WOFF2");
    const std::string in = Input();
    const Outcome o = Run("--font \"Kv Web\" --text Ab " + KvShellWord(in) + " " + KvShellWord(Path("web.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output.rfind("lumvero: font \"Kv Web\" cannot be read from /", 0), 0u) << o.output;
    EXPECT_NE(o.output.find(", which is not read here: install the family's .ttf or .otf files); \"DejaVu Sans\" was used"),
              std::string::npos)
        << o.output;
    EXPECT_NE(o.output.find(" (a web font, .woff"), std::string::npos) << o.output;
    EXPECT_GT(ChangedPixels(Read(Path("web.png"))), 100u) << "no text was drawn";
}

// --text is typed in UTF-8 and stored in the code page the chosen font reports, so that the
// plug-in's own conversion through that code page gives back the characters typed.
TEST_F(KvHostFont, HeadlinesAreStoredInTheCodePageOfTheChosenFont)
{
    struct Case {
        const char* file;
        const char* family;
        const char* text;
        const char* bytes;  // the text in the font's code page
    } cases[] = {
        {kCyrillicFont, "MisakiGothic", "Привет", "CFF0E8E2E5F2"},                        // 1251
        {kGreekFont, "GFS Porson", "Καλημέρα", "CAE1EBE7ECDDF1E1"},                      // 1253
        {kJapaneseFont, "Dejima", "こんにちは", "82B182F182C982BF82CD"},                  // 932
        {kDejaVuSans, "DejaVu Sans", "Café", "436166E9"},                                // 1252
        // Greek letters alone, though the Western page is named first: Greek.
        {kGreekLettersFont, "Kv Greek Letters", "ΑΒΓ", "C1C2C3"},                        // 1253
        // A symbol map alone, with no code page named: the symbol page, U+F041 typed as 0x41.
        {kSymbolUnnamedFont, "Tiny Symbol Unnamed", "\uF041", "41"},                   // 42
        // The symbol page alone named by a Western text font: Western, so Œ and Ž are typed.
        {kSymbolWesternFont, "Kv Symbol Western", "ŒŽ ok", "8C8E206F6B"},             // 1252
        // A Type 1 font in its own encoding, with no Latin letter by name: the symbol page, its
        // bytes drawn through that encoding.
        {kType1SymbolFont, "Kv Type One Symbol", "AB", "4142"},                          // 42
    };
    Install(kGreekLettersFont, ".fonts", "greek-letters.ttf");
    Install(kType1SymbolFont, ".fonts", "type1-symbol.pfb");
    Install(kSymbolUnnamedFont, ".fonts", "symbol-unnamed.ttf");
    Install(kSymbolWesternFont, ".fonts", "symbol-western.ttf");
    const std::string in = Input(240, 80);
    for (const Case& c : cases) {
        ASSERT_TRUE(fs::exists(c.file)) << c.file << " is missing: run tools/setup.sh";
        const std::string out = Path(std::string(c.bytes) + ".png");
        Outcome o = Run(std::string("--font \"") + c.family + "\" --text \"" + c.text + "\" --effect \"Plain Text\" " +
                        KvShellWord(in) + " " + KvShellWord(out));
        ASSERT_EQ(o.status, 0) << c.family << ": " << o.output;
        EXPECT_EQ(o.output, "") << c.family;
        EXPECT_EQ(Hex(StoredText()), c.bytes) << c.family;
        EXPECT_GT(ChangedPixels(Read(out)), 100u) << c.family << ": no letters drawn";
    }
}

// Only what the font's code page cannot hold is refused, each character named with the font
// and its code page (and the family asked for, where the font stands in for it); a refused
// headline stores nothing and writes nothing.
TEST_F(KvHostFont, CharactersTheFontsCodePageLacksAreRefusedByName)
{
    const std::string in = Input();
    ASSERT_EQ(Run("--text Kept " + KvShellWord(in) + " " + KvShellWord(Path("first.png"))).status, 0);
    struct Case {
        const char* family;
        const char* text;
        const char* named;
    } cases[] = {
        {"DejaVu Sans", "Cafe Ж", "the font \"DejaVu Sans\" has code page 1252, which cannot hold \"Ж\" (U+0416)"},
        {"MisakiGothic", "Да Ω", "code page 1251, which cannot hold \"Ω\" (U+03A9)"},
        {"GFS Porson", "Ωé", "code page 1253, which cannot hold \"é\" (U+00E9)"},
        {"DejaVu Sans", "🙂🙂x", "\"🙂\" (U+1F642)"},
        // The stand-in for a family that is not installed says whose place it takes.
        {"No Such Family", "Ж", "the font \"DejaVu Sans\" (in place of \"No Such Family\", which is not installed) has "
                                "code page 1252, which cannot hold \"Ж\" (U+0416)"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(std::string("--font \"") + c.family + "\" --text \"" + c.text + "\" " + KvShellWord(in) + " " +
                        KvShellWord(Path("refused.png")));
        EXPECT_EQ(o.status, 1) << c.text;
        EXPECT_NE(o.output.find(c.named), std::string::npos) << o.output;
        EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << o.output;
        EXPECT_FALSE(fs::exists(Path("refused.png")));
        EXPECT_EQ(StoredText(), "Kept");
    }
}

// As the filter's own font change does, a new font with another code page reads the stored
// bytes again through its own page: the Cyrillic bytes under a Western font are its letters.
// The run says so in one line where that gives other characters.
TEST_F(KvHostFont, TheStoredHeadlineIsReadAgainThroughANewFontsCodePage)
{
    const std::string in = Input(240, 80);
    ASSERT_EQ(Run("--font MisakiGothic --text Привет --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("ru.png"))).status, 0);
    Outcome o = Run("--font \"DejaVu Sans\" " + KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: the saved headline was stored for \"MisakiGothic\" (code page 1251); \"DejaVu Sans\" "
                        "reads its bytes in code page 1252, so other characters were drawn\n");
    EXPECT_EQ(Hex(StoredText()), "CFF0E8E2E5F2");
    o = Run("--text Ïðèâåò " + KvShellWord(in) + " " + KvShellWord(Path("western.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(Read(Path("again.png")).pixels, Read(Path("western.png")).pixels);
    EXPECT_NE(Read(Path("again.png")).pixels, Read(Path("ru.png")).pixels);

    struct Case {
        const char* from;  // the font the headline is stored for
        const char* text;
        const char* to;    // the run's other font
        const char* said;  // empty: the same characters, nothing to say
    } cases[] = {
        {"Dejima", "こんにちは", "DejaVu Sans",
         "the saved headline was stored for \"Dejima\" (code page 932); \"DejaVu Sans\" reads its bytes in code page "
         "1252, so other characters were drawn"},
        {"DejaVu Sans", "Café", "MisakiGothic",
         "the saved headline was stored for \"DejaVu Sans\" (code page 1252); \"MisakiGothic\" reads its bytes in code "
         "page 1251, so other characters were drawn"},
        {"MisakiGothic", "Hello", "DejaVu Sans", ""},   // ASCII reads the same in both pages
        {"DejaVu Sans", "Café", "Liberation Sans", ""},  // the same page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        ASSERT_EQ(Run(std::string("--font \"") + c.from + "\" --text \"" + c.text + "\" " + KvShellWord(in) + " " + KvShellWord(Path("a.png"))).status, 0);
        o = Run(std::string("--font \"") + c.to + "\" " + KvShellWord(in) + " " + KvShellWord(Path("b.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, *c.said ? "lumvero: " + std::string(c.said) + "\n" : std::string());
    }
}

// A stored look whose font went away (its file removed, cut short or overwritten) is drawn in a
// stand-in, as a --font that is not installed is, and said so in the same line; the stand-in is
// what is stored then, and the next run says nothing.
TEST_F(KvHostFont, AStoredFontThatWentAwayIsSaidToBeReplaced)
{
    const std::string in = Input();
    const std::string file = Home() + "/.local/share/fonts/bounds.ttf";
    const struct Case {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"removed", [&] { fs::remove(file); }},
        {"cut to 2000 bytes", [&] { fs::resize_file(file, 2000); }},
        {"garbage of its size", [&] { std::ofstream(file, std::ios::binary) << std::string(fs::file_size(kBoundsFont), 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(kBoundsFont, ".local/share/fonts", "bounds.ttf");
        Outcome o = Run("--font \"Kv Bounds\" --text A " + KvShellWord(in) + " " + KvShellWord(Path("stored.png")));
        ASSERT_EQ(o.status, 0) << o.output;
        ASSERT_EQ(o.output, "");
        c.damage();
        o = Run(KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "lumvero: the saved font \"Kv Bounds\" is not installed; \"DejaVu Sans\" was used\n");
        EXPECT_GT(ChangedPixels(Read(Path("out.png"))), 100u);
        o = Run(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
        EXPECT_EQ(o.output, "");
        fs::remove(file);
    }
}

// A font file copied over in place by another font leaves its folder as it was, and so
// fontconfig's cache of the folder, which still lists the file under the old font's family:
// asking for that family draws fontconfig's stand-in and says why, never the font the file
// holds now in silence; the family the file holds now draws as asked. So does a link among the
// fonts whose font went away.
TEST_F(KvHostFont, AFontFileCopiedOverInPlaceIsNotDrawnForTheFamilyFontconfigStillLists)
{
    const std::string in = Input();
    Install(kTinyFont, ".fonts", "mine.ttf");
    const std::string file = Home() + "/.fonts/mine.ttf";
    // fontconfig's cache of the folder, as installing a font package leaves it.
    if (system(("HOME=" + KvShellWord(Home()) + " fc-cache " + KvShellWord(Home() + "/.fonts") + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no fc-cache to write fontconfig's cache with";
    const auto folderTime = fs::last_write_time(Home() + "/.fonts");
    Outcome o = Run("--font Tiny --text A " + KvShellWord(in) + " " + KvShellWord(Path("before.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    ASSERT_EQ(o.output, "");
    {
        std::ifstream other(kBoundsFont, std::ios::binary);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << other.rdbuf();
    }
    fs::last_write_time(Home() + "/.fonts", folderTime);
    o = Run("--font Tiny --text A " + KvShellWord(in) + " " + KvShellWord(Path("tiny.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: font \"Tiny\" is listed by fontconfig in " + fs::path(file).lexically_normal().string() +
                            ", which now holds \"Kv Bounds\" (fontconfig's list of fonts is out of date: fc-cache "
                            "reads it again); \"DejaVu Sans\" was used\n");
    o = Run("--font \"Kv Bounds\" --text A " + KvShellWord(in) + " " + KvShellWord(Path("bounds.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "");
    EXPECT_NE(Read(Path("tiny.png")).pixels, Read(Path("bounds.png")).pixels) << "the font the file holds now was drawn";

    // A link among the fonts whose font went away leaves the folder as it was too.
    fs::create_directories(Path("elsewhere"));
    fs::copy_file(kTinyFont, Path("elsewhere/tiny.ttf"));
    const std::string link = Home() + "/.fonts/link.ttf";
    fs::create_symlink(Path("elsewhere/tiny.ttf"), link);
    ASSERT_EQ(system(("HOME=" + KvShellWord(Home()) + " fc-cache " + KvShellWord(Home() + "/.fonts") + " >/dev/null 2>&1").c_str()), 0);
    fs::remove(Path("elsewhere/tiny.ttf"));
    o = Run("--font Tiny --text A " + KvShellWord(in) + " " + KvShellWord(Path("gone.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: font \"Tiny\" is listed by fontconfig in " + fs::path(link).lexically_normal().string() +
                            ", which is not there any more (fontconfig's list of fonts is out of date: fc-cache "
                            "reads it again); \"DejaVu Sans\" was used\n");
}

// A font the user may no longer read (its mode changed, its folder left as it was, and so
// fontconfig's cache of it) is said to be unreadable for that reason, not taken for a damaged one.
TEST_F(KvHostFont, AFontTheUserMayNoLongerReadIsSaidToBeUnreadable)
{
    const KvOtherUserRun other = KvRunAsNobody(KV_BIN_DIR, m_dir, {"lumvero", "Lumvero.8bf", "Effects.txt", "Styles"});
    if (geteuid() == 0 && !other.why.empty())
        GTEST_SKIP() << other.why;
    const std::string in = Input();
    Install(kTinyFont, ".fonts", "tiny.ttf");
    const std::string file = Home() + "/.fonts/tiny.ttf";
    for (const std::string& open : {m_dir, Home(), Home() + "/.fonts"})
        chmod(open.c_str(), 0777);
    chmod(in.c_str(), 0644);
    const std::string run = other.prefix + "env HOME=" + KvShellWord(Home()) + " ";
    if (system((run + "fc-cache " + KvShellWord(Home() + "/.fonts") + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no fc-cache to write fontconfig's cache with";
    const std::string lumvero = run + KvShellWord(other.binDir + "/lumvero") + " --font Tiny --text A " + KvShellWord(in) + " ";
    Outcome o = KvRunHostCommand(lumvero + KvShellWord(Path("before.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    ASSERT_EQ(o.output, "");
    const auto folderTime = fs::last_write_time(Home() + "/.fonts");
    chmod(file.c_str(), 0);
    fs::last_write_time(Home() + "/.fonts", folderTime);
    o = KvRunHostCommand(lumvero + KvShellWord(Path("after.png")));
    chmod(file.c_str(), 0644);
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: font \"Tiny\" cannot be read from " + fs::path(file).lexically_normal().string() +
                            " (Permission denied); \"DejaVu Sans\" was used\n");
}

// A run of the stored look whose family has lost the stored style (its face removed, or the file
// now another version of the family without it) draws the nearest style and says so; the next
// run draws that in silence, as the plug-in stored it.
TEST_F(KvHostFont, AStoredStyleThatWentAwayIsSaidToBeReplaced)
{
    const std::string in = Input();
    const std::string bold = Home() + "/.fonts/wide-bold.ttf";
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"removed", [&] { fs::remove(bold); }},
        {"now the family's Regular", [&] { fs::copy_file(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/wide-regular.ttf", bold, fs::copy_options::overwrite_existing); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/wide-regular.ttf", ".fonts", "wide-regular.ttf");
        Install(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/wide-bold.ttf", ".fonts", "wide-bold.ttf");
        Outcome o = Run("--font \"Kv Wide\" --style Bold --text A " + KvShellWord(in) + " " + KvShellWord(Path("stored.png")));
        ASSERT_EQ(o.status, 0) << o.output;
        ASSERT_EQ(o.output, "");
        c.change();
        o = Run(KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "lumvero: the saved style \"Bold\" of \"Kv Wide\" is not installed; the nearest, \"Regular\", was used\n");
        EXPECT_NE(Read(Path("out.png")).pixels, Read(Path("stored.png")).pixels);
        o = Run(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
        EXPECT_EQ(o.output, "");
        fs::remove_all(Home() + "/.fonts");
    }
}

// The headline holds what the dialog's field holds, typed or stored; a longer stored one is
// drawn as the field would show it, and said so.
TEST_F(KvHostFont, TheHeadlineIsHeldToTheDialogsLength)
{
    const std::string in = Input(320, 200);
    Outcome o = Run("--text " + std::string(1000, 'x') + " " + KvShellWord(in) + " " + KvShellWord(Path("long.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("--text has 1000 characters; a headline holds at most 999"), std::string::npos) << o.output;
    EXPECT_FALSE(fs::exists(Path("long.png")));
    // Characters, not bytes, of UTF-8.
    std::string wide;
    for (int i = 0; i < 999; ++i)
        wide += "é";
    o = Run("--text " + wide + " " + KvShellWord(in) + " " + KvShellWord(Path("wide.png")));
    EXPECT_EQ(o.status, 0) << o.output.substr(0, 300);

    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brindlemoor\\Lumvero\\Settings", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string stored(300000, 'w');
        ASSERT_EQ(RegSetValueExA(key, "Current Text", 0, REG_SZ, (const BYTE*)stored.c_str(), (DWORD)stored.size() + 1),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    o = Run(KvShellWord(in) + " " + KvShellWord(Path("stored.png")));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("the saved headline has 300000 characters; its first 999 were drawn"), std::string::npos)
        << o.output;
    EXPECT_EQ(StoredText(), std::string(999, 'w'));
}

namespace {

// The leak checker's run-time library to put in front of a program built without it; empty
// when none is installed.
std::string LeakCheckerLibrary()
{
    KvHostOutcome o = KvRunHostCommand("c++ -print-file-name=liblsan.so.0");
    std::string path = o.output.substr(0, o.output.find('\n'));
    struct stat st;
    return o.status == 0 && path.find('/') != std::string::npos && stat(path.c_str(), &st) == 0 ? path : "";
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHostSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHostSanitized = true;
#else
constexpr bool kHostSanitized = false;
#endif
#else
constexpr bool kHostSanitized = false;
#endif

// Built with ThreadSanitizer (tools/tsan.sh), the program takes neither the leak checker's
// library nor a cap on its address space: its runtime reserves terabytes of it.
#if defined(__SANITIZE_THREAD__)
constexpr bool kHostThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kHostThreadSanitized = true;
#else
constexpr bool kHostThreadSanitized = false;
#endif
#else
constexpr bool kHostThreadSanitized = false;
#endif

}  // namespace

// A run that draws no glyph has the host unload the plug-in at once (one that draws keeps it
// loaded to the process's end), so what the module keeps for its life must be freed at its
// end, or the leak checker finds it unreachable. Each run goes under the checker: the
// program's own where it is built with the sanitizers, else the checker's library put in front
// of it. The first run asks fontconfig (whose own kept memory the checker is told of), so the
// checker is seen at work; the later ones take fontconfig's answers kept from it.
TEST_F(KvHostFont, RunsThatDrawNothingLeaveNothingAllocated)
{
    if (kHostThreadSanitized)
        GTEST_SKIP() << "the leak checker cannot run beside the thread sanitizer";
    std::string checker;
    if (!kHostSanitized) {
        checker = LeakCheckerLibrary();
        if (checker.empty())
            GTEST_SKIP() << "no leak checker library (liblsan.so.0) installed";
    }
    const std::string in = Input(160, 60);
    // The suppressions' path in quotes of the options' own, the options one word of the shell's.
    const std::string under = "ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=" +
                              KvShellWord("suppressions=\"" + std::string(KV_SOURCE_DIR) +
                                          "/tools/lsan.supp\":print_suppressions=1" +
                                          (checker.empty() ? "" : ":fast_unwind_on_malloc=0")) +
                              (checker.empty() ? " " : " LD_PRELOAD=" + KvShellWord(checker) + " ");
    // The font that has no glyph for the headline fails the run before the plug-in is loaded,
    // after a search for a family that has them.
    const struct {
        const char* arguments;
        int status;
    } runs[] = {
        {"--font Dejima --text A", 1},
        {"--font Dejima --text \"A は\"", 0},
        {"--text \" \"", 0},
        {"--font \"DejaVu Sans\" --text A", 0},
    };
    for (size_t k = 0; k < std::size(runs); ++k) {
        const char* const arguments = runs[k].arguments;
        Outcome o =
            KvRunHostCommand(under + KvShellWord(KV_HOST_PROGRAM) + " " + arguments + " " + KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, runs[k].status) << arguments << ":\n" << o.output;
        EXPECT_EQ(o.output.find("LeakSanitizer"), std::string::npos) << arguments << ":\n" << o.output;
        if (k == 0) {
            EXPECT_NE(o.output.find("Suppressions used"), std::string::npos) << "the leak checker did not run:\n" << o.output;
        }
    }
}

// With no letters there is nothing to draw, whatever the effect paints under its letters; the
// run says so, and says it again while the saved headline stays empty.
TEST_F(KvHostFont, ABlankHeadlinePaintsNothingInAnyEffect)
{
    const std::string in = Input(160, 60);
    const KvHostImage source = Read(in);
    // Controls draw nothing either (a tab, DEL, C0 controls): such a headline is blank too.
    const struct Text {
        const char* argument;
        const char* is;
    } texts[] = {{"\" \"", "blank"}, {"\"\"", "empty"}, {"\"   \"", "blank"},
                 {"\"$(printf '\\001\\002')\"", "blank"}, {"\"$(printf ' \\t \\177')\"", "blank"}};
    for (const char* effect : {"Steel", "SimpleOutline", "Fire", "Plain Text", "Chrome 4 Gold"})
        for (const Text& text : texts) {
            Outcome o = Run(std::string("--effect \"") + effect + "\" --text " + text.argument + " " + KvShellWord(in) + " " +
                            KvShellWord(Path("out.png")));
            ASSERT_EQ(o.status, 0) << effect << ": " << o.output;
            EXPECT_EQ(Read(Path("out.png")).pixels, source.pixels) << effect << " painted a headline of " << text.argument;
            const std::string said = std::string("lumvero: the headline is ") + text.is + ": nothing was drawn\n";
            EXPECT_EQ(o.output, said) << effect << ", " << text.argument;
        }
    Outcome o = Run(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: the saved headline is blank: nothing was drawn\n");
    ASSERT_EQ(Run("--text \"\" " + KvShellWord(in) + " " + KvShellWord(Path("out.png"))).status, 0);
    o = Run("--effect Steel " + KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    EXPECT_EQ(o.output, "lumvero: the saved headline is empty: nothing was drawn\n");
}

// The headline is one line: a line break in it (LF, CR or CRLF, each one break) draws nothing
// and leaves room, as a blank does, and the run says so, for the typed headline and the saved one.
TEST_F(KvHostFont, LineBreaksInTheHeadlineAreDrawnAsBlanksAndSaidToBe)
{
    const std::string in = Input(240, 80);
    struct Case {
        const char* text;    // as printf reads it
        const char* blanks;  // the headline it draws the same as, where one is
        const char* said;
    } cases[] = {
        {"Two\\nLines", "Two Lines", "lumvero: the headline is one line: its line break was drawn as a blank\n"},
        {"Two\\rLines", "Two Lines", "lumvero: the headline is one line: its line break was drawn as a blank\n"},
        {"Two\\r\\nLines", nullptr, "lumvero: the headline is one line: its line break was drawn as a blank\n"},
        {"A\\nB\\rC\\r\\nD", nullptr, "lumvero: the headline is one line: its 3 line breaks were drawn as blanks\n"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(std::string("--effect \"Plain Text\" --text \"$(printf '") + c.text + "')\" " + KvShellWord(in) + " " +
                        KvShellWord(Path("out.png")));
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.output;
        EXPECT_EQ(o.output, c.said) << c.text;
        if (c.blanks) {
            ASSERT_EQ(Run(std::string("--text '") + c.blanks + "' " + KvShellWord(in) + " " + KvShellWord(Path("blank.png"))).status, 0);
            EXPECT_EQ(Read(Path("out.png")).pixels, Read(Path("blank.png")).pixels) << c.text;
        }
    }
    // The saved headline is drawn so again, and told so.
    Outcome o = Run(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, "lumvero: the saved headline is one line: its 3 line breaks were drawn as blanks\n");
    EXPECT_EQ(Read(Path("again.png")).pixels, Read(Path("out.png")).pixels);
}

// A control character in the headline (a tab, an escape, DEL) draws nothing and leaves room, as a
// blank does, and the run names it, for the typed headline and the saved one.
TEST_F(KvHostFont, ControlCharactersInTheHeadlineAreDrawnAsBlanksAndSaidToBe)
{
    const std::string in = Input(240, 80);
    struct Case {
        const char* text;    // as printf reads it
        const char* blanks;  // the headline it draws the same as
        const char* said;
    } cases[] = {
        {"Tab\\tStop", "Tab Stop", "lumvero: the headline's control character U+0009 was drawn as a blank\n"},
        {"a\\001b\\033c\\177d\\001e", "a b c d e",
         "lumvero: the headline's 4 control characters (U+0001, U+001B, U+007F) were drawn as blanks\n"},
        {"a\\tb\\nc", "a b c",
         "lumvero: the headline is one line: its line break was drawn as a blank\n"
         "lumvero: the headline's control character U+0009 was drawn as a blank\n"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(std::string("--effect \"Plain Text\" --text \"$(printf '") + c.text + "')\" " +
                        KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        ASSERT_EQ(o.status, 0) << c.text << ": " << o.output;
        EXPECT_EQ(o.output, c.said) << c.text;
        ASSERT_EQ(
            Run(std::string("--text '") + c.blanks + "' " + KvShellWord(in) + " " + KvShellWord(Path("blank.png")))
                .status,
            0);
        EXPECT_EQ(Read(Path("out.png")).pixels, Read(Path("blank.png")).pixels) << c.text;
    }
    ASSERT_EQ(
        Run(std::string("--text \"$(printf 'Tab\\tStop')\" ") + KvShellWord(in) + " " + KvShellWord(Path("out.png")))
            .status,
        0);
    Outcome o = Run(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, "lumvero: the saved headline's control character U+0009 was drawn as a blank\n");
}

// A headline of which the font has not one character would leave the image as it was: the run
// fails in one line naming the font and the characters, and an installed family in which they
// all draw, writes nothing and changes no setting, for a typed headline and a saved one alike,
// and for a look stored with such a font (as the dialog stores it) that the run names no part of.
// A font that maps the letters to an empty glyph draws nothing either, whatever its map says.
TEST_F(KvHostFont, AHeadlineOfWhichTheFontDrawsNothingFailsAndChangesNoSetting)
{
    Install(kBlankFont, ".fonts", "blank.ttf");
    const std::string in = Input(240, 80);
    ASSERT_EQ(Run("--font \"DejaVu Sans\" --text Sale --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("first.png"))).status, 0);
    const std::string settingsFile = m_dir + "/registry/HKEY_CURRENT_USER.kvreg";
    auto bytes = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    std::string settings = bytes(settingsFile);
    ASSERT_FALSE(settings.empty());
    struct Case {
        const char* arguments;
        const char* said;
        const char* storedFont = nullptr;  // the look's font, stored before the run
    } cases[] = {
        {"--font Dejima --text Sale --effect Steel",
         "lumvero: the font \"Dejima\" has a glyph for none of the headline's characters (\"S\" (U+0053), \"a\" "
         "(U+0061), \"l\" (U+006C), \"e\" (U+0065)): nothing would be drawn; the installed family \""},
        {"--font \"GFS Porson\" --text \"Hi there\"",
         "lumvero: the font \"GFS Porson\" has a glyph for none of the headline's characters (\"H\" (U+0048)"},
        // The saved "Sale" under a font that lacks it.
        {"--font Dejima", "lumvero: the font \"Dejima\" has a glyph for none of the headline's characters (\"S\""},
        // Every character maps to the space's empty glyph.
        {"--font \"Kv Blank\" --text Sale",
         "lumvero: the font \"Kv Blank\" draws none of the headline's characters (\"S\" (U+0053), \"a\""},
        // The stored look alone, with no option of the look or with another one.
        {"", "lumvero: the font \"GFS Porson\" has a glyph for none of the headline's characters (\"S\"",
         "GFS Porson"},
        {"--effect Steel", "lumvero: the font \"GFS Porson\" has a glyph for none of the headline's characters (\"S\"",
         "GFS Porson"},
        {"--primary red", "lumvero: the font \"Kv Blank\" draws none of the headline's characters (\"S\"", "Kv Blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (c.storedFont) {
            Store("Current Font Family", c.storedFont);
            settings = bytes(settingsFile);
        }
        Outcome o = Run(std::string(c.arguments) + " " + KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_EQ(o.output.substr(0, strlen(c.said)), c.said);
        EXPECT_EQ(std::count(o.output.begin(), o.output.end(), '\n'), 1) << o.output;
        const std::string end = "; " + Path("out.png") + " was not written\n";
        EXPECT_TRUE(o.output.size() > end.size() && o.output.compare(o.output.size() - end.size(), end.size(), end) == 0)
            << o.output;
        EXPECT_FALSE(fs::exists(Path("out.png")));
        EXPECT_EQ(bytes(settingsFile), settings) << "a setting changed";
        // The family named draws every character, in settings of its own.
        const std::string named = "the installed family \"";
        const size_t at = o.output.find(named);
        ASSERT_NE(at, std::string::npos) << o.output;
        const std::string family = o.output.substr(at + named.size(), o.output.find('"', at + named.size()) - at - named.size());
        const std::string text = strstr(c.arguments, "Hi there") ? "Hi there" : "Sale";
        Outcome other = KvRunHostCommand("KV_REGISTRY_DIR=" + KvShellWord(Path("other")) + " " + KvShellWord(KV_HOST_PROGRAM) +
                                         " --font \"" + family + "\" --text \"" + text + "\" " + KvShellWord(in) + " " +
                                         KvShellWord(Path("other.png")));
        EXPECT_EQ(other.status, 0) << family << ": " << other.output;
        EXPECT_EQ(other.output, "") << family;
    }
}

// A run with the dialog checks the look the dialog stored as a look given as options is checked:
// one whose font draws none of the headline's characters fails (naming a family that has them),
// one that draws some names the characters it does not draw.
TEST_F(KvHostFont, TheLookTheDialogStoredIsCheckedAsOptionsAre)
{
    KvHostSettings settings;
    std::string error, notes;
    ASSERT_TRUE(settings.Apply(KvHostLook{}, error)) << error;
    // As the dialog stores a choice, in this process's view of the settings.
    Store("Current Text", "Big Sale");
    Store("Current Font Family", "GFS Porson");
    EXPECT_FALSE(settings.CheckStoredLook(error, notes));
    const std::string said = "the font \"GFS Porson\" has a glyph for none of the headline's characters (\"B\" (U+0042)";
    EXPECT_EQ(error.substr(0, said.size()), said);
    EXPECT_NE(error.find("; the installed family \""), std::string::npos) << error;
    EXPECT_EQ(notes, "");
    Store("Current Text", "\xD3 Sale");  // "Σ Sale" in code page 1253
    error.clear();
    EXPECT_TRUE(settings.CheckStoredLook(error, notes)) << error;
    EXPECT_EQ(notes, "the font \"GFS Porson\" has no glyph for \"S\" (U+0053), \"a\" (U+0061), \"l\" (U+006C), "
                     "\"e\" (U+0065); they were not drawn\n");
}

// Characters the chosen font has no glyph for, or only an empty one, are named on standard error
// with the font (the first eight, each once), whether typed, saved under another font or stored
// with the look by an earlier run; the run still draws what the font has.
TEST_F(KvHostFont, CharactersWithoutGlyphsInTheFontAreNamedAsNotDrawn)
{
    Install(kBlankFont, ".fonts", "blank.ttf");
    Install(kSymbolFont, ".fonts", "symbol.ttf");
    Install(kSymbolBitFont, ".fonts", "symbol-bit.ttf");
    Install(kSymbolUnicodeFont, ".fonts", "symbol-unicode.ttf");
    Install(kOverlapFont, ".fonts", "overlap.ttf");
    const std::string in = Input(240, 80);
    struct Case {
        const char* arguments;
        const char* said;  // empty: nothing to say
    } cases[] = {
        {"--font Dejima --text \"Hello は\" --effect \"Plain Text\"",
         "lumvero: the font \"Dejima\" has no glyph for \"H\" (U+0048), \"e\" (U+0065), \"l\" (U+006C), "
         "\"o\" (U+006F); they were not drawn\n"},
        {"--font \"GFS Porson\" --text \"Hello Ω\"",
         "lumvero: the font \"GFS Porson\" has no glyph for \"H\" (U+0048), \"e\" (U+0065), \"l\" (U+006C), "
         "\"o\" (U+006F); they were not drawn\n"},
        {"--font Dejima --text \"abcdefghijk は\"",
         "lumvero: the font \"Dejima\" has no glyph for \"a\" (U+0061), \"b\" (U+0062), \"c\" (U+0063), "
         "\"d\" (U+0064), \"e\" (U+0065), \"f\" (U+0066), \"g\" (U+0067), \"h\" (U+0068) and 3 more; they were "
         "not drawn\n"},
        // The saved "abcdefghijk は" read under a font whose code page holds its bytes (は is
        // 82 CD in code page 932, "‚Ν" in 1253) and which lacks some of them.
        {"--font \"GFS Porson\"",
         "lumvero: the saved headline was stored for \"Dejima\" (code page 932); \"GFS Porson\" reads its bytes in "
         "code page 1253, so other characters were drawn\nlumvero: the font \"GFS Porson\" has no glyph for \"a\" (U+0061)"},
        // The look stored by the run before, with no option of the look.
        {"", "lumvero: the font \"GFS Porson\" has no glyph for \"a\" (U+0061)"},
        {"--font \"GFS Porson\" --text \"Σ Sale\"",
         "lumvero: the font \"GFS Porson\" has no glyph for \"S\" (U+0053), \"a\" (U+0061), \"l\" (U+006C), "
         "\"e\" (U+0065); they were not drawn\n"},
        {"", "lumvero: the font \"GFS Porson\" has no glyph for \"S\" (U+0053), \"a\" (U+0061), \"l\" (U+006C), "
             "\"e\" (U+0065); they were not drawn\n"},
        // "I" draws; the other letters map to an empty glyph; the blank is never named.
        {"--font \"Kv Blank\" --text \"Sale I\"",
         "lumvero: the font \"Kv Blank\" draws nothing for \"S\" (U+0053), \"a\" (U+0061), \"l\" (U+006C), "
         "\"e\" (U+0065); they were not drawn\n"},
        // A symbol font's characters are named as typed: "B", which stands for its U+F042.
        {"--font \"Tiny Symbol\" --text AB",
         "lumvero: the font \"Tiny Symbol\" has no glyph for \"B\" (U+0042); it was not drawn\n"},
        // "L" has a glyph whose contour encloses no area: lines only.
        {"--font \"Kv Overlap\" --text HL", "lumvero: the font \"Kv Overlap\" draws only lines for \"L\" (U+004C): "
                                            "effects that draw the letters' outlines draw it, effects that only fill "
                                            "the letters leave it out\n"},
        // The symbol page named beside the Western one: a text font, which draws every letter.
        {"--font \"Kv Symbol Bit\" --text Sale", ""},
        // The symbol page alone with only a Unicode map: each byte is looked for at its own code
        // there, so every letter draws.
        {"--font \"Kv Symbol Unicode\" --text Sale", ""},
        {"--font \"DejaVu Sans\" --text Hello", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Outcome o = Run(std::string(c.arguments) + " " + KvShellWord(in) + " " + KvShellWord(Path("out.png")));
        ASSERT_EQ(o.status, 0) << c.arguments << ": " << o.output;
        if (*c.said)
            EXPECT_EQ(o.output.substr(0, strlen(c.said)), c.said) << c.arguments;
        else
            EXPECT_EQ(o.output, "") << c.arguments;
    }
}

// A letter of lines only (its outline encloses no area) is drawn by an effect that draws the
// letters' outlines and left out by one that only fills them; a headline of such letters alone is
// not refused, and the note says which effects draw it (and, where none was drawn, that nothing was).
TEST_F(KvHostFont, ALetterOfLinesOnlyIsDrawnByEffectsThatStrokeTheLetters)
{
    Install(kOverlapFont, ".fonts", "overlap.ttf");
    const std::string in = Input(240, 80);
    const std::string said = "lumvero: the font \"Kv Overlap\" draws only lines for \"L\" (U+004C): effects that draw "
                             "the letters' outlines draw it, effects that only fill the letters leave it out\n";
    for (const auto& [effect, draws] : {std::pair{"Neon Text", true}, std::pair{"Plain Text", false}}) {
        const std::string out = Path(draws ? "stroked.png" : "filled.png");
        Outcome o = Run("--font \"Kv Overlap\" --text L --effect \"" + std::string(effect) + "\" " + KvShellWord(in) + " " + KvShellWord(out));
        ASSERT_EQ(o.status, 0) << effect << ": " << o.output;
        EXPECT_EQ(o.output, said + (draws ? std::string()
                                          : "lumvero: nothing was drawn: the filter changed no pixel of the image; " +
                                                out + " holds the input's pixels\n"))
            << effect;
        EXPECT_EQ(Read(out).pixels != Read(in).pixels, draws) << effect;
    }
}

// A letter whose outline is past the bounds of what a letter may be (a hostile font's) is refused
// as a glyph the font lacks is: named with the font and why, and drawn as a character the font
// lacks; the others draw.
// A headline of which every letter is refused fails and writes nothing.
TEST_F(KvHostFont, ALetterWhoseOutlineIsTooComplexIsNamedAndNotDrawn)
{
    Install(kBoundsFont, ".fonts", "bounds.ttf");
    const std::string in = Input(240, 80);
    const std::string bounds = "where a letter may have at most " + std::to_string(kOutlineEventLimit) +
                               " points and crossings together running at most " + std::to_string((int)kOutlineEmLimit) + " ems";
    Outcome o = Run("--font \"Kv Bounds\" --text AB --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("ab.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: the font \"Kv Bounds\" refuses \"B\" (U+0042): its outline is too complex (" +
                            std::to_string(kOutlineEventLimit + 1) + " points running 5 ems, " + bounds +
                            "); it was not drawn\n");
    // Refused for its crossings, though its points are few.
    o = Run("--font \"Kv Bounds\" --text AD --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("ad.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: the font \"Kv Bounds\" refuses \"D\" (U+0044): its outline is too complex (192 "
                        "points, crossing itself more than " +
                            std::to_string(kOutlineEventLimit - 192) + " times, running 59 ems, " + bounds +
                            "); it was not drawn\n");
    // Drawn as the headline with a character the font lacks in its place.
    o = Run("--font \"Kv Bounds\" --text AZ --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("az.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: the font \"Kv Bounds\" has no glyph for \"Z\" (U+005A); it was not drawn\n");
    EXPECT_EQ(Read(Path("ab.png")).pixels, Read(Path("az.png")).pixels) << "the refused letter drew";
    EXPECT_EQ(Read(Path("ad.png")).pixels, Read(Path("az.png")).pixels) << "the refused letter drew";
    EXPECT_NE(Read(Path("ab.png")).pixels, Read(in).pixels) << "the letter at the bound was not drawn";

    o = Run("--font \"Kv Bounds\" --text BC --effect \"Plain Text\" " + KvShellWord(in) + " " + KvShellWord(Path("bc.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    const std::string said = "lumvero: the font \"Kv Bounds\" refuses every one of the headline's characters, \"B\" "
                             "(U+0042), \"C\" (U+0043): their outlines are too complex (up to " +
                             std::to_string(kOutlineEventLimit + 1) + " points running up to 98 ems, " + bounds +
                             "); nothing would be drawn";
    EXPECT_EQ(o.output.substr(0, said.size()), said);
    const std::string end = "; " + Path("bc.png") + " was not written\n";
    EXPECT_TRUE(o.output.size() > end.size() && o.output.compare(o.output.size() - end.size(), end.size(), end) == 0)
        << o.output;
    EXPECT_FALSE(fs::exists(Path("bc.png")));
}

// gcc names the address sanitizer with a macro, clang only through __has_feature.
#if defined(__has_feature)
#define KV_CLANG_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define KV_CLANG_ADDRESS_SANITIZER 0
#endif

// Under any memory cap a run gives the whole picture or fails saying so: a layer whose surface
// cannot be had never leaves the effect without it, and memory that runs out anywhere is told as
// "out of memory" in one line, never an abort.
TEST_F(KvHostFont, UnderAMemoryCapARunGivesTheWholePictureOrSaysOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__) || KV_CLANG_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer reserves more address space than any cap here";
#endif
    if (kHostThreadSanitized)
        GTEST_SKIP() << "the thread sanitizer reserves more address space than any cap here";
    const std::string in = Input(3000, 2000);
    Outcome o = Run("--effect Steel --text Ab " + KvShellWord(in) + " " + KvShellWord(Path("whole.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    const KvHostImage whole = Read(Path("whole.png"));
    int failed = 0, drawn = 0;
    for (int megabytes : {70, 90, 110, 130, 180, 300}) {
        const std::string out = Path("capped.png");
        o = KvRunHostCommand("ulimit -v " + std::to_string(megabytes * 1024) + "; exec " +
                             KvShellWord(KV_HOST_PROGRAM) + " " + KvShellWord(in) + " " + KvShellWord(out));
        const std::string& said = o.output;
        ASSERT_NE(o.status, -1) << megabytes << " MB: ended by a signal: " << said;
        if (o.status == 0) {
            ++drawn;
            EXPECT_EQ(Read(out).pixels, whole.pixels) << megabytes << " MB: a picture with a layer missing";
        } else {
            ++failed;
            EXPECT_EQ(o.status, 1) << said;
            EXPECT_NE(said.find("out of memory"), std::string::npos) << megabytes << " MB: " << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_FALSE(fs::exists(out)) << megabytes << " MB";
        }
        fs::remove(out);
    }
    EXPECT_GT(failed, 0) << "no cap was tight enough to try";
    EXPECT_GT(drawn, 0) << "no cap was loose enough to draw";
}
