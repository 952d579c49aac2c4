// Filling a line of real glyph outlines into one shared 8-bit coverage buffer, one glyph at a time
// as a text renderer does: our scan converter beside FreeType's smooth rasteriser and (when built
// with it) cairo, on the same outlines at 12, 24, 96 and 400 px. Every glyph lies wholly inside
// the buffer, each peer flattens curves to the same tolerance, and everything built once per
// size (outlines, polygons, paths, surfaces) is outside the timed loop; each iteration clears the
// buffer and fills every glyph. BM_LumveroLine fills the whole line as one polygon, the way a
// styled text object is painted. BM_Ratios, run last, gives ours over each peer in processor
// time per glyph ("12px_vsFreeType", "12px_vsCairo", ...). BM_SweepCounts fills the same glyphs
// once and reports, per glyph, the edges, rows and bands of the sweep and the active edges a band
// visits (all and counted), to set beside an instruction count of BM_Lumvero.
//
// Compare with interleaved repetitions on a loaded machine:
//   bin/KvScanConvertBench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvLib2/KvVector/tests/KvGlyphOutlines.h"
#include "bench/KvBenchCoverage.h"
#include "bench/KvBenchPeers.h"
#include "bench/KvSweepCounts.h"
#include "KvVector/KvPolygonRenderer.h"

#ifdef KV_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

const char* kText = "Lumvero styled text: Ag&@ 0369";

// Our curve flattening takes n = sqrt(|a| / 0.3) chords for a cubic whose larger second difference
// is a; the chord error of n chords is at most 6|a| / (8 n^2), so 0.225 px.
constexpr double kFlatteningTolerance = 0.225;

KvBenchCoverage BufferFor(const KvTextOutlines& text) { return KvBenchCoverage(text.width, text.height); }

std::unique_ptr<KvTextOutlines> Text(int size)
{
    const char* font = KvFindTestFont();
    if (!font)
        return nullptr;
    auto t = std::make_unique<KvTextOutlines>(font, kText, size, false, KvGlyphPlacement::Inside);
    return t->ok ? std::move(t) : nullptr;
}

// The glyphs with something to fill (the spaces have no contour).
std::vector<size_t> InkedGlyphs(const KvTextOutlines& text)
{
    std::vector<size_t> inked;
    for (size_t i = 0; i < text.GlyphCount(); ++i)
        if (text.Glyph(i).n_contours > 0)
            inked.push_back(i);
    return inked;
}

void Finish(benchmark::State& state, size_t glyphs)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * glyphs));
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

void BM_Lumvero(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    struct Glyph {
        KvInterfacePtr<IKvPolygon> polygon;
        KvRect box;
    };
    std::vector<Glyph> glyphs;
    for (size_t i : InkedGlyphs(*text))
        glyphs.push_back({text->ToPolygon(i, i + 1), text->GlyphBox(i)});
    KvBenchCoverage t = BufferFor(*text);
    KvPolygonRenderer renderer;
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        std::memset(t.pixels.data(), 0, t.pixels.size());
        for (const Glyph& g : glyphs)
            renderer.RenderClipped({.polygon = g.polygon, .clipRects = &g.box, .clipCount = 1, .nonZeroWinding = true},
                                   &KvBenchCoverage::Write, &t);
        benchmark::DoNotOptimize(t.pixels.data());
    }
    KvBenchRecord(std::string("Lumvero/") + std::to_string(state.range(0)), start, state, static_cast<double>(glyphs.size()));
    Finish(state, glyphs.size());
}

void BM_LumveroLine(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    KvInterfacePtr<IKvPolygon> poly = text->ToPolygon();
    const KvRect clip(0, 0, text->width, text->height);
    KvBenchCoverage t = BufferFor(*text);
    KvPolygonRenderer renderer;
    for (auto _ : state) {
        std::memset(t.pixels.data(), 0, t.pixels.size());
        renderer.RenderClipped({.polygon = poly, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                               &KvBenchCoverage::Write, &t);
        benchmark::DoNotOptimize(t.pixels.data());
    }
    Finish(state, InkedGlyphs(*text).size());
}

void BM_FreeType(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    const std::vector<size_t> glyphs = InkedGlyphs(*text);
    std::vector<unsigned char> gray(static_cast<size_t>(text->width) * text->height);
    FT_Bitmap bm{};
    bm.rows = static_cast<unsigned>(text->height);
    bm.width = static_cast<unsigned>(text->width);
    bm.pitch = text->width;  // top row first, as ours
    bm.buffer = gray.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &bm;
    params.flags = FT_RASTER_FLAG_AA;
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        std::memset(gray.data(), 0, gray.size());
        for (size_t i : glyphs)
            FT_Outline_Render(text->Library(), const_cast<FT_Outline*>(&text->Glyph(i)), &params);
        benchmark::DoNotOptimize(gray.data());
    }
    KvBenchRecord(std::string("FreeType/") + std::to_string(state.range(0)), start, state, static_cast<double>(glyphs.size()));
    Finish(state, glyphs.size());
}

#ifdef KV_BENCH_CAIRO
// One glyph's contours as a cairo path, from the same polygon our converter fills.
cairo_path_t* CairoPath(cairo_t* cr, IKvPolygon* poly)
{
    cairo_new_path(cr);
    for (KvContourPosition pos = poly->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> c = poly->GetNext(pos);
        const float *x, *y;
        const BYTE* types;
        DWORD n;
        c->GetArrays(&x, &y, &types, &n);
        cairo_move_to(cr, x[0], y[0]);
        for (DWORD i = 1; i < n; ++i) {
            if (types[i] == KV_PT_CUBIC && i + 1 < n) {
                const DWORD e = i + 2 < n ? i + 2 : 0;
                cairo_curve_to(cr, x[i], y[i], x[i + 1], y[i + 1], x[e], y[e]);
                i += 2;
            } else {
                cairo_line_to(cr, x[i], y[i]);
            }
        }
        cairo_close_path(cr);
    }
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    return path;
}

void BM_Cairo(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, text->width, text->height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, kFlatteningTolerance);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    std::vector<cairo_path_t*> paths;
    for (size_t i : InkedGlyphs(*text))
        paths.push_back(CairoPath(cr, text->ToPolygon(i, i + 1)));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface)) * text->height;
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        cairo_surface_flush(surface);
        std::memset(data, 0, bytes);
        cairo_surface_mark_dirty(surface);
        for (cairo_path_t* path : paths) {
            cairo_append_path(cr, path);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(data);
    }
    KvBenchRecord(std::string("Cairo/") + std::to_string(state.range(0)), start, state, static_cast<double>(paths.size()));
    Finish(state, paths.size());
    for (cairo_path_t* path : paths)
        cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_Cairo)->Arg(12)->Arg(24)->Arg(96)->Arg(400);
#endif

void BM_SweepCounts(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    KvBenchCoverage t = BufferFor(*text);
    KvSweepCounts counts;
    KvCountingPolygonRenderer renderer(counts);
    for (auto _ : state)
        for (size_t i : InkedGlyphs(*text))
            renderer.Render(&KvBenchCoverage::Write, &t, text->ToPolygon(i, i + 1), text->GlyphBox(i), 1);
    counts.Report(state);
}

}  // namespace

BENCHMARK(BM_SweepCounts)->Arg(12)->Arg(24)->Arg(96)->Arg(400)->Iterations(1);
BENCHMARK(BM_Lumvero)->Arg(12)->Arg(24)->Arg(96)->Arg(400);
BENCHMARK(BM_LumveroLine)->Arg(12)->Arg(24)->Arg(96)->Arg(400);
BENCHMARK(BM_FreeType)->Arg(12)->Arg(24)->Arg(96)->Arg(400);

namespace {

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    for (const char* size : {"12", "24", "96", "400"}) {
        KvBenchRatio(state, std::string(size) + "px_vsFreeType", std::string("Lumvero/") + size, std::string("FreeType/") + size);
        KvBenchRatio(state, std::string(size) + "px_vsCairo", std::string("Lumvero/") + size, std::string("Cairo/") + size);
    }
}

}  // namespace

// Registered last: it reads what the others recorded.
BENCHMARK(BM_Ratios)->Iterations(1);
