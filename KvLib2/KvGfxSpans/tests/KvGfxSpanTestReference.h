// Reference arithmetic for the span tests, written from the rules on field values where the
// rule allows it, and in place where the rule's precision depends on the field's position.
#pragma once

#include <cstdint>

#include "platform/win32/KvWinTypes.h"

struct FieldMasks {
    DWORD m[3];
};
inline const FieldMasks kMasks[4] = {{{0x1F, 0x3E0, 0x7C00}}, {{0x1F, 0x7E0, 0xF800}}, {{0xFF, 0xFF00, 0xFF0000}}, {{0xFF, 0xFF00, 0xFF0000}}};
inline const DWORD kPixelMask[4] = {0xFFFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

// 8-bit channel values of a pixel, blue first, and back.
inline void Channels8(int f, DWORD p, DWORD c[3])
{
    for (int k = 0; k < 3; ++k) {
        DWORD m = kMasks[f].m[k];
        int shift = __builtin_ctz(m), width = __builtin_popcount(m);
        c[k] = ((p & m) >> shift) << (8 - width);
    }
}
inline DWORD Pack8(int f, const DWORD c[3])
{
    DWORD out = 0;
    for (int k = 0; k < 3; ++k) {
        DWORD m = kMasks[f].m[k];
        int shift = __builtin_ctz(m), width = __builtin_popcount(m);
        out |= (c[k] >> (8 - width)) << shift;
    }
    return out;
}

// The x87 composite of a source of weight a over d with alpha ad; aOut receives the new alpha.
inline DWORD RefComposite(int f, DWORD c, DWORD a, DWORD d, DWORD ad, DWORD& aOut)
{
    const DWORD t = 255 - a;
    const DWORD ap = a + ((t * ad + 255) >> 8);
    aOut = ap;
    DWORD out = 0;
    for (int k = 0; k < 3; ++k) {
        DWORD m = kMasks[f].m[k];
        DWORD s = (c & m) * a + t * (((d & m) * ad) >> 8);
        if (ap == 255)
            out |= (s >> 8) & m;
        else if (k < 2)
            out |= ((uint64_t(s) * (ap < 2 ? 65535 : 65536 / ap)) >> 16) & m;
        else
            out |= ((s >> 16) * (ap < 2 ? 65535 : 65536 / ap)) & m;
    }
    return out;
}

