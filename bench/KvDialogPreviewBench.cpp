// The dialog's preview after a change, as the user waits for it once the headline's pause is
// over: the setter (the layers rendered again at the pane's size) and the pane's picture composed
// again. A headline change in Plain Text, and an effect change to the catalogue's median effect
// (the effect whose change takes the median time of all 390, measured once at the start).
//   bin/KvDialogPreviewBench
#include <benchmark/benchmark.h>

#include "platform/ui/KvUiDisplay.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "plugin/app/KvPSTextPreview.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "KvText/KvTextFontChoice.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The application object with a pane of the dialog's preview size (197 x 164 dialog units).
struct Session {
    KvPSTextPlugin app;
    CWnd parent;
    CWnd pane;
    KvPSTextPreview preview{&app};

    Session()
    {
        static char registry[] = "/tmp/kvdialogbench-XXXXXX";
        if (mkdtemp(registry))
            setenv("KV_REGISTRY_DIR", registry, 1);
        KvUiOpenHeadless(800, 600);
        app.InitInstance();
        parent.CreateEx(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 280, nullptr, nullptr);
        pane.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 296, 246, parent.m_hWnd, nullptr);
        preview.SubclassWindow(pane.Detach());
        preview.Render();
        KvTextFontChoice font = KvChooseTextFont(app.GetFontManager().Get(), "DejaVu Sans", 4);
        app.SetFont(font.font);
        app.SetText("Your Text Here");
    }
    KvPSTextEffect* Find(const char* key, const char* name)
    {
        for (KvPosition pos = app.GetFirstEffect(key); pos;)
            if (KvPSTextEffect* e = app.GetNextEffect(pos, key); e && strcmp(e->GetDisplayName(), name) == 0)
                return e;
        return nullptr;
    }
};

Session& Shared()
{
    static Session* session = new Session;
    return *session;
}

void HeadlineChangeInPlainText(benchmark::State& state)
{
    Session& s = Shared();
    s.app.SetEffect(s.Find("Flat", "Plain Text")->Clone());
    int n = 0;
    for (auto _ : state) {
        s.app.SetText((n++ & 1) ? "Summer Sale" : "Winter Sale");
        s.preview.Render();
    }
}
BENCHMARK(HeadlineChangeInPlainText)->Unit(benchmark::kMillisecond);

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void EffectChangeToTheMedianEffect(benchmark::State& state)
{
    Session& s = Shared();
    static KvPSTextEffect* median = [&] {
        std::vector<std::pair<double, KvPSTextEffect*>> times;
        for (int c = 0; c < KvPSTextEffectCategoryCount; ++c)
            for (KvPosition pos = s.app.GetFirstEffect(TextEffectCategoryKeys[c]); pos;) {
                KvPSTextEffect* e = s.app.GetNextEffect(pos, TextEffectCategoryKeys[c]);
                if (!e)
                    break;
                const auto start = std::chrono::steady_clock::now();
                s.app.SetEffect(e->Clone());
                s.preview.Render();
                times.push_back({Milliseconds(start), e});
            }
        std::sort(times.begin(), times.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return times[times.size() / 2].second;
    }();
    KvPSTextEffect* plain = s.Find("Flat", "Plain Text");
    for (auto _ : state) {
        state.PauseTiming();
        s.app.SetEffect(plain->Clone());
        state.ResumeTiming();
        s.app.SetEffect(median->Clone());
        s.preview.Render();
    }
    state.SetLabel((const char*)median->GetDisplayName());
}
BENCHMARK(EffectChangeToTheMedianEffect)->Unit(benchmark::kMillisecond);

}  // namespace
