// The graphics session as its draw contexts and surfaces see it: the output mode, the display's
// pixel format, new surfaces, the window it serves and its counted access modes.
#pragma once

#include "KvGfxLib2/KvComPtr.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

class IDirectDraw2;
struct DDCAPS;
struct DDPIXELFORMAT;
class IKvGfxScreen;
class IKvOffscreen;
class IKvGfxDrawContextParent;
class IKvGfxCursor;
class IKvGfxCaret;

KV_DECLARE_GUID(IID_IKvGfxSession);
KV_DECLARE_GUID(IID_IKvGfxWindowPositionChangeNotify);

// The output mode of a session.
typedef LONG KvGfxOutputMode;
enum : LONG {
    KvGfxOutputGDI = 0,          // GDI in a window
    KvGfxOutputDXWindow = 1,     // DirectDraw in a window
    KvGfxOutputDXFullScreen = 2, // DirectDraw full screen, exclusive, page flipping
    KvGfxOutputDXOverlay = 3,    // DirectDraw overlay
};

struct KvGfxOverlayCaps {
    BYTE hasOverlay = 0;
    BYTE destColourKey = 0;
    BYTE canStretch = 0;
    LONG minStretch = 0;
    LONG maxStretch = 0;
    LONG maxVisibleOverlays = 0;
    LONG currentVisibleOverlays = 0;
};

// Listener of a session's window moves (the overlay surface is one).
class IKvGfxWindowPositionChangeNotify : public virtual IKvUnknown {
public:
    virtual void OnWindowPositionChange(const KvPoint& clientOrigin, bool monitorChanged) = 0;

protected:
    ~IKvGfxWindowPositionChangeNotify() = default;
};

// The session's window, pixel format, screen DC and filter value are declared with what a surface
// needs of it (IKvGfxSurfaceSession).
class IKvGfxSession : public virtual IKvGfxSurfaceSession {
public:
    virtual bool Init(HWND window, LONG mode, LONG bitDepth) = 0;
    virtual void Close() = 0;
    virtual LONG GetOutputMode() = 0;
    virtual void GetDirectDraw(KvComPtr<IDirectDraw2>& out) = 0;
    virtual void GetScreenPixelFormat(DDPIXELFORMAT* out) = 0;
    // A new surface of the kind the mode calls for, without storage (the caller creates it).
    virtual void CreateSurface(KvInterfacePtr<IKvGfxSurface>& out) = 0;
    virtual void Update(LONG how) = 0;
    virtual void RedrawRect(const RECT& r) = 0;
    virtual HRGN GetWindowRegion() = 0;
    virtual void SetWindowRegion(HRGN region) = 0;
    virtual void GetWindowFrame(KvRect* size, KvPoint* clientOffset) = 0;
    virtual void GetWindowOrigin(KvPoint* out) = 0;
    virtual void WindowMoved() = 0;
    virtual void GetOffscreenParent(KvInterfacePtr<IKvGfxDrawContextParent>& out) = 0;
    virtual void GetOffscreen(KvInterfacePtr<IKvOffscreen>& out) = 0;
    virtual void CopyOffscreen(KvInterfacePtr<IKvOffscreen>& out) = 0;
    virtual void GetScreen(KvInterfacePtr<IKvGfxScreen>& out) = 0;
    virtual void CopyScreen(KvInterfacePtr<IKvGfxScreen>& out) = 0;
    virtual void AddWindowListener(IKvGfxWindowPositionChangeNotify* listener) = 0;
    virtual bool RemoveWindowListener(IKvGfxWindowPositionChangeNotify* listener) = 0;
    virtual void ReleaseScreenSurfaces() = 0;
    virtual const KvGfxOverlayCaps* GetOverlayCaps() = 0;
    virtual DDCAPS* GetDirectDrawCaps() = 0;
    virtual bool BeginColourKey(DWORD& key, bool videoMemoryOnly) = 0;
    virtual void EndColourKey() = 0;
    virtual bool IsColourKeyActive() = 0;
    virtual bool BeginBackBuffer(bool videoMemoryOnly) = 0;
    virtual void EndBackBuffer() = 0;
    virtual bool IsBackBufferActive() = 0;
    virtual bool CanOpenScreenAccess() = 0;
    virtual bool OpenScreenAccess() = 0;
    virtual void CloseScreenAccess() = 0;
    virtual bool IsScreenAccessOpen() = 0;
    virtual void BeginWindowUpdate(bool redrawAll, bool keepRegion) = 0;
    virtual void EndWindowUpdate() = 0;
    virtual bool IsWindowUpdateActive() = 0;
    virtual bool GetRedrawAllFlag() = 0;
    virtual void SetOffscreenUpdateFlag() = 0;
    virtual bool GetKeepRegionFlag() = 0;
    virtual void GetCursor(KvInterfacePtr<IKvGfxCursor>& out) = 0;
    virtual void SetSoftwareCursor(bool on, bool automatic, bool inOffscreen) = 0;
    virtual bool IsSoftwareCursorOn() = 0;
    virtual void SetCursorPosition(const KvPoint& p) = 0;
    virtual void CreateCaret(bool on) = 0;
    virtual void GetCaret(KvInterfacePtr<IKvGfxCaret>& out) = 0;
    virtual bool SpansMonitors() = 0;
    virtual void GetDesktopRect(KvRect* out) = 0;
    virtual void SetSessionValue(LONG value) = 0;

protected:
    ~IKvGfxSession() = default;
};
