// The pixel-format axis of every generated span family: one small type per destination layout
// of KvGfxFormatIndex. The routines mix fields in place under their masks, so a format is its
// masks, its size and how a pixel is read and written; 8-bit channel values (grey, YUV, bump,
// packed composites) come from the widening shifts.
#pragma once

#include <cstdint>
#include <cstring>

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "platform/win32/KvWinTypes.h"

// The format tokens of the slot lines, by KvGfxFormatIndex: how routine names spell a format.
extern const char* const KvGfxFormatNames[4];

// The column of a bit depth (15 for 5-5-5), through the pixel-format record's own rule.
inline int KvGfxFormatIndexOfDepth(int depth)
{
    KvGfxPixelFormat format;
    format.SetFromBitCount(depth, depth == 16);
    return KvGfxGetFormatIndex(format);
}

namespace KvGfxSpanFormat {

// Storage of 16- and 32-bit pixels may be unaligned (24-bit rows, odd lock areas), so every
// access goes through memcpy, which compiles to a plain move.
inline DWORD Load16(const BYTE* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline void Store16(BYTE* p, DWORD v)
{
    uint16_t w = static_cast<uint16_t>(v);
    memcpy(p, &w, 2);
}
inline DWORD Load32(const BYTE* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void Store32(BYTE* p, DWORD v) { memcpy(p, &v, 4); }

struct Pixel555 {
    static constexpr int index = ::Format555;
    static constexpr int bytes = 2;
    static constexpr DWORD blue = 0x001F, green = 0x03E0, red = 0x7C00;
    // Left shift that turns a field into an 8-bit value, and where that value then sits.
    static constexpr int blueWiden = 3, greenWiden = 3, redWiden = 3;
    static DWORD Load(const BYTE* p) { return Load16(p); }
    static void Store(BYTE* p, DWORD v) { Store16(p, v); }
    static DWORD Blue8(DWORD p) { return (p & blue) << 3; }
    static DWORD Green8(DWORD p) { return (p & green) >> 2; }
    static DWORD Red8(DWORD p) { return (p & red) >> 7; }
    // Back from 8-bit values by dropping the widened low bits.
    static DWORD Pack8(DWORD r, DWORD g, DWORD b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }
};

struct Pixel565 {
    static constexpr int index = ::Format565;
    static constexpr int bytes = 2;
    static constexpr DWORD blue = 0x001F, green = 0x07E0, red = 0xF800;
    static DWORD Load(const BYTE* p) { return Load16(p); }
    static void Store(BYTE* p, DWORD v) { Store16(p, v); }
    static DWORD Blue8(DWORD p) { return (p & blue) << 3; }
    static DWORD Green8(DWORD p) { return (p & green) >> 3; }
    static DWORD Red8(DWORD p) { return (p & red) >> 8; }
    static DWORD Pack8(DWORD r, DWORD g, DWORD b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }
};

struct Pixel24 {
    static constexpr int index = ::Format24;
    static constexpr int bytes = 3;
    static constexpr DWORD blue = 0x0000FF, green = 0x00FF00, red = 0xFF0000;
    // The low 16 bits, then the third byte as bits 16-23.
    static DWORD Load(const BYTE* p) { return Load16(p) | (DWORD(p[2]) << 16); }
    static void Store(BYTE* p, DWORD v)
    {
        Store16(p, v);
        p[2] = static_cast<BYTE>(v >> 16);
    }
    static DWORD Blue8(DWORD p) { return p & 0xFF; }
    static DWORD Green8(DWORD p) { return (p >> 8) & 0xFF; }
    static DWORD Red8(DWORD p) { return (p >> 16) & 0xFF; }
    static DWORD Pack8(DWORD r, DWORD g, DWORD b) { return (r << 16) | (g << 8) | b; }
};

struct Pixel32 {
    static constexpr int index = ::Format32;
    static constexpr int bytes = 4;
    static constexpr DWORD blue = 0x0000FF, green = 0x00FF00, red = 0xFF0000;
    static DWORD Load(const BYTE* p) { return Load32(p); }
    static void Store(BYTE* p, DWORD v) { Store32(p, v); }
    static DWORD Blue8(DWORD p) { return p & 0xFF; }
    static DWORD Green8(DWORD p) { return (p >> 8) & 0xFF; }
    static DWORD Red8(DWORD p) { return (p >> 16) & 0xFF; }
    static DWORD Pack8(DWORD r, DWORD g, DWORD b) { return (r << 16) | (g << 8) | b; }
};

// Pixels the plane conversions compare whole, without fields: an 8-bit palette index and a
// 16-bit pixel of either layout.
struct Pixel8 {
    static constexpr int bytes = 1;
    static DWORD Load(const BYTE* p) { return *p; }
};
struct Pixel16 {
    static constexpr int bytes = 2;
    static DWORD Load(const BYTE* p) { return Load16(p); }
};

// A few pixels are stored one by one; longer stretches copy the stretch's own start onto the
// rest in doubling blocks of whole pixels, which runs at block-copy speed for every pixel size.
template <class F>
inline void FillPixels(BYTE* d, LONG n, DWORD c)
{
    const LONG first = n < 16 ? n : 16;
    for (LONG i = 0; i < first; ++i)
        F::Store(d + i * F::bytes, c);
    for (LONG done = first; done < n;) {
        const LONG block = done < n - done ? done : n - done;
        memcpy(d + done * F::bytes, d, size_t(block) * F::bytes);
        done += block;
    }
}

template <class F>
constexpr DWORD Channels = F::blue | F::green | F::red;

}  // namespace KvGfxSpanFormat
