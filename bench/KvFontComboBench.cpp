// The font combo box over every family of the system's font folders (tools/setup.sh's fonts):
// the first opening of the list, until the first page of items shows its samples, and a later
// opening, which reuses the samples. The 10 ms sample timer runs on the headless clock, so the
// time measured is the work alone; the ticks counter says how much of the list's own clock the
// first page needs (one sample a tick).
//   bin/KvFontComboBench
#include <benchmark/benchmark.h>

#include "platform/ui/KvUiDisplay.h"
#include "plugin/ui/KvComboFontCtrl.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/KvFontSession.h"


namespace {

KvFontSession& SharedFonts()
{
    static KvFontSession* fonts = new KvFontSession;  // lives to the end of the program, as the plug-in's does
    return *fonts;
}

// The first page: the items the dropped list shows from its top, up to 16.
bool FirstPageHasSamples(KvComboFontCtrl& combo, int page)
{
    for (int i = 0; i < page && i < combo.GetCount(); ++i)
        if (combo.GetItem(i) && !combo.GetItem(i)->HasSample())
            return false;
    return true;
}

struct Combo {
    CWnd parent;
    KvComboFontCtrl combo;
    explicit Combo(IKvTextFontMan* fonts) : combo(fonts)
    {
        parent.CreateEx(0, KvCtlWindowClass(0), "bench", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr);
        combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWVARIABLE |
                         CBS_HASSTRINGS,
                     CRect(10, 10, 250, 400), &parent, 30);
        combo.Init();
    }
};

void FirstOpening(benchmark::State& state)
{
    KvFontSession& fonts = SharedFonts();
    const int page = 16;
    double ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        KvUiOpenHeadless(800, 600);
        auto* c = new Combo(fonts.GetFontManager());
        state.ResumeTiming();
        c->combo.ShowDropDown(TRUE);
        KvUiPump();
        int n = 0;
        while (!FirstPageHasSamples(c->combo, page) && n < 400) {
            KvUiAdvanceClock(10);
            ++n;
        }
        ticks += n;
        state.PauseTiming();
        delete c;
        state.ResumeTiming();
    }
    state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
}
// The first run finds no font loaded (every sample waits for its tick); later ones find the fonts
// the manager keeps loaded and draw most samples at once.
BENCHMARK(FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FirstOpening)->Unit(benchmark::kMillisecond)->Iterations(5);

void LaterOpening(benchmark::State& state)
{
    KvFontSession& fonts = SharedFonts();
    KvUiOpenHeadless(800, 600);
    Combo c(fonts.GetFontManager());
    c.combo.ShowDropDown(TRUE);
    for (int n = 0; n < 400 && !FirstPageHasSamples(c.combo, 16); ++n)
        KvUiAdvanceClock(10);
    c.combo.ShowDropDown(FALSE);
    KvUiPump();
    for (auto _ : state) {
        c.combo.ShowDropDown(TRUE);
        KvUiPump();
        c.combo.ShowDropDown(FALSE);
        KvUiPump();
    }
}
BENCHMARK(LaterOpening)->Unit(benchmark::kMillisecond);

}  // namespace
