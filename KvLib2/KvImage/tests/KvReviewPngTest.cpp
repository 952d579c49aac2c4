#include "KvImage/KvReviewPng.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPngReader.h"

namespace {

// The picture comes back as given, its channels in order and its rows top first, in a folder
// that the write made; a folder that cannot be made or an empty picture is refused.
TEST(KvReviewPng, WritesThePixelsAsGivenIntoAFolderItMakes)
{
    char scratch[] = "/tmp/kvreview-test-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string folder = std::string(scratch) + "/out/sheets";
    const LONG w = 5, h = 3;
    std::vector<uint8_t> rgb(size_t(w * h) * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 17 + (i % 3) * 60);
    ASSERT_TRUE(KvWriteReviewPng(folder, "pattern", w, h, rgb.data()));

    KvPngReader reader;
    ASSERT_TRUE(reader.ReadFile((folder + "/pattern.png").c_str()));
    const KvDIBBuffer& dib = *reader.GetDIB();
    ASSERT_EQ(dib.GetWidth(), w);
    ASSERT_EQ(KvDIBBuffer::AbsHeight(dib.GetHeight()), DWORD(h));
    EXPECT_FALSE(reader.HasAlpha());
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const uint8_t* want = &rgb[size_t(y * w + x) * 3];
            EXPECT_EQ(dib.GetPixel(x, y), RGB(want[0], want[1], want[2])) << x << ", " << y;
        }

    EXPECT_FALSE(KvWriteReviewPng(folder, "empty", 0, h, rgb.data()));
    EXPECT_FALSE(KvWriteReviewPng(folder + "/pattern.png", "under-a-file", w, h, rgb.data()));
    std::system(("rm -rf '" + std::string(scratch) + "'").c_str());
}

}  // namespace
