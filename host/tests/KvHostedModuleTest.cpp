// The built modules, loaded as a host loads them and called through their exported entry.
#include "host/KvFilterHost.h"
#include "host/KvPluginModule.h"
#include "KvUtil2/KvWorkers.h"
#include "KvUtil2/tests/KvThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Module(const char* name)
{
    return std::string(KV_BIN_DIR) + "/" + name + ".8bf";
}

KvHostImage Pattern(int32 w, int32 h, int32 planes)
{
    KvHostImage image;
    image.Allocate(w, h, planes);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (uint8_t)(i * 7 + i / 5);
    return image;
}

// Sets KV_TEST_FILTER for one scope.
class Behaviour {
public:
    explicit Behaviour(const char* value) { setenv("KV_TEST_FILTER", value, 1); }
    ~Behaviour() { unsetenv("KV_TEST_FILTER"); }
};

}  // namespace

TEST(KvHostedModule, LumveroDescribesItselfAndDrawsItsHeadlineInBothPhases)
{
    KvPluginModule plugin;
    std::string error;
    ASSERT_TRUE(plugin.Load(Module("Lumvero"), error)) << error;
    const KvFilterDescription& d = plugin.Description();
    EXPECT_EQ(d.name, "Lumvero...");
    EXPECT_EQ(d.category, "Fennick");
    EXPECT_EQ(d.entryName, "PluginMain");
    EXPECT_EQ(d.version, 0x00040000);
    EXPECT_TRUE(d.supportsRGB);
    for (int c = 1; c <= 7; ++c)
        EXPECT_EQ(d.CaseFlags(c), (c == 1 || c == 4 || c == 6) ? 0x06 : 0x0E) << "case " << c;

    for (int32 planes : {3, 4}) {
        KvHostImage image = Pattern(301, 131, planes);
        const KvHostImage original = image;
        KvFilterHost host(image);
        EXPECT_EQ(host.Run(plugin.Entry()), noErr);
        EXPECT_NE(image.pixels, original.pixels) << "no headline drawn";
        EXPECT_EQ(host.Requests()[0].inHiPlane, planes - 1);
        // The layers are reported while the first tile is rendered, then the six tiles.
        const auto& calls = host.ProgressCalls();
        ASSERT_GT(calls.size(), 6u);
        EXPECT_EQ(calls.back(), std::make_pair(5, 6));
        EXPECT_NE(calls.front().second, 6);
    }
}

// A host unloads the module between runs and loads it again in the same process: the second load
// draws what the first drew. (The system may keep the module mapped in between, its thread-local
// objects holding it until their thread ends; what the first run ended must start again.)
TEST(KvHostedModule, LumveroDrawsTheSameAfterAnUnloadAndALoadAgain)
{
    const KvHostImage original = Pattern(160, 90, 3);
    decltype(KvHostImage::pixels) drawn[2];
    for (auto& pixels : drawn) {
        KvPluginModule plugin;
        std::string error;
        ASSERT_TRUE(plugin.Load(Module("Lumvero"), error)) << error;
        KvHostImage image = original;
        KvFilterHost host(image);
        ASSERT_EQ(host.Run(plugin.Entry()), noErr);
        pixels = image.pixels;
        plugin.Unload();
    }
    EXPECT_NE(drawn[0], original.pixels) << "no headline drawn";
    EXPECT_EQ(drawn[1], drawn[0]);
}

// The module keeps its workers while it draws, and none is left once the call returns: the host
// may unload it at once, and no thread may run or wait in its code then. Loaded, run and
// unloaded several times, the process ends with the threads it had.
TEST(KvHostedModule, LumveroLeavesNoThreadBehindItsRuns)
{
    const KvHostImage original = Pattern(1500, 1000, 3);
    // The host's own workers (the picture may have been made on them) are ended after each call
    // as they are here: the count before is the process's threads without them, so that the
    // module's workers show above it even where a worker of each is all the processors allow.
    KvEndWorkers();
    const size_t before = KvThreadCount();
    size_t most = before;
    for (int run = 0; run < 3; ++run) {
        KvPluginModule plugin;
        std::string error;
        ASSERT_TRUE(plugin.Load(Module("Lumvero"), error)) << error;
        KvHostImage image = original;
        KvFilterHost host(image);
        host.SetProgressSink([&](int32, int32) { most = std::max(most, KvThreadCount()); });
        ASSERT_EQ(host.Run(plugin.Entry()), noErr);
        // Fewer is no fault: a thread the host had before (its own workers, which it ends after
        // each call, or one just joined that the system still lists) may be gone by then.
        EXPECT_LE(KvThreadCountAfterEnds(before), before) << "run " << run << ", the module still loaded";
        plugin.Unload();
        EXPECT_LE(KvThreadCountAfterEnds(before), before) << "run " << run;
    }
    // Else the test would show nothing: the workers were there while the tiles were drawn.
    if (KvWorkerCount() > 1) {
        EXPECT_GT(most, before);
    }
}

TEST(KvHostedModule, HostFailuresReachTheHostAsTheirCodes)
{
    KvPluginModule plugin;
    std::string error;
    ASSERT_TRUE(plugin.Load(Module("Lumvero"), error)) << error;
    struct Case {
        const char* name;
        std::function<void(KvFilterHost&)> inject;
        int16 expected;
    };
    const Case cases[] = {
        {"cancel after a tile", [](KvFilterHost& h) { h.SetCancelAfter(1); }, userCanceledErr},
        {"stopped from outside", [](KvFilterHost& h) {
             static const std::atomic<bool> stop{true};
             h.SetStopFlag(&stop);
         }, userCanceledErr},
        {"advanceState out of memory", [](KvFilterHost& h) {
             h.Faults().advanceFailAt = 3;
             h.Faults().advanceFailCode = memFullErr;
         }, memFullErr},
        {"advanceState with a code of its own", [](KvFilterHost& h) {
             h.Faults().advanceFailAt = 1;
             h.Faults().advanceFailCode = 1234;
         }, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = Pattern(300, 300, 3);
        KvFilterHost host(image);
        c.inject(host);
        EXPECT_EQ(host.Run(plugin.Entry()), c.expected);
    }
}

TEST(KvHostedModule, FilterFailuresReachTheHostAsTheirCodes)
{
    KvPluginModule plugin;
    std::string error;
    ASSERT_TRUE(plugin.Load(Module("KvTestInvert"), error)) << error;
    struct Case {
        const char* behaviour;
        bool refuseHandles;
        int16 expected;
        const char* text;
    };
    const Case cases[] = {
        {"text:The font is missing", false, errReportString, "The font is missing"},
        {"code:-5", false, -5, nullptr},
        {"exception", false, -1, nullptr},
        {"other", false, -1, nullptr},
        {"params:16", true, memFullErr, nullptr},
        {"params:16", false, noErr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        Behaviour b(c.behaviour);
        KvHostImage image = Pattern(20, 20, 3);
        KvFilterHost host(image);
        host.Faults().refuseNewHandle = c.refuseHandles;
        int16 result = host.Run(plugin.Entry());
        EXPECT_EQ(result, c.expected);
        if (c.text) {
            EXPECT_EQ(host.ErrorText(result), c.text);
        }
    }
}

TEST(KvHostedModule, TheInvertingFilterChangesOnlyTheSelectionWeightedByTheMask)
{
    KvPluginModule plugin;
    std::string error;
    ASSERT_TRUE(plugin.Load(Module("KvTestInvert"), error)) << error;
    KvHostImage image = Pattern(140, 30, 4);
    const KvHostImage original = image;
    KvHostMask mask{140, 30, std::vector<uint8_t>(140 * 30, 255)};
    mask.bytes[(size_t)10 * 140 + 130] = 0;
    VRect selection{2, 3, 25, 139};
    KvFilterHost host(image, &mask, &selection);
    ASSERT_EQ(host.Run(plugin.Entry()), noErr);
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 140; ++x)
            for (int32 p = 0; p < 4; ++p) {
                uint8_t before = original.Row(y)[x * 4 + p], after = image.Row(y)[x * 4 + p];
                bool inside = y >= 2 && y < 25 && x >= 3 && x < 139 && !(y == 10 && x == 130);
                ASSERT_EQ(after, inside ? 255 - before : before) << x << "," << y << " plane " << p;
            }
}

TEST(KvHostedModule, UnfitModulesAreRefusedWithAReason)
{
    std::string junk = testing::TempDir() + "/junk.8bf";
    std::ofstream(junk) << "not a shared object";
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {Module("KvTestNoEntry"), "no entry point \"PluginMain\""},
        {Module("KvTestNoPropertyList"), "no property list"},
        {Module("KvTestBadPropertyList"), "invalid property list"},
        {Module("DoesNotExist"), "cannot load the plug-in"},
        {junk, "cannot load the plug-in"},
    };
    for (const Case& c : cases) {
        KvPluginModule plugin;
        std::string error;
        EXPECT_FALSE(plugin.Load(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(plugin.Entry(), nullptr);
    }
    if (!HasFailure())  // a failed test's file stays for a look
        std::remove(junk.c_str());
}
