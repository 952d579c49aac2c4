// The screen path on the headless screen and the software DirectDraw: the DirectDraw and GDI
// surfaces (locks, keys, fills), the flipping chain and the overlay, and the screen and offscreen
// groups of a real session in every output mode: the same tree gives the same pixels, lost
// surfaces and failed restores end in a correct frame, and nothing is left locked or alive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxScreen/KvDXScreenSurfaces.h"
#include "KvGfxScreen/KvGfxCaret.h"
#include "KvGfxLib2/KvGDISurface.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxScreen/KvGfxOffscreen.h"
#include "KvGfxScreen/KvGfxScreen.h"
#include "KvGfxScreen/KvGfxSession.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/tests/KvGfxFillTestApp.h"
#include "platform/ddraw/KvDDraw.h"
#include "platform/ddraw/tests/KvDDrawTestWindow.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

namespace {

KvInterfacePtr<IKvGfxSurface> SolidPicture(const KvRect& r, COLORREF inner, COLORREF border)
{
    KvDIBSurface* s = new KvDIBSurface(nullptr, nullptr, true);
    KvInterfacePtr<IKvGfxSurface> holder(static_cast<IKvGfxSurface*>(s), false);
    static_cast<IKvDIBSurface*>(s)->Create(r, 32);
    holder->FillRectSolid(r, border);
    KvRect in = r;
    in.Inflate(-3, -3);
    holder->FillRectSolid(in, inner);
    return holder;
}

// A leaf showing a picture at its position; it can be told to report a lost surface.
class Picture : public KvGfxDrawContext {
public:
    Picture(IKvGfxDrawContextParent* parent, IKvGfxSession* owner, KvInterfacePtr<IKvGfxSurface> picture)
        : KvGfxDrawContext(parent, owner), m_picture(picture)
    {
    }
    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override
    {
        ++draws;
        if (lose)
            throw KvDXSurfaceLostException(lose.Get());
        KvFloatPoint t;
        GetWorldTransform()->GetTranslation(&t);
        m_picture->BlitAt(target, m_picture->GetRect(), KvPoint((LONG)t.x, (LONG)t.y), params.clip, 255,
                          KvBlitSourceOpaque);
    }
    void GetBounds(KvRect* out) override
    {
        KvFloatPoint t;
        GetWorldTransform()->GetTranslation(&t);
        *out = *m_picture->GetRect();
        out->Offset((LONG)t.x, (LONG)t.y);
    }
    void ReleaseSurfaces(DWORD) override {}
    void Update(DWORD mask) override
    {
        KvRect b;
        GetBounds(&b);
        if (mask & KvDirtyBounds)
            m_info.bounds = b;
        if (mask & KvDirtyCoverage) {
            m_info.coverage.SetRect(b);
            m_info.flags = KvRenderOpaque;
        }
        m_info.dirtyMask = 0;
    }
    int draws = 0;
    KvInterfacePtr<IKvGfxSurface> lose;

private:
    KvInterfacePtr<IKvGfxSurface> m_picture;
};

constexpr int kW = 160, kH = 120, kInset = 20;

class ScreenPathTest : public ::testing::Test {
protected:
    void SetUp() override { KvDDrawReset(); }
    void TearDown() override
    {
        Stop();
        EXPECT_EQ(KvDDrawPendingLocks(), 0);
        EXPECT_EQ(KvDDrawPendingDCs(), 0);
        EXPECT_EQ(KvDDrawLiveSurfaces(), 0);
        EXPECT_EQ(KvDDrawLiveObjects(), 0);
        KvDDrawReset();
    }

    // A session of the mode on a fresh screen, its window inset (covering the screen in full
    // screen mode), with a background and two pictures in its offscreen group.
    void Start(LONG mode, bool scene = true)
    {
        const bool full = mode == KvGfxOutputDXFullScreen;
        const int inset = full ? 0 : kInset;
        KvUiOpenHeadless(kW + 2 * inset, kH + 2 * inset);
        window = KvDDrawPlainWindow("KvScreenPathTest", inset, inset, kW, kH);
        session = KvInterfacePtr<IKvGfxSession>(new KvGfxSession(), false);
        ASSERT_TRUE(session->Init(window, mode, -1));
        session->WindowMoved();  // what the window's WM_MOVE tells the session
        session->GetOffscreen(offscreen);
        session->GetScreen(screen);
        ASSERT_TRUE(offscreen && screen);
        if (!scene)
            return;
        IKvGfxDrawContextParent* parent = static_cast<IKvGfxDrawContextParent*>(offscreen.Get());
        background = new Picture(parent, session.Get(), SolidPicture(KvRect(0, 0, kW, kH), RGB(30, 60, 90),
                                                                      RGB(30, 60, 90)));
        background->SetZOrder(200, true);
        first = new Picture(parent, session.Get(), SolidPicture(KvRect(0, 0, 50, 40), RGB(220, 40, 40), RGB(0, 0, 0)));
        second = new Picture(parent, session.Get(), SolidPicture(KvRect(0, 0, 60, 30), RGB(40, 200, 60),
                                                                  RGB(255, 255, 255)));
        first->MoveTo(KvFloatPoint(20, 30));
        second->MoveTo(KvFloatPoint(50, 50));
    }
    void Stop()
    {
        for (Picture** p : {&background, &first, &second})
            if (*p) {
                (*p)->Close();
                (*p)->Release();
                *p = nullptr;
            }
        offscreen.Release();
        screen.Release();
        if (session) {
            session->Close();
            session.Release();
        }
        if (window) {
            DestroyWindow(window);
            window = nullptr;
        }
    }
    std::vector<uint32_t> Shot()
    {
        int w = 0, h = 0;
        return KvUiCapture(window, &w, &h);
    }
    // What the scene must look like: drawn by hand.
    static std::vector<uint32_t> Expected(KvPoint firstAt, KvPoint secondAt)
    {
        std::vector<uint32_t> px((size_t)kW * kH, 0x1E3C5A);
        auto put = [&](KvPoint at, int w, int h, uint32_t inner, uint32_t border) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int X = at.x + x, Y = at.y + y;
                    if (X < 0 || Y < 0 || X >= kW || Y >= kH)
                        continue;
                    bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
                    px[(size_t)Y * kW + X] = edge ? border : inner;
                }
        };
        put(firstAt, 50, 40, 0xDC2828, 0x000000);
        put(secondAt, 60, 30, 0x28C83C, 0xFFFFFF);
        return px;
    }
    static size_t Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        size_t n = a.size() == b.size() ? 0 : (size_t)-1;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    }

    KvGfxFillTestApp registry;
    HWND window = nullptr;
    KvInterfacePtr<IKvGfxSession> session;
    KvInterfacePtr<IKvOffscreen> offscreen;
    KvInterfacePtr<IKvGfxScreen> screen;
    Picture* background = nullptr;
    Picture* first = nullptr;
    Picture* second = nullptr;
};

// ---- every output mode ----

TEST_F(ScreenPathTest, EveryOutputModePresentsTheSameFrame)
{
    std::vector<std::vector<uint32_t>> shots;
    for (LONG mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        Start(mode);
        session->Update(0);
        first->MoveTo(KvFloatPoint(70, 60));  // a move: only its old and new places are drawn
        session->Update(0);
        shots.push_back(Shot());
        EXPECT_EQ(Differ(shots.back(), Expected(KvPoint(70, 60), KvPoint(50, 50))), 0u);
        Stop();
        EXPECT_EQ(KvDDrawLiveSurfaces(), 0);
    }
}

// The session's caret, 2 pixels wide and 30 high over the background, inverts every pixel of
// its line in every output mode, and no pixel around it.
TEST_F(ScreenPathTest, TheCaretInvertsItsWholeLineInEveryOutputMode)
{
    for (LONG mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        Start(mode);
        session->CreateCaret(true);
        KvInterfacePtr<IKvGfxCaret> caret;
        session->GetCaret(caret);
        ASSERT_TRUE(caret);
        caret->SetLine(KvPoint(130, 10), KvPoint(130, 40));
        caret->SetWidth(2);
        caret->Show(true);
        session->Update(0);
        const std::vector<uint32_t> shot = Shot();
        const std::vector<uint32_t> scene = Expected(KvPoint(20, 30), KvPoint(50, 50));
        ASSERT_EQ(shot.size(), scene.size());
        size_t inverted = 0, changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = (size_t)y * kW + x;
                // The line's one-pixel path is y 10 to 39; the pen covers x 129 and 130 along it.
                const bool line = (x == 129 || x == 130) && y >= 10 && y < 40;
                const bool end = (x == 129 || x == 130) && (y == 9 || y == 40);
                if (line)
                    inverted += (shot[i] & 0xFFFFFF) == (~scene[i] & 0xFFFFFF);
                else if (!end)
                    changed += shot[i] != scene[i];
            }
        EXPECT_EQ(inverted, 60u);
        EXPECT_EQ(changed, 0u);
        session->CreateCaret(false);
        Stop();
    }
}

TEST_F(ScreenPathTest, BackBufferInAWindowPresentsByCopy)
{
    Start(KvGfxOutputDXWindow);
    ASSERT_TRUE(screen->SetBackBuffer(true, true));
    bool video = false;
    EXPECT_TRUE(screen->GetBackBuffer(&video));
    session->Update(0);
    second->MoveTo(KvFloatPoint(0, 0));
    session->Update(0);
    EXPECT_EQ(Differ(Shot(), Expected(KvPoint(20, 30), KvPoint(0, 0))), 0u);
    // Video memory exhausted: the back buffer goes to system memory.
    KvDDrawFailVideoMemory(true);
    ASSERT_TRUE(screen->SetBackBuffer(false, false));
    ASSERT_TRUE(screen->SetBackBuffer(true, true));
    EXPECT_TRUE(screen->GetBackBuffer(&video));
    EXPECT_FALSE(video);
    ASSERT_TRUE(screen->SetBackBuffer(false, false));
    first->MoveTo(KvFloatPoint(100, 80));
    session->Update(0);
    EXPECT_EQ(Differ(Shot(), Expected(KvPoint(100, 80), KvPoint(0, 0))), 0u);
}

// ---- lost surfaces ----

TEST_F(ScreenPathTest, PrimaryLostInTheMiddleOfAnUpdateIsMadeAgainAndTheFrameDrawnWhole)
{
    Start(KvGfxOutputDXWindow);
    session->Update(0);
    const int surfaces = KvDDrawLiveSurfaces();
    KvDDrawLoseAtNextCall(nullptr);  // the next call on a video-memory surface: the primary
    first->MoveTo(KvFloatPoint(90, 10));
    session->Update(0);
    EXPECT_EQ(Differ(Shot(), Expected(KvPoint(90, 10), KvPoint(50, 50))), 0u);
    EXPECT_EQ(KvDDrawLiveSurfaces(), surfaces);
    EXPECT_EQ(KvDDrawPendingLocks(), 0);
}

TEST_F(ScreenPathTest, FlipChainLostWithAFailedRestoreIsMadeAgain)
{
    Start(KvGfxOutputDXFullScreen);
    session->Update(0);
    const int surfaces = KvDDrawLiveSurfaces();
    KvDDrawLoseAll();
    KvDDrawFailRestores(1);
    second->MoveTo(KvFloatPoint(100, 10));
    session->Update(0);
    EXPECT_EQ(Differ(Shot(), Expected(KvPoint(20, 30), KvPoint(100, 10))), 0u);
    EXPECT_EQ(KvDDrawLiveSurfaces(), surfaces);
    // A restore that works redraws the whole screen.
    KvDDrawLoseAll();
    session->Update(0);
    first->MoveTo(KvFloatPoint(0, 0));
    session->Update(0);
    EXPECT_EQ(Differ(Shot(), Expected(KvPoint(0, 0), KvPoint(100, 10))), 0u);
}

TEST_F(ScreenPathTest, ALossThatDoesNotGoAwayEndsTheUpdateInsteadOfLoopingForever)
{
    Start(KvGfxOutputDXWindow);
    session->Update(0);
    KvInterfacePtr<IKvGfxSurface> foreign = SolidPicture(KvRect(0, 0, 4, 4), 0, 0);
    first->lose = foreign;
    first->MoveTo(KvFloatPoint(60, 20));
    first->draws = 0;
    EXPECT_THROW(screen->Update(nullptr, false, false), KvDXSurfaceLostException);
    EXPECT_EQ(first->draws, KvGfxScreen::kMaxLostRedraws);
    // Once the surface is back, the next update draws what was left undrawn.
    first->lose.Release();
    session->Update(0);
    EXPECT_EQ(Differ(Shot(), Expected(KvPoint(60, 20), KvPoint(50, 50))), 0u);
}

// ---- DirectDraw surfaces ----

class DXSurfaceTest : public ScreenPathTest {
protected:
    void SetUp() override
    {
        ScreenPathTest::SetUp();
        Start(KvGfxOutputDXWindow, false);
    }
    KvDXSurface* Make(LONG kind, const KvRect& r, const DDPIXELFORMAT* format = nullptr)
    {
        KvDXSurface* s = new KvDXSurface(nullptr, session.Get());
        s->SetMemoryKind(kind);
        if (format)
            static_cast<IKvDXSurface*>(s)->Create(r, *format);
        else
            s->Self()->Create(r);
        return s;
    }
};

TEST_F(DXSurfaceTest, SystemMemoryKeepsItsLockVideoMemoryUnlocksAtOnce)
{
    KvDXSurface* sys = Make(0, KvRect(0, 0, 16, 16));
    const int before = KvDDrawGetCounters().locks;
    KvGfxSurfaceDib* a = sys->LockDib(KvRect(0, 0, 1, 1), false);
    sys->UnlockDib();
    KvGfxSurfaceDib* b = sys->LockDib(KvRect(0, 0, 1, 1), false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(KvDDrawGetCounters().locks - before, 1);
    sys->UnlockDib();
    EXPECT_EQ(KvDDrawPendingLocks(), 1);  // kept until something needs the surface
    sys->GetDDSurface();
    EXPECT_EQ(KvDDrawPendingLocks(), 0);

    KvDXSurface* vid = Make(1, KvRect(0, 0, 16, 16));
    const int v0 = KvDDrawGetCounters().locks;
    vid->LockDib(KvRect(), false);
    vid->UnlockDib();
    vid->LockDib(KvRect(), false);
    vid->UnlockDib();
    EXPECT_EQ(KvDDrawGetCounters().locks - v0, 2);
    EXPECT_EQ(KvDDrawPendingLocks(), 0);
    sys->Release();
    vid->Release();
}

TEST_F(DXSurfaceTest, ALockStillLentSurvivesWhatWouldEndIt)
{
    KvDXSurface* s = Make(0, KvRect(0, 0, 8, 8));
    KvGfxSurfaceDib* lent = s->LockDib(KvRect(), false);
    ASSERT_NE(lent, nullptr);
    // The blitter path and a fill want the surface unlocked; the holder still writes.
    s->GetDDSurface();
    s->FillRect(KvRect(0, 0, 8, 8), RGB(255, 0, 0));
    *reinterpret_cast<DWORD*>(lent->GetPixelAddress(2, 2)) = 0x00ABCDEF;
    EXPECT_EQ(lent->area, KvRect(0, 0, 8, 8));
    // Even Destroy keeps the lent pixels alive until the last unlock.
    s->Self()->Destroy();
    *reinterpret_cast<DWORD*>(lent->GetPixelAddress(3, 3)) = 0x00123456;
    s->UnlockDib();
    EXPECT_EQ(KvDDrawPendingLocks(), 0);
    s->Release();
}

// An opaque copy between two DirectDraw surfaces is one blit of the blitter; onto a surface of
// another kind it goes through the device contexts. Either way the pixels arrive and the target's
// alpha plane is made opaque over what was copied.
TEST_F(DXSurfaceTest, OpaqueCopyTakesTheBlitterOnlyBetweenDirectDrawSurfaces)
{
    const KvRect area(0, 0, 8, 8);
    KvDXSurface* source = Make(0, area);
    source->FillRect(area, RGB(10, 20, 30));
    KvDXSurface* dx = Make(0, area);
    dx->FillRect(area, RGB(0, 0, 0));
    KvGfxRegion clip(area);
    auto pixel = [](IKvGfxSurfaceDibOwner* owner, int x, int y) {
        KvGfxSurfaceDib* dib = owner->LockDib(KvRect(x, y, x + 1, y + 1), true);
        DWORD value = dib ? *reinterpret_cast<const DWORD*>(dib->GetPixelAddress(x, y)) & 0xFFFFFF : 0xDEAD;
        owner->UnlockDib();
        return value;
    };

    int blts = KvDDrawGetCounters().blts;
    source->Self()->BlitAt(dx->Self(), &area, KvPoint(0, 0), &clip, 255, 0);
    EXPECT_EQ(KvDDrawGetCounters().blts - blts, 1);
    EXPECT_EQ(pixel(dx, 5, 5), pixel(source, 5, 5));

    KvDIBSurface* dib = new KvDIBSurface(nullptr, session.Get());
    IKvGfxSurface* target = static_cast<IKvGfxSurface*>(dib);
    target->SetAlphaMode(1);
    ASSERT_TRUE(static_cast<IKvDIBSurface*>(dib)->Create(area, 32));
    KvInterfacePtr<IKvAlphaSurface> alpha = target->GetAlphaSurface();
    ASSERT_TRUE(alpha);
    alpha->FillRect(area, 0);
    blts = KvDDrawGetCounters().blts;
    source->Self()->BlitAt(target, &area, KvPoint(0, 0), &clip, 255, 0);
    EXPECT_EQ(KvDDrawGetCounters().blts - blts, 0);
    EXPECT_EQ(pixel(target, 5, 5), 0x0A141Eu);
    KvGfxSurfaceDib* plane = alpha->LockDib(&area, true, false);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(*plane->GetPixelAddress(5, 5), 255);
    alpha->UnlockDib();
    alpha.Release();
    target->Release();
    source->Release();
    dx->Release();
}

TEST_F(DXSurfaceTest, ColourKeyIsQuantisedToTheSurfaceFormat)
{
    DDPIXELFORMAT rgb565{sizeof(DDPIXELFORMAT), DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
    KvDXSurface* s = new KvDXSurface(nullptr, session.Get());
    COLORREF key = RGB(255, 0, 255);
    s->SetColorKey(key);  // before Create: stored as given
    EXPECT_EQ(s->GetColorKey(), RGB(255, 0, 255));
    static_cast<IKvDXSurface*>(s)->Create(KvRect(0, 0, 4, 4), rgb565);
    EXPECT_EQ(s->GetColorKey(), 0x00F800F8u);
    DDCOLORKEY ck{};
    ASSERT_EQ(s->GetDDSurface()->GetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
    EXPECT_EQ(ck.dwColorSpaceLowValue, 0xF81Fu);
    EXPECT_EQ(ck.dwColorSpaceHighValue, 0xF81Fu);
    key = RGB(255, 0, 255);
    s->SetColorKey(key);
    EXPECT_EQ(key, 0x00F800F8u);  // written back
    s->Release();
}

TEST_F(DXSurfaceTest, YuvFillReachingPastTheEdgeStaysInsideTheSurface)
{
    const DDPIXELFORMAT yuy2{sizeof(DDPIXELFORMAT), DDPF_FOURCC, KV_FOURCC_YUY2, 0, 0, 0, 0, 0};
    KvDXSurface* s = Make(0, KvRect(0, 0, 8, 2), &yuy2);
    // Black is Y 16, U and V 128; white Y 235.
    s->FillRect(KvRect(3, 0, 12, 1), RGB(255, 255, 255));
    KvGfxSurfaceDib* d = s->LockDib(KvRect(), true);
    ASSERT_NE(d, nullptr);
    const BYTE* row0 = d->GetPixelAddress(0, 0);
    const BYTE* row1 = d->GetPixelAddress(0, 1);
    EXPECT_EQ(row0[2 * 2], 16);   // pixel 2 (the odd start moved right to 4)
    EXPECT_EQ(row0[4 * 2], 235);  // pixels 4 to 7 white
    EXPECT_EQ(row0[7 * 2], 235);
    for (int i = 0; i < 16; i += 2)
        EXPECT_EQ(row1[i], 16) << "row 1 byte " << i;  // the next row untouched
    s->UnlockDib();
    s->Release();
}

TEST_F(DXSurfaceTest, DestroyedSurfaceReportsRestoreFailureAndEmptyOneLocksNothing)
{
    KvDXSurface* s = Make(0, KvRect(0, 0, 0, 5));
    EXPECT_EQ(s->LockDib(KvRect(), false), nullptr);
    s->Self()->Destroy();
    try {
        s->CheckLost();
        ADD_FAILURE() << "no exception";
    } catch (const KvDXSurfaceRestoreFailedException& e) {
        EXPECT_EQ(e.GetCode(), -1);
    }
    s->Release();
}

TEST_F(DXSurfaceTest, FlipChainWidensTheUpdateByWhatEachBufferMissed)
{
    HWND full = window;
    KvComPtr<IDirectDraw2> dd;
    session->GetDirectDraw(dd);
    ASSERT_EQ(dd->SetCooperativeLevel(full, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    KvDXFlipSurface* chain = new KvDXFlipSurface(nullptr, session.Get());
    chain->Self()->Create(KvRect(0, 0, 32768, 32768));
    ASSERT_EQ(chain->GetBufferCount(), 3);
    const KvRect p(0, 0, 10, 10), q(20, 0, 30, 10), r(40, 0, 50, 10), s(60, 0, 70, 10);
    std::vector<KvRect> frames{p, q, r, s};
    std::vector<KvRect> drawn;
    for (const KvRect& f : frames) {
        KvGfxDirtyRectSet set;
        set.AddRect(f);
        chain->PrepareUpdate(set);
        KvRect b;
        set.GetBounds(&b);
        drawn.push_back(b);
        chain->Flip();
    }
    EXPECT_EQ(drawn[0], p);
    EXPECT_EQ(drawn[2], KvRect(0, 0, 50, 10));   // P, Q and R
    EXPECT_EQ(drawn[3], KvRect(20, 0, 70, 10));  // Q, R and S
    // Lost and restored: everything is drawn.
    KvDDrawLoseAll();
    KvGfxDirtyRectSet set;
    set.AddRect(p);
    chain->PrepareUpdate(set);
    KvRect b;
    set.GetBounds(&b);
    EXPECT_GT(b.Width(), 1000);
    chain->Release();
    // Two back buffers refused: a chain of two.
    KvDDrawSetMaxBackBuffers(1);
    chain = new KvDXFlipSurface(nullptr, session.Get());
    chain->Self()->Create(KvRect());
    EXPECT_EQ(chain->GetBufferCount(), 2);
    chain->Release();
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
}

// Six areas, area k changing at frame k, each frame drawing its update set into the back buffer:
// a flip that stalls twice shows nothing and moves no buffer, and no area outside a later
// frame's update set holds an older picture than that frame's.
TEST_F(DXSurfaceTest, AFlipThatStallsTwiceLeavesNoAreaOlderThanItsFrame)
{
    KvComPtr<IDirectDraw2> dd;
    session->GetDirectDraw(dd);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    KvDXFlipSurface* chain = new KvDXFlipSurface(nullptr, session.Get());
    chain->Self()->Create(KvRect(0, 0, 32768, 32768));
    ASSERT_EQ(chain->GetBufferCount(), 3);
    DDPIXELFORMAT format{};
    chain->GetDDPixelFormat(format);
    const DWORD blue = format.dwBBitMask;
    ASSERT_NE(blue, 0u);
    const int shift = __builtin_ctz(blue), bits = __builtin_popcount(blue);
    ASSERT_GE(bits, 5);
    // An area's picture is the frame it last changed in, 8 x frame in blue.
    auto shown = [&](const KvRect& area) {
        KvGfxSurfaceDib* dib = chain->LockDib(area, true);
        const DWORD raw = dib ? *reinterpret_cast<const DWORD*>(dib->GetPixelAddress(area.left, area.top)) : 0xFFFFFFFF;
        chain->UnlockDib();
        return dib ? static_cast<int>(((raw & blue) >> shift) >> (bits - 5)) : -1;
    };
    std::vector<KvRect> areas;
    for (LONG k = 0; k < 6; ++k)
        areas.push_back(KvRect(20 * k, 0, 20 * k + 10, 10));
    std::vector<int> changed(6, 0);
    for (int frame = 1; frame <= 8; ++frame) {
        KvGfxDirtyRectSet set;
        if (frame <= 6) {
            set.AddRect(areas[frame - 1]);
            changed[frame - 1] = frame;
        }
        chain->PrepareUpdate(set);
        const KvGfxRegion update = set.GetRegion();
        for (size_t k = 0; k < areas.size(); ++k) {
            KvGfxRegion part = update;
            part.IntersectRect(areas[k]);
            if (!part.IsEmpty())
                chain->FillRect(areas[k], RGB(0, 0, 8 * changed[k]));
        }
        for (size_t k = 0; k < areas.size(); ++k)
            EXPECT_EQ(shown(areas[k]), changed[k]) << "frame " << frame << ", area " << k + 1;
        const LONG before = chain->GetCurrentBuffer();
        if (frame == 3)
            KvDDrawStillDrawing(2);
        chain->Flip();
        EXPECT_EQ(chain->GetCurrentBuffer(), frame == 3 ? before : (before + 1) % 3) << "frame " << frame;
    }
    chain->Release();
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
}

TEST_F(DXSurfaceTest, OverlayCounterIsOnlyGivenBackByTheOverlayThatTookIt)
{
    KvDXOverlaySurface* plain = new KvDXOverlaySurface(nullptr, session.Get());
    plain->Self()->Create(KvRect(0, 0, 64, 48));  // does not take the slot
    plain->Self()->Destroy();                              // so it must not give one back
    plain->Release();
    EXPECT_EQ(KvDXOverlaySurface::LiveOverlayCount(), 0);
    KvDXOverlaySurface* a = new KvDXOverlaySurface(nullptr, session.Get());
    EXPECT_EQ(a->GetFormatCount(), 7);
    a->CreateWithFormat(KvRect(0, 0, 64, 48), 1);
    KvDXOverlaySurface* b = new KvDXOverlaySurface(nullptr, session.Get());
    EXPECT_THROW(b->CreateWithFormat(KvRect(0, 0, 64, 48), 0), KvGfxSurfaceInitFailedException);
    a->Self()->Destroy();
    EXPECT_THROW(b->CreateWithFormat(KvRect(0, 0, 64, 48), 7), KvGfxSurfaceInitFailedException);
    b->CreateWithFormat(KvRect(0, 0, 64, 48), 6);
    EXPECT_EQ(KvDXOverlaySurface::LiveOverlayCount(), 1);
    b->Release();  // released without Destroy: the slot goes with it
    EXPECT_EQ(KvDXOverlaySurface::LiveOverlayCount(), 0);
    a->Release();
}

TEST_F(DXSurfaceTest, PrimaryMapsLibraryPointsThroughTheWindowOrigin)
{
    KvDXPrimaryWindowedSurface* p = new KvDXPrimaryWindowedSurface(nullptr, session.Get());
    p->Self()->Create(KvRect(0, 0, 32768, 32768));
    EXPECT_EQ(*p->GetRect(), KvRect(0, 0, kW + 2 * kInset, kH + 2 * kInset));  // the screen
    p->SetOrigin(KvPoint(kInset, kInset));
    EXPECT_EQ(p->LockDib(KvRect(), false), nullptr);  // no screen access open
    ASSERT_TRUE(session->OpenScreenAccess());
    KvGfxSurfaceDib* d = p->LockDib(KvRect(), false);
    ASSERT_NE(d, nullptr);
    *reinterpret_cast<DWORD*>(d->GetPixelAddress(0, 0)) = 0x00FF8800;
    p->UnlockDib();
    session->CloseScreenAccess();
    int w = 0, h = 0;
    std::vector<uint32_t> screenPixels = KvUiCapture(nullptr, &w, &h);
    EXPECT_EQ(screenPixels[(size_t)kInset * w + kInset], 0xFF8800u);
    EXPECT_EQ(p->GetDC(false) != nullptr, true);
    p->ReleaseDC(nullptr);
    KvInterfacePtr<IKvGfxSurface> none;
    p->Clone(none);
    EXPECT_FALSE(none);
    p->Release();
}

// ---- GDI surfaces ----

TEST_F(ScreenPathTest, GdiLockCopyLentToOneLockIsNotFreedByAnother)
{
    Start(KvGfxOutputGDI, false);
    KvGDISurface* s = new KvGDISurface(nullptr, session.Get());
    IKvGfxSurface* self = static_cast<IKvGfxSurface*>(s);
    self->Create(KvRect(0, 0, 40, 20));
    KvGfxSurfaceDib* a = s->LockDib(KvRect(0, 0, 10, 10), false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(s->LockDib(KvRect(2, 2, 8, 8), true), a);  // inside: the same copy
    s->UnlockDib();
    // Outside while the first is still lent: the first record stays valid and covers both.
    KvGfxSurfaceDib* b = s->LockDib(KvRect(20, 5, 30, 15), false);
    EXPECT_EQ(b, a);
    EXPECT_LE(a->area.left, 0);
    EXPECT_GE(a->area.right, 30);
    *reinterpret_cast<DWORD*>(a->GetPixelAddress(25, 10)) = 0x00112233;
    *reinterpret_cast<DWORD*>(a->GetPixelAddress(1, 1)) = 0x00445566;
    s->UnlockDib();
    s->UnlockDib();
    // Written back when the DC opens.
    IKvGfxDC* dc = s->GetDC(false);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc->GetHDC(), 25, 10), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(GetPixel(dc->GetHDC(), 1, 1), RGB(0x44, 0x55, 0x66));
    s->ReleaseDC(dc);
    s->Release();
}

TEST_F(ScreenPathTest, GdiSurfaceOfEmptyRectangleIsOnePixelWithOneWarningPerSide)
{
    Start(KvGfxOutputGDI, false);
    KvGDISurface* s = new KvGDISurface(nullptr, session.Get());
    IKvGfxSurface* self = static_cast<IKvGfxSurface*>(s);
    const int before = KvGDISurface::WarningCount();
    self->Create(KvRect(5, 5, 5, 9));
    EXPECT_EQ(*s->GetRect(), KvRect(5, 5, 6, 9));
    EXPECT_EQ(KvGDISurface::WarningCount() - before, 1);
    self->Create(KvRect(0, 0, 0, 0));
    EXPECT_EQ(KvGDISurface::WarningCount() - before, 3);
    s->Release();
}

// ---- the window shape ----

// What a layered presentation hands the window layer's presenter, recorded.
struct LayeredCall {
    int calls = 0;
    HWND window = nullptr;
    SIZE size{};
    POINT source{-1, -1};
    bool sourceDc = false;
    KvGfxOffscreen::KvBlendFunction blend{};
    DWORD flags = 0;
} g_layered;

BOOL RecordLayered(HWND window, HDC, POINT*, SIZE* size, HDC source, POINT* at, COLORREF,
                   KvGfxOffscreen::KvBlendFunction* blend, DWORD flags)
{
    ++g_layered.calls;
    g_layered.window = window;
    g_layered.size = *size;
    g_layered.source = *at;
    g_layered.sourceDc = source != nullptr;
    g_layered.blend = *blend;
    g_layered.flags = flags;
    return TRUE;
}

// A layered window is presented whole, with per-pixel alpha, through the presenter the window
// layer offers; where it offers none, nothing is presented.
TEST_F(ScreenPathTest, LayeredPresentationHandsTheWholeSurfaceToThePresenter)
{
    Start(KvGfxOutputDXWindow, false);
    KvGfxOffscreen* group = dynamic_cast<KvGfxOffscreen*>(offscreen.Get());
    ASSERT_NE(group, nullptr);
    session->BeginWindowUpdate(true, true);
    KvInterfacePtr<IKvGfxSurface> surface;
    group->GetBackingSurface(surface);  // made with its alpha plane inside a window update
    ASSERT_TRUE(surface && surface->HasAlphaSurface());
    g_layered = LayeredCall();
    group->PresentLayered();
    EXPECT_EQ(g_layered.calls, 0);
    KvGfxOffscreen::SetLayeredWindowFunction(RecordLayered);
    group->PresentLayered();
    KvGfxOffscreen::SetLayeredWindowFunction(nullptr);
    session->EndWindowUpdate();
    ASSERT_EQ(g_layered.calls, 1);
    EXPECT_EQ(g_layered.window, window);
    EXPECT_EQ(g_layered.size.cx, kW);
    EXPECT_EQ(g_layered.size.cy, kH);
    EXPECT_EQ(g_layered.source.x, 0);
    EXPECT_EQ(g_layered.source.y, 0);
    EXPECT_TRUE(g_layered.sourceDc);
    EXPECT_EQ(g_layered.blend.SourceConstantAlpha, 255);
    EXPECT_EQ(g_layered.blend.AlphaFormat, 1);  // per-pixel alpha
    EXPECT_EQ(g_layered.flags, 2u);              // alpha blending
}

TEST_F(ScreenPathTest, OpaqueSpansBecomeFewRectangles)
{
    Start(KvGfxOutputDXWindow, false);
    KvGfxOffscreen* group = dynamic_cast<KvGfxOffscreen*>(offscreen.Get());
    ASSERT_NE(group, nullptr);
    session->BeginWindowUpdate(false, false);  // the surface is made again with its alpha
    KvInterfacePtr<IKvGfxSurface> surface;
    group->GetBackingSurface(surface);
    ASSERT_TRUE(surface && surface->HasAlphaSurface());
    KvInterfacePtr<IKvAlphaSurface> alpha = surface->GetAlphaSurface();
    alpha->FillRect(KvRect(0, 0, kW, kH), 0);
    alpha->FillRect(KvRect(10, 10, 50, 20), 255);  // ten rows of one run each
    alpha->FillRect(KvRect(30, 14, 31, 15), 254);  // one value short of opaque
    alpha->FillRect(KvRect(100, 30, kW, 31), 255); // a run reaching the rectangle's end
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    group->AddOpaqueSpans(KvRect(10, 10, kW, 40), h);
    const DWORD size = GetRegionData(h, 0, nullptr);
    std::vector<BYTE> buffer(size);
    RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
    GetRegionData(h, size, data);
    const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
    std::vector<RECT> got(rects, rects + data->rdh.nCount);
    auto covers = [&](int x, int y) { return PtInRegion(h, x, y) != 0; };
    EXPECT_TRUE(covers(10, 10));
    EXPECT_TRUE(covers(49, 19));
    EXPECT_FALSE(covers(30, 14));
    EXPECT_TRUE(covers(31, 14));
    EXPECT_FALSE(covers(50, 10));
    EXPECT_TRUE(covers(kW - 1, 30));
    EXPECT_FALSE(covers(99, 30));
    DeleteObject(h);
    session->EndWindowUpdate();
}

}  // namespace
