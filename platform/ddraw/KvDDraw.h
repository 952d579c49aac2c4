// Software DirectDraw: the subset of the platform's DirectDraw that the screen path calls, under
// the platform's names. Surfaces live in memory ("video" memory is a flag with a budget of its
// own); the primary surface is the window layer's screen, so what a program writes to it is what
// the headless screen's screenshots and the SDL window show. Flipping chains and overlays present
// onto that screen when they flip or are updated.
//
// Structures keep the platform's field order and the sizes callers write into dwSize: the
// surface description says 108 (DDSURFACEDESC_SIZE) although its one pointer makes the C++
// structure larger on this platform, the capability record is exactly 380 bytes.
//
// The library is reached as the platform reaches it, by name at run time: KvDDrawLoadLibrary
// ("DDRAW"), KvDDrawGetProcAddress ("DirectDrawCreate", "DirectDrawEnumerateExA").
// The fault switches at the end of this file let tests lose surfaces, refuse restores, video
// memory, hardware or the whole library.
#pragma once

#include "platform/ui/KvUiWindows.h"  // HWND, HMONITOR

// ---- results ----
#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#endif
#define DD_OK S_OK
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_ALREADYINITIALIZED ((HRESULT)0x88760005)
#define DDERR_CANNOTATTACHSURFACE ((HRESULT)0x8876000A)
#define DDERR_INVALIDCAPS ((HRESULT)0x88760064)
#define DDERR_INVALIDOBJECT ((HRESULT)0x88760082)
#define DDERR_INVALIDPIXELFORMAT ((HRESULT)0x88760091)
#define DDERR_INVALIDRECT ((HRESULT)0x88760096)
#define DDERR_NOCLIPLIST ((HRESULT)0x887600CD)
#define DDERR_NOCOOPERATIVELEVELSET ((HRESULT)0x887600D4)
#define DDERR_NOEXCLUSIVEMODE ((HRESULT)0x887600E1)
#define DDERR_NOFLIPHW ((HRESULT)0x887600E6)
#define DDERR_NOOVERLAYHW ((HRESULT)0x88760104)
#define DDERR_NOTFOUND ((HRESULT)0x887600FF)
#define DDERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)
#define DDERR_REGIONTOOSMALL ((HRESULT)0x88760188)
#define DDERR_SURFACEBUSY ((HRESULT)0x887601AE)
#define DDERR_SURFACELOST ((HRESULT)0x887601C2)
#define DDERR_SURFACENOTATTACHED ((HRESULT)0x887601C8)
#define DDERR_UNSUPPORTED ((HRESULT)0x80004001)
#define DDERR_WASSTILLDRAWING ((HRESULT)0x8876021C)
#define DDERR_CANTCREATEDC ((HRESULT)0x8876024C)
#define DDERR_NODIRECTDRAWHW ((HRESULT)0x88760233)
#define DDERR_NOTLOCKED ((HRESULT)0x887602D8)
#define DDERR_NOTFLIPPABLE ((HRESULT)0x8876021A)
#define DDERR_OVERLAYNOTVISIBLE ((HRESULT)0x887601DF)
#define DDERR_NOTAOVERLAYSURFACE ((HRESULT)0x88760234)

// ---- structures ----
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// 32 bytes.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

#define DDSURFACEDESC_SIZE 108u
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

// 380 bytes.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    DWORD dwRops[8];
    DDSCAPS ddsOldCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwSVBCaps;
    DWORD dwSVBCKeyCaps;
    DWORD dwSVBFXCaps;
    DWORD dwSVBRops[8];
    DWORD dwVSBCaps;
    DWORD dwVSBCKeyCaps;
    DWORD dwVSBFXCaps;
    DWORD dwVSBRops[8];
    DWORD dwSSBCaps;
    DWORD dwSSBCKeyCaps;
    DWORD dwSSBFXCaps;
    DWORD dwSSBRops[8];
    DWORD dwMaxVideoPorts;
    DWORD dwCurrVideoPorts;
    DWORD dwSVBCaps2;
    DWORD dwNLVBCaps;
    DWORD dwNLVBCaps2;
    DWORD dwNLVBCKeyCaps;
    DWORD dwNLVBFXCaps;
    DWORD dwNLVBRops[8];
    DDSCAPS2 ddsCaps;
};
static_assert(sizeof(DDCAPS) == 380, "DDCAPS is the 380-byte record");

// 100 bytes.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    DWORD dwFillColor;
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX is 100 bytes");

// 56 bytes.
struct DDOVERLAYFX {
    DWORD dwSize;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    DDCOLORKEY dckDestColorkey;
    DDCOLORKEY dckSrcColorkey;
    DWORD dwDDFX;
    DWORD dwFlags;
};
static_assert(sizeof(DDOVERLAYFX) == 56, "DDOVERLAYFX is 56 bytes");

// ---- surface description flags ----
#define DDSD_CAPS 0x00000001u
#define DDSD_HEIGHT 0x00000002u
#define DDSD_WIDTH 0x00000004u
#define DDSD_PITCH 0x00000008u
#define DDSD_BACKBUFFERCOUNT 0x00000020u
#define DDSD_CKDESTOVERLAY 0x00002000u
#define DDSD_CKDESTBLT 0x00004000u
#define DDSD_CKSRCOVERLAY 0x00008000u
#define DDSD_CKSRCBLT 0x00010000u
#define DDSD_PIXELFORMAT 0x00001000u
#define DDSD_LPSURFACE 0x00000800u

// ---- surface caps ----
#define DDSCAPS_BACKBUFFER 0x00000004u
#define DDSCAPS_COMPLEX 0x00000008u
#define DDSCAPS_FLIP 0x00000010u
#define DDSCAPS_FRONTBUFFER 0x00000020u
#define DDSCAPS_OFFSCREENPLAIN 0x00000040u
#define DDSCAPS_OVERLAY 0x00000080u
#define DDSCAPS_PRIMARYSURFACE 0x00000200u
#define DDSCAPS_SYSTEMMEMORY 0x00000800u
#define DDSCAPS_VIDEOMEMORY 0x00004000u
#define DDSCAPS_VISIBLE 0x00008000u
#define DDSCAPS_LOCALVIDMEM 0x10000000u

// ---- pixel format flags ----
#define DDPF_ALPHAPIXELS 0x00000001u
#define DDPF_FOURCC 0x00000004u
#define DDPF_PALETTEINDEXED8 0x00000020u
#define DDPF_RGB 0x00000040u
#define KV_MAKEFOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#define KV_FOURCC_YUY2 0x32595559u
#define KV_FOURCC_UYVY 0x59565955u

// ---- capability bits ----
#define DDCAPS_OVERLAY 0x00000800u
#define DDCAPS_OVERLAYSTRETCH 0x00004000u
#define DDCAPS_BLT 0x00000040u
#define DDCAPS_BLTCOLORFILL 0x04000000u
#define DDCAPS_BLTSTRETCH 0x00000200u
#define DDCAPS_COLORKEY 0x00400000u
#define DDCAPS_CANBLTSYSMEM 0x80000000u
#define DDCKEYCAPS_DESTOVERLAY 0x00000200u  // same value as DDCKEYCAPS_SRCBLT, as on the platform
#define DDCKEYCAPS_SRCBLT 0x00000200u
#define DDCKEYCAPS_DESTBLT 0x00000002u
#define DDCKEYCAPS_DESTOVERLAYONEACTIVE 0x00000040u
#define DDCKEYCAPS_SRCOVERLAY 0x00004000u
#define DDFXCAPS_OVERLAYSHRINKX 0x00080000u
#define DDFXCAPS_OVERLAYSHRINKY 0x00200000u
#define DDFXCAPS_OVERLAYSTRETCHX 0x00800000u
#define DDFXCAPS_OVERLAYSTRETCHY 0x02000000u

// ---- colour keys ----
#define DDCKEY_COLORSPACE 0x00000001u
#define DDCKEY_DESTBLT 0x00000002u
#define DDCKEY_DESTOVERLAY 0x00000004u
#define DDCKEY_SRCBLT 0x00000008u
#define DDCKEY_SRCOVERLAY 0x00000010u

// ---- Blt, Lock, Flip ----
#define DDBLT_COLORFILL 0x00000400u
#define DDBLT_DDFX 0x00000800u
#define DDBLT_KEYDEST 0x00002000u
#define DDBLT_KEYSRC 0x00008000u
#define DDBLT_WAIT 0x01000000u
#define DDBLTFAST_NOCOLORKEY 0x00000000u
#define DDBLTFAST_SRCCOLORKEY 0x00000001u
#define DDBLTFAST_WAIT 0x00000010u
#define DDLOCK_WAIT 0x00000001u
#define DDLOCK_READONLY 0x00000010u
#define DDLOCK_WRITEONLY 0x00000020u
#define DDFLIP_WAIT 0x00000001u

// ---- overlays ----
#define DDOVER_HIDE 0x00000200u
#define DDOVER_KEYDEST 0x00000400u
#define DDOVER_KEYDESTOVERRIDE 0x00000800u
#define DDOVER_SHOW 0x00004000u
#define DDOVER_DDFX 0x00080000u

// ---- cooperative levels, creation ----
#define DDSCL_FULLSCREEN 0x00000001u
#define DDSCL_NORMAL 0x00000008u
#define DDSCL_EXCLUSIVE 0x00000010u
#define DDENUM_ATTACHEDSECONDARYDEVICES 0x00000001u
#define DDCREATE_HARDWAREONLY ((GUID*)(intptr_t)1)
#define DDCREATE_EMULATIONONLY ((GUID*)(intptr_t)2)

// ---- interface IDs ----
extern const GUID IID_IUnknown;
extern const GUID IID_IDirectDraw;
extern const GUID IID_IDirectDraw2;
extern const GUID IID_IDirectDrawSurface;
extern const GUID IID_IDirectDrawSurface2;
extern const GUID IID_IDirectDrawClipper;

// ---- interfaces ----
// The platform's component base: counted, queried by interface ID.
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IDirectDrawClipper;
class IDirectDrawSurface;

class IDirectDrawClipper : public IUnknown {
public:
    // The clip list clipped to clip (null: all); size in and out. With null data only the size.
    virtual HRESULT GetClipList(RECT* clip, RGNDATA* data, DWORD* size) = 0;
    virtual HRESULT GetHWnd(HWND* window) = 0;
    virtual HRESULT IsClipListChanged(BOOL* changed) = 0;
    // Replaces the clip list (null: none, the window's region applies again).
    virtual HRESULT SetClipList(RGNDATA* data, DWORD flags) = 0;
    // Ties the clipper to a window: blits then clip to the window's visible client area.
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

protected:
    ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface* surface) = 0;
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags,
                        DDBLTFX* fx) = 0;
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* sourceRect, DWORD flags) = 0;
    virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) = 0;
    virtual HRESULT GetCaps(DDSCAPS* caps) = 0;
    virtual HRESULT GetClipper(IDirectDrawClipper** out) = 0;
    virtual HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetOverlayPosition(LONG* x, LONG* y) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
    virtual HRESULT SetOverlayPosition(LONG x, LONG y) = 0;
    virtual HRESULT Unlock(void* address) = 0;
    virtual HRESULT UpdateOverlay(RECT* sourceRect, IDirectDrawSurface* dest, RECT* destRect, DWORD flags,
                                  DDOVERLAYFX* fx) = 0;

protected:
    ~IDirectDrawSurface() = default;
};

class IDirectDraw;

class IDirectDrawSurface2 : public IDirectDrawSurface {
public:
    virtual HRESULT GetDDInterface(void** directDraw) = 0;
    virtual HRESULT PageLock(DWORD flags) = 0;
    virtual HRESULT PageUnlock(DWORD flags) = 0;

protected:
    ~IDirectDrawSurface2() = default;
};

class IDirectDraw : public IUnknown {
public:
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, IUnknown* outer) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

protected:
    ~IDirectDraw() = default;
};

class IDirectDraw2 : public IDirectDraw {
public:
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refreshRate, DWORD flags) = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free) = 0;
    using IDirectDraw::SetDisplayMode;

protected:
    ~IDirectDraw2() = default;
};

// ---- entry points (looked up by name, see the top) ----
// guid: null for the display, DDCREATE_EMULATIONONLY or DDCREATE_HARDWAREONLY, or a device GUID
// from the enumeration.
typedef HRESULT (*LPDIRECTDRAWCREATE)(GUID* guid, IDirectDraw** out, IUnknown* outer);
typedef BOOL (*LPDDENUMCALLBACKEXA)(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context,
                                    HMONITOR monitor);
typedef HRESULT (*LPDIRECTDRAWENUMERATEEXA)(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);

// The run-time loader of the library: "DDRAW" (any case, ".DLL" allowed) gives a module handle
// unless the library is switched off (KvDDrawSetLoadable); other names give null.
HMODULE KvDDrawLoadLibrary(LPCSTR name);
// "DirectDrawCreate" and "DirectDrawEnumerateExA" (unless KvDDrawSetEnumerateAvailable(false)).
void* KvDDrawGetProcAddress(HMODULE module, LPCSTR name);
BOOL KvDDrawFreeLibrary(HMODULE module);

// ---- the machine and fault switches, for tests ----
// Back to the defaults: library loadable, hardware present, video memory 64 MiB, overlays with
// stretching and destination keys, up to two back buffers, one monitor, no faults pending.
void KvDDrawReset();
void KvDDrawSetLoadable(bool loadable);
void KvDDrawSetEnumerateAvailable(bool available);
// Without hardware, video-memory primaries and flipping chains answer DDERR_NODIRECTDRAWHW.
void KvDDrawSetHardware(bool present);
// Budget of video memory in bytes; a creation in video memory beyond it answers
// DDERR_OUTOFVIDEOMEMORY.
void KvDDrawSetVideoMemory(DWORD bytes);
// Every creation in video memory fails (DDERR_OUTOFVIDEOMEMORY) while set.
void KvDDrawFailVideoMemory(bool fail);
void KvDDrawSetOverlaySupport(bool overlays, bool destKey, bool stretch);
// Largest back-buffer count a flipping chain may have (0: no flipping).
void KvDDrawSetMaxBackBuffers(DWORD count);
// The next surface call (on the given surface, or on any surface when null) finds that surface
// lost: it and every call after it answer DDERR_SURFACELOST until Restore. Video-memory and
// primary surfaces only, as on the platform; the chain a surface belongs to is lost with it.
void KvDDrawLoseAtNextCall(IDirectDrawSurface* surface);
// Loses every video-memory surface at once (another program took the display).
void KvDDrawLoseAll();
// The next count calls of Restore fail with DDERR_SURFACELOST (-1: every call from now on).
void KvDDrawFailRestores(int count);
// The next Flip answers DDERR_WASSTILLDRAWING count times before it flips.
void KvDDrawStillDrawing(int count);

// What exists, for leak checks.
int KvDDrawLiveObjects();   // DirectDraw objects
int KvDDrawLiveSurfaces();  // surfaces (a chain counts each buffer)
int KvDDrawLiveClippers();
int KvDDrawPendingLocks();  // Lock calls without their Unlock
int KvDDrawPendingDCs();    // GetDC calls without their ReleaseDC
// Counters of calls made, for tests of what the callers do.
struct KvDDrawCounters {
    int locks = 0;
    int blts = 0;
    int fills = 0;
    int flips = 0;
    int restores = 0;
    int overlayUpdates = 0;
    int creations = 0;
};
KvDDrawCounters KvDDrawGetCounters();
