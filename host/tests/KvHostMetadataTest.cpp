// The user's image metadata through the real program: what INPUT says besides its pixels
// reaches OUTPUT as ImageMagick and exiftool read it, a rotated photo is filtered upright, and
// damaged metadata costs nothing but itself.
#include "host/KvHostImageFile.h"
#include "KvHostRunSupport.h"
#include "KvHostTestFiles.h"
#include "platform/win32/tests/KvWinTestEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Shell {
    int status = -1;
    std::string text;  // standard output and error together
};

// One command line through the shell, its output gathered in a file.
Shell Sh(const std::string& line, const std::string& scratch)
{
    Shell r;
    int raw = std::system((line + " >" + KvShellWord(scratch) + " 2>&1").c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(scratch, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    r.text = s.str();
    return r;
}

Bytes Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Save(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

void Be32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

// A small RGB display profile that libpng and lcms accept: D50 illuminant, one copyright tag.
Bytes RgbProfile(const char* colourSpace = "RGB ")
{
    Bytes p(156, 0);
    Be32(p, 0, (uint32_t)p.size());
    Be32(p, 8, 0x02100000);
    memcpy(&p[12], "mntr", 4);
    memcpy(&p[16], colourSpace, 4);
    memcpy(&p[20], "XYZ ", 4);
    memcpy(&p[36], "acsp", 4);
    Be32(p, 68, 0x0000F6D6);
    Be32(p, 72, 0x00010000);
    Be32(p, 76, 0x0000D32D);
    Be32(p, 128, 1);
    memcpy(&p[132], "cprt", 4);
    Be32(p, 136, 144);
    Be32(p, 140, 12);
    memcpy(&p[144], "text\0\0\0\0Kv\0\0", 12);
    return p;
}

// A picture in which every pixel differs from its neighbours, so that a turn or a mirror shows.
KvHostImage Gradient(int32 w, int32 h)
{
    KvHostImage image;
    image.Allocate(w, h, 3);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            uint8_t* p = image.Row(y) + 3 * x;
            p[0] = (uint8_t)(x * 255 / (w - 1));
            p[1] = (uint8_t)(y * 255 / (h - 1));
            p[2] = (uint8_t)(x < w / 2 ? 40 : 200);
        }
    return image;
}

// A JPEG marker put right after the start of image.
Bytes WithMarker(const Bytes& jpeg, uint8_t marker, const Bytes& payload)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(marker);
    out.push_back((uint8_t)((payload.size() + 2) >> 8));
    out.push_back((uint8_t)(payload.size() + 2));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A PNG chunk put right after the header chunk.
Bytes WithChunk(const Bytes& png, const char* type, const Bytes& data)
{
    Bytes chunk(4, 0);
    Be32(chunk, 0, (uint32_t)data.size());
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uint32_t crc = (uint32_t)crc32(0, chunk.data() + 4, (uInt)(chunk.size() - 4));
    chunk.resize(chunk.size() + 4);
    Be32(chunk, chunk.size() - 4, crc);
    Bytes out = png;
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class KvHostMetadata : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = testing::TempDir() + "/kvmeta-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(m_dir);
        std::filesystem::remove_all(m_dir + ".registry");
        mkdir(m_dir.c_str(), 0755);
        m_env.Set("KV_REGISTRY_DIR", m_dir + ".registry");
        setenv("KV_TEST_FILTER", "copy", 1);
        if (Sh("command -v identify && command -v exiftool", Path("which")).status != 0)
            GTEST_SKIP() << "ImageMagick and exiftool are needed (tools/setup.sh installs them)";
    }
    void TearDown() override
    {
        unsetenv("KV_TEST_FILTER");
        unsetenv("SOURCE_DATE_EPOCH");
        // A failed test's folder stays for a look at what it wrote.
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
            std::filesystem::remove_all(m_dir + ".registry", ignored);
        }
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // What the run says of the copying filter, which changes no pixel.
    std::string Copied(const std::string& name) const
    {
        return "lumvero: nothing was drawn: the filter changed no pixel of the image; " + Path(name) +
               " holds the input's pixels\n";
    }
    Shell Run(const std::string& line) { return Sh(line, Path("shell.txt")); }
    // The program over the test filter (which copies, or inverts when KV_TEST_FILTER is unset).
    Shell Host(const std::string& arguments)
    {
        return Run(KvShellWord(KV_HOST_PROGRAM) + " --plugin " +
                   KvShellWord(std::string(KV_BIN_DIR) + "/KvTestInvert.8bf") + " " + arguments);
    }
    std::string Identify(const std::string& format, const std::string& file)
    {
        return Run("identify -format '" + format + "' " + KvShellWord(file)).text;
    }
    std::string Exif(const std::string& tags, const std::string& file)
    {
        return Run("exiftool -s3 -f " + tags + " " + KvShellWord(file)).text;
    }
    std::string Write(const std::string& name, const KvHostImage& image) { return KvTestWriteImage(Path(name), image); }
    KvHostImage Read(const std::string& path) { return KvTestReadImage(path); }
    // A camera's photo: EXIF (maker, orientation, resolution, pixel size and a preview), a
    // comment and a profile, as exiftool writes them.
    std::string Photo(const std::string& name, int orientation, const KvHostImage& image)
    {
        std::string path = Write(name, image);
        Save(Path("profile.icc"), RgbProfile());
        Save(Path("thumb.jpg"), Load(Write("thumb-src.jpg", Gradient(8, 8))));
        Shell r = Run("exiftool -q -q -overwrite_original -Make='Lumvero Test' -Orientation#=" +
                      std::to_string(orientation) +
                      " -EXIF:XResolution=300 -EXIF:YResolution=150 -EXIF:ResolutionUnit=inches"
                      " -ExifIFD:ExifImageWidth=" + std::to_string(image.width) +
                      " -ExifIFD:ExifImageHeight=" + std::to_string(image.height) +
                      " -Comment='Shot on a Tuesday' " + KvShellWord("-ICC_Profile<=" + Path("profile.icc")) + " " +
                      KvShellWord("-ThumbnailImage<=" + Path("thumb.jpg")) + " -JFIF:all= " + KvShellWord(path));
        EXPECT_EQ(r.status, 0) << r.text;
        return path;
    }

    KvWinTestEnv m_env;
    std::string m_dir;
};

}  // namespace

TEST_F(KvHostMetadata, AJpegPhotosMetadataReachesEveryOutputThatCanHoldIt)
{
    std::string in = Photo("photo.jpg", 1, Gradient(24, 16));
    const Bytes profile = RgbProfile();
    struct Case {
        const char* out;
        const char* resolution;  // as ImageMagick reads it
        bool exif, comment;
    };
    const Case cases[] = {
        {"out.jpg", "300 150 PixelsPerInch", true, true},
        {"out.png", "118.11 59.06 PixelsPerCentimeter", true, true},
        {"out.bmp", "118.11 59.06 PixelsPerCentimeter", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string out = Path(c.out);
        Shell r = Host(KvShellWord(in) + " " + KvShellWord(out));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(Identify("%[fx:round(100*resolution.x)/100] %[fx:round(100*resolution.y)/100] %U", out), c.resolution);
        EXPECT_EQ(Identify("%c", out), c.comment ? "Shot on a Tuesday" : "");
        EXPECT_NE(Run("identify -verbose " + KvShellWord(out)).text.find("Profile-icc: 156 bytes"), std::string::npos);
        if (std::string(c.out) != "out.bmp") {
            EXPECT_EQ(Text(Run("exiftool -q -b -ICC_Profile " + KvShellWord(out)).text), profile);
        }
        // The EXIF stays, true of the picture written; its preview of the unfiltered image goes.
        EXPECT_EQ(Exif("-Make -Orientation# -ExifImageWidth -ExifImageHeight -ThumbnailLength", out),
                  c.exif ? "Lumvero Test\n1\n24\n16\n-\n" : "-\n-\n-\n-\n-\n");
        if (!c.exif) {
            EXPECT_NE(r.text.find("a BMP file has no place for \"Comment\", \"EXIF\""), std::string::npos) << r.text;
        }
    }
    // And back: the PNG's metadata reaches a JPEG as it was, the BMP's a PNG.
    Shell r = Host(KvShellWord(Path("out.png")) + " " + KvShellWord(Path("again.jpg")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(Identify("%x %y %U|%c|%[exif:Make]", Path("again.jpg")), "300 150 PixelsPerInch|Shot on a Tuesday|Lumvero Test");
    r = Host(KvShellWord(Path("out.bmp")) + " " + KvShellWord(Path("from-bmp.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(Run("pngcheck -v " + KvShellWord(Path("from-bmp.png")) + " | grep -o '11811x5906 pixels/meter'").text,
              "11811x5906 pixels/meter\n");
    EXPECT_EQ(Text(Run("exiftool -q -b -ICC_Profile " + KvShellWord(Path("from-bmp.png"))).text), profile);
}

TEST_F(KvHostMetadata, WithoutMetadataNoneIsMadeUp)
{
    // No resolution in, none out: neither JPEG's old 96 dpi nor a PNG's "0 x 0 per metre".
    std::string in = Write("plain.png", Gradient(10, 6));
    for (const char* out : {"out.jpg", "out.png"}) {
        SCOPED_TRACE(out);
        Shell r = Host(KvShellWord(in) + " " + KvShellWord(Path(out)));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(r.text, Copied(out));
        EXPECT_EQ(Identify("%U", Path(out)), "Undefined");
        EXPECT_EQ(Exif("-ExifByteOrder -ProfileClass", Path(out)), "-\n-\n");
    }
    EXPECT_EQ(Run("pngcheck -v " + KvShellWord(Path("out.png")) + " | grep -c pHYs").text, "0\n");
}

TEST_F(KvHostMetadata, PngTextAndResolutionGoOnlyWhereTheyFit)
{
    Bytes png = Load(Write("plain.png", Gradient(10, 6)));
    // 2000 dots a metre, a comment, an author, and an old "Software" that the writer replaces.
    Bytes phys(9, 0);
    Be32(phys, 0, 2000);
    Be32(phys, 4, 3000);
    phys[8] = 1;
    png = WithChunk(png, "pHYs", phys);
    png = WithChunk(png, "tEXt", Text(std::string("Author\0Ada", 10)));
    png = WithChunk(png, "iTXt", Text(std::string("Comment\0\0\0\0\0caf\xc3\xa9", 17)));
    png = WithChunk(png, "tEXt", Text(std::string("Software\0Other", 14)));
    Save(Path("in.png"), png);

    Shell r = Host(KvShellWord(Path("in.png")) + " " + KvShellWord(Path("out.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(Identify("%x %y %U|%[Author]|%[Software]", Path("out.png")),
              "20 30 PixelsPerCentimeter|Ada|Brindlemoor PNG Library");
    // ImageMagick 6 reads international text as empty: exiftool tells.
    EXPECT_EQ(Exif("-PNG:Comment", Path("out.png")), "caf\xc3\xa9\n");

    r = Host(KvShellWord(Path("in.png")) + " " + KvShellWord(Path("out.jpg")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_NE(r.text.find("out.jpg: a JPEG file has no place for the text \"Author\"; left out"), std::string::npos)
        << r.text;
    EXPECT_EQ(Identify("%x %y %U|%c", Path("out.jpg")), "20 30 PixelsPerCentimeter|caf\xc3\xa9");

    // Pixels twice as wide as high, with no resolution: a JPEG says it too, a BMP has no place
    // for it and says so; square ones go without a word.
    for (uint32_t wide : {2u, 1u}) {
        SCOPED_TRACE(wide);
        Bytes aspect(9, 0);
        Be32(aspect, 0, wide);
        Be32(aspect, 4, 1);
        Save(Path("aspect.png"), WithChunk(Load(Path("plain.png")), "pHYs", aspect));
        r = Host(KvShellWord(Path("aspect.png")) + " " + KvShellWord(Path("aspect.jpg")));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(r.text, Copied("aspect.jpg"));
        EXPECT_EQ(Exif("-JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution", Path("aspect.jpg")),
                  "None\n" + std::to_string(wide) + "\n1\n");
        r = Host(KvShellWord(Path("aspect.png")) + " " + KvShellWord(Path("aspect.bmp")));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(r.text, Copied("aspect.bmp") + (wide == 2 ? "lumvero: " + Path("aspect.bmp") +
                                                                  ": a BMP file has no place for the pixels' aspect "
                                                                  "(2:1) without a resolution; left out\n"
                                                            : std::string()));
    }
}

// A comment whose keyword is spelt "comment" (ImageMagick's) is the image's comment too: a JPEG
// keeps it as its COM marker, with no note, and a PNG keeps the chunk as it was, once.
TEST_F(KvHostMetadata, APngCommentInLowerCaseIsACommentToo)
{
    Save(Path("in.png"),
         WithChunk(Load(Write("plain.png", Gradient(10, 6))), "tEXt", Text(std::string("comment\0hello", 13))));
    Shell r = Host(KvShellWord(Path("in.png")) + " " + KvShellWord(Path("out.jpg")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.text, Copied("out.jpg"));
    EXPECT_EQ(Identify("%c", Path("out.jpg")), "hello");
    r = Host(KvShellWord(Path("in.png")) + " " + KvShellWord(Path("out.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(Run("pngcheck -t " + KvShellWord(Path("out.png")) + " | grep -ci '^ *comment'").text, "1\n");
}

// A JPEG comment with a zero inside, which PNG text cannot hold, loses only the zero: the words
// after it reach the PNG too.
TEST_F(KvHostMetadata, AZeroInsideAJpegCommentLosesNoWords)
{
    const Bytes jpeg = Load(Write("plain.jpg", Gradient(10, 6)));
    Save(Path("in.jpg"), WithMarker(jpeg, 0xFE, Text(std::string("first\0second\0", 14))));
    Shell r = Host(KvShellWord(Path("in.jpg")) + " " + KvShellWord(Path("out.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.text, Copied("out.png"));
    EXPECT_EQ(Exif("-PNG:Comment", Path("out.png")), "firstsecond\n");
}

TEST_F(KvHostMetadata, ARotatedPhotoIsFilteredUprightAndWrittenUpright)
{
    // Inverted inside a selection given in the upright picture's terms, for every orientation:
    // the result is ImageMagick's upright picture with that rectangle inverted.
    unsetenv("KV_TEST_FILTER");
    const int32 w = 12, h = 8;
    const int sx = 1, sy = 2, sw = 3, sh = 4;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string n = std::to_string(orientation);
        std::string in = Photo("o" + n + ".jpg", orientation, Gradient(w, h));
        ASSERT_EQ(Run("/usr/bin/convert " + KvShellWord(in) + " -auto-orient " + KvShellWord(Path("ref" + n + ".png"))).status, 0);
        KvHostImage expected = Read(Path("ref" + n + ".png"));
        Shell r = Host("--selection " + std::to_string(sx) + "," + std::to_string(sy) + "," + std::to_string(sw) + "," +
                       std::to_string(sh) + " " + KvShellWord(in) + " " + KvShellWord(Path("out" + n + ".png")));
        ASSERT_EQ(r.status, 0) << r.text;
        KvHostImage got = Read(Path("out" + n + ".png"));
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        for (int32 y = 0; y < got.height; ++y)
            for (int32 x = 0; x < got.width; ++x) {
                const bool inside = x >= sx && x < sx + sw && y >= sy && y < sy + sh;
                for (int c = 0; c < 3; ++c) {
                    int want = expected.Row(y)[3 * x + c];
                    ASSERT_NEAR(got.Row(y)[3 * x + c], inside ? 255 - want : want, 2) << x << "," << y;
                }
            }
        // Written upright: orientation 1, the EXIF size and the resolution turned with it.
        const bool quarter = orientation >= 5;
        EXPECT_EQ(Exif("-Orientation# -ExifImageWidth -ExifImageHeight -XResolution -YResolution", Path("out" + n + ".png")),
                  quarter ? "1\n8\n12\n150\n300\n" : "1\n12\n8\n300\n150\n");
    }
    // A mask is of the upright picture's size, and is read upright itself.
    std::string in = Photo("o6-mask.jpg", 6, Gradient(w, h));
    KvHostImage white = Gradient(h, w);
    std::fill(white.pixels.begin(), white.pixels.end(), 255);
    Shell r = Host("--mask " + KvShellWord(Write("mask.png", white)) + " " + KvShellWord(in) + " " + KvShellWord(Path("masked.jpg")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(Identify("%w %h %[exif:Orientation]", Path("masked.jpg")), "8 12 1");
}

// A PNG whose EXIF is a raw profile in a text chunk, as ImageMagick and GIMP write it, is read
// upright by that EXIF's orientation, as those programs and exiftool show it; the EXIF goes out
// as the output's EXIF, upright, and the text chunk with the old orientation does not. Where an
// eXIf chunk holds the EXIF too, that one counts and the text chunk is named as left out.
TEST_F(KvHostMetadata, ExifInARawProfileTextChunkTurnsThePicture)
{
    const Bytes plain = Load(Write("plain.png", Gradient(12, 8)));
    const std::string tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    std::string hex;
    for (unsigned char c : exif) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    const Bytes raw = Text(std::string("Raw profile type exif") + '\0' + "\nexif\n      32\n" + hex + "\n");
    Save(Path("raw.png"), WithChunk(plain, "tEXt", raw));
    Save(Path("both.png"), WithChunk(WithChunk(plain, "tEXt", raw), "eXIf", Text(tiff)));
    ASSERT_EQ(Exif("-Orientation#", Path("raw.png")), "6\n") << "exiftool reads the raw profile as EXIF";
    for (const char* out : {"raw-out.png", "raw-out.jpg"}) {
        SCOPED_TRACE(out);
        Shell r = Host(KvShellWord(Path("raw.png")) + " " + KvShellWord(Path(out)));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_EQ(r.text, Copied(out));
        EXPECT_EQ(Identify("%w %h", Path(out)), "8 12");
        EXPECT_EQ(Exif("-Orientation#", Path(out)), "1\n");
        EXPECT_EQ(Run("grep -c 'Raw profile' " + KvShellWord(Path(out))).text, "0\n");
    }
    Shell r = Host(KvShellWord(Path("both.png")) + " " + KvShellWord(Path("both-out.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.text, "lumvero: " + Path("both.png") +
                          ": left out the text chunk \"Raw profile type exif\": the eXIf chunk's EXIF is carried\n" +
                          Copied("both-out.png"));
    EXPECT_EQ(Identify("%w %h", Path("both-out.png")), "8 12");
}

TEST_F(KvHostMetadata, DamagedMetadataIsLeftOutWithANoteAndTheImageKept)
{
    const Bytes jpeg = Load(Write("plain.jpg", Gradient(16, 12)));
    const Bytes png = Load(Write("plain.png", Gradient(16, 12)));
    Bytes liar = RgbProfile();
    Be32(liar, 0, 100000);  // says it is longer than it is
    Bytes iccPiece = Text(std::string("ICC_PROFILE\0", 12));
    Bytes twoOfThree = iccPiece;
    twoOfThree.push_back(2);
    twoOfThree.push_back(3);
    twoOfThree.insert(twoOfThree.end(), 40, 'x');
    Bytes lyingPiece = iccPiece;
    lyingPiece.push_back(1);
    lyingPiece.push_back(1);
    lyingPiece.insert(lyingPiece.end(), liar.begin(), liar.end());
    Bytes cmykPiece = iccPiece;
    cmykPiece.push_back(1);
    cmykPiece.push_back(1);
    Bytes cmyk = RgbProfile("CMYK");
    cmykPiece.insert(cmykPiece.end(), cmyk.begin(), cmyk.end());
    // EXIF whose first directory lies past its end, and one cut inside its directory.
    Bytes exifPast = Text(std::string("Exif\0\0II*\0\xF0\0\0\0", 14));
    Bytes exifCut = Text(std::string("Exif\0\0MM\0*\0\0\0\x08\0\x05\x01\x12\0\x03", 20));
    Bytes tiffPast(exifPast.begin() + 6, exifPast.end());
    Bytes zliar;
    {
        uLongf n = compressBound((uLong)liar.size());
        zliar.resize(n);
        compress(zliar.data(), &n, liar.data(), (uLong)liar.size());
        zliar.resize(n);
    }
    Bytes iccp = Text(std::string("icc\0\0", 5));
    iccp.insert(iccp.end(), zliar.begin(), zliar.end());

    struct Case {
        const char* name;
        Bytes file;
        const char* note;
    };
    const Case cases[] = {
        {"past.jpg", WithMarker(jpeg, 0xE1, exifPast), "the EXIF block is damaged (its first directory lies outside it)"},
        {"cut.jpg", WithMarker(jpeg, 0xE1, exifCut), "the EXIF block is damaged (its first directory lies outside it)"},
        {"pieces.jpg", WithMarker(jpeg, 0xE2, twoOfThree), "the colour profile's pieces do not fit together"},
        {"long.jpg", WithMarker(jpeg, 0xE2, lyingPiece), "its stated length (100000 bytes) is not its size (156 bytes)"},
        {"cmyk.jpg", WithMarker(jpeg, 0xE2, cmykPiece), "it describes CMYK colours, and the image is written as RGB"},
        {"past.png", WithChunk(png, "eXIf", tiffPast), "the EXIF block is damaged (its first directory lies outside it)"},
        {"long.png", WithChunk(png, "iCCP", iccp), "left out a chunk: iCCP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save(Path(c.name), c.file);
        std::string out = Path(std::string("out-") + c.name);
        Shell r = Host(KvShellWord(Path(c.name)) + " " + KvShellWord(out));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_NE(r.text.find("lumvero: " + Path(c.name) + ": "), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(c.note), std::string::npos) << r.text;
        EXPECT_EQ(Identify("%w %h", out), "16 12");
        EXPECT_EQ(Exif("-ExifByteOrder -ProfileClass", out), "-\n-\n");
    }
}

// What the host does not carry is named where it is left out: a JPEG's XMP and Photoshop
// (IPTC) blocks, a second EXIF block, the further pictures of a multi-picture file, data after
// a JPEG's or PNG's end, a BMP's profile linked by a file name and its calibrated colour space;
// the picture is read all the same.
TEST_F(KvHostMetadata, BlocksThatAreNotCarriedAreNamed)
{
    const Bytes jpeg = Load(Write("plain.jpg", Gradient(16, 12)));
    static const char kXmp[] = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    static const char kIptc[] = "Photoshop 3.0\0" "8BIM\x04\x04\0\0\0\0\0\x08\x1C\x02\x78\0\x03Hi!";
    const Bytes xmp(kXmp, kXmp + sizeof kXmp - 1), iptc(kIptc, kIptc + sizeof kIptc - 1);
    // A version 4 or 5 header over 2 x 1 pixels of 24 bits, its colour space given, with what
    // follows the pixels.
    auto bmp = [](uint32_t headerBytes, uint32_t colourSpace, const Bytes& after) {
        Bytes b(14 + headerBytes + 8, 0);
        b.insert(b.end(), after.begin(), after.end());
        auto le32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = (uint8_t)(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        le32(2, (uint32_t)b.size());
        le32(10, 14 + headerBytes);
        le32(14, headerBytes);
        le32(18, 2);
        le32(22, 1);
        b[26] = 1, b[28] = 24;
        le32(14 + 56, colourSpace);
        return b;
    };
    // Its profile a file name after the pixels.
    const std::string name = "C:\\profiles\\print.icc";
    Bytes linked = bmp(124, 0x4C494E4B, Text(name + '\0'));  // "LINK"
    for (int i = 0; i < 4; ++i) {
        linked[14 + 112 + i] = (uint8_t)((124 + 8) >> (8 * i));
        linked[14 + 116 + i] = (uint8_t)((name.size() + 1) >> (8 * i));
    }
    // A calibrated colour space: the primaries' endpoints and a gamma of 2.2 in each channel,
    // and one whose writer filled in none of them.
    Bytes calibrated = bmp(108, 0, {}), unfilled = calibrated;
    for (int at : {96, 100, 104})
        for (int i = 0; i < 4; ++i)
            calibrated[14 + at + i] = (uint8_t)(144179u >> (8 * i));
    calibrated[14 + 60 + 1] = 0x28;  // red's x
    // A phone's video after the image's end, and the zeros some writers pad a file with.
    Bytes video = jpeg, padded = jpeg, appended = jpeg;
    appended.insert(appended.end(), jpeg.begin(), jpeg.end());
    const Bytes movie = Text(std::string("\0\0\0\x18" "ftypmp42\0\0\0\0", 16));
    video.insert(video.end(), movie.begin(), movie.end());
    padded.insert(padded.end(), 4096, 0);
    Bytes pngVideo = Load(Write("plain.png", Gradient(16, 12))), pngPadded = pngVideo;
    pngVideo.insert(pngVideo.end(), movie.begin(), movie.end());
    pngPadded.insert(pngPadded.end(), 64, 0);
    // A multi-picture file whose further picture follows.
    Bytes mpf = WithMarker(jpeg, 0xE2, Text(std::string("MPF\0MM\0*\0\0\0\x08\0\0\0\0\0\0", 18)));
    mpf.insert(mpf.end(), jpeg.begin(), jpeg.end());
    struct Case {
        const char* name;
        Bytes file;
        const char* size;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"xmp.jpg", WithMarker(jpeg, 0xE1, xmp), "16 12", {"the XMP block is not carried from a JPEG; it was left out"}},
        {"iptc.jpg", WithMarker(WithMarker(jpeg, 0xED, iptc), 0xE1, xmp), "16 12",
         {"the XMP block is not carried from a JPEG; it was left out",
          "the Photoshop block (IPTC caption, keywords, copyright ...) is not carried; it was left out"}},
        {"linked.bmp", linked, "2 1", {"the colour profile is a link to a file of its own, not embedded; it was left out"}},
        {"exif2.jpg", WithMarker(WithMarker(jpeg, 0xE1, Text(std::string("Exif\0\0MM\0*\0\0\0\x08\0\0\0\0\0\0", 20))), 0xE1,
                                 Text(std::string("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0", 20))),
         "16 12", {"the EXIF goes on in a second block, which is not carried; it was left out"}},
        {"mpf.jpg", mpf, "16 12",
         {"the further pictures the file holds after its image (a phone's previews, depth or gain maps) are not "
          "carried; they were left out"}},
        {"video.jpg", video, "16 12",
         {"the data after the image's end (a motion photo's video, another picture appended) is not carried; it was "
          "left out"}},
        {"appended.jpg", appended, "16 12",
         {"the data after the image's end (a motion photo's video, another picture appended) is not carried; it was "
          "left out"}},
        {"padded.jpg", padded, "16 12", {}},
        {"video.png", pngVideo, "16 12",
         {"the data after the image's end (a motion photo's video, another picture appended) is not carried; it was "
          "left out"}},
        {"padded.png", pngPadded, "16 12", {}},
        {"calibrated.bmp", calibrated, "2 1",
         {"the calibrated colour space (its primaries' endpoints and gamma) is not carried; it was left out"}},
        {"unfilled.bmp", unfilled, "2 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Save(Path(c.name), c.file);
        const std::string out = std::string("out-") + c.name + ".png";
        Shell r = Host(KvShellWord(Path(c.name)) + " " + KvShellWord(Path(out)));
        ASSERT_EQ(r.status, 0) << r.text;
        std::string want;
        for (const std::string& note : c.notes)
            want += "lumvero: " + Path(c.name) + ": " + note + "\n";
        EXPECT_EQ(r.text, want + Copied(out));
        EXPECT_EQ(Identify("%w %h", Path(out)), c.size);
    }
}

TEST_F(KvHostMetadata, SourceDateEpochFixesThePngCreationTime)
{
    std::string in = Write("in.png", Gradient(10, 6));
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    ASSERT_EQ(Host(KvShellWord(in) + " " + KvShellWord(Path("a.png"))).status, 0);
    sleep(1);  // a clock that shows through would differ by now
    ASSERT_EQ(Host(KvShellWord(in) + " " + KvShellWord(Path("b.png"))).status, 0);
    EXPECT_EQ(Load(Path("a.png")), Load(Path("b.png")));
    EXPECT_EQ(Identify("%[Creation Time]", Path("a.png")), "Tue Nov 14 22:13:20 2023\n");  // asctime's form

    // A value that is no count of seconds is named, and the present time is used.
    setenv("SOURCE_DATE_EPOCH", "yesterday", 1);
    Shell r = Host(KvShellWord(in) + " " + KvShellWord(Path("c.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_NE(r.text.find("SOURCE_DATE_EPOCH is not a count of seconds since 1970"), std::string::npos) << r.text;
    EXPECT_NE(Identify("%[Creation Time]", Path("c.png")), "");
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(Host(KvShellWord(in) + " " + KvShellWord(Path("d.png"))).status, 0);
    EXPECT_NE(Identify("%[Creation Time]", Path("d.png")), "Tue Nov 14 22:13:20 2023\n");
}

namespace {

// A PNG's chunks in file order: type and data.
std::vector<std::pair<std::string, Bytes>> ChunksOf(const Bytes& png)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t n = (size_t)png[at] << 24 | (size_t)png[at + 1] << 16 | (size_t)png[at + 2] << 8 | png[at + 3];
        if (at + 12 + n > png.size())
            break;
        chunks.emplace_back(std::string((const char*)&png[at + 4], 4), Bytes(&png[at + 8], &png[at + 8 + n]));
        at += 12 + n;
    }
    return chunks;
}

std::string Hex(const Bytes& bytes)
{
    std::string s;
    char hex[3];
    for (uint8_t b : bytes) {
        snprintf(hex, sizeof hex, "%02x", b);
        s += hex;
    }
    return s;
}

// A PNG chunk put right before the closing IEND.
Bytes WithChunkAtEnd(const Bytes& png, const char* type, const Bytes& data)
{
    Bytes head(png.begin(), png.begin() + 33);
    Bytes chunk = WithChunk(head, type, data);
    Bytes out(png.begin(), png.end() - 12);
    out.insert(out.end(), chunk.begin() + 33, chunk.end());
    out.insert(out.end(), png.end() - 12, png.end());
    return out;
}

// The colour chunks of a PNG as "gAMA:000186a0 ...", and where the first image data stands.
std::string ColourChunks(const Bytes& png)
{
    std::string s;
    for (const auto& [type, data] : ChunksOf(png)) {
        if (type == "IDAT") {
            s += "IDAT";
            break;
        }
        if (type != "gAMA" && type != "cHRM" && type != "sRGB" && type != "iCCP")
            continue;
        s += type + ":" + (type == "iCCP" ? std::string() : Hex(data)) + " ";
    }
    return s;
}

}  // namespace

// A PNG's gAMA, cHRM and sRGB reach a PNG OUTPUT as they were stored, as its profile does; an
// OUTPUT that cannot hold them, and one written with fewer bits a sample than INPUT had, says so.
TEST_F(KvHostMetadata, PngColourChunksAndDepthReachOutputOrAreNamed)
{
    Bytes gama(4, 0), chrm(32, 0);
    Be32(gama, 0, 45455);
    const uint32_t xy[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (int i = 0; i < 8; ++i)
        Be32(chrm, 4 * i, xy[i]);
    const Bytes plain = Load(Write("plain.png", Gradient(10, 6)));
    // WithChunk puts each right after the header: the last given comes first.
    Save(Path("colour.png"), WithChunk(WithChunk(WithChunk(plain, "sRGB", Bytes{1}), "cHRM", chrm), "gAMA", gama));
    Shell r = Host(KvShellWord(Path("colour.png")) + " " + KvShellWord(Path("out.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.text, Copied("out.png"));
    EXPECT_EQ(ColourChunks(Load(Path("out.png"))), "gAMA:0000b18f cHRM:" + Hex(chrm) + " sRGB:01 IDAT");
    EXPECT_EQ(Run("pngcheck " + KvShellWord(Path("out.png"))).status, 0);
    // And through a JPEG they are named, not silently dropped.
    r = Host(KvShellWord(Path("colour.png")) + " " + KvShellWord(Path("out.jpg")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_NE(r.text.find("out.jpg: a JPEG file has no place for the gAMA, cHRM and sRGB chunks; left out"),
              std::string::npos)
        << r.text;

    // A profile goes with gAMA, not with sRGB, which is named; a cHRM after the image data is
    // out of place and left out with a note naming INPUT.
    Bytes iccp = Text(std::string("icc\0\0", 5));
    {
        const Bytes profile = RgbProfile();
        uLongf n = compressBound((uLong)profile.size());
        Bytes z(n);
        // Stored, not deflated: libpng refuses an iCCP chunk under 92 bytes.
        compress2(z.data(), &n, profile.data(), (uLong)profile.size(), 0);
        iccp.insert(iccp.end(), z.begin(), z.begin() + (long)n);
    }
    Bytes profiled = WithChunk(WithChunk(WithChunk(plain, "sRGB", Bytes{0}), "iCCP", iccp), "gAMA", gama);
    Save(Path("profiled.png"), WithChunkAtEnd(profiled, "cHRM", chrm));
    r = Host(KvShellWord(Path("profiled.png")) + " " + KvShellWord(Path("profiled-out.png")));
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_NE(r.text.find(Path("profiled.png") + ": left out a chunk: cHRM: out of place"), std::string::npos)
        << r.text;
    EXPECT_NE(r.text.find("profiled-out.png: the sRGB chunk was left out: the colour profile is written in its place"),
              std::string::npos)
        << r.text;
    EXPECT_EQ(ColourChunks(Load(Path("profiled-out.png"))), "iCCP: gAMA:0000b18f IDAT");

    // A 16-bit PNG's depth is named for every OUTPUT.
    ASSERT_EQ(Run("/usr/bin/convert " + KvShellWord(Path("plain.png")) + " -depth 16 PNG48:" + KvShellWord(Path("deep.png"))).status, 0);
    for (const char* out : {"deep-out.png", "deep-out.jpg", "deep-out.bmp"}) {
        SCOPED_TRACE(out);
        r = Host(KvShellWord(Path("deep.png")) + " " + KvShellWord(Path(out)));
        ASSERT_EQ(r.status, 0) << r.text;
        EXPECT_NE(r.text.find(std::string(out) + ": written with 8 bits a sample; the input's 16 bits a sample are not kept"),
                  std::string::npos)
            << r.text;
    }
    r = Host(KvShellWord(Path("plain.png")) + " " + KvShellWord(Path("shallow.png")));
    EXPECT_EQ(r.text, Copied("shallow.png"));
}
