#include "KvImage/KvJpegSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvJpegDecoder.h"
#include "KvImage/KvJpegEncoder.h"
#include "KvPngTestFiles.h"

namespace {

// Points $TMPDIR at a folder for the test's duration.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& path) {
        const char* old = getenv("TMPDIR");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScopedTempDir() {
        if (m_had)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool m_had = false;
    std::string m_old;
};

bool IsEmptyFolder(const std::string& path) {
    return std::filesystem::is_empty(path);
}

// Full-image coefficient buffers of a progressive 1100 x 1100 image exceed the 1,000,000-byte
// budget, so the codec must page through backing-store files.
void MakeLargeImage(KvDIBBuffer& dib) {
    dib.Create(1100, 1100, 24, nullptr);
    for (LONG y = 0; y < 1100; ++y) {
        BYTE* p = dib.GetImageRow(y);
        for (LONG x = 0; x < 1100; ++x, p += 3) p[0] = BYTE(x), p[1] = BYTE(y), p[2] = BYTE(x ^ y);
    }
}

class KvJpegSystemTest : public ::testing::Test {
protected:
    // The large image encoded progressive (paging through the temporary folder of the moment):
    // the file's bytes, empty where it could not be written.
    std::vector<unsigned char> LargeProgressiveFile() {
        KvDIBBuffer image;
        MakeLargeImage(image);
        KvJpegEncoder encoder;
        encoder.SetProgressive(1);
        const std::string path = m_output.File("large.jpg");
        if (!encoder.Encode(&image, 85, path.c_str())) return {};
        return kvtest::ReadBytes(path);
    }

    kvtest::TempFolder m_output;
    kvtest::TempFolder m_temp;
};

TEST_F(KvJpegSystemTest, CodecUsesOurMemoryLayerAndBudget) {
    KvDIBBuffer small;
    small.Create(8, 8, 24, nullptr);
    const long before = KvJpegGetMemoryStats().memInitCalls;
    KvJpegEncoder encoder;
    ASSERT_TRUE(encoder.Encode(&small, 85, m_output.File("small.jpg").c_str()));
    EXPECT_GT(KvJpegGetMemoryStats().memInitCalls, before)
        << "the codec's own default memory layer was linked in place of ours";
}

TEST_F(KvJpegSystemTest, LargeProgressiveImagesPageThroughTemporaryFilesThatAreRemoved) {
    ScopedTempDir tmp(m_temp.Path());
    KvDIBBuffer image;
    MakeLargeImage(image);
    const std::string path = m_output.File("large.jpg");

    KvJpegMemoryStats start = KvJpegGetMemoryStats();
    KvJpegEncoder encoder;
    encoder.SetProgressive(1);
    ASSERT_TRUE(encoder.Encode(&image, 85, path.c_str()));
    KvJpegMemoryStats encoded = KvJpegGetMemoryStats();
    EXPECT_GT(encoded.backingStoresOpened, start.backingStoresOpened);
    EXPECT_EQ(encoded.backingStoresOpen, 0);
    EXPECT_TRUE(IsEmptyFolder(m_temp.Path())) << "temporary files are removed on close";

    std::vector<unsigned char> file = kvtest::ReadBytes(path);
    KvDIBBuffer back;
    ASSERT_TRUE(KvJpegDecoder().Decode(file.data(), DWORD(file.size()), &back));
    KvJpegMemoryStats decoded = KvJpegGetMemoryStats();
    EXPECT_GT(decoded.backingStoresOpened, encoded.backingStoresOpened);
    EXPECT_EQ(decoded.backingStoresOpen, 0);
    EXPECT_TRUE(IsEmptyFolder(m_temp.Path()));
    // Paging must not corrupt the picture: a smooth area comes back close to the source.
    COLORREF c = back.GetPixel(500, 700);
    EXPECT_NEAR(GetBValue(c), 500 % 256, 12);
    EXPECT_NEAR(GetGValue(c), 700 % 256, 12);
}

// The temporary files' folder may lie at any depth: the record's 64-byte name field holds no path.
TEST_F(KvJpegSystemTest, ATemporaryFolderOfAnyLengthIsUsed) {
    const std::string deep = m_temp.File(std::string(70, 'd')) + "/" + std::string(200, 'e');
    std::filesystem::create_directories(deep);
    ScopedTempDir tmp(deep);
    std::vector<unsigned char> file = LargeProgressiveFile();
    ASSERT_FALSE(file.empty());
    KvDIBBuffer back;
    KvJpegDecoder decoder;
    EXPECT_TRUE(decoder.Decode(file.data(), DWORD(file.size()), &back)) << decoder.GetStatus().detail;
    EXPECT_EQ(KvJpegGetMemoryStats().backingStoresOpen, 0);
    EXPECT_TRUE(IsEmptyFolder(deep));
}

// A temporary folder that cannot take a file fails the read naming the folder and the reason, not
// as damaged data; work that fits the budget needs no temporary file.
TEST_F(KvJpegSystemTest, ATemporaryFolderThatCannotTakeAFileIsNamed) {
    std::vector<unsigned char> file = LargeProgressiveFile();
    ASSERT_FALSE(file.empty());

    const std::string missing = m_temp.File("missing");
    ScopedTempDir tmp(missing);
    KvDIBBuffer back;
    KvJpegDecoder decoder;
    EXPECT_FALSE(decoder.Decode(file.data(), DWORD(file.size()), &back));
    EXPECT_EQ(decoder.GetStatus().error, KvImageReadError::TemporaryFile);
    EXPECT_EQ(decoder.GetStatus().detail,
              "cannot make a temporary file in " + missing + " (TMPDIR): No such file or directory");
    EXPECT_EQ(KvJpegGetMemoryStats().backingStoresOpen, 0);

    KvDIBBuffer image;
    MakeLargeImage(image);
    KvJpegEncoder encoder;
    encoder.SetProgressive(0);
    EXPECT_TRUE(encoder.Encode(&image, 85, m_output.File("baseline.jpg").c_str()));
    file = kvtest::ReadBytes(m_output.File("baseline.jpg"));
    EXPECT_TRUE(decoder.Decode(file.data(), DWORD(file.size()), &back)) << decoder.GetStatus().detail;
}

}  // namespace
