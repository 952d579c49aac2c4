#include "host/KvHostImageFile.h"
#include "KvHostTestFiles.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvWorkers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string Dir() { return KvHostTestFolder("kvhostfiles"); }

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

void Put32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += (char)(v >> shift);
}

std::string Chunk(const char* type, const std::string& data)
{
    std::string out;
    Put32(out, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, (uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
    return out;
}

// A PNG of the given header whose rows are `rowBytes` zero bytes each (after the filter byte),
// with `extra` chunks before the image data.
std::string Png(uint32_t w, uint32_t h, int depth, int colourType, size_t rowBytes,
                const std::string& extra = std::string())
{
    std::string ihdr;
    Put32(ihdr, w);
    Put32(ihdr, h);
    ihdr += (char)depth;
    ihdr += (char)colourType;
    ihdr += std::string(3, '\0');
    std::string raw((rowBytes + 1) * h, '\0');
    uLongf packed = compressBound((uLong)raw.size());
    std::string idat(packed, '\0');
    compress2((Bytef*)idat.data(), &packed, (const Bytef*)raw.data(), (uLong)raw.size(), 1);
    idat.resize(packed);
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", idat) + Chunk("IEND", "");
}

void Save(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadError(const std::string& path)
{
    KvHostImage image;
    std::string error;
    EXPECT_FALSE(KvReadHostImage(path, image, error)) << path;
    return error;
}

std::string SmallJpeg()
{
    KvHostImage image = Pattern(64, 48, 3);
    std::string path = Dir() + "/small.jpg", error;
    EXPECT_TRUE(KvWriteHostImage(path, image, error)) << error;
    return Slurp(path);
}

}  // namespace

TEST(KvHostImageFile, LosslessFormatsRoundTripExactly)
{
    struct Case {
        const char* name;
        int32 w, h, planes;
    };
    // Rows of six pixels and more take the processor's wide steps, which stop short of the end.
    const Case cases[] = {
        {"rgb.png", 7, 3, 3},  {"rgba.PNG", 5, 9, 4}, {"rgb.bmp", 3, 5, 3},    {"wide.bmp", 301, 1, 3},
        {"six.bmp", 6, 2, 3}, {"eleven.png", 11, 2, 3}, {"rgba.bmp", 13, 3, 4},
    };
    for (KvCpuWide level : kCpuWideLevels) {
        KvCpuWideScope scope(level);
        for (const Case& c : cases) {
            KvHostImage image = Pattern(c.w, c.h, c.planes);
            std::string path = Dir() + "/" + c.name;
            std::string error;
            ASSERT_TRUE(KvWriteHostImage(path, image, error)) << error;
            KvHostImage back;
            ASSERT_TRUE(KvReadHostImage(path, back, error)) << error;
            EXPECT_EQ(back.width, c.w) << c.name;
            EXPECT_EQ(back.height, c.h) << c.name;
            // A BMP keeps no transparency: its three planes are the image's colours.
            const int32 planes = c.planes == 4 && KvHostImageExtension(path) == ".bmp" ? 3 : c.planes;
            ASSERT_EQ(back.planes, planes) << c.name;
            for (size_t i = 0; i < back.pixels.size(); ++i)
                ASSERT_EQ(back.pixels[i], image.pixels[i / planes * c.planes + i % planes])
                    << c.name << " at level " << level << ", byte " << i;
        }
    }
}

namespace {

// Whether the folder's file system gives files without a name, which writing while the filter
// runs needs.
bool GivesFilesWithoutNames(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Whether the file holds room past its end (blocks beyond those its bytes need).
bool HoldsRoomPastItsEnd(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    const long long block = st.st_blksize > 0 ? st.st_blksize : 4096;
    return (long long)st.st_blocks * 512 > (st.st_size + block - 1) / block * block;
}

}  // namespace

// Rows told of as the filter host tells them, while the writing thread may have others in hand:
// the file has the bytes of the whole image written after the run, whether or not its room was
// reserved before (from the size of the picture as read, or of the picture before its turn), and
// no room past its end.
TEST(KvHostEarlyOutput, RowsWrittenWhileTheFilterRunsGiveTheFileWrittenAfterIt)
{
    if (KvWorkerCount() <= 1 || !GivesFilesWithoutNames(Dir()))
        GTEST_SKIP() << "one worker, or no files without a name: the output is written after the run";
    struct Step {
        int32 top, bottom;
    };
    struct Case {
        const char* name;
        int32 w, h, planes;
        bool metadata;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"bands in order", 37, 300, 3, false, {{0, 128}, {128, 256}, {256, 300}}},
        {"bands changed again after they were written", 61, 300, 3, false,
         {{100, 200}, {0, 50}, {150, 260}, {0, 10}, {40, 300}, {120, 130}}},
        {"a selection: most rows never change", 20, 200, 3, false, {{40, 60}}},
        {"four planes, a profile and a resolution", 17, 90, 4, true, {{0, 45}, {45, 90}, {10, 20}}},
        {"one row", 9, 1, 3, false, {{0, 1}}},
        // Turned, its rows would take a third more: none of that is reserved.
        {"one long row", 4001, 1, 3, false, {{0, 1}}},
    };
    enum class Reserved { No, AsRead, Turned };
    for (const Reserved reserved : {Reserved::No, Reserved::AsRead, Reserved::Turned})
    for (const Case& c : cases) {
        KvHostImage image = Pattern(c.w, c.h, c.planes);
        KvImageMetadata meta;
        if (c.metadata) {
            meta.icc.assign(300, 7);
            meta.resolution.unit = KvImageResolution::Unit::Metre;
            meta.resolution.x = meta.resolution.y = 2835;
        }
        const std::string early = Dir() + "/early.bmp", after = Dir() + "/after.bmp";
        std::string error;
        std::vector<std::string> earlyNotes, afterNotes;
        {
            KvHostEarlyOutput output;
            if (reserved == Reserved::AsRead)
                output.Reserve(early, c.w, c.h);
            else if (reserved == Reserved::Turned)
                output.Reserve(early, c.h, c.w);
            ASSERT_TRUE(output.Begin(early, image, &meta)) << c.name;
            for (size_t k = 0; k < c.steps.size(); ++k) {
                const Step& step = c.steps[k];
                output.RowsChanging(step.top, step.bottom);
                for (int32 y = step.top; y < step.bottom; ++y)
                    for (size_t i = 0; i < image.RowBytes(); ++i)
                        image.Row(y)[i] = (uint8_t)(image.Row(y)[i] * 7 + k + 1);
                output.RowsChanged(step.top, step.bottom);
                // The rows of every step but the last are in the file before the next changes
                // them; the last step's may not be when the file is finished.
                if (k + 1 < c.steps.size())
                    output.WaitForWritesForTesting();
            }
            ASSERT_TRUE(output.Finish(error, &earlyNotes)) << c.name << ": " << error;
        }
        ASSERT_TRUE(KvWriteHostImage(after, image, error, &meta, &afterNotes)) << error;
        EXPECT_EQ(Slurp(early), Slurp(after)) << c.name << ", reserved " << (int)reserved;
        EXPECT_FALSE(HoldsRoomPastItsEnd(early)) << c.name << ", reserved " << (int)reserved;
        // The same notes, each naming its own file: the transparency left out among them.
        ASSERT_EQ(earlyNotes.size(), afterNotes.size()) << c.name;
        for (size_t i = 0; i < earlyNotes.size(); ++i)
            EXPECT_EQ(earlyNotes[i].substr(early.size()), afterNotes[i].substr(after.size())) << c.name;
        EXPECT_EQ(earlyNotes.size(), c.planes == 4 ? 1u : 0u) << c.name;
    }
}

// Only a BMP is written while the filter runs, and only into a file without a name; a file
// begun and not finished leaves nothing, and one whose writes fail says why.
TEST(KvHostEarlyOutput, OtherOutputsWaitAndAnUnfinishedOrFailedFileLeavesTheTargetAsItWas)
{
    if (KvWorkerCount() <= 1 || !GivesFilesWithoutNames(Dir()))
        GTEST_SKIP() << "one worker, or no files without a name: the output is written after the run";
    KvHostImage image = Pattern(50, 400, 3);
    {
        KvHostEarlyOutput output;
        EXPECT_FALSE(output.Begin(Dir() + "/later.png", image, nullptr));
        KvHostUseNamedTempFilesForTesting(true);
        EXPECT_FALSE(output.Begin(Dir() + "/later.bmp", image, nullptr));
        KvHostUseNamedTempFilesForTesting(false);
    }
    const std::string folder = Dir() + "/unfinished";
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/out.bmp";
    std::ofstream(path) << "old";
    {
        KvHostEarlyOutput output;
        ASSERT_TRUE(output.Begin(path, image, nullptr));
        output.RowsChanging(0, 400);
        output.RowsChanged(0, 400);
    }
    EXPECT_EQ(Slurp(path), "old");
    // Room reserved for a file never begun, or begun under another name, leaves nothing either.
    {
        KvHostEarlyOutput output;
        output.Reserve(path, 50, 400);
    }
    {
        KvHostEarlyOutput output;
        output.Reserve(path, 50, 400);
        ASSERT_TRUE(output.Begin(folder + "/other.bmp", image, nullptr));
    }
    EXPECT_EQ(Slurp(path), "old");
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder))
        files += e.path().filename() != "out.bmp";
    EXPECT_EQ(files, 0u) << "an unfinished file left something in the folder";

    // Room for the header and a third of the rows: the writes past it fail with EFBIG, whichever
    // thread meets them.
    void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit limit = was;
    limit.rlim_cur = 54 + 150 * 133;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    bool finished;
    {
        KvHostEarlyOutput output;
        const bool begun = output.Begin(path, image, nullptr);
        output.RowsChanging(0, 200);
        output.RowsChanged(0, 200);
        finished = begun && output.Finish(error);
        EXPECT_TRUE(begun);
    }
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, old);
    EXPECT_FALSE(finished);
    EXPECT_EQ(error, path + ": cannot write: " + strerror(EFBIG));
    EXPECT_EQ(Slurp(path), "old");
}

// A transparency plane that BMP and JPEG cannot keep is told of where any pixel is not opaque:
// those files show the colours it hid.
TEST(KvHostImageFile, TransparencyAFileCannotKeepIsTold)
{
    struct Case {
        const char* name;
        int32 planes;
        int32 seeThrough;  // the pixel made less than opaque, or -1
        bool told;
    };
    const Case cases[] = {
        {"clear.bmp", 4, 37, true},  {"clear.jpg", 4, 0, true},  {"clear.png", 4, 37, false},
        {"opaque.bmp", 4, -1, false}, {"opaque.jpg", 4, -1, false}, {"rgb.jpg", 3, -1, false},
    };
    for (const Case& c : cases) {
        KvHostImage image = Pattern(11, 7, c.planes);
        if (c.planes == 4)
            for (size_t i = 3; i < image.pixels.size(); i += 4)
                image.pixels[i] = 255;
        if (c.seeThrough >= 0)
            image.pixels[(size_t)c.seeThrough * 4 + 3] = 254;
        const std::string path = Dir() + "/" + c.name;
        std::string error;
        std::vector<std::string> notes;
        ASSERT_TRUE(KvWriteHostImage(path, image, error, nullptr, &notes)) << error;
        const std::string format = KvHostImageExtension(path) == ".bmp" ? "BMP" : "JPEG";
        const std::vector<std::string> want = {path + ": a " + format +
                                               " file has no place for the transparency; every pixel was written opaque"};
        EXPECT_EQ(notes, c.told ? want : std::vector<std::string>()) << c.name;
    }
}

TEST(KvHostImageFile, JpegKeepsTheSizeAndRoughlyTheColours)
{
    for (const char* name : {"flat.jpg", "flat.JPEG", "flat.jpe", "flat.JPE"}) {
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

// The BMP suite's 5-5-5 and 5-6-5 files against the colours its reference renderings show: white
// is 255, not the 248 of a plain shift.
TEST(KvHostImageFile, SixteenBitBmpChannelsReadAtFullRange)
{
    for (const char* name : {"rgb16.bmp", "rgb16-565.bmp"}) {
        std::string path = std::string(KV_TESTDATA_DIR) + "/bmpsuite/g/" + name, error;
        KvHostImage image;
        ASSERT_TRUE(KvReadHostImage(path, image, error)) << error;
        uint8_t lo = 255, hi = 0;
        for (uint8_t v : image.pixels) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(hi, 255) << name;
        EXPECT_EQ(lo, 0) << name;
        // Every level of a 5-5-5 channel maps to (v << 3) | (v >> 2).
        if (std::string(name) == "rgb16.bmp") {
            for (uint8_t v : image.pixels)
                ASSERT_EQ(v, (uint8_t)(((v >> 3) << 3) | (v >> 5))) << (int)v;
        }
    }
}

// A BMP's alpha channel reaches the transparency plane, which PNG output keeps: the suite's
// 32-bit file with an alpha mask comes out transparent where its rendering is, a file without one
// opaque.
TEST(KvHostImageFile, ABmpsAlphaChannelIsItsTransparency)
{
    const std::string suite = std::string(KV_TESTDATA_DIR) + "/bmpsuite/";
    std::string error;
    KvHostImage image;
    ASSERT_TRUE(KvReadHostImage(suite + "q/rgba32-1.bmp", image, error)) << error;
    ASSERT_EQ(image.planes, 4);
    size_t clear = 0, opaque = 0;
    for (int32 y = 0; y < image.height; ++y)
        for (int32 x = 0; x < image.width; ++x) {
            const uint8_t a = image.Row(y)[x * 4 + 3];
            clear += a == 0;
            opaque += a == 255;
        }
    EXPECT_GT(clear, 0u);
    EXPECT_GT(opaque, 0u);
    ASSERT_TRUE(KvReadHostImage(suite + "q/rgb32fakealpha.bmp", image, error)) << error;
    EXPECT_EQ(image.planes, 3);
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
    chmod(path.c_str(), 0644);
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
    // Written files get the usual permissions, not the temporary file's own: a replaced file
    // keeps its mode, a new one has what the user's umask leaves of 0666.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const std::string fresh = Dir() + "/fresh.png";
    unlink(fresh.c_str());
    ASSERT_TRUE(KvWriteHostImage(fresh, image, error)) << error;
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST(KvHostImageFile, EachRefusalNamesItsOwnReason)
{
    alarm(60);  // a read that waits on a pipe would otherwise hang the run
    std::string jpeg = SmallJpeg();
    std::string hugeJpeg = jpeg;
    size_t sof = hugeJpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    hugeJpeg[sof + 5] = hugeJpeg[sof + 7] = (char)0xFF;  // 65500 x 65500
    hugeJpeg[sof + 6] = hugeJpeg[sof + 8] = (char)0xDC;
    std::string bmp, error;
    ASSERT_TRUE(KvWriteHostImage(Dir() + "/whole.bmp", Pattern(20, 20, 3), error)) << error;
    bmp = Slurp(Dir() + "/whole.bmp");
    std::string hugeBmp(54, '\0');
    hugeBmp[0] = 'B', hugeBmp[1] = 'M', hugeBmp[10] = 54, hugeBmp[14] = 40, hugeBmp[26] = 1, hugeBmp[28] = 24;
    hugeBmp[18] = hugeBmp[22] = (char)0xA0, hugeBmp[19] = hugeBmp[23] = (char)0x86, hugeBmp[20] = hugeBmp[24] = 1;  // 100000
    std::string rgb = Png(16, 16, 8, 2, 48);
    std::string png16 = Png(40, 40, 16, 6, 320);
    mkdir((Dir() + "/folder.png").c_str(), 0755);
    mkfifo((Dir() + "/pipe.png").c_str(), 0644);
    unlink((Dir() + "/zero.jpg").c_str());
    ASSERT_EQ(0, symlink("/dev/zero", (Dir() + "/zero.jpg").c_str()));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.png", "", "empty file"},
        {"folder.png", "-", "is a folder, not an image file"},
        {"pipe.png", "-", "is a named pipe, not an image file"},
        {"zero.jpg", "-", "is a device, not an image file"},
        {"text.png", "hello there", "not a PNG file"},
        {"text.jpg", "\xFF\xD9 hello", "not a JPEG file"},
        {"text.bmp", "hello there", "not a BMP file"},
        {"cut.png", png16.substr(0, png16.size() - 20), "truncated PNG file"},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), "truncated JPEG file"},
        {"cut.bmp", bmp.substr(0, bmp.size() - 10), "truncated BMP file"},
        {"header.bmp", bmp.substr(0, 30), "truncated BMP file"},
        {"wide.png", Png(0x7FFFFFFF, 1, 8, 0, 0), "too large: 2147483647 x 1 (at most 32767 pixels a side)"},
        {"bytes.png", Png(30000, 30000, 8, 6, 0), "too large: 30000 x 30000 (more than 2 GiB of pixels)"},
        {"tall.png", Png(1, 40000, 8, 0, 1), "too large: 1 x 40000 (at most 32767 pixels a side)"},
        {"huge.jpg", hugeJpeg, "too large: 65500 x 65500"},
        {"huge.bmp", hugeBmp, "too large: 100000 x 100000"},
        {"depth.png", Png(4, 4, 3, 0, 2), "malformed PNG header: Invalid IHDR data"},
        {"crc.png", rgb.substr(0, 29) + "\x01" + rgb.substr(30), "malformed PNG header: IHDR: CRC error"},
        {"data.png", rgb.substr(0, rgb.size() - 20) + "\x01" + rgb.substr(rgb.size() - 19), "corrupt PNG data"},
    };
    for (const Case& c : cases) {
        std::string path = Dir() + "/" + c.name;
        if (c.bytes != "-")
            Save(path, c.bytes);
        std::string error = ReadError(path);
        EXPECT_EQ(0u, error.rfind(path + ": " + c.reason, 0)) << error;
    }
    alarm(0);
}

TEST(KvHostImageFile, ImagesPastTheReadersDefaultLimitAreRead)
{
    // 10000 x 10000 with a transparent palette entry: 400 MB of pixels once expanded.
    std::string path = Dir() + "/large.png";
    Save(path, Png(10000, 10000, 1, 3, 1250, Chunk("PLTE", std::string("\0\0\0\xFF\xFF\xFF", 6)) +
                                                 Chunk("tRNS", std::string("\0\xFF", 2))));
    KvHostImage image;
    std::string error;
    ASSERT_TRUE(KvReadHostImage(path, image, error)) << error;
    EXPECT_EQ(10000, image.width);
    EXPECT_EQ(10000, image.height);
    EXPECT_EQ(4, image.planes);
    EXPECT_EQ(0, image.Row(9999)[4 * 9999 + 3]);
    unlink(path.c_str());
}

TEST(KvHostImageFile, NoMoreIsReadThanTheImageNeeds)
{
    // Sparse files of 4 GiB: a small image followed by zeros, and a JPEG whose header never ends.
    auto sparse = [](const std::string& path, const std::string& head) {
        Save(path, head);
        ASSERT_EQ(0, truncate(path.c_str(), off_t(4) << 30));
    };
    std::string small = Dir() + "/small.bmp", error;
    ASSERT_TRUE(KvWriteHostImage(small, Pattern(5, 3, 3), error)) << error;
    std::string bmp = Slurp(small);
    sparse(Dir() + "/sparse.bmp", bmp);
    sparse(Dir() + "/sparse.png", Png(16, 16, 8, 2, 48));
    sparse(Dir() + "/sparse.jpg", SmallJpeg().substr(0, 20));
    sparse(Dir() + "/padded.jpg", SmallJpeg());
    // The bytes this process has read so far, as the system counts them (-1 where it does not).
    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return -1LL;
    };
    const long long readBefore = bytesRead();
    auto start = std::chrono::steady_clock::now();
    KvHostImage image;
    EXPECT_TRUE(KvReadHostImage(Dir() + "/sparse.bmp", image, error)) << error;
    EXPECT_EQ(Pattern(5, 3, 3).pixels, image.pixels);
    EXPECT_TRUE(KvReadHostImage(Dir() + "/sparse.png", image, error)) << error;
    EXPECT_EQ(Dir() + "/sparse.jpg: truncated JPEG file", ReadError(Dir() + "/sparse.jpg"));
    EXPECT_TRUE(KvReadHostImage(Dir() + "/padded.jpg", image, error)) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    if (readBefore >= 0) {
        EXPECT_LT(bytesRead() - readBefore, 64LL << 20) << "of the four files' 16 GiB";
    }
    for (const char* name : {"/sparse.bmp", "/sparse.png", "/sparse.jpg", "/padded.jpg"})
        unlink((Dir() + name).c_str());
}

TEST(KvHostImageFile, AJpegCutAnywhereIsRefused)
{
    std::string jpeg = SmallJpeg();
    std::string path = Dir() + "/prefix.jpg";
    for (size_t size = 1; size < jpeg.size(); size += 7) {
        Save(path, jpeg.substr(0, size));
        std::string error = ReadError(path);
        EXPECT_EQ(path + ": truncated JPEG file", error) << size << " of " << jpeg.size();
    }
    Save(path, jpeg);
    KvHostImage image;
    std::string error;
    EXPECT_TRUE(KvReadHostImage(path, image, error)) << error;
}

TEST(KvHostImageFile, AReplacedFileKeepsItsModeAndALinkKeepsPointingAtIt)
{
    KvHostImage image = Pattern(6, 4, 3);
    std::string target = Dir() + "/target.png", link = Dir() + "/link.png", error;
    Save(target, "old");
    chmod(target.c_str(), 0640);
    // Root replacing another user's file gives it back to that user, as writing in place would.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(target.c_str(), 65534, 65534));
    }
    unlink(link.c_str());
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    ASSERT_TRUE(KvWriteHostImage(link, image, error)) << error;
    struct stat st;
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself was replaced";
    ASSERT_EQ(0, stat(target.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    if (root) {
        EXPECT_EQ(65534u, st.st_uid);
    }
    KvHostImage back;
    ASSERT_TRUE(KvReadHostImage(target, back, error)) << error;
    EXPECT_EQ(image.pixels, back.pixels);

    std::string dangling = Dir() + "/dangling.png";
    unlink(dangling.c_str());
    ASSERT_EQ(0, symlink((Dir() + "/nowhere/x.png").c_str(), dangling.c_str()));
    EXPECT_FALSE(KvWriteHostImage(dangling, image, error));
    EXPECT_EQ(error, dangling + ": not writing through a symbolic link whose target is missing");
    // A loop of links leads nowhere, and is said to be one.
    std::string loop = Dir() + "/loop.png", back2 = Dir() + "/loop-back.png";
    unlink(loop.c_str());
    unlink(back2.c_str());
    ASSERT_EQ(0, symlink(back2.c_str(), loop.c_str()));
    ASSERT_EQ(0, symlink(loop.c_str(), back2.c_str()));
    EXPECT_FALSE(KvWriteHostImage(loop, image, error));
    EXPECT_EQ(error, loop + ": not writing through a loop of symbolic links");
}

TEST(KvHostImageFile, OutputChecksRefuseInputsFoldersAndWhatTheUserCannotWrite)
{
    std::string in = Dir() + "/check-in.png", mask = Dir() + "/check-mask.png", error;
    Save(in, "i");
    Save(mask, "m");
    std::string hard = Dir() + "/check-hard.png", soft = Dir() + "/check-soft.png";
    unlink(hard.c_str());
    unlink(soft.c_str());
    ASSERT_EQ(0, link(mask.c_str(), hard.c_str()));
    ASSERT_EQ(0, symlink(in.c_str(), soft.c_str()));
    const std::vector<KvHostInputName> inputs = {{in, "INPUT"}, {mask, "--mask"}};
    struct Case {
        std::string output;
        const char* error;
    };
    const Case cases[] = {
        {mask, "OUTPUT must not be the --mask file"},
        {hard, "OUTPUT must not be the --mask file"},
        {soft, "OUTPUT must not be the INPUT file"},
        {Dir() + "/folder.png", "is a folder"},
        {Dir() + "/pipe.png", "is not a regular file"},
        {Dir() + "/x.gif", "unknown image type"},
    };
    mkdir((Dir() + "/folder.png").c_str(), 0755);
    mkfifo((Dir() + "/pipe.png").c_str(), 0644);
    for (const Case& c : cases) {
        EXPECT_FALSE(KvCheckHostOutput(c.output, inputs, error)) << c.output;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_TRUE(KvCheckHostOutput(Dir() + "/new.png", inputs, error)) << error;

    // A read-only file, checked by a user who is not its owner (root may write anything), in a
    // folder that user may enter whatever the umask made it.
    std::string readOnly = Dir() + "/read-only.png";
    Save(readOnly, "r");
    chmod(readOnly.c_str(), 0444);
    chmod(Dir().c_str(), 0755);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        std::string why;
        _exit(!KvCheckHostOutput(readOnly, inputs, why) && why == readOnly + ": cannot write: Permission denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Another user's file that anyone may write, in a sticky folder anyone may write in, cannot
    // be renamed over by that user: refused before any work, not after the filter drew.
    if (geteuid() != 0)
        return;
    const std::string sticky = Dir() + "/sticky", shared = sticky + "/shared.png";
    mkdir(sticky.c_str(), 0777);
    chmod(sticky.c_str(), 01777);
    Save(shared, "s");
    chmod(shared.c_str(), 0666);
    child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        std::string why;
        const bool refused = !KvCheckHostOutput(shared, inputs, why) &&
                             why == shared + ": cannot replace another user's file in " + sticky +
                                        ", whose sticky bit lets only the file's owner do so";
        _exit(refused && KvCheckHostOutput(sticky + "/new.png", inputs, why) ? 0 : 1);
    }
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(KvCheckHostOutput(shared, inputs, error)) << "the superuser may: " << error;
}

TEST(KvHostImageFile, ATerminatedWriteLeavesNoTemporaryFile)
{
    // Files without a name vanish by themselves; a named one must be removed by the handlers.
    std::string folder = Dir() + "/terminated";
    mkdir(folder.c_str(), 0755);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        pid_t child = fork();
        if (child == 0) {
            alarm(60);
            KvHostUseNamedTempFilesForTesting(true);
            KvHostImage image = Pattern(4000, 4000, 3);
            std::string error;
            for (;;)
                KvWriteHostImage(folder + "/out.png", image, error);
        }
        bool seen = false;
        for (int i = 0; i < 2000 && !seen; ++i) {
            for (auto& e : std::filesystem::directory_iterator(folder))
                seen = seen || e.path().filename().string().rfind(".lumvero-", 0) == 0;
            if (!seen)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(seen) << "the writer never made its temporary file";
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        for (auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_NE(0u, e.path().filename().string().rfind(".lumvero-", 0)) << e.path() << " after signal " << sig;
    }
}
