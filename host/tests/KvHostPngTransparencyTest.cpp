// A PNG's transparency through the host: whatever form the file gives it (a palette's tRNS with
// one entry or many, in any position; a grey or RGB colour key; an alpha channel), the host's
// planes and the PNG it writes hold it as libpng itself expands it.
#include "host/KvHostImageFile.h"
#include "KvHostTestFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kSuite = std::string(KV_TESTDATA_DIR) + "/pngsuite/png";

struct Rgba {
    uint32_t width = 0, height = 0;
    bool transparency = false;  // the file has an alpha channel or a tRNS chunk
    std::vector<uint8_t> pixels;  // red, green, blue, alpha; rows from the top
};

// The file as libpng expands it: every tRNS to alpha, low depths and palettes to their colours,
// grey to RGB, 16-bit samples by their high byte, and alpha 255 where the file has none.
bool LibpngRgba(const std::string& path, Rgba& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    out.transparency = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.pixels.assign(size_t(out.width) * out.height * 4, 0);
    for (uint32_t y = 0; y < out.height; ++y)
        rows.push_back(out.pixels.data() + size_t(y) * out.width * 4);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

// The host's planes against libpng's expansion: four planes exactly when the file has
// transparency, and every byte of them the same. Answers the count of differing bytes.
size_t Differences(const KvHostImage& image, const Rgba& want)
{
    if (image.width != (int32)want.width || image.height != (int32)want.height ||
        image.planes != (want.transparency ? 4 : 3))
        return SIZE_MAX;
    size_t differ = 0;
    for (size_t i = 0, n = size_t(want.width) * want.height; i < n; ++i)
        for (int c = 0; c < image.planes; ++c)
            differ += image.pixels[i * image.planes + c] != want.pixels[i * 4 + c];
    return differ;
}

std::string Dir() { return KvHostTestFolder("kvhostpng"); }

// A 3 x 2 palette PNG of four entries written by libpng, with the given tRNS alphas.
std::string PalettePng(const std::string& name, const std::vector<png_byte>& alphas)
{
    const std::string path = Dir() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        ADD_FAILURE() << "libpng could not write " << path;
        return path;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 3, 2, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {200, 200, 0}};
    png_set_PLTE(png, info, palette, 4);
    png_set_tRNS(png, info, alphas.data(), (int)alphas.size(), nullptr);
    png_write_info(png, info);
    png_byte rows[2][3] = {{0, 1, 2}, {3, 2, 1}};
    png_write_row(png, rows[0]);
    png_write_row(png, rows[1]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return path;
}

}  // namespace

// Every valid PngSuite file, through the host and out again as PNG: the transparent ones (the
// tRNS files tbbn3p08, tbgn3p08, tbwn3p08, tbyn3p08 and tp1n3p08 with one transparent palette
// entry, tm3n3p02 with several, the grey and RGB keys, the alpha channels) keep their alpha.
TEST(KvHostPngTransparency, EverySuiteFileReadsAndWritesAsLibpngExpandsIt)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && name[0] != 'x')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GT(names.size(), 100u);
    int transparent = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Rgba want;
        ASSERT_TRUE(LibpngRgba(kSuite + "/" + name, want));
        KvHostImage image;
        std::string error;
        ASSERT_TRUE(KvReadHostImage(kSuite + "/" + name, image, error)) << error;
        EXPECT_EQ(Differences(image, want), 0u) << "planes " << image.planes;
        if (!want.transparency)
            continue;
        ++transparent;
        const std::string out = Dir() + "/out-" + name;
        ASSERT_TRUE(KvWriteHostImage(out, image, error)) << error;
        Rgba written;
        ASSERT_TRUE(LibpngRgba(out, written));
        EXPECT_TRUE(written.transparency);
        EXPECT_TRUE(written.pixels == want.pixels);
    }
    EXPECT_GE(transparent, 20);
}

// A palette's transparency is the entry's own alpha wherever the entry stands in the tRNS list:
// a half-transparent last entry (which the library's reader takes as a colour key) gives 128,
// not 0, and the opaque entries 255.
TEST(KvHostPngTransparency, APaletteEntryKeepsItsOwnAlpha)
{
    struct Case {
        const char* name;
        std::vector<png_byte> alphas;
        uint8_t expected[6];  // the pixels' alpha, row by row
    };
    const Case cases[] = {
        {"first-clear.png", {0}, {0, 255, 255, 255, 255, 255}},
        {"last-half.png", {255, 255, 128}, {255, 255, 128, 255, 128, 255}},
        {"several.png", {40, 255, 255, 0}, {40, 255, 255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PalettePng(c.name, c.alphas);
        KvHostImage image;
        std::string error;
        ASSERT_TRUE(KvReadHostImage(path, image, error)) << error;
        ASSERT_EQ(image.planes, 4);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(image.pixels[i * 4 + 3], c.expected[i]) << i;
        Rgba want;
        ASSERT_TRUE(LibpngRgba(path, want));
        EXPECT_EQ(Differences(image, want), 0u);
    }
}
