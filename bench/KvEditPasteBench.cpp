// A paste of 10,000 characters into an edit without automatic scrolling, as wide as the dialog's
// headline box and held to its limit, in a Latin, a Greek and a Japanese font on the headless
// screen: from Ctrl+V until the edit has taken it (cut where the field stops) and painted it.
//   bin/KvEditPasteBench
#include <benchmark/benchmark.h>

#include "platform/ui/KvUiControls.h"
#include "platform/ui/KvUiDisplay.h"

#include <string>

namespace {

struct Script {
    BYTE charset;
    const char* face;
    const char* character;  // UTF-8
};
const Script kScripts[] = {
    {ANSI_CHARSET, "Liberation Sans", "a"},
    {GREEK_CHARSET, "GFS Porson", "\xCE\xB1"},
    {SHIFTJIS_CHARSET, "Dejima", "\xE6\x97\xA5"},
};

void Paste(benchmark::State& state)
{
    const Script& script = kScripts[state.range(0)];
    KvUiOpenHeadless(800, 600);
    KvUiRegisterControls();
    HWND parent = CreateWindowEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND edit = CreateWindowEx(0, WC_EDITA, "", WS_CHILD | WS_VISIBLE, 10, 10, 433, 22, parent, nullptr, nullptr,
                               nullptr);
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, script.charset, 0, 0, 0, 0, script.face);
    SendMessage(edit, WM_SETFONT, (WPARAM)font, TRUE);
    SendMessage(edit, EM_LIMITTEXT, 999, 0);
    SetFocus(edit);
    std::string pasted;
    for (int i = 0; i < 10000; ++i)
        pasted += script.character;
    KvUiCurrentDisplay().SetClipboardText(pasted);
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetWindowText(edit, "");
        KvUiPump();
        state.ResumeTiming();
        KvUiKey('V', {VK_CONTROL});
        kept = (size_t)GetWindowTextLength(edit);
    }
    state.SetLabel(std::string(script.face) + ", " + std::to_string(kept) + " bytes kept");
    DestroyWindow(parent);
    DeleteObject(font);
}
BENCHMARK(Paste)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
