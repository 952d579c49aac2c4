// A drawing that lies well inside its one clip rectangle is swept without the rectangle's edges
// (its sides are stepped over at the ends of each band visit): every delivery must be the one the
// sweep with the edges built and every band walked by VisitEdges gives, byte for byte and run for
// run; so must the sweep with the edges built, whose cut rows have a walk of their own. The cases put the drawing as
// near the sides as the fast path takes, on the clip's top and bottom rows, far out where the
// rounding of x lets the sides stay aside only a few bands, and in rows the sweep's guard finishes
// by area.
#include <gtest/gtest.h>

#include <vector>

#include "KvDeliveryDigest.h"
#include "KvTestRandom.h"
#include "KvGlyphOutlines.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRenderer.h"

namespace {

struct Random : KvTestRandom {
    using KvTestRandom::KvTestRandom;
    // A multiple of 1/64 in [lo, hi].
    float Coord(float lo, float hi)
    {
        const auto steps = static_cast<uint32_t>((hi - lo) * 64.0f);
        return lo + static_cast<float>(Next() % (steps + 1)) / 64.0f;
    }
};

// Renders with the clip's sides set aside where they may be, or always built, and its bands
// walked as the sweep chooses or all by VisitEdges (the reference); reports whether the last call
// set the sides aside.
class SidesRenderer : public KvPolygonRenderer {
public:
    SidesRenderer(bool built, const KvCrossingWorkLimits* limits = nullptr, bool byVisitEdges = false)
    {
        m_clipSidesBuilt = built;
        m_walkByVisitEdges = byVisitEdges;
        if (limits)
            m_crossingWorkLimits = *limits;
    }
    bool SidesWereAside() const { return m_sidesOut != 0; }
    DWORD EdgeCount() const { return m_edgeCount; }
    uint64_t Digest(IKvPolygon* poly, const KvRect& clip, bool nonZero, const KvPolygonCoverageMask* mask = nullptr)
    {
        KvDeliveryDigest d;
        d.withRunCount = true;
        RenderClipped({.polygon = poly, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = nonZero, .mask = mask},
                      &KvDeliveryDigest::Callback, &d);
        return d.h;
    }
};

KvInterfacePtr<IKvPolygon> Polygon(const std::vector<std::vector<float>>& contours)
{
    KvInterfacePtr<IKvPolygon> poly(static_cast<IKvPolygon*>(new KvPolygon()));
    for (const std::vector<float>& c : contours) {
        float *x, *y;
        BYTE* t;
        const DWORD n = static_cast<DWORD>(c.size() / 2);
        poly->AddContour(&x, &y, &t, n, true, false);
        for (DWORD i = 0; i < n; ++i) {
            x[i] = c[2 * i];
            y[i] = c[2 * i + 1];
            t[i] = i == 0 ? KV_PT_MOVETO_CLOSED : KV_PT_LINETO;
        }
    }
    return poly;
}

// Random contours (self-crossing, `fewest` and up to two more at once) inside the box, their
// points `gap` inside its sides at the least; some points lie on its top and bottom rows exactly.
KvInterfacePtr<IKvPolygon> RandomInside(Random& r, const KvRect& box, float gap, int fewest = 1)
{
    std::vector<std::vector<float>> contours(fewest + r.Next() % 3);
    const float l = static_cast<float>(box.left) + gap, rt = static_cast<float>(box.right) - gap;
    for (std::vector<float>& c : contours) {
        const int points = 3 + static_cast<int>(r.Next() % 9);
        for (int i = 0; i < points; ++i) {
            float x = r.Coord(l, rt);
            x = x < l ? l : (x > rt ? rt : x);
            float y = r.Coord(static_cast<float>(box.top), static_cast<float>(box.bottom));
            if (r.Next() % 8 == 0)
                y = static_cast<float>(r.Next() % 2 ? box.top : box.bottom);
            if (r.Next() % 6 == 0)
                x = r.Next() % 2 ? l : rt;
            c.push_back(x);
            c.push_back(y);
        }
    }
    return Polygon(contours);
}

struct Case {
    const char* name;
    KvRect clip;
    float gap;        // the least distance of the points from the clip's sides
    int rowLimit;     // the sweep's guard on a row's crossing work; 0: the renderer's own
};

// Each case's random drawings (`drawings` of at least `fewest` points, from the seed its clip
// gives), under both fill rules: the sweep with the clip's sides set aside and the one with them
// in the list deliver what the sweep walked by VisitEdges delivers, every sweep holding at least
// `leastEdges` edges. Counts the sweeps that set the sides aside in `aside`, all in `total`.
template <size_t N, class Seed>
void CompareSweeps(const Case (&cases)[N], int drawings, int fewest, Seed seed, DWORD leastEdges, int& aside, int& total)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvCrossingWorkLimits limits{static_cast<uint64_t>(c.rowLimit), 1u << 20, static_cast<uint64_t>(c.rowLimit)};
        const KvCrossingWorkLimits* own = c.rowLimit ? &limits : nullptr;
        SidesRenderer fast(false, own), listed(true, own), built(true, own, true);
        Random r(seed(c.clip));
        for (int i = 0; i < drawings; ++i) {
            KvInterfacePtr<IKvPolygon> poly = RandomInside(r, c.clip, c.gap, fewest);
            for (bool nonZero : {false, true}) {
                const uint64_t want = built.Digest(poly, c.clip, nonZero);
                ASSERT_EQ(fast.Digest(poly, c.clip, nonZero), want) << "polygon " << i << (nonZero ? " non-zero" : " even-odd");
                ASSERT_EQ(listed.Digest(poly, c.clip, nonZero), want) << "polygon " << i << " with the edges built";
                ASSERT_GE(fast.EdgeCount(), leastEdges);
                aside += fast.SidesWereAside();
                ++total;
            }
        }
    }
}

TEST(KvClipSides, DeliveriesAreThoseOfTheSweepWithTheClipsEdges)
{
    const Case cases[] = {
        {"near the sides", KvRect(10, 5, 60, 40), 1.0f / 64.0f, 0},
        {"well inside", KvRect(-30, -20, 30, 25), 0.5f, 0},
        {"tall and thin", KvRect(3, 0, 9, 200), 0.25f, 0},
        // x near 2^21: the rounding of x lets the sides stay aside for a few bands only.
        {"far out", KvRect(2097000, 7, 2097040, 90), 1.5f, 0},
        {"rows by area", KvRect(0, 0, 50, 50), 0.5f, 4},
    };
    int aside = 0, total = 0;
    ASSERT_NO_FATAL_FAILURE(CompareSweeps(cases, 60, 1, [](const KvRect& clip) {
        return static_cast<uint64_t>(clip.left) * 31 + static_cast<uint64_t>(clip.bottom);
    }, 0, aside, total));
    // Most cases must take the path under test.
    EXPECT_GT(aside, total * 3 / 4);
}

// Drawings of many edges, whose bands visit many edges each: random ones, and a text line as one
// polygon.
TEST(KvClipSides, DrawingsOfManyEdgesAsWithTheClipsEdges)
{
    const Case cases[] = {
        {"near the sides", KvRect(10, 5, 60, 40), 1.0f / 64.0f, 0},
        {"far out", KvRect(2097000, 7, 2097040, 90), 1.5f, 0},
        {"rows by area", KvRect(0, 0, 50, 50), 0.5f, 4},
    };
    int aside = 0, total = 0;
    ASSERT_NO_FATAL_FAILURE(CompareSweeps(cases, 6, 80, [](const KvRect& clip) {
        return static_cast<uint64_t>(clip.top) * 17 + static_cast<uint64_t>(clip.right);
    }, 256, aside, total));
    // Most cases must take the path under test (far out, many slopes keep fewer aside).
    EXPECT_GT(aside, total / 2);

    const char* font = KvFindTestFont();
    if (!font)
        GTEST_SKIP() << "no test font";
    for (int size : {12, 24, 96}) {
        KvTextOutlines text(font, "Lumvero styled text: Ag&@ 0369", size, false, KvGlyphPlacement::Inside);
        ASSERT_TRUE(text.ok);
        KvInterfacePtr<IKvPolygon> poly = text.ToPolygon();
        const KvRect clip(-2, -2, text.width + 2, text.height + 2);
        SidesRenderer fast(false), listed(true), built(true, nullptr, true);
        for (bool nonZero : {false, true}) {
            const uint64_t want = built.Digest(poly, clip, nonZero);
            ASSERT_EQ(fast.Digest(poly, clip, nonZero), want) << size << " px";
            ASSERT_EQ(listed.Digest(poly, clip, nonZero), want) << size << " px, with the edges built";
            EXPECT_TRUE(fast.SidesWereAside()) << size << " px";
            EXPECT_GE(fast.EdgeCount(), 256u) << size << " px";
        }
    }
}

// The glyphs of a real font each in its own pixel box, as a text line paints them, and through
// a mask.
TEST(KvClipSides, GlyphsInTheirBoxesAsWithTheClipsEdges)
{
    const char* font = KvFindTestFont();
    if (!font)
        GTEST_SKIP() << "no test font";
    for (int size : {12, 24, 96}) {
        KvTextOutlines text(font, "Lumvero styled text: Ag&@ 0369", size, false, KvGlyphPlacement::Inside);
        ASSERT_TRUE(text.ok);
        std::vector<BYTE> maskBits(static_cast<size_t>(text.width) * text.height);
        for (size_t i = 0; i < maskBits.size(); ++i)
            maskBits[i] = static_cast<BYTE>(i * 37 % 251);
        const KvPolygonCoverageMask mask{maskBits.data(), text.width, KvRect(0, 0, text.width, text.height)};
        SidesRenderer fast(false), listed(true), built(true, nullptr, true);
        int aside = 0;
        for (size_t g = 0; g < text.GlyphCount(); ++g) {
            if (text.Glyph(g).n_contours == 0)
                continue;
            KvInterfacePtr<IKvPolygon> poly = text.ToPolygon(g, g + 1);
            const KvRect box = text.GlyphBox(g);
            for (const KvPolygonCoverageMask* m : {static_cast<const KvPolygonCoverageMask*>(nullptr), &mask}) {
                const uint64_t want = built.Digest(poly, box, true, m);
                ASSERT_EQ(fast.Digest(poly, box, true, m), want) << size << " px, glyph " << g;
                ASSERT_EQ(listed.Digest(poly, box, true, m), want) << size << " px, glyph " << g << " with the edges built";
                aside += fast.SidesWereAside();
            }
        }
        EXPECT_GT(aside, 0) << size << " px";
    }
}

}  // namespace
