// A 2000 x 600 headline rendered through the layer manager, each effect against "Plain Text" in
// the same run (the counter "xPlain"), with the pen styles installed beside the programs: ten
// effects of different make (plain, a gradient bevel, chrome, a relief texture, a blend, a
// pen-style outline, a glow, the seven-layer echo, ransom, a scribble) and a few more, then
// every catalogued effect by its place ("Catalogue/<key>/<display name>"). Each timed render is
// paired with a render of Plain Text, and "xPlain" is the effect's total over Plain's. The goal is
// every effect within 10 times the plain one.
//   bin/KvTextEffectBench --benchmark_filter=-Catalogue    (the chosen ones only)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/effects/KvTextEffectCategories.h"
#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/KvPSTextItem.h"
#include "tools/effecthost/KvEffectHeadline.h"
#include "tools/effecthost/KvInstalledStylesHost.h"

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

// One full render of a fresh clone, as choosing the effect in the dialog does.
double RenderSeconds(KvPSTextEffect* prototype)
{
    const auto start = std::chrono::steady_clock::now();
    KvPSLayerMan man;
    man.SetTextItem(Shared().headline.item);
    man.SetPrimaryColour(0x2060D0);
    man.SetSecondaryColour(0x803010);
    man.SetSize(KvRect(0, 0, 2000, 600));
    man.SetEffect(prototype->Clone());
    man.Update();
    benchmark::DoNotOptimize(man.GetSurface().Get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    double total = 0, plainTotal = 0;
    for (auto _ : state) {
        const double s = RenderSeconds(effect.get());
        state.SetIterationTime(s);
        total += s;
        plainTotal += RenderSeconds(plain);  // outside the manual time
    }
    state.counters["xPlain"] = total / plainTotal;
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
            benchmark::RegisterBenchmark(name.c_str(), Effect, *create)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
            ++n;
        }
    app.Shutdown();
    return n;
}();

}  // namespace
