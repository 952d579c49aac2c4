#include "KvImage/KvBmpFile.h"
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"
#include "KvImage/KvImageRowBands.h"
#include "platform/win32/KvWinKernel.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kSuite = std::string(KV_TESTDATA_DIR) + "/bmpsuite/";

// A decoded reference rendering: RGB rows, top to bottom.
struct Rgb {
    int width = 0, height = 0;
    std::vector<BYTE> pixels;
    COLORREF At(int x, int y) const
    {
        const BYTE* p = &pixels[((size_t)y * width + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

bool ReadPng(const std::string& path, Rgb& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = (int)png_get_image_width(png, info);
    out.height = (int)png_get_image_height(png, info);
    out.pixels.assign((size_t)out.width * out.height * 3, 0);
    std::vector<png_bytep> rows(out.height);
    for (int y = 0; y < out.height; ++y)
        rows[y] = &out.pixels[(size_t)y * out.width * 3];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

struct Decoded {
    HGLOBAL handle = nullptr;
    BITMAPINFO* packed = nullptr;
    int error = -1;
    bool ok = false;
    explicit Decoded(const std::string& path)
    {
        ok = KvReadBmpFile(path.c_str(), &packed, &error, &handle);
    }
    ~Decoded()
    {
        if (handle) {
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
};

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every good file against its reference rendering (the renderings of the suite's page).
TEST(KvBmpSuite, GoodFilesDecodeToTheirRenderings)
{
    const std::pair<const char*, const char*> cases[] = {
        {"pal1", "pal1"},         {"pal1wb", "pal1"},         {"pal1bg", "pal1bg"},
        {"pal4", "pal4"},         {"pal4gs", "pal4gs"},       {"pal4rle", "pal4"},
        {"pal8", "pal8"},         {"pal8-0", "pal8"},         {"pal8gs", "pal8gs"},
        {"pal8rle", "pal8"},      {"pal8w126", "pal8w126"},   {"pal8w125", "pal8w125"},
        {"pal8w124", "pal8w124"}, {"pal8topdown", "pal8"},    {"pal8nonsquare", "pal8nonsquare-e"},
        {"pal8os2", "pal8"},      {"pal8v4", "pal8"},         {"pal8v5", "pal8"},
        {"rgb16", "rgb16"},       {"rgb16bfdef", "rgb16"},    {"rgb16-565", "rgb16-565"},
        {"rgb16-565pal", "rgb16-565"}, {"rgb24", "rgb24"},    {"rgb24pal", "rgb24"},
        {"rgb32", "rgb24"},       {"rgb32bfdef", "rgb24"},    {"rgb32bf", "rgb24"},
    };
    for (const auto& [bmp, png] : cases) {
        SCOPED_TRACE(bmp);
        Decoded d(kSuite + "g/" + bmp + ".bmp");
        ASSERT_TRUE(d.ok) << "error " << d.error;
        KvDIBBuffer view;
        view.AttachPacked(d.packed);
        Rgb ref;
        ASSERT_TRUE(ReadPng(kSuite + "html/" + png + ".png", ref));
        ASSERT_EQ(view.GetWidth(), ref.width);
        ASSERT_EQ((int)KvDIBBuffer::AbsHeight(view.GetHeight()), ref.height);
        // 5-5-5 pixels read back as field << 3; the renderings scale to the full range.
        int tolerance = view.GetBitCount() == 16 ? 7 : 0;
        int bad = 0;
        for (int y = 0; y < ref.height && bad < 5; ++y)
            for (int x = 0; x < ref.width && bad < 5; ++x) {
                COLORREF got = view.GetPixel(x, y), want = ref.At(x, y);
                if (std::abs(GetRValue(got) - GetRValue(want)) > tolerance ||
                    std::abs(GetGValue(got) - GetGValue(want)) > tolerance ||
                    std::abs(GetBValue(got) - GetBValue(want)) > tolerance) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") " << std::hex << got << " != " << want;
                    ++bad;
                }
            }
    }
}

// Questionable and bad files: decoded or refused with 300, never anything else. Under the
// address sanitizer (tools/fuzz.sh) this also shows that no read leaves the file's bytes.
TEST(KvBmpSuite, QuestionableAndBadFilesDecodeOrAreRefusedCleanly)
{
    for (const char* folder : {"q", "b"}) {
        for (const auto& entry : fs::directory_iterator(kSuite + folder)) {
            SCOPED_TRACE(entry.path().string());
            // Exact-size copy: any over-read runs off the end of the heap block.
            std::vector<BYTE> bytes = ReadFile(entry.path().string());
            std::unique_ptr<BYTE[]> exact(new BYTE[bytes.size() ? bytes.size() : 1]);
            std::memcpy(exact.get(), bytes.data(), bytes.size());
            BITMAPINFO* packed = nullptr;
            HGLOBAL handle = nullptr;
            int error = -1;
            bool ok = KvReadBmpMemory(exact.get(), bytes.size(), &packed, &error, &handle);
            if (!ok) {
                EXPECT_EQ(error, kKvBmpBadFile);
                EXPECT_EQ(handle, nullptr);
                continue;
            }
            EXPECT_EQ(error, 0);
            KvDIBBuffer view;
            view.AttachPacked(packed);
            EXPECT_GT(view.GetWidth(), 0);
            EXPECT_LE(view.GetImageSize(), kKvBmpMaxImageBytes);
            // Touch every pixel: the block must hold the whole image.
            COLORREF sum = 0;
            for (DWORD y = 0; y < KvDIBBuffer::AbsHeight(view.GetHeight()); ++y)
                sum += view.GetPixel(view.GetWidth() - 1, (LONG)y);
            (void)sum;
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
}

// A reference rendering's alpha channel, top to bottom (255 where it has none).
std::vector<BYTE> ReadPngAlpha(const std::string& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<BYTE> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return {};
    width = (int)image.width;
    height = (int)image.height;
    std::vector<BYTE> alpha;
    for (size_t i = 3; i < rgba.size(); i += 4)
        alpha.push_back(rgba[i]);
    return alpha;
}

// An alpha channel the file declares (bit fields' alpha mask, 16 or 32 bits a pixel, or a later
// header's over plain 32-bit pixels) is the image's transparency, as its rendering shows it; the
// unused bits of pixels without one, and an alpha channel 0 everywhere, leave it opaque.
TEST(KvBmpSuite, ADeclaredAlphaChannelIsTheImagesTransparency)
{
    const std::pair<const char*, const char*> withAlpha[] = {
        {"rgba32-1", "rgba32"},           {"rgba32-2", "rgba32"},           {"rgba32h56", "rgba32"},
        {"rgba32abf", "rgba32"},          {"rgba32-1010102", "rgba32-1010102"}, {"rgba32-61754", "rgba32-61754"},
        {"rgba32-81284", "rgba32-81284"}, {"rgba16-4444", "rgba16-4444"},   {"rgba16-1924", "rgba16-1924"},
        {"rgba16-5551", "rgba16-5551"},
    };
    for (const auto& [bmp, png] : withAlpha) {
        SCOPED_TRACE(bmp);
        KvImage2 image;
        KvImageReadStatus status;
        ASSERT_TRUE(KvLoadImageFileAs((kSuite + "q/" + bmp + ".bmp").c_str(), KvImageFileType::Bmp, &image,
                                      KvImageReadLimits{}, status));
        EXPECT_TRUE(image.HasAlpha());
        ASSERT_EQ(image.GetBitCount(), 32);
        int w = 0, h = 0;
        const std::vector<BYTE> want = ReadPngAlpha(kSuite + "html/" + png + ".png", w, h);
        ASSERT_EQ(want.size(), (size_t)w * h);
        ASSERT_EQ(image.GetWidth(), w);
        ASSERT_EQ(image.GetHeight(), h);
        int bad = 0;
        for (int y = 0; y < h && bad < 5; ++y)
            for (int x = 0; x < w && bad < 5; ++x)
                if (std::abs(image.GetPixelAddress(x, y)[3] - want[(size_t)y * w + x]) > 1) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") alpha " << (int)image.GetPixelAddress(x, y)[3]
                                  << " != " << (int)want[(size_t)y * w + x];
                    ++bad;
                }
    }

    // rgba32-1 with its alpha bytes cleared: a writer that fills no alpha.
    std::vector<BYTE> cleared = ReadFile(kSuite + "q/rgba32-1.bmp");
    const DWORD offset = cleared[10] | cleared[11] << 8 | cleared[12] << 16 | (DWORD)cleared[13] << 24;
    for (size_t i = offset + 3; i < cleared.size(); i += 4)
        cleared[i] = 0;
    const std::string zero = (fs::temp_directory_path() / ("kvbmp-alpha-" + std::to_string(getpid()) + ".bmp")).string();
    std::ofstream(zero, std::ios::binary).write((const char*)cleared.data(), (std::streamsize)cleared.size());
    for (const std::string& path : {kSuite + "g/rgb32.bmp", kSuite + "g/rgb32bf.bmp", kSuite + "g/rgb32bfdef.bmp",
                                    kSuite + "q/rgb32fakealpha.bmp", kSuite + "q/rgb16faketrns.bmp", zero}) {
        SCOPED_TRACE(path);
        KvImage2 image;
        KvImageReadStatus status;
        ASSERT_TRUE(KvLoadImageFileAs(path.c_str(), KvImageFileType::Bmp, &image, KvImageReadLimits{}, status));
        EXPECT_FALSE(image.HasAlpha());
    }
    unlink(zero.c_str());
}

TEST(KvBmpSuite, KnownBadFilesAreRefused)
{
    for (const char* name : {"badbitcount", "badheadersize", "badplanes_", "badwidth",
                             "reallybig", "rletopdown", "shortfile", "badbitssize"}) {
        std::string path = kSuite + "b/" + name + ".bmp";
        if (!fs::exists(path))
            continue;
        Decoded d(path);
        if (std::string(name) == "badbitssize") {
            EXPECT_TRUE(d.ok) << "the pixels are in the file; biSizeImage is not needed";
            continue;
        }
        EXPECT_FALSE(d.ok) << name;
        EXPECT_EQ(d.error, kKvBmpBadFile) << name;
    }
}

// Kinds of BMP that the format has and the reader does not decode are refused as such, naming
// the kind; a bit count no BMP has stays a malformed header.
TEST(KvBmpSuite, KindsThatAreNotReadAreNamed)
{
    const struct {
        const char* file;
        KvImageReadError error;
        const char* detail;
    } cases[] = {
        {"q/rgb24jpeg.bmp", KvImageReadError::Unsupported, "pixels stored as a JPEG picture"},
        {"q/rgb24png.bmp", KvImageReadError::Unsupported, "pixels stored as a PNG picture"},
        {"q/rgba64.bmp", KvImageReadError::Unsupported, "64 bits a pixel"},
        {"q/pal1huffmsb.bmp", KvImageReadError::Unsupported, "OS/2 Huffman compression"},
        {"q/rgb24rle24.bmp", KvImageReadError::Unsupported, "OS/2 RLE24 compression"},
        {"b/badbitcount.bmp", KvImageReadError::BadHeader, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        KvImage2 image;
        KvImageReadStatus status;
        EXPECT_FALSE(KvLoadImageFileAs((kSuite + c.file).c_str(), KvImageFileType::Bmp, &image, {}, status));
        EXPECT_EQ(status.error, c.error);
        EXPECT_EQ(status.detail, c.detail);
    }
}

// Hand-made files for the paths the suite does not pin.
struct BmpBuilder {
    std::vector<BYTE> bytes;
    void U16(WORD v) { bytes.push_back((BYTE)v), bytes.push_back((BYTE)(v >> 8)); }
    void U32(DWORD v) { U16((WORD)v), U16((WORD)(v >> 16)); }
    // File header + 40-byte header; offBits points after a table of `colours` entries.
    BmpBuilder(LONG w, LONG h, WORD bpp, DWORD compression, DWORD colours, DWORD sizeImage = 0)
    {
        U16(0x4D42);
        U32(0);
        U32(0);
        U32(14 + 40 + 4 * colours);
        U32(40);
        U32((DWORD)w);
        U32((DWORD)h);
        U16(1);
        U16(bpp);
        U32(compression);
        U32(sizeImage);
        U32(0);
        U32(0);
        U32(colours);
        U32(0);
        for (DWORD i = 0; i < colours; ++i)
            U32(i * 0x010101);  // greys
    }
    void Bytes(std::initializer_list<int> b)
    {
        for (int v : b)
            bytes.push_back((BYTE)v);
    }
    bool Decode(std::vector<BYTE>& pixels, BITMAPINFOHEADER* header = nullptr, int* error = nullptr)
    {
        BITMAPINFO* packed = nullptr;
        HGLOBAL handle = nullptr;
        int e = -1;
        bool ok = KvReadBmpMemory(bytes.data(), bytes.size(), &packed, &e, &handle);
        if (error)
            *error = e;
        if (!ok)
            return false;
        KvDIBBuffer view;
        view.AttachPacked(packed);
        pixels.assign(view.GetBits(), view.GetBits() + view.GetImageSize());
        if (header)
            *header = packed->bmiHeader;
        GlobalUnlock(handle);
        GlobalFree(handle);
        return true;
    }
};

TEST(KvBmpRle, Rle8RunsLiteralsPadsAndDeltas)
{
    // 4 x 2, bottom row first: run of 3 x 5, then literal 7; end of line;
    // absolute run of 3 (odd: one pad byte), delta of one pixel... end of bitmap.
    BmpBuilder b(4, 2, 8, BI_RLE8, 8);
    b.Bytes({3, 5, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1});
    std::vector<BYTE> px;
    BITMAPINFOHEADER h;
    ASSERT_TRUE(b.Decode(px, &h));
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(px, (std::vector<BYTE>{5, 5, 5, 7, 1, 2, 3, 0}));

    BmpBuilder d(4, 2, 8, BI_RLE8, 8);
    d.Bytes({1, 4, 0, 2, 2, 1, 1, 6, 0, 1});  // pixel, delta (+2, +1), pixel
    ASSERT_TRUE(d.Decode(px));
    EXPECT_EQ(px, (std::vector<BYTE>{4, 0, 0, 0, 0, 0, 0, 6}));
}

TEST(KvBmpRle, Rle4AlternatesNibblesAndCarriesThePosition)
{
    BmpBuilder b(6, 1, 4, BI_RLE4, 16);
    // Run of 3 of (1, 2): 1 2 1; literal of 3 pixels (3 4 5) in 2 bytes, padded to 4 bytes.
    b.Bytes({3, 0x12, 0, 3, 0x34, 0x50, 0, 1});
    std::vector<BYTE> px;
    ASSERT_TRUE(b.Decode(px));
    EXPECT_EQ(px[0], 0x12);
    EXPECT_EQ(px[1], 0x13);
    EXPECT_EQ(px[2], 0x45);
}

TEST(KvBmpRle, HostileRunsStayInsideTheImage)
{
    // Runs past the row end, deltas past the image, literals past the data: clipped or dropped.
    BmpBuilder b(2, 2, 8, BI_RLE8, 4);
    b.Bytes({255, 1, 0, 2, 200, 200, 1, 3, 0, 200, 9});
    std::vector<BYTE> px;
    ASSERT_TRUE(b.Decode(px));
    EXPECT_EQ(px[0], 1);
    EXPECT_EQ(px[1], 1);
    EXPECT_EQ(px.size(), 8u);
}

TEST(KvBmpRead, RefusesInconsistentFiles)
{
    struct Case {
        const char* what;
        BmpBuilder file;
    };
    std::vector<Case> cases;
    cases.push_back({"pixels short of the image", BmpBuilder(4, 4, 24, BI_RGB, 0)});
    cases.back().file.Bytes({1, 2, 3});
    cases.push_back({"offset past the end", BmpBuilder(1, 1, 24, BI_RGB, 0)});
    cases.back().file.bytes[10] = 0xFF;
    cases.back().file.Bytes({1, 2, 3, 4});
    cases.push_back({"huge dimensions", BmpBuilder(0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, 0)});
    cases.push_back({"huge RLE canvas", BmpBuilder(60000, 60000, 8, BI_RLE8, 0)});
    cases.back().file.Bytes({0, 1});
    cases.push_back({"zero width", BmpBuilder(0, 4, 24, BI_RGB, 0)});
    cases.push_back({"unknown depth", BmpBuilder(1, 1, 12, BI_RGB, 0)});
    cases.push_back({"RLE8 at 4 bits", BmpBuilder(1, 1, 4, BI_RLE8, 0)});
    cases.push_back({"JPEG inside", BmpBuilder(1, 1, 24, BI_JPEG, 0)});
    cases.push_back({"table past the end", BmpBuilder(1, 1, 8, BI_RGB, 0)});
    cases.back().file.bytes[46] = 200;  // biClrUsed 200 without the entries
    cases.back().file.bytes[10] = 0;   // pixels "right after the table"
    cases.push_back({"not a BMP", BmpBuilder(1, 1, 24, BI_RGB, 0)});
    cases.back().file.bytes[0] = 'X';
    for (Case& c : cases) {
        std::vector<BYTE> px;
        int error = 0;
        EXPECT_FALSE(c.file.Decode(px, nullptr, &error)) << c.what;
        EXPECT_EQ(error, kKvBmpBadFile) << c.what;
    }
    for (size_t cut = 0; cut < 14 + 40; cut += 7) {
        BmpBuilder b(1, 1, 24, BI_RGB, 0);
        b.bytes.resize(cut);
        std::vector<BYTE> px;
        EXPECT_FALSE(b.Decode(px)) << "cut at " << cut;
    }
}

TEST(KvBmpRead, FileErrorsAndTrustedSizes)
{
    BITMAPINFO* packed = (BITMAPINFO*)1;
    HGLOBAL handle = (HGLOBAL)1;
    int error = 0;
    EXPECT_FALSE(KvReadBmpFile("/nonexistent/x.bmp", &packed, &error, &handle));
    EXPECT_EQ(error, kKvBmpCannotOpen);
    EXPECT_EQ(packed, nullptr);
    // biSizeImage smaller than the rows does not shrink the image.
    BmpBuilder b(2, 2, 24, BI_RGB, 0, 4);
    b.Bytes({1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0});
    std::vector<BYTE> px;
    ASSERT_TRUE(b.Decode(px));
    EXPECT_EQ(px.size(), 16u);
    EXPECT_EQ(px[8], 3);
}

// ---- writing ----

struct TempDir {
    fs::path path;
    TempDir()
    {
        char tmpl[] = "/tmp/kvbmpXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(KvBmpWrite, RoundTripsEveryDepthAndRowOrder)
{
    TempDir dir;
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        for (LONG height : {3, -3}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, height " << height);
            KvPalette grey;
            grey.SetGreyScale();
            KvDIBBuffer src;
            src.Create(33, height, bits, &grey);
            for (DWORD i = 0; i < src.GetImageSize(); ++i)
                src.GetBits()[i] = (BYTE)(i * 37 + 11);
            HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
            KvImageFileWriter writer(g);
            std::string path = (dir.path / "out.BmP").string();
            ASSERT_TRUE(writer.Save(path.c_str()));
            GlobalFree(g);
            Decoded d(path);
            ASSERT_TRUE(d.ok);
            EXPECT_GT(d.packed->bmiHeader.biHeight, 0) << "files are written bottom-up";
            KvDIBBuffer back;
            back.AttachPacked(d.packed);
            ASSERT_EQ(back.GetWidth(), 33);
            if (bits == 1) {
                EXPECT_EQ(back.GetRowBytes(), 8u);
            }
            for (LONG y = 0; y < 3; ++y)
                EXPECT_EQ(0, std::memcmp(back.GetBits() + (2 - y) * back.GetRowBytes(),
                                         src.GetPixelAddress(0, y, nullptr), src.GetRowBytes()));
            if (bits <= 8) {
                EXPECT_EQ(0, std::memcmp(back.GetBitmapInfo()->bmiColors,
                                         src.GetBitmapInfo()->bmiColors, 4u << bits));
            }
        }
    }
}

TEST(KvBmpWrite, ExtensionsAndErrors)
{
    TempDir dir;
    KvDIBBuffer src;
    src.Create(2, 2, 24, nullptr);
    HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
    const char* noExtension[] = {"noext", "dotted.dir\\file", ".bmp", "a.b/c"};
    for (const char* p : noExtension) {
        KvImageFileWriter w(g);
        EXPECT_FALSE(w.Save(p)) << p;
        EXPECT_EQ(w.GetError(), 103) << p;
    }
    std::string gif = (dir.path / "x.gif").string();
    KvImageFileWriter w(g);
    EXPECT_FALSE(w.Save(gif.c_str()));
    EXPECT_EQ(w.GetError(), 103);
    EXPECT_FALSE(fs::exists(gif));
    KvImageFileWriter none(nullptr);
    EXPECT_FALSE(none.Save((dir.path / "x.bmp").string().c_str()));
    EXPECT_EQ(none.GetError(), 103);
    KvImageFileWriter q(g);
    q.SetCompression(10);
    EXPECT_EQ(q.GetQuality(), 90);
    q.SetCompression(150);
    EXPECT_EQ(q.GetQuality(), 0);
    GlobalFree(g);
}

// A block or rows of no pixels (0 x N, N x 0) is no image in any format: the save fails as one
// without an image, and neither makes a file nor touches the one there.
TEST(KvImageFileWriterSizes, AnImageOfNoPixelsIsRefusedAndMakesNoFile)
{
    TempDir dir;
    for (const char* ext : {"bmp", "png", "jpg"})
        for (const auto& size : {std::pair<LONG, LONG>{0, 5}, {5, 0}}) {
            SCOPED_TRACE(testing::Message() << ext << " " << size.first << " x " << size.second);
            const std::string fresh = (dir.path / (std::string("fresh.") + ext)).string();
            const std::string kept = (dir.path / (std::string("kept.") + ext)).string();
            std::ofstream(kept) << "the old file";
            BITMAPINFOHEADER header{};
            header.biSize = sizeof header;
            header.biWidth = size.first;
            header.biHeight = size.second;
            header.biPlanes = 1;
            header.biBitCount = 24;
            HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof header);
            std::memcpy(GlobalLock(g), &header, sizeof header);
            GlobalUnlock(g);
            KvImageFileWriter block(g), rows(size.first, size.second, 24, [](LONG, BYTE*) {});
            for (KvImageFileWriter* w : {&block, &rows}) {
                EXPECT_FALSE(w->Save(fresh.c_str()));
                EXPECT_EQ(w->GetError(), KvImageFileWriter::kErrorUnsupported);
                EXPECT_FALSE(fs::exists(fresh));
                EXPECT_FALSE(w->Save(kept.c_str()));
                std::ifstream in(kept);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
            }
            GlobalFree(g);
        }
}

// A BMP says its file's size and its pixels' in 32 bits: rows of more than 4 GiB are refused
// as too large before any file is made, never written under sizes cut to 32 bits.
// A side past what a JPEG (65500) or libpng (a million) writes is refused as too large before
// the file is touched: the one there stays, where it was once emptied for a failure of no reason.
TEST(KvImageFileWriterSizes, ASidePastTheFormatsLimitKeepsTheFileThere)
{
    TempDir dir;
    struct Case {
        LONG width, height;
        const char* extension;
    } cases[] = {{65501, 2, "jpg"}, {2, 65501, "jpg"}, {1000001, 1, "png"}, {1, 1000001, "png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.extension);
        const std::string path = (dir.path / (std::string("kept.") + c.extension)).string();
        std::ofstream(path) << "the old file";
        KvImageFileWriter w(c.width, c.height, 24, [](LONG, BYTE*) {});
        errno = 0;
        EXPECT_FALSE(w.Save(path.c_str()));
        EXPECT_EQ(errno, EFBIG);
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
    }
}

TEST(KvBmpWrite, ABmpPastFourGibibytesIsRefused)
{
    TempDir dir;
    const std::string path = (dir.path / "huge.bmp").string();
    bool asked = false;
    KvImageFileWriter w(40000, 40000, 24, [&](LONG, BYTE*) { asked = true; });  // 4.8 GB of rows
    errno = 0;
    EXPECT_FALSE(w.Save(path.c_str()));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(fs::exists(path));
}

TEST(KvBmpWrite, ProgressCanCancel)
{
    TempDir dir;
    KvDIBBuffer src;
    src.Create(4, 10, 24, nullptr);
    HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
    static std::vector<int> seen;
    seen.clear();
    KvImageFileWriter::SetCallbacks(nullptr, [](int p) { seen.push_back(p); return p < 30 ? 1 : 0; },
                                    nullptr);
    KvImageFileWriter w(g);
    EXPECT_FALSE(w.Save((dir.path / "c.bmp").string().c_str()));
    KvImageFileWriter::SetCallbacks(nullptr, nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 30}));
    GlobalFree(g);
}

// A save that is stopped (by RequestCancel from its progress, which once answered that no save
// was running and stopped nothing) or whose write fails (the file size limit met, as a full disk)
// leaves no half-written file where there was none.
TEST(KvImageFileWriterStops, AStoppedOrFailedSaveLeavesNoFileItMade)
{
    TempDir dir;
    EXPECT_FALSE(KvImageFileWriter::RequestCancel()) << "no save is running";
    static bool answered;
    for (const char* extension : {"bmp", "png"}) {
        SCOPED_TRACE(extension);
        answered = false;
        KvImageFileWriter::SetCallbacks(
            nullptr,
            [](int p) {
                if (p >= 20)
                    answered = KvImageFileWriter::RequestCancel() || answered;
                return 1;
            },
            nullptr);
        KvImageFileWriter w(40, 50, 24, [](LONG y, BYTE* row) { memset(row, (int)y, 120); });
        const std::string path = (dir.path / (std::string("stopped.") + extension)).string();
        EXPECT_FALSE(w.Save(path.c_str()));
        KvImageFileWriter::SetCallbacks(nullptr, nullptr, nullptr);
        EXPECT_TRUE(answered);
        EXPECT_FALSE(fs::exists(path));
    }
    for (const char* extension : {"bmp", "png", "jpg"}) {
        SCOPED_TRACE(extension);
        KvImageFileWriter w(300, 300, 24, [](LONG y, BYTE* row) {
            for (int i = 0; i < 900; ++i)
                row[i] = (BYTE)((i * 7919 + y * 104729) >> 3);  // little for a coder to pack
        });
        const std::string path = (dir.path / (std::string("limited.") + extension)).string();
        void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit was{};
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit limit = was;
        limit.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        errno = 0;
        const bool saved = w.Save(path.c_str());
        const int error = errno;
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, old);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, EFBIG) << strerror(error);
        EXPECT_FALSE(fs::exists(path));
    }
}

// A top-down 24-bit pattern, and the same as a packed block in global memory for the writer.
HGLOBAL PatternBlock(KvDIBBuffer& src, LONG w, LONG h, int step)
{
    src.Create(w, -h, 24, nullptr);
    for (DWORD i = 0; i < src.GetImageSize(); ++i)
        src.GetBits()[i] = (BYTE)(i * step);
    return src.ToGlobalMemory(GMEM_MOVEABLE);
}

TEST(KvImageFiles, PngAndJpegBranchesRoundTripThroughTheLoader)
{
    TempDir dir;
    KvDIBBuffer src;
    HGLOBAL g = PatternBlock(src, 5, 4, 13);
    for (const char* name : {"pic.png", "pic.JPG"}) {
        SCOPED_TRACE(name);
        std::string path = (dir.path / name).string();
        KvImageFileWriter w(g);
        w.SetCompression(0);
        ASSERT_TRUE(w.Save(path.c_str())) << w.GetError();
        KvImage2 back;
        ASSERT_TRUE(KvLoadImageFile(path.c_str(), &back, false));
        EXPECT_EQ(back.GetWidth(), 5);
        EXPECT_EQ(back.GetHeight(), 4);
        if (std::string(name) == "pic.png") {
            for (LONG y = 0; y < 4; ++y)
                for (LONG x = 0; x < 5; ++x)
                    ASSERT_EQ(back.GetPixel(x, y), src.GetPixel(x, y)) << x << "," << y;
        }
    }
    GlobalFree(g);
}

// Each row of the format table: what its writer makes, its signature names and its reader takes
// back, under every name it answers to; and a file misnamed as another format still loads.
TEST(KvImageFormatTable, EachRowWritesWhatItRecognisesAndReads)
{
    // The lists for the user are the rows', in their order: every extension, every name.
    std::vector<std::string> extensions, names;
    for (const KvImageFormat& format : KvImageFormats()) {
        names.push_back(format.name);
        for (const char* const* e = format.extensions; *e; ++e)
            extensions.push_back(*e);
    }
    ASSERT_GE(names.size(), 2u);
    ASSERT_GE(extensions.size(), names.size());
    auto joined = [](const std::vector<std::string>& items, const std::string& last) {
        std::string s;
        for (size_t i = 0; i < items.size(); ++i)
            s += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
        return s;
    };
    EXPECT_EQ(KvImageExtensionList(), joined(extensions, " or "));
    EXPECT_EQ(KvImageExtensionList(", "), joined(extensions, ", "));
    EXPECT_EQ(KvImageFormatNameList(), joined(names, " or "));
    EXPECT_EQ(KvImageExtensionList().substr(0, 12), ".bmp, .png, ") << "the first rows keep their order";
    EXPECT_EQ(KvImageFormatByExtension(".xyz"), nullptr);
    EXPECT_EQ(KvImageFormatByExtension(".JPG"), nullptr) << "extensions are looked up in lower case";
    EXPECT_EQ(KvImageFormatBySystemType("gif"), nullptr);
    EXPECT_EQ(KvImageFormatBySignature(nullptr, 0), nullptr);
    TempDir dir;
    KvDIBBuffer src;
    HGLOBAL g = PatternBlock(src, 5, 4, 13);
    for (const KvImageFormat& format : KvImageFormats()) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(&KvImageFormatOf(format.type), &format);
        for (const char* const* e = format.extensions; *e; ++e)
            EXPECT_EQ(KvImageFormatByExtension(*e), &format) << *e;
        std::string lower = format.systemType;
        for (char& c : lower)
            c = (char)tolower((unsigned char)c);
        EXPECT_EQ(KvImageFormatBySystemType(lower.c_str()), &format);
        // Written under the system type into a file with no extension.
        std::string path = (dir.path / format.name).string();
        KvImageFileWriter w(g);
        w.SetCompression(0);
        ASSERT_TRUE(w.SaveAs(path.c_str(), format.systemType)) << w.GetError();
        BYTE head[kKvImageSignatureBytes] = {};
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        size_t got = std::fread(head, 1, sizeof head, f);
        EXPECT_EQ(KvImageFormatBySignature(head, got), &format);
        KvImage2 image;
        KvImageReadStatus status;
        std::rewind(f);
        EXPECT_TRUE(format.read(f, &image, {}, status));
        std::fclose(f);
        EXPECT_EQ(image.GetWidth(), 5);
        EXPECT_EQ(image.GetHeight(), 4);
        // Misnamed as every other format: refused by name, read by signature.
        for (const KvImageFormat& other : KvImageFormats()) {
            if (&other == &format)
                continue;
            fs::path misnamed = dir.path / (std::string(format.name) + other.extensions[0]);
            fs::copy_file(path, misnamed);
            KvImage2 back;
            EXPECT_FALSE(KvLoadImageFile(misnamed.string().c_str(), &back, false)) << misnamed;
            EXPECT_TRUE(KvLoadImageFile(misnamed.string().c_str(), &back, true)) << misnamed;
            EXPECT_EQ(back.GetWidth(), 5);
        }
    }
    GlobalFree(g);
}

// ---- loading by extension ----

TEST(KvLoadImage, ByExtensionAndFallBack)
{
    TempDir dir;
    std::string good = kSuite + "g/pal8.bmp";
    KvImage2 image;
    image.SetColourKey(5);
    image.SetAlpha(true);
    ASSERT_TRUE(KvLoadImageFile(good.c_str(), &image, false));
    EXPECT_FALSE(image.HasColourKey());
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(image.GetHeight(), 64) << "loaded images are top-down";
    EXPECT_LT(image.KvDIBBuffer::GetHeight(), 0);
    // A BMP under another extension loads only with the fall-back.
    fs::copy_file(good, dir.path / "pic.jpeg");
    std::string other = (dir.path / "pic.jpeg").string();
    KvImage2 second;
    EXPECT_FALSE(KvLoadImageFile(other.c_str(), &second, false));
    EXPECT_TRUE(KvLoadImageFile(other.c_str(), &second, true));
    EXPECT_EQ(second.GetWidth(), 127);
    KvImage2 missing;
    EXPECT_FALSE(KvLoadImageFile((dir.path / "none.xyz").string().c_str(), &missing, true));
    // A corrupt .bmp is refused, not crashed on.
    std::ofstream((dir.path / "bad.bmp").string()) << "BM garbage";
    EXPECT_FALSE(KvLoadImageFile((dir.path / "bad.bmp").string().c_str(), &missing, true));
}

TEST(KvLoadImage, OnlyRegularFilesAreReadAndARefusalSaysWhy)
{
    TempDir dir;
    std::string pipe = (dir.path / "pipe.bmp").string(), folder = (dir.path / "folder.png").string();
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    fs::create_directory(folder);
    alarm(30);  // opening the pipe for reading would wait for a writer
    KvImage2 image;
    EXPECT_FALSE(KvLoadImageFile(pipe.c_str(), &image, true));
    KvImageReadStatus status;
    EXPECT_FALSE(KvLoadImageFileAs(pipe.c_str(), KvImageFileType::Bmp, &image, {}, status));
    EXPECT_EQ(KvImageReadError::NotAFile, status.error);
    EXPECT_EQ("is a named pipe", status.detail);
    EXPECT_FALSE(KvLoadImageFileAs(folder.c_str(), KvImageFileType::Png, &image, {}, status));
    EXPECT_EQ(KvImageReadError::NotAFile, status.error);
    alarm(0);

    // The caller's limits hold for every reader, checked on the declared size.
    std::string good = kSuite + "g/pal8.bmp";  // 127 x 64
    KvImageReadLimits narrow;
    narrow.maxSide = 100;
    EXPECT_FALSE(KvLoadImageFileAs(good.c_str(), KvImageFileType::Bmp, &image, narrow, status));
    EXPECT_EQ(KvImageReadError::TooLarge, status.error);
    EXPECT_EQ(127u, status.width);
    EXPECT_EQ(64u, status.height);
    narrow.maxSide = 127;
    EXPECT_TRUE(KvLoadImageFileAs(good.c_str(), KvImageFileType::Bmp, &image, narrow, status));
}

TEST(KvLoadImage, EveryReaderHoldsToTheCallersLimitWhateverItsDefault)
{
    // 3000 x 3000 at 24 bits: 27 MB, refused under 20 MB and read under 32 MB.
    TempDir dir;
    std::string bmp = (dir.path / "big.bmp").string();
    {
        BYTE header[54] = {'B', 'M'};
        header[10] = 54, header[14] = 40, header[26] = 1, header[28] = 24;
        for (int at : {18, 22})
            header[at] = 0xB8, header[at + 1] = 0x0B;  // 3000
        std::ofstream(bmp, std::ios::binary).write((const char*)header, sizeof header);
        fs::resize_file(bmp, 54 + 9000ull * 3000);  // sparse: the pixels read as zeros
    }
    std::string jpeg = (dir.path / "big.jpg").string();
    {
        KvDIBBuffer src;
        HGLOBAL g = PatternBlock(src, 16, 16, 3);
        KvImageFileWriter writer(g);
        writer.SetProgressive(false);
        ASSERT_TRUE(writer.Save(jpeg.c_str()));
        GlobalFree(g);
        std::fstream f(jpeg, std::ios::binary | std::ios::in | std::ios::out);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t sof = bytes.find("\xFF\xC0");
        ASSERT_NE(sof, std::string::npos);
        f.seekp((std::streamoff)sof + 5);
        f.write("\x0B\xB8\x0B\xB8", 4);  // the frame now claims 3000 x 3000; its data runs out
    }
    KvImageReadLimits small, large;
    small.maxImageBytes = size_t(20) << 20;
    large.maxImageBytes = size_t(32) << 20;
    for (const auto& [path, type] : {std::pair{bmp, KvImageFileType::Bmp}, std::pair{jpeg, KvImageFileType::Jpeg}}) {
        SCOPED_TRACE(path);
        KvImage2 image;
        KvImageReadStatus status;
        EXPECT_FALSE(KvLoadImageFileAs(path.c_str(), type, &image, small, status));
        EXPECT_EQ(KvImageReadError::TooLarge, status.error);
        EXPECT_EQ(3000u, status.width);
        ASSERT_TRUE(KvLoadImageFileAs(path.c_str(), type, &image, large, status));
        EXPECT_EQ(3000, image.GetWidth());
        EXPECT_EQ(3000, image.GetHeight());
    }
}

TEST(KvLoadImage, ACutJpegDecodesAsFarAsItGoesUnlessTheCallerRefusesIt)
{
    TempDir dir;
    KvDIBBuffer src;
    HGLOBAL g = PatternBlock(src, 40, 30, 7);
    std::string whole = (dir.path / "whole.jpg").string(), cut = (dir.path / "cut.jpg").string();
    KvImageFileWriter writer(g);
    writer.SetProgressive(false);
    ASSERT_TRUE(writer.Save(whole.c_str()));
    GlobalFree(g);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);

    KvImage2 image;
    EXPECT_TRUE(KvLoadImageFile(cut.c_str(), &image, false));
    EXPECT_EQ(image.GetWidth(), 40);
    KvImageReadLimits strict;
    strict.refuseTruncated = true;
    KvImageReadStatus status;
    EXPECT_FALSE(KvLoadImageFileAs(cut.c_str(), KvImageFileType::Jpeg, &image, strict, status));
    EXPECT_EQ(KvImageReadError::Truncated, status.error);
    EXPECT_TRUE(KvLoadImageFileAs(whole.c_str(), KvImageFileType::Jpeg, &image, strict, status));
}

}  // namespace

namespace {

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG file without its "Creation Time" chunk, which says when it was written.
std::vector<char> WithoutCreationTime(const std::vector<char>& png)
{
    std::vector<char> out(png.begin(), png.begin() + std::min<size_t>(8, png.size()));
    for (size_t at = 8; at + 12 <= png.size();) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        size_t length = (size_t)p[0] << 24 | (size_t)p[1] << 16 | (size_t)p[2] << 8 | p[3];
        bool time = std::memcmp(p + 4, "tEXt", 4) == 0 && length >= 13 && std::memcmp(p + 8, "Creation Time", 13) == 0;
        if (!time)
            out.insert(out.end(), png.begin() + (long)at, png.begin() + (long)(at + 12 + length));
        at += 12 + length;
    }
    return out;
}

}  // namespace

// A writer that asks for the rows one at a time gives the file a top-down packed DIB of the same
// rows gives, in every type and at both depths, rows with padding included.
TEST(KvImageFiles, RowsAskedForGiveTheFileTheirPackedDibGives)
{
    TempDir dir;
    for (int bits : {24, 32}) {
        for (LONG width : {7, 8}) {
            KvDIBBuffer src;
            src.Create(width, -5, bits, nullptr);
            BITMAPINFOHEADER& h = src.GetBitmapInfo()->bmiHeader;
            h.biXPelsPerMeter = h.biYPelsPerMeter = 0;  // the rows carry no resolution
            h.biSizeImage = src.GetImageSize();
            for (DWORD i = 0; i < src.GetImageSize(); ++i)
                src.GetBits()[i] = (BYTE)(i * 29 + i / 7);
            HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
            for (const KvImageFormat& format : KvImageFormats()) {
                const char* type = format.systemType;
                SCOPED_TRACE(testing::Message() << type << " " << bits << " bits, width " << width);
                const std::string whole = (dir.path / "whole").string(), rows = (dir.path / "rows").string();
                KvImageFileWriter a(g);
                a.SetAlpha(bits == 32);
                ASSERT_TRUE(a.SaveAs(whole.c_str(), type));
                std::vector<LONG> asked;
                KvImageFileWriter b(width, 5, bits, [&](LONG y, BYTE* row) {
                    asked.push_back(y);
                    std::memcpy(row, src.GetImageRow(y), src.GetRowBytes());
                });
                b.SetAlpha(bits == 32);
                ASSERT_TRUE(b.SaveAs(rows.c_str(), type));
                EXPECT_EQ(asked.size(), 5u);
                if (format.holds & kKvHoldsCreationTime)
                    EXPECT_EQ(WithoutCreationTime(FileBytes(whole)), WithoutCreationTime(FileBytes(rows)));
                else {
                    std::vector<char> x = FileBytes(whole), y = FileBytes(rows);
                    ASSERT_EQ(x.size(), y.size());
                    for (size_t i = 0; i < x.size(); ++i)
                        ASSERT_EQ(x[i], y[i]) << "byte " << i;
                }
            }
            GlobalFree(g);
        }
    }
    KvImageFileWriter none(0, 5, 24, [](LONG, BYTE*) {});
    EXPECT_FALSE(none.SaveAs((dir.path / "none").string().c_str(), "BMP"));
    EXPECT_EQ(none.GetError(), 103);
}

// Straight into the caller's rows, a 24-bit file gives what the general load gives (red first
// there), bottom-up, top-down and with row padding alike; every other file, and every failure,
// is the general load's own.
TEST(KvImageFiles, TwentyFourBitBmpRowsGoStraightToTheCaller)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"rgb24.bmp", "rgb24pal.bmp", "pal8.bmp", "rgb32.bmp", "rgb16.bmp", "pal4rle.bmp"})
        paths.push_back(kSuite + "g/" + name);
    for (LONG height : {3, -3}) {
        KvDIBBuffer src;
        src.Create(5, height, 24, nullptr);  // 15 bytes of a 16-byte row
        for (DWORD i = 0; i < src.GetImageSize(); ++i)
            src.GetBits()[i] = (BYTE)(i * 37 + 11);
        HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
        paths.push_back((dir.path / (height > 0 ? "up.bmp" : "down.bmp")).string());
        std::string out = paths.back();
        if (height < 0) {
            // A top-down file: the writer always writes bottom-up, so its header is turned.
            ASSERT_TRUE(KvImageFileWriter(g).Save(out.c_str()));
            std::vector<char> bytes = FileBytes(out);
            std::vector<char> flipped = bytes;
            const size_t row = 16;
            for (size_t k = 0; k < 3; ++k)
                std::memcpy(flipped.data() + 54 + k * row, bytes.data() + 54 + (2 - k) * row, row);
            LONG h = -3;
            std::memcpy(flipped.data() + 22, &h, 4);
            std::ofstream(out, std::ios::binary).write(flipped.data(), (std::streamsize)flipped.size());
        } else {
            ASSERT_TRUE(KvImageFileWriter(g).Save(out.c_str()));
        }
        GlobalFree(g);
    }
    {
        std::vector<char> bytes = FileBytes(paths.back());
        bytes.resize(bytes.size() - 5);
        paths.push_back((dir.path / "short.bmp").string());
        std::ofstream(paths.back(), std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        KvImageReadLimits limits;
        limits.refuseTruncated = true;
        KvImage2 general;
        KvImageReadStatus generalStatus;
        const bool generalOk = KvLoadImageFileAs(path.c_str(), KvImageFileType::Bmp, &general, limits, generalStatus);
        std::vector<BYTE> rows;
        LONG width = 0, height = 0;
        KvImage2 image;
        KvImageReadStatus status;
        bool direct = true;
        const bool ok = KvLoadBmpFileInto(
            path.c_str(),
            [&](LONG w, LONG h, int channels, ptrdiff_t& stride) -> BYTE* {
                width = w;
                height = h;
                rows.assign((size_t)w * h * channels + 7, 0xEE);
                stride = (ptrdiff_t)w * channels + 1;  // the caller's own spacing is kept
                rows.resize((size_t)stride * h);
                return rows.data();
            },
            &image, direct, limits, status);
        ASSERT_EQ(ok, generalOk);
        EXPECT_EQ(status.error, generalStatus.error);
        if (!ok)
            continue;
        EXPECT_EQ(direct, general.GetBitCount() == 24);
        if (!direct) {
            ASSERT_EQ(image.GetBitCount(), general.GetBitCount());
            ASSERT_EQ(image.GetImageSize(), general.GetImageSize());
            EXPECT_EQ(0, std::memcmp(image.GetBits(), general.GetBits(), general.GetImageSize()));
            continue;
        }
        EXPECT_TRUE(image.IsEmpty());
        ASSERT_EQ(width, general.GetWidth());
        ASSERT_EQ(height, general.GetHeight());
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(rows[(size_t)y * (width * 3 + 1) + x * 3 + c], general.GetPixelAddress(x, y)[2 - c])
                        << x << "," << y;
    }
}

// A 24-bit BMP's rows are read in bands on the workers: for every cut (one band, a band a row,
// bands of a few rows with a shorter last one), the planes read are those of the general load.
TEST(KvImageFiles, BmpRowBandsGiveTheSameBytesForEveryCut)
{
    TempDir dir;
    constexpr LONG kWidth = 37, kHeight = 53;  // 111 bytes of a 112-byte row
    constexpr size_t kRowBytes = 112;
    for (LONG height : {kHeight, -kHeight}) {
        KvDIBBuffer src;
        src.Create(kWidth, height, 24, nullptr);
        for (DWORD i = 0; i < src.GetImageSize(); ++i)
            src.GetBits()[i] = (BYTE)(i * 37 + i / 113);
        HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
        const std::string path = (dir.path / "in.bmp").string();
        ASSERT_TRUE(KvImageFileWriter(g).Save(path.c_str()));
        GlobalFree(g);
        if (height < 0) {
            // The writer writes bottom-up: turn the file's rows and its header's height.
            std::vector<char> bytes = FileBytes(path), flipped = bytes;
            for (size_t k = 0; k < (size_t)kHeight; ++k)
                std::memcpy(flipped.data() + 54 + k * kRowBytes, bytes.data() + 54 + (kHeight - 1 - k) * kRowBytes,
                            kRowBytes);
            std::memcpy(flipped.data() + 22, &height, 4);
            std::ofstream(path, std::ios::binary).write(flipped.data(), (std::streamsize)flipped.size());
        }
        KvImageReadLimits limits;
        KvImage2 general;
        KvImageReadStatus generalStatus;
        ASSERT_TRUE(KvLoadImageFileAs(path.c_str(), KvImageFileType::Bmp, &general, limits, generalStatus));

        for (size_t bandBytes : {size_t(0), size_t(1), 2 * kRowBytes, 5 * kRowBytes + 3, 52 * kRowBytes}) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", bands of " << bandBytes << " bytes");
            KvSetImageBandBytesForTesting(bandBytes);
            std::vector<BYTE> rows((size_t)kWidth * kHeight * 3, 0xEE);
            KvImage2 image;
            KvImageReadStatus status;
            bool direct = false;
            const bool ok = KvLoadBmpFileInto(
                path.c_str(),
                [&](LONG, LONG, int, ptrdiff_t& stride) -> BYTE* {
                    stride = kWidth * 3;
                    return rows.data();
                },
                &image, direct, limits, status);
            ASSERT_TRUE(ok && direct);
            for (LONG y = 0; y < kHeight; ++y)
                for (LONG x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(rows[((size_t)y * kWidth + x) * 3 + c], general.GetPixelAddress(x, y)[2 - c])
                            << x << "," << y;
        }
        KvSetImageBandBytesForTesting(0);
    }
}

// A file cut short after its header was read is refused by whichever band meets its end, and
// the load says that the file changed while it was read, as it did.
TEST(KvImageFiles, BmpRowBandsReportAShortFile)
{
    TempDir dir;
    KvDIBBuffer src;
    src.Create(40, 30, 24, nullptr);
    HGLOBAL g = src.ToGlobalMemory(GMEM_MOVEABLE);
    const std::string path = (dir.path / "in.bmp").string();
    ASSERT_TRUE(KvImageFileWriter(g).Save(path.c_str()));
    GlobalFree(g);
    KvSetImageBandBytesForTesting(120);
    std::vector<BYTE> rows(40 * 30 * 3);
    KvImage2 image;
    KvImageReadStatus status;
    bool direct = false;
    KvImageReadLimits limits;
    const bool ok = KvLoadBmpFileInto(
        path.c_str(),
        [&](LONG, LONG, int, ptrdiff_t& stride) -> BYTE* {
            // The file loses its last rows once the header has been checked.
            EXPECT_EQ(truncate(path.c_str(), 54 + 120 * 20), 0);
            stride = 120;
            return rows.data();
        },
        &image, direct, limits, status);
    KvSetImageBandBytesForTesting(0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(status.error, KvImageReadError::Changed);
}

namespace {

// A row source whose bytes tell the row and column apart, and a file written from it.
struct BandWrite {
    LONG width = 0, height = 0;
    int bits = 24;
    bool anyThread = true;
    const KvImageMetadata* metadata = nullptr;
    long throwAtRow = -1;

    bool Save(const std::string& path) const
    {
        const int bytes = bits / 8;
        KvImageFileWriter writer(width, height, bits, [&](LONG y, BYTE* row) {
            if (y == throwAtRow)
                throw std::bad_alloc();
            for (LONG x = 0; x < width * bytes; ++x)
                row[x] = (BYTE)(x * 7 + y * 13 + x / 251);
        });
        writer.SetRowsFromAnyThread(anyThread);
        writer.SetMetadata(metadata);
        return writer.Save(path.c_str());
    }
};

}  // namespace

// Rows filled on the workers and written in the bands' order give the file the rows written one
// after another give, whatever the cut: a band a row, bands of a few rows, or a single band; with
// and without a profile after the pixels.
TEST(KvBmpWrite, RowsFilledOnTheWorkersGiveTheSameFile)
{
    TempDir dir;
    KvImageMetadata withProfile;
    withProfile.icc.assign(300, 0x5A);
    for (int bits : {24, 32}) {
        for (const KvImageMetadata* metadata : {(const KvImageMetadata*)nullptr, (const KvImageMetadata*)&withProfile}) {
            BandWrite write;
            write.width = 37;
            write.height = 301;
            write.bits = bits;
            write.metadata = metadata;
            write.anyThread = false;
            const std::string one = (dir.path / "one.bmp").string();
            ASSERT_TRUE(write.Save(one));
            write.anyThread = true;
            const size_t rowBytes = KvDIBBuffer::RowBytesOf(write.width, bits);
            for (size_t bandBytes : {size_t(1), 3 * rowBytes + 5, size_t(0)}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, profile " << (metadata != nullptr) << ", bands of "
                                                << bandBytes << " bytes");
                KvSetImageBandBytesForTesting(bandBytes);
                const std::string bands = (dir.path / "bands.bmp").string();
                const bool saved = write.Save(bands);
                KvSetImageBandBytesForTesting(0);
                ASSERT_TRUE(saved);
                EXPECT_EQ(FileBytes(bands), FileBytes(one));
            }
        }
    }
}

// A write the file system refuses part way fails the save with the system's reason, whichever
// thread met it, and a band whose rows cannot be made fails it too: neither leaves a thread
// waiting for a band that never comes.
TEST(KvBmpWrite, RowsFilledOnTheWorkersReportAFailedWrite)
{
    TempDir dir;
    BandWrite write;
    write.width = 100;
    write.height = 400;
    const size_t rowBytes = KvDIBBuffer::RowBytesOf(write.width, 24);
    const std::string path = (dir.path / "out.bmp").string();
    KvSetImageBandBytesForTesting(rowBytes);
    {
        // Room for the header and a third of the rows: the writes past it fail with EFBIG.
        void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit was{};
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit limit = was;
        limit.rlim_cur = 54 + rowBytes * 133;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        errno = 0;
        const bool saved = write.Save(path);
        const int error = errno;
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, old);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, EFBIG) << strerror(error);
    }
    write.throwAtRow = 250;
    errno = 0;
    EXPECT_FALSE(write.Save(path));
    EXPECT_EQ(errno, ENOMEM);
    KvSetImageBandBytesForTesting(0);
}
