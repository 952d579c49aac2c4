#include "KvImage/KvImageRowBands.h"

#include "KvUtil2/KvWorkers.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr size_t kBandBytes = size_t(1) << 20;
std::atomic<size_t> g_bandBytes{0};

}  // namespace

size_t KvImageBandBytes()
{
    const size_t set = g_bandBytes.load(std::memory_order_relaxed);
    return set ? set : kBandBytes;
}

void KvSetImageBandBytesForTesting(size_t bytes) { g_bandBytes = bytes; }

void KvForEachRowBand(long rows, size_t rowBytes, const std::function<void(long, long)>& band)
{
    if (rows <= 0)
        return;
    // As many bands as the bytes need, whatever the workers' number: fewer workers only take
    // longer, and a test sets the cut with the band's size alone.
    const size_t perBand = std::max<size_t>(1, KvImageBandBytes() / std::max<size_t>(rowBytes, 1));
    const long bands = (long)std::min<size_t>((size_t)rows, ((size_t)rows + perBand - 1) / perBand);
    KvForEachPiece(bands, [&](long i) { band(rows * i / bands, rows * (i + 1) / bands); });
}
