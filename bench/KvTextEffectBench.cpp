// A 2000 x 600 headline rendered through the layer manager with a handful of effects of
// different make, each against "Plain Text" in the same run (the counter "xPlain"): one
// stroke, a gradient bevel, strokes with a glow, a relief texture bevel, a gilded marble, a custom-image
// blend, a flare. The goal is every effect within 10 times the plain one.
//   bin/KvTextEffectBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDraw.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/KvPSTextItem.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// The registry, the font engine and the headline, made once for the whole run.
struct Headline {
    Headline() : app(true)
    {
        for (IKvLibraryEntryPoint* (*entry)() : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint,
                                                  GetTextLibraryEntryPoint, GetVectorLibraryEntryPoint})
            app.AddLibrary(entry());
        draw = new KvDraw;
        const LONG setting = 65000;
        draw->InitEngineEx(setting, nullptr);
        SHORT option = 0;
        font.Attach(KvTextFont::CreateFromFile(draw, kFont, &option, false));
        if (font) {
            item = new KvPSTextItem;
            item->SetFont(font);
            item->SetText(u"Lumvero");
        }
    }
    KvStandaloneApp app;
    KvDraw* draw;
    KvInterfacePtr<IKvTextFont> font;
    KvInterfacePtr<KvPSTextItem> item;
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
    man.SetTextItem(Shared().item);
    man.SetPrimaryColour(0x2060D0);
    man.SetSecondaryColour(0x803010);
    man.SetSize(KvRect(0, 0, 2000, 600));
    man.SetEffect(prototype->Clone());
    man.Update();
    benchmark::DoNotOptimize(man.GetSurface().Get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double PlainSeconds()
{
    static const double seconds = [] {
        std::unique_ptr<KvPSTextEffect> plain(CreateTextEffectPlain());
        double best = 1e9;
        for (int i = 0; i < 5; ++i)
            best = std::min(best, RenderSeconds(plain.get()));
        return best;
    }();
    return seconds;
}

void Effect(benchmark::State& state, KvPSTextEffect* (*create)())
{
    if (!Shared().item) {
        state.SkipWithError("Liberation Sans is missing: run tools/setup.sh");
        return;
    }
    std::unique_ptr<KvPSTextEffect> effect(create());
    double total = 0;
    for (auto _ : state) {
        const double s = RenderSeconds(effect.get());
        state.SetIterationTime(s);
        total += s;
    }
    state.counters["xPlain"] = total / double(state.iterations()) / PlainSeconds();
}

}  // namespace

BENCHMARK_CAPTURE(Effect, Plain, CreateTextEffectPlain)->UseManualTime()->Unit(benchmark::kMillisecond);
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
