// The software DirectDraw on the headless screen: what reaches the screen through the primary,
// clippers tied to windows, flipping chains and overlays; losses, restores and the refusals that
// callers must survive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/KvDDraw.h"
#include "platform/ddraw/tests/KvDDrawTestWindow.h"
#include "platform/gdi/KvGdi.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

namespace {

// Drives the software DirectDraw through its public interfaces and checks the results in captured
// screen pixels, locked surface memory and returned codes. A test starts on a freshly reset driver
// with a 320 by 240 screen and one IDirectDraw2 object, makes surfaces from it through the small
// creation helpers, and draws with colour fills and blits. Test switches such as lost surfaces,
// missing hardware or busy flips are shared by the whole driver, so they are reset around the
// test. Whatever a test creates it must release itself, because the teardown expects the live
// object and pending lock counts to be zero.
class DDrawTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but still runs TearDown, so dd may be null there.
    // The object is created through the looked-up entry point, as a caller without a static link
    // would do it.
    void SetUp() override
    {
        KvUiOpenHeadless(320, 240);
        KvUiPump();  // the desktop is painted before the primary is written
        KvDDrawReset();
        HMODULE lib = KvDDrawLoadLibrary("DDRAW");
        ASSERT_NE(lib, nullptr);
        auto create = reinterpret_cast<LPDIRECTDRAWCREATE>(KvDDrawGetProcAddress(lib, "DirectDrawCreate"));
        ASSERT_NE(create, nullptr);
        IDirectDraw* first = nullptr;
        ASSERT_EQ(create(nullptr, &first, nullptr), DD_OK);
        ASSERT_EQ(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)), S_OK);
        // QueryInterface took a reference of its own, so the first interface can go while dd keeps
        // the object alive.
        first->Release();
    }
    void TearDown() override
    {
        // The object goes first, since it would otherwise count as live below. The counts are read
        // before the reset, so that they describe what the test left behind.
        if (dd)
            dd->Release();
        EXPECT_EQ(KvDDrawLiveObjects(), 0);
        EXPECT_EQ(KvDDrawLiveSurfaces(), 0);
        EXPECT_EQ(KvDDrawLiveClippers(), 0);
        EXPECT_EQ(KvDDrawPendingLocks(), 0);
        EXPECT_EQ(KvDDrawPendingDCs(), 0);
        // Some tests end with the library or the hardware switched off; the reset keeps that from
        // reaching the next test.
        KvDDrawReset();
    }

    HWND Window(int x, int y, int w, int h) { return KvDDrawPlainWindow("KvDDrawTestWindow", x, y, w, h); }

    // Without a format the pixel format flag stays out and the driver picks the format. With
    // memory 0 the choice of video or system memory is left to it too. The caller owns the
    // returned surface; a refusal shows as null, with the code in result when one is passed.
    IDirectDrawSurface* Offscreen(DWORD w, DWORD h, DWORD memory, const DDPIXELFORMAT* format = nullptr,
                                  HRESULT* result = nullptr)
    {
        DDSURFACEDESC d{};
        d.dwSize = DDSURFACEDESC_SIZE;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0);
        d.dwWidth = w;
        d.dwHeight = h;
        if (format)
            d.ddpfPixelFormat = *format;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | memory;
        IDirectDrawSurface* s = nullptr;
        HRESULT hr = dd->CreateSurface(&d, &s, nullptr);
        if (result)
            *result = hr;
        return s;
    }

    // No size is given, because a primary takes that of the screen. The back buffer count is
    // flagged only when it is not 0, and a caller asking for back buffers must also pass the flip
    // and complex caps.
    IDirectDrawSurface* Primary(DWORD caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY, DWORD backs = 0,
                                HRESULT* result = nullptr)
    {
        DDSURFACEDESC d{};
        d.dwSize = DDSURFACEDESC_SIZE;
        d.dwFlags = DDSD_CAPS | (backs ? DDSD_BACKBUFFERCOUNT : 0);
        d.dwBackBufferCount = backs;
        d.ddsCaps.dwCaps = caps;
        IDirectDrawSurface* s = nullptr;
        HRESULT hr = dd->CreateSurface(&d, &s, nullptr);
        if (result)
            *result = hr;
        return s;
    }

    // The pixel is a raw value in the surface's own format, so magenta is 0xF81F on a 565 surface
    // and 0xFF00FF on a 32-bit one. A null rectangle fills the whole surface, and a clipper set on
    // it applies. A failed assertion leaves this helper but not the calling test.
    static void Fill(IDirectDrawSurface* s, RECT* r, DWORD pixel)
    {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = pixel;
        ASSERT_EQ(s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    // Captures the whole screen anew on each call, so it sees the latest state. Rows are w pixels
    // apart: on the 320 wide screen (10, 10) is element 3210. The coordinates are not checked and
    // must lie on the screen.
    static uint32_t ScreenAt(int x, int y)
    {
        int w = 0, h = 0;
        std::vector<uint32_t> px = KvUiCapture(nullptr, &w, &h);
        return px[(size_t)y * w + x];
    }

    IDirectDraw2* dd = nullptr;
};

TEST_F(DDrawTest, LoaderAnswersOnlyTheLibraryAndItsEntryPointsAndCanBeSwitchedOff)
{
    EXPECT_EQ(KvDDrawLoadLibrary("OTHER"), nullptr);
    HMODULE lib = KvDDrawLoadLibrary("ddraw.dll");
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(KvDDrawGetProcAddress(lib, "DirectDrawEnumerateExA"), nullptr);
    EXPECT_EQ(KvDDrawGetProcAddress(lib, "Nothing"), nullptr);
    // The entry point must vanish even for a library handle obtained earlier, so callers have to
    // handle a null answer with the library present.
    KvDDrawSetEnumerateAvailable(false);
    EXPECT_EQ(KvDDrawGetProcAddress(lib, "DirectDrawEnumerateExA"), nullptr);
    KvDDrawSetLoadable(false);
    EXPECT_EQ(KvDDrawLoadLibrary("DDRAW"), nullptr);
    IDirectDraw* none = nullptr;
    // Calling the function directly, without the loader, has to fail as well and leave the pointer
    // null.
    EXPECT_NE(DirectDrawCreate(nullptr, &none, nullptr), DD_OK);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DDrawTest, CapsRecordAndDescriptionSizesAreChecked)
{
    DDCAPS caps{};
    // dwSize is still 0 here. The structures carry their own size, which the caller must fill in
    // before the call.
    EXPECT_EQ(dd->GetCaps(&caps, nullptr), DDERR_INVALIDPARAMS);
    caps.dwSize = sizeof(DDCAPS);
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDCAPS_OVERLAY);
    EXPECT_TRUE(caps.dwSVBCaps & DDCAPS_COLORKEY);
    EXPECT_TRUE(caps.dwCKeyCaps & DDCKEYCAPS_SRCBLT);
    IDirectDrawSurface* s = Primary();
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC d{};
    EXPECT_EQ(s->GetSurfaceDesc(&d), DDERR_INVALIDPARAMS);  // dwSize left 0
    d.dwSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 320u);
    EXPECT_EQ(d.dwHeight, 240u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
    s->Release();
}

// The window covers x 40 to 139 and y 30 to 109, the later one x 100 to 159 and y 30 to 69. So
// (50, 100) lies in the visible part, (120, 40) in the covered part and (10, 10) outside both.
TEST_F(DDrawTest, BlitToThePrimaryThroughAWindowClipperStaysInsideTheVisibleClientArea)
{
    HWND win = Window(40, 30, 100, 80);
    HWND over = Window(100, 30, 60, 40);  // covers the window's top-right part
    (void)over;
    IDirectDrawSurface* primary = Primary();
    // As large as the screen, so the blit with null rectangles copies one to one and would paint
    // every pixel if nothing clipped it.
    IDirectDrawSurface* src = Offscreen(320, 240, DDSCAPS_SYSTEMMEMORY);
    ASSERT_TRUE(primary && src);
    Fill(src, nullptr, 0x00FF0000);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    clipper->SetHWnd(0, win);
    primary->SetClipper(clipper);
    // Taken after the windows are up and just before the blit, so the test needs no knowledge of
    // the desktop's colour.
    uint32_t before = ScreenAt(10, 10);
    ASSERT_EQ(primary->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(ScreenAt(50, 100), 0xFF0000u);   // inside the window
    EXPECT_EQ(ScreenAt(10, 10), before);       // outside it
    EXPECT_NE(ScreenAt(120, 40), 0xFF0000u);   // under the window above it
    clipper->Release();
    src->Release();
    primary->Release();
}

TEST_F(DDrawTest, ColourKeyedStretchAndFormatConversion)
{
    DDPIXELFORMAT rgb565{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
    IDirectDrawSurface* src = Offscreen(2, 1, DDSCAPS_SYSTEMMEMORY, &rgb565);
    IDirectDrawSurface* dst = Offscreen(4, 2, DDSCAPS_SYSTEMMEMORY);
    ASSERT_TRUE(src && dst);
    // The blit doubles both directions: the left source pixel lands in columns 0 and 1, the right
    // one in columns 2 and 3, on both rows.
    RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
    Fill(src, &left, 0xF81F);   // magenta: the key
    Fill(src, &right, 0x07E0);  // green
    Fill(dst, nullptr, 0x000000FF);
    // The key is given in the source's 565 format and compared before conversion; equal low and
    // high values make it a single colour.
    DDCOLORKEY key{0xF81F, 0xF81F};
    src->SetColorKey(DDCKEY_SRCBLT, &key);
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(dst->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const uint32_t* row0 = static_cast<const uint32_t*>(d.lpSurface);
    // lPitch counts bytes, so the step to the next row is made on a byte pointer.
    const uint32_t* row1 = reinterpret_cast<const uint32_t*>(static_cast<BYTE*>(d.lpSurface) + d.lPitch);
    EXPECT_EQ(row0[0], 0xFFu);  // keyed out: the blue stays
    EXPECT_EQ(row0[1], 0xFFu);
    // Full 6-bit green, 63, must widen to 255; a plain shift would give 252. The mask leaves out
    // the unused top byte.
    EXPECT_EQ(row0[2] & 0xFFFFFF, 0x00FF00u);  // widened 6-bit green
    EXPECT_EQ(row1[3] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(dst->Blt(nullptr, src, nullptr, 0, nullptr), DDERR_SURFACEBUSY);  // locked
    dst->Unlock(nullptr);
    src->Release();
    dst->Release();
}

TEST_F(DDrawTest, FlipChainShowsWhatWasDrawnLastInTheFullScreenWindow)
{
    HRESULT hr = DD_OK;
    // A flipping primary needs the exclusive level, which is not set yet, so this is refused
    // whatever the number of back buffers.
    EXPECT_EQ(Primary(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY, 2, &hr), nullptr);
    EXPECT_EQ(hr, DDERR_NOEXCLUSIVEMODE);
    HWND win = Window(0, 0, 320, 240);
    ASSERT_EQ(dd->SetCooperativeLevel(win, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // With the limit at 1 the request for two back buffers fails and the one for a single buffer
    // succeeds, the fallback a caller has to make.
    KvDDrawSetMaxBackBuffers(1);
    EXPECT_EQ(Primary(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY, 2, &hr), nullptr);
    IDirectDrawSurface* front =
        Primary(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY, 1, &hr);
    ASSERT_NE(front, nullptr);
    DDSCAPS back{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* bb = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&back, &bb), DD_OK);
    Fill(bb, nullptr, 0x00123456);
    EXPECT_NE(ScreenAt(5, 5), 0x123456u);  // drawn, not shown
    // One flip reports busy even though it was asked to wait, so callers must be ready to repeat
    // it. The next call goes through.
    KvDDrawStillDrawing(1);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_WASSTILLDRAWING);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(ScreenAt(5, 5), 0x123456u);
    // The same interface is drawn to again without fetching it anew: after a flip bb still stands
    // for the hidden buffer.
    Fill(bb, nullptr, 0x00654321);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(ScreenAt(300, 200), 0x654321u);
    bb->Release();
    front->Release();
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
}

TEST_F(DDrawTest, OverlayShowsThroughTheDestinationKeyAndLeavesThePrimaryAsItWasWhenHidden)
{
    IDirectDrawSurface* primary = Primary();
    ASSERT_NE(primary, nullptr);
    RECT keyArea{10, 10, 30, 20};
    Fill(primary, nullptr, 0x00000000);
    // The key colour covers x 10 to 29 and y 10 to 19. Inside the overlay's area (15, 15) is
    // therefore keyed and (35, 35) is not.
    Fill(primary, &keyArea, 0x00FF00FF);
    DDSURFACEDESC d{};
    d.dwSize = DDSURFACEDESC_SIZE;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_BACKBUFFERCOUNT;
    d.dwWidth = 8;
    d.dwHeight = 4;
    d.dwBackBufferCount = 1;
    d.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_FOURCC, KV_FOURCC_YUY2, 0, 0, 0, 0, 0};
    // An overlay chain is created here without the exclusive level that the primary's chain asks
    // for.
    d.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface* overlay = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &overlay, nullptr), DD_OK);
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(overlay->GetAttachedSurface(&backCaps, &back), DD_OK);
    DDSURFACEDESC l{};
    l.dwSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(back->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 4; ++y) {
        DWORD* p = reinterpret_cast<DWORD*>(static_cast<BYTE*>(l.lpSurface) + y * l.lPitch);
        // One DWORD holds two YUY2 pixels, so four of them fill a row of eight. From the low byte
        // up they are luma, U, luma, V; 235 is white in video range and 128 is neutral chroma.
        for (int x = 0; x < 4; ++x)
            p[x] = 235u | (128u << 8) | (235u << 16) | (128u << 24);  // white in YUY2
    }
    back->Unlock(nullptr);
    // The white was written to the back buffer, so it has to be flipped to the front before the
    // overlay is shown.
    ASSERT_EQ(overlay->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    DDOVERLAYFX fx{};
    fx.dwSize = sizeof(fx);
    // The key comes with the call through the override flag, so none has to be set on the primary.
    fx.dckDestColorkey = DDCOLORKEY{0xFF00FF, 0xFF00FF};
    RECT dest{0, 0, 40, 40};  // scaled five times, wider than the key area
    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx), DD_OK);
    EXPECT_EQ(ScreenAt(15, 15), 0xFFFFFFu);  // key shows the overlay
    EXPECT_EQ(ScreenAt(35, 35), 0u);         // no key: the primary
    // Moving the overlay keeps the key area keyed, though the overlay had covered it.
    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary, &dest, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx), DD_OK);
    EXPECT_EQ(ScreenAt(15, 15), 0xFFFFFFu);
    // Hiding must bring back the key colour itself, which shows that the overlay never overwrote
    // the primary's pixels.
    ASSERT_EQ(overlay->UpdateOverlay(nullptr, primary, nullptr, DDOVER_HIDE, nullptr), DD_OK);
    EXPECT_EQ(ScreenAt(15, 15), 0xFF00FFu);
    back->Release();
    overlay->Release();
    primary->Release();
}

// Hardware without overlays, without destination keys or without overlay stretching: the caps say
// so and the calls that would need the missing part are refused, so that the screen can fall back.
TEST_F(DDrawTest, OverlaySupportSwitchedOffShowsInTheCapsAndRefusesWhatNeedsIt)
{
    struct Case {
        bool overlays, destKey, stretch;
        HRESULT create, keyed, scaled;
    };
    // Each row after the first takes one feature away. Where no overlay can be created the last
    // two codes are unused, since the calls they belong to are skipped.
    const Case cases[] = {
        {true, true, true, DD_OK, DD_OK, DD_OK},
        {false, true, true, DDERR_NOOVERLAYHW, 0, 0},
        {true, false, true, DD_OK, DDERR_INVALIDPARAMS, DD_OK},
        {true, true, false, DD_OK, DD_OK, DDERR_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        // Names the failing row by its switches, for example 101 for the one without destination
        // keys.
        SCOPED_TRACE(testing::Message() << c.overlays << c.destKey << c.stretch);
        // The switches change under the existing object, so its caps and later calls must follow
        // at once.
        KvDDrawSetOverlaySupport(c.overlays, c.destKey, c.stretch);
        DDCAPS caps{};
        caps.dwSize = sizeof(caps);
        ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
        EXPECT_EQ((caps.dwCaps & DDCAPS_OVERLAY) != 0, c.overlays);
        EXPECT_EQ((caps.dwCaps & DDCAPS_OVERLAYSTRETCH) != 0, c.overlays && c.stretch);
        // (Whether destination keys are there the key caps cannot say: their bit is the source
        // blit key's too. The overlay call below answers it.)

        IDirectDrawSurface* primary = Primary();
        ASSERT_NE(primary, nullptr);
        DDSURFACEDESC d{};
        d.dwSize = DDSURFACEDESC_SIZE;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = 8;
        d.dwHeight = 4;
        d.ddpfPixelFormat = DDPIXELFORMAT{sizeof(DDPIXELFORMAT), DDPF_FOURCC, KV_FOURCC_YUY2, 0, 0, 0, 0, 0};
        d.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
        IDirectDrawSurface* overlay = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &overlay, nullptr), c.create);
        if (overlay) {
            DDOVERLAYFX fx{};
            fx.dwSize = sizeof(fx);
            fx.dckDestColorkey = DDCOLORKEY{0xFF00FF, 0xFF00FF};
            // The first rectangle is the overlay's own size, so only the key can be refused; the
            // second doubles it and is used without a key, so only the stretch can be.
            RECT same{0, 0, 8, 4}, larger{0, 0, 16, 8};
            EXPECT_EQ(overlay->UpdateOverlay(nullptr, primary, &same, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx),
                      c.keyed);
            EXPECT_EQ(overlay->UpdateOverlay(nullptr, primary, &larger, DDOVER_SHOW, nullptr), c.scaled);
            overlay->UpdateOverlay(nullptr, primary, nullptr, DDOVER_HIDE, nullptr);
            overlay->Release();
        }
        primary->Release();
    }
}

TEST_F(DDrawTest, LostSurfacesRefuseWorkUntilRestoredAndRestoreCanFail)
{
    IDirectDrawSurface* video = Offscreen(16, 16, DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface* system = Offscreen(16, 16, DDSCAPS_SYSTEMMEMORY);
    ASSERT_TRUE(video && system);
    // The loss strikes at the next call on this surface, here the Lock, as it could between a
    // caller's own check and its use. It then lasts until a restore succeeds.
    KvDDrawLoseAtNextCall(video);
    DDSURFACEDESC d{};
    d.dwSize = DDSURFACEDESC_SIZE;
    EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    HDC dc = nullptr;
    // A refused Lock or GetDC leaves nothing to undo; the teardown's pending counts would show it
    // otherwise.
    EXPECT_EQ(video->GetDC(&dc), DDERR_SURFACELOST);
    // A lost source is enough to refuse the blit, though the destination is intact.
    EXPECT_EQ(system->Blt(nullptr, video, nullptr, 0, nullptr), DDERR_SURFACELOST);
    // The first restore fails and the surface stays lost; the second brings it back.
    KvDDrawFailRestores(1);
    EXPECT_EQ(video->Restore(), DDERR_SURFACELOST);
    EXPECT_EQ(video->Restore(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    KvDDrawLoseAll();
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);  // system memory is never lost
    video->Release();
    system->Release();
}

TEST_F(DDrawTest, VideoMemoryRefusalsAndMissingHardware)
{
    HRESULT hr = DD_OK;
    KvDDrawFailVideoMemory(true);
    EXPECT_EQ(Offscreen(16, 16, DDSCAPS_VIDEOMEMORY, nullptr, &hr), nullptr);
    EXPECT_EQ(hr, DDERR_OUTOFVIDEOMEMORY);
    IDirectDrawSurface* any = Offscreen(16, 16, 0);  // neither asked: system memory then
    ASSERT_NE(any, nullptr);
    DDSCAPS caps{};
    any->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    any->Release();
    KvDDrawFailVideoMemory(false);
    // 1024 bytes hold exactly one 16 by 16 surface at 32 bits, so the second is refused while the
    // first lives.
    KvDDrawSetVideoMemory(16 * 16 * 4);
    IDirectDrawSurface* fits = Offscreen(16, 16, DDSCAPS_VIDEOMEMORY);
    EXPECT_NE(fits, nullptr);
    EXPECT_EQ(Offscreen(16, 16, DDSCAPS_VIDEOMEMORY, nullptr, &hr), nullptr);
    fits->Release();
    KvDDrawSetHardware(false);
    EXPECT_EQ(Primary(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY, 0, &hr), nullptr);
    EXPECT_EQ(hr, DDERR_NODIRECTDRAWHW);
    // Without hardware a primary is still to be had from system memory.
    IDirectDrawSurface* sys = Primary(DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY);
    EXPECT_NE(sys, nullptr);
    sys->Release();
}

TEST_F(DDrawTest, ClipListIsKeptAndReadBack)
{
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    // The rectangle follows the header directly, as RGNDATA lays out its buffer, so the struct can
    // be passed as one.
    struct {
        RGNDATAHEADER h;
        RECT r;
    } in{{sizeof(RGNDATAHEADER), RDH_RECTANGLES, 1, sizeof(RECT), {2, 3, 8, 9}}, {2, 3, 8, 9}};
    ASSERT_EQ(clipper->SetClipList(reinterpret_cast<RGNDATA*>(&in), 0), DD_OK);
    IDirectDrawSurface* s = Offscreen(16, 16, DDSCAPS_SYSTEMMEMORY);
    s->SetClipper(clipper);
    Fill(s, nullptr, 0x0000FF00);
    DDSURFACEDESC d{};
    d.dwSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const uint32_t* px = static_cast<const uint32_t*>(d.lpSurface);
    EXPECT_EQ(px[0], 0u);
    // The pitch divided by 4 gives pixels per row, so this is (2, 3), the first pixel inside the
    // clip rectangle; (0, 0) above lies outside and keeps its initial zero.
    EXPECT_EQ(px[(d.lPitch / 4) * 3 + 2] & 0xFFFFFF, 0x00FF00u);
    s->Unlock(nullptr);
    decltype(in) out{};
    // Tells the call how many bytes the buffer holds; header and one rectangle fit exactly.
    DWORD size = sizeof(out);
    ASSERT_EQ(clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(&out), &size), DD_OK);
    EXPECT_EQ(out.h.nCount, 1u);
    EXPECT_EQ(out.h.rcBound.right, 8);
    s->Release();
    clipper->Release();
}

}  // namespace
