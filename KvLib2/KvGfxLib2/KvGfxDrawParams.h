// The parameters every draw, brush and blit call carries: where it may paint and how opaque.
#pragma once

#include "KvGfxLib2/KvGfxRegion.h"

class KvGfxDrawParams {
public:
    // Brushes take the bounds of *clip without testing it: a record must have its clip set
    // (often at one of its own two regions) before it reaches a brush.
    explicit KvGfxDrawParams(KvGfxRegion* clipRegion = nullptr) : clip(clipRegion), opacity(255), fill(0) {}
    KvGfxDrawParams(const KvGfxDrawParams& other)
        : clip(other.clip), sweep(other.sweep), first(other.first), second(other.second),
          opacity(other.opacity), fill(other.fill)
    {
    }
    KvGfxDrawParams& operator=(const KvGfxDrawParams&) = delete;
    ~KvGfxDrawParams() = default;

    LONG GetOpacity() const { return opacity; }
    // Brushes always lock the destination plane, and never with the flag set.
    bool QueryAlphaLock(bool* flag) const
    {
        *flag = false;
        return true;
    }

    KvGfxRegion* clip;
    // Where clip holds only some rows of a larger drawing's clip: that clip, which the polygon
    // renderer sweeps over, delivering only clip's rows. The rows then come out exactly as that
    // drawing has them (where the sweep starts and which edges it meets decide the last bits of
    // a row's coverage). clip must be this region's part within clip's rows. None: clip alone.
    KvGfxRegion* sweep = nullptr;
    KvGfxRegion first;
    KvGfxRegion second;
    LONG opacity;  // 0..255; 255 is opaque
    // 1: the drawn object fills its own area (a group tells its children in modes 0 and 1).
    BYTE fill;
};
