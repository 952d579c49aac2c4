// The host program end to end: the real binary running the real modules on image files.
#include "host/KvHostImageFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Outcome {
    int status;
    std::string output;  // standard error and output together
};

Outcome RunHost(const std::string& arguments)
{
    std::string command = std::string(KV_HOST_PROGRAM) + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    Outcome o{-1, std::string()};
    if (!p)
        return o;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        o.output.append(buffer, n);
    int raw = pclose(p);
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return o;
}

std::string Plugin(const char* name)
{
    return std::string("--plugin ") + KV_BIN_DIR + "/" + name + ".8bf ";
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

KvHostImage Pattern(int32 w, int32 h, int32 planes)
{
    KvHostImage image;
    image.Allocate(w, h, planes);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (uint8_t)(i * 13 + i / 7);
    return image;
}

class KvHostProgram : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = testing::TempDir() + "/kvhost-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(m_dir.c_str(), 0755);
    }
    void TearDown() override { unsetenv("KV_TEST_FILTER"); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Write(const std::string& name, const KvHostImage& image)
    {
        std::string error;
        EXPECT_TRUE(KvWriteHostImage(Path(name), image, error)) << error;
        return Path(name);
    }
    KvHostImage Read(const std::string& path)
    {
        KvHostImage image;
        std::string error;
        EXPECT_TRUE(KvReadHostImage(path, image, error)) << error;
        return image;
    }

    std::string m_dir;
};

}  // namespace

TEST_F(KvHostProgram, RoundTripsImagesOfOddSizesExactly)
{
    struct Case {
        int32 w, h, planes;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {1, 1, 3, "a.png", "a-out.png"},
        {3, 5, 3, "b.png", "b-out.png"},
        {129, 257, 4, "c.png", "c-out.png"},
        {255, 131, 3, "d.bmp", "d-out.png"},
        {131, 3, 3, "e.png", "e-out.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        KvHostImage image = Pattern(c.w, c.h, c.planes);
        std::string in = Write(c.in, image);
        std::string before = Slurp(in);
        Outcome o = RunHost(Plugin("Lumvero") + in + " " + Path(c.out));
        ASSERT_EQ(o.status, 0) << o.output;
        KvHostImage result = Read(Path(c.out));
        EXPECT_EQ(result.width, c.w);
        EXPECT_EQ(result.height, c.h);
        EXPECT_EQ(result.planes, c.planes);
        EXPECT_EQ(result.pixels, image.pixels);
        EXPECT_EQ(Slurp(in), before);
    }
}

TEST_F(KvHostProgram, TheDefaultPluginLiesBesideTheProgram)
{
    std::string in = Write("in.png", Pattern(17, 9, 3));
    Outcome o = RunHost("--progress " + in + " " + Path("out.png"));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("1/1"), std::string::npos) << o.output;
    EXPECT_EQ(Read(Path("out.png")).pixels, Pattern(17, 9, 3).pixels);
}

TEST_F(KvHostProgram, SelectionAndMaskLimitTheFilter)
{
    KvHostImage image = Pattern(40, 30, 3);
    std::string in = Write("in.png", image);
    KvHostImage maskImage;
    maskImage.Allocate(40, 30, 3);
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 20; x < 40; ++x)
            memset(maskImage.Row(y) + x * 3, 255, 3);
    std::string mask = Write("mask.png", maskImage);

    Outcome o = RunHost(Plugin("KvTestInvert") + "--selection 2,3,10,7 " + in + " " + Path("sel.png"));
    ASSERT_EQ(o.status, 0) << o.output;
    KvHostImage sel = Read(Path("sel.png"));
    o = RunHost(Plugin("KvTestInvert") + "--mask " + mask + " " + in + " " + Path("mask-out.png"));
    ASSERT_EQ(o.status, 0) << o.output;
    KvHostImage masked = Read(Path("mask-out.png"));
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x) {
            uint8_t v = image.Row(y)[x * 3];
            bool inSelection = x >= 2 && x < 12 && y >= 3 && y < 10;
            ASSERT_EQ(sel.Row(y)[x * 3], inSelection ? 255 - v : v) << x << "," << y;
            ASSERT_EQ(masked.Row(y)[x * 3], x >= 20 ? 255 - v : v) << x << "," << y;
        }
}

TEST_F(KvHostProgram, CancelAndFailuresLeaveNoOutput)
{
    std::string in = Write("in.png", Pattern(300, 300, 3));
    std::string kept = Path("kept.png");
    std::ofstream(kept) << "previous contents";

    Outcome o = RunHost(Plugin("Lumvero") + "--cancel-after 2 " + in + " " + kept);
    EXPECT_EQ(o.status, 2) << o.output;
    EXPECT_NE(o.output.find("cancelled"), std::string::npos) << o.output;
    EXPECT_EQ(Slurp(kept), "previous contents");

    setenv("KV_TEST_FILTER", "text:The headline font is missing", 1);
    o = RunHost(Plugin("KvTestInvert") + in + " " + Path("fail.png"));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("The headline font is missing"), std::string::npos) << o.output;
    EXPECT_FALSE(Exists(Path("fail.png")));
    unsetenv("KV_TEST_FILTER");

    // No temporary file is left behind either.
    for (const char* name : {"kept.png", "in.png"})
        EXPECT_TRUE(Exists(Path(name)));
    std::string listing;
    FILE* p = popen(("ls -A " + m_dir).c_str(), "r");
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        listing.append(buffer, n);
    pclose(p);
    EXPECT_EQ(listing, "in.png\nkept.png\n");
}

TEST_F(KvHostProgram, BadRequestsFailWithAClearMessage)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    std::string smallMask = Write("small.png", Pattern(5, 5, 3));
    std::ofstream(Path("broken.png")) << "\x89PNG\r\n\x1a\n garbage";
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {Plugin("Missing") + in + " " + Path("o.png"), "cannot load the plug-in"},
        {Plugin("KvTestNoEntry") + in + " " + Path("o.png"), "no entry point"},
        {Plugin("KvTestNoPropertyList") + in + " " + Path("o.png"), "no property list"},
        {Plugin("Lumvero") + Path("broken.png") + " " + Path("o.png"), "malformed or unsupported PNG"},
        {Plugin("Lumvero") + Path("absent.png") + " " + Path("o.png"), "cannot open"},
        {Plugin("Lumvero") + in + " " + Path("o.gif"), "unknown image type"},
        {Plugin("Lumvero") + in + " " + Path("no/such/folder/o.png"), "cannot create"},
        {Plugin("Lumvero") + "--mask " + smallMask + " " + in + " " + Path("o.png"), "the mask is 5 x 5"},
        {Plugin("Lumvero") + "--selection 25,0,10,5 " + in + " " + Path("o.png"), "outside"},
        {Plugin("Lumvero") + "--selection 1,2,0,5 " + in + " " + Path("o.png"), "--selection wants"},
        {Plugin("Lumvero") + "--cancel-after -3 " + in + " " + Path("o.png"), "--cancel-after wants"},
        {Plugin("Lumvero") + in + " " + in, "must not be the INPUT"},
        {Plugin("Lumvero") + in, "expected INPUT and OUTPUT"},
        {"--bogus " + in + " " + Path("o.png"), "unknown option"},
    };
    for (const Case& c : cases) {
        Outcome o = RunHost(c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.arguments << "\n" << o.output;
    }
    EXPECT_FALSE(Exists(Path("o.png")));
    EXPECT_EQ(Read(in).pixels, Pattern(30, 20, 3).pixels);
}

TEST_F(KvHostProgram, HelpDocumentsEveryOption)
{
    Outcome o = RunHost("--help");
    EXPECT_EQ(o.status, 0);
    for (const char* option : {"--plugin", "--selection", "--mask", "--progress", "--cancel-after", "--help"})
        EXPECT_NE(o.output.find(option), std::string::npos) << option;
}
