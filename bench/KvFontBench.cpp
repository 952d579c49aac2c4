// Glyph outlines of a 20-letter headline at 200 pixels to the em, extracted as polygons and
// measured, against FreeType alone loading and walking the same outlines into a null sink; and
// the scan of the machine's font folders against fc-list; and the coverage of glyphs in their own
// box (what the mask cache renders) against FreeType's smooth rasteriser, at sizes from body
// text to headlines.
//   bin/KvFontBench --benchmark_filter=Outline
//   bin/KvFontBench --benchmark_filter=Coverage
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvText/KvDraw.h"
#include "KvText/KvGlyphCoverage.h"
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

// The letters of the alphabet and a few wide glyphs, each at its own sub-pixel offset, moved
// into their own boxes; the same outlines for both sides.
struct BoxedGlyphs {
    struct Glyph {
        FT_Outline outline{};
        long width = 0, height = 0;
    };
    FT_Library lib = nullptr;
    std::vector<Glyph> glyphs;
    std::vector<unsigned char> bits;
    explicit BoxedGlyphs(double pixels)
    {
        FT_Init_FreeType(&lib);
        FT_Face face = nullptr;
        if (FT_New_Face(lib, kFont, 0, &face) != 0)
            return;
        FT_Set_Char_Size(face, 0, (FT_F26Dot6)(pixels * 64), 72, 72);
        int k = 0;
        for (const char* c = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ@&W%"; *c; ++c, ++k) {
            if (FT_Load_Char(face, (FT_ULong)*c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
                continue;
            Glyph g;
            const FT_Outline& src = face->glyph->outline;
            FT_Outline_New(lib, (FT_UInt)src.n_points, src.n_contours, &g.outline);
            FT_Outline_Copy(&src, &g.outline);
            FT_Outline_Translate(&g.outline, (k * 23) % 64, (k * 41) % 64);
            FT_BBox box;
            FT_Outline_Get_CBox(&g.outline, &box);
            const FT_Pos left = box.xMin >> 6, bottom = box.yMin >> 6;
            FT_Outline_Translate(&g.outline, -left * 64, -bottom * 64);
            g.width = (box.xMax >> 6) + 1 - left, g.height = (box.yMax >> 6) + 1 - bottom;
            if (bits.size() < (size_t)(g.width * g.height))
                bits.resize((size_t)(g.width * g.height));
            glyphs.push_back(g);
        }
        FT_Done_Face(face);
    }
    ~BoxedGlyphs()
    {
        for (Glyph& g : glyphs)
            FT_Outline_Done(lib, &g.outline);
        FT_Done_FreeType(lib);
    }
};

void GlyphCoverage(benchmark::State& state, bool ours)
{
    BoxedGlyphs set((double)state.range(0));
    if (set.glyphs.empty()) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    for (auto _ : state)
        for (BoxedGlyphs::Glyph& g : set.glyphs) {
            std::memset(set.bits.data(), 0, (size_t)(g.width * g.height));
            // Ours as the engine takes it: FreeType's for the glyphs the walk leaves to it.
            if (!ours || !KvOutlineCoverage(g.outline, set.bits.data(), g.width, g.height, g.width))
                KvFreeTypeCoverage(set.lib, g.outline, set.bits.data(), g.width, g.height, g.width);
            benchmark::DoNotOptimize(set.bits.data());
        }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)set.glyphs.size());
}
void GlyphCoverageOurs(benchmark::State& state) { GlyphCoverage(state, true); }
void GlyphCoverageFreeType(benchmark::State& state) { GlyphCoverage(state, false); }
BENCHMARK(GlyphCoverageOurs)->Arg(11)->Arg(15)->Arg(30)->Arg(60)->Arg(120)->Arg(250);
BENCHMARK(GlyphCoverageFreeType)->Arg(11)->Arg(15)->Arg(30)->Arg(60)->Arg(120)->Arg(250);

}  // namespace
