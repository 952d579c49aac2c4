// The root of screen presentation: one session serves one window. It chooses how the window's
// draw-context tree reaches the display (the output mode), loads DirectDraw at run time with one
// object per monitor, owns the screen group, the offscreen group, the software cursor and the
// text caret, makes the surfaces its mode calls for, and follows the window while it lives
// (moves, monitors, the visible region, the counted access modes, the software cursor).
#pragma once

#include "KvGfxScreen/KvGfxCaret.h"
#include "KvGfxScreen/KvGfxCursor.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"
#include "KvUtil2/KvList.h"
#include "platform/ddraw/KvDDraw.h"

KV_DECLARE_GUID(CLSID_KvGfxSession);

class IKvGfxDrawContext;

// One DirectDraw device with a GUID (one monitor), owned by the session's monitor list.
struct KvGfxMonitorRecord {
    GUID guid{};
    HMONITOR monitor = nullptr;
    IDirectDraw2* directDraw = nullptr;  // owned; null until made or when the device refused
    DDCAPS caps{};
};

class KvGfxSession : public virtual IKvGfxSession, public virtual KvUnknown {
public:
    KvGfxSession();
    ~KvGfxSession() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // Start-up and shut-down.
    bool Init(HWND window, LONG mode, LONG bitDepth) override;
    void Close() override;
    LONG GetOutputMode() override { return m_outputMode; }
    void GetDirectDraw(KvComPtr<IDirectDraw2>& out) override { out = m_activeDirectDraw; }
    HWND GetWindow() override { return m_window; }
    void GetPixelFormat(KvGfxPixelFormat* out) override;
    void GetScreenPixelFormat(DDPIXELFORMAT* out) override;
    void CreateSurface(KvInterfacePtr<IKvGfxSurface>& out) override;

    // Window tracking.
    void Update(LONG how) override;
    void RedrawRect(const RECT& r) override;
    HRGN GetWindowRegion() override;
    void SetWindowRegion(HRGN region) override;
    void GetWindowFrame(KvRect* size, KvPoint* clientOffset) override;
    void GetWindowOrigin(KvPoint* out) override;
    void WindowMoved() override;
    void AddWindowListener(IKvGfxWindowPositionChangeNotify* listener) override;
    bool RemoveWindowListener(IKvGfxWindowPositionChangeNotify* listener) override;
    void ReleaseScreenSurfaces() override;
    const KvGfxOverlayCaps* GetOverlayCaps() override;
    DDCAPS* GetDirectDrawCaps() override { return m_currentCaps; }
    bool SpansMonitors() override;
    void GetDesktopRect(KvRect* out) override;

    // The display objects.
    void GetOffscreenParent(KvInterfacePtr<IKvGfxDrawContextParent>& out) override;
    void GetOffscreen(KvInterfacePtr<IKvOffscreen>& out) override { out = m_offscreen; }
    void CopyOffscreen(KvInterfacePtr<IKvOffscreen>& out) override { out = m_offscreen; }
    void GetScreen(KvInterfacePtr<IKvGfxScreen>& out) override { out = m_screen; }
    void CopyScreen(KvInterfacePtr<IKvGfxScreen>& out) override { out = m_screen; }
    void GetCursor(KvInterfacePtr<IKvGfxCursor>& out) override { out = m_cursor; }
    void CreateCaret(bool on) override;
    void GetCaret(KvInterfacePtr<IKvGfxCaret>& out) override { out = m_caret; }

    // Counted access modes: only the first Begin and the last End act.
    bool BeginColourKey(DWORD& key, bool videoMemoryOnly) override;
    void EndColourKey() override;
    bool IsColourKeyActive() override { return m_colourKeyCount > 0; }
    bool BeginBackBuffer(bool videoMemoryOnly) override;
    void EndBackBuffer() override;
    bool IsBackBufferActive() override { return m_backBufferCount > 0; }
    bool CanOpenScreenAccess() override;
    bool OpenScreenAccess() override;
    void CloseScreenAccess() override;
    bool IsScreenAccessOpen() override { return m_screenAccessCount > 0; }
    void BeginWindowUpdate(bool redrawAll, bool keepRegion) override;
    void EndWindowUpdate() override;
    bool IsWindowUpdateActive() override { return m_windowUpdateCount > 0; }
    bool GetRedrawAllFlag() override { return m_redrawAll != 0; }
    void SetOffscreenUpdateFlag() override;
    bool GetKeepRegionFlag() override { return m_keepRegion != 0; }

    // The software cursor.
    void SetSoftwareCursor(bool on, bool automatic, bool inOffscreen) override;
    bool IsSoftwareCursorOn() override { return m_softwareCursorOn != 0; }
    void SetCursorPosition(const KvPoint& p) override;

    LONG GetSessionValue() override { return m_sessionValue; }
    void SetSessionValue(LONG value) override { m_sessionValue = value; }
    HDC GetScreenDC() override;
    void ReleaseScreenDC() override;

    // Not interface operations; nothing in the library calls them.
    static LONG GetCpuClass() { return s_cpuClass; }
    static void SetCpuClass(LONG cpuClass) { s_cpuClass = cpuClass; }
    bool SetDisplayMode(LONG width, LONG height, LONG bits);
    static bool IsDirectDrawAvailable();

    // For tests: the shared state of the process, back to its start.
    static void ResetProcessStateForTesting();
    static LONG GetDirectDrawUsers() { return s_directDrawUsers; }
    static bool IsDirectDrawLoaded() { return s_library != nullptr; }
    LONG GetMonitorCount() const { return m_monitorCount; }
    LONG GetColourKeyCount() const { return m_colourKeyCount; }
    LONG GetBackBufferCount() const { return m_backBufferCount; }
    LONG GetScreenAccessCount() const { return m_screenAccessCount; }
    LONG GetWindowUpdateCount() const { return m_windowUpdateCount; }
    bool IsInitialised() const { return m_initialised != 0; }
    bool IsSystemCursorShown() const { return m_systemCursorShown != 0; }
    bool IsRepaintPending() const { return m_repaintPending != 0; }
    const KvPoint& GetLastClientOrigin() const { return m_lastClientOrigin; }
    HMONITOR GetCurrentMonitor() const { return m_currentMonitor; }

protected:
    // Where the display objects and the surfaces of each mode are made (KvGfxSessionDisplay.cpp).
    virtual KvInterfacePtr<IKvGfxScreen> NewScreen();
    virtual KvInterfacePtr<IKvOffscreen> NewOffscreen(IKvGfxDrawContextParent* parent);
    virtual KvInterfacePtr<IKvGfxCursor> NewCursor(IKvGfxDrawContextParent* parent);
    virtual KvInterfacePtr<IKvGfxCaret> NewCaret(IKvGfxDrawContextParent* parent);
    virtual KvInterfacePtr<IKvGfxSurface> NewGDISurface();
    virtual KvInterfacePtr<IKvGfxSurface> NewDIBSurface();
    virtual KvInterfacePtr<IKvGfxSurface> NewDXSurface();
    // The pixel format of a temporary 1 x 1 primary surface (out zeroed apart from its size 32 when
    // there is none).
    virtual void ProbeScreenPixelFormat(DDPIXELFORMAT* out);

    bool LoadDirectDraw();
    void FreeDirectDraw();
    bool CreateDisplay();
    static void ReportCpu();
    static BOOL EnumerateDevice(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context, HMONITOR monitor);

    HMONITOR FindWindowMonitor();
    void UpdateMonitor(bool* changed);
    bool SetActiveDirectDraw(IDirectDraw2* object);
    void RefreshOverlayCaps();
    void UpdateVisibleRegion();
    void UpdateSoftwareCursor();
    void HideSoftwareCursor();
    // The monitor's top-left corner in desktop coordinates; false when it cannot be asked.
    bool GetMonitorOrigin(HMONITOR monitor, KvPoint* out);
    KvInterfacePtr<IKvGfxDrawContext> ScreenContext();
    KvInterfacePtr<IKvGfxDrawContext> CursorContext();

    HDC m_cachedDC;
    LONG m_dcCount;
    HWND m_window;
    LONG m_outputMode;
    KvComPtr<IDirectDraw2> m_activeDirectDraw;
    KvComPtr<IDirectDraw2> m_defaultDirectDraw;
    KvInterfacePtr<IKvGfxScreen> m_screen;
    KvInterfacePtr<IKvOffscreen> m_offscreen;
    BYTE m_initialised;
    KvRect m_clientRect;
    KvList<IKvGfxWindowPositionChangeNotify*> m_windowListeners;
    BYTE m_overlayCapsValid;
    KvGfxOverlayCaps m_overlayCaps;
    LONG m_monitorCount;
    KvList<KvGfxMonitorRecord*> m_monitors;
    DDCAPS* m_currentCaps;
    DDCAPS m_sessionCaps;
    HMONITOR m_currentMonitor;
    LONG m_colourKeyCount;
    DWORD m_colourKey;
    LONG m_backBufferCount;
    KvPoint m_lastClientOrigin;
    LONG m_screenAccessCount;
    LONG m_windowUpdateCount;
    BYTE m_redrawAll;
    BYTE m_keepRegion;
    LONG m_bitDepth;
    KvInterfacePtr<IKvGfxCursor> m_cursor;
    BYTE m_systemCursorShown;
    BYTE m_softwareCursorOn;
    BYTE m_automaticCursor;
    KvInterfacePtr<IKvGfxCaret> m_caret;
    BYTE m_repaintPending;
    LONG m_sessionValue;
    // This session counts among the DirectDraw users (its load went through).
    BYTE m_countedAsUser;

    // Shared by every session of the process.
    static LONG s_cpuClass;
    static HMODULE s_library;
    static LPDIRECTDRAWCREATE s_directDrawCreate;
    static LONG s_directDrawUsers;
    static BYTE s_availabilityKnown;
    static BYTE s_available;
};

// The class table's creator (the creation argument is not used).
IKvUnknown* KvCreateGfxSession(LONG_PTR arg);

// The monitor value before the first choice after a load.
#define KV_GFX_MONITOR_UNKNOWN ((HMONITOR)(intptr_t)0xFFFFFFFF)
