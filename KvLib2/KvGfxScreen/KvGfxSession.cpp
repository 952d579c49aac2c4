// Start-up, the loading of DirectDraw with its monitor list, display creation, surfaces, pixel
// formats and shut-down of a graphics session.
#include "KvGfxScreen/KvGfxSession.h"

#include "KvGfxScreen/KvGfxCaret.h"
#include "KvGfxScreen/KvGfxCursor.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvException.h"
#include "KvUtil2/KvTrace.h"
#include "platform/gdi/KvGdi.h"

#include <cstring>
#include <new>

// Zero means not yet determined: Init calls ReportCpu only while it finds this value.
LONG KvGfxSession::s_cpuClass = 0;
HMODULE KvGfxSession::s_library = nullptr;
LPDIRECTDRAWCREATE KvGfxSession::s_directDrawCreate = nullptr;
// Counts sessions whose load succeeded, not calls to load; the library is freed when the count
// returns to zero.
LONG KvGfxSession::s_directDrawUsers = 0;
BYTE KvGfxSession::s_availabilityKnown = 0;
BYTE KvGfxSession::s_available = 0;

namespace {

const HRESULT kFail = (HRESULT)0x80004005;

void ResetCaps(DDCAPS& caps)
{
    // DirectDraw reads dwSize to learn which layout the caller has, so it must be set before the
    // structure goes to GetCaps.
    memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(DDCAPS);
}

// The second interface of a DirectDraw object; the object given is released in every case.
HRESULT QueryDirectDraw2(IDirectDraw* object, IDirectDraw2** out)
{
    if (!object)
        return kFail;
    HRESULT result = kFail;
    // The exception arrives as a pointer that the handler has to delete. The result then still
    // holds kFail, so the caller sees an ordinary failure.
    try {
        result = object->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(out));
    } catch (KvSEException* e) {
        delete e;
    }
    // The release has a try block of its own, so that an exception here cannot discard the answer
    // of the query above.
    try {
        object->Release();
    } catch (KvSEException* e) {
        delete e;
    }
    // Success without an object is turned into failure, so a zero result guarantees a usable
    // pointer.
    if (result == 0 && !*out)
        result = kFail;
    return result;
}

} // namespace

IKvUnknown* KvCreateGfxSession(LONG_PTR)
{
    KvGfxSession* session = new (std::nothrow) KvGfxSession();
    return session ? static_cast<IKvUnknown*>(static_cast<IKvGfxSession*>(session)) : nullptr;
}

KvGfxSession::KvGfxSession()
    : m_cachedDC(nullptr), m_dcCount(0), m_window(nullptr), m_outputMode(-1), m_initialised(0),
      m_overlayCapsValid(0), m_monitorCount(-1), m_currentCaps(nullptr), m_currentMonitor(nullptr),
      m_colourKeyCount(0), m_colourKey(0xFFFFFFFF), m_backBufferCount(0), m_screenAccessCount(0),
      m_windowUpdateCount(0), m_redrawAll(0), m_keepRegion(0), m_bitDepth(-1), m_systemCursorShown(1),
      m_softwareCursorOn(0), m_automaticCursor(1), m_repaintPending(0), m_sessionValue(0), m_countedAsUser(0)
{
    ResetCaps(m_sessionCaps);
}

KvGfxSession::~KvGfxSession()
{
    // In the destructor this class's Close is the one a virtual call would reach: named so.
    if (m_initialised)
        KvGfxSession::Close();
    // Comes after Close, which still needs the active DirectDraw object. It also runs for a
    // session that was never initialised.
    FreeDirectDraw();
    // A listener still in the list has a reference that is given back here.
    while (!m_windowListeners.IsEmpty())
        m_windowListeners.RemoveHead()->Release();
}

bool KvGfxSession::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxSession>(this, iid, IID_IKvGfxSession, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// Only forgets the values: the library is not freed and the user count drops to zero whatever
// sessions exist. A session that has counted itself must not outlive this call, or its own release
// would take the count below zero.
void KvGfxSession::ResetProcessStateForTesting()
{
    s_cpuClass = 0;
    s_library = nullptr;
    s_directDrawCreate = nullptr;
    s_directDrawUsers = 0;
    s_availabilityKnown = 0;
    s_available = 0;
}

bool KvGfxSession::Init(HWND window, LONG mode, LONG bitDepth)
{
    m_lastClientOrigin = KvPoint(-100000, -100000);
    m_window = window;
    m_outputMode = mode;
    m_colourKeyCount = 0;
    m_backBufferCount = 0;
    m_colourKey = 0xFFFFFFFF;
    m_bitDepth = bitDepth;
    KvTrace("KvGfxSession::Init()\n");
    if (s_cpuClass == 0)
        ReportCpu();
    // Set before the mode is handled, so that a failed Init still leaves Close work to do.
    m_initialised = 1;
    switch (mode) {
    case KvGfxOutputGDI:
        if (LoadDirectDraw())
            CreateDisplay();
        return true;
    case KvGfxOutputDXWindow:
    case KvGfxOutputDXOverlay:
        if (!LoadDirectDraw())
            return false;
        // An exception here becomes false, but m_initialised stays set, so Close or the destructor
        // still takes down whatever was already made.
        try {
            CreateDisplay();
        } catch (...) {
            return false;
        }
        return true;
    case KvGfxOutputDXFullScreen: {
        HRESULT result = kFail;
        if (LoadDirectDraw()) {
            // The load can succeed without an active object (several monitors and the emulation
            // object refused): that is a refusal, not a call on nothing.
            if (m_activeDirectDraw)
                result = m_activeDirectDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
            KvTrace("DXFullScreenExclusive: SetCoop = %x\n", (unsigned)result);
            if (result == 0) {
                CreateDisplay();
                return true;
            }
        }
        // Unlike the window modes, a refused full screen is undone at once: Close clears
        // m_initialised and asks for DDSCL_NORMAL again if there is an active object.
        static_cast<IKvGfxSession*>(this)->Close();
        return false;
    }
    default:
        return false;
    }
}

void KvGfxSession::ReportCpu()
{
    // Set first so that an exception from the detection leaves class 1, which is not zero and
    // therefore stops later sessions from trying again.
    s_cpuClass = 1;
    try {
        KvCpuInit();
        s_cpuClass = KvCpuChosen().processorClass;
    } catch (...) {
    }
    switch (s_cpuClass) {
    case 1:
        KvTrace("NONMMX CPU detected!\n");
        break;
    case 10:
        KvTrace("Pentium MMX CPU detected!\n");
        break;
    default:
        KvTrace("Pentium II CPU detected!\n");
        break;
    }
}

// Makes a default object first, which proves that DirectDraw works, then counts the devices. With
// at most one, the default object becomes the active one. With several, each record gets an object
// of its own, the default is exchanged for an emulation-only object, and UpdateMonitor is left to
// choose. An exception anywhere ends in false with no active object.
bool KvGfxSession::LoadDirectDraw()
{
    try {
        m_currentMonitor = KV_GFX_MONITOR_UNKNOWN;
        HRESULT result = kFail;
        // The handle and the function pointer are shared by the process, so a later session skips
        // this block and only makes its own objects.
        if (!s_library) {
            s_directDrawCreate = nullptr;
            s_library = KvDDrawLoadLibrary("DDRAW");
            if (s_library)
                s_directDrawCreate =
                    reinterpret_cast<LPDIRECTDRAWCREATE>(KvDDrawGetProcAddress(s_library, "DirectDrawCreate"));
        }
        if (s_directDrawCreate) {
            IDirectDraw* temporary = nullptr;
            result = s_directDrawCreate(nullptr, &temporary, nullptr);
            if (result == 0)
                result = QueryDirectDraw2(temporary, &m_defaultDirectDraw);
        }
        if (result != 0)
            return false;
        // The flag limits a session to one count even if Init runs again, which matches the single
        // decrement in FreeDirectDraw.
        if (!m_countedAsUser) {
            ++s_directDrawUsers;
            m_countedAsUser = 1;
        }
        m_monitorCount = 0;
        auto enumerate =
            reinterpret_cast<LPDIRECTDRAWENUMERATEEXA>(KvDDrawGetProcAddress(s_library, "DirectDrawEnumerateExA"));
        // Early DirectDraw libraries lack this function, so it is looked up at run time; without
        // it a single monitor is assumed.
        if (!enumerate)
            m_monitorCount = 1;
        else
            enumerate(&KvGfxSession::EnumerateDevice, this, DDENUM_ATTACHEDSECONDARYDEVICES);
        // EnumerateDevice does not count the primary entry that has no GUID. Two attached monitors
        // therefore give 2 and take the path below, while a count of 0 or 1 needs no object per
        // monitor.
        if (m_monitorCount <= 1) {
            m_activeDirectDraw = m_defaultDirectDraw;
            m_activeDirectDraw->GetCaps(&m_sessionCaps, nullptr);
            m_currentCaps = &m_sessionCaps;
            return m_activeDirectDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL) == 0;
        }
        for (KvPosition pos = m_monitors.GetHeadPosition(); pos;) {
            KvGfxMonitorRecord* record = m_monitors.GetNext(pos);
            IDirectDraw* temporary = nullptr;
            // A device that cannot be opened does not fail the load: its record stays in the list
            // with a null directDraw, which users of the list must expect.
            if (s_directDrawCreate(&record->guid, &temporary, nullptr) == 0 && temporary) {
                if (temporary->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&record->directDraw)) != 0)
                    record->directDraw = nullptr;
                if (record->directDraw) {
                    if (record->directDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL) == 0) {
                        record->directDraw->GetCaps(&record->caps, nullptr);
                    } else {
                        record->directDraw->Release();
                        record->directDraw = nullptr;
                    }
                }
                // The record holds its own reference from QueryInterface, so the first interface
                // can go whether or not the query succeeded.
                temporary->Release();
            }
        }
        IDirectDraw* temporary = nullptr;
        // If this creation fails, the default object made above stays in place; if only the second
        // interface is refused, the default becomes empty. Otherwise m_sessionCaps describes the
        // emulation object, not a monitor's device.
        if (s_directDrawCreate(DDCREATE_EMULATIONONLY, &temporary, nullptr) == 0 && temporary) {
            IDirectDraw2* emulation = nullptr;
            if (temporary->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&emulation)) == 0 && emulation)
                m_defaultDirectDraw.Attach(emulation);
            else
                m_defaultDirectDraw.Reset();
            temporary->Release();
            if (m_defaultDirectDraw) {
                m_defaultDirectDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL);
                m_defaultDirectDraw->GetCaps(&m_sessionCaps, nullptr);
            }
        }
        bool changed = false;
        UpdateMonitor(&changed);
        return true;
    } catch (...) {
        s_library = nullptr;
        s_directDrawCreate = nullptr;
        m_activeDirectDraw.Reset();
        return false;
    }
}

BOOL KvGfxSession::EnumerateDevice(GUID* guid, LPSTR, LPSTR, LPVOID context, HMONITOR monitor)
{
    // The entry without a GUID stands for the primary display driver. Returning TRUE keeps the
    // enumeration going.
    if (!guid)
        return TRUE;
    KvGfxSession* session = static_cast<KvGfxSession*>(context);
    KvGfxMonitorRecord* record = new KvGfxMonitorRecord();
    record->guid = *guid;
    record->monitor = monitor;
    ResetCaps(record->caps);
    // The list owns the record from here on; FreeDirectDraw releases its object and deletes it.
    session->m_monitors.AddTail(record);
    ++session->m_monitorCount;
    return TRUE;
}

// The screen group comes first because the offscreen group and the cursor are both created with it
// as their parent. Having no screen group still returns true, and the other members then stay
// empty.
bool KvGfxSession::CreateDisplay()
{
    m_screen = NewScreen();
    if (!m_screen)
        return true;
    m_screen->EnableOffscreenCopy();
    KvInterfacePtr<IKvGfxDrawContextParent> screenParent;
    m_screen->QueryInterface(IID_IKvGfxDrawContextParent, &screenParent);
    m_offscreen = NewOffscreen(screenParent);
    // The 1 x 1 rectangle remains in use if GetClientRect fails, so the offscreen group never
    // receives uninitialised coordinates.
    KvRect client;
    ::SetRect(&client, 0, 0, 1, 1);
    ::GetClientRect(m_window, &client);
    m_clientRect = client;
    if (m_offscreen)
        m_offscreen->SetRect(m_clientRect);
    m_cursor = NewCursor(screenParent);
    SetSoftwareCursor(false, true, false);
    return true;
}

// May be called repeatedly with the same value: a second "on" keeps the existing caret and a
// second "off" finds nothing to close. Turning it on has no effect without an offscreen group,
// which is the caret's parent.
void KvGfxSession::CreateCaret(bool on)
{
    if (!on) {
        if (m_caret) {
            // Releasing only drops this session's reference, so the caret is closed explicitly
            // first, in case someone else still holds it.
            KvInterfacePtr<IKvGfxDrawContext> context;
            if (m_caret->QueryInterface(IID_IKvGfxDrawContext, &context))
                context->Close();
            m_caret.Release();
        }
        return;
    }
    if (m_caret || !m_offscreen)
        return;
    KvInterfacePtr<IKvGfxDrawContextParent> parent;
    if (m_offscreen->QueryInterface(IID_IKvGfxDrawContextParent, &parent))
        m_caret = NewCaret(parent);
}

void KvGfxSession::CreateSurface(KvInterfacePtr<IKvGfxSurface>& out)
{
    // A depth of -1 means that the surface follows the display; in GDI mode an explicit depth
    // selects a DIB surface instead.
    if (m_outputMode == KvGfxOutputGDI)
        out = m_bitDepth == -1 ? NewGDISurface() : NewDIBSurface();
    else
        out = NewDXSurface();
}

// Outside GDI mode the screen group's surface gives the answer. Otherwise the format is built from
// a bitmap header, using the depth given to Init or, for -1, the depth of the display.
void KvGfxSession::GetPixelFormat(KvGfxPixelFormat* out)
{
    auto fromDirectDraw = [&] {
        DDPIXELFORMAT format;
        GetScreenPixelFormat(&format);
        out->SetFromMasks(format.dwFourCC, (LONG)format.dwRGBBitCount, format.dwRBitMask, format.dwGBitMask,
                          format.dwBBitMask);
    };
    if (m_outputMode != KvGfxOutputGDI && m_screen) {
        fromDirectDraw();
        return;
    }
    LONG depth = m_bitDepth;
    if (depth == -1) {
        HWND window = m_window;
        HDC dc = ::GetDC(window);
        if (!dc) {
            // Cleared along with the fallback to the desktop's context, so that ReleaseDC gets the
            // same window the context came from.
            window = nullptr;
            dc = ::GetDC(nullptr);
        }
        depth = ::GetDeviceCaps(dc, BITSPIXEL);
        ::ReleaseDC(window, dc);
    }
    // A BI_BITFIELDS bitmap has its three colour masks directly after the 40-byte header, so the
    // two members must stay adjacent and in this order.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = 40;
    info.header.biBitCount = (WORD)depth;
    info.header.biCompression = BI_RGB;
    // BI_RGB at 16 bits means 5-5-5, but a 16-bit display is commonly 5-6-5, so the real masks are
    // taken from DirectDraw when possible. The fallback masks cover 5, 6 and 5 bits, 16 in all. A
    // 16-bit depth requested through Init skips this and stays 5-5-5.
    if (depth == 16 && m_bitDepth == -1) {
        if (m_activeDirectDraw) {
            fromDirectDraw();
            return;
        }
        info.header.biCompression = BI_BITFIELDS;
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
    }
    out->SetFromBitmapInfoHeader(&info.header);
}

void KvGfxSession::GetScreenPixelFormat(DDPIXELFORMAT* out)
{
    // In GDI mode, or before a screen group exists, there is no DirectDraw primary to ask, so a
    // temporary one is probed.
    if (m_outputMode == KvGfxOutputGDI || !m_screen) {
        if (!m_screen)
            KvDebugTrace("**** No screen!!! *** \n");
        ProbeScreenPixelFormat(out);
        return;
    }
    m_screen->GetPixelFormat(out);
}

bool KvGfxSession::SetDisplayMode(LONG width, LONG height, LONG bits)
{
    if (!m_activeDirectDraw)
        return false;
    // A depth of -1 keeps the one the display has now.
    if (bits == -1) {
        HDC dc = ::GetDC(m_window);
        bits = ::GetDeviceCaps(dc, BITSPIXEL);
        ::ReleaseDC(m_window, dc);
    }
    return m_activeDirectDraw->SetDisplayMode((DWORD)width, (DWORD)height, (DWORD)bits, 0, 0) >= 0;
}

bool KvGfxSession::IsDirectDrawAvailable()
{
    if (s_availabilityKnown)
        return s_available != 0;
    // Marked as known before the test, so that failures on the early return are remembered too and
    // the library is not loaded again for each question.
    s_availabilityKnown = 1;
    s_available = 0;
    HMODULE library = KvDDrawLoadLibrary("DDRAW");
    if (!library)
        return false;
    auto create = reinterpret_cast<LPDIRECTDRAWCREATE>(KvDDrawGetProcAddress(library, "DirectDrawCreate"));
    IDirectDraw* object = nullptr;
    if (create && create(nullptr, &object, nullptr) == 0 && object) {
        IDirectDraw2* second = nullptr;
        if (object->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&second)) == 0 && second) {
            s_available = 1;
            second->Release();
        }
        object->Release();
    }
    // Balances this function's own load. Windows counts loads of a library, so a handle held in
    // s_library is not affected.
    KvDDrawFreeLibrary(library);
    return s_available != 0;
}

HDC KvGfxSession::GetScreenDC()
{
    // Only the first of nested calls fetches a context; the others share it, so each call needs
    // its own ReleaseScreenDC. If the window no longer exists, the context is that of the whole
    // screen.
    if (m_dcCount == 0)
        m_cachedDC = ::GetDC(::IsWindow(m_window) ? m_window : nullptr);
    ++m_dcCount;
    return m_cachedDC;
}

void KvGfxSession::ReleaseScreenDC()
{
    // A release without a matching get is ignored, which keeps the count from going negative.
    if (m_dcCount <= 0)
        return;
    if (--m_dcCount == 0) {
        ::ReleaseDC(::IsWindow(m_window) ? m_window : nullptr, m_cachedDC);
        m_cachedDC = nullptr;
    }
}

// Closes the children before the screen group they hang from, and leaves DirectDraw for last
// because the groups' surfaces depend on it. A second call returns at once.
void KvGfxSession::Close()
{
    if (!m_initialised)
        return;
    KvTrace("KvGFXSession::Close\n");
    // ShowCursor keeps a counter, so the cursor is shown again only if this session hid it, and
    // only once.
    if (!m_systemCursorShown) {
        ::ShowCursor(TRUE);
        m_systemCursorShown = 1;
    }
    if (KvInterfacePtr<IKvGfxDrawContext> cursor = CursorContext())
        cursor->Close();
    if (m_offscreen) {
        // The local reference keeps the group alive until its Close has returned, even if the
        // member is cleared meanwhile.
        KvInterfacePtr<IKvOffscreen> offscreen = m_offscreen;
        static_cast<IKvGfxDrawContext*>(offscreen.Get())->Close();
        m_offscreen.Release();
    }
    if (m_screen) {
        KvInterfacePtr<IKvGfxScreen> screen = m_screen;
        screen->Close();
        m_screen.Release();
    }
    m_initialised = 0;
    if (m_outputMode >= KvGfxOutputGDI && m_outputMode <= KvGfxOutputDXFullScreen && m_activeDirectDraw) {
        // The destructor also comes through here, and an exception leaving it would end the
        // process, so failures are swallowed. The GDI surface is made visible before the
        // cooperative level is given back.
        try {
            m_activeDirectDraw->FlipToGDISurface();
            m_activeDirectDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        } catch (...) {
        }
    }
}

// Objects go before the library, since their code lives in it: first the active reference, then
// the monitor records, then the default object.
void KvGfxSession::FreeDirectDraw()
{
    m_activeDirectDraw.Reset();
    while (!m_monitors.IsEmpty()) {
        KvGfxMonitorRecord* record = m_monitors.RemoveHead();
        if (record->directDraw)
            record->directDraw->Release();
        delete record;
    }
    // GetDirectDrawCaps returns null from here on.
    m_currentCaps = nullptr;
    // The overlay's object and the library stay while the overlay may still show.
    if (m_outputMode >= KvGfxOutputGDI && m_outputMode <= KvGfxOutputDXFullScreen) {
        m_defaultDirectDraw.Reset();
        // A session whose load never succeeded must not lower a count that belongs to others.
        if (!m_countedAsUser)
            return;
        m_countedAsUser = 0;
        // With two counted sessions, the first to go lowers the count from 2 to 1 and the library
        // stays; the second reaches 0 and frees it. Clearing both statics lets a later session
        // load it afresh.
        if (--s_directDrawUsers == 0 && s_library) {
            KvDDrawFreeLibrary(s_library);
            s_library = nullptr;
            s_directDrawCreate = nullptr;
        }
    }
}

void KvGfxSession::GetOffscreenParent(KvInterfacePtr<IKvGfxDrawContextParent>& out)
{
    // Emptied first, so the caller gets null and not its old pointer when there is no offscreen
    // group.
    out.Release();
    if (m_offscreen)
        m_offscreen->QueryInterface(IID_IKvGfxDrawContextParent, &out);
}
