#include "KvPSGlow.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

std::vector<BYTE> KvPSDiscMask(int radius)
{
    std::vector<BYTE> mask((size_t)(radius * radius));
    for (int dy = 1; dy <= radius; ++dy)
        for (int dx = 1; dx <= radius; ++dx) {
            double c = (double)radius + 1.0 - std::sqrt((double)(dx * dx + dy * dy));
            c = c < 0.0 ? 0.0 : (c > 1.0 ? 1.0 : c);
            mask[(size_t)((dy - 1) * radius + (dx - 1))] = (BYTE)(int)(255.0 * c);
        }
    return mask;
}

namespace {

// Each radius's mask is computed once and kept for the life of the process.
const std::vector<BYTE>& KvPSCachedDiscMask(int radius)
{
    static std::mutex lock;
    static std::map<int, std::vector<BYTE>> masks;
    std::lock_guard<std::mutex> guard(lock);
    auto found = masks.find(radius);
    if (found == masks.end())
        found = masks.emplace(radius, KvPSDiscMask(radius)).first;
    return found->second;
}

inline void KvPSRaise(BYTE* p, int v)
{
    if (*p < v)
        *p = (BYTE)v;
}

// One run of n equal values v from x0 in row y, stamped as the pixels would be one by one: the
// full value along the row (widened by R) and down the run's columns, the disc-weighted corners
// beyond its ends, each corner pixel taking the weight of the nearer end.
void KvPSStampRun(const KvBlurPlane& d, LONG x0, LONG n, LONG y, int v, int R, const std::vector<BYTE>& mask)
{
    const LONG x1 = x0 + n - 1;
    for (LONG x = x0 - R; x <= x1 + R; ++x)
        KvPSRaise(d.At(x, y), v);
    for (int dy = 1; dy <= R; ++dy) {
        BYTE* up = d.At(x0, y - dy);
        BYTE* down = d.At(x0, y + dy);
        for (LONG i = 0; i < n; ++i) {
            KvPSRaise(up + i, v);
            KvPSRaise(down + i, v);
        }
        for (int dx = 1; dx <= R; ++dx) {
            const int w = (v * mask[(size_t)((dy - 1) * R + (dx - 1))]) >> 8;
            if (w == 0)
                continue;
            KvPSRaise(d.At(x0 - dx, y - dy), w);
            KvPSRaise(d.At(x0 - dx, y + dy), w);
            KvPSRaise(d.At(x1 + dx, y - dy), w);
            KvPSRaise(d.At(x1 + dx, y + dy), w);
        }
    }
}

}  // namespace

void KvPSSpreadAlpha(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& area, int radius,
                     int strength)
{
    if (radius < 1)
        return;
    // 256 counts as 255; out-of-range strengths are held to the byte range.
    const int q = std::clamp(strength, 0, 256) >= 255 ? 255 : std::clamp(strength, 0, 255);
    const std::vector<BYTE>& mask = KvPSCachedDiscMask(radius);
    const KvRect scan(area.left + radius, area.top + radius, area.right - radius, area.bottom - radius);
    for (LONG y = scan.top; y < scan.bottom; ++y) {
        const BYTE* row = source.At(0, y);
        LONG x = scan.left;
        while (x < scan.right) {
            const BYTE a = row[x];
            if (a == 0) {
                ++x;
                continue;
            }
            LONG end = x + 1;
            while (end < scan.right && row[end] == a)
                ++end;
            const int v = q == 255 ? a : (a * q) >> 8;
            if (v > 0)
                KvPSStampRun(destination, x, end - x, y, v, radius, mask);
            x = end;
        }
    }
}
