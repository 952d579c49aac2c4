// The coverage masks of glyphs already rendered, per font of the engine. A glyph placed on an
// output becomes an outline of 26.6 points; two placements whose points differ by whole pixels
// rasterise to the same coverage, shifted. The cache keys a mask by the glyph, the type's effect
// value and its points taken from a whole-pixel anchor, so a hit paints exactly the pixels a
// fresh rendering would. The design outlines are kept beside, so that a glyph is loaded once.
//
// The engine is used by one thread at a time, but a font's caches are locked all the same: the
// masks handed out are shared and stay valid when another caller starts the cache again.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct KvDrawSurfaceRecord;

// A glyph outline in FreeType's layout (26.6 or design units, y up).
struct KvGlyphOutline {
    std::vector<long> x, y;
    std::vector<char> tags;
    std::vector<short> contours;
    int flags = 0;
    long advance = 0;
    bool ok = false;  // false: the glyph did not load (it draws nothing and does not advance)
};

// Raw coverage (0 none .. 255 full) of a rendered glyph: rows top first; the bottom-left pixel
// lies at (left, bottom) from the anchor, y up.
struct KvGlyphMask {
    long left = 0, bottom = 0, width = 0, height = 0;
    // Bytes from one row to the next; 0 for the width. A narrow glyph rendered to be painted at
    // once has rows of 16 bytes, zero past its width, which Paint takes whole where it may.
    long pitch = 0;
    std::vector<BYTE> coverage;
    long Pitch() const { return pitch ? pitch : width; }
};

class KvGlyphMaskCache {
public:
    // Bytes of coverage kept per font before the masks start again.
    static constexpr size_t kByteLimit = 4u << 20;
    static constexpr size_t kOutlineLimit = 4096;

    // The design outline of a glyph index, null when it is not read yet.
    std::shared_ptr<const KvGlyphOutline> FindOutline(unsigned glyph);
    void KeepOutline(unsigned glyph, std::shared_ptr<const KvGlyphOutline> outline);

    // The mask of a glyph whose placed points relative to their anchor are x, y (n of them).
    std::shared_ptr<const KvGlyphMask> FindMask(unsigned glyph, SHORT value, const long* x, const long* y, size_t n);
    void KeepMask(unsigned glyph, SHORT value, const long* x, const long* y, size_t n,
                  std::shared_ptr<const KvGlyphMask> mask);

    // False while masks are not worth keeping: when few glyphs met a mask kept before (text at
    // sizes whose advances fall at ever new sub-pixel offsets), the font's glyphs are rendered
    // in place for a while, and then the cache tries again. The probes come in rounds of
    // kProbeRound glyphs; each round that finds few masks doubles the glyphs skipped after it,
    // from kShortestSkip to kLongestSkip, and a round that finds them starts again short.
    bool ShouldProbe();
    static constexpr size_t kProbeRound = 1024, kShortestSkip = 8192, kLongestSkip = 65536;

    size_t GetMaskCount();
    size_t GetMaskBytes();
    void Clear();
    // Lets go of the masks; the design outlines stay.
    void ClearMasks();

    // Paints a mask whose anchor lies at pixel (anchorX, anchorY) of the surface (y up from its
    // bottom row) the way the engine paints spans: through the clip (x0, y0, x1, y1 in rows top
    // first; null for the whole surface), cut at one half when aliased, else through the curve
    // (the coverage to paint for each coverage; null for the coverage itself), and inked
    // (255 - coverage, the smaller value kept) or not (the larger coverage kept).
    static void Paint(const KvGlyphMask& mask, long anchorX, long anchorY, KvDrawSurfaceRecord& surface, bool inked,
                      const LONG* clip, bool aliased, const BYTE* curve = nullptr);

private:
    struct Key {
        unsigned glyph;
        SHORT value;
        uint64_t hash;
        std::vector<long> points;  // x0, y0, x1, y1, ...
        bool operator==(const Key& o) const
        {
            return hash == o.hash && glyph == o.glyph && value == o.value && points == o.points;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return (size_t)k.hash; }
    };
    // Fills the key (its points vector keeps its storage from one probe to the next).
    static void MakeKey(Key& key, unsigned glyph, SHORT value, const long* x, const long* y, size_t n);

    std::mutex m_lock;
    std::unordered_map<unsigned, std::shared_ptr<const KvGlyphOutline>> m_outlines;
    std::unordered_map<Key, std::shared_ptr<const KvGlyphMask>, KeyHash> m_masks;
    size_t m_bytes = 0;
    size_t m_probes = 0, m_hits = 0, m_skipSpan = kShortestSkip;
    // Glyphs still to render in place. Counted down without the lock: callers at the same time
    // may count one glyph once, which only lengthens the skip by as much.
    std::atomic<size_t> m_skip{0};
    Key m_probe{};
};
