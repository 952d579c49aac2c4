// The host program end to end: the real binary running the real modules on image files.
#include "host/KvHostImageFile.h"
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvJpegEncoder.h"
#include "host/KvHostProgram.h"
#include "host/KvHostSettings.h"
#include "host/KvPluginModule.h"
#include "KvHostRunSupport.h"
#include "KvHostTestFiles.h"
#include "KvHostedFilterSupport.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "platform/win32/tests/KvWinTestEnv.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace {

using Outcome = KvHostOutcome;

// Runs a shell command line, standard error with the output.
Outcome RunCommand(const std::string& commandLine) { return KvRunHostCommand(commandLine); }

Outcome RunHost(const std::string& arguments)
{
    return RunCommand(KvShellWord(KV_HOST_PROGRAM) + " " + arguments);
}

std::string Plugin(const char* name)
{
    return "--plugin " + KvShellWord(std::string(KV_BIN_DIR) + "/" + name + ".8bf") + " ";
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
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(m_dir);
        std::filesystem::remove_all(Registry());
        mkdir(m_dir.c_str(), 0755);
        // Each test's runs keep their settings in a registry of their own, beside its folder.
        m_env.Set("KV_REGISTRY_DIR", Registry());
    }
    void TearDown() override
    {
        unsetenv("KV_TEST_FILTER");
        // A failed test's folder stays for a look at what it wrote.
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
            std::filesystem::remove_all(Registry(), ignored);
        }
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Registry() const { return m_dir + ".registry"; }
    std::string Write(const std::string& name, const KvHostImage& image) { return KvTestWriteImage(Path(name), image); }
    KvHostImage Read(const std::string& path) { return KvTestReadImage(path); }

    // The folder's names, sorted, one a line.
    std::string Listing() const
    {
        std::string listing;
        FILE* p = popen(("ls -A " + KvShellWord(m_dir)).c_str(), "r");
        char buffer[1024];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            listing.append(buffer, n);
        pclose(p);
        return listing;
    }

    KvWinTestEnv m_env;
    std::string m_dir;
};

size_t Lines(const std::string& text)
{
    return (size_t)std::count(text.begin(), text.end(), '\n');
}

}  // namespace

TEST_F(KvHostProgram, RoundTripsImagesOfOddSizesExactly)
{
    setenv("KV_TEST_FILTER", "copy", 1);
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
        Outcome o = RunHost(Plugin("KvTestInvert") + KvShellWord(in) + " " + KvShellWord(Path(c.out)));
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
    Outcome o = RunHost("--progress " + KvShellWord(in) + " " + KvShellWord(Path("out.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("100%"), std::string::npos) << o.output;
    EXPECT_EQ(Read(Path("out.png")).width, 17);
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

    Outcome o = RunHost(Plugin("KvTestInvert") + "--selection 2,3,10,7 " + KvShellWord(in) + " " + KvShellWord(Path("sel.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    KvHostImage sel = Read(Path("sel.png"));
    o = RunHost(Plugin("KvTestInvert") + "--mask " + KvShellWord(mask) + " " + KvShellWord(in) + " " + KvShellWord(Path("mask-out.png")));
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

    Outcome o = RunHost(Plugin("Lumvero") + "--cancel-after 2 " + KvShellWord(in) + " " + KvShellWord(kept));
    EXPECT_EQ(o.status, 2) << o.output;
    EXPECT_NE(o.output.find("cancelled"), std::string::npos) << o.output;
    EXPECT_EQ(Slurp(kept), "previous contents");

    setenv("KV_TEST_FILTER", "text:The headline font is missing", 1);
    o = RunHost(Plugin("KvTestInvert") + KvShellWord(in) + " " + KvShellWord(Path("fail.png")));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("The headline font is missing"), std::string::npos) << o.output;
    EXPECT_FALSE(Exists(Path("fail.png")));
    unsetenv("KV_TEST_FILTER");

    // No temporary file is left behind either.
    EXPECT_EQ(Listing(), "in.png\nkept.png\n");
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
        {Plugin("Missing") + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "cannot load the plug-in"},
        {Plugin("KvTestNoEntry") + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "no entry point"},
        {Plugin("KvTestNoPropertyList") + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "no property list"},
        {Plugin("Lumvero") + KvShellWord(Path("broken.png")) + " " + KvShellWord(Path("o.png")), "truncated PNG file"},
        {Plugin("Lumvero") + KvShellWord(Path("absent.png")) + " " + KvShellWord(Path("o.png")), "cannot open"},
        {Plugin("Lumvero") + KvShellWord(in) + " " + KvShellWord(Path("o.gif")), "unknown image type"},
        {Plugin("Lumvero") + KvShellWord(in) + " " + KvShellWord(Path("no/such/folder/o.png")), "cannot create"},
        {Plugin("Lumvero") + "--mask " + KvShellWord(smallMask) + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "the mask is 5 x 5"},
        {Plugin("Lumvero") + "--selection 25,0,10,5 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "outside"},
        // The mask is read before the image, but a failing image or selection is still what is told.
        {Plugin("Lumvero") + "--mask " + KvShellWord(Path("broken.png")) + " " + KvShellWord(Path("absent.png")) + " " + KvShellWord(Path("o.png")),
         "absent.png: cannot open"},
        {Plugin("Lumvero") + "--mask " + KvShellWord(Path("broken.png")) + " --selection 25,0,10,5 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "outside"},
        {Plugin("Lumvero") + "--mask " + KvShellWord(Path("broken.png")) + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "broken.png: truncated PNG file"},
        {Plugin("Lumvero") + "--selection 1,2,0,5 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "--selection wants"},
        // The fault is named: a negative position, or a size past the image (with its size).
        {Plugin("Lumvero") + "--selection -5,0,10,10 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "--selection has a negative position (X is -5): X and Y are 0 or more"},
        {Plugin("Lumvero") + "--selection 0,-1,10,10 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "negative position (Y is -1)"},
        {Plugin("Lumvero") + "--selection 0,0,32768,10 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "--selection reaches outside the 30 x 20 image"},
        {Plugin("Lumvero") + "--selection 0,99999999999999999999,1,1 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "--selection reaches outside the 30 x 20 image"},
        {Plugin("Lumvero") + "--selection 0,0,-4,10 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "--selection wants X,Y,W,H with a width and height above 0 (W is -4)"},
        {Plugin("Lumvero") + "--cancel-after -3 " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "--cancel-after wants"},
        {Plugin("Lumvero") + KvShellWord(in) + " " + KvShellWord(in), "must not be the INPUT"},
        {Plugin("Lumvero") + KvShellWord(in), "expected INPUT and OUTPUT"},
        // An empty name, as a script's unset variable gives, is told, never taken for none.
        {Plugin("Lumvero") + "--mask '' " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "--mask wants a file name"},
        {Plugin("Lumvero") + "'' " + KvShellWord(Path("o.png")), "INPUT is an empty name"},
        {Plugin("Lumvero") + KvShellWord(in) + " ''", "OUTPUT is an empty name"},
        {Plugin("Lumvero") + "- " + KvShellWord(Path("o.png")), "standard input is not read"},
        {Plugin("Lumvero") + KvShellWord(in) + " -", "standard output is not written"},
        {"--bogus " + KvShellWord(in) + " " + KvShellWord(Path("o.png")), "unknown option"},
        // The list of effects is all such a run does: nothing given beside it is left undone.
        {Plugin("Lumvero") + "--list-effects " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
         "--list-effects takes no INPUT or OUTPUT"},
        {Plugin("Lumvero") + "--effect Steel --list-effects", "--list-effects takes none of the look's options"},
    };
    for (const Case& c : cases) {
        Outcome o = RunHost(c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.arguments << "\n" << o.output;
    }
    EXPECT_FALSE(Exists(Path("o.png")));
    EXPECT_EQ(Read(in).pixels, Pattern(30, 20, 3).pixels);
}

// Control characters in what the run names (a file name, an effect, a headline it refuses) reach
// the terminal as the bytes they are, never as the escape sequences a terminal would act on; the
// rest of the line, UTF-8 past ASCII among it, is as typed.
TEST_F(KvHostProgram, ControlCharactersInTheLinesItWritesAreShownAsBytes)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    const std::string out = " " + KvShellWord(Path("o.png"));
    const struct {
        std::string arguments;
        const char* said;
    } cases[] = {
        {"\"$(printf 'x\\033]0;title\\007.png')\"" + out, "x\\x1B]0;title\\x07.png: cannot open"},
        {"--effect \"$(printf 'N\\033[2J\\177\\303\\253')\" " + KvShellWord(in) + out,
         "no effect \"N\\x1B[2J\\x7F\xC3\xAB\""},
        {"--text \"$(printf '\\302\\233')\" " + KvShellWord(in) + out, "cannot hold \"\\xC2\\x9B\" (U+009B)"},
    };
    for (const auto& c : cases) {
        Outcome o = RunHost(Plugin("Lumvero") + c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(c.said), std::string::npos) << c.arguments << "\n" << o.output;
        EXPECT_EQ(std::count_if(o.output.begin(), o.output.end(),
                                [](char b) { return (unsigned char)b < 0x20 || b == 0x7F; }),
                  1)
            << o.output;  // the line's end alone
        EXPECT_EQ(o.output.find("\xC2\x9B"), std::string::npos) << o.output;
    }
    EXPECT_FALSE(Exists(Path("o.png")));
}

// Bytes past ASCII are shown as the user's terminal reads them: on a UTF-8 one a byte that is no
// character (a Latin-1 file name) is written as its code, so the line says which byte the name
// holds; on an eight-bit one (ISO 8859) the bytes 0x80 to 0x9F are C1 controls (0x9B starts an
// escape sequence as ESC [ does) and are written as codes, while its letters stay as typed.
TEST(KvHostShownLine, BytesPastAsciiAreShownAsTheTerminalReadsThem)
{
    using T = KvHostTerminalText;
    const struct {
        const char* line;
        T terminal;
        const char* shown;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", T::Utf8, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9.png", T::Utf8, "caf\\xE9.png"},
        {"x\x9B[31m", T::Utf8, "x\\x9B[31m"},
        {"\xC0\x9B \xED\xA0\x80 \xE2\x82", T::Utf8, "\\xC0\\x9B \\xED\\xA0\\x80 \\xE2\\x82"},
        {"\xC2\x9B\x1B", T::Utf8, "\\xC2\\x9B\\x1B"},
        {"caf\xE9.png", T::EightBit, "caf\xE9.png"},
        {"x\x9B[31m \xC3\x9C", T::EightBit, "x\\x9B[31m \xC3\\x9C"},
        {"\xC2\x9B\x7F", T::EightBit, "\\xC2\\x9B\\x7F"},
        {"\x82\xA0 \x93\xFA", T::OtherMultiByte, "\x82\xA0 \x93\xFA"},
        {"\xC2\x9B\x07", T::OtherMultiByte, "\\xC2\\x9B\\x07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvHostShownLine(c.line, c.terminal), c.shown) << c.line;
}

// The run reads the terminal's kind from the locale it is given: a file name holding a CSI byte
// (0x9B) and a Latin-1 letter reaches neither terminal as that byte.
TEST_F(KvHostProgram, FileNamesPastAsciiAreShownAsTheLocaleReadsThem)
{
    const std::string name = Path("caf\xE9\x9B[31m.png");
    Outcome o = RunCommand("LC_ALL=C.UTF-8 " + KvShellWord(KV_HOST_PROGRAM) + " " + KvShellWord(name) + " " +
                   KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("caf\\xE9\\x9B[31m.png: cannot open"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find('\x9B'), std::string::npos) << o.output;

    // An ISO 8859-1 locale of the test's own, where the system can make one.
    const std::string locales = Path("locales");
    if (RunCommand("mkdir -p " + KvShellWord(locales) + " && localedef -i fr_FR -f ISO-8859-1 " +
                   KvShellWord(locales + "/fr_FR.ISO-8859-1")).status != 0 &&
        !Exists(locales + "/fr_FR.ISO-8859-1"))
        GTEST_SKIP() << "no ISO 8859-1 locale can be made here";
    o = RunCommand("LOCPATH=" + KvShellWord(locales) + " LC_ALL=fr_FR.ISO-8859-1 " + KvShellWord(KV_HOST_PROGRAM) +
                   " " + KvShellWord(name) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("caf\xE9\\x9B[31m.png: cannot open"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find('\x9B'), std::string::npos) << o.output;
}

TEST_F(KvHostProgram, HelpDocumentsEveryOption)
{
    Outcome o = RunHost("--help");
    EXPECT_EQ(o.status, 0);
    for (const char* option : {"--plugin", "--selection", "--mask", "--progress", "--cancel-after", "--help", "--text",
                               "--effect", "--category", "--font", "--style", "--primary", "--secondary",
                               "--keep-aspect", "--list-effects", "--threads", "later run without the option repeats"})
        EXPECT_NE(o.output.find(option), std::string::npos) << option;
    // The list of effects stores nothing, so it is not among the options of the look.
    EXPECT_GT(o.output.find("  --list-effects "), o.output.find("\nThe run:")) << o.output;
    // The formats' sentence comes from the format table: every row's name and extensions.
    std::string names, extensions;
    const auto formats = KvImageFormats();
    for (size_t i = 0; i < formats.size(); ++i) {
        names += std::string(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].name;
        for (const char* const* e = formats[i].extensions; *e; ++e)
            extensions += std::string(extensions.empty() ? "" : ", ") + *e;
    }
    EXPECT_NE(o.output.find("(the whole image without one).\nImages are " + names +
                            ", chosen by the file extension (" + extensions + ").\nAn image with an alpha channel"),
              std::string::npos)
        << o.output;
}

TEST_F(KvHostProgram, HostileInputsGiveOneLineAndNoOutput)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    std::string jpeg = Slurp(Write("whole.jpg", Pattern(60, 40, 3)));
    std::ofstream(Path("cut.jpg"), std::ios::binary) << jpeg.substr(0, jpeg.size() * 2 / 3);
    std::ofstream(Path("eoi.jpg"), std::ios::binary) << "\xFF\xD9 not a picture";
    std::ofstream(Path("empty.png"));
    mkdir(Path("folder.png").c_str(), 0755);
    mkfifo(Path("pipe.png").c_str(), 0644);
    symlink("/dev/zero", Path("zero.jpg").c_str());
    struct Case {
        std::string arguments;
        const char* message;
    };
    const Case cases[] = {
        {KvShellWord(Path("pipe.png")), "pipe.png: is a named pipe, not an image file"},
        {"--mask " + KvShellWord(Path("pipe.png")) + " " + KvShellWord(in), "pipe.png: is a named pipe, not an image file"},
        {KvShellWord(Path("zero.jpg")), "zero.jpg: is a device, not an image file"},
        {KvShellWord(Path("folder.png")), "folder.png: is a folder, not an image file"},
        {KvShellWord(Path("empty.png")), "empty.png: empty file"},
        {KvShellWord(Path("cut.jpg")), "cut.jpg: truncated JPEG file"},
        {KvShellWord(Path("eoi.jpg")), "eoi.jpg: not a JPEG file"},
    };
    for (const Case& c : cases) {
        // A read that waits on the pipe ends by the time limit, with status 124.
        Outcome o = RunCommand("timeout 20 " + KvShellWord(KV_HOST_PROGRAM) + " " + Plugin("KvTestInvert") +
                               c.arguments + " " + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, 1) << c.arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << o.output;
        EXPECT_EQ(Lines(o.output), 1u) << o.output;
        EXPECT_FALSE(Exists(Path("out.png"))) << c.arguments;
    }
}

// A progressive JPEG larger than the codec's memory budget is read through temporary files in
// TMPDIR: a folder at any depth takes them, and one that cannot is named with the reason, not
// told as damaged data.
TEST_F(KvHostProgram, AJpegReadThroughTemporaryFilesNamesATmpdirThatCannotTakeThem)
{
    KvDIBBuffer picture;
    picture.Create(1100, 1100, 24, nullptr);
    for (LONG y = 0; y < 1100; ++y)
        memset(picture.GetImageRow(y), (int)(y & 0xFF), 1100 * 3);
    KvJpegEncoder encoder;
    encoder.SetProgressive(1);
    const std::string in = Path("progressive.jpg");
    ASSERT_TRUE(encoder.Encode(&picture, 85, in.c_str()));
    const std::string deep = Path(std::string(120, 't'));
    mkdir(deep.c_str(), 0755);
    const struct {
        std::string tmpdir;
        int status;
        std::string output;
    } cases[] = {
        {deep, 0, ""},
        {Path("missing"), 1,
         "lumvero: " + in + ": cannot make a temporary file in " + Path("missing") +
             " (TMPDIR): No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        const Outcome o = RunCommand("TMPDIR=" + KvShellWord(c.tmpdir) + " " + KvShellWord(KV_HOST_PROGRAM) + " " +
                                     Plugin("KvTestInvert") + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
        EXPECT_EQ(o.status, c.status) << o.output;
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(Exists(Path("o.png")), c.status == 0);
        EXPECT_TRUE(std::filesystem::is_empty(deep));
        unlink(Path("o.png").c_str());
    }
}

TEST_F(KvHostProgram, AnOutputNamingAnInputIsRefused)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    std::string mask = Write("m.png", Pattern(30, 20, 3));
    std::string before = Slurp(mask);
    link(in.c_str(), Path("in-again.png").c_str());
    symlink(mask.c_str(), Path("m-link.png").c_str());
    const std::pair<std::string, const char*> cases[] = {
        {"--mask " + KvShellWord(mask) + " " + KvShellWord(in) + " " + KvShellWord(mask), "OUTPUT must not be the --mask file"},
        {"--mask " + KvShellWord(mask) + " " + KvShellWord(in) + " " + KvShellWord(Path("m-link.png")), "OUTPUT must not be the --mask file"},
        {KvShellWord(in) + " " + KvShellWord(Path("in-again.png")), "OUTPUT must not be the INPUT file"},
    };
    for (const auto& [arguments, message] : cases) {
        Outcome o = RunHost(Plugin("KvTestInvert") + arguments);
        EXPECT_EQ(o.status, 1) << arguments << "\n" << o.output;
        EXPECT_NE(o.output.find(message), std::string::npos) << o.output;
    }
    EXPECT_EQ(Slurp(mask), before);
    EXPECT_EQ(Read(in).pixels, Pattern(30, 20, 3).pixels);
}

TEST_F(KvHostProgram, AnExistingOutputIsTreatedAsCpTreatsIt)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    // Read-only and owned by someone else: refused. Root may write anything, so the host runs as
    // another user then.
    chmod(m_dir.c_str(), 0777);
    std::string locked = Path("locked.png");
    std::ofstream(locked) << "keep";
    chmod(locked.c_str(), 0444);
    chmod(in.c_str(), 0644);
    const KvOtherUserRun other = KvRunAsNobody(KV_BIN_DIR, m_dir, {"lumvero", "KvTestInvert.8bf"});
    Outcome o{};
    if (other.why.empty()) {
        o = RunCommand(other.prefix + KvShellWord(other.binDir + "/lumvero") + " --plugin " +
                       KvShellWord(other.binDir + "/KvTestInvert.8bf") + " " + KvShellWord(in) + " " + KvShellWord(locked));
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_NE(o.output.find("locked.png: cannot write: Permission denied"), std::string::npos) << o.output;
    } else {
        std::cout << "note: a read-only output is not tried as another user: " << other.why << "\n";
    }
    EXPECT_EQ(Slurp(locked), "keep");

    // Replaced: the mode stays, and a link has its target replaced.
    std::string shared = Path("shared.png");
    std::ofstream(shared) << "old";
    chmod(shared.c_str(), 0604);
    symlink(shared.c_str(), Path("via-link.png").c_str());
    o = RunHost(Plugin("KvTestInvert") + KvShellWord(in) + " " + KvShellWord(Path("via-link.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    struct stat st;
    ASSERT_EQ(0, lstat(Path("via-link.png").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(0, stat(shared.c_str(), &st));
    EXPECT_EQ(0604u, st.st_mode & 07777);
    EXPECT_EQ(Read(shared).width, 30);
}

// OUTPUT is written beside its target and renamed over it: a folder that is missing, is no
// folder, or that the user may not make a file in refuses the run before the filter draws (no
// progress is shown), even where the target itself may be written.
TEST_F(KvHostProgram, AnOutputFolderThatCannotTakeAFileIsRefusedBeforeAnyWork)
{
    const std::string in = Write("in.png", Pattern(30, 20, 3));
    std::ofstream(Path("plain")) << "a file";
    const std::string shut = Path("shut");
    mkdir(shut.c_str(), 0755);
    std::ofstream(shut + "/o.png") << "keep";
    chmod((shut + "/o.png").c_str(), 0666);
    chmod(shut.c_str(), 0555);
    chmod(m_dir.c_str(), 0777);
    chmod(in.c_str(), 0644);
    const KvOtherUserRun other = KvRunAsNobody(KV_BIN_DIR, m_dir, {"lumvero", "KvTestInvert.8bf"});
    const struct {
        std::string folder, reason;
        bool asAnother;  // the superuser may make a file in any folder
    } cases[] = {
        {Path("missing"), "No such file or directory", false},
        {Path("plain"), "Not a directory", false},
        {shut, "Permission denied", geteuid() == 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string out = c.folder + "/o.png";
        std::string run = KvShellWord(KV_HOST_PROGRAM) + " " + Plugin("KvTestInvert");
        if (c.asAnother) {
            if (!other.why.empty()) {
                std::cout << "note: a folder the user may not write in is not tried: " << other.why << "\n";
                continue;
            }
            run = other.prefix + KvShellWord(other.binDir + "/lumvero") + " --plugin " +
                  KvShellWord(other.binDir + "/KvTestInvert.8bf") + " ";
        }
        const Outcome o = RunCommand(run + "--progress " + KvShellWord(in) + " " + KvShellWord(out));
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_EQ(o.output, "lumvero: " + out + ": cannot create a file in " + c.folder + ": " + c.reason + "\n");
    }
    EXPECT_EQ(Slurp(shut + "/o.png"), "keep");
    chmod(shut.c_str(), 0755);
}

TEST_F(KvHostProgram, OptionsParseStrictly)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    for (const char* option : {"--selection ' 1,2,3,4'", "--selection '1,+2,3,4'", "--selection '1,2,3, 4'",
                               "--selection '1,2,3,4 '", "--selection -0,2,3,4", "--cancel-after +4",
                               "--cancel-after ' 4'", "--primary '#12345G'", "--primary '#1234567'", "--secondary purple",
                               "--keep-aspect maybe", "--effect ''", "--threads 0", "--threads +2",
                               "--threads 257"}) {
        Outcome o = RunHost(Plugin("KvTestInvert") + option + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
        EXPECT_EQ(o.status, 1) << option << "\n" << o.output;
        EXPECT_NE(o.output.find("wants"), std::string::npos) << o.output;
    }
    EXPECT_FALSE(Exists(Path("o.png")));
    // A count past the bound is told the bound, not as one below 0.
    for (const char* count : {"1073741825", "99999999999999999999", "-1"}) {
        Outcome o = RunHost(Plugin("KvTestInvert") + "--cancel-after " + count + " " + KvShellWord(in) + " " +
                            KvShellWord(Path("o.png")));
        EXPECT_EQ(o.output, "lumvero: --cancel-after wants a tile count from 0 to 1073741824\n") << count;
    }
    // The headline is kept in its font's code page: what it cannot hold is refused, not mangled.
    Outcome o = RunHost(Plugin("KvTestInvert") + "--text '\xCE\xA9mega' " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("code page 1252, which cannot hold \"\xCE\xA9\""), std::string::npos) << o.output;
    EXPECT_FALSE(Exists(Path("o.png")));
}

// The list of effects lies beside the plug-in; an effect named alone is chosen in the category
// the list files it under.
TEST_F(KvHostProgram, TheEffectListBesideThePluginIsPrintedAndNamesTheCategory)
{
    std::string folder = Path("plugin");
    mkdir(folder.c_str(), 0755);
    ASSERT_EQ(0, symlink((std::string(KV_BIN_DIR) + "/Lumvero.8bf").c_str(), (folder + "/Lumvero.8bf").c_str()));
    std::string plugin = "--plugin " + KvShellWord(folder + "/Lumvero.8bf") + " ";
    Outcome o = RunHost(plugin + "--list-effects");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find("Effects.txt: no list of effects beside the plug-in"), std::string::npos) << o.output;

    // Without the list an effect named alone is looked for in the stored category, and a name not
    // found there is told so, not as an effect the plug-in lacks.
    {
        std::string in = Write("in.png", KvFlatImage(60, 30, 128));
        struct Case {
            const char* options;
            int status;
            const char* message;
        };
        const Case cases[] = {
            {"--category Special --effect Steel", 0, ""},
            {"--effect 'Chrome 5 Steel'", 1,
             "no effect \"Chrome 5 Steel\" in the category \"Special\" (there is no list of effects beside the "
             "plug-in to find the effect's own category in; give --category)"},
            {"--category Special --effect 'Chrome 5 Steel'", 1,
             "no effect \"Chrome 5 Steel\" in the category \"Special\" (there is no list of effects beside the "
             "plug-in)"},
            {"--category Nowhere", 1, "no effect category \"Nowhere\" (there is no list of effects beside the plug-in)"},
            {"--category Metallic --effect 'Chrome 5 Steel'", 0, ""},
        };
        for (const Case& c : cases) {
            o = RunHost(plugin + c.options + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
            EXPECT_EQ(o.status, c.status) << c.options << "\n" << o.output;
            EXPECT_NE(o.output.find(c.message), std::string::npos) << c.options << "\n" << o.output;
            EXPECT_EQ(o.output.find("see --list-effects"), std::string::npos) << c.options << "\n" << o.output;
            EXPECT_LE(Lines(o.output), 1u) << o.output;
        }
    }

    // A list that files "Plain Text" under a category this catalogue lacks: the effect alone
    // now asks for that category too.
    std::ofstream(folder + "/Effects.txt") << "Special\tSomething Else\nNowhere\tPlain Text\n";
    o = RunHost(plugin + "--list-effects");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, "Special\tSomething Else\nNowhere\tPlain Text\n");
    std::string in = Write("in.png", KvFlatImage(60, 30, 128));
    o = RunHost(plugin + "--effect 'plain text' " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("no effect category \"Nowhere\""), std::string::npos) << o.output;
    o = RunHost(plugin + "--category Flat --effect 'plain text' " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 0) << o.output;
}

TEST_F(KvHostProgram, AWriteThatRunsOutOfRoomSaysWhy)
{
    std::string in = Write("in.png", Pattern(300, 200, 3));
    std::ofstream(Path("old.bmp")) << "previous contents";
    // A file-size limit fails the write as a full disk does, with the system's reason: the host
    // is not killed by SIGXFSZ, whether or not its caller ignores it.
    for (const char* trap : {"", "trap '' XFSZ; "}) {
        for (const char* out : {"o.bmp", "old.bmp"}) {
            SCOPED_TRACE(std::string(trap) + out);
            Outcome o = RunCommand(std::string("ulimit -f 4; ") + trap + "exec " + KvShellWord(KV_HOST_PROGRAM) + " " +
                                   Plugin("KvTestInvert") + KvShellWord(in) + " " + KvShellWord(Path(out)));
            EXPECT_EQ(o.status, 1) << o.output;
            EXPECT_NE(o.output.find(std::string(out) + ": cannot write: File too large"), std::string::npos) << o.output;
            EXPECT_EQ(Lines(o.output), 1u) << o.output;
        }
    }
    EXPECT_FALSE(Exists(Path("o.bmp")));
    EXPECT_EQ(Slurp(Path("old.bmp")), "previous contents");
    EXPECT_EQ(Listing(), "in.png\nold.bmp\n");
}

TEST_F(KvHostProgram, HostsStoppedBySignalsLeaveNothingBehind)
{
    std::string in = Write("in.png", Pattern(1500, 1000, 3));
    std::mt19937 random(7);
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGKILL};
    for (int round = 0; round < 12; ++round) {
        int sig = signals[round % 4];
        pid_t child = fork();
        if (child == 0) {
            std::string plugin = std::string(KV_BIN_DIR) + "/KvTestInvert.8bf", out = Path("out.png");
            execl(KV_HOST_PROGRAM, KV_HOST_PROGRAM, "--plugin", plugin.c_str(), in.c_str(), out.c_str(), (char*)nullptr);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 250));
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        std::string listing = Listing();
        EXPECT_TRUE(listing == "in.png\n" || listing == "in.png\nout.png\n") << "signal " << sig << ":\n" << listing;
        if (Exists(Path("out.png"))) {
            EXPECT_EQ(Read(Path("out.png")).width, 1500);
        }
        unlink(Path("out.png").c_str());
    }
}

// ---- the headline through the real binaries ----

namespace {

// How a run changed a flat grey image towards one colour: every changed pixel must lie on the
// way from the grey to the colour (the text's anti-aliased coverage), nowhere else.
struct Coverage {
    size_t changed = 0, full = 0, partial = 0, stray = 0;
    int32 left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
};

Coverage Measure(const KvHostImage& out, uint8_t grey, const uint8_t colour[3])
{
    Coverage c;
    for (int32 y = 0; y < out.height; ++y)
        for (int32 x = 0; x < out.width; ++x) {
            const uint8_t* p = out.Row(y) + (size_t)x * out.planes;
            if (p[0] == grey && p[1] == grey && p[2] == grey)
                continue;
            ++c.changed;
            c.left = std::min(c.left, x);
            c.top = std::min(c.top, y);
            c.right = std::max(c.right, x + 1);
            c.bottom = std::max(c.bottom, y + 1);
            // The share of the colour each channel shows; all three must agree.
            double share[3];
            bool known[3];
            for (int i = 0; i < 3; ++i) {
                known[i] = colour[i] != grey;
                share[i] = known[i] ? (p[i] - grey) / double(colour[i] - grey) : 0;
                if (!known[i] && p[i] != grey)
                    share[i] = -1;  // a channel the colour does not move has moved
            }
            double lo = 2, hi = -2;
            for (int i = 0; i < 3; ++i)
                if (known[i] || share[i] < 0) {
                    lo = std::min(lo, share[i]);
                    hi = std::max(hi, share[i]);
                }
            if (lo < -0.02 || hi > 1.02 || hi - lo > 0.04)
                ++c.stray;
            else if (lo > 0.98)
                ++c.full;
            else
                ++c.partial;
        }
    return c;
}

const uint8_t kRed[3] = {255, 0, 0};
const uint8_t kBlue[3] = {0, 0, 255};

}  // namespace

TEST_F(KvHostProgram, TheHeadlineChangesOnlyTheLettersInThePrimaryColourAntiAliased)
{
    std::string in = Write("in.png", KvFlatImage(240, 90, 128));
    Outcome o = RunHost("--text Hello --effect \"Plain Text\" --primary red " + KvShellWord(in) + " " + KvShellWord(Path("out.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    Coverage c = Measure(Read(Path("out.png")), 128, kRed);
    EXPECT_EQ(c.stray, 0u) << "pixels in a colour that is neither the source nor the text's";
    EXPECT_GT(c.full, 500u);
    EXPECT_GT(c.partial, 100u) << "no anti-aliased edges";
    // Letters, not a filled box: much of the headline's own box keeps the source.
    size_t box = (size_t)(c.right - c.left) * (c.bottom - c.top);
    EXPECT_LT(c.changed, box * 3 / 4);
    EXPECT_GT(c.right - c.left, 120) << "the headline is laid out across the image";
}

TEST_F(KvHostProgram, ASelectionAndAMaskLimitTheHeadline)
{
    std::string in = Write("in.png", KvFlatImage(200, 80, 128));
    KvHostImage maskImage = KvFlatImage(200, 80, 0);
    for (int32 y = 0; y < 80; ++y)
        memset(maskImage.Row(y) + 100 * 3, 255, 100 * 3);
    std::string mask = Write("mask.png", maskImage);

    Outcome o = RunHost("--text Hello --effect \"Plain Text\" --primary blue --selection 30,20,120,40 " + KvShellWord(in) + " " + KvShellWord(Path("sel.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    Coverage c = Measure(Read(Path("sel.png")), 128, kBlue);
    EXPECT_EQ(c.stray, 0u);
    EXPECT_GT(c.full, 100u);
    EXPECT_GE(c.left, 30);
    EXPECT_GE(c.top, 20);
    EXPECT_LE(c.right, 150);
    EXPECT_LE(c.bottom, 60);

    o = RunHost("--mask " + KvShellWord(mask) + " " + KvShellWord(in) + " " + KvShellWord(Path("masked.png")));  // the same look again
    ASSERT_EQ(o.status, 0) << o.output;
    c = Measure(Read(Path("masked.png")), 128, kBlue);
    EXPECT_EQ(c.stray, 0u);
    EXPECT_GT(c.changed, 100u);
    EXPECT_GE(c.left, 100) << "the unselected half changed";
}

// A selection too small for the headline to show in, a mask that selects nothing, or a whole
// image too small (3 x 1 pixels) leaves every pixel as it was: OUTPUT is written all the same,
// and the run says that nothing was drawn. A run that draws says nothing of the kind.
TEST_F(KvHostProgram, ASelectionOrMaskThatGetsNothingDrawnIsTold)
{
    const KvHostImage flat = KvFlatImage(200, 80, 128);
    std::string in = Write("in.png", flat);
    std::string none = Write("none.png", KvFlatImage(200, 80, 0));
    struct Case {
        std::string options;
        const char* told;  // null: nothing of the kind is said
    };
    for (const Case& c : {Case{"--selection 10,10,3,3", "nothing was drawn: the filter changed no pixel of the 3 x 3 selection; "},
                          Case{"--mask " + KvShellWord(none), "nothing was drawn: the filter changed no pixel of the image under the mask; "},
                          Case{"--selection 30,20,120,40", nullptr}}) {
        SCOPED_TRACE(c.options);
        const std::string out = Path("out.png");
        Outcome o = RunHost("--text Hello --effect \"Plain Text\" --primary blue " + c.options + " " + KvShellWord(in) + " " +
                            KvShellWord(out));
        ASSERT_EQ(o.status, 0) << o.output;
        if (c.told) {
            EXPECT_NE(o.output.find(std::string(c.told) + out + " holds the input's pixels"), std::string::npos) << o.output;
            EXPECT_EQ(Lines(o.output), 1u) << o.output;
            EXPECT_EQ(Read(out).pixels, flat.pixels);
        } else {
            EXPECT_EQ(o.output.find("nothing was drawn"), std::string::npos) << o.output;
            EXPECT_NE(Read(out).pixels, flat.pixels);
        }
    }
    const KvHostImage tiny = KvFlatImage(3, 1, 128);
    const std::string out = Path("tiny-out.png");
    Outcome o = RunHost("--text Hello --effect \"Plain Text\" " + KvShellWord(Write("tiny.png", tiny)) + " " +
                        KvShellWord(out));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "lumvero: nothing was drawn: the filter changed no pixel of the image; " + out +
                            " holds the input's pixels\n");
    EXPECT_EQ(Read(out).pixels, tiny.pixels);
}

TEST_F(KvHostProgram, TheLookPersistsAndWhatThePluginDoesNotOfferIsNamed)
{
    std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    Outcome o = RunHost("--text Persist --primary \"#0000FF\" --keep-aspect no " + KvShellWord(in) + " " + KvShellWord(Path("first.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    o = RunHost(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(Read(Path("again.png")).pixels, Read(Path("first.png")).pixels);

    struct Case {
        const char* options;
        const char* named;
    };
    for (const Case& c : {Case{"--effect \"No Such Effect\"", "no effect \"No Such Effect\""},
                          Case{"--category Nowhere", "no effect category \"Nowhere\""},
                          Case{"--category specal", "no effect category \"specal\" (nearest: \"Special\""}}) {
        o = RunHost(std::string(c.options) + " " + KvShellWord(in) + " " + KvShellWord(Path("refused.png")));
        EXPECT_EQ(o.status, 1) << c.options;
        EXPECT_NE(o.output.find(c.named), std::string::npos) << o.output;
        EXPECT_EQ(Lines(o.output), 1u) << o.output;
        EXPECT_FALSE(Exists(Path("refused.png"))) << c.options;
    }
    o = RunHost("--font \"No Such Family\" " + KvShellWord(in) + " " + KvShellWord(Path("substituted.png")));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_NE(o.output.find("font \"No Such Family\" is not installed"), std::string::npos) << o.output;
    EXPECT_TRUE(Exists(Path("substituted.png")));
}

// Runs started together with different looks: each draws its own, and the settings left behind
// are one run's complete set (its headline with its colour).
TEST_F(KvHostProgram, ParallelRunsEachKeepTheirOwnLook)
{
    std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    const char* colours[] = {"red", "green", "blue", "yellow", "cyan", "magenta"};
    const uint8_t rgb[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    std::string script;
    for (int i = 0; i < 6; ++i)
        script += std::string("--text Run") + colours[i] + " --effect 'Plain Text' --primary " + colours[i] + " " +
                  KvShellWord(in) + " " + KvShellWord(Path(std::string("par-") + colours[i] + ".png")) + "\n";
    std::ofstream(Path("jobs.txt")) << script;
    Outcome o = RunCommand("xargs -P 6 -L 1 " + KvShellWord(KV_HOST_PROGRAM) + " < " + KvShellWord(Path("jobs.txt")));
    ASSERT_EQ(o.status, 0) << o.output;
    for (int i = 0; i < 6; ++i) {
        Coverage c = Measure(Read(Path(std::string("par-") + colours[i] + ".png")), 128, rgb[i]);
        EXPECT_EQ(c.stray, 0u) << colours[i];
        EXPECT_GT(c.full, 100u) << colours[i];
    }
    // The settings a run without options now uses: one run's headline in that run's colour.
    o = RunHost(KvShellWord(in) + " " + KvShellWord(Path("after.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    KvHostImage after = Read(Path("after.png"));
    int matches = 0;
    for (int i = 0; i < 6; ++i)
        matches += after.pixels == Read(Path(std::string("par-") + colours[i] + ".png")).pixels;
    EXPECT_EQ(matches, 1) << "the saved look is no single run's";
}

TEST_F(KvHostProgram, WithoutFontsTheRunFailsSayingWhy)
{
    std::string fonts = Path("no-fonts");
    mkdir(fonts.c_str(), 0755);
    std::string in = Write("in.png", KvFlatImage(40, 20, 128));
    // The "Fonts" shell folder of this test's registry names an empty folder.
    std::string reg = Registry();
    mkdir(reg.c_str(), 0755);
    std::ofstream(reg + "/HKEY_CURRENT_USER.kvreg")
        << "KVREG 1\nK =\nK =Software\nK =Software\\Microsoft\nK =Software\\Microsoft\\Windows\n"
           "K =Software\\Microsoft\\Windows\\CurrentVersion\nK =Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\n"
           "K =Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell%20Folders\nV =Fonts 1 "
        << [&] {
               std::string hex;
               char b[3];
               for (unsigned char ch : fonts + std::string(1, '\0')) {
                   snprintf(b, sizeof b, "%02x", ch);
                   hex += b;
               }
               return hex;
           }()
        << "\nEND\n";
    Outcome o = RunHost(KvShellWord(in) + " " + KvShellWord(Path("out.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_NE(o.output.find("no fonts were found in " + fonts), std::string::npos) << o.output;
    EXPECT_FALSE(Exists(Path("out.png")));
}

namespace {

// Every effect of the catalogue, as --list-effects gives them: "key<TAB>name" a line.
std::vector<std::pair<std::string, std::string>> CataloguedEffects()
{
    std::vector<std::pair<std::string, std::string>> effects;
    std::ifstream in(std::string(KV_BIN_DIR) + "/Effects.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            effects.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return effects;
}

}  // namespace

// Each catalogued effect, chosen by its key and name as a user would, draws through the real
// host and module: the run succeeds and changes pixels of the image.
TEST_F(KvHostProgram, EveryCataloguedEffectDrawsThroughTheHost)
{
    auto effects = CataloguedEffects();
    ASSERT_EQ(effects.size(), size_t(KvPSTextEffectCount));
    const KvHostImage source = KvFlatImage(120, 40, 128);
    std::string in = Write("in.png", source);
    std::vector<std::string> failures(effects.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i; (i = next++) < effects.size();) {
            std::string out = Path("fx-" + std::to_string(i) + ".png");
            Outcome o = RunHost("--text Ab --category '" + effects[i].first + "' --effect '" + effects[i].second +
                                "' " + KvShellWord(in) + " " + KvShellWord(out));
            if (o.status != 0) {
                failures[i] = effects[i].second + ": exit " + std::to_string(o.status) + " " + o.output;
                continue;
            }
            KvHostImage image;
            std::string error;
            if (!KvReadHostImage(out, image, error))
                failures[i] = effects[i].second + ": " + error;
            else if (image.pixels == source.pixels)
                failures[i] = effects[i].second + ": no pixel changed";
            unlink(out.c_str());
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(work);
    for (auto& w : workers)
        w.join();
    for (const std::string& f : failures)
        EXPECT_TRUE(f.empty()) << f;
}

// The drawing spreads its bands over threads: the bytes must not depend on how many there are.
// The picture is large enough for the layers' new surfaces to be first touched on the workers,
// for most of Echo's glows to run beside the next layers (its smallest stay on the drawing
// thread) and for the composition to be shared out by rows; the effects take in the spread,
// the blur, the opacity pass and a tiled pattern.
TEST_F(KvHostProgram, TheOutputIsTheSameForOneThreadAndForEight)
{
    const KvHostImage source = Pattern(2600, 1100, 3);
    std::string in = Write("in.png", source);
    // Beside the layers drawn one after the other, several drawn at once on the workers: glowing
    // ones of wide spreads (PopArt2), letters moved by callbacks (Twister), two layers kept
    // apart (Wendle), gradients (Plastic), and one that draws on the drawing thread beside
    // another on a worker (Bobble's blend pattern).
    for (const char* effect : {"Echo", "Neon Text", "Rainbow", "WickerTextureBevel", "Plain Text", "PopArt2",
                               "Twister", "Wendle", "Plastic", "Bobble"}) {
        std::string one = Path("one.png"), eight = Path("eight.png");
        const std::string look = std::string("--text Lumvero --effect '") + effect + "' ";
        Outcome a = RunHost(look + "--threads 1 " + KvShellWord(in) + " " + KvShellWord(one));
        ASSERT_EQ(a.status, 0) << a.output;
        Outcome b = RunHost(look + "--threads 8 " + KvShellWord(in) + " " + KvShellWord(eight));
        ASSERT_EQ(b.status, 0) << b.output;
        // The pixels, not the files: a PNG carries the time it was written.
        const KvHostImage single = Read(one);
        EXPECT_FALSE(single.pixels == source.pixels) << effect << " drew nothing";
        EXPECT_TRUE(single.pixels == Read(eight).pixels) << effect;
        // A BMP carries nothing but the pixels: the files are the same byte for byte, at every
        // count of threads.
        const std::string bmpOne = Path("one.bmp");
        ASSERT_EQ(RunHost(look + "--threads 1 " + KvShellWord(in) + " " + KvShellWord(bmpOne)).status, 0);
        for (const char* threads : {"3", "8"}) {
            const std::string bmp = Path(std::string("threads-") + threads + ".bmp");
            ASSERT_EQ(RunHost(look + "--threads " + threads + " " + KvShellWord(in) + " " + KvShellWord(bmp)).status, 0);
            EXPECT_TRUE(Slurp(bmpOne) == Slurp(bmp)) << effect << " at " << threads << " threads";
        }
    }
}

// ---- the host under faults: its files, its paths, its settings ----

namespace {

// Runs the host with a time limit: a run that waits on a pipe ends with status 124.
Outcome RunHostLimited(const std::string& arguments)
{
    return RunCommand("timeout 30 " + KvShellWord(KV_HOST_PROGRAM) + " " + arguments);
}

bool Has(const Outcome& o, const std::string& text) { return o.output.find(text) != std::string::npos; }

}  // namespace

// A plug-in folder of its own: the module linked in, the list and the styles copied.
class KvHostPluginFolder : public KvHostProgram {
protected:
    std::string MakeFolder(const std::string& name)
    {
        const std::string folder = Path(name);
        const std::string bin = KV_BIN_DIR;
        EXPECT_EQ(0, system(("mkdir -p " + KvShellWord(folder) + " && cp -R " + KvShellWord(bin + "/Styles") + " " +
                             KvShellWord(bin + "/Effects.txt") + " " + KvShellWord(folder + "/") + " && ln -s " +
                             KvShellWord(bin + "/Lumvero.8bf") + " " + KvShellWord(folder + "/Lumvero.8bf"))
                                .c_str()));
        return folder;
    }
    static std::string PluginIn(const std::string& folder) { return "--plugin " + KvShellWord(folder + "/Lumvero.8bf") + " "; }
};

TEST_F(KvHostProgram, ACutShortOrPipedModuleIsRefusedInOneLine)
{
    std::string in = Write("in.png", Pattern(30, 20, 3));
    const std::string module = Slurp(std::string(KV_BIN_DIR) + "/Lumvero.8bf");
    ASSERT_GT(module.size(), 100000u);
    // Inside the program headers, inside the mapped segments, and one byte short of the end
    // (the section headers, which are not mapped but end the file).
    for (size_t keep : {(size_t)100, (size_t)4096, module.size() / 2, module.size() - 1}) {
        SCOPED_TRACE(keep);
        std::ofstream(Path("cut.8bf"), std::ios::binary) << module.substr(0, keep);
        Outcome o = RunHostLimited("--plugin " + KvShellWord(Path("cut.8bf")) + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
        EXPECT_EQ(o.status, 1) << o.output;
        EXPECT_TRUE(Has(o, "cut.8bf: cannot load the plug-in: is cut short")) << o.output;
        EXPECT_EQ(Lines(o.output), 1u) << o.output;
    }
    mkfifo(Path("pipe.8bf").c_str(), 0644);
    Outcome o = RunHostLimited("--plugin " + KvShellWord(Path("pipe.8bf")) + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_TRUE(Has(o, "pipe.8bf: cannot load the plug-in: is a named pipe, not a module file")) << o.output;
    EXPECT_EQ(Lines(o.output), 1u) << o.output;

    // The default module beside the program, cut short by an interrupted copy.
    const std::string host = Path("host");
    mkdir(host.c_str(), 0755);
    ASSERT_EQ(0, system(("cp " + KvShellWord(KV_HOST_PROGRAM) + " " + KvShellWord(host + "/lumvero")).c_str()));
    std::ofstream(host + "/Lumvero.8bf", std::ios::binary) << module.substr(0, module.size() / 3);
    o = RunCommand("timeout 30 " + KvShellWord(host + "/lumvero") + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_TRUE(Has(o, "Lumvero.8bf: cannot load the plug-in: is cut short")) << o.output;
    EXPECT_FALSE(Exists(Path("o.png")));
}

// The custom image lies with the settings: a run reads the one in its own settings folder, a
// fresh folder gives the built-in bitmap, removing the folder resets it, and a "Texture.bmp"
// beside the plug-in or in the user's data folder (where it once lay) is never read.
TEST_F(KvHostPluginFolder, TheCustomImageIsTheSettingsFoldersOwn)
{
    const std::string in = Write("in.png", KvFlatImage(300, 120, 128));
    const std::string plugin = MakeFolder("plugin");
    const std::string texture = Write("texture.bmp", Pattern(40, 30, 3));
    auto run = [&](const std::string& settings, const std::string& out) {
        Outcome o = RunCommand("KV_REGISTRY_DIR=" + KvShellWord(settings) + " XDG_DATA_HOME=" + KvShellWord(Path("data")) + " " +
                               KvShellWord(KV_HOST_PROGRAM) + " " + PluginIn(plugin) +
                               "--text Custom --effect CustomBlendFlat " + KvShellWord(in) + " " + KvShellWord(Path(out)));
        EXPECT_EQ(o.status, 0) << o.output;
        return Read(Path(out)).pixels;
    };
    const auto builtIn = run(Path("fresh"), "built-in.png");

    ASSERT_EQ(0, system(("mkdir -p " + KvShellWord(Path("data/lumvero")) + " && cp " + KvShellWord(texture) + " " +
                         KvShellWord(plugin + "/Texture.bmp") + " && cp " + KvShellWord(texture) + " " +
                         KvShellWord(Path("data/lumvero/Texture.bmp")))
                            .c_str()));
    EXPECT_TRUE(run(Path("fresh-beside"), "beside.png") == builtIn) << "a texture beside the plug-in was read";

    mkdir(Path("own").c_str(), 0755);
    ASSERT_EQ(0, system(("cp " + KvShellWord(texture) + " " + KvShellWord(Path("own/Texture.bmp"))).c_str()));
    EXPECT_FALSE(run(Path("own"), "own.png") == builtIn) << "the settings folder's texture was not read";
    EXPECT_TRUE(run(Path("fresh-after"), "after.png") == builtIn) << "another folder's texture was read";
    std::filesystem::remove_all(Path("own"));
    EXPECT_TRUE(run(Path("own"), "reset.png") == builtIn) << "removing the settings folder did not reset it";
}

// A run that fails puts the custom image back with the settings where it changed it itself (a
// Browse replaced it by a rename, as the dialog writes it, or removed it): the one it found, or
// none where there was none; a run that goes ahead keeps the new one. One that another process
// renamed into place meanwhile stays.
TEST_F(KvHostProgram, AFailedRunPutsTheCustomImageBackWithTheSettings)
{
    const std::string texture = Registry() + "/Texture.bmp";
    mkdir(Registry().c_str(), 0700);
    auto browse = [&](const char* bytes) {
        std::ofstream(texture + ".new", std::ios::binary) << bytes;
        ASSERT_EQ(rename((texture + ".new").c_str(), texture.c_str()), 0);
    };
    const struct Case {
        const char* before;  // null: no texture
        bool removed;        // the Browse removes it (an image too small for a texture)
        bool kept;           // the run went ahead
        const char* after;   // null: no texture
        bool theirs = false;  // another process renames "theirs" into place after the Browse
    } cases[] = {
        {nullptr, false, false, nullptr}, {"old", false, false, "old"}, {"old", true, false, "old"},
        {"old", false, true, "new"},      {nullptr, false, true, "new"},
        {"old", false, false, "theirs", true}, {"old", true, false, "theirs", true},
        {nullptr, false, false, "theirs", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before ? c.before : "none") + (c.removed ? " removed" : "") +
                     (c.kept ? " kept" : "") + (c.theirs ? " theirs" : ""));
        unlink(texture.c_str());
        if (c.before)
            std::ofstream(texture, std::ios::binary) << c.before;
        {
            KvHostSettings settings;
            std::string error;
            ASSERT_TRUE(settings.Apply(KvHostLook{}, error)) << error;
            if (c.removed)
                unlink(texture.c_str());
            else
                browse("new");
            KvRegistryNoteFileChange(texture.c_str());  // as the dialog notes its own change
            if (c.theirs)
                browse("theirs");
            if (c.kept)
                settings.Keep();
        }
        EXPECT_EQ(Exists(texture), c.after != nullptr);
        EXPECT_EQ(Slurp(texture), c.after ? c.after : "");
    }
}

// A run that fails puts back only what it changed itself: the look another process's run stored
// while it drew (that run's complete set) stays, as does the custom image another process renamed
// into place; with nobody else storing, the settings are put back byte for byte. So too where the
// plug-in, loaded all along, writes its own settings as it unloads after the other run's store
// (settings of a version without them: the values it writes are new to this run's view).
TEST_F(KvHostProgram, AFailedRunUndoesOnlyItsOwnChanges)
{
    const std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    const std::string file = Registry() + "/HKEY_CURRENT_USER.kvreg";
    const std::string texture = Registry() + "/Texture.bmp";
    ASSERT_EQ(RunHost("--text First --primary red " + KvShellWord(in) + " " + KvShellWord(Path("first.png"))).status, 0);
    const struct Case {
        bool another;  // another process's run stores its look meanwhile
        bool plugin;   // the plug-in is loaded from before the other run to the end
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        const bool another = c.another;
        SCOPED_TRACE(std::string(another ? "another run meanwhile" : "alone") + (c.plugin ? ", the plug-in loaded" : ""));
        std::ofstream(texture, std::ios::binary) << "old";
        if (c.plugin) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Brindlemoor\\Lumvero\\Settings", 0, KEY_WRITE, &key),
                      ERROR_SUCCESS);
            for (const char* name : {"Custom Invert", "Custom Stretch", "Custom Blur"})
                RegDeleteValueA(key, name);
            RegCloseKey(key);
        }
        const std::string before = Slurp(file);
        std::string stored;
        {
            KvHostSettings settings;
            KvHostLook look;
            look.text = "Mine";
            look.primary = RGB(0, 255, 0);
            std::string error;
            ASSERT_TRUE(settings.Apply(look, error)) << error;
            KvPluginModule plugin;
            if (c.plugin) {
                ASSERT_TRUE(plugin.Load(std::string(KV_BIN_DIR) + "/Lumvero.8bf", error)) << error;
            }
            if (another) {
                Outcome o = RunHost("--text Theirs --secondary yellow " + KvShellWord(in) + " " + KvShellWord(Path("theirs.png")));
                ASSERT_EQ(o.status, 0) << o.output;
                std::ofstream(texture + ".new", std::ios::binary) << "theirs";
                ASSERT_EQ(rename((texture + ".new").c_str(), texture.c_str()), 0);
                stored = Slurp(file);
                ASSERT_NE(stored.find("5468656972730"), std::string::npos) << "\"Theirs\" was not stored";
            }
            plugin.Unload();
        }
        EXPECT_EQ(Slurp(file), another ? stored : before);
        EXPECT_EQ(Slurp(texture), another ? "theirs" : "old");
    }
}

// A custom image that is there but cannot be read draws the built-in one, with one note that
// names the file and what is wrong with it.
TEST_F(KvHostProgram, ADamagedCustomImageIsNamedAndTheBuiltInOneDrawn)
{
    namespace fs = std::filesystem;
    const std::string in = Write("in.png", KvFlatImage(300, 120, 128));
    const std::string texture = Registry() + "/Texture.bmp";
    const std::string run = "--text Custom --effect CustomBlendFlat " + KvShellWord(in) + " ";
    Outcome o = RunHost(run + KvShellWord(Path("built-in.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    ASSERT_EQ(o.output, "");
    const auto builtIn = Read(Path("built-in.png")).pixels;
    const std::string bmp = Slurp(Write("good.bmp", Pattern(40, 30, 3)));
    std::string huge = bmp;
    for (int at : {18, 22})
        for (int i = 0; i < 4; ++i)
            huge[(size_t)at + (size_t)i] = (char)((30000 >> (8 * i)) & 0xFF);
    const struct Case {
        const char* name;
        std::function<void()> make;
        const char* fault;
    } cases[] = {
        {"empty", [&] { std::ofstream empty(texture); }, "empty"},
        {"cut short", [&] { std::ofstream(texture, std::ios::binary) << bmp.substr(0, bmp.size() / 2); }, "cut short"},
        {"not a BMP", [&] { std::ofstream(texture) << "not a picture at all"; }, "not a BMP file"},
        {"huge", [&] { std::ofstream(texture, std::ios::binary) << huge; }, "too large (30000 x 30000)"},
        {"dangling link", [&] { fs::create_symlink(Path("gone.bmp"), texture); }, "a symbolic link to a missing file"},
        {"folder", [&] { fs::create_directories(texture); }, "is a folder, not a BMP file"},
        {"pipe", [&] { mkfifo(texture.c_str(), 0644); }, "is a named pipe, not a BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(texture);
        c.make();
        o = RunHostLimited(run + KvShellWord(Path("out.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "lumvero: " + texture + ": " + c.fault + "; the built-in texture is drawn\n");
        EXPECT_TRUE(Read(Path("out.png")).pixels == builtIn) << "not the built-in texture";
    }
}

TEST_F(KvHostPluginFolder, PipesInPlaceOfThePluginsFilesAreNeverWaitedOn)
{
    std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    const std::string lists = MakeFolder("list-pipe");
    unlink((lists + "/Effects.txt").c_str());
    mkfifo((lists + "/Effects.txt").c_str(), 0644);
    for (const std::string& arguments : {std::string("--list-effects"), "--effect 'Happy Feet' " + KvShellWord(in) + " " + KvShellWord(Path("o.png"))}) {
        Outcome o = RunHostLimited(PluginIn(lists) + arguments);
        EXPECT_EQ(o.status, 1) << arguments << "\n" << o.output;
        EXPECT_TRUE(Has(o, "Effects.txt: is not a regular file, not a list of effects")) << o.output;
        EXPECT_EQ(Lines(o.output), 1u) << o.output;
    }

    // Pens.ini or a shape as a pipe: the pen falls back, says so naming the file, and the run
    // ends with its picture.
    struct Case {
        const char* file;
        const char* note;
    };
    int round = 0;
    for (const Case& c : {Case{"Styles/Pens.ini", "Pens.ini: is a named pipe, not a file of pen styles"},
                          Case{"Styles/Shapes/FootLeft.qzv", "FootLeft.qzv: missing or damaged shape"},
                          Case{"Styles/Shapes", "FootLeft.qzv: missing or damaged shape"}}) {
        SCOPED_TRACE(c.file);
        const std::string folder = MakeFolder("pipe-" + std::to_string(round++));
        const std::string file = folder + "/" + c.file;
        ASSERT_EQ(0, system(("rm -rf " + KvShellWord(file)).c_str()));
        mkfifo(file.c_str(), 0644);
        Outcome o = RunHostLimited(PluginIn(folder) + "--text Ab --effect 'Happy Feet' " + KvShellWord(in) + " " + KvShellWord(Path("feet.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_TRUE(Has(o, c.note)) << o.output;
        EXPECT_TRUE(Has(o, "the pen style \"Footprints\" is drawn")) << o.output;
        EXPECT_TRUE(Exists(Path("feet.png")));
        unlink(Path("feet.png").c_str());
    }
}

TEST_F(KvHostPluginFolder, ADamagedListOfEffectsIsRefusedInOneLine)
{
    const std::string folder = MakeFolder("plugin");
    const std::string list = folder + "/Effects.txt";
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "Effects.txt: the list of effects is empty"},
        {"Special\tA\nno tab here\n", "Effects.txt: damaged list of effects (line 2: no category key and tab)"},
        {"Special\tA\nSpecial\tB", "Effects.txt: damaged list of effects (line 2: cut short)"},
        {"\tA\n", "(line 1: no category key and tab)"},
        {"Special\t\n", "(line 1: no effect name)"},
        {std::string("Special\tA\x01\x02\n", 12), "(line 1: not text)"},
        {std::string("Spe\0ial\tA\n", 10), "(line 1: not text)"},
    };
    for (const Case& c : cases) {
        std::ofstream(list, std::ios::binary) << c.bytes;
        Outcome o = RunHostLimited(PluginIn(folder) + "--list-effects");
        EXPECT_EQ(o.status, 1) << c.message << "\n" << o.output;
        EXPECT_TRUE(Has(o, c.message)) << o.output;
        EXPECT_EQ(Lines(o.output), 1u) << o.output;
    }
    unlink(list.c_str());
    mkdir(list.c_str(), 0755);
    Outcome o = RunHostLimited(PluginIn(folder) + "--list-effects");
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_TRUE(Has(o, "Effects.txt: is a folder, not a list of effects")) << o.output;

    // Pens.ini missing: the pen effects still draw, with a note naming it.
    rmdir(list.c_str());
    const std::string copy = "cp " + KvShellWord(std::string(KV_BIN_DIR) + "/Effects.txt") + " " + KvShellWord(list);
    ASSERT_EQ(0, system(copy.c_str()));
    unlink((folder + "/Styles/Pens.ini").c_str());
    std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    o = RunHostLimited(PluginIn(folder) + "--text Ab --effect 'Happy Feet' " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_TRUE(Has(o, "plugin/Styles/Pens.ini: missing; the pen style \"Footprints\" is drawn with a plain pen"))
        << o.output;
}

TEST_F(KvHostProgram, ARefusedRunChangesNoSetting)
{
    std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    Outcome o = RunHost("--text Keep --effect 'Plain Text' --primary red " + KvShellWord(in) + " " + KvShellWord(Path("first.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    const std::string settings = Slurp(Registry() + "/HKEY_CURRENT_USER.kvreg");
    ASSERT_FALSE(settings.empty());
    const std::string refused[] = {
        "--text Oops --effect Fir " + KvShellWord(in) + " " + KvShellWord(Path("r.png")),
        "--effect Nonsense " + KvShellWord(in) + " " + KvShellWord(Path("r.png")),
        "--text Other --category Nowhere " + KvShellWord(in) + " " + KvShellWord(Path("r.png")),
        "--text Other --primary green " + KvShellWord(Path("absent.png")) + " " + KvShellWord(Path("r.png")),
        "--text Other --font Nimbus " + Plugin("KvTestNoEntry") + KvShellWord(in) + " " + KvShellWord(Path("r.png")),
        "--text Other --selection 150,0,20,20 " + KvShellWord(in) + " " + KvShellWord(Path("r.png")),
        "--text Other " + KvShellWord(in) + " " + KvShellWord(Path("no/such/folder/r.png")),
    };
    for (const std::string& arguments : refused) {
        o = RunHost(arguments);
        EXPECT_EQ(o.status, 1) << arguments << "\n" << o.output;
    }
    EXPECT_FALSE(Exists(Path("r.png")));
    o = RunHost(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(Read(Path("again.png")).pixels, Read(Path("first.png")).pixels) << "a refused run changed the look";
    EXPECT_EQ(Slurp(Registry() + "/HKEY_CURRENT_USER.kvreg"), settings);
}

// A damaged settings file reads as no settings: the run says so, starts from the default look
// and keeps the damaged file beside the new one; a run after it reads the new file unremarked.
TEST_F(KvHostProgram, ADamagedSettingsFileIsToldAndKeptAside)
{
    const std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    const std::string file = Registry() + "/HKEY_CURRENT_USER.kvreg";
    Outcome o = RunHost("--text First --effect 'Plain Text' " + KvShellWord(in) + " " + KvShellWord(Path("first.png")));
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(Lines(o.output), 0u) << o.output;
    const std::string good = Slurp(file);
    for (const std::string& damage : {good.substr(0, good.size() / 2), std::string("not settings\n")}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
        std::filesystem::remove(file + ".corrupt.1");
        o = RunHost("--effect 'Plain Text' " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(o.output, "lumvero: " + file +
                                ": the settings file is damaged: the look starts from the default one, and the damaged "
                                "file is kept beside as HKEY_CURRENT_USER.kvreg.corrupt.N once the settings are stored\n");
        EXPECT_EQ(Slurp(file + ".corrupt.1"), damage);
        o = RunHost(KvShellWord(in) + " " + KvShellWord(Path("again.png")));
        EXPECT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(Lines(o.output), 0u) << o.output;
    }
}

// Settings that cannot be stored fail the run in one line that says why, leave the file and the
// links as they were and nothing beside them; a settings file the user made read-only is left as
// it is.
TEST_F(KvHostProgram, SettingsThatCannotBeStoredFailTheRunSayingWhy)
{
    namespace fs = std::filesystem;
    const std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    const std::string file = Registry() + "/HKEY_CURRENT_USER.kvreg";
    const struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
        bool unwritable = false;  // the folder is not the user's to write
    } cases[] = {
        {"a loop of links", [&] { fs::create_symlink("loop", file); fs::create_symlink(file, Registry() + "/loop"); },
         "a loop of symbolic links"},
        {"a link into a missing folder", [&] { fs::create_symlink(Path("gone/settings.kvreg"), file); },
         "No such file or directory"},
        {"a link to a folder", [&] { fs::create_directories(Path("dots")); fs::create_symlink(Path("dots"), file); },
         "Is a directory"},
        {"a read-only file",
         [&] {
             std::ofstream(file) << "KVREG 1\nK =\nEND\n";
             chmod(file.c_str(), 0444);
         },
         "Permission denied"},
        {"a named pipe", [&] { mkfifo(file.c_str(), 0600); }, "the settings file is a named pipe"},
        {"a folder the user cannot write", [&] { chmod(Registry().c_str(), 0555); }, "Permission denied", true},
    };
    // The superuser writes any folder: that case runs as nobody, where setpriv can make it so.
    const bool root = geteuid() == 0;
    const KvOtherUserRun other = KvRunAsNobody(KV_BIN_DIR, m_dir, {"lumvero", "Lumvero.8bf", "Effects.txt", "Styles"});
    if (!other.why.empty())
        std::cout << "note: a folder the user cannot write is not tried as another user: " << other.why << "\n";
    const bool asNobody = root && other.why.empty();
    const std::string open = Path("open");
    fs::create_directories(open);
    // The other user reaches the input and the output's folder, whatever the umask made them.
    chmod(m_dir.c_str(), 0755);
    chmod(in.c_str(), 0644);
    chmod(open.c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unwritable && root && !asNobody)
            continue;
        fs::remove_all(Registry());
        fs::remove_all(Path("dots"));
        fs::create_directories(Registry());
        c.make();
        // A named pipe is never opened here: it would wait for a writer.
        auto bytes = [&] { return fs::is_fifo(fs::symlink_status(file)) ? std::string("a pipe") : Slurp(file); };
        const std::string before = bytes();
        const std::string out = open + "/out.png";
        Outcome o = RunCommand(
            (c.unwritable && root ? other.prefix + KvShellWord(other.binDir + "/lumvero")
                                  : KvShellWord(KV_HOST_PROGRAM)) +
            " --text Other " + KvShellWord(in) + " " + KvShellWord(out));
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.output, "lumvero: cannot store the settings in the registry (" + Registry() + "): " + c.reason + "\n");
        EXPECT_FALSE(Exists(out));
        EXPECT_EQ(bytes(), before);
        for (const std::string& folder : {m_dir, Registry()})
            for (const auto& e : fs::recursive_directory_iterator(folder))
                EXPECT_NE(e.path().extension(), ".lock") << e.path() << " is left behind";
        chmod(Registry().c_str(), 0755);
        struct stat st {};
        if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(st.st_mode & 0777, 0444u);
        }
    }
}

// Settings on a file system mounted read-only: the run fails saying so, not that the user lacks
// permission. The file system is a tmpfs of a mount namespace of the run's own.
TEST_F(KvHostProgram, SettingsOnAReadOnlyFileSystemAreToldSo)
{
    const std::string in = Write("in.png", Pattern(30, 20, 3));
    const std::string mount = Path("mount");
    mkdir(mount.c_str(), 0755);
    std::string unshare;
    for (const char* way : {"unshare -rm", "unshare -m"})
        if (unshare.empty() && system((std::string(way) + " true 2>/dev/null").c_str()) == 0)
            unshare = way;
    if (unshare.empty())
        GTEST_SKIP() << "no mount namespace can be made here";
    const std::string reg = mount + "/settings";
    const std::string script = "mount -t tmpfs tmpfs " + KvShellWord(mount) + " && mkdir " + KvShellWord(reg) +
                               " && KV_REGISTRY_DIR=" + KvShellWord(reg) + " " + KvShellWord(KV_HOST_PROGRAM) + " " +
                               Plugin("KvTestInvert") + "--text First " + KvShellWord(in) + " " +
                               KvShellWord(Path("first.png")) + " && mount -o remount,ro " + KvShellWord(mount) +
                               " && KV_REGISTRY_DIR=" + KvShellWord(reg) + " " + KvShellWord(KV_HOST_PROGRAM) + " " +
                               Plugin("KvTestInvert") + "--text Second " + KvShellWord(in) + " " +
                               KvShellWord(Path("second.png"));
    Outcome o = RunCommand(unshare + " sh -c " + KvShellWord(script));
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_EQ(o.output, "lumvero: cannot store the settings in the registry (" + reg + "): Read-only file system\n");
    EXPECT_TRUE(Exists(Path("first.png")));
    EXPECT_FALSE(Exists(Path("second.png")));
}

TEST_F(KvHostProgram, HostPathsAreTakenAsTyped)
{
    Write("case.png", Pattern(30, 20, 3));
    std::string in = Write("in.png", Pattern(30, 20, 3));
    Write("mask.png", KvFlatImage(30, 20, 255));
    struct Case {
        std::string arguments;
        const char* message;
    };
    for (const Case& c : {Case{KvShellWord(Path("Case.PNG")) + " " + KvShellWord(Path("o.png")), "Case.PNG: cannot open"},
                          Case{"--mask " + KvShellWord(Path("MASK.PNG")) + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")),
                               "MASK.PNG: cannot open"},
                          Case{KvShellWord(Path("a\\b.png")) + " " + KvShellWord(Path("o.png")), "a\\b.png: cannot open"}}) {
        Outcome o = RunHost(Plugin("KvTestInvert") + c.arguments);
        EXPECT_EQ(o.status, 1) << c.arguments << "\n" << o.output;
        EXPECT_TRUE(Has(o, c.message)) << o.output;
    }
    EXPECT_FALSE(Exists(Path("o.png")));

    // Names with backslashes, in the file and in its folder, are files of their own.
    ASSERT_EQ(0, rename(in.c_str(), Path("a\\b.png").c_str()));
    mkdir(Path("x\\y").c_str(), 0755);
    Outcome o = RunHost(Plugin("KvTestInvert") + KvShellWord(Path("a\\b.png")) + " " + KvShellWord(Path("c\\d.png")));
    EXPECT_EQ(o.status, 0) << o.output;
    o = RunHost(Plugin("KvTestInvert") + KvShellWord(Path("a\\b.png")) + " " + KvShellWord(Path("x\\y") + "/o.png"));
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(Read(Path("c\\d.png")).width, 30);
    EXPECT_EQ(Read(Path("x\\y") + "/o.png").width, 30);
    // The same through a named temporary file, as on file systems without unnamed ones.
    KvHostUseNamedTempFilesForTesting(true);
    std::string error;
    EXPECT_TRUE(KvWriteHostImage(Path("x\\y") + "/named.png", Pattern(5, 4, 3), error)) << error;
    KvHostUseNamedTempFilesForTesting(false);
    EXPECT_EQ(Read(Path("x\\y") + "/named.png").width, 5);
    EXPECT_FALSE(Exists(Path("c")));
    EXPECT_FALSE(Exists(Path("x")));
}

TEST_F(KvHostProgram, NamesNotFoundAreAnsweredWithTheNearestOnes)
{
    std::string in = Write("in.png", KvFlatImage(160, 60, 128));
    struct Case {
        const char* options;
        int status;
        const char* message;
        const char* absent;
    };
    const Case cases[] = {
        {"--effect Neon", 1, "no effect \"Neon\" (nearest: \"Neon Text\", \"NeonFilled\"", "category"},
        {"--category Special --effect Neon", 1,
         "no effect \"Neon\" in the category \"Special\" (nearest: \"Neon Text\", \"NeonFilled\"", nullptr},
        {"--effect Steal", 1, "no effect \"Steal\" (nearest: \"Steel\"", "category"},
        {"--effect Qqqqqqqq", 1, "no effect \"Qqqqqqqq\" (see --list-effects)", "nearest"},
        {"--category speciall", 1, "no effect category \"speciall\" (nearest: \"Special\"", nullptr},
        {"--category special --effect 'neon text'", 0, "", "no effect"},
        {"--category 'MORE SPECIAL' --effect 'happy feet'", 0, "", "no effect"},
        // The style drawn in is named.
        {"--style Wobbly", 0, "\"Liberation Sans\" has no style \"Wobbly\"; the nearest, \"Regular\", was used",
         nullptr},
        {"--font 'DejaVu Sans' --style Bld", 0, "\"DejaVu Sans\" has no style \"Bld\"; the nearest, \"Book\", was used",
         nullptr},
        {"--font 'DejaVu Sans' --style 'Bold Oblique'", 0, "", "no style"},
        // A style word beside words or numbers that are no style is the nearest style, not the
        // style asked.
        {"--font 'Liberation Sans' --style 'Wobbly Bold'", 0,
         "\"Liberation Sans\" has no style \"Wobbly Bold\"; the nearest, \"Bold\", was used", nullptr},
        {"--font 'DejaVu Sans' --style '600 Oblique'", 0,
         "\"DejaVu Sans\" has no style \"600 Oblique\"; the nearest, \"Oblique\", was used", nullptr},
        {"--font 'DejaVu Sans' --style 'Bold Narrow'", 0,
         "\"DejaVu Sans\" has no style \"Bold Narrow\"; the nearest, \"Bold\", was used", nullptr},
        {"--font 'DejaVu Sans' --style 'Condensed Bold'", 0, "", "no style"},
    };
    for (const Case& c : cases) {
        Outcome o = RunHost(std::string(c.options) + " " + KvShellWord(in) + " " + KvShellWord(Path("o.png")));
        EXPECT_EQ(o.status, c.status) << c.options << "\n" << o.output;
        EXPECT_TRUE(Has(o, c.message)) << c.options << "\n" << o.output;
        if (c.absent) {
            EXPECT_FALSE(Has(o, c.absent)) << c.options << "\n" << o.output;
        }
        EXPECT_LE(Lines(o.output), 1u) << o.output;
    }
    Outcome o = RunHost("--version");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output.rfind("lumvero ", 0), 0u) << o.output;
    EXPECT_EQ(Lines(o.output), 1u) << o.output;
}

// tools/run.sh with arguments runs the host from the caller's folder, the project's set-up and
// build steps stubbed out here by scripts that print a line each, as the real ones do.
TEST_F(KvHostProgram, RunShTakesPathsFromTheCallersFolderAndNamesItsOutput)
{
    const std::string root = Path("root"), caller = Path("caller");
    ASSERT_EQ(0, system(("mkdir -p " + KvShellWord(root + "/tools") + " " + KvShellWord(root + "/build/bin") + " " +
                         KvShellWord(caller + "/sub") + " && cp " +
                         KvShellWord(std::string(KV_SOURCE_DIR) + "/tools/run.sh") + " " + KvShellWord(root + "/tools/") +
                         " && printf '#!/bin/sh\\necho step done\\n' > " + KvShellWord(root + "/tools/setup.sh") +
                         " && cp " + KvShellWord(root + "/tools/setup.sh") + " " + KvShellWord(root + "/tools/build.sh") +
                         " && chmod +x " + KvShellWord(root + "/tools/") + "*.sh && ln -s " +
                         KvShellWord(KV_HOST_PROGRAM) + " " + KvShellWord(root + "/build/bin/lumvero"))
                            .c_str()));
    Write("caller/in.png", Pattern(30, 20, 3));
    Outcome o = RunCommand("cd " + KvShellWord(caller) + " && ../root/tools/run.sh " + Plugin("KvTestInvert") +
                           "in.png sub/../out.png --progress");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(Read(caller + "/out.png").width, 30);
    // The closing line names the file by its full path, wherever the caller is, without the
    // steps typed to reach it.
    const std::string last = o.output.substr(o.output.rfind('\n', o.output.size() - 2) + 1);
    EXPECT_EQ(last.rfind("run: wrote /", 0), 0u) << o.output;
    EXPECT_GT(last.size(), 16u);
    EXPECT_EQ(last.substr(last.size() - 16), "/caller/out.png\n") << o.output;
    EXPECT_EQ(last.find("/sub/"), std::string::npos) << o.output;
    // Standard output carries what the host prints and nothing else: the steps' lines and the
    // script's own go to standard error, so the host's output can be piped on.
    o = RunCommand("(cd " + KvShellWord(caller) + " && ../root/tools/run.sh " + Plugin("KvTestInvert") +
                   "in.png out.png 2>/dev/null)");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output, "");
    const Outcome listed = RunCommand("(" + KvShellWord(KV_HOST_PROGRAM) + " --list-effects 2>/dev/null)");
    ASSERT_EQ(listed.status, 0) << listed.output;
    ASSERT_GT(Lines(listed.output), 2u) << listed.output;
    o = RunCommand("(cd " + KvShellWord(caller) + " && ../root/tools/run.sh --list-effects 2>/dev/null)");
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(o.output.size(), listed.output.size());
    EXPECT_EQ(o.output.substr(0, 100), listed.output.substr(0, 100));
    o = RunCommand("(cd " + KvShellWord(caller) + " && ../root/tools/run.sh --list-effects 2>/dev/null) | head -2");
    EXPECT_EQ(o.output, listed.output.substr(0, listed.output.find('\n', listed.output.find('\n') + 1) + 1));
    o = RunCommand("cd " + KvShellWord(caller) + " && ../root/tools/run.sh " + Plugin("KvTestInvert") + "absent.png out2.png");
    EXPECT_EQ(o.status, 1) << o.output;
    EXPECT_FALSE(Has(o, "run: wrote")) << o.output;
}

// tools/run.sh finds OUTPUT by passing over the options' values, so it must know every option that
// takes one: a missing one makes it name a value or the INPUT as what it wrote.
TEST(KvHostRunSh, PassesOverTheValuesOfExactlyTheOptionsThatTakeOne)
{
    std::ifstream script(std::string(KV_SOURCE_DIR) + "/tools/run.sh");
    std::string line, pattern;
    for (std::string previous; std::getline(script, line); previous = line)
        if (line.find("i=$((i + 1))") != std::string::npos)
            pattern = previous;
    ASSERT_FALSE(pattern.empty()) << "no case in tools/run.sh passes over a value";
    pattern = pattern.substr(pattern.find_first_not_of(' '));
    ASSERT_EQ(pattern.back(), ')') << pattern;
    std::set<std::string> listed;
    std::stringstream alternatives(pattern.substr(0, pattern.size() - 1));
    for (std::string name; std::getline(alternatives, name, '|');)
        listed.insert(name);
    const std::vector<std::string> taking = KvHostValueOptions();
    EXPECT_EQ(listed, std::set<std::string>(taking.begin(), taking.end()));
}

namespace {

// FNV-1a over a file's bytes: a fingerprint of what a run wrote.
uint64_t Fingerprint(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

}  // namespace

// What runs write, the image's bytes and the settings, is exactly what they wrote when these
// figures were taken: work done before the drawing (the font configuration, the dialog on the
// screen nobody sees) must not change a byte of either. Each run starts from the settings the
// runs before it left, so the saved look is read back as well as written. A change that is meant
// to change the pictures updates the figures (a failure prints the new ones).
TEST_F(KvHostProgram, RunsWriteTheRecordedBytesAndSettings)
{
    KvHostImage mask = KvFlatImage(200, 80, 0);
    for (int32 y = 0; y < 80; ++y)
        memset(mask.Row(y) + 90 * 3, 255, 110 * 3);
    const std::string maskFile = Write("mask.bmp", mask);
    struct Case {
        std::string options;
        int32 width, height;
        uint64_t fingerprint;
    };
    const Case cases[] = {
        {"--text Lumvero --effect Steel", 1, 1, 0xe16eb73c38f5d6f4ull},
        {"", 300, 100, 0xdaae94c8a6ec407dull},  // the saved look
        {"--text Hello --effect 'Plain Text' --font 'DejaVu Sans' --style Bold --primary '#C02020'", 240, 90, 0xca0e4163257f5d3bull},
        {"--text Jumbled --effect Ransom", 200, 60, 0x54426d954431ffb1ull},  // letters placed by the random generator
        {"--effect Steel --keep-aspect no --secondary yellow --selection 30,20,120,40 --mask " + KvShellWord(maskFile), 200, 80,
         0x2fe56437f0abd32full},
        {"--text Persist --font Arial", 160, 60, 0xf2cee593bdc5545aull},  // a family that fontconfig substitutes
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string in = Write("in" + std::to_string(n) + ".bmp", Pattern(c.width, c.height, 3));
        const std::string out = Path("out" + std::to_string(n++) + ".bmp");
        Outcome o = RunHost(c.options + " " + KvShellWord(in) + " " + KvShellWord(out));
        ASSERT_EQ(o.status, 0) << c.options << "\n" << o.output;
        char actual[32];
        snprintf(actual, sizeof actual, "0x%016llxull", (unsigned long long)Fingerprint(Slurp(out)));
        EXPECT_EQ(Fingerprint(Slurp(out)), c.fingerprint) << c.options << ": now " << actual;
    }
    const char kSettings[] = R"(KVREG 1
K =
K =Software
K =Software\Brindlemoor
K =Software\Brindlemoor\Lumvero
K =Software\Brindlemoor\Lumvero\FilenameHistories
K =Software\Brindlemoor\Lumvero\FilenameHistories\LumveroText
V =1 1 5065727369737400
V =2 1 4a756d626c656400
V =3 1 48656c6c6f00
V =4 1 4c756d7665726f00
V =5 1 00
K =Software\Brindlemoor\Lumvero\Settings
V =Current%20Text 1 5065727369737400
V =Current%20Effect%20Category 1 5370656369616c00
V =Current%20Effect 1 537465656c00
V =Current%20Primary%20Colour 4 c0202000
V =Current%20Secondary%20Colour 4 ffff0000
V =Current%20Aspect 4 00000000
V =Current%20Font%20Family 1 4c696265726174696f6e2053616e7300
V =Current%20Font%20Style 4 07000000
V =Custom%20File 1 00
V =Custom%20Invert 4 00000000
V =Custom%20Stretch 4 00000000
V =Custom%20Blur 4 00000000
END
)";
    EXPECT_EQ(Slurp(Registry() + "/HKEY_CURRENT_USER.kvreg"), kSettings);
}
