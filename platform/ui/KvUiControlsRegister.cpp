// Registers the standard control classes with the window layer before the first window of any
// of them is made; global classes, which a fresh headless screen keeps.
#include "platform/ui/KvUiCtlCommon.h"

namespace {

void Register(const char* name, WNDPROC proc, UINT style, LPCSTR cursor)
{
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, name, &existing))
        return;
    WNDCLASSA wc{};
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

}  // namespace

void KvUiRegisterControls()
{
    using namespace kvui;
    Register(WC_BUTTONA, KvUiButtonProc(), CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(WC_STATICA, KvUiStaticProc(), CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(WC_EDITA, KvUiEditProc(), CS_DBLCLKS, IDC_IBEAM);
    Register(WC_LISTBOXA, KvUiListBoxProc(), CS_DBLCLKS, IDC_ARROW);
    Register(KV_COMBOLBOX_CLASS, KvUiListBoxProc(), CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
    Register(WC_COMBOBOXA, KvUiComboBoxProc(), CS_DBLCLKS, IDC_ARROW);
    Register(PROGRESS_CLASSA, KvUiProgressProc(), 0, IDC_ARROW);
    Register(TRACKBAR_CLASSA, KvUiTrackbarProc(), 0, IDC_ARROW);
    Register(TOOLTIPS_CLASSA, KvUiToolTipProc(), CS_SAVEBITS, IDC_ARROW);
}

void InitCommonControls()
{
    KvUiRegisterControls();
}
