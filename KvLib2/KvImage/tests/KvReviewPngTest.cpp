#include "KvImage/KvReviewPng.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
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

    // A write that fails (the file size limit, as a full disk) keeps the picture there and
    // leaves nothing of the new one, where it once left a file cut short in its place.
    std::vector<uint8_t> noisy(size_t(300) * 300 * 3);
    std::mt19937 random(9);
    for (uint8_t& byte : noisy)
        byte = uint8_t(random());
    void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit limit = was;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool wrote = KvWriteReviewPng(folder, "pattern", 300, 300, noisy.data());
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, old);
    EXPECT_FALSE(wrote);
    KvPngReader again;
    ASSERT_TRUE(again.ReadFile((folder + "/pattern.png").c_str()));
    EXPECT_EQ(again.GetDIB()->GetWidth(), w);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    std::system(("rm -rf '" + std::string(scratch) + "'").c_str());
}

}  // namespace
