#include "KvImage/KvImageMetadata.h"
#include "KvImage/KvPngReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Unit = KvImageResolution::Unit;

// A little-endian EXIF: orientation 8, resolution 72 x 96 per centimetre, the EXIF directory
// with the pixel size as LONGs, and a second directory (a preview).
std::vector<uint8_t> LittleEndianExif()
{
    std::vector<uint8_t> t;
    auto u16 = [&](uint32_t v) { t.push_back((uint8_t)v), t.push_back((uint8_t)(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) { u16(tag), u16(type), u32(1), u32(value); };
    t = {'I', 'I', 42, 0};
    u32(8);
    u16(5);                       // IFD0 at 8: 5 entries, to 74
    entry(0x011A, 5, 86);         // XResolution at 86
    entry(0x011B, 5, 94);         // YResolution at 94
    entry(0x0112, 3, 8);
    entry(0x0128, 3, 3);          // per centimetre
    entry(0x8769, 4, 102);        // the EXIF directory
    u32(132);                     // next: the preview's directory
    u32(0), u32(0), u32(0);       // padding to 86
    u32(72), u32(1), u32(96), u32(1);
    u16(2);                       // EXIF IFD at 102
    entry(0xA002, 4, 4000);
    entry(0xA003, 4, 3000);
    u32(0);
    u16(0);                       // the preview's empty directory at 132
    u32(0);
    return t;
}

// A chunk with its CRC, or with the CRC one off when `damaged`.
void PutChunk(std::string& png, const char* type, const std::string& data, bool damaged = false)
{
    std::string body = std::string(type, 4) + data;
    uint32_t n = (uint32_t)data.size(), crc = (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size());
    crc += damaged ? 1 : 0;
    for (int s = 24; s >= 0; s -= 8)
        png += (char)(n >> s);
    png += body;
    for (int s = 24; s >= 0; s -= 8)
        png += (char)(crc >> s);
}

struct Chunk {
    const char* type;
    std::string data;
    bool damaged;
};

// A 2 x 2 grey PNG with the given chunks before its data.
std::string PngWith(const std::vector<Chunk>& chunks)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    PutChunk(png, "IHDR", std::string("\0\0\0\x02\0\0\0\x02\x08\0\0\0\0", 13));
    for (const Chunk& c : chunks)
        PutChunk(png, c.type, c.data, c.damaged);
    const Bytef rows[] = {0, 10, 20, 0, 30, 40};
    Bytef z[64];
    uLongf zn = sizeof z;
    compress(z, &zn, rows, sizeof rows);
    PutChunk(png, "IDAT", std::string((const char*)z, zn));
    PutChunk(png, "IEND", "");
    return png;
}

std::string PngWith(const char* type, const std::string& data) { return PngWith({{type, data, false}}); }

std::string Deflated(const std::string& s)
{
    std::string z(compressBound((uLong)s.size()), '\0');
    uLongf n = (uLongf)z.size();
    compress2((Bytef*)z.data(), &n, (const Bytef*)s.data(), (uLong)s.size(), Z_BEST_SPEED);
    z.resize(n);
    return z;
}

uint32_t Le32(const std::vector<uint8_t>& t, size_t at)
{
    uint32_t v;
    memcpy(&v, &t[at], 4);
    return v;
}

}  // namespace

TEST(KvImageMetadata, ResolutionsConvertAsEachFormatStoresThem)
{
    struct Case {
        Unit unit;
        uint32_t x, y;
        uint32_t perMetreX;
        bool jfif;
        uint8_t jfifUnit;
        uint16_t jx, jy;
    };
    const Case cases[] = {
        {Unit::Inch, 300, 150, 11811, true, 1, 300, 150},
        {Unit::Centimetre, 40, 20, 4000, true, 2, 40, 20},
        {Unit::Metre, 4000, 2000, 4000, true, 2, 40, 20},   // divides: exactly per centimetre
        {Unit::Metre, 2835, 2835, 2835, true, 1, 72, 72},   // else the nearest dots per inch
        {Unit::Aspect, 200000, 100000, 0, true, 0, 2, 1},   // only the ratio, reduced to fit
        {Unit::Inch, 70000, 70000, 2755906, false, 0, 0, 0},  // more than JFIF's 16 bits
        {Unit::Inch, 0, 0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        KvImageResolution r;
        r.unit = c.unit;
        r.x = c.x;
        r.y = c.y;
        EXPECT_EQ(r.XPerMetre(), c.perMetreX);
        uint8_t unit = 99;
        uint16_t jx = 0, jy = 0;
        ASSERT_EQ(r.ToJfif(unit, jx, jy), c.jfif);
        if (c.jfif) {
            EXPECT_EQ(unit, c.jfifUnit);
            EXPECT_EQ(jx, c.jx);
            EXPECT_EQ(jy, c.jy);
        }
    }
}

TEST(KvImageMetadata, ExifIsReadAndRewrittenInPlace)
{
    std::vector<uint8_t> t = LittleEndianExif();
    std::string why;
    ASSERT_TRUE(KvExifCheck(t, why)) << why;
    EXPECT_EQ(KvExifOrientation(t), 8);
    KvImageResolution r;
    ASSERT_TRUE(KvExifResolution(t, r));
    EXPECT_EQ(r.unit, Unit::Centimetre);
    EXPECT_EQ(r.x, 72u);
    EXPECT_EQ(r.y, 96u);

    KvExifChanges changes;
    changes.upright = true;
    changes.swapResolution = true;
    changes.width = 3000;
    changes.height = 4000;
    changes.dropThumbnail = true;
    ASSERT_TRUE(KvExifRewrite(t, changes));
    EXPECT_EQ(KvExifOrientation(t), 1);
    ASSERT_TRUE(KvExifResolution(t, r));
    EXPECT_EQ(r.x, 96u);
    EXPECT_EQ(r.y, 72u);
    EXPECT_EQ(Le32(t, 102 + 2 + 8), 3000u);
    EXPECT_EQ(Le32(t, 102 + 14 + 8), 4000u);
    EXPECT_EQ(Le32(t, 70), 0u);  // no second directory

    // Every cut of it is refused or read within its bytes, never past them.
    const std::vector<uint8_t> whole = LittleEndianExif();
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        if (KvExifCheck(cut, why))
            EXPECT_TRUE(KvExifRewrite(cut, changes));
        else
            EXPECT_FALSE(KvExifRewrite(cut, changes));
        KvExifResolution(cut, r);
        EXPECT_LE(KvExifOrientation(cut), 8);
    }
}

TEST(KvImageMetadata, ThePngReaderKeepsTextRawAndStillRefusesWhatItRefused)
{
    struct Case {
        const char* type;
        std::string data;
        bool reads;
        const char* comment;  // as decoded, "" when none
    };
    const Case cases[] = {
        {"zTXt", std::string("Comment\0\0", 9) + Deflated("packed words"), true, "packed words"},
        {"iTXt", std::string("Comment\0\x01\0en\0Kommentar\0", 23) + Deflated("caf\xc3\xa9"), true, "caf\xc3\xa9"},
        {"zTXt", std::string("Comment\0\0", 9) + "not zlib", true, ""},
        // The keyword in another letter case, as ImageMagick writes it.
        {"tEXt", std::string("comment\0lower case", 18), true, "lower case"},
        {"tEXt", "", true, ""},
        // More text than the budget, packed small: not inflated past it.
        {"zTXt", std::string("Comment\0\0", 9) + Deflated(std::string(kKvImageTextBudget + 1, 'a')), true, ""},
        // A critical chunk libpng does not know fails the read, with metadata asked for or not.
        {"ABCD", "xyz", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string png = PngWith(c.type, c.data);
        KvImageMetadata meta;
        KvPngReader reader;
        reader.SetMetadata(&meta);
        ASSERT_EQ(reader.ReadMemory((const BYTE*)png.data(), png.size()), c.reads);
        KvPngReader plain;
        EXPECT_EQ(plain.ReadMemory((const BYTE*)png.data(), png.size()), c.reads);
        if (!c.reads)
            continue;
        ASSERT_EQ(meta.pngTexts.size(), 1u);
        EXPECT_EQ(meta.pngTexts[0].type, c.type);
        EXPECT_EQ(std::string(meta.pngTexts[0].data.begin(), meta.pngTexts[0].data.end()), c.data);
        EXPECT_EQ(meta.comments.empty() ? std::string() : meta.comments[0], c.comment);
    }
}

// A metadata chunk whose CRC is wrong is left out with a note, the colour chunks as the others
// and the transparency (the image is then read opaque), and the chunk after it is read as it
// stands.
TEST(KvImageMetadata, AChunkWithAWrongCrcIsLeftOutWithANote)
{
    const std::string gama("\0\0\xB1\x8F", 4), srgb(1, '\x01'), phys("\0\0\x0B\x13\0\0\x0B\x13\x01", 9);
    std::string chrm;
    for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
        for (int s = 24; s >= 0; s -= 8)
            chrm += (char)(v >> s);
    const Chunk chunks[] = {
        {"gAMA", gama, true}, {"cHRM", chrm, true}, {"sRGB", srgb, true},
        {"pHYs", phys, true}, {"tEXt", std::string("Author\0Ada", 10), true},
        {"tRNS", std::string("\0\0", 2), true},  // grey 0 transparent
    };
    for (const Chunk& bad : chunks) {
        SCOPED_TRACE(bad.type);
        for (bool damaged : {false, true}) {
            // Followed by a sound sRGB, or a sound gAMA after an sRGB.
            const Chunk after = strcmp(bad.type, "sRGB") ? Chunk{"sRGB", srgb, false} : Chunk{"gAMA", gama, false};
            const std::string png = PngWith({{bad.type, bad.data, damaged}, after});
            KvImageMetadata meta;
            KvPngReader reader;
            reader.SetMetadata(&meta);
            ASSERT_TRUE(reader.ReadMemory((const BYTE*)png.data(), png.size()));
            std::vector<std::string> colour;
            for (const KvImagePngChunk& kept : meta.pngColour)
                colour.push_back(kept.type);
            const bool kept = std::find(colour.begin(), colour.end(), bad.type) != colour.end() ||
                              !meta.pngTexts.empty() || meta.resolution.x != 0 || reader.HasAlpha();
            EXPECT_EQ(kept, !damaged);
            EXPECT_NE(std::find(colour.begin(), colour.end(), after.type), colour.end());
            const std::string note = std::string("left out a chunk: ") + bad.type + ": CRC error";
            EXPECT_EQ(meta.notes, damaged ? std::vector<std::string>{note} : std::vector<std::string>{});
        }
    }
}

// An animated PNG's frames are in chunks of their own: the still image is read and a note says
// that the animation, with its count of frames, is left out.
TEST(KvImageMetadata, AnAnimatedPngIsReadAsItsStillImageWithANote)
{
    const std::string twoFrames("\0\0\0\x02\0\0\0\0", 8), oneFrame("\0\0\0\x01\0\0\0\0", 8);
    const std::string control =
        std::string("\0\0\0\0\0\0\0\x02\0\0\0\x02", 12) + std::string(8, '\0') + std::string("\0\x01\0\x0A\0\0", 6);
    const struct {
        std::vector<Chunk> chunks;
        const char* note;
    } cases[] = {
        {{{"acTL", twoFrames, false}, {"fcTL", control, false}},
         "left out the animation (2 frames): only the still image is read"},
        {{{"acTL", oneFrame, false}}, "left out the animation (1 frame): only the still image is read"},
    };
    for (const auto& c : cases) {
        const std::string png = PngWith(c.chunks);
        KvImageMetadata meta;
        KvPngReader reader;
        reader.SetMetadata(&meta);
        ASSERT_TRUE(reader.ReadMemory((const BYTE*)png.data(), png.size())) << c.note;
        EXPECT_EQ(meta.notes, std::vector<std::string>{c.note});
        ASSERT_TRUE(reader.GetDIB());
    }
    // A still PNG says nothing.
    const std::string still = PngWith({});
    KvImageMetadata meta;
    KvPngReader reader;
    reader.SetMetadata(&meta);
    ASSERT_TRUE(reader.ReadMemory((const BYTE*)still.data(), still.size()));
    EXPECT_TRUE(meta.notes.empty());
}
