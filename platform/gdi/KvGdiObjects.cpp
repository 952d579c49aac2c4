// The handle table and the pixel formats shared by every GDI operation.
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiKeptBlocks.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace kvgdi {

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<KvGdiObject>> objects;
    // Handles count up and are never reused, so a stale handle cannot reach a newer object.
    uintptr_t next = 0x10000;
};

Table& TheTable()
{
    // Freed only at the module's end, after every static object that may still release a handle.
    return KvModuleSingleton<Table, Table>();
}

int MaskShift(DWORD mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int MaskWidth(DWORD mask)
{
    mask >>= MaskShift(mask);
    int w = 0;
    while (mask & 1) {
        mask >>= 1;
        ++w;
    }
    return w;
}

BYTE ExtractChannel(DWORD v, DWORD mask)
{
    if (!mask)
        return 0;
    int w = MaskWidth(mask);
    DWORD c = (v & mask) >> MaskShift(mask);
    if (w >= 8)
        return (BYTE)(c >> (w - 8));
    return (BYTE)(c << (8 - w));
}

DWORD PlaceChannel(BYTE c, DWORD mask)
{
    if (!mask)
        return 0;
    int w = MaskWidth(mask);
    DWORD v = w >= 8 ? (DWORD)c << (w - 8) : (DWORD)c >> (8 - w);
    return (v << MaskShift(mask)) & mask;
}

}  // namespace

HGDIOBJ Add(std::unique_ptr<KvGdiObject> object)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    uintptr_t h = t.next;
    t.next += 4;
    t.objects.emplace(h, std::move(object));
    return reinterpret_cast<HGDIOBJ>(h);
}

KvGdiObject* Find(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second.get();
}

bool Remove(HGDIOBJ handle)
{
    std::unique_ptr<KvGdiObject> doomed;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> g(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end() || it->second->stock)
            return false;
        doomed = std::move(it->second);
        t.objects.erase(it);
    }
    return true;  // destroyed outside the lock: destructors may look up other handles
}

KvGdiDC* GetDCObject(HDC dc)
{
    return Get<KvGdiDC>(dc);
}

KvGdiBitmap::~KvGdiBitmap()
{
    GiveBackBlock(storage, storageBytes);
}

namespace {

constexpr size_t kKeepFrom = size_t(1) << 20;   // smaller blocks are cheap to get anew
constexpr size_t kKeepAtMost = size_t(1) << 30;  // in all, and at most what is in use
// What may stay kept when less than this is in use: a process that draws the same small picture
// again (a preview, a series of small images) finds its blocks, while the blocks of a large
// picture, each larger than this, still go with the last one in use.
constexpr size_t kKeepIdle = size_t(16) << 20;
constexpr size_t kKeepBlocks = 24;

// A fixed table, never destroyed and never allocated: bitmaps freed during the process's end
// still find it, and it adds nothing to what the process's allocations count. Its blocks are
// freed at the module's end (CloseKept).
struct KeptBlock {
    BYTE* block;
    size_t bytes;
};
std::mutex g_keptLock;
KeptBlock g_kept[kKeepBlocks];  // oldest first
size_t g_keptCount = 0;
size_t g_keptTotal = 0;
// The large blocks handed out and not yet given back. What is kept never passes this (or the idle
// allowance, when less is in use): the kept blocks at most double what the pictures in use hold,
// and once the last of them goes, what is kept goes down to what the pictures still open hold.
size_t g_inUse = 0;
std::atomic<KvBlockClearer> g_clearer{nullptr};

void ForgetKept(size_t i)
{
    g_keptTotal -= g_kept[i].bytes;
    for (size_t j = i + 1; j < g_keptCount; ++j)
        g_kept[j - 1] = g_kept[j];
    --g_keptCount;
}

void DropKept()
{
    std::lock_guard<std::mutex> guard(g_keptLock);
    for (size_t i = 0; i < g_keptCount; ++i)
        std::free(g_kept[i].block);
    g_keptCount = 0;
    g_keptTotal = 0;
}

// Once the module has ended nothing would take a kept block again, and an unloaded module's
// table would lose them: what is kept is freed then, and what is given back later freed at once.
bool g_keptClosed = false;

void CloseKept()
{
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        g_keptClosed = true;
    }
    DropKept();
}

struct CloseKeptAtModuleEnd {
    CloseKeptAtModuleEnd() { KvAtModuleEnd(CloseKept); }
} g_closeKeptAtModuleEnd;

}  // namespace

BYTE* TakeZeroedBlock(size_t bytes, size_t* held)
{
    if (bytes == 0)
        bytes = 1;
    if (held)
        *held = bytes;
    if (bytes >= kKeepFrom) {
        BYTE* found = nullptr;
        size_t foundBytes = 0;
        BYTE* released[kKeepBlocks];
        size_t n = 0;
        {
            std::lock_guard<std::mutex> guard(g_keptLock);
            // The smallest kept block that holds the request without wasting more than a
            // quarter of itself: layers of nearly the same bounds share their blocks.
            size_t best = g_keptCount;
            for (size_t i = 0; i < g_keptCount; ++i) {
                const size_t b = g_kept[i].bytes;
                if (b >= bytes && b - bytes <= b / 4 && (best == g_keptCount || b < g_kept[best].bytes))
                    best = i;
            }
            if (best < g_keptCount) {
                found = g_kept[best].block;
                foundBytes = g_kept[best].bytes;
                ForgetKept(best);
                g_inUse += foundBytes;
            } else {
                // Nothing kept fits: the sizes have moved on (the next picture, or layers of other
                // bounds), and what is kept is let go before this block is made, so that it
                // never lies beside the blocks that took its place.
                for (size_t i = 0; i < g_keptCount; ++i)
                    released[n++] = g_kept[i].block;
                g_keptCount = 0;
                g_keptTotal = 0;
            }
        }
        for (size_t i = 0; i < n; ++i)
            std::free(released[i]);
        if (found) {
            // Only the part asked for is ever read: the rest stays as it was.
            const KvBlockClearer clear = g_clearer.load(std::memory_order_acquire);
            if (clear && bytes >= kClearerFrom)
                clear(found, bytes);
            else
                std::memset(found, 0, bytes);
            if (held)
                *held = foundBytes;
            return found;
        }
    }
    BYTE* block = static_cast<BYTE*>(std::calloc(bytes, 1));
    if (!block) {
        // What is kept is only there to save time: under a memory limit it goes back first.
        DropKept();
        block = static_cast<BYTE*>(std::calloc(bytes, 1));
    }
    if (block && bytes >= kKeepFrom) {
        std::lock_guard<std::mutex> guard(g_keptLock);
        g_inUse += bytes;
    }
    return block;
}

void GiveBackBlock(BYTE* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes < kKeepFrom) {
        std::free(block);
        return;
    }
    BYTE* released[kKeepBlocks + 1];
    size_t n = 0;
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        g_inUse -= std::min(g_inUse, bytes);
        const size_t room = std::min(kKeepAtMost, std::max(g_inUse, kKeepIdle));
        if (g_keptClosed || bytes > room) {
            released[n++] = block;
            block = nullptr;
        }
        // The oldest go first: to make room for this block, or to keep within what is in use.
        while (g_keptCount > 0 && (g_keptTotal + (block ? bytes : 0) > room || (block && g_keptCount >= kKeepBlocks))) {
            released[n++] = g_kept[0].block;
            ForgetKept(0);
        }
        if (block) {
            g_kept[g_keptCount++] = KeptBlock{block, bytes};
            g_keptTotal += bytes;
        }
    }
    for (size_t i = 0; i < n; ++i)
        std::free(released[i]);
}

void SetBlockClearer(KvBlockClearer clear)
{
    g_clearer.store(clear, std::memory_order_release);
}

size_t KeptBlockBytes()
{
    std::lock_guard<std::mutex> guard(g_keptLock);
    return g_keptTotal;
}

size_t BlockBytesInUse()
{
    std::lock_guard<std::mutex> guard(g_keptLock);
    return g_inUse;
}

bool KvGdiDib::Init(const BITMAPINFO* info, const void* pixels)
{
    if (!info)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return false;
    switch (h.biBitCount) {
    case 1: case 2: case 4: case 8: case 24:
        if (h.biCompression != BI_RGB)
            return false;
        break;
    case 16: case 32:
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
            return false;
        break;
    default:
        return false;
    }
    width = h.biWidth;
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    topDown = h.biHeight < 0;
    bitCount = h.biBitCount;
    uint64_t row = (((uint64_t)width * (uint64_t)bitCount + 31) / 32) * 4;
    if (row * (uint64_t)height > 0x7FFFFFFFu)
        return false;
    rowBytes = (DWORD)row;
    compression = h.biCompression;
    bits = (BYTE*)pixels;
    const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
    colours = nullptr;
    colourCount = 0;
    if (bitCount <= 8) {
        colours = reinterpret_cast<const RGBQUAD*>(after);
        colourCount = h.biClrUsed ? (int)h.biClrUsed : 1 << bitCount;
        if (colourCount > (1 << bitCount))
            colourCount = 1 << bitCount;
    } else if (compression == BI_BITFIELDS) {
        // A 40-byte header keeps its masks after it; the larger headers keep them inside.
        const BYTE* m = h.biSize == sizeof(BITMAPINFOHEADER)
                            ? after
                            : reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER);
        std::memcpy(masks, m, sizeof masks);
    } else if (bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    return true;
}

DWORD KvGdiDib::ReadRaw(LONG x, LONG y) const
{
    const BYTE* r = Row(y);
    switch (bitCount) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (r[x >> 2] >> ((3 - (x & 3)) * 2)) & 3;
    case 4: return (r[x >> 1] >> ((1 - (x & 1)) * 4)) & 15;
    case 8: return r[x];
    case 16: return (DWORD)r[2 * x] | ((DWORD)r[2 * x + 1] << 8);
    case 24: return (DWORD)r[3 * x] | ((DWORD)r[3 * x + 1] << 8) | ((DWORD)r[3 * x + 2] << 16);
    case 32: {
        DWORD v;
        std::memcpy(&v, r + 4 * x, 4);
        return v;
    }
    }
    return 0;
}

void KvGdiDib::WriteRaw(LONG x, LONG y, DWORD v) const
{
    BYTE* r = Row(y);
    switch (bitCount) {
    case 1: {
        int s = 7 - (x & 7);
        r[x >> 3] = (BYTE)((r[x >> 3] & ~(1 << s)) | ((v & 1) << s));
        break;
    }
    case 2: {
        int s = (3 - (x & 3)) * 2;
        r[x >> 2] = (BYTE)((r[x >> 2] & ~(3 << s)) | ((v & 3) << s));
        break;
    }
    case 4: {
        int s = (1 - (x & 1)) * 4;
        r[x >> 1] = (BYTE)((r[x >> 1] & ~(15 << s)) | ((v & 15) << s));
        break;
    }
    case 8: r[x] = (BYTE)v; break;
    case 16:
        r[2 * x] = (BYTE)v;
        r[2 * x + 1] = (BYTE)(v >> 8);
        break;
    case 24:
        r[3 * x] = (BYTE)v;
        r[3 * x + 1] = (BYTE)(v >> 8);
        r[3 * x + 2] = (BYTE)(v >> 16);
        break;
    case 32: std::memcpy(r + 4 * x, &v, 4); break;
    }
}

COLORREF KvGdiDib::Read(LONG x, LONG y) const
{
    DWORD v = ReadRaw(x, y);
    if (bitCount <= 8) {
        if ((int)v >= colourCount)
            return 0;
        const RGBQUAD& q = colours[v];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (bitCount == 24 || (bitCount == 32 && compression == BI_RGB))
        return RGB((BYTE)(v >> 16), (BYTE)(v >> 8), (BYTE)v);
    return RGB(ExtractChannel(v, masks[0]), ExtractChannel(v, masks[1]),
               ExtractChannel(v, masks[2]));
}

void KvGdiDib::Write(LONG x, LONG y, COLORREF c) const
{
    DWORD v;
    if (bitCount <= 8)
        v = (DWORD)NearestIndex(colours, colourCount, c);
    else if (bitCount == 24 || (bitCount == 32 && compression == BI_RGB))
        v = ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
    else
        v = PlaceChannel(GetRValue(c), masks[0]) | PlaceChannel(GetGValue(c), masks[1]) |
            PlaceChannel(GetBValue(c), masks[2]);
    WriteRaw(x, y, v);
}

int NearestIndex(const RGBQUAD* table, int count, COLORREF c)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        long dr = (long)table[i].rgbRed - GetRValue(c);
        long dg = (long)table[i].rgbGreen - GetGValue(c);
        long db = (long)table[i].rgbBlue - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

}  // namespace kvgdi
