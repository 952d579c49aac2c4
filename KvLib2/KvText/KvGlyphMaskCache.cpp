#include "KvText/KvGlyphMaskCache.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvText/KvFontEngine.h"

std::shared_ptr<const KvGlyphOutline> KvGlyphMaskCache::FindOutline(unsigned glyph)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_outlines.find(glyph);
    return it == m_outlines.end() ? nullptr : it->second;
}

void KvGlyphMaskCache::KeepOutline(unsigned glyph, std::shared_ptr<const KvGlyphOutline> outline)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_outlines.size() >= kOutlineLimit)
        m_outlines.clear();
    m_outlines[glyph] = std::move(outline);
}

void KvGlyphMaskCache::MakeKey(Key& key, unsigned glyph, SHORT value, const long* x, const long* y, size_t n)
{
    key.glyph = glyph;
    key.value = value;
    key.points.resize(2 * n);
    uint64_t h = 1469598103934665603ull ^ ((uint64_t)glyph << 16) ^ (uint64_t)(USHORT)value;
    for (size_t i = 0; i < n; ++i) {
        key.points[2 * i] = x[i];
        key.points[2 * i + 1] = y[i];
        h = (h ^ (uint64_t)x[i]) * 1099511628211ull;
        h = (h ^ (uint64_t)y[i]) * 1099511628211ull;
    }
    key.hash = h ^ (h >> 29);
}

std::shared_ptr<const KvGlyphMask> KvGlyphMaskCache::FindMask(unsigned glyph, SHORT value, const long* x,
                                                              const long* y, size_t n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    MakeKey(m_probe, glyph, value, x, y, n);
    auto it = m_masks.find(m_probe);
    ++m_probes;
    if (it == m_masks.end())
        return nullptr;
    ++m_hits;
    return it->second;
}

void KvGlyphMaskCache::KeepMask(unsigned glyph, SHORT value, const long* x, const long* y, size_t n,
                                std::shared_ptr<const KvGlyphMask> mask)
{
    if (!mask)
        return;
    const size_t bytes = mask->coverage.size() + 2 * n * sizeof(long) + 64;
    if (bytes > kByteLimit / 4)
        return;  // a glyph this large is drawn again each time rather than crowding out the rest
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bytes + bytes > kByteLimit) {
        m_masks.clear();
        m_bytes = 0;
    }
    Key key;
    MakeKey(key, glyph, value, x, y, n);
    if (m_masks.emplace(std::move(key), std::move(mask)).second)
        m_bytes += bytes;
}

bool KvGlyphMaskCache::ShouldProbe()
{
    const size_t skip = m_skip.load(std::memory_order_relaxed);
    if (skip > 1) {
        m_skip.store(skip - 1, std::memory_order_relaxed);
        return false;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (const size_t left = m_skip.load(std::memory_order_relaxed); left > 0) {
        m_skip.store(left - 1, std::memory_order_relaxed);
        if (left == 1)
            m_probes = m_hits = 0;
        return false;
    }
    // Fewer than one glyph in eight met its mask over the last thousand or so: the glyphs are
    // rendered in place for a while, twice as long after each such round, up to kLongestSkip.
    if (m_probes >= kProbeRound) {
        if (m_hits * 8 < m_probes) {
            m_skip.store(m_skipSpan, std::memory_order_relaxed);
            m_skipSpan = std::min(2 * m_skipSpan, kLongestSkip);
            return false;
        }
        m_probes = m_hits = 0;
        m_skipSpan = kShortestSkip;
    }
    return true;
}

size_t KvGlyphMaskCache::GetMaskCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_masks.size();
}

size_t KvGlyphMaskCache::GetMaskBytes()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bytes;
}

void KvGlyphMaskCache::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_masks.clear();
    m_outlines.clear();
    m_bytes = 0;
}

void KvGlyphMaskCache::ClearMasks()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_masks.clear();
    m_bytes = 0;
}

namespace {

// line[c] = min(line[c], 255 - from[c]) when inked, else max(line[c], from[c]), for c0 <= c < c1.
// Both are idempotent, so the last block of eight may overlap the one before it.
void PaintRow(BYTE* line, const BYTE* from, long c0, long c1, bool inked)
{
#if defined(__SSE2__)
    if (c1 - c0 >= 8) {
        const __m128i ones = _mm_set1_epi8((char)0xFF);
        for (long c = c0;; c += 8) {
            if (c > c1 - 8)
                c = c1 - 8;
            const __m128i cover = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + c));
            const __m128i have = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + c));
            const __m128i put = inked ? _mm_min_epu8(have, _mm_xor_si128(cover, ones)) : _mm_max_epu8(have, cover);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(line + c), put);
            if (c == c1 - 8)
                return;
        }
    }
#endif
    if (inked) {
        for (long c = c0; c < c1; ++c) {
            const BYTE value = (BYTE)(255 - from[c]);
            line[c] = line[c] < value ? line[c] : value;
        }
    } else {
        for (long c = c0; c < c1; ++c)
            line[c] = line[c] > from[c] ? line[c] : from[c];
    }
}

#if defined(__SSE2__)
// PaintRow for rows c1 - c0 of 4 to 16 pixels wide, the width the same for every row: two blocks
// of eight, or of four under eight pixels, the second ending at c1 (they may overlap).
template <bool Inked>
void PaintNarrowRows(BYTE* line, ptrdiff_t linePitch, const BYTE* from, long fromPitch, long c0, long c1, long rows)
{
    const __m128i ones = _mm_set1_epi8((char)0xFF);
    auto put = [&ones](__m128i have, __m128i cover) {
        return Inked ? _mm_min_epu8(have, _mm_xor_si128(cover, ones)) : _mm_max_epu8(have, cover);
    };
    if (c1 - c0 >= 8) {
        const long c2 = c1 - 8;
        for (long r = 0; r < rows; ++r, line += linePitch, from += fromPitch) {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + c0));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(line + c0),
                             put(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + c0)), a));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + c2));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(line + c2),
                             put(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + c2)), b));
        }
        return;
    }
    auto four = [&put](BYTE* to, const BYTE* cover) {
        int have, with;
        std::memcpy(&have, to, 4);
        std::memcpy(&with, cover, 4);
        const int out = _mm_cvtsi128_si32(put(_mm_cvtsi32_si128(have), _mm_cvtsi32_si128(with)));
        std::memcpy(to, &out, 4);
    };
    const long c2 = c1 - 4;
    for (long r = 0; r < rows; ++r, line += linePitch, from += fromPitch) {
        four(line + c0, from + c0);
        four(line + c2, from + c2);
    }
}
#endif

}  // namespace

void KvGlyphMaskCache::Paint(const KvGlyphMask& mask, long anchorX, long anchorY, KvDrawSurfaceRecord& s,
                             bool inked, const LONG* clip, bool aliased, const BYTE* curve)
{
    const long left = clip ? std::max<long>(0, clip[0]) : 0;
    const long right = clip ? std::min<long>(s.width, clip[2]) : s.width;
    const long x0 = anchorX + mask.left;
    const long c0 = std::max<long>(0, left - x0), c1 = std::min<long>(mask.width, right - x0);
    if (c1 <= c0)
        return;
    // Row r of the mask (top first) is y = bottom + height - 1 - r from the anchor, y up: the
    // surface's row first + r, top first. The rows painted are those of the surface and clip.
    const long first = (long)s.height - anchorY - mask.bottom - mask.height;
    const long top = clip ? std::max<long>(0, clip[1]) : 0;
    const long end = clip ? std::min<long>(s.height, clip[3]) : s.height;
    const long r0 = std::max<long>(0, top - first), r1 = std::min<long>(mask.height, end - first);
    const long pitch = mask.Pitch();
#if defined(__SSE2__)
    // Rows of 16 bytes, zero past the glyph, whose 16 pixels all lie in the surface and clip:
    // painted whole, the pixels under the zeros keep their value either way.
    if (!aliased && !curve && pitch == 16 && c0 == 0 && x0 + 16 <= right && r1 > r0) {
        BYTE* line = s.bits + (ptrdiff_t)(first + r0) * s.pitch + x0;
        const BYTE* from = mask.coverage.data() + (size_t)r0 * 16;
        const __m128i ones = _mm_set1_epi8((char)0xFF);
        for (long r = r0; r < r1; ++r, line += s.pitch, from += 16) {
            const __m128i cover = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i have = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
            const __m128i put = inked ? _mm_min_epu8(have, _mm_xor_si128(cover, ones)) : _mm_max_epu8(have, cover);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line), put);
        }
        return;
    }
    // The rows of most glyphs of text: the same narrow width for each, painted block by block.
    if (!aliased && !curve && c1 - c0 >= 4 && c1 - c0 <= 16 && r1 > r0) {
        BYTE* line = s.bits + (ptrdiff_t)(first + r0) * s.pitch + x0;
        const BYTE* from = mask.coverage.data() + (size_t)r0 * (size_t)pitch;
        if (inked)
            PaintNarrowRows<true>(line, s.pitch, from, pitch, c0, c1, r1 - r0);
        else
            PaintNarrowRows<false>(line, s.pitch, from, pitch, c0, c1, r1 - r0);
        return;
    }
#endif
    for (long r = r0; r < r1; ++r) {
        const long row = first + r;
        const BYTE* from = mask.coverage.data() + (size_t)r * (size_t)pitch;
        BYTE* line = s.bits + (ptrdiff_t)row * s.pitch + x0;
        // No coverage leaves a pixel as it is either way.
        if (!aliased && !curve) {
            PaintRow(line, from, c0, c1, inked);
            continue;
        }
        for (long c = c0; c < c1; ++c) {
            BYTE coverage = from[c];
            if (!coverage)
                continue;
            if (aliased)
                coverage = coverage >= 128 ? 255 : 0;
            else
                coverage = curve[coverage];
            if (inked)
                line[c] = std::min<BYTE>(line[c], (BYTE)(255 - coverage));
            else
                line[c] = std::max<BYTE>(line[c], coverage);
        }
    }
}
