#include "host/KvHostImageFileShared.h"

#include "KvImage/KvImageFileWriter.h"
#include "KvUtil2/KvSideWorker.h"
#include "KvUtil2/KvWorkers.h"
#include "platform/win32/KvWinKernel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

using namespace KvHostImageFileShared;

namespace {

// Rows converted and written at once: about a megabyte of a wide picture.
constexpr int32 kEarlyRowsAWrite = 32;

}  // namespace

struct KvHostEarlyOutput::State {
    const KvHostImage* image = nullptr;
    std::string path;
    OutputPlace place;
    TempOutput temp;
    KvImageMetadata meta;
    std::vector<std::string> told;
    KvBmpRowsHeader head;
    bool keepAlpha = false;
    // Room taken from the file's start before Begin, less than the file will hold (0: none).
    off_t reserved = 0;

    std::mutex lock;
    std::condition_variable idle;  // the rows in hand are written
    std::deque<std::pair<int32, int32>> queue;
    int32 busyTop = 0, busyBottom = 0;  // the rows the writer has in hand
    bool stopping = false;
    bool begun = false;            // Begin has laid out the file: its header and rows may go in
    int failure = 0;               // the reason of the first write that failed
    std::vector<uint8_t> written;  // 1 for each row of the image the file holds as it is now
    KvSideWorker writer;           // takes the file's room and writes the rows told of

    // Rows [top, bottom) of the image into their place in the file (which is bottom-up): 0, or
    // the reason they could not be written.
    int WriteRows(int32 top, int32 bottom, std::vector<BYTE>& chunk) const
    {
        const int32 rows = image->height, n = bottom - top;
        const size_t bytes = (size_t)n * head.rowBytes;
        if (chunk.size() < bytes)
            chunk.resize(bytes, 0);  // the rows' padding stays zero
        for (int32 i = 0; i < n; ++i)
            ToDibRow(*image, bottom - 1 - i, keepAlpha, chunk.data() + (size_t)i * head.rowBytes);
        const off_t at = (off_t)head.bytes.size() + (off_t)(rows - bottom) * head.rowBytes;
        return KvWriteAllAt(temp.fd, chunk.data(), bytes, at);
    }

    // Taken while the picture is read and Begin has not laid the file out: the room only, the
    // file's size left as it is (none of it can lie past the file's end).
    void TakeReservedRoom() const { (void)!fallocate(temp.fd, FALLOC_FL_KEEP_SIZE, 0, reserved); }

    // Once Begin has laid the file out, while the filter starts: the file's room past what was
    // reserved, so that the writes then only copy. Where the file system cannot, the writes take
    // it as they go, and say what fails.
    void TakeRoom()
    {
        const off_t bytes = (off_t)head.bytes.size() + (off_t)head.imageBytes + (off_t)meta.icc.size();
        const off_t from = std::min(reserved, bytes);
        if (bytes > from)
            (void)!fallocate(temp.fd, 0, from, bytes - from);
        if (reserved) {
            // Begin left the header to the writer, which held the file meanwhile.
            if (const int error = KvWriteAllAt(temp.fd, head.bytes.data(), head.bytes.size(), 0)) {
                std::lock_guard<std::mutex> hold(lock);
                failure = error;
            }
        }
    }

    // The rows told of so far, a few at a time, until none is left or the writer stops (what is
    // left then is written on all the workers at once).
    void WriteQueued()
    {
        std::vector<BYTE> chunk;
        std::unique_lock<std::mutex> hold(lock);
        while (!queue.empty() && !stopping) {
            const auto [top, bottom] = queue.front();
            queue.pop_front();
            const int32 end = std::min(bottom, top + kEarlyRowsAWrite);
            if (end < bottom)
                queue.emplace_front(end, bottom);
            if (failure)
                continue;
            busyTop = top;
            busyBottom = end;
            hold.unlock();
            int error;
            try {
                error = WriteRows(top, end, chunk);
            } catch (const std::bad_alloc&) {
                error = ENOMEM;
            }
            hold.lock();
            busyTop = busyBottom = 0;
            if (error)
                failure = error;
            else
                std::fill(written.begin() + top, written.begin() + end, (uint8_t)1);
            idle.notify_all();
        }
    }

    // The rows of [top, bottom) that the image has; false when none.
    bool ClipRows(int32& top, int32& bottom) const
    {
        top = std::max<int32>(top, 0);
        bottom = std::min<int32>(bottom, image->height);
        return top < bottom;
    }

    ~State() { Stop(); }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        // The room and the header are taken and written whatever comes; the rows still waiting
        // are passed over.
        try {
            writer.Wait();
        } catch (...) {
            // Rows not marked written are written again by Finish.
        }
        writer.End();
    }
};

KvHostEarlyOutput::KvHostEarlyOutput() = default;

KvHostEarlyOutput::~KvHostEarlyOutput()
{
    // The file without a name goes with its descriptor.
    if (m)
        m->Stop();
}

// The file, where OUTPUT is written early: a BMP, more than one worker drawing, a folder whose file
// system gives files without a name; else null.
std::unique_ptr<KvHostEarlyOutput::State> KvHostEarlyOutput::Open(const std::string& path)
{
    if (KvWorkerCount() <= 1)
        return nullptr;
    std::string error;
    auto s = std::make_unique<KvHostEarlyOutput::State>();
    if (!s->place.Find(path, error) || s->place.format->type != KvImageFileType::Bmp ||
        !s->temp.CreateAnonymous(s->place.folder))
        return nullptr;
    s->path = path;
    return s;
}

void KvHostEarlyOutput::Reserve(const std::string& path, int32 width, int32 height)
{
    if (m || width <= 0 || height <= 0)
        return;
    try {
        std::unique_ptr<State> s = Open(path);
        if (!s)
            return;
        // Less than the file holds whatever its header, its transparency or a turn of the
        // picture: the smallest header, 24-bit rows, the lesser of the two ways round.
        const KvBmpRowsHeader across = KvBmpRowsHeaderOf(width, height, 24, nullptr);
        const KvBmpRowsHeader turned = KvBmpRowsHeaderOf(height, width, 24, nullptr);
        s->reserved = (off_t)across.bytes.size() + (off_t)std::min(across.imageBytes, turned.imageBytes);
        State* state = s.get();
        if (!s->writer.Start() || !s->writer.Hand([state] { state->TakeReservedRoom(); }))
            return;
        m = std::move(s);
    } catch (const std::exception&) {
        // No thread or no memory: Begin makes the file, as without this.
    }
}

bool KvHostEarlyOutput::Begin(const std::string& path, const KvHostImage& image, const KvImageMetadata* metadata)
{
    if (m && m->begun)
        return false;  // begun once already
    std::unique_ptr<State> s = std::move(m);
    if (s && (s->path != path || image.height <= 0))
        s.reset();  // its writer ends and the file goes with it
    if (image.height <= 0)
        return false;
    const bool reserved = s != nullptr;
    if (!s) {
        try {
            s = Open(path);
        } catch (const std::exception&) {
            return false;
        }
        if (!s)
            return false;  // the whole file is written after the run, which says what fails
    }
    try {
        s->image = &image;
        s->meta = FitMetadata(*s->place.format, image, metadata, s->told);
        s->keepAlpha = image.planes == 4 && (s->place.format->holds & kKvHoldsAlpha);
        s->head = KvBmpRowsHeaderOf(image.width, image.height, s->keepAlpha ? 32 : 24, &s->meta);
        s->written.assign((size_t)image.height, 0);
        // Where the room was reserved, the writer holding the file writes the header.
        if (!reserved && KvWriteAllAt(s->temp.fd, s->head.bytes.data(), s->head.bytes.size(), 0) != 0)
            return false;
        State* state = s.get();
        if (!s->writer.Start() || !s->writer.Hand([state] { state->TakeRoom(); }))
            return false;  // no thread can be had, or no memory
        s->begun = true;
    } catch (const std::exception&) {
        return false;  // no memory
    }
    m = std::move(s);
    return true;
}

void KvHostEarlyOutput::RowsChanging(int32 top, int32 bottom)
{
    if (!m || !m->ClipRows(top, bottom))
        return;
    std::unique_lock<std::mutex> hold(m->lock);
    m->idle.wait(hold, [&] { return m->busyBottom <= top || m->busyTop >= bottom; });
    std::deque<std::pair<int32, int32>> kept;
    for (const auto& [a, b] : m->queue) {
        if (a < top)
            kept.emplace_back(a, std::min(b, top));
        if (b > bottom)
            kept.emplace_back(std::max(a, bottom), b);
    }
    m->queue.swap(kept);
    std::fill(m->written.begin() + top, m->written.begin() + bottom, (uint8_t)0);
}

void KvHostEarlyOutput::RowsChanged(int32 top, int32 bottom)
{
    if (!m || !m->ClipRows(top, bottom))
        return;
    {
        std::lock_guard<std::mutex> hold(m->lock);
        m->queue.emplace_back(top, bottom);
    }
    // Where the writer cannot be handed them, Finish writes the rows as it writes those no band
    // brought.
    State* state = m.get();
    m->writer.Hand([state] { state->WriteQueued(); });
}

void KvHostEarlyOutput::WaitForWritesForTesting()
{
    if (!m)
        return;
    m->writer.Wait();
}

bool KvHostEarlyOutput::Finish(std::string& error, std::vector<std::string>* notes)
{
    if (!m) {
        error = "the output was not begun";
        return false;
    }
    State& s = *m;
    s.Stop();
    // The rows no band brought, or that changed after theirs was written, in pieces on the
    // workers.
    std::atomic<int> failure{s.failure};
    try {
        std::vector<std::pair<int32, int32>> pieces;
        for (int32 y = 0; y < s.image->height && !failure;) {
            if (s.written[(size_t)y]) {
                ++y;
                continue;
            }
            const int32 top = y;
            while (y < s.image->height && y - top < kEarlyRowsAWrite && !s.written[(size_t)y])
                ++y;
            pieces.emplace_back(top, y);
        }
        KvForEachPiece((long)pieces.size(), [&](long i) {
            if (failure)
                return;
            std::vector<BYTE> chunk;
            if (const int e = s.WriteRows(pieces[(size_t)i].first, pieces[(size_t)i].second, chunk)) {
                int none = 0;
                failure.compare_exchange_strong(none, e);
            }
        });
    } catch (const std::bad_alloc&) {
        int none = 0;
        failure.compare_exchange_strong(none, ENOMEM);
    }
    if (!failure && !s.meta.icc.empty())
        failure = KvWriteAllAt(s.temp.fd, s.meta.icc.data(), s.meta.icc.size(),
                          (off_t)s.head.bytes.size() + (off_t)s.head.imageBytes);
    const int why = failure;
    try {
        NoteTransparencyLeftOut(*s.place.format, *s.image, s.told);
    } catch (const std::bad_alloc&) {
        // The note alone is lost; the file is whole.
    }
    SignalCleanup cleanup;
    const bool ok = CommitTemp(s.path, s.place, s.temp, cleanup, why == 0, why ? strerror(why) : "", error);
    if (ok && notes)
        for (const std::string& note : s.told)
            notes->push_back(s.path + ": " + note);
    m.reset();
    return ok;
}
