// The host side of the filter interface: one image offered to a filter module through a filter
// record, its requested areas delivered by advanceState at the sampling rates, with abort,
// progress, parameter handles, colour services and the error string.
#pragma once

#include "platform/filter/KvPIFilter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Makes the elements of a vector grown without a value as their type's default leaves them
// (bytes: as the memory holds them), so that a block cleared beforehand on the workers is not
// written over once more on the calling thread.
template <class T>
struct KvDefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = KvDefaultInitAllocator<U>;
    };
    KvDefaultInitAllocator() = default;
    template <class U>
    KvDefaultInitAllocator(const KvDefaultInitAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new ((void*)p) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new ((void*)p) U(std::forward<Args>(args)...);
    }
};

// Interleaved 8-bit planes: red, green, blue and, with four planes, transparency.
struct KvHostImage {
    int32 width = 0;
    int32 height = 0;
    int32 planes = 3;
    // Grown by Allocate with every byte zero.
    std::vector<uint8_t, KvDefaultInitAllocator<uint8_t>> pixels;

    void Allocate(int32 w, int32 h, int32 p);
    uint8_t* Row(int32 y) { return pixels.data() + (size_t)y * RowBytes(); }
    const uint8_t* Row(int32 y) const { return pixels.data() + (size_t)y * RowBytes(); }
    size_t RowBytes() const { return (size_t)width * (size_t)planes; }
};

// One byte per pixel, 0 unselected to 255 selected, the image's size.
struct KvHostMask {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint8_t> bytes;
};

// Failures a test can make the host produce.
struct KvHostFaults {
    int advanceFailAt = 0;        // the n-th advanceState call (1-based) refuses; 0 never
    int16 advanceFailCode = 0;
    bool refuseNewHandle = false;
    bool noErrorString = false;   // the record's errorString is null
    bool noSavedStretches = false;  // kept blocks are allocated one by one, as where no stretch maps
};

// What the filter asked of the host, for tests and diagnostics.
struct KvHostRequest {
    Rect inRect, outRect, maskRect;
    int16 inLoPlane, inHiPlane, outLoPlane, outHiPlane;
    Fixed inputRate, maskRate;
};

// Told, on the thread that calls the filter, of the image's rows the host is about to change
// and of those it has changed, so that the rows can be read elsewhere while the filter runs.
class KvHostRowWatcher {
public:
    // Told on the thread that calls the filter, or on the one that lays the outputs in behind
    // it (KvFilterHost::SetCommitBehind), one call at a time.
    // Rows [top, bottom) are about to be written: no one may read them until RowsChanged.
    virtual void RowsChanging(int32 top, int32 bottom) = 0;
    // Rows [top, bottom) hold the filter's output, until the next RowsChanging of any of them.
    virtual void RowsChanged(int32 top, int32 bottom) = 0;

protected:
    ~KvHostRowWatcher() = default;
};

class KvFilterHost {
public:
    // The image is filtered in place: what the filter writes lands in it. The selection, when
    // given, is the filtered area (left, top, right, bottom); otherwise the whole image.
    KvFilterHost(KvHostImage& image, const KvHostMask* mask = nullptr, const VRect* selection = nullptr);
    ~KvFilterHost();
    KvFilterHost(const KvFilterHost&) = delete;
    KvFilterHost& operator=(const KvFilterHost&) = delete;

    // The property list's answer to "copy the source to the destination".
    void SetCopySourceToOutput(bool copy) { m_copySource = copy; }
    // The abort test answers yes from its n-th call on (it is asked once per tile); < 0 never.
    void SetCancelAfter(int tiles) { m_cancelAfter = tiles; }
    // The abort test answers yes once the flag is set (the run was told to stop from outside).
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    void SetProgressSink(std::function<void(int32, int32)> sink) { m_progressSink = std::move(sink); }
    // Chooses a colour (red, green, blue in/out); false when the user declines.
    void SetColourPicker(std::function<bool(int16*)> picker) { m_picker = std::move(picker); }
    void SetRowWatcher(KvHostRowWatcher* watcher) { m_watcher = watcher; }
    // With more than one worker, an output the filter hands back is laid into the image on a
    // thread of the host's own while the filter goes on to the next, where the next request
    // reads nothing it writes; every call of the filter ends with its outputs in the image.
    // Otherwise (and by default) advanceState returns with the output in the image. The row
    // watcher is then told on that thread.
    void SetCommitBehind(bool behind) { m_commitBehind = behind; }

    KvHostFaults& Faults() { return m_faults; }
    FilterRecord& Record() { return m_record; }
    int32& Data() { return m_data; }

    // One selector call; returns the filter's result (noErr when it left it alone).
    int16 Call(KvPluginEntry entry, int16 selector);
    // A whole run: Parameters, Prepare, Start, Continue while the filter asks, Finish.
    int16 Run(KvPluginEntry entry);
    // The text of the last failure: the filter's error string for errReportString, else a
    // description of the code.
    std::string ErrorText(int16 result) const;

    // Observations.
    const std::vector<KvHostRequest>& Requests() const { return m_requests; }
    const std::vector<std::pair<int32, int32>>& ProgressCalls() const { return m_progress; }
    int AbortTests() const { return m_abortTests; }
    int LiveHandles() const;
    // Whether an output of the run has changed any pixel of the image.
    bool ChangedAnyPixel() const;

    // Callbacks of the record (public for the trampolines).
    int16 AdvanceState();
    Boolean TestAbort();
    void Progress(int32 done, int32 total);
    Handle NewHandle(int32 size);
    void DisposeHandle(Handle h);
    int32 GetHandleSize(Handle h);
    Ptr LockHandle(Handle h);
    void UnlockHandle(Handle h);
    int16 ColourServices(ColorServicesInfo* info);

private:
    // A buffer's bytes are left as a resize makes them: every byte handed to the filter is
    // written first, so none is cleared for nothing.
    struct Buffer {
        std::vector<uint8_t, KvDefaultInitAllocator<uint8_t>> bytes;
        Rect rect{};
        int16 lo = 0, hi = 0;
    };
    // The output the filter handed back, laid into the image: here, or behind the filter where
    // `next` (the rows the next request reads from the image) is given and no input is asked
    // for. False when memory for keeping aside the pixels as they were before the run ran out,
    // here or behind.
    bool CommitOutput(const Rect* next = nullptr, bool input = false);
    bool CommitBuffer(const Buffer& out, bool masked);
    // Waits for the output being laid in behind the filter; false when it ran out of memory.
    bool FinishCommitBehind();
    void EndCommitThread();
    bool Sample(const Rect& r, Fixed rate, int32& factor) const;
    bool PlanesValid(int16 lo, int16 hi) const;
    // The image as it was before the run, at (x, y): what the filter reads and what a masked
    // output is weighed against.
    const uint8_t* SourcePixel(int32 x, int32 y) const;
    bool SaveBlock(size_t block);

    KvHostImage& m_image;
    // The pixels as they were before the run are not copied whole: a block of the image is kept
    // aside only when an output first changes it, and a block not kept aside still holds them.
    static constexpr int32 kBlockShift = 6;
    static constexpr int32 kBlockSide = 1 << kBlockShift;
    int32 m_blockColumns = 0;
    std::vector<uint8_t*> m_saved;  // each block's kept pixels, or null
    // Where the kept blocks live: stretches of 2 MiB taken in turn, in huge pages where the system
    // has them, so that keeping a block costs neither a fresh page of its own nor the allocator's
    // one lock; a block is taken on its own only where no stretch can be mapped.
    struct SavedStore {
        std::mutex lock;
        std::vector<std::pair<void*, size_t>> stretches;  // mapped, and their lengths
        uint8_t* next = nullptr;
        size_t left = 0;
        std::vector<std::unique_ptr<uint8_t[]>> alone;
        ~SavedStore();
        uint8_t* Take(size_t bytes, bool stretches);
    } m_savedStore;
    const KvHostMask* m_mask;
    FilterRecord m_record{};
    HandleProcs m_handleProcs{};
    Str255 m_errorString{};
    int32 m_data = 0;
    bool m_copySource = true;
    int m_cancelAfter = -1;
    const std::atomic<bool>* m_stop = nullptr;
    std::function<void(int32, int32)> m_progressSink;
    std::function<bool(int16*)> m_picker;
    KvHostRowWatcher* m_watcher = nullptr;
    KvHostFaults m_faults;

    Buffer m_in, m_out, m_maskBuffer;
    bool m_outPending = false;
    // The output being laid in behind the filter, and the thread that does it.
    bool m_commitBehind = false;
    Buffer m_behind;
    struct Behind;
    std::unique_ptr<Behind> m_behindThread;
    int m_advanceCalls = 0;
    int m_abortTests = 0;
    std::vector<KvHostRequest> m_requests;
    std::vector<std::pair<int32, int32>> m_progress;
    std::vector<std::unique_ptr<struct KvPIHandleBlock>> m_handles;
};
