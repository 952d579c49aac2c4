// The alpha-effect fill: an 8-bit mask surface that its brush multiplies into the destination's
// alpha plane.
#pragma once

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

// Holds the mask surface together with two values and a pair of numbers, which this class only
// stores and hands back.
class KvGfxFillAlphaEffect : public KvGfxFill, public virtual IKvGfxFillAlphaEffect {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void CopyFrom(IKvGfxFill* source) override;
    KvInterfacePtr<IKvGfxFill> Clone() override;
    bool IsEqual(IKvGfxFill* other) override;
    KvInterfacePtr<IKvGfxBrush> CreateBrush() override { return CreateBrushOf(CLSID_KvGfxBrushAlphaEffect); }
    // Setting the value also resets value2 to 0, so a value2 copied from another fill does not
    // outlive it.
    void SetValue(const LONG& v) override
    {
        value = v;
        value2 = 0;
    }
    LONG GetValue() override { return value; }
    void SetPair(LONG first, LONG second) override
    {
        pairFirst = first;
        pairSecond = second;
    }
    // Both pointers are written unchecked and must be valid.
    void GetPair(LONG* first, LONG* second) override
    {
        *first = pairFirst;
        *second = pairSecond;
    }
    // Keeps a reference to the caller's surface, whereas CopyFrom takes a clone.
    void SetSurface(const KvInterfacePtr<IKvGfxSurface>& s) override { surface = s; }

    KvInterfacePtr<IKvGfxSurface> surface;
    LONG value = 0, value2 = 0, pairFirst = 0, pairSecond = 0;
};
