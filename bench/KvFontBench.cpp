// Glyph outlines of a 20-letter headline at 200 pixels to the em, extracted as polygons and
// measured, against FreeType alone loading and walking the same outlines into a null sink; and
// the scan of the machine's font folders against fc-list.
//   bin/KvFontBench --benchmark_filter=Outline
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "KvApp/KvStandaloneApp.h"
#include "KvText/KvDraw.h"
#include "KvText/KvTextFontMan.h"
#include "KvText/KvTextLibrary.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char16_t kHeadline[] = u"Lumvero Styled Texts";  // 20 letters
const double kPixels = 200;

// fresh: every pass converts again, as for a type the adapter has not drawn with before.
void Outlines(benchmark::State& state, bool fresh)
{
    KvDraw* draw = new KvDraw;
    const LONG setting = 65000;
    draw->InitEngineEx(setting, nullptr);
    const SHORT value = -3, option = 0;
    SHORT font = draw->AddFont(value, kFont, option);
    if (font < 0) {
        state.SkipWithError("no DejaVu Sans");
        draw->Release();
        return;
    }
    // The headline's type: scale (1, -1) at the size.
    const double s = kPixels / 2048, m[4] = {s, 0, 0, -s};
    const SHORT typeValue = 0;
    SHORT type = draw->SetTypeTransform(font, typeValue, m, true);
    draw->SelectType(type);
    size_t points = 0;
    for (auto _ : state) {
        for (const char16_t* c = kHeadline; *c; ++c) {
            KvInterfacePtr<IKvPolygon> p;
            p.Attach(new KvPolygon);
            draw->GetGlyphOutline((SHORT)*c, p);
            points += p->GetPointCount();
        }
        KvRect box;
        const BYTE flag = 0;
        const LONG extra = 0;
        benchmark::DoNotOptimize(draw->MeasureTextW(flag, extra, type, kHeadline, box));
        if (fresh) {
            state.PauseTiming();
            draw->RemoveType(type);
            type = draw->SetTypeTransform(font, typeValue, m, true);
            draw->SelectType(type);
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(points);
    draw->Release();
}
void OutlinesThroughKvDraw(benchmark::State& state) { Outlines(state, false); }
void OutlinesThroughKvDrawFreshType(benchmark::State& state) { Outlines(state, true); }
BENCHMARK(OutlinesThroughKvDraw);
BENCHMARK(OutlinesThroughKvDrawFreshType);

int NullMove(const FT_Vector*, void*) { return 0; }
int NullLine(const FT_Vector*, void*) { return 0; }
int NullConic(const FT_Vector*, const FT_Vector*, void*) { return 0; }
int NullCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 0; }

void OutlinesThroughFreeTypeAlone(benchmark::State& state)
{
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, kFont, 0, &face) != 0) {
        state.SkipWithError("no DejaVu Sans");
        FT_Done_FreeType(lib);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)kPixels);
    const FT_Outline_Funcs sink = {NullMove, NullLine, NullConic, NullCubic, 0, 0};
    FT_Pos advance = 0;
    for (auto _ : state) {
        for (const char16_t* c = kHeadline; *c; ++c) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, *c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Outline_Decompose(&face->glyph->outline, &sink, nullptr);
            advance += face->glyph->advance.x;
        }
    }
    benchmark::DoNotOptimize(advance);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(OutlinesThroughFreeTypeAlone);

// One start-up's scan: a new engine and font manager file every font of the system's folders.
// The first start reads every file; a later one finds the names in the cache file.
void Scan(benchmark::State& state, bool cached)
{
    const std::string cache = "/tmp/kvfontbench-names-" + std::to_string(getpid());
    setenv("KV_FONT_NAME_CACHE", cache.c_str(), 1);
    KvStandaloneApp app(true);
    IKvLibraryEntryPoint* text = GetTextLibraryEntryPoint();
    app.AddLibrary(text);
    LONG files = 0;
    auto once = [&] {
        KvDraw* draw = new KvDraw;
        const LONG setting = 65000;
        draw->InitEngineEx(setting, nullptr);
        IKvUnknown* made = KvTextFontMan::Create(
            reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw))));
        KvInterfacePtr<IKvTextFontMan> man;
        made->QueryInterface(IID_IKvTextFontMan, &man);
        made->Release();
        files = man->AddSystemFontFolder();
        man.Release();
        draw->Release();
    };
    if (cached)
        once();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            unlink(cache.c_str());
            state.ResumeTiming();
        }
        once();
    }
    state.counters["fonts"] = (double)files;
    app.Shutdown();
    unlink(cache.c_str());
}
void FontFolderScanFirstStart(benchmark::State& state) { Scan(state, false); }
void FontFolderScanSecondStart(benchmark::State& state) { Scan(state, true); }
BENCHMARK(FontFolderScanFirstStart)->Unit(benchmark::kMillisecond);
BENCHMARK(FontFolderScanSecondStart)->Unit(benchmark::kMillisecond);

void FcList(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system("fc-list > /dev/null 2>&1"));
}
BENCHMARK(FcList)->Unit(benchmark::kMillisecond);

}  // namespace
