// Stroking the flattened outlines of a 20-letter headline at 200 px: building the stroke polygon,
// and building plus filling it into an 8-bit coverage buffer, for a 1-unit plain pen, an 8-unit
// round-join pen and a dashed pen; beside cairo stroking the same polylines into an A8 surface
// with the same widths, joins and dashes (when built with cairo). The stroke goes into the polygon
// type the drawing engine strokes into, which refills its contours from one draw to the next; the
// counter "allocations" is what one stroke asks of the heap once that polygon has its contours.
// BM_StrokeRatios, run last, gives our stroke + fill over cairo's in processor time per stroke
// ("plain_vsCairo", "round_vsCairo", "dashed_vsCairo"). The "FirstFill" cases stroke and fill with
// a renderer (a cairo context) made afresh each time. BM_StrokeSweepCounts fills each stroke once
// and reports the edges, rows and bands of the sweep and the active edges a band visits.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "KvLib2/KvVector/tests/KvGlyphOutlines.h"
#include "bench/KvBenchCoverage.h"
#include "bench/KvBenchPeers.h"
#include "bench/KvSweepCounts.h"
#include "KvVector/KvPolygonBuffered.h"
#include "KvVector/KvPolygonRenderer.h"
#include "KvVector/KvPolygonWalk.h"
#include "KvVector/KvVectorDrawPen.h"

#ifdef KV_BENCH_CAIRO
#include <cairo.h>
#endif

// Every allocation of the program is counted: the benchmarks read the count around their loops.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long> g_allocations{0};
void* CountedAllocation(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* kText = "Headline styled text";
constexpr int kSize = 200;

struct Headline {
    std::vector<std::vector<float>> xs, ys;  // one closed polyline per contour
    KvInterfacePtr<IKvPolygon> flat;
    int width = 0, height = 0;
};

// The outlines with every cubic flattened, so both strokers get the same straight segments.
std::unique_ptr<Headline> MakeHeadline()
{
    const char* font = KvFindTestFont();
    if (!font)
        return nullptr;
    KvTextOutlines text(font, kText, kSize, false);
    if (!text.ok)
        return nullptr;
    auto h = std::make_unique<Headline>();
    h->width = text.width;
    h->height = text.height;
    h->flat.Attach(new KvPolygon);
    KvForEachContourArrays(text.ToPolygon(), [&](const KvInterfacePtr<IKvContour>&, const float* x, const float* y,
                                                 const BYTE* t, DWORD n) {
        std::vector<float> px{x[0]}, py{y[0]};
        for (DWORD i = 1; i < n; ++i) {
            if (t[i] == KV_PT_CUBIC) {
                float cx[4], cy[4], fx[KV_BEZIER_MAX_POINTS], fy[KV_BEZIER_MAX_POINTS];
                const int m = KvFlattenContourCubic(x, y, i, n, cx, cy, fx, fy);
                px.insert(px.end(), fx + 1, fx + m);
                py.insert(py.end(), fy + 1, fy + m);
                i += 1;
            } else {
                px.push_back(x[i]);
                py.push_back(y[i]);
            }
        }
        float *ox, *oy;
        BYTE* ot;
        h->flat->AddContour(&ox, &oy, &ot, static_cast<DWORD>(px.size()), false, false);
        for (size_t i = 0; i < px.size(); ++i)
            ox[i] = px[i], oy[i] = py[i], ot[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_CLOSED;
        h->xs.push_back(std::move(px));
        h->ys.push_back(std::move(py));
    });
    return h;
}

const Headline* Shared()
{
    static std::unique_ptr<Headline> h = MakeHeadline();
    return h.get();
}

KvVDPStrokeSettings Pen(int kind)
{
    KvVDPStrokeSettings s;
    if (kind == 0) {
        s.width = 1;  // the plain pen: no style, no joins
        return s;
    }
    s.hasStyle = true;
    s.joinKind = 2;
    s.width = kind == 1 ? 8.0f : 4.0f;
    s.styleFlags = kind == 1 ? 1 : 4;
    if (kind == 2)
        s.pattern = {12, -8};
    return s;
}

// What both of our benchmarks start from: the shared headline, the argument's pen, a stroker at
// scale 1 and the drawing engine's kind of path for the stroke, stroked once so that it holds its
// contours; the benchmark is skipped without a font.
struct Stroking {
    const Headline* h = Shared();
    const KvVDPStrokeSettings pen;
    KvVectorDrawPen stroker;
    KvInterfacePtr<IKvPolygon> out;

    explicit Stroking(benchmark::State& state) : pen(Pen(static_cast<int>(state.range(0))))
    {
        if (!h)
            state.SkipWithError("no font");
        stroker.SetScale(1.0f);
        out.Attach(new KvPolygonBuffered);
        if (h)
            stroker.Stroke(out, h->flat, pen);
    }
};

// Heap allocations per iteration of the loop that ran between the two counts.
void ReportAllocations(benchmark::State& state, long before)
{
    const long n = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocations"] = state.iterations() ? static_cast<double>(n) / state.iterations() : 0.0;
}

void BM_LumveroStrokeBuild(benchmark::State& state)
{
    Stroking s(state);
    if (!s.h)
        return;
    const long before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        s.out->RemoveAll();
        s.stroker.Stroke(s.out, s.h->flat, s.pen);
        benchmark::DoNotOptimize(s.out->GetContourCount());
    }
    ReportAllocations(state, before);
    state.counters["contours"] = s.out->GetContourCount();
}

void BM_LumveroStrokeFill(benchmark::State& state)
{
    Stroking s(state);
    if (!s.h)
        return;
    const KvRect clip(0, 0, s.h->width, s.h->height);
    KvBenchCoverage c(s.h->width, s.h->height);
    KvPolygonRenderer renderer;
    const long before = g_allocations.load(std::memory_order_relaxed);
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        std::memset(c.pixels.data(), 0, c.pixels.size());
        s.out->RemoveAll();
        s.stroker.Stroke(s.out, s.h->flat, s.pen);
        renderer.RenderClipped({.polygon = s.out, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                               &KvBenchCoverage::Write, &c);
        benchmark::DoNotOptimize(c.pixels.data());
    }
    KvBenchRecord(std::string("Lumvero/") + std::to_string(state.range(0)), start, state, 1.0);
    ReportAllocations(state, before);
}

// The first drawing of each stroke: a renderer made afresh for every stroke, so that nothing it
// worked out for a drawing before (the estimate of the sweep's work among it) is met again.
void BM_LumveroStrokeFirstFill(benchmark::State& state)
{
    Stroking s(state);
    if (!s.h)
        return;
    const KvRect clip(0, 0, s.h->width, s.h->height);
    KvBenchCoverage c(s.h->width, s.h->height);
    for (auto _ : state) {
        std::memset(c.pixels.data(), 0, c.pixels.size());
        s.out->RemoveAll();
        s.stroker.Stroke(s.out, s.h->flat, s.pen);
        KvPolygonRenderer renderer;
        renderer.RenderClipped({.polygon = s.out, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                               &KvBenchCoverage::Write, &c);
        benchmark::DoNotOptimize(c.pixels.data());
    }
}

void BM_StrokeSweepCounts(benchmark::State& state)
{
    Stroking s(state);
    if (!s.h)
        return;
    const KvRect clip(0, 0, s.h->width, s.h->height);
    KvBenchCoverage c(s.h->width, s.h->height);
    KvSweepCounts counts;
    KvCountingPolygonRenderer renderer(counts);
    for (auto _ : state)
        renderer.Render(&KvBenchCoverage::Write, &c, s.out, clip, 1);
    counts.Report(state);
}

#ifdef KV_BENCH_CAIRO
// The pen (width, join, dashes) of stroke `kind` and the headline's outline as cairo's path.
void SetCairoStroke(cairo_t* cr, const KvVDPStrokeSettings& pen, int64_t kind, const Headline& h)
{
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_join(cr, kind == 0 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND);
    if (!pen.pattern.empty()) {
        const double dashes[2] = {pen.pattern[0], -pen.pattern[1]};
        cairo_set_dash(cr, dashes, 2, 0);
    }
    for (size_t k = 0; k < h.xs.size(); ++k) {
        cairo_move_to(cr, h.xs[k][0], h.ys[k][0]);
        for (size_t i = 1; i < h.xs[k].size(); ++i)
            cairo_line_to(cr, h.xs[k][i], h.ys[k][i]);
        cairo_close_path(cr);
    }
}

void BM_CairoStrokeFill(benchmark::State& state)
{
    const Headline* h = Shared();
    if (!h) {
        state.SkipWithError("no font");
        return;
    }
    const KvVDPStrokeSettings pen = Pen(static_cast<int>(state.range(0)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, h->width, h->height);
    cairo_t* cr = cairo_create(surface);
    SetCairoStroke(cr, pen, state.range(0), *h);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(surface)) * h->height;
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        cairo_surface_flush(surface);
        std::memset(data, 0, bytes);
        cairo_surface_mark_dirty(surface);
        cairo_append_path(cr, path);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(data);
    }
    KvBenchRecord(std::string("Cairo/") + std::to_string(state.range(0)), start, state, 1.0);
    cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStrokeFill)->Arg(0)->Arg(1)->Arg(2);

// Cairo's first drawing of each stroke: a context and surface made afresh for every stroke.
void BM_CairoStrokeFirstFill(benchmark::State& state)
{
    const Headline* h = Shared();
    if (!h) {
        state.SkipWithError("no font");
        return;
    }
    const KvVDPStrokeSettings pen = Pen(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, h->width, h->height);
        cairo_t* cr = cairo_create(surface);
        SetCairoStroke(cr, pen, state.range(0), *h);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_CairoStrokeFirstFill)->Arg(0)->Arg(1)->Arg(2);
#endif

}  // namespace

// Argument: 0 the 1-unit plain pen, 1 the 8-unit round-join pen, 2 the dashed pen.
BENCHMARK(BM_LumveroStrokeBuild)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_LumveroStrokeFill)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_LumveroStrokeFirstFill)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_StrokeSweepCounts)->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

namespace {

void BM_StrokeRatios(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const char* const pens[] = {"plain", "round", "dashed"};
    for (int k = 0; k < 3; ++k)
        KvBenchRatio(state, std::string(pens[k]) + "_vsCairo", "Lumvero/" + std::to_string(k), "Cairo/" + std::to_string(k));
}

}  // namespace

// Registered last: it reads what the others recorded.
BENCHMARK(BM_StrokeRatios)->Iterations(1);
