// The alpha fill: paints no colour; its brush combines coverage with the destination's alpha
// plane (union, or in mask mode intersect or threshold).
#pragma once

#include "KvGfxLib2/KvGfxFill.h"
#include "KvGfxSpans/alpha/KvGfxAlphaSpan.h"

enum : LONG {
    KvGfxAlphaUnion = 0,
    KvGfxAlphaMask = 4,
    KvGfxAlphaIntersect = 0,  // mask sub-modes
    KvGfxAlphaThreshold = 1,
};

class KvGfxFillAlpha : public KvGfxFill, public virtual IKvGfxFillAlpha, public KvGfxAlphaThresholdRule {
public:
    bool QueryInterface(const GUID& iid, void** out) override;
    void CopyFrom(IKvGfxFill* source) override;
    KvInterfacePtr<IKvGfxFill> Clone() override;
    bool IsEqual(IKvGfxFill* other) override;
    KvInterfacePtr<IKvGfxBrush> CreateBrush() override { return CreateBrushOf(CLSID_KvGfxBrushAlpha); }

    void SetMaskMode(const LONG& value) override
    {
        mode = KvGfxAlphaMask;
        subMode = value;
    }
    LONG* GetMaskMode() override { return &subMode; }
    void SetThresholds(LONG lowValue, LONG highValue) override
    {
        low = lowValue;
        high = highValue;
    }
    void SetInvert(BYTE value) override { invert = value; }
    void SetOutsideRuns(BYTE value) override { outsideRuns = value; }

    BYTE outsideRuns = 0;
    LONG mode = KvGfxAlphaUnion;
    LONG subMode = 0;
};
