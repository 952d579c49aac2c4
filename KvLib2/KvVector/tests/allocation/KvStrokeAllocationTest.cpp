// The drawing engine strokes every outline into one path that keeps its contours from draw to
// draw. Once that path has been through a stroke, stroking the same outline again must ask the
// heap for nothing, however many dash, join and cap pieces it writes, and must give the same
// pieces as a stroke into a fresh polygon.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "KvVector/KvPolygonBuffered.h"
#include "KvVector/KvVectorDrawPen.h"
#include "KvLib2/KvVector/tests/KvVectorTestPoints.h"
#include "KvLib2/KvUtil2/tests/KvReplacedAllocation.h"
#include "KvLib2/KvVector/tests/allocation/KvAllocationCounts.h"


long g_allocations = 0;
std::size_t g_heldBytes = 0;
std::size_t g_peakBytes = 0;

namespace {

// The bytes held are the heap's own sizes of the blocks, what a block really takes.
void* Allocate(std::size_t size)
{
    ++g_allocations;
    void* p = std::malloc(size ? size : 1);
    if (p) {
        g_heldBytes += malloc_usable_size(p);
        g_peakBytes = std::max(g_peakBytes, g_heldBytes);
    }
    return p;
}

void Release(void* p)
{
    if (p)
        g_heldBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

// The library's nothrow arrays (the random tables) come from the same heap as the deletes.
KV_REPLACE_GLOBAL_ALLOCATION(Allocate, Release)

// Over-aligned records (the scan converter's edges fill a cache line each) are counted too.
namespace {

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    const std::size_t a = static_cast<std::size_t>(alignment);
    ++g_allocations;
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    g_heldBytes += malloc_usable_size(p);
    g_peakBytes = std::max(g_peakBytes, g_heldBytes);
    return p;
}

}  // namespace

void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

namespace {

// Straight corners sharp and shallow, a ring of cubics, and a tight curve that a wide pen folds.
KvInterfacePtr<IKvPolygon> Outline()
{
    KvInterfacePtr<IKvPolygon> p(static_cast<IKvPolygon*>(new KvPolygon));
    auto add = [&](std::vector<KvTestPoint> pts) {
        float *x, *y;
        BYTE* t;
        p->AddContour(&x, &y, &t, static_cast<DWORD>(pts.size()), false, false);
        for (size_t i = 0; i < pts.size(); ++i)
            x[i] = pts[i].x, y[i] = pts[i].y, t[i] = pts[i].type;
    };
    add({{10, 10, 0x10}, {200, 12, 0x14}, {205, 150, 0x14}, {120, 60, 0x14}, {15, 160, 0x14}, {12, 80, 0x14}});
    const float k = 0.5523f * 60;
    add({{300, 40, 0x10}, {300 + k, 40, 0x18}, {360, 100 - k, 0x18}, {360, 100, 0x14}, {360, 100 + k, 0x18},
         {300 + k, 160, 0x18}, {300, 160, 0x14}, {300 - k, 160, 0x18}, {240, 100 + k, 0x18}, {240, 100, 0x14},
         {240, 100 - k, 0x18}, {300 - k, 40, 0x18}});
    add({{400, 100, 0x11}, {400, 60, 0x18}, {440, 60, 0x18}, {440, 100, 0x14}, {450, 110, 0x14}});
    return p;
}

struct Pen {
    const char* name;
    KvVDPStrokeSettings settings;
};

std::vector<Pen> Pens()
{
    auto styled = [](float width, int join, int flags, std::vector<float> pattern) {
        KvVDPStrokeSettings s;
        s.hasStyle = true;
        s.width = width;
        s.joinKind = join;
        s.joinExtent = 4;
        s.styleFlags = flags;
        s.pattern = std::move(pattern);
        return s;
    };
    KvVDPStrokeSettings plain;
    plain.width = 1;
    return {{"plain 1 unit", plain},
            {"round joins 8", styled(8, 2, 1, {})},
            {"bevel joins 8", styled(8, 1, 1, {})},
            {"miter joins 8", styled(8, 3, 1, {})},
            {"no joins 30", styled(30, 0, 1, {})},
            {"square dashes", styled(4, 2, 4, {12, -8})},
            {"round dashes", styled(4, 2, 0x14, {5, -3, 1, -3})},
            {"spray", styled(6, 2, 0x20, {})},
            {"nib", styled(6, 2, 0x80, {})}};
}

}  // namespace

TEST(KvStrokeAllocation, RestrokingIntoTheEnginesPathAllocatesNothingAndGivesTheSamePieces)
{
    const KvInterfacePtr<IKvPolygon> outline = Outline();
    for (const Pen& pen : Pens()) {
        SCOPED_TRACE(pen.name);
        KvVectorDrawPen stroker;
        stroker.SetScale(1.0f);
        KvInterfacePtr<IKvPolygon> fresh(static_cast<IKvPolygon*>(new KvPolygon));
        stroker.Stroke(fresh, outline, pen.settings);
        KvInterfacePtr<IKvPolygon> path(static_cast<IKvPolygon*>(new KvPolygonBuffered));
        stroker.Stroke(path, outline, pen.settings);
        path->RemoveAll();
        const long before = g_allocations;
        stroker.Stroke(path, outline, pen.settings);
        EXPECT_EQ(g_allocations - before, 0);
        const auto want = KvTestContours(fresh);
        const auto got = KvTestContours(path);
        EXPECT_GT(want.size(), 8u);
        ASSERT_EQ(got.size(), want.size());
        for (size_t c = 0; c < want.size(); ++c) {
            ASSERT_EQ(got[c].size(), want[c].size()) << "contour " << c;
            for (size_t i = 0; i < want[c].size(); ++i) {
                EXPECT_EQ(got[c][i].x, want[c][i].x);
                EXPECT_EQ(got[c][i].y, want[c][i].y);
                EXPECT_EQ(got[c][i].type, want[c][i].type);
            }
        }
    }
}
