// Host calls turned into operations, result codes, the parameter block, the selection scan and
// the preview proxies.
#include "KvHostedFilterSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compares the four edges exactly, so two empty rectangles at different places count as different.
// The argument order matters in the expectations below: a KvRect is built as left, top, right,
// bottom, while VRect and Rect list top, left, bottom, right.
bool SameRect(const KvRect& a, const KvRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A Str255 starts with its length byte and has no terminator, so the text is taken from byte 1
// with s[0] as its length. The record's errorString is dereferenced unchecked: call this only for
// a host that supplies one.
std::string ErrorStringOf(KvFilterHost& host)
{
    Str255& s = *host.Record().errorString;
    return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

}  // namespace

// Each case throws from onStart, and the type of the thrown value alone picks the code KvRunFilter
// returns: a text gives errReportString, an int16 gives itself, a KvException pointer gives -1 and
// bad_alloc gives memFullErr.
TEST(KvHostedFilterDispatch, ThrownValuesBecomeResultCodes)
{
    struct Case {
        const char* name;
        std::function<void()> thrower;
        int16 expected;
    };
    const std::string longText(300, 'x');
    // The int16 casts are needed: a catch clause does not convert between integer types, so a
    // plain int is a different case. The last entry shows it, where 42 comes back as -1 and not as
    // 42.
    const Case cases[] = {
        {"text", [] { throw "Bad things"; }, errReportString},
        {"host code", [] { throw (int16)-5; }, -5},
        {"cancel", [] { throw (int16)userCanceledErr; }, userCanceledErr},
        {"library exception", [] { throw new KvException; }, -1},
        {"memory ran out", [] { throw std::bad_alloc(); }, memFullErr},
        {"anything else", [] { throw 42; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = KvPatternImage(4, 4, 3);
        KvFilterHost host(image);
        KvRecordingFilter filter;
        // A real window: the framework's windows keep their state in the window layer.
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, "Static", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        // Disabled before the run, so that finding it enabled afterwards shows that the run
        // enables the main window again even when the operation ended by a throw.
        window.EnableWindow(FALSE);
        ASSERT_FALSE(window.IsWindowEnabled());
        filter.m_pMainWnd = &window;
        filter.onStart = c.thrower;
        EXPECT_EQ(KvRunFilter(filter, host), c.expected);
        EXPECT_TRUE(window.IsWindowEnabled());
    }
}

TEST(KvHostedFilterDispatch, TextsAreStoredAsAShortStringOfAtMost255Characters)
{
    // Static because the lambda throws a pointer into this string: the characters must still be
    // there when the exception is caught outside the lambda. It also lets the lambda use the text
    // without a capture.
    static std::string text;
    // One length well below the limit, one exactly at it and one beyond it. A length byte holds at
    // most 255, so the text of 300 characters must arrive cut to its first 255, while substr
    // leaves the text of 10 whole.
    for (size_t length : {10u, 255u, 300u}) {
        text.assign(length, 'a');
        // The first character differs from the rest, so a text stored one place too early or too
        // late does not compare equal.
        text[0] = 'Z';
        KvHostImage image = KvPatternImage(4, 4, 3);
        KvFilterHost host(image);
        KvRecordingFilter filter;
        filter.onStart = [] { throw text.c_str(); };
        ASSERT_EQ(KvRunFilter(filter, host), errReportString);
        EXPECT_EQ(ErrorStringOf(host), text.substr(0, 255));
        EXPECT_EQ(host.ErrorText(errReportString), text.substr(0, 255));
    }

    // Without an error string the code still tells the host that a text was raised.
    KvHostImage image = KvPatternImage(4, 4, 3);
    KvFilterHost host(image);
    host.Faults().noErrorString = true;
    KvRecordingFilter filter;
    filter.onStart = [] { throw "nowhere to go"; };
    EXPECT_EQ(KvRunFilter(filter, host), errReportString);
}

TEST(KvHostedFilterDispatch, UnknownSelectorsRunNothingButStillUnlockTheParameters)
{
    KvHostImage image = KvPatternImage(4, 4, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    filter.parameterSize = 8;
    // This test calls the entry point directly instead of through KvRunFilter, so it has to name
    // the filter that receives the calls itself.
    KvTestTarget() = &filter;
    // The Parameters call comes first because the loop below locks the handle it leaves in the
    // record; without the block there would be nothing to lock.
    ASSERT_EQ(host.Call(KvTestEntry, filterSelectorParameters), noErr);
    ASSERT_NE(host.Record().parameters, nullptr);
    for (int16 selector : {(int16)6, (int16)-1}) {
        // An arbitrary start value that is no expected result: if the entry point wrote any code
        // for an unknown selector, even noErr, the 77 would be gone.
        int16 result = 77;
        int32 data = 0;
        // Lock once more by hand: the call must give that lock back.
        host.Record().handleProcs->lockProc(host.Record().parameters, 1);
        int before = filter.selectorCalls;
        KvTestEntry(selector, &host.Record(), &data, &result);
        EXPECT_EQ(result, 77);
        EXPECT_EQ(filter.selectorCalls, before);
    }
}

TEST(KvHostedFilterDispatch, ParameterBlockIsAllocatedOnceAndRestoredLater)
{
    KvHostImage image = KvPatternImage(4, 4, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    filter.parameterSize = 16;
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    // The block outlives the run: its handle stays in the host's record, which is what lets the
    // second run below find it.
    EXPECT_EQ(host.LiveHandles(), 1);
    EXPECT_EQ(host.GetHandleSize(host.Record().parameters), 16);
    EXPECT_EQ(filter.initCalls, 1);
    EXPECT_EQ(filter.restoredCalls, 1);  // Prepare found the block of Parameters
    EXPECT_NE(filter.parameterBlock, nullptr);

    // A second run with the host's handle restores instead of allocating.
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_EQ(host.LiveHandles(), 1);
    EXPECT_EQ(filter.initCalls, 1);
    // Two more than after the first run: with the handle already there, Parameters restores the
    // block instead of initialising it, and Prepare restores it again, so 1 + 2 = 3.
    EXPECT_EQ(filter.restoredCalls, 3);

    // A filter that needs no block never asks for one.
    KvFilterHost other(image);
    // parameterSize is left at its default here, and that alone decides that no handle is
    // requested and that neither the init nor the restore hook runs.
    KvRecordingFilter plain;
    ASSERT_EQ(KvRunFilter(plain, other), noErr);
    EXPECT_EQ(other.LiveHandles(), 0);
    EXPECT_EQ(plain.initCalls + plain.restoredCalls, 0);
}

TEST(KvHostedFilterDispatch, RefusedParameterBlockGivesMemFull)
{
    KvHostImage image = KvPatternImage(4, 4, 3);
    KvFilterHost host(image);
    host.Faults().refuseNewHandle = true;
    KvRecordingFilter filter;
    filter.parameterSize = 16;
    EXPECT_EQ(KvRunFilter(filter, host), memFullErr);
    // The failed allocation must be noticed before the block is initialised, as there is no memory
    // to write the defaults to.
    EXPECT_EQ(filter.initCalls, 0);
    EXPECT_EQ(filter.selectorCalls, 0);  // the run stopped before Start
}

TEST(KvHostedFilterDispatch, PrepareKeepsTheRectanglesAndContinueAsksForNothing)
{
    KvHostImage image = KvPatternImage(40, 30, 3);
    // Top 2, left 3, bottom 20, right 33, which makes the filter rectangle KvRect(3, 2, 33, 20)
    // once the order is turned to left, top, right, bottom.
    VRect selection{2, 3, 20, 33};
    KvFilterHost host(image, nullptr, &selection);
    KvRecordingFilter filter;
    KvTestTarget() = &filter;
    ASSERT_EQ(host.Call(KvTestEntry, filterSelectorPrepare), noErr);
    EXPECT_TRUE(SameRect(filter.GetWholeRect(), KvRect(0, 0, 40, 30)));
    EXPECT_TRUE(SameRect(filter.GetFilterRect(), KvRect(3, 2, 33, 20)));

    // A host that reports no image size: the whole rectangle then falls back to the filter
    // rectangle instead of becoming empty.
    host.Record().wholeSize = Point{0, 0};
    ASSERT_EQ(host.Call(KvTestEntry, filterSelectorPrepare), noErr);
    EXPECT_TRUE(SameRect(filter.GetWholeRect(), KvRect(3, 2, 33, 20)));

    // All three rectangles start out non-empty, so the zeros found after Continue must have been
    // written by that call. Empty rectangles tell the host that the filter wants no further data;
    // any left filled would make it call Continue again.
    host.Record().inRect = Rect{1, 1, 5, 5};
    host.Record().outRect = Rect{1, 1, 5, 5};
    host.Record().maskRect = Rect{1, 1, 5, 5};
    ASSERT_EQ(host.Call(KvTestEntry, filterSelectorContinue), noErr);
    for (const Rect& r : {host.Record().inRect, host.Record().outRect, host.Record().maskRect})
        EXPECT_TRUE(r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0);
}

TEST(KvHostedFilterDispatch, ColourPickerOfTheHost)
{
    KvHostImage image = KvPatternImage(4, 4, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    bool chosen = false;
    COLORREF colour = RGB(10, 20, 30);
    int16 offered[3] = {0, 0, 0};
    host.SetColourPicker([&](int16* rgb) {
        // The picker gets the current colour and returns the new one in the same array, so the
        // offer has to be copied before the lines below overwrite it.
        memcpy(offered, rgb, sizeof offered);
        rgb[0] = 0x1FF;  // only the low byte counts
        rgb[1] = 2;
        rgb[2] = 3;
        return true;
    });
    filter.onStart = [&] { chosen = filter.ChooseColour(colour); };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(offered[0], 10);
    EXPECT_EQ(offered[2], 30);
    EXPECT_EQ(colour, RGB(0xFF, 2, 3));

    // The second run uses the same onStart, so chosen is assigned anew. A picker that reports a
    // cancel must turn it to false and leave the colour as the first run set it.
    host.SetColourPicker([](int16*) { return false; });
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(colour, RGB(0xFF, 2, 3));
}

// Solid means that every pixel inside the bounds is 255. The bounds take in any non-zero byte, so
// a single 128 has bounds but is not solid, and an empty mask gives an empty rectangle that counts
// as solid.
TEST(KvHostedFilterSelection, BoundsAndSolidityOfTheMask)
{
    struct Case {
        const char* name;
        std::function<void(KvHostMask&)> paint;
        KvRect bounds;
        bool solid;
    };
    // Right and bottom are exclusive, as in the expected bounds: fill(m, 7, 9, 8, 10, v) sets
    // exactly one byte.
    auto fill = [](KvHostMask& m, LONG l, LONG t, LONG r, LONG b, uint8_t v) {
        for (LONG y = t; y < b; ++y)
            for (LONG x = l; x < r; ++x)
                m.bytes[(size_t)y * m.width + x] = v;
    };
    // The cases aim at what a scan by blocks can miss. The first rectangle crosses x 256 and 512
    // and y 256, so it touches all six blocks. The side-by-side case is solid within each block,
    // yet row 20 is selected only from x 256 on, so the joined bounds 200 to 300 are not.
    const Case cases[] = {
        {"a rectangle crossing block edges", [&](KvHostMask& m) { fill(m, 100, 200, 530, 300, 255); },
         KvRect(100, 200, 530, 300), true},
        {"two equal runs with an empty row between", [&](KvHostMask& m) {
             fill(m, 10, 10, 20, 11, 255);
             fill(m, 10, 12, 20, 13, 255);
         }, KvRect(10, 10, 20, 13), false},
        {"one partly selected byte", [&](KvHostMask& m) { fill(m, 7, 9, 8, 10, 128); }, KvRect(7, 9, 8, 10), false},
        {"a gap inside a row", [&](KvHostMask& m) {
             fill(m, 10, 10, 12, 11, 255);
             fill(m, 14, 10, 16, 11, 255);
         }, KvRect(10, 10, 16, 11), false},
        {"two blocks side by side of other heights", [&](KvHostMask& m) {
             fill(m, 200, 10, 256, 20, 255);
             fill(m, 256, 10, 300, 21, 255);
         }, KvRect(200, 10, 300, 21), false},
        {"nothing selected", [](KvHostMask&) {}, KvRect(0, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvHostImage image = KvPatternImage(600, 400, 3);
        KvHostMask mask{600, 400, std::vector<uint8_t>(600 * 400, 0)};
        c.paint(mask);
        KvFilterHost host(image, &mask);
        KvRecordingFilter filter;
        KvRect bounds;
        bool solid = false;
        std::vector<KvHostRequest> requests;
        filter.onStart = [&] {
            filter.GetSelectionBounds(bounds, solid);
            // Copied straight after the scan, so the count of six below covers the scan's own
            // requests and none made later in the run.
            requests = host.Requests();
        };
        ASSERT_EQ(KvRunFilter(filter, host), noErr);
        EXPECT_TRUE(SameRect(bounds, c.bounds))
            << bounds.left << "," << bounds.top << "," << bounds.right << "," << bounds.bottom;
        EXPECT_EQ(solid, c.solid);
        // Blocks of at most 256 x 256, in bands from the top: 3 x 2 of them here.
        ASSERT_EQ(requests.size(), 6u);
        for (const KvHostRequest& r : requests) {
            EXPECT_LE(r.maskRect.right - r.maskRect.left, 256);
            EXPECT_LE(r.maskRect.bottom - r.maskRect.top, 256);
            // The scan asks for mask data alone: an input rectangle without width means that no
            // image pixels are read for it.
            EXPECT_EQ(r.inRect.right - r.inRect.left, 0);
        }
    }
}

TEST(KvHostedFilterSelection, WithoutAMaskTheFilterRectangleIsTheSelection)
{
    KvHostImage image = KvPatternImage(60, 50, 3);
    VRect selection{5, 6, 30, 40};
    KvFilterHost host(image, nullptr, &selection);
    KvRecordingFilter filter;
    KvRect bounds;
    bool solid = false;
    filter.onStart = [&] { filter.GetSelectionBounds(bounds, solid); };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_TRUE(SameRect(bounds, KvRect(6, 5, 40, 30)));
    EXPECT_TRUE(solid);
    // With no mask there is nothing to scan: the answer comes from the filter rectangle alone,
    // without a single request to the host.
    EXPECT_TRUE(host.Requests().empty());
}

TEST(KvHostedFilterPreview, ZoomStepsFitTheFilterAreaIntoTheView)
{
    struct Case {
        int32 w, h, viewW, viewH;
        int32 fit, limit;
    };
    // The fit is the larger of the two ratios, rounded up: 1000/200 = 5 beats 300/100 = 3, and
    // 1000/3 gives 334. An area smaller than the view gets a step below 1, which magnifies: at
    // step 0 the 50 x 50 area is shown twice as large, 100 x 100, and just fits the height. The
    // zoom-in limit is the same for every size.
    const Case cases[] = {
        {1000, 300, 200, 100, 5, -5},
        {50, 50, 200, 100, 0, -5},
        {640, 480, 640, 480, 1, -5},
        {1000, 1000, 3, 3, 334, -5},
    };
    for (const Case& c : cases) {
        KvHostImage image = KvPatternImage(c.w, c.h, 3);
        KvFilterHost host(image);
        KvRecordingFilter filter;
        filter.onStart = [&] { filter.SetViewSize(c.viewW, c.viewH); };
        ASSERT_EQ(KvRunFilter(filter, host), noErr);
        EXPECT_EQ(filter.GetFitFactor(), c.fit) << c.w << "x" << c.h;
        EXPECT_EQ(filter.GetZoomFactor(), c.fit);
        EXPECT_EQ(filter.GetZoomInLimit(), c.limit);
        // Proxies are never larger than the area they sample: for the magnifying step 0 the
        // divisor is 1 and the proxy keeps all 50 columns. The division rounds down, so 1000 / 334
        // leaves a proxy 2 pixels wide.
        int32 f = c.fit > 1 ? c.fit : 1;
        ASSERT_NE(filter.GetSourceImage(), nullptr);
        EXPECT_EQ(filter.GetSourceImage()->GetWidth(), c.w / f);
        EXPECT_EQ(filter.GetResultImage()->GetWidth(), c.w / f);
        EXPECT_EQ(filter.beginRenders, std::vector<int32>{1});
    }
}

TEST(KvHostedFilterPreview, ProxiesHoldSampledSourceShadedSourceAndMask)
{
    KvHostImage image = KvPatternImage(100, 80, 3);
    KvHostMask mask{100, 80, std::vector<uint8_t>(100 * 80, 0)};
    // Only the right half is selected, from column 50 on. At step 2 the edge falls between proxy
    // columns 24 (image 48) and 25 (image 50), which the mask checks below look at.
    for (int32 y = 0; y < 80; ++y)
        for (int32 x = 50; x < 100; ++x)
            mask.bytes[(size_t)y * 100 + x] = 255;
    KvFilterHost host(image, &mask);
    KvRecordingFilter filter;
    filter.onStart = [&] { filter.SetViewSize(50, 40); };  // step 2
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    KvImage2* source = filter.GetSourceImage();
    KvImage2* shaded = filter.GetShadedSourceImage();
    KvImage2* grey = filter.GetMaskImage();
    ASSERT_TRUE(source && shaded && grey);
    EXPECT_NE(shaded, source);
    const BYTE* s = source->GetPixelAddress(30, 10);  // image (60, 20)
    EXPECT_EQ(s[2], 60);
    EXPECT_EQ(s[1], 20);
    const BYTE* unselected = shaded->GetPixelAddress(10, 10);  // image (20, 20), mask 0
    // Shading scales a channel by 255 + mask over 512: mask 0 leaves about half, 20 * 255 >> 9 =
    // 9, and mask 255 nearly everything, 60 * 510 >> 9 = 59. Even a fully selected pixel may thus
    // be one lower than its source.
    EXPECT_EQ(unselected[2], (20 * 255) >> 9);
    const BYTE* selected = shaded->GetPixelAddress(30, 10);  // mask 255
    EXPECT_EQ(selected[2], (60 * 510) >> 9);
    EXPECT_EQ(*grey->GetPixelAddress(24, 0), 0);
    EXPECT_EQ(*grey->GetPixelAddress(25, 0), 255);
    EXPECT_TRUE(filter.renders.back().masked);
    EXPECT_EQ(filter.renders.back().in.format, KvPSPixelBuffer::ImageRGB);
}

// A view given an area of its own shows that area, cut to the image, rather than the filter
// rectangle: the proxies are read over it at the step that fits it into the view, and the visible
// rectangle keeps inside it until a view size without an area gives the filter rectangle back.
TEST(KvHostedFilterPreview, AViewGivenAnAreaShowsTheImageAroundTheFilterRectangle)
{
    KvHostImage image = KvPatternImage(100, 80, 3);
    VRect selection{10, 20, 40, 60};  // top, left, bottom, right
    KvFilterHost host(image, nullptr, &selection);
    KvRecordingFilter filter;
    KvRect shown, moved, back;
    int32 wide = 0, narrow = 0;
    BYTE corner[3] = {}, far[3] = {};
    filter.onStart = [&] {
        filter.SetViewSize(50, 40, KvRect(-10, 0, 200, 80));  // the whole 100 x 80 image: step 2
        shown = filter.GetVisibleRect();
        KvImage2* source = filter.GetSourceImage();
        // A fatal assertion in here leaves only the lambda; the run goes on, and the checks after
        // it still execute with the start values.
        ASSERT_NE(source, nullptr);
        wide = source->GetWidth();
        // The pixels are copied out at once because the later zooming and the second SetViewSize
        // load the proxies anew.
        memcpy(corner, source->GetPixelAddress(0, 0), 3);  // image (0, 0), outside the filter rectangle
        memcpy(far, source->GetPixelAddress(45, 35), 3);   // image (90, 70)
        filter.ZoomIn();
        filter.ZoomIn();  // step 0: 25 x 20 visible
        // The request is 25 x 20, the size visible at step 0, but reaches 15 past the right edge
        // and 10 past the bottom. It is shifted back, not cut, to (75, 60, 100, 80).
        filter.SetVisibleRect(KvRect(90, 70, 115, 90));
        moved = filter.GetVisibleRect();
        filter.SetViewSize(50, 40);
        back = filter.GetVisibleRect();
        narrow = filter.GetSourceImage()->GetWidth();
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_TRUE(SameRect(shown, KvRect(0, 0, 100, 80)));
    EXPECT_EQ(wide, 50);
    EXPECT_EQ(corner[2], 0);  // blue-first: red is x, green y
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(far[2], 90);
    EXPECT_EQ(far[1], 70);
    EXPECT_TRUE(SameRect(moved, KvRect(75, 60, 100, 80))) << "kept inside the area, past the filter rectangle";
    EXPECT_TRUE(SameRect(back, KvRect(20, 10, 60, 40)));
    EXPECT_EQ(narrow, 40);  // 40 x 30 fits 50 x 40 at 1:1
}

TEST(KvHostedFilterPreview, VisibleRectangleStaysInsideTheFilterArea)
{
    KvHostImage image = KvPatternImage(1000, 300, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    KvRect afterMove, afterZoom, afterScroll, afterScrollBack;
    bool couldZoomOut = true;
    filter.onStart = [&] {
        filter.SetViewSize(200, 100);  // step 5
        filter.ZoomIn();
        filter.ZoomIn();  // step 3: 600 x 300 visible
        couldZoomOut = filter.CanZoomOut();
        // Requests 600 columns from x 700 in an area that ends at 1000: the rectangle keeps its
        // size and moves left by 300. The next request is off at the left and the bottom and is
        // moved to the origin in the same way.
        filter.SetVisibleRect(KvRect(700, 0, 1300, 300));
        afterMove = filter.GetVisibleRect();
        filter.SetVisibleRect(KvRect(-50, 10, 550, 310));
        afterZoom = filter.GetVisibleRect();
        // At step 3 the 7 is rounded up to the next multiple of the step, 9, so that the view
        // moves by whole proxy pixels. All 300 rows are already visible, which leaves the 5
        // without effect.
        filter.Scroll(7, 5);  // right by a whole number of steps (9); no room below
        afterScroll = filter.GetVisibleRect();
        filter.Scroll(-100, 0);  // back, stopped at the left edge
        afterScrollBack = filter.GetVisibleRect();
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_TRUE(couldZoomOut);
    EXPECT_TRUE(SameRect(afterMove, KvRect(400, 0, 1000, 300)));
    EXPECT_TRUE(SameRect(afterZoom, KvRect(0, 0, 600, 300)));
    EXPECT_TRUE(SameRect(afterScroll, KvRect(9, 0, 609, 300)));
    EXPECT_TRUE(SameRect(afterScrollBack, KvRect(0, 0, 600, 300)));
    // Still the view's width: 600 visible columns sampled at step 3.
    EXPECT_EQ(filter.GetSourceImage()->GetWidth(), 200);
}

TEST(KvHostedFilterPreview, ZoomOutRecentresUntilTheWholeAreaFits)
{
    KvHostImage image = KvPatternImage(1000, 300, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    std::vector<std::pair<int32, KvRect>> steps;
    filter.onStart = [&] {
        filter.SetViewSize(200, 100);  // step 5 fits
        filter.ZoomIn();
        filter.ZoomIn();
        filter.SetVisibleRect(KvRect(200, 0, 800, 300));  // centre x 500
        // One turn more than it takes to get from step 3 to the fit at 5, so the last one checks
        // that zooming out stops there and leaves the rectangle alone.
        for (int i = 0; i < 3; ++i) {
            filter.ZoomOut();
            steps.emplace_back(filter.GetZoomFactor(), filter.GetVisibleRect());
        }
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].first, 4);
    // Step 4 shows 200 * 4 = 800 columns; half of them on either side of the old centre 500 gives
    // 100 to 900.
    EXPECT_EQ(steps[0].second.left, 100);  // 800 wide around x 500
    EXPECT_EQ(steps[0].second.right, 900);
    EXPECT_EQ(steps[1].first, 5);
    EXPECT_EQ(steps[1].second.left, 0);
    EXPECT_EQ(steps[1].second.right, 1000);
    EXPECT_EQ(steps[2].first, 5);  // nothing further out than the fit
    EXPECT_TRUE(SameRect(steps[2].second, steps[1].second));
}

// The thumbnail takes every f-th pixel, f the larger ratio of the area to the asked size.
TEST(KvHostedFilterPreview, ThumbnailSamplesTheAreaByItsLargerRatio)
{
    KvHostImage image = KvPatternImage(1000, 300, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    filter.onStart = [&] {
        filter.LoadThumbnail(0, 10);  // nothing to fit into
        // Checked between the two loads, since the second one creates a thumbnail.
        EXPECT_EQ(filter.GetThumbnailImage(), nullptr);
        filter.LoadThumbnail(100, 100);  // ratios 10 across, 3 down
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    KvImage2* thumb = filter.GetThumbnailImage();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetWidth(), 100);
    EXPECT_EQ(thumb->GetHeight(), 30);
    const BYTE* p = thumb->GetPixelAddress(5, 2);  // image (50, 20)
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 50) << int(p[0]);
}

// Reports success without drawing; its signature has to match DisplayPixelsProc, as it is put into
// the filter record below.
static int16 AcceptPixels(const PSPixelMap*, const VRect*, int32, int32, void*) { return 0; }

TEST(KvHostedFilterDispatch, DisplayPixelsIsTrueOnlyWhenTheHostDrewThem)
{
    KvHostImage image = KvPatternImage(10, 10, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    bool refused = true, accepted = false;
    filter.onStart = [&] {
        PSPixelMap map = {};
        VRect area = {0, 0, 1, 1};
        refused = filter.DisplayPixels(&map, &area, 0, 0, nullptr);  // a host without a screen
        // The record belongs to the host, so its own callback is kept and put back before onStart
        // returns; the rest of the run then sees the record as the host filled it.
        const DisplayPixelsProc own = filter.GetFilterRecord()->displayPixels;
        filter.GetFilterRecord()->displayPixels = AcceptPixels;
        accepted = filter.DisplayPixels(&map, &area, 0, 0, nullptr);
        // A host may lack the callback altogether; DisplayPixels must then return false instead of
        // calling through the null pointer.
        filter.GetFilterRecord()->displayPixels = nullptr;
        EXPECT_FALSE(filter.DisplayPixels(&map, &area, 0, 0, nullptr));
        filter.GetFilterRecord()->displayPixels = own;
    };
    ASSERT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(accepted);
}

TEST(KvHostedFilterDispatch, OperationsRunInTheModuleStateAndHostCallbacksInTheHosts)
{
    KvHostImage image = KvPatternImage(10, 10, 3);
    KvFilterHost host(image);
    KvRecordingFilter filter;
    // A module state of the host's own, distinct from the plug-in's, so that the pointers recorded
    // below show which of the two was current at each moment.
    AFX_MODULE_STATE hostState;
    AFX_MODULE_STATE* duringStart = nullptr;
    AFX_MODULE_STATE* duringProgress = nullptr;
    CWinApp* appDuringStart = nullptr;
    filter.onStart = [&] {
        duringStart = AfxGetModuleState();
        appDuringStart = AfxGetApp();
        // Filtering is what makes the progress sink run, so the host's callback is reached from
        // inside an operation, while the plug-in's state is in force.
        filter.FilterImage();
    };
    host.SetProgressSink([&](int32, int32) { duringProgress = AfxGetModuleState(); });
    AFX_MODULE_STATE* outer = AfxSetModuleState(&hostState);
    // EXPECT rather than ASSERT: a failure here must not leave the function before the outer state
    // is put back, or the thread would keep pointing to hostState after it is destroyed.
    EXPECT_EQ(KvRunFilter(filter, host), noErr);
    EXPECT_EQ(AfxGetModuleState(), &hostState);
    AfxSetModuleState(outer);
    // Three switches are checked together: into the plug-in's state for the operation, back to the
    // host's for the callback, and, above, the host's state current again once the run has
    // returned.
    EXPECT_EQ(duringStart, AfxGetStaticModuleState());
    EXPECT_EQ(appDuringStart, &filter);
    EXPECT_EQ(duringProgress, &hostState);
}
