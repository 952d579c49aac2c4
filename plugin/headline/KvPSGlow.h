// The glow of a layer: its alpha spread outwards by a disc of a given radius, then blurred.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "KvImage/KvBlurKernel.h"

// Every pixel of the area shrunk by radius with alpha a > 0 raises the pixels within radius to
// a (scaled by strength / 256 unless strength is 255) along its row and column and to the
// disc-weighted value elsewhere (the masks of KvPSLayerDescriptor::KvCircleArray); destination
// pixels keep the largest value they receive. destination must start at 0 over area, unless
// clearFirst, which zeroes it there first (
// piece by piece, on the threads that then spread into it). With rows, only the destination rows
// [rows->top, rows->bottom) of the area (its columns all) are cleared and written, with the same
// bytes as without: the sources are still those of the whole area, and the other rows are left
// as they are.
void KvPSSpreadAlpha(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& area, int radius,
                     int strength, bool clearFirst = false, const KvRect* rows = nullptr);
// The same, cut into about `pieces` pieces of the work (1: all on the calling thread), which
// gives the same bytes for every count: KvPSSpreadAlpha asks for a few for each worker when one
// is free to help.
void KvPSSpreadAlphaInPieces(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& area,
                             int radius, int strength, bool clearFirst, long pieces, const KvRect* rows = nullptr);
// The pieces KvPSSpreadAlphaInPieces cuts the area into, the costliest first: rows with letters
// near them are cut finer, and into strips of columns; with rows, pieces of those rows only.
std::vector<KvRect> KvPSSpreadPieces(const KvBlurPlane& source, const KvRect& area, int radius, int strength,
                                     long pieces, const KvRect* rows = nullptr);

// Room for one glow plane, its bytes left as they are. Fresh pages cost a fault and the system's
// zeroing each, which on a large layer outweighs the glow itself: the last block given back (up
// to 64 MiB) is kept for the next layer, and freed with the picture (FreeKept; a plane of 16 MiB
// or less stays for the next picture) or the module.
class KvPSGlowScratch {
public:
    explicit KvPSGlowScratch(size_t bytes);
    ~KvPSGlowScratch();
    KvPSGlowScratch(const KvPSGlowScratch&) = delete;
    KvPSGlowScratch& operator=(const KvPSGlowScratch&) = delete;

    BYTE* Get() const { return m_bytes; }
    // Frees the block kept for the next layer: called once the last layer of a picture has
    // been drawn, so that nothing of the glow outlives the picture.
    static void FreeKept();

private:
    BYTE* m_bytes = nullptr;
    size_t m_size = 0;
};

// A layer's glow finished on a thread of its own while the calling thread goes on to the next
// layer. The work may touch pixels only (no objects, registry or fonts, as for KvForEachBand);
// `keep` holds what must stay alive until it has ended (the locks of the surface) and is let go
// on the thread that calls Wait. A job starts once the one started before it has ended (the
// caller waits for it), so that one glow at a time has the workers and the kept plane; it holds
// one worker (KvWorkerSlot) and runs on the calling thread when none is free.
class KvPSGlowJob {
public:
    // beside false does the work here and now, as for a small layer, or with one thread.
    KvPSGlowJob(std::function<void()> work, std::shared_ptr<void> keep, bool beside = true);
    // Waits, dropping anything the work threw: call Wait to hear of it.
    ~KvPSGlowJob();
    KvPSGlowJob(const KvPSGlowJob&) = delete;
    KvPSGlowJob& operator=(const KvPSGlowJob&) = delete;

    // Returns once the work has ended, throwing again what it threw (the first call only).
    void Wait();
    // True while the work may still be running on a thread of its own (until Wait).
    bool RunsBeside() const { return m_beside && !m_waited; }

    struct State;

private:
    std::shared_ptr<State> m_state;
    bool m_beside = false, m_waited = false;
    std::shared_ptr<void> m_keep;
};
