// The host's answers to requests, checked through a hand-written filter entry.
#include "host/KvFilterHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::function<void(FilterRecord*, int16*)> g_start;

extern "C" void ScriptedEntry(int16 selector, FilterRecord* record, int32*, int16* result)
{
    if (selector == filterSelectorStart && g_start)
        g_start(record, result);
}

KvHostImage Image(int32 w, int32 h, int32 planes, uint8_t value)
{
    KvHostImage image;
    image.Allocate(w, h, planes);
    std::fill(image.pixels.begin(), image.pixels.end(), value);
    return image;
}

}  // namespace

TEST(KvFilterHost, RequestsOutsideTheImageOrItsPlanesAreRefused)
{
    struct Case {
        const char* name;
        Rect in;
        int16 lo, hi;
        Fixed rate;
        int16 expected;
    };
    const Fixed one = 1 << 16;
    const Case cases[] = {
        {"whole image", {0, 0, 30, 41}, 0, 2, one, noErr},
        {"one past the right edge", {0, 0, 30, 42}, 0, 2, one, filterBadParameters},
        {"negative top", {-1, 0, 5, 5}, 0, 2, one, filterBadParameters},
        {"a fourth plane of a three-plane image", {0, 0, 5, 5}, 0, 3, one, filterBadParameters},
        {"planes reversed", {0, 0, 5, 5}, 2, 1, one, filterBadParameters},
        {"sampled at 4, up to the rounded-up size", {0, 0, 8, 11}, 0, 2, 4 * one, noErr},
        {"sampled at 4, one past it", {0, 0, 8, 12}, 0, 2, 4 * one, filterBadParameters},
        {"a rate below one", {0, 0, 5, 5}, 0, 2, one / 2, filterBadParameters},
        {"a fractional rate", {0, 0, 5, 5}, 0, 2, one + one / 2, filterBadParameters},
    };
    for (const Case& c : cases) {
        KvHostImage image = Image(41, 30, 3, 9);
        KvFilterHost host(image);
        int16 answer = 1;
        g_start = [&](FilterRecord* r, int16*) {
            r->inRect = c.in;
            r->inLoPlane = c.lo;
            r->inHiPlane = c.hi;
            r->inputRate = c.rate;
            answer = r->advanceState();
            r->inRect = Rect{0, 0, 0, 0};
        };
        EXPECT_EQ(host.Run(ScriptedEntry), noErr);
        EXPECT_EQ(answer, c.expected) << c.name;
    }
    g_start = nullptr;
}

TEST(KvFilterHost, OutputIsCommittedWithTheHostsOwnMaskingUnlessTheFilterTakesItOver)
{
    struct Case {
        bool autoMask;
        bool copySource;
        uint8_t expectSelected, expectHalf, expectUntouchedByte;
    };
    // The filter writes 255 into one plane of a 100-grey image, masked 255, 128 and 0.
    const Case cases[] = {
        {true, true, 255, 178, 100},
        {false, true, 255, 255, 255},
        {false, false, 255, 255, 255},
    };
    for (const Case& c : cases) {
        KvHostImage image = Image(3, 1, 3, 100);
        KvHostMask mask{3, 1, {255, 128, 0}};
        KvFilterHost host(image, &mask);
        host.SetCopySourceToOutput(c.copySource);
        uint8_t firstByte = 1;
        g_start = [&](FilterRecord* r, int16*) {
            r->autoMask = c.autoMask;
            r->outRect = Rect{0, 0, 1, 3};
            r->outLoPlane = r->outHiPlane = 1;
            ASSERT_EQ(r->advanceState(), noErr);
            ASSERT_EQ(r->outRowBytes, 3);
            uint8_t* out = static_cast<uint8_t*>(r->outData);
            firstByte = out[0];
            out[0] = out[1] = out[2] = 255;
            r->outRect = Rect{0, 0, 0, 0};
        };
        ASSERT_EQ(host.Run(ScriptedEntry), noErr);
        EXPECT_EQ(firstByte, c.copySource ? 100 : 0);
        EXPECT_EQ(image.Row(0)[1], c.expectSelected);
        EXPECT_EQ(image.Row(0)[4], c.expectHalf);
        EXPECT_EQ(image.Row(0)[7], c.expectUntouchedByte);
        EXPECT_EQ(image.Row(0)[0], 100);  // planes not asked for stay
    }
    g_start = nullptr;
}

TEST(KvFilterHost, AFilterThatNeverStopsAskingIsStopped)
{
    KvHostImage image = Image(2, 2, 3, 0);
    KvFilterHost host(image);
    g_start = [](FilterRecord* r, int16*) {
        r->inRect = Rect{0, 0, 1, 1};
        r->inHiPlane = 2;
    };
    // Continue is never answered by emptying the request.
    EXPECT_EQ(host.Run(ScriptedEntry), filterBadParameters);
    g_start = nullptr;
}
