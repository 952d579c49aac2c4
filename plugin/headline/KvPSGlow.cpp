#include "KvPSGlow.h"

#include "KvPSLayerDescriptor.h"
#include "KvPSWorkEnd.h"

#include "KvUtil2/KvWorkers.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <emmintrin.h>
#include <exception>
#include <system_error>
#include <mutex>
#include <new>
#include <utility>

namespace {

// One row of the disc at vertical distance j: weight 255 out to `plateau` pixels either side,
// then the anti-aliased weights of the columns beyond it, until they reach 0.
struct KvPSDiscRow {
    int plateau = 0;
    std::vector<std::pair<int, BYTE>> edge;  // (|dx|, weight), weight 1..254
};

// The rows of the disc from its mask in the circle array, whose row R - j, column R - i holds
// the weight at (|dx|, |dy|) = (i, j).
std::vector<KvPSDiscRow> KvPSDiscRows(const BYTE* mask, int radius)
{
    std::vector<KvPSDiscRow> rows((size_t)radius + 1);
    for (int j = 1; j <= radius; ++j) {
        const BYTE* m = mask + (size_t)(radius - j) * (size_t)radius;
        auto weight = [&](int i) { return m[radius - i]; };
        KvPSDiscRow& row = rows[(size_t)j];
        int i = 1;
        while (i <= radius && weight(i) == 255)
            ++i;
        row.plateau = i - 1;
        for (; i <= radius; ++i)
            if (weight(i) != 0)
                row.edge.emplace_back(i, weight(i));
    }
    return rows;
}

// The byte loops below are written plainly for the compiler to vectorise, but for those whose
// products it leaves byte by byte, which take sixteen bytes a step.
inline void KvPSRaiseRow(BYTE* __restrict d, const BYTE* __restrict c, LONG n)
{
    for (LONG x = 0; x < n; ++x)
        d[x] = std::max(d[x], c[x]);
}

// c[x] = max(c[x], (max(left[x], right[x]) x k) >> 8), sixteen bytes a step: an anti-aliased
// column pair of the disc, k of 1 to 254.
inline void KvPSRaiseByEdge(BYTE* __restrict c, const BYTE* __restrict left, const BYTE* __restrict right, LONG n,
                            int k)
{
    const __m128i zero = _mm_setzero_si128(), weight = _mm_set1_epi16((short)k);
    LONG x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i m = _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(left + x)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + x)));
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(m, zero), weight), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(m, zero), weight), 8);
        __m128i* out = reinterpret_cast<__m128i*>(c + x);
        _mm_storeu_si128(out, _mm_max_epu8(_mm_loadu_si128(out), _mm_packus_epi16(low, high)));
    }
    for (; x < n; ++x)
        c[x] = std::max(c[x], (BYTE)((std::max(left[x], right[x]) * k) >> 8));
}

// v[x] = a[x] scaled by q / 256 (q of 255 keeps it), sixteen bytes a step. Where the row's
// values start and end is KvPSRowExtent's, worked out once for every piece that reads the row.
inline void KvPSScaledRow(BYTE* __restrict v, const BYTE* __restrict a, LONG width, int q)
{
    const __m128i zero = _mm_setzero_si128(), scale = _mm_set1_epi16((short)q);
    LONG x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        if (q != 255)
            b = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), scale), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), scale), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), b);
    }
    for (; x < width; ++x)
        v[x] = q == 255 ? a[x] : (BYTE)((a[x] * q) >> 8);
}

// The one block kept between layers.
struct KvPSKeptScratch {
    std::mutex lock;
    BYTE* bytes = nullptr;
    size_t size = 0;
    ~KvPSKeptScratch() { delete[] bytes; }
};
constexpr size_t kKeepScratchAtMost = size_t(64) << 20;
// Kept even after the picture, when no larger: see FreeKept.
constexpr size_t kKeepScratchIdle = size_t(16) << 20;

KvPSKeptScratch& KeptScratch()
{
    struct Tag;
    return KvModuleSingleton<KvPSKeptScratch, Tag>();
}

}  // namespace

KvPSGlowScratch::KvPSGlowScratch(size_t bytes) : m_size(bytes ? bytes : 1)
{
    KvPSKeptScratch& kept = KeptScratch();
    BYTE* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.bytes && kept.size >= m_size && kept.size <= 2 * m_size) {
            m_bytes = std::exchange(kept.bytes, nullptr);
            m_size = kept.size;
        } else {
            // A block too small or far too large is no use to this layer.
            old = std::exchange(kept.bytes, nullptr);
        }
    }
    delete[] old;
    if (!m_bytes)
        m_bytes = new BYTE[m_size];
}

void KvPSGlowScratch::FreeKept()
{
    KvPSKeptScratch& kept = KeptScratch();
    BYTE* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        // A small plane stays for the next picture, which is likely to need the same.
        if (kept.size > kKeepScratchIdle) {
            old = std::exchange(kept.bytes, nullptr);
            kept.size = 0;
        }
    }
    delete[] old;
}

KvPSGlowScratch::~KvPSGlowScratch()
{
    if (m_size <= kKeepScratchAtMost) {
        KvPSKeptScratch& kept = KeptScratch();
        std::lock_guard<std::mutex> guard(kept.lock);
        if (!kept.bytes) {
            kept.bytes = std::exchange(m_bytes, nullptr);
            kept.size = m_size;
        }
    }
    delete[] m_bytes;
}

namespace {

// The first and last x of the row whose value a x q >> 8 (a itself for q of 255) is not 0, width
// and -1 when there is none, sixteen bytes a step.
inline void KvPSRowExtent(const BYTE* __restrict a, LONG width, int q, LONG& lo, LONG& hi)
{
    lo = width;
    hi = -1;
    if (q <= 0)
        return;
    // a x q >> 8 is 0 exactly below the threshold.
    const int least = q == 255 ? 1 : (255 + q) / q;
    if (least > 255)
        return;
    const __m128i floor = _mm_set1_epi8((char)(BYTE)least);
    LONG x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const unsigned set = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, floor), b));
        if (set != 0) {
            if (lo == width)
                lo = x + (LONG)__builtin_ctz(set);
            hi = x + 31 - (LONG)__builtin_clz(set);
        }
    }
    for (; x < width; ++x)
        if (a[x] >= least) {
            lo = std::min(lo, x);
            hi = x;
        }
}

// 256 counts as 255; out-of-range strengths are held to the byte range.
int KvPSSpreadScale(int strength)
{
    return std::clamp(strength, 0, 256) >= 255 ? 255 : std::clamp(strength, 0, 255);
}

// A piece of the spread: the destination rows [top, bottom) and columns [left, right) it writes,
// and the estimate of its cost it was cut by.
struct KvPSSpreadTile {
    LONG top, bottom, left, right;
    double cost;
};

// Cuts [0, count) into pieces of about `share` of the cost each (cost[i] for item i), none
// narrower than `least` items unless it is the whole range; boundaries after the first piece fall
// on multiples of `step`. Returns the boundaries, 0 first and count last.
std::vector<LONG> KvPSCutByCost(const std::vector<double>& cost, double share, LONG least, LONG step)
{
    const LONG count = (LONG)cost.size();
    std::vector<LONG> cuts{0};
    double sum = 0.0;
    for (LONG i = 0; i < count; ++i) {
        sum += cost[(size_t)i];
        const LONG at = i + 1;
        if (sum >= share && at - cuts.back() >= least && count - at >= least && at % step == 0) {
            cuts.push_back(at);
            sum = 0.0;
        }
    }
    cuts.push_back(count);
    return cuts;
}

// Each source row's first and last pixel (x - scan.left, -1 for hi when there is none; only the
// rows that reach the destination rows are looked at), the destination rows [top, bottom) that
// are spread into, and the pieces of the work with their costs, the largest first.
struct KvPSSpreadPlan {
    KvRect scan;
    LONG top = 0, bottom = 0;
    std::vector<LONG> rowLo, rowHi;
    std::vector<KvPSSpreadTile> tiles;
};

// The destination rows of the area that are written: all of them, or those of rows within it.
void KvPSSpreadRows(const KvRect& area, const KvRect* rows, LONG& top, LONG& bottom)
{
    top = area.top;
    bottom = area.bottom;
    if (rows) {
        top = std::max(top, rows->top);
        bottom = std::max(top, std::min(bottom, rows->bottom));
    }
}

// False when nothing is spread (radius below 1, no room for it in the area, or no rows to write).
bool KvPSPlanSpread(const KvBlurPlane& source, const KvRect& area, const KvRect* rows, int radius, int q, long pieces,
                    KvPSSpreadPlan& plan)
{
    const KvRect scan(area.left + radius, area.top + radius, area.right - radius, area.bottom - radius);
    if (radius < 1 || scan.right <= scan.left || scan.bottom <= scan.top)
        return false;
    KvPSSpreadRows(area, rows, plan.top, plan.bottom);
    if (plan.bottom <= plan.top)
        return false;
    plan.scan = scan;
    const LONG R = radius;
    const LONG width = scan.Width(), height = scan.Height();
    const LONG areaWidth = area.Width();
    // The destination rows, and the source rows within R of them, in rows from their tops.
    const LONG first = plan.top, rowCount = plan.bottom - plan.top;
    const LONG sourceFrom = std::clamp<LONG>(first - R - scan.top, 0, height);
    const LONG sourceTo = std::clamp<LONG>(plan.bottom + R - scan.top, sourceFrom, height);
    std::vector<LONG>& rowLo = plan.rowLo;
    std::vector<LONG>& rowHi = plan.rowHi;
    std::vector<KvPSSpreadTile>& tiles = plan.tiles;
    rowLo.assign((size_t)height, 0);
    rowHi.assign((size_t)height, -1);
    KvForEachBand(sourceFrom, sourceTo, std::max<long>(16, 65536 / std::max<LONG>(1, width)), [&](long from, long to) {
        for (LONG i = (LONG)from; i < (LONG)to; ++i)
            KvPSRowExtent(source.At(scan.left, scan.top + i), width, q, rowLo[(size_t)i], rowHi[(size_t)i]);
    });

    // A destination row costs its clearing and the reach of each source row within R of it.
    pieces = std::max(1L, pieces);
    if (pieces == 1) {
        tiles.push_back({plan.top, plan.bottom, area.left, area.right, 0.0});
        return true;
    }
    const double clearCost = (double)areaWidth / 32.0;
    // Prefix sums of the reach by source row, from sourceFrom.
    std::vector<double> reachSums((size_t)(sourceTo - sourceFrom) + 1, 0.0);
    for (LONG i = sourceFrom; i < sourceTo; ++i)
        reachSums[(size_t)(i - sourceFrom) + 1] =
            reachSums[(size_t)(i - sourceFrom)] +
            (rowHi[(size_t)i] < 0 ? 0.0 : (double)(rowHi[(size_t)i] - rowLo[(size_t)i] + 1 + 2 * R));
    std::vector<double> rowCost((size_t)rowCount);
    double total = 0.0;
    for (LONG k = 0; k < rowCount; ++k) {
        const LONG i = first + k - scan.top;  // the source row level with it
        const LONG from = std::clamp<LONG>(i - R, sourceFrom, sourceTo);
        const LONG to = std::clamp<LONG>(i + R + 1, from, sourceTo);
        rowCost[(size_t)k] = clearCost + reachSums[(size_t)(to - sourceFrom)] - reachSums[(size_t)(from - sourceFrom)];
        total += rowCost[(size_t)k];
    }
    const double share = total / (double)pieces;
    const std::vector<LONG> bands = KvPSCutByCost(rowCost, share, std::max<LONG>(16, 8 * R), 1);
    for (size_t b = 0; b + 1 < bands.size(); ++b) {
        const LONG top = first + bands[b], bottom = first + bands[b + 1];  // in destination rows
        double bandCost = 0.0;
        for (LONG k = bands[b]; k < bands[b + 1]; ++k)
            bandCost += rowCost[(size_t)k];
        const long strips = std::max(1L, std::lround(bandCost / share));
        if (strips == 1) {
            tiles.push_back({top, bottom, area.left, area.right, bandCost});
            continue;
        }
        // A column costs its clearing and, for each source row reaching it, the band's rows
        // within R of that row.
        std::vector<double> columnCost((size_t)areaWidth + 1, (double)(bottom - top) / 32.0);
        std::vector<double> change((size_t)areaWidth + 1, 0.0);
        for (LONG i = std::max<LONG>(0, top - R - scan.top); i < std::min<LONG>(height, bottom + R - scan.top); ++i) {
            if (rowHi[(size_t)i] < 0)
                continue;
            const LONG y = scan.top + i;
            const LONG reached = std::min(bottom, y + R + 1) - std::max(top, y - R);
            if (reached <= 0)
                continue;
            // The row reaches area columns lo .. hi + 2R.
            change[(size_t)rowLo[(size_t)i]] += (double)reached;
            change[(size_t)(rowHi[(size_t)i] + 2 * R + 1)] -= (double)reached;
        }
        double level = 0.0;
        for (LONG x = 0; x < areaWidth; ++x) {
            level += change[(size_t)x];
            columnCost[(size_t)x] += level;
        }
        columnCost.pop_back();
        const std::vector<LONG> columns =
            KvPSCutByCost(columnCost, bandCost / (double)strips, std::max<LONG>(256, 4 * R), 16);
        for (size_t c = 0; c + 1 < columns.size(); ++c) {
            double cost = 0.0;
            for (LONG x = columns[c]; x < columns[c + 1]; ++x)
                cost += columnCost[(size_t)x];
            tiles.push_back({top, bottom, area.left + columns[c], area.left + columns[c + 1], cost});
        }
    }
    // The largest first, so that the last to be taken are small.
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const KvPSSpreadTile& a, const KvPSSpreadTile& b) { return a.cost > b.cost; });
    return true;
}

}  // namespace

std::vector<KvRect> KvPSSpreadPieces(const KvBlurPlane& source, const KvRect& area, int radius, int strength,
                                     long pieces, const KvRect* rows)
{
    KvPSSpreadPlan plan;
    std::vector<KvRect> rects;
    if (KvPSPlanSpread(source, area, rows, radius, KvPSSpreadScale(strength), pieces, plan))
        for (const KvPSSpreadTile& t : plan.tiles)
            rects.emplace_back(t.left, t.top, t.right, t.bottom);
    return rects;
}

// The spread is the largest disc-weighted value each pixel receives from any source pixel, so
// it is built one source row at a time: for each vertical distance j, the row's contribution is
// the source itself on the column, the maximum over the disc's full-weight plateau (weight 255
// takes v to v - 1), and the few anti-aliased columns beyond it; that contribution raises the
// rows j above and below. This gives the pixels that stamping every run's disc gives, at a cost
// that grows with the radius rather than with its square.
//
// The cost lies where the letters are: a source row with pixels costs about its reach (its
// extent and R either side) for each destination row within R of it, and rows without any cost
// nothing. The work is cut by that estimate, into bands of rows of at least 8R (each reads R
// rows beyond either edge and works out again the contributions of the rows it shares, which a
// band much shorter would pay for again and again) and those into strips of columns of at least
// 4R and 256 (a strip pays for widening its windows up to R columns beyond either edge, and a
// narrow one for its loops' set-up), a few pieces for each worker. Every piece takes every
// source row that reaches it and writes only its own pixels, and the largest value a pixel
// receives does not depend on how the pixels are shared out: the bytes are the same for every
// cut.
void KvPSSpreadAlpha(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& area, int radius,
                     int strength, bool clearFirst, const KvRect* rows)
{
    // Cut only where some worker may help: the cut costs a little more work in all.
    const long workers = KvWorkerCount();
    const bool helped = workers > 1 && KvSpareWorkers() > 0;
    KvPSSpreadAlphaInPieces(source, destination, area, radius, strength, clearFirst, helped ? 3 * workers : 1,
                            rows);
}

void KvPSSpreadAlphaInPieces(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& area, int radius,
                             int strength, bool clearFirst, long pieces, const KvRect* rows)
{
    const auto clear = [&](LONG top, LONG bottom, LONG left, LONG right) {
        if (clearFirst && right > left)
            for (LONG y = top; y < bottom; ++y)
                std::fill_n(destination.At(left, y), (size_t)(right - left), BYTE(0));
    };
    const int q = KvPSSpreadScale(strength);
    KvPSSpreadPlan plan;
    if (!KvPSPlanSpread(source, area, rows, radius, q, pieces, plan)) {
        LONG top = 0, bottom = 0;
        KvPSSpreadRows(area, rows, top, bottom);
        clear(top, bottom, area.left, area.right);
        return;
    }
    const KvRect& scan = plan.scan;
    const std::vector<LONG>& rowLo = plan.rowLo;
    const std::vector<LONG>& rowHi = plan.rowHi;
    const std::vector<KvPSSpreadTile>& tiles = plan.tiles;
    const std::vector<KvPSDiscRow> disc = KvPSDiscRows(KvPSLayerDescriptor::KvCircleArray.GetMask(radius), radius);
    const LONG R = radius;
    const LONG width = scan.Width();

    // A source row sits in a buffer padded by 2R zeros on both sides, so that every read of a
    // window or an edge column stays inside it; the window maxima are kept likewise padded.
    const LONG pad = 2 * R;
    const size_t padded = (size_t)(width + 2 * pad);
    KvForEachPiece((long)tiles.size(), [&](long index) {
        const KvPSSpreadTile& tile = tiles[(size_t)index];
        const LONG top = tile.top, bottom = tile.bottom;
        // The piece's own pixels, first touched here rather than on the calling thread.
        clear(top, bottom, tile.left, tile.right);
        // The columns the piece writes, in x - scan.left.
        const LONG tileFrom = tile.left - scan.left, tileTo = tile.right - scan.left;
        std::vector<BYTE> row(padded, 0), windows[2] = {std::vector<BYTE>(padded, 0), std::vector<BYTE>(padded, 0)},
                                          contribution(padded, 0);
        BYTE* v = row.data() + pad;  // v[x - scan.left]
        const auto inBand = [&](LONG y) { return y >= top && y < bottom; };
        for (LONG y = std::max(scan.top, top - R); y < std::min(scan.bottom, bottom + R); ++y) {
            const LONG lo = rowLo[(size_t)(y - scan.top)], hi = rowHi[(size_t)(y - scan.top)];
            if (hi < 0)
                continue;
            // What the row gives reaches R beyond its first and last source pixel; the piece takes
            // its own columns of that.
            const LONG from = std::max(lo - R, tileFrom), to = std::min(hi + 1 + R, tileTo);
            if (to <= from)
                continue;
            const LONG n = to - from;
            // The nearest of the piece's rows, and with it the widest plateau the piece needs.
            const LONG nearest = inBand(y) ? 0 : (y < top ? top - y : y - (bottom - 1));
            const LONG widest = nearest == 0 ? R : disc[(size_t)nearest].plateau;
            // The source is read up to R beyond the columns: the edge columns and the windows.
            const LONG readFrom = std::max<LONG>(0, from - R), readTo = std::min(width, to + R);
            KvPSScaledRow(v + readFrom, source.At(scan.left + readFrom, y), readTo - readFrom, q);
            const BYTE* __restrict s = v + from;
            BYTE* __restrict c = contribution.data() + pad + from;
            // The plateaus narrow as j grows, so the rows go from j = R in, each window one pixel
            // wider than the last: w_p[x] = max(w_p-1[x - 1], w_p-1[x], w_p-1[x + 1]). A window is
            // needed a little beyond the columns, for the next wider one.
            int current = 0, which = 0;
            std::copy_n(v + from - widest, (size_t)(n + 2 * widest), windows[0].data() + pad + from - widest);
            auto widen = [&](int p) {
                while (current < p) {
                    const BYTE* __restrict in = windows[which].data() + pad;
                    BYTE* __restrict out = windows[1 - which].data() + pad;
                    ++current;
                    const LONG reach = widest - current;  // where the widened window still counts
                    if (current == 1) {
                        for (LONG x = from - reach; x < to + reach; ++x)
                            out[x] = std::max(std::max(in[x - 1], in[x]), in[x + 1]);
                    } else {
                        // From two pixels wide on, the windows either side cover the middle one.
                        for (LONG x = from - reach; x < to + reach; ++x)
                            out[x] = std::max(in[x - 1], in[x + 1]);
                    }
                    which = 1 - which;
                }
            };
            for (LONG j = R; j >= std::max<LONG>(1, nearest); --j) {
                if (!inBand(y - j) && !inBand(y + j))
                    continue;  // the windows are widened later all the same
                const KvPSDiscRow& dr = disc[(size_t)j];
                if (dr.plateau > 0) {
                    widen(dr.plateau);
                    const BYTE* __restrict w = windows[which].data() + pad + from;
                    for (LONG x = 0; x < n; ++x)
                        c[x] = std::max(s[x], (BYTE)(w[x] - (w[x] != 0)));
                } else {
                    std::copy_n(s, (size_t)n, c);
                }
                for (const auto& [i, weight] : dr.edge)
                    KvPSRaiseByEdge(c, s - i, s + i, n, weight);
                if (inBand(y - j))
                    KvPSRaiseRow(destination.At(scan.left + from, y - j), c, n);
                if (inBand(y + j))
                    KvPSRaiseRow(destination.At(scan.left + from, y + j), c, n);
            }
            // Along the row itself every pixel within R takes the full value.
            if (inBand(y)) {
                widen((int)R);
                KvPSRaiseRow(destination.At(scan.left + from, y), windows[which].data() + pad + from, n);
            }
        }
    });
}

struct KvPSGlowJob::State : KvPSWorkEnd {};

namespace {

// The job started last, which the next one waits for.
struct KvPSGlowJobChain {
    std::mutex lock;
    std::shared_ptr<KvPSGlowJob::State> last;
};

KvPSGlowJobChain& GlowJobChain()
{
    struct Tag;
    return KvModuleSingleton<KvPSGlowJobChain, Tag>();
}

}  // namespace

KvPSGlowJob::KvPSGlowJob(std::function<void()> work, std::shared_ptr<void> keep, bool beside)
    : m_state(std::make_shared<State>()), m_keep(std::move(keep))
{
    std::shared_ptr<State> before;
    {
        KvPSGlowJobChain& chain = GlowJobChain();
        std::lock_guard<std::mutex> guard(chain.lock);
        before = std::exchange(chain.last, m_state);
    }
    // One job at a time: the one before has all the workers until it ends.
    if (before)
        before->AwaitEnd();
    before.reset();
    // The worker is free again before the job counts as ended, so that the next job finds it.
    auto slot = beside ? std::make_shared<KvWorkerSlot>() : nullptr;
    std::function<void()> run = [state = m_state, slot, work = std::move(work)]() mutable {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;  // what the work held goes before the job counts as ended
        slot.reset();
        state->Finish(failure);
    };
    // A worker of the pool, rather than a thread started for each job: a band's glow is often
    // smaller than the cost of starting one.
    if (slot && *slot && slot->Start(run)) {
        m_beside = true;
        run = nullptr;  // the worker's copy alone holds the slot
        return;
    }
    slot.reset();
    run();
}

KvPSGlowJob::~KvPSGlowJob()
{
    try {
        Wait();
    } catch (...) {
    }
}

void KvPSGlowJob::Wait()
{
    std::exception_ptr failure;
    if (m_state) {
        failure = m_state->Await();
    }
    m_waited = true;
    m_keep.reset();
    if (failure)
        std::rethrow_exception(failure);
}
