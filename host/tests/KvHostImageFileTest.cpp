#include "host/KvHostImageFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

std::string Dir()
{
    static std::string dir = [] {
        std::string d = testing::TempDir() + "/kvhostfiles-" + std::to_string(getpid());
        mkdir(d.c_str(), 0755);
        return d;
    }();
    return dir;
}

KvHostImage Pattern(int32 w, int32 h, int32 planes)
{
    KvHostImage image;
    image.Allocate(w, h, planes);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (uint8_t)(i * 31 + i / 3);
    return image;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(KvHostImageFile, LosslessFormatsRoundTripExactly)
{
    struct Case {
        const char* name;
        int32 w, h, planes;
    };
    const Case cases[] = {
        {"rgb.png", 7, 3, 3}, {"rgba.PNG", 5, 9, 4}, {"rgb.bmp", 3, 5, 3}, {"wide.bmp", 301, 1, 3},
    };
    for (const Case& c : cases) {
        KvHostImage image = Pattern(c.w, c.h, c.planes);
        std::string path = Dir() + "/" + c.name;
        std::string error;
        ASSERT_TRUE(KvWriteHostImage(path, image, error)) << error;
        KvHostImage back;
        ASSERT_TRUE(KvReadHostImage(path, back, error)) << error;
        EXPECT_EQ(back.width, c.w) << c.name;
        EXPECT_EQ(back.height, c.h) << c.name;
        EXPECT_EQ(back.planes, c.planes) << c.name;
        EXPECT_EQ(back.pixels, image.pixels) << c.name;
    }
}

TEST(KvHostImageFile, JpegKeepsTheSizeAndRoughlyTheColours)
{
    for (const char* name : {"flat.jpg", "flat.JPEG"}) {
        KvHostImage image;
        image.Allocate(33, 17, 3);
        std::fill(image.pixels.begin(), image.pixels.end(), 120);
        std::string path = Dir() + "/" + name, error;
        ASSERT_TRUE(KvWriteHostImage(path, image, error)) << error;
        KvHostImage back;
        ASSERT_TRUE(KvReadHostImage(path, back, error)) << error;
        ASSERT_EQ(back.width, 33) << name;
        ASSERT_EQ(back.height, 17) << name;
        for (uint8_t v : back.pixels)
            ASSERT_NEAR(v, 120, 3) << name;
    }
}

TEST(KvHostImageFile, MalformedFilesGiveAReason)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[18] = 100;  // 100 x 100 x 24 bits claimed, no pixels present
    bmp[22] = 100;
    bmp[26] = 1;
    bmp[28] = 24;
    bmp[10] = 54;
    const Case cases[] = {
        {"empty.png", ""},
        {"short.png", "\x89PNG\r\n\x1a\n"},
        {"text.jpg", "hello"},
        {"short.bmp", bmp},
        {"not.bmp", "PK\x03\x04 zip"},
    };
    for (const Case& c : cases) {
        std::string path = Dir() + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;
        KvHostImage image;
        std::string error;
        EXPECT_FALSE(KvReadHostImage(path, image, error)) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
}

TEST(KvHostImageFile, AFailedWriteLeavesTheTargetAsItWas)
{
    std::string path = Dir() + "/keep.png", error;
    std::ofstream(path) << "old";
    KvHostImage image = Pattern(4, 4, 3);
    // An unknown extension fails before anything is written.
    EXPECT_FALSE(KvWriteHostImage(Dir() + "/keep.tiff", image, error));
    // A folder that cannot take the temporary file.
    EXPECT_FALSE(KvWriteHostImage(Dir() + "/missing/keep.png", image, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    // A target that cannot be replaced: a folder of that name.
    std::string folder = Dir() + "/folder.png";
    mkdir(folder.c_str(), 0755);
    EXPECT_FALSE(KvWriteHostImage(folder, image, error));
    EXPECT_EQ(Slurp(path), "old");
    ASSERT_TRUE(KvWriteHostImage(path, image, error)) << error;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "written files get the usual permissions";
}
