// Filling a line of real glyph outlines into an 8-bit coverage buffer: our scan converter beside
// FreeType's rasteriser and (when built with it) cairo, on the same outlines at 24, 96 and 400 px.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "KvLib2/KvVector/tests/KvGlyphOutlines.h"
#include "KvVector/KvPolygonRenderer.h"

#ifdef KV_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

const char* kText = "Lumvero styled text: Ag&@ 0369";

struct Target {
    std::vector<unsigned char> pixels;
    int width = 0;
};

// The span consumer of a coverage buffer: interiors copied as 255, edges from the coverage row.
void WriteCoverage(void* context, KvGfxScanLine* line)
{
    Target* t = static_cast<Target*>(context);
    unsigned char* row = t->pixels.data() + static_cast<size_t>(line->y) * t->width;
    for (LONG i = 0; i < line->spanCount; ++i) {
        const KvGfxSpan& s = line->spans[i];
        if (s.x1 <= s.x0)
            continue;
        if (s.kind == KV_SPAN_FULL)
            std::memset(row + s.x0, 255, static_cast<size_t>(s.x1 - s.x0));
        else if (s.kind == KV_SPAN_COVERAGE)
            std::memcpy(row + s.x0, line->coverage + s.x0, static_cast<size_t>(s.x1 - s.x0));
    }
}

std::unique_ptr<KvTextOutlines> Text(int size)
{
    const char* font = KvFindTestFont();
    if (!font)
        return nullptr;
    auto t = std::make_unique<KvTextOutlines>(font, kText, size, false);
    return t->ok ? std::move(t) : nullptr;
}

void BM_Lumvero(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    KvInterfacePtr<IKvPolygon> poly = text->ToPolygon();
    const KvRect clip(0, 0, text->width, text->height);
    Target t;
    t.width = text->width;
    t.pixels.resize(static_cast<size_t>(text->width) * text->height);
    KvPolygonRenderer renderer;
    for (auto _ : state) {
        std::memset(t.pixels.data(), 0, t.pixels.size());
        renderer.RenderClipped(&WriteCoverage, &t, poly, nullptr, &clip, 1, 1, 0);
        benchmark::DoNotOptimize(t.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FreeType(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    std::vector<unsigned char> gray;
    for (auto _ : state) {
        text->RenderFreeType(gray);  // clears the buffer, then FT_Outline_Get_Bitmap
        benchmark::DoNotOptimize(gray.data());
    }
    state.SetItemsProcessed(state.iterations());
}

#ifdef KV_BENCH_CAIRO
void BM_Cairo(benchmark::State& state)
{
    auto text = Text(static_cast<int>(state.range(0)));
    if (!text) {
        state.SkipWithError("no font");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, text->width, text->height);
    cairo_t* cr = cairo_create(surface);
    // The same contours as the polygon, as one cairo path built once.
    KvInterfacePtr<IKvPolygon> poly = text->ToPolygon();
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
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface)) * text->height;
    for (auto _ : state) {
        cairo_surface_flush(surface);
        std::memset(data, 0, bytes);
        cairo_surface_mark_dirty(surface);
        cairo_append_path(cr, path);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations());
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_Cairo)->Arg(24)->Arg(96)->Arg(400);
#endif

}  // namespace

BENCHMARK(BM_Lumvero)->Arg(24)->Arg(96)->Arg(400);
BENCHMARK(BM_FreeType)->Arg(24)->Arg(96)->Arg(400);
