#include "KvImage/KvPngReader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageMetadata.h"
#include "KvPngTestFiles.h"

namespace {

namespace fs = std::filesystem;

const std::string kSuite = std::string(KV_TESTDATA_DIR) + "/pngsuite";

// The reference arrays are `[r,g,b,a,...]`, rows from the top.
std::vector<int> ReadReference(const std::string& path) {
    std::vector<unsigned char> text = kvtest::ReadBytes(path);
    text.push_back('\0');
    std::vector<int> values;
    const char* p = reinterpret_cast<const char*>(text.data());
    while (*p) {
        if (*p >= '0' && *p <= '9') {
            char* end;
            values.push_back(int(strtol(p, &end, 10)));
            p = end;
        } else {
            ++p;
        }
    }
    return values;
}

// Colour and alpha of image pixel (x, y) as the reader delivers it; an 8-bit pixel at the
// transparent index reports alpha 0.
void PixelOf(const KvPngReader& reader, LONG x, LONG y, int rgba[4]) {
    const KvDIBBuffer& dib = *reader.GetDIB();
    const BYTE* p = dib.GetImageRow(y);
    switch (dib.GetBitCount()) {
    case 8: {
        const RGBQUAD& c = dib.GetBitmapInfo()->bmiColors[p[x]];
        rgba[0] = c.rgbRed, rgba[1] = c.rgbGreen, rgba[2] = c.rgbBlue;
        rgba[3] = p[x] == reader.GetTransparentIndex() ? 0 : 255;
        break;
    }
    case 24:
        rgba[0] = p[3 * x + 2], rgba[1] = p[3 * x + 1], rgba[2] = p[3 * x], rgba[3] = 255;
        break;
    default:
        rgba[0] = p[4 * x + 2], rgba[1] = p[4 * x + 1], rgba[2] = p[4 * x], rgba[3] = p[4 * x + 3];
        break;
    }
}

std::vector<std::string> SuiteFiles(bool corrupt) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kSuite + "/png", ec)) {
        std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class KvPngSuiteTest : public ::testing::TestWithParam<std::string> {};

// Every valid suite file decodes to its reference pixels; 16-bit files to their reference
// reduced to 8 bits (the high byte of each sample).
TEST_P(KvPngSuiteTest, DecodesToTheReferencePixels) {
    const std::string name = GetParam();
    std::vector<int> expected = ReadReference(kSuite + "/json/" + name + ".json");
    // The suite names end in the bit depth; 16-bit samples reduce to their high byte.
    if (name.ends_with("16"))
        for (int& v : expected) v >>= 8;

    KvPngReader reader;
    ASSERT_TRUE(reader.ReadFile((kSuite + "/png/" + name + ".png").c_str()));
    const KvDIBBuffer& dib = *reader.GetDIB();
    const LONG width = dib.GetWidth(), height = dib.GetHeight();
    ASSERT_GT(height, 0) << "the reader delivers bottom-up buffers";
    ASSERT_EQ(expected.size(), size_t(width) * size_t(height) * 4);
    EXPECT_EQ(reader.HasAlpha(), dib.GetBitCount() == 32);

    int mismatches = 0;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            int got[4];
            PixelOf(reader, x, y, got);
            const int* want = &expected[(size_t(y) * width + x) * 4];
            // A colour key stands for any non-opaque value; fully transparent pixels carry no
            // meaningful colour in the reference.
            bool keyed = dib.GetBitCount() == 8 && got[3] == 0;
            bool same = keyed ? want[3] != 255
                              : (got[3] == want[3] &&
                                 (want[3] == 0 || std::equal(got, got + 3, want)));
            if (!same && mismatches++ < 3)
                ADD_FAILURE() << name << " pixel (" << x << ", " << y << "): got " << got[0] << ","
                              << got[1] << "," << got[2] << "," << got[3] << " want " << want[0]
                              << "," << want[1] << "," << want[2] << "," << want[3];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, KvPngSuiteTest, ::testing::ValuesIn(SuiteFiles(false)),
                         [](const auto& info) { return info.param; });

TEST(KvPngReaderTest, RefusesEveryCorruptSuiteFile) {
    std::vector<std::string> corrupt = SuiteFiles(true);
    ASSERT_FALSE(corrupt.empty());
    for (const std::string& name : corrupt) {
        std::string path = kSuite + "/png/" + name + ".png";
        std::vector<unsigned char> bytes = kvtest::ReadBytes(path);
        KvPngReader reader;
        EXPECT_FALSE(reader.ReadFile(path.c_str())) << name;
        EXPECT_EQ(reader.GetDIB(), nullptr) << name;
        EXPECT_FALSE(reader.ReadMemory(bytes.data(), bytes.size())) << name;
    }
}

// The result kinds of the reader, as bit count, alpha flag and the pixel at (0, 0).
TEST(KvPngReaderTest, ResultFormatByColourType) {
    struct Case {
        const char* file;
        int bitCount;
        bool alpha;
    } cases[] = {
        {"basn0g01", 8, false},  // 1-bit grey: grey palette
        {"basn0g16", 8, false},  // 16-bit grey
        {"basn2c16", 24, false}, // 16-bit RGB
        {"basn3p04", 8, false},  // palette
        {"basn4a08", 32, true},  // grey with alpha
        {"basn4a16", 32, true},
        {"basn6a16", 32, true},  // 16-bit RGBA
        {"tbbn0g04", 32, true},  // grey with tRNS
        {"tbrn2c08", 32, true},  // RGB with tRNS
    };
    for (const Case& c : cases) {
        KvPngReader reader;
        ASSERT_TRUE(reader.ReadFile((kSuite + "/png/" + c.file + ".png").c_str())) << c.file;
        EXPECT_EQ(reader.GetDIB()->GetBitCount(), c.bitCount) << c.file;
        EXPECT_EQ(reader.HasAlpha(), c.alpha) << c.file;
        EXPECT_EQ(reader.GetTransparentIndex(), -1) << c.file;
    }
    // 1-bit grey expands to the full range: black 0 and white 255 through a grey palette.
    KvPngReader grey;
    ASSERT_TRUE(grey.ReadFile((kSuite + "/png/basn0g01.png").c_str()));
    const KvDIBBuffer& dib = *grey.GetDIB();
    EXPECT_EQ(dib.GetBitmapInfo()->bmiColors[255].rgbGreen, 255);
    EXPECT_EQ(dib.GetBitmapInfo()->bmiColors[7].rgbBlue, 7);
    int blacks = 0, whites = 0;
    for (LONG y = 0; y < dib.GetHeight(); ++y)
        for (LONG x = 0; x < dib.GetWidth(); ++x) {
            BYTE v = dib.GetImageRow(y)[x];
            blacks += v == 0;
            whites += v == 255;
        }
    EXPECT_GT(blacks, 0);
    EXPECT_GT(whites, 0);
    EXPECT_EQ(blacks + whites, dib.GetWidth() * dib.GetHeight());
}

// A 3-entry paletted PNG with the given tRNS alphas, pixels 0, 1, 2 in one row.
std::vector<unsigned char> PalettedPng(const std::vector<png_byte>& alphas) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* v = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, 3, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    png_set_PLTE(png, info, palette, 3);
    png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_write_info(png, info);
    png_byte row[3] = {0, 1, 2};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(KvPngReaderTest, TransparentIndexOnlyWhenTheLastListedEntryIsTheOneNotOpaque) {
    KvPngReader keyed;
    std::vector<unsigned char> png = PalettedPng({255, 255, 0});
    ASSERT_TRUE(keyed.ReadMemory(png.data(), png.size()));
    EXPECT_EQ(keyed.GetDIB()->GetBitCount(), 8);
    EXPECT_EQ(keyed.GetTransparentIndex(), 2);
    EXPECT_FALSE(keyed.HasAlpha());

    KvPngReader expanded;
    png = PalettedPng({0, 255});
    ASSERT_TRUE(expanded.ReadMemory(png.data(), png.size()));
    EXPECT_EQ(expanded.GetDIB()->GetBitCount(), 32);
    EXPECT_EQ(expanded.GetTransparentIndex(), -1);
    EXPECT_TRUE(expanded.HasAlpha());
    // Expanded palette colours are stored blue first like every other 32-bit pixel.
    const BYTE* p = expanded.GetDIB()->GetImageRow(0);
    const BYTE want[12] = {0, 0, 200, 0, 0, 200, 0, 255, 200, 0, 0, 255};
    EXPECT_EQ(0, memcmp(p, want, sizeof want));
}

TEST(KvPngReaderTest, MemoryReadMatchesFileReadAndRefusesEveryTruncation) {
    const std::string path = kSuite + "/png/basi3p02.png";
    std::vector<unsigned char> bytes = kvtest::ReadBytes(path);
    KvPngReader fromFile, fromMemory;
    ASSERT_TRUE(fromFile.ReadFile(path.c_str()));
    ASSERT_TRUE(fromMemory.ReadMemory(bytes.data(), bytes.size()));
    ASSERT_EQ(fromFile.GetDIB()->GetImageSize(), fromMemory.GetDIB()->GetImageSize());
    EXPECT_EQ(0, memcmp(fromFile.GetDIB()->GetBits(), fromMemory.GetDIB()->GetBits(),
                        fromFile.GetDIB()->GetImageSize()));

    // Each prefix sits in a block of its own size, so any read past it would leave the block.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + long(n));
        KvPngReader reader;
        EXPECT_FALSE(reader.ReadMemory(prefix.data(), prefix.size())) << n;
    }
}

std::vector<int> g_progress;
int Record(int percent) {
    g_progress.push_back(percent);
    return 1;
}
int CancelAtFive(int percent) {
    g_progress.push_back(percent);
    return g_progress.size() < 5;
}

TEST(KvPngReaderTest, ProgressCoversAllPassesAndCancelStopsTheRead) {
    const std::string interlaced = kSuite + "/png/basi2c08.png";  // 32 rows, 7 passes
    g_progress.clear();
    KvPngReader reader;
    ASSERT_TRUE(reader.ReadFile(interlaced.c_str(), Record));
    ASSERT_EQ(g_progress.size(), 7u * 32u);
    EXPECT_EQ(g_progress.front(), 0);
    EXPECT_EQ(g_progress.back(), (31 * 100 / 32 + 600) / 7);
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));

    g_progress.clear();
    EXPECT_FALSE(reader.ReadFile(interlaced.c_str(), CancelAtFive));
    EXPECT_EQ(g_progress.size(), 5u);
    EXPECT_EQ(reader.GetDIB(), nullptr);
}

// A valid IHDR (with its CRC) for a huge image, followed by nothing useful.
std::vector<unsigned char> HugeHeader(uint32_t width, uint32_t height) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char chunk[17] = {'I', 'H', 'D', 'R'};
    auto put32 = [](unsigned char* p, uint32_t v) {
        p[0] = v >> 24, p[1] = v >> 16, p[2] = v >> 8, p[3] = v;
    };
    put32(chunk + 4, width);
    put32(chunk + 8, height);
    chunk[12] = 8, chunk[13] = 6;  // 8-bit RGBA
    unsigned char length[4];
    put32(length, 13);
    out.insert(out.end(), length, length + 4);
    out.insert(out.end(), chunk, chunk + 17);
    unsigned char crc[4];
    put32(crc, uint32_t(crc32(0, chunk, 17)));
    out.insert(out.end(), crc, crc + 4);
    const unsigned char idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    out.insert(out.end(), idat, idat + sizeof idat);
    return out;
}

TEST(KvPngReaderTest, RefusesImagesAboveTheLimitBeforeAllocating) {
    std::vector<unsigned char> huge = HugeHeader(100000, 100000);  // 40 GB of pixels
    KvPngReader reader;
    EXPECT_FALSE(reader.ReadMemory(huge.data(), huge.size()));
    // Found by fuzzing: a row of a billion pixels made libpng ask for a 4 GB row buffer.
    std::vector<unsigned char> wide = HugeHeader(0x40000020, 32);
    EXPECT_FALSE(reader.ReadMemory(wide.data(), wide.size()));
    reader.SetMaxImageBytes(1000);
    std::vector<unsigned char> small = HugeHeader(16, 16);  // 1 KiB of pixels, just above
    EXPECT_FALSE(reader.ReadMemory(small.data(), small.size()));
}

// Found by fuzzing: libpng allocates and clears a text chunk's stated length before reading
// it, so 700 bytes claiming a 1.6 GB iTXt chunk took seconds and as much memory. The read must
// fail without the allocation ever happening (the peak resident size stays near where it was).
TEST(KvPngReaderTest, OversizedTextChunkFailsWithoutAllocatingItsStatedLength) {
    std::vector<unsigned char> file = HugeHeader(1, 1);
    file.resize(file.size() - 12);  // drop the empty IDAT: the text chunk comes first
    const unsigned char text[] = {0x63, 0x00, 0x00, 0x2D, 'i', 'T', 'X', 't',
                                  'T', 'i', 't', 'l', 'e', 0, 0, 0, 'f', 'i', 0};
    file.insert(file.end(), text, text + sizeof text);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    KvPngReader reader;
    EXPECT_FALSE(reader.ReadMemory(file.data(), file.size()));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
}

// The peak of the process's address space, in kilobytes (0 where it cannot be read).
long PeakAddressSpaceKb() {
    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kb = 0;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmPeak: %ld kB", &kb) == 1) break;
    fclose(status);
    return kb;
}

// Found by fuzzing: libpng gives an eXIf chunk its whole stated length before reading it, so
// 300 bytes claiming 2 GB of EXIF had 2 GB allocated (and, under the sanitizers, cleared). No
// allocation may pass what the rest of the read can take, with or without metadata.
TEST(KvPngReaderTest, AChunkClaimingMoreThanTheReadCanTakeIsNeverAllocated) {
    std::vector<unsigned char> file = HugeHeader(1, 1);
    file.resize(file.size() - 12);  // drop the empty IDAT: the EXIF chunk comes first
    const unsigned char exif[] = {0x7F, 0xFF, 0xFF, 0xF0, 'e', 'X', 'I', 'f', 'M', 'M', 0, 42, 0, 0, 0, 8};
    file.insert(file.end(), exif, exif + sizeof exif);
    for (bool metadata : {true, false}) {
        const long before = PeakAddressSpaceKb();
        KvImageMetadata meta;
        KvPngReader reader;
        if (metadata) reader.SetMetadata(&meta);
        EXPECT_FALSE(reader.ReadMemory(file.data(), file.size()));
        EXPECT_NE(reader.GetStatus().error, KvImageReadError::None);
        EXPECT_LT(PeakAddressSpaceKb() - before, 256L * 1024) << "metadata " << metadata;
    }
}

// With a rows target every picture goes straight into the target, red first and alpha last,
// with the colours the buffer read gives (grey and paletted ones as the colours they stand
// for); only a palette with a transparent index still comes as a buffer. Interlaced, 16-bit,
// low-depth grey, grey-with-alpha and expanded-tRNS files are all among the suite.
TEST(KvPngReaderTest, PicturesGoStraightIntoTheTargetWithTheSameColours) {
    int direct = 0, keyed = 0;
    for (const std::string& name : SuiteFiles(false)) {
        const std::string path = kSuite + "/png/" + name + ".png";
        KvPngReader plain;
        ASSERT_TRUE(plain.ReadFile(path.c_str())) << name;
        const KvDIBBuffer& dib = *plain.GetDIB();
        const LONG width = dib.GetWidth(), height = dib.GetHeight();
        std::vector<BYTE> rows;
        int channels = 0;
        KvImageRowsTarget target = [&](LONG w, LONG h, int c, ptrdiff_t& stride) -> BYTE* {
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            channels = c;
            stride = ptrdiff_t(w) * c + 5;  // rows need not be packed
            rows.assign(size_t(stride) * size_t(h), 0xEE);
            return rows.data();
        };
        KvPngReader reader;
        reader.SetRowsTarget(&target);
        ASSERT_TRUE(reader.ReadFile(path.c_str())) << name;
        if (plain.GetTransparentIndex() != -1) {
            ++keyed;
            EXPECT_FALSE(reader.IsDirect()) << name;
            ASSERT_TRUE(reader.GetDIB()) << name;
            EXPECT_EQ(reader.GetTransparentIndex(), plain.GetTransparentIndex()) << name;
            EXPECT_EQ(channels, 0) << name;
            continue;
        }
        ++direct;
        ASSERT_TRUE(reader.IsDirect()) << name;
        EXPECT_EQ(reader.GetDIB(), nullptr) << name;
        ASSERT_EQ(channels, dib.GetBitCount() == 32 ? 4 : 3) << name;
        EXPECT_EQ(reader.HasAlpha(), plain.HasAlpha()) << name;
        int mismatches = 0;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) {
                int want[4];
                PixelOf(plain, x, y, want);
                const BYTE* got = rows.data() + size_t(y) * (size_t(width) * channels + 5) + size_t(x) * channels;
                for (int k = 0; k < channels; ++k)
                    mismatches += got[k] != want[k];
            }
        EXPECT_EQ(mismatches, 0) << name;
    }
    EXPECT_GT(direct, 100);
    EXPECT_GT(keyed, 0);

    // A target that cannot have the rows fails the read for want of memory.
    KvImageRowsTarget refusing = [](LONG, LONG, int, ptrdiff_t&) -> BYTE* { return nullptr; };
    KvPngReader reader;
    reader.SetRowsTarget(&refusing);
    EXPECT_FALSE(reader.ReadFile((kSuite + "/png/basn2c08.png").c_str()));
    EXPECT_EQ(reader.GetStatus().error, KvImageReadError::NoMemory);
    EXPECT_FALSE(reader.IsDirect());
}

// A load whose file another program writes meanwhile (a copy over it, here as the rows are
// asked for) fails as changed, what was read being no one picture; one left alone is read.
TEST(KvPngReaderTest, AFileWrittenWhileItIsLoadedFailsAsChanged) {
    kvtest::TempFolder folder;
    const std::string path = folder.File("in.png");
    const std::vector<unsigned char> original = kvtest::ReadBytes(kSuite + "/png/basn2c08.png");
    struct Case {
        const char* name;
        void (*change)(const std::string& path);
        bool read;
    } cases[] = {
        {"left alone", [](const std::string&) {}, true},
        {"written longer", [](const std::string& p) {
             FILE* f = fopen(p.c_str(), "ab");
             fputs("more", f);
             fclose(f);
         }, false},
        {"rewritten in the same size", [](const std::string& p) {
             const struct timespec earlier[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             utimensat(AT_FDCWD, p.c_str(), earlier, 0);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::WriteBytes(path, original);
        std::vector<BYTE> rows;
        KvImageRowsTarget target = [&](LONG w, LONG h, int channels, ptrdiff_t& stride) -> BYTE* {
            c.change(path);
            stride = ptrdiff_t(w) * channels;
            rows.assign(size_t(stride) * size_t(h), 0);
            return rows.data();
        };
        KvImage2 image;
        bool direct = false;
        KvImageReadStatus status;
        EXPECT_EQ(KvLoadImageFileInto(path.c_str(), KvImageFileType::Png, target, &image, direct,
                                      KvImageReadLimits{}, status),
                  c.read);
        EXPECT_EQ(status.error, c.read ? KvImageReadError::None : KvImageReadError::Changed);
    }
}

TEST(KvPngReaderTest, MissingFileFails) {
    KvPngReader reader;
    EXPECT_FALSE(reader.ReadFile("/nonexistent/folder/file.png"));
    EXPECT_FALSE(reader.ReadFile(nullptr));
    EXPECT_FALSE(reader.ReadMemory(nullptr, 10));
}

}  // namespace
