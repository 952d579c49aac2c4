// The built Lumvero module under a host that does not do what the filter asks: an image of a mode
// or planes it does not draw in, a filter rectangle the image does not hold, advanceState answers
// without the pixels asked for, missing callbacks, and selectors out of order.
#include "host/KvFilterHost.h"
#include "host/KvPluginModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// advanceState as the real host answers it, then changed by `alter` (the record after the answer).
KvFilterHost* g_host = nullptr;
std::function<int16(FilterRecord&, int16)> g_alter;

int16 AlteredAdvance()
{
    const int16 code = g_host->AdvanceState();
    return g_alter ? g_alter(g_host->Record(), code) : code;
}

struct AlteredHost {
    explicit AlteredHost(KvFilterHost& host, std::function<int16(FilterRecord&, int16)> alter)
    {
        g_host = &host;
        g_alter = std::move(alter);
        host.Record().advanceState = AlteredAdvance;
    }
    ~AlteredHost()
    {
        g_host = nullptr;
        g_alter = nullptr;
    }
};

bool IsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

std::string ErrorOf(const KvFilterHost& host, int16 result)
{
    return host.ErrorText(result);
}

class KvHostedUnfitHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(plugin.Load(Module("Lumvero"), error)) << error;
    }
    KvPluginModule plugin;
};

}  // namespace

// An image the filter does not draw in is refused with the protocol's code before anything is
// asked of the host, and the image stays as it was.
TEST_F(KvHostedUnfitHost, ImagesOfAModeOrPlanesItDoesNotDrawInAreRefusedUntouched)
{
    struct Case {
        const char* name;
        int16 mode;
        int16 planes;
    };
    const Case cases[] = {
        {"bitmap (1 bit)", 0, 1},   {"grey", 1, 1},          {"indexed", 2, 1},  {"CMYK", 4, 4},
        {"Lab", 9, 3},              {"16-bit RGB", 11, 3},   {"RGB of one plane", plugInModeRGBColor, 1},
        {"RGB of two planes", plugInModeRGBColor, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = Pattern(200, 100, 3);
        const KvHostImage original = image;
        KvFilterHost host(image);
        host.Record().imageMode = c.mode;
        host.Record().planes = c.planes;
        EXPECT_EQ(host.Run(plugin.Entry()), filterBadMode);
        EXPECT_NE(ErrorOf(host, filterBadMode).find("mode"), std::string::npos) << ErrorOf(host, filterBadMode);
        EXPECT_TRUE(host.Requests().empty());
        EXPECT_EQ(image.pixels, original.pixels);
    }
}

// A filter rectangle with no area, or one reaching past the image (a side past 32767 that the
// record's 16 bits turned negative), is refused with a text, not answered as done with nothing
// drawn.
TEST_F(KvHostedUnfitHost, FilterRectanglesTheImageDoesNotHoldAreRefusedWithAText)
{
    struct Case {
        const char* name;
        Rect filterRect;
    };
    const Case cases[] = {
        {"empty", {10, 10, 10, 50}},
        {"turned inside out", {50, 50, 10, 10}},
        {"a side past 32767", {0, 0, 100, (int16)40000}},
        {"past the image's right", {0, 0, 100, 300}},
        {"past the image's bottom", {0, 0, 101, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = Pattern(200, 100, 3);
        const KvHostImage original = image;
        KvFilterHost host(image);
        host.Record().filterRect = c.filterRect;
        const int16 result = host.Run(plugin.Entry());
        EXPECT_EQ(result, errReportString);
        EXPECT_NE(ErrorOf(host, result).find("area"), std::string::npos) << ErrorOf(host, result);
        EXPECT_TRUE(host.Requests().empty());
        EXPECT_EQ(image.pixels, original.pixels);
    }
}

// advanceState that answers success with other pixels than those asked for ends the run with a
// text that names the fault, writing nothing outside the buffers the host gave.
TEST_F(KvHostedUnfitHost, AnswersWithoutThePixelsAskedForEndTheRunWithAText)
{
    struct Case {
        const char* name;
        bool masked;
        std::function<void(FilterRecord&)> alter;
        const char* says;
    };
    const Case cases[] = {
        {"no output buffer", false, [](FilterRecord& r) { r.outData = nullptr; }, "no pixels"},
        {"output rows cut at the image's edge", false,
         [](FilterRecord& r) {
             if (!IsEmpty(r.outRect))
                 r.outRect.bottom -= 1;
         },
         "other"},
        {"an empty output area", false, [](FilterRecord& r) { r.outRect.right = r.outRect.left; }, "other"},
        {"one row of output", false, [](FilterRecord& r) { r.outRect.bottom = r.outRect.top + 1; }, "other"},
        {"output rows too short", false, [](FilterRecord& r) { r.outRowBytes /= 3; }, "short"},
        {"output rows of no length", false, [](FilterRecord& r) { r.outRowBytes = 0; }, "short"},
        {"no mask buffer", true, [](FilterRecord& r) { r.maskData = nullptr; }, "no pixels"},
        {"mask rows too short", true, [](FilterRecord& r) { r.maskRowBytes /= 2; }, "short"},
        {"another mask area", true,
         [](FilterRecord& r) {
             if (!IsEmpty(r.maskRect))
                 r.maskRect.top += 1;
         },
         "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = Pattern(300, 200, 3);
        KvHostMask mask;
        mask.width = 300;
        mask.height = 200;
        mask.bytes.assign(300 * 200, 255);
        KvFilterHost host(image, c.masked ? &mask : nullptr);
        AlteredHost altered(host, [&](FilterRecord& r, int16 code) {
            if (code == noErr)
                c.alter(r);
            return code;
        });
        const int16 result = host.Run(plugin.Entry());
        EXPECT_EQ(result, errReportString);
        EXPECT_NE(ErrorOf(host, result).find(c.says), std::string::npos) << ErrorOf(host, result);
    }
}

// Without an abort test or a progress callback the filter draws as with them; without
// advanceState it asks nothing and says the host cannot give pixels.
TEST_F(KvHostedUnfitHost, MissingCallbacksAreDoneWithoutOrRefused)
{
    const KvHostImage original = Pattern(300, 200, 4);
    KvHostImage drawn = original;
    {
        KvFilterHost host(drawn);
        ASSERT_EQ(host.Run(plugin.Entry()), noErr);
    }
    ASSERT_NE(drawn.pixels, original.pixels);

    KvHostImage image = original;
    {
        KvFilterHost host(image);
        host.Record().abortProc = nullptr;
        host.Record().progressProc = nullptr;
        host.Record().errorString = nullptr;
        host.Record().colorServices = nullptr;
        host.Record().displayPixels = nullptr;
        host.Record().handleProcs = nullptr;
        EXPECT_EQ(host.Run(plugin.Entry()), noErr);
    }
    EXPECT_EQ(image.pixels, drawn.pixels);

    image = original;
    KvFilterHost host(image);
    host.Record().advanceState = nullptr;
    EXPECT_EQ(host.Run(plugin.Entry()), filterBadParameters);
    EXPECT_EQ(image.pixels, original.pixels);
}

// A stop asked for at the first tile, during or after the drawing ends the run as cancelled;
// one asked for at the first tile leaves the image as it was (the host keeps no output of a call
// that failed).
TEST_F(KvHostedUnfitHost, AStopAskedAtEachStageCancels)
{
    // 300 x 300 is three rows of three tiles.
    for (int after : {1, 2, 5, 9}) {
        SCOPED_TRACE(after);
        KvHostImage image = Pattern(300, 300, 3);
        const KvHostImage original = image;
        KvFilterHost host(image);
        host.SetCancelAfter(after);
        EXPECT_EQ(host.Run(plugin.Entry()), userCanceledErr);
        EXPECT_EQ(host.AbortTests(), after);
        if (after <= 3) {
            EXPECT_EQ(image.pixels, original.pixels);
        }
    }
    // An advanceState refused at its last request, and at the first.
    for (int at : {1, 3}) {
        SCOPED_TRACE(at);
        KvHostImage image = Pattern(300, 300, 3);
        const KvHostImage original = image;
        KvFilterHost host(image);
        host.Faults().advanceFailAt = at;
        host.Faults().advanceFailCode = readErr;
        EXPECT_EQ(host.Run(plugin.Entry()), readErr);
        if (at == 1) {
            EXPECT_EQ(image.pixels, original.pixels);
        }
    }
}

// Selectors out of order: Finish or Continue without Start change nothing and succeed; Start
// without Prepare draws the record's filter rectangle as a whole run does; Start twice draws
// twice; an unknown selector leaves the result as the host set it.
TEST_F(KvHostedUnfitHost, SelectorsOutOfOrderNeitherCrashNorDrawElsewhere)
{
    // A run on a small image first, so that a Start without Prepare would find its rectangle.
    {
        KvHostImage small = Pattern(40, 30, 3);
        KvFilterHost host(small);
        ASSERT_EQ(host.Run(plugin.Entry()), noErr);
    }
    const KvHostImage original = Pattern(400, 150, 3);
    KvHostImage whole = original;
    {
        KvFilterHost host(whole);
        ASSERT_EQ(host.Run(plugin.Entry()), noErr);
    }
    {
        KvHostImage image = original;
        KvFilterHost host(image);
        EXPECT_EQ(host.Call(plugin.Entry(), filterSelectorFinish), noErr);
        EXPECT_EQ(host.Call(plugin.Entry(), filterSelectorContinue), noErr);
        EXPECT_EQ(host.Call(plugin.Entry(), 77), noErr);
        EXPECT_EQ(host.Call(plugin.Entry(), -3), noErr);
        EXPECT_EQ(image.pixels, original.pixels);
    }
    // The small run first, then Start without Prepare on the larger image.
    {
        KvHostImage small = Pattern(40, 30, 3);
        KvFilterHost host(small);
        ASSERT_EQ(host.Run(plugin.Entry()), noErr);
    }
    {
        KvHostImage image = original;
        KvFilterHost host(image);
        EXPECT_EQ(host.Call(plugin.Entry(), filterSelectorStart), noErr);
        EXPECT_EQ(image.pixels, whole.pixels);
        // Start once more over the drawn image: it draws again, and says so.
        EXPECT_EQ(host.Call(plugin.Entry(), filterSelectorStart), noErr);
        EXPECT_EQ(host.Call(plugin.Entry(), filterSelectorFinish), noErr);
        EXPECT_EQ(host.Call(plugin.Entry(), filterSelectorFinish), noErr);
    }
}

// Images of one pixel, one row, and a side past 30000 run to their end.
TEST_F(KvHostedUnfitHost, ImagesOfOnePixelOneRowOrSidesPast30000RunToTheirEnd)
{
    struct Case {
        int32 w, h;
    };
    for (const Case c : {Case{1, 1}, Case{300, 1}, Case{1, 300}, Case{32767, 2}, Case{3, 30001}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        KvHostImage image = Pattern(c.w, c.h, 4);
        KvFilterHost host(image);
        EXPECT_EQ(host.Run(plugin.Entry()), noErr);
    }
}
