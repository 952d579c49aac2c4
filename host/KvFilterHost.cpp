#include "host/KvFilterHost.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "platform/win32/KvHugePages.h"
#include "KvUtil2/KvSideWorker.h"
#include "KvUtil2/KvWorkers.h"
#include "platform/win32/KvThreadSlot.h"

struct KvPIHandleBlock {
    std::vector<char> bytes;
    int locks = 0;
};

namespace {

// Callbacks carry no context, so the host of the call in progress is kept per thread.
constinit KvThreadValue<KvFilterHost*> t_current;
KvFilterHost* Current() { return t_current.Get(); }

Boolean AbortTrampoline() { return Current() ? Current()->TestAbort() : 0; }
void ProgressTrampoline(int32 done, int32 total)
{
    if (KvFilterHost* host = Current())
        host->Progress(done, total);
}
int16 AdvanceTrampoline() { return Current() ? Current()->AdvanceState() : (int16)filterBadParameters; }
Handle NewTrampoline(int32 size) { return Current() ? Current()->NewHandle(size) : nullptr; }
void DisposeTrampoline(Handle h)
{
    if (KvFilterHost* host = Current())
        host->DisposeHandle(h);
}
int32 SizeTrampoline(Handle h) { return Current() ? Current()->GetHandleSize(h) : 0; }
int16 SetSizeTrampoline(Handle, int32) { return memFullErr; }
Ptr LockTrampoline(Handle h, Boolean) { return Current() ? Current()->LockHandle(h) : nullptr; }
void UnlockTrampoline(Handle h)
{
    if (KvFilterHost* host = Current())
        host->UnlockHandle(h);
}
int16 ColourTrampoline(ColorServicesInfo* info)
{
    return Current() ? Current()->ColourServices(info) : (int16)userCanceledErr;
}
int16 DisplayPixelsTrampoline(const PSPixelMap*, const VRect*, int32, int32, void*)
{
    return filterBadParameters;  // a command-line host has no screen
}

bool IsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

constexpr Fixed kOne = 1 << 16;

// `count` pixels' `n` bytes from pixels of `srcStride` bytes to pixels of `dstStride` bytes (the
// other bytes of a wider pixel left alone): one copy when whole pixels move.
inline void MovePlanes(uint8_t* dst, int32 dstStride, const uint8_t* src, int32 srcStride, int32 count, int32 n)
{
    if (n == srcStride && n == dstStride) {
        memcpy(dst, src, (size_t)count * n);
        return;
    }
    for (int32 x = 0; x < count; ++x, dst += dstStride, src += srcStride)
        for (int32 p = 0; p < n; ++p)
            dst[p] = src[p];
}

// Parts of a copy shared out by rows (or columns of blocks): a megabyte each, fewer being copied
// sooner than they are handed over, but a part for each thread where that leaves each an eighth
// of a megabyte at least. The copies of a tile row then run on every thread: their parts also
// take fresh pages (the blocks kept aside), whose clearing by the system each thread pays alone.
constexpr size_t kShareBytes = size_t(1) << 20, kLeastShareBytes = kShareBytes / 8;

long ShareGrain(long count, size_t unitBytes)
{
    const size_t unit = std::max<size_t>(1, unitBytes);
    const long most = std::max<long>(1, (long)(kShareBytes / unit));
    const long least = std::max<long>(1, (long)(kLeastShareBytes / unit));
    return std::max(least, std::min(most, count / std::max(1, KvWorkerCount())));
}

}  // namespace

void KvHostImage::Allocate(int32 w, int32 h, int32 p)
{
    width = w;
    height = h;
    planes = p;
    const size_t bytes = (size_t)w * (size_t)h * (size_t)p;
    pixels.clear();
    pixels.shrink_to_fit();
    pixels.reserve(bytes);
    // The picture's first touch: in huge pages where the system has them, and on the workers,
    // which share the system's clearing of the fresh pages; the fill that follows finds them
    // in memory, and growing the vector over them writes nothing again.
    KvAdviseHugePages(pixels.data(), bytes);
    KvZeroInBands(pixels.data(), bytes);
    pixels.resize(bytes);  // the bytes cleared stay as they are
}

KvFilterHost::KvFilterHost(KvHostImage& image, const KvHostMask* mask, const VRect* selection)
    : m_image(image), m_mask(mask)
{
    m_blockColumns = (image.width + kBlockSide - 1) >> kBlockShift;
    m_saved.resize((size_t)m_blockColumns * (size_t)((image.height + kBlockSide - 1) >> kBlockShift));

    m_handleProcs.handleProcsVersion = 1;
    m_handleProcs.numHandleProcs = 6;
    m_handleProcs.newProc = NewTrampoline;
    m_handleProcs.disposeProc = DisposeTrampoline;
    m_handleProcs.getSizeProc = SizeTrampoline;
    m_handleProcs.setSizeProc = SetSizeTrampoline;
    m_handleProcs.lockProc = LockTrampoline;
    m_handleProcs.unlockProc = UnlockTrampoline;

    FilterRecord& r = m_record;
    r.abortProc = AbortTrampoline;
    r.progressProc = ProgressTrampoline;
    r.imageSize = {(int16)image.height, (int16)image.width};
    r.wholeSize = r.imageSize;
    r.planes = (int16)image.planes;
    VRect area = selection ? *selection : VRect{0, 0, image.height, image.width};
    r.filterRect = {(int16)area.top, (int16)area.left, (int16)area.bottom, (int16)area.right};
    r.floatCoord = {r.filterRect.top, r.filterRect.left};
    r.maxSpace = 256 << 20;
    r.bufferSpace = 256 << 20;
    r.haveMask = mask ? 1 : 0;
    r.autoMask = 1;
    r.imageMode = plugInModeRGBColor;
    r.imageHRes = r.imageVRes = 72 * kOne;
    r.displayPixels = DisplayPixelsTrampoline;
    r.handleProcs = &m_handleProcs;
    r.advanceState = AdvanceTrampoline;
    r.inputRate = kOne;
    r.maskRate = kOne;
    r.colorServices = ColourTrampoline;
    r.errorString = &m_errorString;
}

// The thread that lays outputs into the image behind the filter: one output at a time.
struct KvFilterHost::Behind {
    KvSideWorker worker;
    bool ok = true;  // false once an output laid in there ran out of memory
};

KvFilterHost::~KvFilterHost()
{
    EndCommitThread();
}

bool KvFilterHost::FinishCommitBehind()
{
    if (!m_behindThread)
        return true;
    Behind& b = *m_behindThread;
    try {
        b.worker.Wait();
    } catch (...) {
        b.ok = false;  // no memory for a band's own bytes, or a thread
    }
    return std::exchange(b.ok, true);
}

void KvFilterHost::EndCommitThread()
{
    if (!m_behindThread)
        return;
    // The output handed over is laid in first.
    FinishCommitBehind();
    m_behindThread->worker.End();
    m_behindThread.reset();
}

int KvFilterHost::LiveHandles() const
{
    return (int)m_handles.size();
}

int16 KvFilterHost::Call(KvPluginEntry entry, int16 selector)
{
    m_record.errorString = m_faults.noErrorString ? nullptr : &m_errorString;
    int16 result = noErr;
    KvFilterHost* previous = t_current.Get();
    if (t_current.Set(this)) {
        entry(selector, &m_record, &m_data, &result);
        t_current.Set(previous);
    } else {
        result = memFullErr;  // no memory for the thread's first host: the call cannot be answered
    }
    if (result == noErr && !CommitOutput())
        result = memFullErr;
    // Every output is in the image once a call ends, and the thread that laid them in is gone.
    if (!FinishCommitBehind() && result == noErr)
        result = memFullErr;
    EndCommitThread();
    // The copies of the areas ran on workers of the host's own: none is left waiting between
    // calls, so that a run ends with the threads it started with.
    KvEndWorkers();
    return result;
}

int16 KvFilterHost::Run(KvPluginEntry entry)
{
    m_errorString[0] = 0;
    for (int16 selector : {filterSelectorParameters, filterSelectorPrepare, filterSelectorStart}) {
        int16 result = Call(entry, selector);
        if (result != noErr)
            return result;
    }
    // The filter asks for more by leaving a request in the record; each answer is one Continue.
    // A filter that never stops asking is stopped after as many rounds as the image has pixels.
    size_t rounds = 0, limit = (size_t)m_image.width * m_image.height + 16;
    while (!IsEmpty(m_record.inRect) || !IsEmpty(m_record.outRect) ||
           (m_record.haveMask && !IsEmpty(m_record.maskRect))) {
        if (++rounds > limit)
            return filterBadParameters;
        if (int16 code = AdvanceState(); code != noErr)
            return code;
        int16 result = Call(entry, filterSelectorContinue);
        if (result != noErr)
            return result;
    }
    return Call(entry, filterSelectorFinish);
}

std::string KvFilterHost::ErrorText(int16 result) const
{
    switch (result) {
    case noErr:
        return std::string();
    case userCanceledErr:
        return "cancelled";
    case memFullErr:
        return "out of memory";
    case filterBadParameters:
        return "the filter asked for an area or plane the image does not have";
    case filterBadMode:
        return "the filter does not draw in this image's mode";
    case errReportString:
        if (m_record.errorString && m_errorString[0])
            return std::string(reinterpret_cast<const char*>(m_errorString) + 1, m_errorString[0]);
        return "the filter reported an error without a text";
    default:
        return "the filter failed with code " + std::to_string(result);
    }
}

bool KvFilterHost::Sample(const Rect& r, Fixed rate, int32& factor) const
{
    if (rate < kOne || (rate & (kOne - 1)) != 0)
        return false;  // only whole sampling steps are offered
    factor = rate >> 16;
    int32 w = (m_image.width + factor - 1) / factor;
    int32 h = (m_image.height + factor - 1) / factor;
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h;
}

bool KvFilterHost::PlanesValid(int16 lo, int16 hi) const
{
    return lo >= 0 && lo <= hi && hi < m_image.planes;
}

const uint8_t* KvFilterHost::SourcePixel(int32 x, int32 y) const
{
    size_t block = (size_t)(y >> kBlockShift) * m_blockColumns + (size_t)(x >> kBlockShift);
    if (const uint8_t* saved = m_saved[block])
        return saved + ((size_t)(y & (kBlockSide - 1)) * kBlockSide + (size_t)(x & (kBlockSide - 1))) * m_image.planes;
    return m_image.Row(y) + (size_t)x * m_image.planes;
}

bool KvFilterHost::ChangedAnyPixel() const
{
    // A block is kept aside as the first output that changes it is written, and only then.
    return std::any_of(m_saved.begin(), m_saved.end(), [](const uint8_t* saved) { return saved != nullptr; });
}

bool KvFilterHost::SaveBlock(size_t block)
{
    const int32 left = (int32)(block % m_blockColumns) << kBlockShift;
    const int32 top = (int32)(block / m_blockColumns) << kBlockShift;
    const int32 w = std::min(kBlockSide, m_image.width - left), h = std::min(kBlockSide, m_image.height - top);
    const size_t rowBytes = (size_t)kBlockSide * m_image.planes;
    uint8_t* saved = m_savedStore.Take(rowBytes * kBlockSide, !m_faults.noSavedStretches);
    if (!saved)
        return false;
    for (int32 y = 0; y < h; ++y)
        memcpy(saved + rowBytes * y, m_image.Row(top + y) + (size_t)left * m_image.planes, (size_t)w * m_image.planes);
    m_saved[block] = saved;
    return true;
}

KvFilterHost::SavedStore::~SavedStore()
{
    for (const std::pair<void*, size_t>& s : stretches)
        munmap(s.first, s.second);
}

uint8_t* KvFilterHost::SavedStore::Take(size_t bytes, bool mapStretches)
{
    constexpr size_t kStretch = size_t(2) << 20;
    std::lock_guard<std::mutex> guard(lock);
    if (mapStretches && left < bytes && bytes <= kStretch) {
        // Twice the stretch is mapped and the part outside its one aligned stretch given back,
        // so that the stretch is one huge page.
        void* mapped = mmap(nullptr, 2 * kStretch, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            const uintptr_t at = ((uintptr_t)mapped + kStretch - 1) & ~(uintptr_t)(kStretch - 1);
            const size_t head = at - (uintptr_t)mapped, tail = kStretch - head;
            if (head)
                munmap(mapped, head);
            if (tail)
                munmap((void*)(at + kStretch), tail);
            try {
                stretches.emplace_back((void*)at, kStretch);
                KvAdviseHugePages((void*)at, kStretch);
                next = (uint8_t*)at;
                left = kStretch;
            } catch (const std::bad_alloc&) {
                munmap((void*)at, kStretch);
            }
        }
    }
    if (left >= bytes) {
        uint8_t* taken = next;
        next += bytes;
        left -= bytes;
        return taken;
    }
    try {
        alone.emplace_back(new uint8_t[bytes]);
        return alone.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool KvFilterHost::CommitOutput(const Rect* next, bool input)
{
    // One output at a time: the one behind the filter first.
    if (!FinishCommitBehind())
        return false;
    if (!m_outPending)
        return true;
    m_outPending = false;
    const Rect& r = m_out.rect;
    // The host applies the selection itself unless the filter takes it over (as it stands now).
    const bool masked = m_record.autoMask && m_mask;
    const bool apart = next && (IsEmpty(*next) || next->bottom <= r.top || next->top >= r.bottom);
    if (!m_commitBehind || input || !apart || KvWorkerCount() <= 1)
        return CommitBuffer(m_out, masked);
    // The filter's output goes behind it; the next is delivered into the other buffer.
    try {
        if (!m_behindThread) {
            auto b = std::make_unique<Behind>();
            if (!b->worker.Start())
                return CommitBuffer(m_out, masked);  // no thread: laid in here
            m_behindThread = std::move(b);
        }
    } catch (const std::bad_alloc&) {
        return CommitBuffer(m_out, masked);
    }
    std::swap(m_out, m_behind);
    Behind* behind = m_behindThread.get();
    if (!behind->worker.Hand([this, behind, masked] {
            if (!CommitBuffer(m_behind, masked))
                behind->ok = false;
        })) {
        std::swap(m_out, m_behind);  // no room to hand it over: laid in here
        return CommitBuffer(m_out, masked);
    }
    return true;
}

bool KvFilterHost::CommitBuffer(const Buffer& out, bool masked)
{
    const Rect& r = out.rect;
    const int32 n = out.hi - out.lo + 1, w = r.right - r.left, planes = m_image.planes;
    // Whole pixels written unmasked are compared and copied straight from the output; any other
    // output is first laid over the run's pixels as they are.
    const bool direct = !masked && n == planes;
    // The output's columns of blocks are shared out: each part writes only its own blocks and
    // keeps only those aside, so the parts touch nothing in common.
    const long firstColumn = r.left >> kBlockShift, lastColumn = (r.right - 1) >> kBlockShift;
    const size_t columnBytes = (size_t)kBlockSide * planes * (size_t)(r.bottom - r.top);
    const long grain = ShareGrain(lastColumn + 1 - firstColumn, columnBytes);
    std::atomic<bool> kept{true};
    if (m_watcher)
        m_watcher->RowsChanging(r.top, r.bottom);
    KvForEachBand(firstColumn, lastColumn + 1, grain, [&](long c0, long c1) {
        const int32 left = std::max<int32>(r.left, (int32)(c0 << kBlockShift));
        const int32 right = std::min<int32>(r.right, (int32)(c1 << kBlockShift));
        std::vector<uint8_t> lineBytes(direct ? 0 : (size_t)std::min(right - left, kBlockSide) * planes);
        uint8_t* line = lineBytes.data();
        for (int32 y = r.top; y < r.bottom; ++y) {
            const uint8_t* src = out.bytes.data() + (size_t)(y - r.top) * w * n;
            uint8_t* dst = m_image.Row(y) + (size_t)r.left * planes;
            const uint8_t* m = masked ? m_mask->bytes.data() + (size_t)y * m_mask->width + r.left : nullptr;
            // A run at a time within one block: only the blocks whose pixels the output changes
            // are written, each kept aside first.
            for (int32 x0 = left; x0 < right;) {
                const int32 x1 = std::min<int32>(right, ((x0 >> kBlockShift) + 1) << kBlockShift);
                const int32 count = x1 - x0, at = x0 - r.left;
                const size_t bytes = (size_t)count * planes;
                uint8_t* d = dst + (size_t)at * planes;
                const uint8_t* s = src + (size_t)at * n;
                const uint8_t* run = s;
                if (!direct) {
                    memcpy(line, d, bytes);
                    if (m) {
                        // The host applies the selection itself unless the filter takes it over.
                        const uint8_t* orig = SourcePixel(x0, y) + out.lo;
                        const uint8_t* mr = m + at;
                        for (int32 x = 0; x < count; ++x)
                            for (int32 p = 0; p < n; ++p) {
                                const int32 v = s[x * n + p], o = orig[x * planes + p];
                                line[x * planes + out.lo + p] =
                                    (uint8_t)(o + ((v - o) * mr[x] + (v >= o ? 127 : -127)) / 255);
                            }
                    } else {
                        MovePlanes(line + out.lo, planes, s, n, count, n);
                    }
                    run = line;
                }
                if (memcmp(run, d, bytes) != 0) {
                    size_t block = (size_t)(y >> kBlockShift) * m_blockColumns + (size_t)(x0 >> kBlockShift);
                    if (!m_saved[block] && !SaveBlock(block)) {
                        kept = false;
                        return;
                    }
                    memcpy(d, run, bytes);
                }
                x0 = x1;
            }
        }
    });
    if (m_watcher)
        m_watcher->RowsChanged(r.top, r.bottom);
    return kept;
}

int16 KvFilterHost::AdvanceState()
{
    FilterRecord& rec = m_record;
    m_requests.push_back({rec.inRect, rec.outRect, rec.maskRect, rec.inLoPlane, rec.inHiPlane,
                          rec.outLoPlane, rec.outHiPlane, rec.inputRate, rec.maskRate});
    ++m_advanceCalls;
    if (m_faults.advanceFailAt == m_advanceCalls)
        return m_faults.advanceFailCode;

    // The output handed back may be laid in behind the filter where the next request reads
    // none of its rows: no input (which reads the pixels as they were before the run, which the
    // laying in keeps aside), and an output elsewhere.
    const Rect none{};
    if (!CommitOutput(m_copySource ? &rec.outRect : &none, !IsEmpty(rec.inRect)))
        return memFullErr;

    // Check every request before delivering any.
    int32 inFactor = 1, outFactor = 1, maskFactor = 1;
    bool wantIn = !IsEmpty(rec.inRect), wantOut = !IsEmpty(rec.outRect);
    bool wantMask = m_mask && !IsEmpty(rec.maskRect);
    if (wantIn && (!Sample(rec.inRect, rec.inputRate, inFactor) || !PlanesValid(rec.inLoPlane, rec.inHiPlane)))
        return filterBadParameters;
    if (wantOut && (!Sample(rec.outRect, kOne, outFactor) || !PlanesValid(rec.outLoPlane, rec.outHiPlane)))
        return filterBadParameters;
    if (wantMask && !Sample(rec.maskRect, rec.maskRate, maskFactor))
        return filterBadParameters;

    rec.inData = nullptr;
    rec.inRowBytes = 0;
    if (wantIn) {
        const Rect& r = rec.inRect;
        int32 n = rec.inHiPlane - rec.inLoPlane + 1, w = r.right - r.left;
        m_in.bytes.resize((size_t)w * n * (r.bottom - r.top));
        // Rows of their own on each thread.
        KvForEachBand(r.top, r.bottom, ShareGrain(r.bottom - r.top, (size_t)w * n), [&](long top, long bottom) {
            for (int32 y = (int32)top; y < (int32)bottom; ++y) {
                int32 sy = std::min(y * inFactor, m_image.height - 1);
                uint8_t* dst = m_in.bytes.data() + (size_t)(y - r.top) * w * n;
                if (inFactor == 1) {
                    // Whole runs within one block, which lie side by side in the image or in the
                    // block kept aside.
                    for (int32 x0 = r.left; x0 < r.right;) {
                        const int32 x1 = std::min<int32>(r.right, ((x0 >> kBlockShift) + 1) << kBlockShift);
                        MovePlanes(dst + (size_t)(x0 - r.left) * n, n, SourcePixel(x0, sy) + rec.inLoPlane,
                                   m_image.planes, x1 - x0, n);
                        x0 = x1;
                    }
                    continue;
                }
                for (int32 x = 0; x < w; ++x) {
                    int32 sx = std::min((r.left + x) * inFactor, m_image.width - 1);
                    memcpy(dst + (size_t)x * n, SourcePixel(sx, sy) + rec.inLoPlane, (size_t)n);
                }
            }
        });
        rec.inData = m_in.bytes.data();
        rec.inRowBytes = w * n;
    }

    rec.outData = nullptr;
    rec.outRowBytes = 0;
    if (wantOut) {
        const Rect& r = rec.outRect;
        int32 n = rec.outHiPlane - rec.outLoPlane + 1, w = r.right - r.left;
        const size_t bytes = (size_t)w * n * (r.bottom - r.top);
        m_out.bytes.resize(bytes);
        if (m_copySource) {
            KvForEachBand(r.top, r.bottom, ShareGrain(r.bottom - r.top, (size_t)w * n), [&](long top, long bottom) {
                for (int32 y = (int32)top; y < (int32)bottom; ++y) {
                    uint8_t* dst = m_out.bytes.data() + (size_t)(y - r.top) * w * n;
                    MovePlanes(dst, n, m_image.Row(y) + (size_t)r.left * m_image.planes + rec.outLoPlane,
                               m_image.planes, w, n);
                }
            });
        } else {
            memset(m_out.bytes.data(), 0, bytes);
        }
        m_out.rect = r;
        m_out.lo = rec.outLoPlane;
        m_out.hi = rec.outHiPlane;
        m_outPending = true;
        rec.outData = m_out.bytes.data();
        rec.outRowBytes = w * n;
    }

    rec.maskData = nullptr;
    rec.maskRowBytes = 0;
    if (wantMask) {
        const Rect& r = rec.maskRect;
        int32 w = r.right - r.left;
        m_maskBuffer.bytes.resize((size_t)w * (r.bottom - r.top));
        const bool rows = maskFactor == 1 && r.right <= m_mask->width && r.bottom <= m_mask->height;
        for (int32 y = r.top; y < r.bottom; ++y) {
            int32 sy = std::min(y * maskFactor, m_mask->height - 1);
            if (rows) {
                memcpy(m_maskBuffer.bytes.data() + (size_t)(y - r.top) * w,
                       m_mask->bytes.data() + (size_t)y * m_mask->width + r.left, (size_t)w);
                continue;
            }
            for (int32 x = 0; x < w; ++x) {
                int32 sx = std::min((r.left + x) * maskFactor, m_mask->width - 1);
                m_maskBuffer.bytes[(size_t)(y - r.top) * w + x] = m_mask->bytes[(size_t)sy * m_mask->width + sx];
            }
        }
        rec.maskData = m_maskBuffer.bytes.data();
        rec.maskRowBytes = w;
    }
    return noErr;
}

Boolean KvFilterHost::TestAbort()
{
    ++m_abortTests;
    if (m_stop && m_stop->load())
        return 1;
    return m_cancelAfter >= 0 && m_abortTests >= m_cancelAfter;
}

void KvFilterHost::Progress(int32 done, int32 total)
{
    m_progress.emplace_back(done, total);
    if (m_progressSink)
        m_progressSink(done, total);
}

Handle KvFilterHost::NewHandle(int32 size)
{
    if (m_faults.refuseNewHandle || size < 0)
        return nullptr;
    auto block = std::make_unique<KvPIHandleBlock>();
    block->bytes.assign((size_t)size, 0);
    m_handles.push_back(std::move(block));
    return m_handles.back().get();
}

void KvFilterHost::DisposeHandle(Handle h)
{
    auto it = std::find_if(m_handles.begin(), m_handles.end(), [h](auto& b) { return b.get() == h; });
    if (it != m_handles.end())
        m_handles.erase(it);
}

int32 KvFilterHost::GetHandleSize(Handle h)
{
    for (auto& b : m_handles)
        if (b.get() == h)
            return (int32)b->bytes.size();
    return 0;
}

Ptr KvFilterHost::LockHandle(Handle h)
{
    for (auto& b : m_handles) {
        if (b.get() == h) {
            ++b->locks;
            return b->bytes.data();
        }
    }
    return nullptr;
}

void KvFilterHost::UnlockHandle(Handle h)
{
    for (auto& b : m_handles)
        if (b.get() == h && b->locks > 0)
            --b->locks;
}

int16 KvFilterHost::ColourServices(ColorServicesInfo* info)
{
    if (!info || info->selector != plugIncolorServicesChooseColor || !m_picker)
        return userCanceledErr;
    int16 rgb[3] = {info->colorComponents[0], info->colorComponents[1], info->colorComponents[2]};
    if (!m_picker(rgb))
        return userCanceledErr;
    for (int i = 0; i < 3; ++i)
        info->colorComponents[i] = rgb[i];
    info->colorComponents[3] = 0;
    return noErr;
}
