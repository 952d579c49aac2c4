// The graphics session: start-up in each output mode, the shared DirectDraw library, surfaces and
// pixel formats, window tracking, the counted access modes and the software cursor. The screen
// and offscreen groups are stand-ins that record what the session asks of them.
#include <gtest/gtest.h>

#include "KvGfxScreen/KvGfxDrawContextGroup.h"
#include "KvGfxScreen/KvGfxSession.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "platform/ui/KvUiDisplay.h"

#include <vector>

namespace {

// Only the calls special to a screen are replaced here; children, parents and the update mode
// still run through the real KvGfxDrawContextGroup. The null parent makes the screen the root of
// the tree. Tests set the public bool members to choose how the next calls answer.
class FakeScreen : public KvGfxDrawContextGroup, public virtual IKvGfxScreen {
public:
    explicit FakeScreen(IKvGfxSession* owner) : KvGfxDrawContextGroup(nullptr, owner) {}
    bool QueryInterface(const GUID& iid, void** out) override
    {
        // The screen's own interface is tried first, and any other id goes on to the group.
        // Without that second step the group's interfaces could not be reached through a screen
        // pointer.
        if (KvAnswerInterface<IKvGfxScreen>(this, iid, IID_IKvGfxScreen, out))
            return true;
        return KvGfxDrawContextGroup::QueryInterface(iid, out);
    }
    void EnableOffscreenCopy() override { SetUpdateMode(2); }
    void Close() override { KvGfxDrawContextGroup::Close(); }
    using KvGfxDrawContextGroup::Update;
    void Update(const KvRect*, bool drawOnly, bool) override
    {
        // The call is recorded before the throw, so a failing frame still counts. The exception is
        // thrown as a pointer, so a handler that catches KvGfxException by reference would not
        // match it.
        updates.push_back(drawOnly);
        if (throwOnUpdate)
            throw new KvGfxException(__FILE__, __LINE__);
    }
    void SetOrigin(const KvPoint& p) override { origin = p; }
    const KvPoint& GetOrigin() override { return origin; }
    void GetPixelFormat(DDPIXELFORMAT* out) override
    {
        *out = DDPIXELFORMAT{};
        // A 5-6-5 layout: five bits of red, six of green (0x07E0) and five of blue. The green mask
        // is what tells this format from the 5-5-5 one, whose green mask is 0x03E0.
        out->dwSize = 32;
        out->dwRGBBitCount = 16;
        out->dwRBitMask = 0xF800;
        out->dwGBitMask = 0x07E0;
        out->dwBBitMask = 0x001F;
    }
    void GetPrimarySurface(KvInterfacePtr<IKvGfxSurface>& out) override { out.Release(); }
    bool SetBackBuffer(bool use, bool video) override
    {
        // Every request is logged, refused ones included, so a test can read the order in which
        // the session tries the kinds of back buffer.
        backBufferCalls.push_back({use, video});
        // {true, true} answers videoBackBufferWorks, {true, false} answers systemBackBufferWorks,
        // and giving the buffer up with use false succeeds whatever the flags say.
        return use && video ? videoBackBufferWorks : (use ? systemBackBufferWorks : true);
    }
    bool GetBackBuffer(bool* video) override
    {
        *video = false;
        // The answer stays false even after a successful SetBackBuffer, so tests judge the back
        // buffer by the session's own count and by backBufferCalls.
        return false;
    }
    void SetVisibleRegion(const KvGfxRegion& region) override
    {
        visible = region;
        // The counter shows a second call even when it brings the same region as the one before.
        ++visibleRegionCalls;
    }
    void ReleaseSurfaces(DWORD flags) override
    {
        // The flags are noted first and then passed on, so the group's real release still takes
        // place.
        released.push_back(flags);
        KvGfxDrawContextGroup::ReleaseSurfaces(flags);
    }

    KvPoint origin;
    std::vector<bool> updates;
    std::vector<std::pair<bool, bool>> backBufferCalls;
    bool throwOnUpdate = false;
    bool videoBackBufferWorks = true;
    bool systemBackBufferWorks = true;
    KvGfxRegion visible;
    int visibleRegionCalls = 0;
    std::vector<DWORD> released;
};

// The offscreen counterpart of FakeScreen, placed under a parent instead of at the root. Its
// counters let a test tell one call to the group from several nested calls to the session.
class FakeOffscreen : public KvGfxDrawContextGroup, public virtual IKvOffscreen {
public:
    FakeOffscreen(IKvGfxDrawContextParent* parent, IKvGfxSession* owner) : KvGfxDrawContextGroup(parent, owner) {}
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvOffscreen>(this, iid, IID_IKvOffscreen, out))
            return true;
        return KvGfxDrawContextGroup::QueryInterface(iid, out);
    }
    bool SetRect(const KvRect& r) override
    {
        rects.push_back(r);
        return true;
    }
    // The count rises before the refusal, so refused attempts are counted as well, and a refused
    // key is left unchanged. An accepted key loses its top byte: 0xFF00FF00 comes back as
    // 0x0000FF00.
    bool SetColourKey(DWORD* key) override
    {
        ++colourKeyCalls;
        if (!acceptKey)
            return false;
        *key &= 0xFFFFFF;  // the group may adjust the key it writes back
        return true;
    }
    void ClearColourKey() override { ++clearKeyCalls; }
    void ResetSurface() override { ++resets; }
    void SetReshapePending() override { ++reshapes; }

    std::vector<KvRect> rects;
    int colourKeyCalls = 0;
    int clearKeyCalls = 0;
    int resets = 0;
    int reshapes = 0;
    bool acceptKey = true;
};

// Replaces the two factory methods so that the real session logic runs against the fakes. The raw
// screen and offscreen pointers own nothing: they stay usable only while some other reference
// keeps the objects alive, which matters after Close.
class TestSession : public KvGfxSession {
public:
    KvInterfacePtr<IKvGfxScreen> NewScreen() override
    {
        screen = new FakeScreen(this);
        return KvInterfacePtr<IKvGfxScreen>(screen);
    }
    KvInterfacePtr<IKvOffscreen> NewOffscreen(IKvGfxDrawContextParent* parent) override
    {
        offscreen = new FakeOffscreen(parent, this);
        return KvInterfacePtr<IKvOffscreen>(offscreen);
    }
    // Puts a record straight into the session's list, so a test can also add a handle that belongs
    // to no monitor.
    void AddMonitorRecord(HMONITOR monitor)
    {
        KvGfxMonitorRecord* record = new KvGfxMonitorRecord();
        record->monitor = monitor;
        m_monitors.AddTail(record);
    }
    // Gives null when the session has no cursor or when the object is not a KvGfxDrawContext, so
    // tests check the result before using it.
    KvGfxDrawContext* Cursor() { return dynamic_cast<KvGfxDrawContext*>(m_cursor.Get()); }
    // The window's move to another monitor, as UpdateMonitor makes it.
    bool SwitchDirectDraw(IDirectDraw2* object) { return SetActiveDirectDraw(object); }

    FakeScreen* screen = nullptr;
    FakeOffscreen* offscreen = nullptr;
};

class TestListener : public virtual IKvGfxWindowPositionChangeNotify, public virtual KvUnknown {
public:
    void OnWindowPositionChange(const KvPoint& origin, bool monitorChanged) override
    {
        calls.push_back({origin, monitorChanged});
    }
    std::vector<std::pair<KvPoint, bool>> calls;
};

LRESULT TestProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}

// Gives each test a fresh display, window and process state, and holds the session twice: the
// interface pointer keeps the reference, while raw reaches the members that TestSession adds.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display has to be open before the window is made. Its 640 by 480 size is also what
        // the desktop rectangle test expects.
        KvUiOpenHeadless(640, 480);
        // No test turns loading back on after KvDDrawSetLoadable(false), so tests that run later
        // in the same process depend on this reset.
        KvDDrawReset();
        // The probe's answer and the processor class outlive a session. Clearing them makes the
        // next Init or probe count as the first in the process.
        KvGfxSession::ResetProcessStateForTesting();
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = "KvSessionTestWindow";
        RegisterClassA(&wc);
        // A popup without border or caption has a client area equal to its window rectangle, here
        // (100, 50) to (300, 200). The client origins, sizes and pointer positions expected below
        // all rest on these numbers.
        window = CreateWindowExA(0, "KvSessionTestWindow", "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 150, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The display objects hold the session as their owner until Close breaks the links.
        if (session)
            session->Close();
        // The session was initialised with this window, so the fixture lets go of it before the
        // window is destroyed.
        session.Release();
        DestroyWindow(window);
        KvDDrawReset();
    }
    TestSession* Start(LONG mode, LONG depth = -1)
    {
        raw = new TestSession();
        session = KvInterfacePtr<IKvGfxSession>(raw);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. A failed Init is therefore reported, but the test goes
        // on with the session.
        EXPECT_TRUE(raw->Init(window, mode, depth));
        return raw;
    }

    HWND window = nullptr;
    TestSession* raw = nullptr;
    KvInterfacePtr<IKvGfxSession> session;
};

TEST_F(Session, GdiModeWithoutDirectDrawRunsWithoutADisplay)
{
    KvDDrawSetLoadable(false);
    // The depth is given outright, so the session needs no display to learn its pixel format.
    TestSession* s = Start(KvGfxOutputGDI, 24);
    KvInterfacePtr<IKvGfxScreen> screen;
    s->GetScreen(screen);
    EXPECT_FALSE(screen.IsValid());
    KvInterfacePtr<IKvGfxSurface> surface;
    s->CreateSurface(surface);
    EXPECT_TRUE(surface.IsValid());  // a DIB surface for a given depth

    // Nothing asks a missing DirectDraw object for anything.
    KvComPtr<IDirectDraw2> dd;
    s->GetDirectDraw(dd);
    EXPECT_FALSE(dd.IsValid());
    EXPECT_FALSE(s->SetDisplayMode(640, 480, -1));
    EXPECT_EQ(s->GetOverlayCaps()->hasOverlay, 0);
    EXPECT_EQ(s->GetDirectDrawCaps(), nullptr);
    EXPECT_FALSE(s->BeginBackBuffer(false));
    s->Update(0);
    // Closing repeatedly has to be harmless: TearDown adds a third call, because the fixture still
    // holds the session.
    s->Close();
    s->Close();
    EXPECT_FALSE(s->IsInitialised());
}

TEST_F(Session, DirectDrawModesFailWithoutTheLibraryAndFullScreenClosesItself)
{
    KvDDrawSetLoadable(false);
    // The last entry, 7, has no named constant here. It must fail like the others, and like the
    // two windowed modes it leaves the session initialised.
    const LONG modes[] = {KvGfxOutputDXWindow, KvGfxOutputDXOverlay, KvGfxOutputDXFullScreen, 7};
    for (LONG mode : modes) {
        TestSession* s = new TestSession();
        KvInterfacePtr<IKvGfxSession> hold(s);
        EXPECT_FALSE(s->Init(window, mode, -1)) << mode;
        // A failed Init leaves Close work to do, except full screen, which closes itself.
        EXPECT_EQ(s->IsInitialised(), mode != KvGfxOutputDXFullScreen) << mode;
    }
}

TEST_F(Session, SessionsShareOneLoadedLibrary)
{
    {
        KvInterfacePtr<IKvGfxSession> a(new TestSession());
        KvInterfacePtr<IKvGfxSession> b(new TestSession());
        ASSERT_TRUE(a->Init(window, KvGfxOutputDXWindow, -1));
        ASSERT_TRUE(b->Init(window, KvGfxOutputDXWindow, -1));
        EXPECT_EQ(KvGfxSession::GetDirectDrawUsers(), 2);
        a->Close();
        b->Close();
        a.Release();
        // Both sessions are closed and one is gone, yet the library is still loaded. Close alone
        // therefore does not give up a session's share; b holds its own until the end of this
        // scope.
        EXPECT_TRUE(KvGfxSession::IsDirectDrawLoaded());
    }
    EXPECT_EQ(KvGfxSession::GetDirectDrawUsers(), 0);
    EXPECT_FALSE(KvGfxSession::IsDirectDrawLoaded());
    EXPECT_EQ(KvDDrawLiveObjects(), 0);
}

TEST_F(Session, InitCreatesTheDisplayAndClosesItAgain)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    ASSERT_NE(s->screen, nullptr);
    ASSERT_NE(s->offscreen, nullptr);
    // 2 is the value FakeScreen::EnableOffscreenCopy sets, so this shows that Init made that call.
    EXPECT_EQ(s->screen->GetUpdateMode(), 2);
    ASSERT_EQ(s->offscreen->rects.size(), 1u);
    EXPECT_EQ(s->offscreen->rects[0], KvRect(0, 0, 200, 150));
    // The cursor starts in the screen, off and automatic; the first Update hides it.
    ASSERT_NE(s->Cursor(), nullptr);
    // The cast brings both sides to the same base type. The fake has several bases, so its address
    // as a parent may differ from its address as a FakeScreen.
    EXPECT_EQ(s->Cursor()->GetParent().Get(), static_cast<IKvGfxDrawContextParent*>(s->screen));
    EXPECT_EQ(s->Cursor()->GetZOrder(), 1);
    s->Update(1);
    EXPECT_FALSE(s->Cursor()->IsVisible());
    // Update(1) reaches the screen as a draw-only frame, while the RedrawRect below asks for a
    // full one and arrives as false.
    EXPECT_EQ(s->screen->updates, std::vector<bool>{true});
    s->RedrawRect(RECT{0, 0, 10, 10});
    EXPECT_EQ(s->screen->updates.back(), false);

    // A failing frame reaches no further than the session.
    s->screen->throwOnUpdate = true;
    EXPECT_NO_THROW(s->Update(0));
    s->screen->throwOnUpdate = false;

    s->CreateCaret(true);
    KvInterfacePtr<IKvGfxCaret> caret;
    s->GetCaret(caret);
    ASSERT_TRUE(caret.IsValid());
    // The count is 1 because the caret alone is in the offscreen group; the cursor made by Init
    // belongs to the screen.
    EXPECT_EQ(s->offscreen->GetChildCount(), 1);

    // Close gives up the session's references, its last ones to the screen: the test keeps its
    // own to look at what is left of it.
    KvInterfacePtr<IKvGfxScreen> kept(s->screen, true);
    s->Close();
    // The child list must be empty even though the screen itself lives on through the test's
    // reference: Close takes the tree apart and does not leave that to destructors.
    EXPECT_EQ(s->screen->GetChildCount(), 0);
    KvInterfacePtr<IKvGfxScreen> screen;
    s->GetScreen(screen);
    EXPECT_FALSE(screen.IsValid());
}

TEST_F(Session, SurfacesAndPixelFormatsFollowTheMode)
{
    TestSession* gdi = Start(KvGfxOutputGDI, 16);
    KvGfxPixelFormat format;
    gdi->GetPixelFormat(&format);
    EXPECT_EQ(format.bitsPerPixel, 16);
    // Green has bits 5 to 9 here, so only 15 bits carry colour, though bitsPerPixel still says 16.
    EXPECT_EQ(format.greenMask, 0x03E0u);  // a given depth of 16 is 5-5-5

    KvInterfacePtr<IKvGfxSession> dx(new TestSession());
    ASSERT_TRUE(dx->Init(window, KvGfxOutputDXWindow, -1));
    dx->GetPixelFormat(&format);  // the screen's DirectDraw format
    EXPECT_EQ(format.greenMask, 0x07E0u);
    // TearDown closes the fixture's session alone, so this second one has to be closed by hand
    // before its pointer goes.
    dx->Close();
}

TEST_F(Session, ScreenDeviceContextIsCounted)
{
    TestSession* s = Start(KvGfxOutputGDI);
    HDC first = s->GetScreenDC();
    EXPECT_EQ(s->GetScreenDC(), first);
    // From the first GetScreenDC the count runs 1, 2, then 1 here, 2, 1, 0 and 0 again for the
    // extra release. The last Get can then start afresh at 1.
    s->ReleaseScreenDC();
    EXPECT_EQ(s->GetScreenDC(), first);
    s->ReleaseScreenDC();
    s->ReleaseScreenDC();
    s->ReleaseScreenDC();  // one too many does not go below zero
    EXPECT_NE(s->GetScreenDC(), nullptr);
    s->ReleaseScreenDC();
}

TEST_F(Session, BackBufferIsTakenOnceAndFallsBackToSystemMemory)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    FakeScreen* screen = s->screen;
    EXPECT_TRUE(s->BeginBackBuffer(false));
    EXPECT_TRUE(s->BeginBackBuffer(true));
    // Video memory is tried first even though the first caller passed false and would accept
    // either kind. The second Begin raises the count without asking the screen again.
    EXPECT_EQ(screen->backBufferCalls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    s->EndBackBuffer();
    // The inner End makes no call to the screen; the outer one, which brings the count to 0, sends
    // {false, false}.
    EXPECT_EQ(screen->backBufferCalls.size(), 1u);
    s->EndBackBuffer();
    EXPECT_EQ(screen->backBufferCalls.back(), (std::pair<bool, bool>{false, false}));
    EXPECT_FALSE(s->IsBackBufferActive());

    screen->backBufferCalls.clear();
    screen->videoBackBufferWorks = false;
    // Passing true insists on video memory, so the refusal ends the attempt and no count is left
    // behind. With false, the next Begin falls back to {true, false}.
    EXPECT_FALSE(s->BeginBackBuffer(true));
    EXPECT_EQ(s->GetBackBufferCount(), 0);
    EXPECT_TRUE(s->BeginBackBuffer(false));
    EXPECT_EQ(screen->backBufferCalls.back(), (std::pair<bool, bool>{true, false}));
}

TEST_F(Session, ColourKeyIsAppliedOnceAndGivesBackTheBackBufferWhenRefused)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    DWORD key = 0xFF00FF00;
    EXPECT_TRUE(s->BeginColourKey(key, false));
    EXPECT_EQ(key, 0x0000FF00u);
    DWORD second = 0x123456;
    EXPECT_TRUE(s->BeginColourKey(second, false));
    EXPECT_EQ(second, 0x0000FF00u);  // the stored key, without asking the group again
    EXPECT_EQ(s->offscreen->colourKeyCalls, 1);
    // Two holders of the colour key share one back buffer: the key takes it on the first Begin and
    // gives it back on the last End.
    EXPECT_EQ(s->GetBackBufferCount(), 1);
    s->EndColourKey();
    s->EndColourKey();
    s->EndColourKey();  // ignored at 0
    EXPECT_EQ(s->offscreen->clearKeyCalls, 1);
    EXPECT_EQ(s->GetBackBufferCount(), 0);
    EXPECT_EQ(s->GetColourKeyCount(), 0);

    s->offscreen->acceptKey = false;
    DWORD refused = 5;
    EXPECT_FALSE(s->BeginColourKey(refused, false));
    EXPECT_EQ(s->GetColourKeyCount(), 0);
    // The back buffer is taken for the key, so a refused key must hand it back or it would stay
    // counted with no holder to end it.
    EXPECT_EQ(s->GetBackBufferCount(), 0);
}

// A colour key active while the window moves to another monitor is applied again on that
// monitor's DirectDraw object, and its holders' Ends give back the one back buffer it holds.
TEST_F(Session, ColourKeyKeepsItsOneBackBufferAcrossADeviceSwitch)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    IDirectDraw* made = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &made, nullptr), DD_OK);
    KvComPtr<IDirectDraw2> other;
    ASSERT_EQ(made->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&other)), DD_OK);
    // QueryInterface added a reference of its own, so the object stays alive through other after
    // the first interface is released.
    made->Release();

    DWORD key = 0xFF00FF00, second = 0;
    ASSERT_TRUE(s->BeginColourKey(key, false));
    ASSERT_TRUE(s->BeginColourKey(second, false));
    ASSERT_EQ(s->GetBackBufferCount(), 1);
    EXPECT_TRUE(s->SwitchDirectDraw(other.Get()));
    EXPECT_EQ(s->offscreen->colourKeyCalls, 2);  // once more, on the new object
    EXPECT_EQ(s->GetColourKeyCount(), 2);
    // Applying the key again must not count a second back buffer. At 2, the last EndColourKey
    // would leave one behind, since the key gives back just one.
    EXPECT_EQ(s->GetBackBufferCount(), 1);
    s->EndColourKey();
    EXPECT_EQ(s->GetBackBufferCount(), 1);
    s->EndColourKey();
    EXPECT_EQ(s->offscreen->clearKeyCalls, 1);
    EXPECT_EQ(s->GetBackBufferCount(), 0);
    EXPECT_EQ(s->screen->backBufferCalls.back(), (std::pair<bool, bool>{false, false}));

    // A key the new object refuses ends there, with its back buffer; the holders' Ends find
    // nothing left to end.
    ASSERT_TRUE(s->BeginColourKey(key, false));
    s->offscreen->acceptKey = false;
    // The switch itself succeeds although the key is refused; losing the key does not stop the
    // move to the other DirectDraw object.
    EXPECT_TRUE(s->SwitchDirectDraw(nullptr));  // back to the default object
    EXPECT_EQ(s->GetColourKeyCount(), 0);
    EXPECT_EQ(s->GetBackBufferCount(), 0);
    s->EndColourKey();
    EXPECT_EQ(s->GetBackBufferCount(), 0);
}

TEST_F(Session, ScreenAccessAndWindowUpdatesAreCounted)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    EXPECT_TRUE(s->OpenScreenAccess());
    EXPECT_TRUE(s->OpenScreenAccess());
    s->Update(0);  // keeps the visible region current while access is open
    // The region calls run 1 for the Update, still 1 after the inner Close, and 2 after the outer
    // one, which lifts the clipping by setting an infinite region.
    EXPECT_EQ(s->screen->visibleRegionCalls, 1);
    s->CloseScreenAccess();
    EXPECT_EQ(s->screen->visibleRegionCalls, 1);
    s->CloseScreenAccess();
    EXPECT_EQ(s->screen->visibleRegionCalls, 2);
    EXPECT_TRUE(s->screen->visible.IsInfinite());

    // Nested window updates: the redraw-all flag holds only while every caller asked for it, and
    // the surface is reset on the first Begin and the last End alone.
    s->BeginWindowUpdate(true, true);
    EXPECT_TRUE(s->GetRedrawAllFlag());
    // An open window update shuts out screen access until the last End, so both the query and the
    // attempt fail here.
    EXPECT_FALSE(s->CanOpenScreenAccess());
    EXPECT_FALSE(s->OpenScreenAccess());
    s->BeginWindowUpdate(false, false);
    EXPECT_FALSE(s->GetRedrawAllFlag());
    // The two flags combine differently: after a Begin with true, true and a nested one with
    // false, false, redraw-all is down while keep-region is up.
    EXPECT_TRUE(s->GetKeepRegionFlag());
    s->EndWindowUpdate();
    EXPECT_EQ(s->offscreen->resets, 1);
    s->EndWindowUpdate();
    EXPECT_EQ(s->offscreen->resets, 2);
    EXPECT_TRUE(s->CanOpenScreenAccess());

    s->SetOffscreenUpdateFlag();
    EXPECT_EQ(s->offscreen->reshapes, 1);
}

TEST_F(Session, VisibleRegionLeavesOutWindowsAbove)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    HWND above = CreateWindowExA(0, "KvSessionTestWindow", "", WS_POPUP | WS_VISIBLE, 250, 100, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    // The expected region depends on the new window being directly above the session's window, so
    // the stacking is checked before anything is built on it.
    ASSERT_EQ(GetWindow(window, GW_HWNDPREV), above);
    ASSERT_TRUE(s->OpenScreenAccess());
    s->Update(0);
    KvGfxRegion expected(KvRect(100, 50, 300, 200));
    // The upper window covers (250, 100) to (350, 200). Its overlap with the session's window ends
    // at x = 300, so that part alone is cut out.
    expected.SubtractRect(KvRect(250, 100, 300, 200));
    KvGfxRegion visible = s->screen->visible;
    // Clipping limits the comparison to the window's own area; what the region holds outside it
    // does not affect the result.
    visible.IntersectRect(KvRect(100, 50, 300, 200));
    EXPECT_TRUE(visible == expected);
    DestroyWindow(above);
}

TEST_F(Session, OnlyTheDirectDrawWindowModeOpensScreenAccess)
{
    TestSession* s = Start(KvGfxOutputGDI);
    EXPECT_FALSE(s->OpenScreenAccess());
    // A refused open must not raise the count, so the caller owes no CloseScreenAccess.
    EXPECT_EQ(s->GetScreenAccessCount(), 0);
}

TEST_F(Session, WindowMovesReachTheScreenTheOffscreenGroupAndListeners)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    KvInterfacePtr<TestListener> listener(new TestListener());
    s->AddWindowListener(listener);
    MoveWindow(window, 120, 70, 240, 150, TRUE);
    // TestProc hands its messages to DefWindowProcA and tells the session nothing, so the test
    // reports the move itself.
    s->WindowMoved();
    EXPECT_EQ(s->GetLastClientOrigin(), KvPoint(120, 70));
    EXPECT_EQ(s->screen->origin, KvPoint(120, 70));
    // The first rectangle came from Init; the second has the new width of 240 and still starts at
    // (0, 0), as the group works in client coordinates.
    ASSERT_EQ(s->offscreen->rects.size(), 2u);
    EXPECT_EQ(s->offscreen->rects[1], KvRect(0, 0, 240, 150));
    EXPECT_EQ(s->screen->released, std::vector<DWORD>{0});
    ASSERT_EQ(listener->calls.size(), 1u);
    EXPECT_EQ(listener->calls[0].first, KvPoint(120, 70));

    // A move without a new size releases nothing.
    MoveWindow(window, 130, 70, 240, 150, TRUE);
    s->WindowMoved();
    EXPECT_EQ(s->screen->released.size(), 1u);

    EXPECT_TRUE(s->RemoveWindowListener(listener));
    // The first call took the listener out of the list, so a second removal finds nothing and
    // returns false.
    EXPECT_FALSE(s->RemoveWindowListener(listener));
    s->WindowMoved();
    // The two calls come from the two moves made while the listener was registered; the
    // WindowMoved after its removal adds none.
    EXPECT_EQ(listener->calls.size(), 2u);
}

TEST_F(Session, FullScreenWindowMovesOnlyStoreTheOrigin)
{
    TestSession* s = Start(KvGfxOutputDXFullScreen);
    KvInterfacePtr<TestListener> listener(new TestListener());
    s->AddWindowListener(listener);
    s->WindowMoved();
    EXPECT_EQ(s->GetLastClientOrigin(), KvPoint(100, 50));
    EXPECT_TRUE(listener->calls.empty());
    // The screen keeps its default origin although the session stored (100, 50), so full-screen
    // drawing is not shifted by the window's position.
    EXPECT_EQ(s->screen->origin, KvPoint(0, 0));
}

TEST_F(Session, DesktopRectangleSkipsMonitorsThatCannotBeAsked)
{
    TestSession* s = Start(KvGfxOutputGDI);
    KvRect desktop;
    s->GetDesktopRect(&desktop);
    // With no monitor record in the list the rectangle is empty, even though a display is open.
    EXPECT_TRUE(desktop.IsEmpty());
    s->AddMonitorRecord(reinterpret_cast<HMONITOR>(0x5A5A));  // no such monitor
    s->GetDesktopRect(&desktop);
    EXPECT_TRUE(desktop.IsEmpty());
    s->AddMonitorRecord(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    s->GetDesktopRect(&desktop);
    // The unknown monitor is still in the list. The result comes from the valid record alone, and
    // the failed query before it does not end the walk.
    EXPECT_EQ(desktop, KvRect(0, 0, 640, 480));
}

TEST_F(Session, AutomaticSoftwareCursorFollowsThePointerOverTheClientArea)
{
    TestSession* s = Start(KvGfxOutputDXWindow);
    s->SetSoftwareCursor(true, true, false);
    KvUiMovePointer(150, 80);
    s->Update(0);
    KvGfxCursor* cursor = dynamic_cast<KvGfxCursor*>(s->Cursor());
    ASSERT_NE(cursor, nullptr);
    // The cursor shows although the last argument was false: in automatic mode the pointer's
    // position decides at each Update.
    EXPECT_TRUE(cursor->IsVisible());
    // Screen position (150, 80) less the client origin (100, 50) gives (50, 30).
    EXPECT_EQ(cursor->GetPosition(), KvPoint(50, 30));
    EXPECT_FALSE(s->IsSystemCursorShown());

    KvUiMovePointer(10, 10);  // off the window
    s->Update(0);
    EXPECT_FALSE(cursor->IsVisible());
    EXPECT_TRUE(s->IsSystemCursorShown());

    // Not automatic: the application places and shows it.
    s->SetSoftwareCursor(true, false, true);
    // The cursor appears at once, without an Update in between, and has moved from the screen to
    // the offscreen group.
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_EQ(cursor->GetParent().Get(), static_cast<IKvGfxDrawContextParent*>(s->offscreen));
    s->SetCursorPosition(KvPoint(5, 6));
    EXPECT_EQ(cursor->GetPosition(), KvPoint(5, 6));
    s->SetSoftwareCursor(false, false, false);
    EXPECT_FALSE(cursor->IsVisible());
}

// The probe releases what it created, and its answer is kept for the rest of the process.
TEST_F(Session, DirectDrawProbeIsAskedOnceAndLeavesNothingBehind)
{
    EXPECT_TRUE(KvGfxSession::IsDirectDrawAvailable());
    EXPECT_EQ(KvDDrawLiveObjects(), 0);
    EXPECT_FALSE(KvGfxSession::IsDirectDrawLoaded());
    KvDDrawSetLoadable(false);
    // The library can no longer be loaded, so true can only be the stored answer; asking again
    // would give false.
    EXPECT_TRUE(KvGfxSession::IsDirectDrawAvailable());
}

} // namespace

// The first Init reports the processor class KvCpu chose for the processor: 1 without MMX, 10 with
// MMX alone, 11 with MMX and FXSR (the 3DNow! Athlon too).
TEST_F(Session, TheFirstInitTakesTheProcessorClassFromKvCpu)
{
    const struct {
        KvForcedProcessor processor;
        LONG cpuClass;
    } cases[] = {{KvProcessorX87, 1}, {KvProcessorMMX, 10}, {KvProcessor3DNow, 11}, {KvProcessorSSE, 11}, {KvProcessorAVX2, 11}};
    KvDDrawSetLoadable(false);
    for (const auto& c : cases) {
        // The forced processor has to be in place before Start, because Init is what reads the
        // class, and it lasts to the end of this pass.
        const KvForcedProcessorScope forced(c.processor);
        // The class is taken by the first Init in the process. Without this reset every pass after
        // the first would still report 1.
        KvGfxSession::ResetProcessStateForTesting();
        Start(KvGfxOutputGDI, 24);
        EXPECT_EQ(KvGfxSession::GetCpuClass(), c.cpuClass) << "processor " << c.processor;
        // Closing breaks the links back to the session before its reference goes, as in TearDown,
        // because the next Start overwrites the pointer.
        session->Close();
        session.Release();
    }
}
