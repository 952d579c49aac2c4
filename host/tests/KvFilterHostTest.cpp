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

// The filter always reads the image as it was before the run, and a masked output is weighed
// against that original, however many outputs over the same pixels were committed before (the
// areas below straddle the edges of the blocks the host keeps originals in; the larger picture
// keeps more blocks than one stretch of the store they are kept in holds, and is run again with
// every block kept on its own, as where no stretch can be mapped).
TEST(KvFilterHost, InputAndMaskingSeeTheOriginalAfterOutputsChangedTheImage)
{
    struct Case {
        int32 w, h;
        bool noStretches;
    };
    for (const Case& c : {Case{150, 70, false}, Case{1300, 900, false}, Case{1300, 900, true}}) {
        const int32 w = c.w, h = c.h;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (c.noStretches ? ", no stretches" : ""));
        KvHostImage image;
        image.Allocate(w, h, 4);
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = (uint8_t)(i * 7 + i / 5);
        const KvHostImage original = image;
        KvHostMask mask{w, h, std::vector<uint8_t>((size_t)w * h, 0)};
        for (size_t i = 0; i < mask.bytes.size(); ++i)
            mask.bytes[i] = (uint8_t)(i % 3 == 0 ? 255 : i % 3 == 1 ? 128 : 0);
        // The first output covers nearly all the picture; the second overlaps it, two planes only.
        const Rect first{10, 20, (int16)(h - 1), (int16)(w - 10)}, second{0, 60, (int16)h, 70};
        KvFilterHost host(image, &mask);
        host.Faults().noSavedStretches = c.noStretches;
        std::vector<uint8_t> seenIn, seenSampled;
        const int32 sampledW = (w + 3) / 4, sampledH = (h + 3) / 4;
        g_start = [&](FilterRecord* r, int16*) {
            auto output = [&](Rect area, int16 lo, int16 hi, uint8_t value) {
                r->outRect = area;
                r->outLoPlane = lo;
                r->outHiPlane = hi;
                ASSERT_EQ(r->advanceState(), noErr);
                const int32 bytes = (area.right - area.left) * (hi - lo + 1) * (area.bottom - area.top);
                std::fill_n(static_cast<uint8_t*>(r->outData), bytes, value);
                r->outRect = Rect{0, 0, 0, 0};
            };
            output(first, 0, 3, 250);
            output(second, 1, 2, 3);
            r->inRect = Rect{0, 0, (int16)h, (int16)w};
            r->inLoPlane = 0;
            r->inHiPlane = 3;
            r->inputRate = 1 << 16;
            ASSERT_EQ(r->advanceState(), noErr);  // commits the second output first
            const uint8_t* in = static_cast<const uint8_t*>(r->inData);
            seenIn.assign(in, in + (size_t)r->inRowBytes * h);
            r->inRect = Rect{0, 0, (int16)sampledH, (int16)sampledW};
            r->inputRate = 4 << 16;
            ASSERT_EQ(r->advanceState(), noErr);
            in = static_cast<const uint8_t*>(r->inData);
            seenSampled.assign(in, in + (size_t)r->inRowBytes * sampledH);
            r->inRect = Rect{0, 0, 0, 0};
        };
        ASSERT_EQ(host.Run(ScriptedEntry), noErr);
        g_start = nullptr;

        EXPECT_TRUE(std::equal(seenIn.begin(), seenIn.end(), original.pixels.begin(), original.pixels.end()));
        for (int32 y = 0; y < sampledH; ++y)
            for (int32 x = 0; x < sampledW; ++x)
                for (int32 p = 0; p < 4; ++p)
                    ASSERT_EQ(seenSampled[((size_t)y * sampledW + x) * 4 + p],
                              original.Row(std::min(y * 4, h - 1))[std::min(x * 4, w - 1) * 4 + p]);
        auto blend = [](int32 o, int32 v, int32 m) {
            return (uint8_t)(o + ((v - o) * m + (v >= o ? 127 : -127)) / 255);
        };
        auto inside = [](const Rect& r, int32 x, int32 y) {
            return y >= r.top && y < r.bottom && x >= r.left && x < r.right;
        };
        for (int32 y = 0; y < h; ++y) {
            for (int32 x = 0; x < w; ++x) {
                const uint8_t m = mask.bytes[(size_t)y * w + x];
                for (int32 p = 0; p < 4; ++p) {
                    const uint8_t o = original.Row(y)[x * 4 + p];
                    uint8_t expected = o;
                    if (inside(first, x, y))
                        expected = blend(o, 250, m);
                    if (inside(second, x, y) && p >= 1 && p <= 2)
                        expected = blend(o, 3, m);
                    ASSERT_EQ(image.Row(y)[x * 4 + p], expected) << x << "," << y << " plane " << p;
                }
            }
        }
    }
}

// Each row of outputs laid into the image behind the filter, while it goes on to the next, gives
// what laying each in at once gives: the image at the end, and what the filter is handed (the
// rows as the outputs before left them, the input as it was before the run), masked or not,
// with rows asked for again and an input asked for between.
TEST(KvFilterHost, OutputsLaidInBehindTheFilterGiveWhatLayingThemInAtOnceGives)
{
    const int32 w = 700, h = 600;
    struct Band {
        int16 top, bottom;
        bool input;
    };
    // The input is asked for right after rows changed for the first time: it must not see them.
    const Band bands[] = {{0, 128, false},   {128, 256, false}, {256, 384, false}, {200, 300, false},
                          {512, 600, false}, {384, 512, true},  {0, 64, false}};
    for (const bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "unmasked");
        std::vector<uint8_t> images[2], seen[2];
        for (int behind = 0; behind < 2; ++behind) {
            KvHostImage image;
            image.Allocate(w, h, 3);
            for (size_t i = 0; i < image.pixels.size(); ++i)
                image.pixels[i] = (uint8_t)(i * 7 + i / 9);
            KvHostMask mask{w, h, std::vector<uint8_t>((size_t)w * h, 0)};
            for (size_t i = 0; i < mask.bytes.size(); ++i)
                mask.bytes[i] = (uint8_t)(i * 5);
            KvFilterHost host(image, masked ? &mask : nullptr);
            host.SetCommitBehind(behind == 1);
            std::vector<uint8_t>& got = seen[behind];
            g_start = [&](FilterRecord* r, int16*) {
                for (size_t k = 0; k < std::size(bands); ++k) {
                    const Band& b = bands[k];
                    r->outRect = Rect{b.top, 0, b.bottom, (int16)w};
                    r->outLoPlane = 0;
                    r->outHiPlane = 2;
                    r->inRect = b.input ? Rect{0, 0, (int16)h, (int16)w} : Rect{0, 0, 0, 0};
                    r->inLoPlane = 0;
                    r->inHiPlane = 2;
                    r->inputRate = 1 << 16;
                    ASSERT_EQ(r->advanceState(), noErr);
                    uint8_t* out = static_cast<uint8_t*>(r->outData);
                    const size_t bytes = (size_t)r->outRowBytes * (b.bottom - b.top);
                    got.insert(got.end(), out, out + bytes);
                    if (b.input) {
                        const uint8_t* in = static_cast<const uint8_t*>(r->inData);
                        got.insert(got.end(), in, in + (size_t)r->inRowBytes * h);
                    }
                    for (size_t i = 0; i < bytes; ++i)
                        out[i] = (uint8_t)(out[i] * 3 + k + (i % 11 == 0 ? 1 : 0));
                }
                r->outRect = r->inRect = Rect{0, 0, 0, 0};
            };
            ASSERT_EQ(host.Run(ScriptedEntry), noErr);
            g_start = nullptr;
            images[behind].assign(image.pixels.begin(), image.pixels.end());
        }
        EXPECT_TRUE(images[0] == images[1]) << "the image differs";
        EXPECT_TRUE(seen[0] == seen[1]) << "what the filter was handed differs";
    }
}
