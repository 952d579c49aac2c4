// A 2000 x 600 headline rendered through the layer manager, each effect against "Plain Text" in
// the same run (the counter "xPlain"), with the pen styles installed beside the programs: ten
// effects of different make (plain, a gradient bevel, chrome, a relief texture, a blend, a
// pen-style outline, a glow, the seven-layer echo, ransom, a scribble) and a few more, then
// every catalogued effect by its place ("Catalogue/<key>/<display name>"). Each timed render is
// paired with a render of Plain Text, and "xPlain" is the effect's total over Plain's. The goal is
// every effect within 10 times the plain one. "Catalogue/~Summary" runs after the catalogued
// effects and sums up their processor-time ratios: median, p90, the count over 10x and the worst.
// "LargeEcho" renders Echo at 10000 x 7500.
//   bin/KvTextEffectBench --benchmark_filter=-Catalogue    (the chosen ones only)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvUtil2/KvWorkers.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/effects/KvTextEffectCategories.h"
#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/KvPSTextItem.h"
#include "tools/effectrender/KvEffectHeadline.h"
#include "tools/effectrender/KvInstalledStylesHost.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// The registry, the font engine, the headline and the installed pen styles, made once for the
// whole run.
struct Headline {
    Headline() : styles(KV_BIN_FOLDER)
    {
        KvPSSetHeadlineHost(&styles);
        headline.Open(kFont, u"Lumvero");
    }
    KvEffectHeadline headline;
    KvInstalledStylesHost styles;
};

Headline& Shared()
{
    static Headline* headline = new Headline;  // lives to the end of the run
    return *headline;
}

// The processor time of the whole process, every thread's: on a loaded machine the wall clock
// also counts the time spent waiting for a processor, which other programs decide.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

struct Times {
    double wall = 0, cpu = 0;
};

std::vector<std::pair<double, std::string>>& CatalogueRatios()
{
    static std::vector<std::pair<double, std::string>> ratios;
    return ratios;
}

// One full render of a fresh clone, as choosing the effect in the dialog does.
Times Render(KvPSTextEffect* prototype, LONG width = 2000, LONG height = 600)
{
    const double cpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        KvPSLayerMan man;
        man.SetTextItem(Shared().headline.item);
        man.SetPrimaryColour(0x2060D0);
        man.SetSecondaryColour(0x803010);
        man.SetSize(KvRect(0, 0, width, height));
        man.SetEffect(prototype->Clone());
        man.Update();
        benchmark::DoNotOptimize(man.GetSurface().Get());
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ProcessSeconds() - cpu};
}

double RenderSeconds(KvPSTextEffect* prototype) { return Render(prototype).wall; }

void Effect(benchmark::State& state, KvPSTextEffect* (*create)())
{
    if (!Shared().headline.item) {
        state.SkipWithError("Liberation Sans is missing: run tools/setup.sh");
        return;
    }
    std::unique_ptr<KvPSTextEffect> effect(create());
    static KvPSTextEffect* const plain = CreateTextEffectPlain();  // lives to the end of the run
    RenderSeconds(effect.get());  // untimed: the first render also reads the pictures it uses
    RenderSeconds(plain);
    // Plain Text is rendered beside every timed render, so that both see the same state of the
    // machine (caches, clock, the load of other programs) and the ratio does not drift with it.
    // "xPlainCpu" is the same ratio of processor time (all threads), which the load of other
    // programs on a shared machine moves far less than the wall clock.
    Times total, plainTotal;
    for (auto _ : state) {
        const Times t = Render(effect.get());
        state.SetIterationTime(t.wall);
        const Times p = Render(plain);  // outside the manual time
        total.wall += t.wall;
        total.cpu += t.cpu;
        plainTotal.wall += p.wall;
        plainTotal.cpu += p.cpu;
    }
    state.counters["xPlain"] = total.wall / plainTotal.wall;
    state.counters["xPlainCpu"] = total.cpu / plainTotal.cpu;
}

void CatalogueEffect(benchmark::State& state, KvPSTextEffect* (*create)(), const std::string& name)
{
    Effect(state, create);
    if (!state.error_occurred())
        CatalogueRatios().emplace_back(state.counters["xPlainCpu"], name);
}

// The processor-time ratios over Plain Text of the catalogued effects that ran, for the summary
// after them: the median, the 90th percentile, how many took more than 10 times Plain Text, and
// the worst (its name in the label).
void CatalogueSummary(benchmark::State& state)
{
    std::vector<std::pair<double, std::string>> r = CatalogueRatios();
    for (auto _ : state)
        std::sort(r.begin(), r.end());
    if (r.empty()) {
        state.SkipWithError("no catalogued effect ran");
        return;
    }
    // The nearest-rank percentiles: the smallest ratio that at least p of the effects reach.
    auto rank = [&r](double p) { return r[std::max<size_t>(1, (size_t)std::ceil(p * (double)r.size())) - 1].first; };
    state.counters["median"] = rank(0.5);
    state.counters["p90"] = rank(0.9);
    state.counters["over10x"] = (double)std::count_if(r.begin(), r.end(), [](const auto& e) { return e.first > 10.0; });
    state.counters["worst"] = r.back().first;
    state.counters["effects"] = (double)r.size();
    state.SetLabel(r.back().second);
}

// Echo over a 10000 x 7500 picture: its seven layers and their glows are the work that the
// worker threads share. Run once with KV_THREADS=1 and once with KV_THREADS=8 to compare.
void LargeEcho(benchmark::State& state)
{
    if (!Shared().headline.item) {
        state.SkipWithError("Liberation Sans is missing: run tools/setup.sh");
        return;
    }
    std::unique_ptr<KvPSTextEffect> echo(CreateTextEffectEcho());
    double cpu = 0;
    for (auto _ : state) {
        const Times t = Render(echo.get(), 10000, 7500);
        state.SetIterationTime(t.wall);
        cpu += t.cpu;
    }
    // The processor time of every thread per render: beside the wall time, it shows how much of
    // a loaded machine's processors the run had.
    state.counters["processCpuSeconds"] = cpu / (double)state.iterations();
    state.SetLabel(std::to_string(KvWorkerCount()) + " threads");
}

}  // namespace

BENCHMARK_CAPTURE(Effect, Plain, CreateTextEffectPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, SoftChrome, CreateTextEffectSoftChrome)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, FinePrintBlendFlat, CreateTextEffectFinePrintBlendFlat)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, OutlineDot, CreateTextEffectOutlineDot)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Echo, CreateTextEffectEcho)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Ransom, CreateTextEffectRansom)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Scribble1, CreateTextEffectScribble1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Outline, CreateTextEffectOutline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Bevelled, CreateTextEffectBevelled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, Neon, CreateTextEffectNeon)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, PipeFilled, CreateTextEffectPipeFilled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, FlaredText, CreateTextEffectFlaredText)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, WoodPanelTextureBevel, CreateTextEffectWoodPanelTextureBevel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Effect, MarbleBevelledGilded, CreateTextEffectMarbleBevelledGilded)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LargeEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Effect, CustomBlendFlatOutlineDuo, CreateTextEffectCustomBlendFlatOutlineDuo)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Every catalogued effect, registered from the catalogue itself.
namespace {

const int kCatalogueRegistered = [] {
    KvStandaloneApp app(true);  // the builds create their fills through a registry
    app.AddLibrary(GetGfxLibraryEntryPoint());
    app.AddLibrary(GetVectorLibraryEntryPoint());
    int n = 0;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i)
        for (const TextEffectCreator* create = TextEffectCategoryTables[i]; *create; ++create) {
            std::unique_ptr<KvPSTextEffect> effect((*create)());
            if (!effect)
                continue;
            const std::string name =
                std::string("Catalogue/") + TextEffectCategoryKeys[i] + "/" + effect->GetDisplayName().GetText();
            benchmark::RegisterBenchmark(name.c_str(), CatalogueEffect, *create, name)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
            ++n;
        }
    // Registered last, so that it runs after every catalogued effect that the filter chose.
    benchmark::RegisterBenchmark("Catalogue/~Summary", CatalogueSummary)->Iterations(1);
    app.Shutdown();
    return n;
}();

}  // namespace
