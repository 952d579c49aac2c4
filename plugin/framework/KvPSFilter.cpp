/*
 * Runs one host call from start to end and supplies the default behaviour that a concrete filter
 * overrides. Dispatch stores the host's pointers, which the other methods read, switches the
 * module state, runs the operation for the selector and turns whatever is thrown into a result
 * code or error text. Around it stand the parameter block, which lives in a host handle between
 * calls, the checks on the host's image, and the colour, display and help services. Operations
 * report failure by throwing a text, an int16 or an exception object, and Dispatch unlocks the
 * parameters afterwards in every case.
 */
#include "plugin/framework/KvPSFilter.h"

#include <new>

#include "platform/afx/KvAfxControls.h"
#include "platform/win32/KvWinKernel.h"
#include "plugin/framework/KvHtmlHelp.h"
#include "KvUtil2/KvWorkers.h"

#include <cstdio>
#include <cstring>

KvPSFilter::KvPSFilter() = default;

KvPSFilter::~KvPSFilter() = default;

namespace {

// A window disabled by a modal dialog must be usable again whatever ended the call.
void ReenableMainWindow()
{
    if (CWnd* main = AfxGetMainWnd())
        main->EnableWindow(TRUE);
}

// Writes a length-prefixed string: byte 0 holds the count and the characters follow without a
// terminator. The count must fit one byte, so a text of 300 characters is cut to 255; a null text
// stores length 0.
void StoreErrorText(FilterRecord* record, const char* text)
{
    if (!record || !record->errorString)
        return;
    size_t n = text ? strlen(text) : 0;
    if (n > 255)
        n = 255;
    unsigned char* out = *record->errorString;
    out[0] = (unsigned char)n;
    if (n)
        memcpy(out + 1, text, n);
}

}  // namespace

void KvPSFilter::Dispatch(int16 selector, FilterRecord* record, int32* dataWord, int16* resultCode)
{
    filterRecord = record;
    data = dataWord;
    result = resultCode;
    // The module's own state for the call; the host's is kept for the calls back into the host.
    struct StateSwitch {
        AFX_MODULE_STATE*& host;
        AFX_MODULE_STATE* outer;
        explicit StateSwitch(AFX_MODULE_STATE*& h) : host(h), outer(h)
        {
            host = AfxSetModuleState(AfxGetStaticModuleState());
        }
        ~StateSwitch()
        {
            // Putting back the outer value as well keeps a nested Dispatch from losing the state
            // saved by the call around it.
            AfxSetModuleState(host);
            host = outer;
        }
    } stateSwitch(hostModuleState);
    // The host may unload the module as soon as the call returns: no worker may be left running
    // or waiting in its code.
    struct WorkersEnd {
        // Declared after stateSwitch and so destroyed before it: the workers end while the
        // module's own state is still current.
        ~WorkersEnd() { KvEndWorkers(); }
    } workersEnd;
    try {
        switch (selector) {
        case filterSelectorAbout:
            About();
            break;
        case filterSelectorParameters:
            Parameters();
            break;
        case filterSelectorPrepare:
            Prepare();
            break;
        case filterSelectorStart:
            Start();
            break;
        case filterSelectorContinue:
            Continue();
            break;
        case filterSelectorFinish:
            Finish();
            break;
        // An unknown selector does nothing and leaves the host's result word as it was.
        default:
            break;
        }
    } catch (const char* text) {
        ReenableMainWindow();
        StoreErrorText(filterRecord, text);
        // This code tells the host to show the text just placed in errorString.
        SetResult(errReportString);
    } catch (int16 code) {
        // Handlers match the exact type, so codes must be thrown as int16. A plain int would fall
        // through to the last handler and reach the host as -1.
        ReenableMainWindow();
        SetResult(code);
    } catch (KvException* e) {
        ReenableMainWindow();
        // These exceptions are thrown by pointer, so the handler that ends them must free them.
        delete e;
        SetResult(-1);
    } catch (const std::bad_alloc&) {
        // Memory that ran out anywhere in the filter is the host's "out of memory", not a failure
        // without a name.
        ReenableMainWindow();
        SetResult(memFullErr);
    } catch (...) {
        ReenableMainWindow();
        SetResult(-1);
    }
    // This runs after success and failure alike, outside the first try, and needs its own guard to
    // keep an exception from the host.
    try {
        UnlockParameters();
    } catch (...) {
    }
}

void KvPSFilter::SetResult(int16 code)
{
    if (result)
        *result = code;
}

void KvPSFilter::Parameters()
{
    SetUpParameters();
}

void KvPSFilter::SetUpParameters()
{
    // No handle means there are no settings yet, so a block is allocated and given its defaults.
    // An existing handle keeps its contents and is only announced through ParametersRestored. A
    // size of 0 means the filter has no block, and none of the hooks is called.
    if (!filterRecord->parameters) {
        int32 size = GetParameterSize();
        if (size == 0)
            return;
        AllocateParameters(size);
        SetParameterBlock(LockParameters());
        InitParameters();
    } else {
        SetParameterBlock(LockParameters());
        ParametersRestored();
    }
}

void KvPSFilter::AllocateParameters(int32 size)
{
    Handle h = filterRecord->handleProcs && filterRecord->handleProcs->newProc
                   ? filterRecord->handleProcs->newProc(size)
                   : nullptr;
    if (!h)
        throw (int16)memFullErr;
    // Stored in the host's record, the handle is found again by the next SetUpParameters, which
    // then takes the restored branch.
    filterRecord->parameters = h;
}

void* KvPSFilter::LockParameters()
{
    if (!filterRecord->parameters || !filterRecord->handleProcs || !filterRecord->handleProcs->lockProc)
        return nullptr;
    return filterRecord->handleProcs->lockProc(filterRecord->parameters, 1);
}

void KvPSFilter::UnlockParameters()
{
    // Dispatch calls this for every selector, even with a null record or before any block exists,
    // hence the full chain of tests.
    if (filterRecord && filterRecord->parameters && filterRecord->handleProcs &&
        filterRecord->handleProcs->unlockProc)
        filterRecord->handleProcs->unlockProc(filterRecord->parameters);
}

void KvPSFilter::Prepare()
{
    SetUpParameters();
    TakeHostImage();
}

void KvPSFilter::TakeHostImage()
{
    // The pixels are exchanged as three or four bytes of red, green, blue and transparency: an
    // image of any other kind would be read and written past its own bytes.
    if (filterRecord->imageMode != plugInModeRGBColor || filterRecord->planes < 3)
        throw (int16)filterBadMode;
    wholeRect = KvRect(0, 0, filterRecord->wholeSize.h, filterRecord->wholeSize.v);
    filterRect = FromHost(filterRecord->filterRect);
    // A host that leaves wholeSize empty gets the filter rectangle as the whole image.
    if (!HasArea(wholeRect))
        wholeRect = filterRect;
}

void KvPSFilter::CheckFilterRect()
{
    const KvRect r = FromHost(filterRecord->filterRect);
    const int32 w = filterRecord->imageSize.h, h = filterRecord->imageSize.v;
    // Right and bottom are exclusive: in an image 640 wide, a right edge of 640 passes and 641 is
    // refused.
    if (HasArea(r) && r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h)
        return;
    hostFaultText.Format("the host asked to filter an area of no pixels or one the image does not hold "
                         "(%d, %d)-(%d, %d) of a %d x %d image",
                         (int)r.left, (int)r.top, (int)r.right, (int)r.bottom, (int)w, (int)h);
    // The thrown pointer refers to a member's buffer, which outlives the unwinding up to Dispatch;
    // a local string would be gone by then.
    throw hostFaultText.GetText();
}

// Three empty rectangles tell the host that no more pixels are wanted, which ends its run of
// continue calls.
void KvPSFilter::Continue()
{
    filterRecord->inRect = Rect{0, 0, 0, 0};
    filterRecord->outRect = Rect{0, 0, 0, 0};
    filterRecord->maskRect = Rect{0, 0, 0, 0};
}

KvImage2* KvPSFilter::GetShadedSourceImage()
{
    return GetHaveMask() ? shadedSourceImage.Get() : sourceImage.Get();
}

// The default ignores the area and loads everything, as do the three methods below; a filter that
// can work on part of the image overrides the version taking a rectangle.
void KvPSFilter::LoadSource(const KvRect&)
{
    DoLoadSource();
}

void KvPSFilter::LoadShadedSource(const KvRect&)
{
    DoLoadShadedSource();
}

void KvPSFilter::LoadMask(const KvRect&)
{
    DoLoadMask();
}

void KvPSFilter::RenderPreview(const KvRect&)
{
    DoRenderPreview();
}

HCURSOR KvPSFilter::GetDragCursor()
{
    // The system's four-way move cursor.
    return ::LoadCursorA(nullptr, IDC_SIZEALL);
}

// The mask is dropped here, so a filter that needs it must override this method instead of Render.
void KvPSFilter::RenderMasked(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvPSPixelBuffer*, KvRect* area)
{
    Render(in, out, area);
}

// False means no colour service or no choice made, and the caller's colour is then untouched.
bool KvPSFilter::ChooseColour(COLORREF& colour)
{
    if (!filterRecord || !filterRecord->colorServices)
        return false;
    ColorServicesInfo info;
    memset(&info, 0, sizeof info);
    info.infoSize = (int32)sizeof info;
    info.selector = plugIncolorServicesChooseColor;
    info.sourceSpace = plugIncolorServicesRGBSpace;
    info.resultSpace = plugIncolorServicesChosenSpace;
    info.colorComponents[0] = GetRValue(colour);
    info.colorComponents[1] = GetGValue(colour);
    info.colorComponents[2] = GetBValue(colour);
    info.colorComponents[3] = 0;
    info.selectorParameter.pickerPrompt = nullptr;
    if (filterRecord->colorServices(&info) != noErr)
        return false;
    colour = RGB((BYTE)(info.colorComponents[0] & 0xFF), (BYTE)(info.colorComponents[1] & 0xFF),
                 (BYTE)(info.colorComponents[2] & 0xFF));
    return true;
}

bool KvPSFilter::DisplayPixels(const PSPixelMap* source, const VRect* sourceRect, int32 destRow,
                               int32 destColumn, void* platformContext)
{
    if (!filterRecord || !filterRecord->displayPixels)
        return false;
    return filterRecord->displayPixels(source, sourceRect, destRow, destColumn, platformContext) == 0;
}

void KvPSFilter::GetHelpFilePath(CString& out)
{
    char path[MAX_PATH] = {0};
    // The module's own handle is passed because a null one would name the host's executable. For
    // C:\Plug\Soft.dll the result is C:\Plug\Soft.chm.
    GetModuleFileNameA(m_hInstance, path, sizeof path);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME];
    _splitpath(path, drive, dir, name, nullptr);
    out = drive;
    out += dir;
    out += name;
    out += ".chm";
}

CString KvPSFilter::HelpTarget(const char* topic)
{
    CString target;
    GetHelpFilePath(target);
    if (topic)
        target += topic;
    return target;
}

void KvPSFilter::OpenHelp(HWND caller, const char* target, UINT command, DWORD_PTR data)
{
    HtmlHelpA(caller, target, command, data);
}

void KvPSFilter::ShowHelpTopic(const char* topic)
{
    // The temporary string from HelpTarget lives until the whole call returns, so the pointer
    // taken from it stays valid in OpenHelp.
    OpenHelp(nullptr, HelpTarget(topic), HH_DISPLAY_TOPIC, 0);
}

void KvPSFilter::ShowHelpPopup(CWnd* window, const char* topic, const DWORD* table)
{
    OpenHelp(window ? window->m_hWnd : nullptr, HelpTarget(topic), HH_TP_HELP_WM_HELP, (DWORD_PTR)table);
}

HWND KvPSFilter::FindHelpControl(HWND window, const DWORD* table, POINT screen)
{
    if (!window || !table)
        return nullptr;
    // Only a pair with both values 0 ends the walk, so the table must carry one; a pair such as
    // {5, 0} is still examined. Where controls overlap, the earlier pair wins.
    for (const DWORD* pair = table; pair[0] || pair[1]; pair += 2) {
        HWND control = ::GetDlgItem(window, (int)pair[0]);
        if (!control || !::IsWindowVisible(control))
            continue;
        RECT box;
        ::GetWindowRect(control, &box);
        if (::PtInRect(&box, screen))
            return control;
    }
    return nullptr;
}

void KvPSFilter::ShowContextHelp(CWnd* window, const char* topic, const DWORD* table, int x, int y)
{
    if (!contextHelpOn || !window)
        return;
    HWND control = FindHelpControl(window->m_hWnd, table, POINT{x, y});
    if (!control)
        return;
    CMenu menu;
    if (!menu.CreatePopupMenu() || !menu.AppendMenu(MF_STRING, kWhatsThisCommand, "What's This?"))
        return;
    // TPM_RETURNCMD makes the choice the return value instead of a message to the window;
    // dismissing the menu gives 0, which opens nothing.
    const UINT chosen = (UINT)menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, x, y, window);
    if (chosen == kWhatsThisCommand)
        OpenHelp(control, HelpTarget(topic), HH_TP_HELP_CONTEXTMENU, (DWORD_PTR)table);
}

// The host's order is top, left, bottom, right: KvRect(10, 20, 110, 70) becomes {20, 10, 70, 110}.
// Each coordinate must fit 16 bits, as the casts keep no more.
Rect KvPSFilter::ToHost(const KvRect& r)
{
    return Rect{(int16)r.top, (int16)r.left, (int16)r.bottom, (int16)r.right};
}

KvRect KvPSFilter::FromHost(const Rect& r)
{
    return KvRect(r.left, r.top, r.right, r.bottom);
}
