// A filter that records what the framework hands it, driven by the real host through an entry
// that forwards to the object under test.
#pragma once

#include "host/KvFilterHost.h"
#include "plugin/framework/KvPSFilter.h"

#include <algorithm>
#include <functional>
#include <vector>

struct KvRenderCall {
    KvRect area;
    KvPSPixelBuffer in, out, mask;
    bool masked;
};

class KvRecordingFilter : public KvPSFilter {
public:
    std::function<void()> onStart;
    std::function<void(KvPSPixelBuffer*, KvPSPixelBuffer*)> onRender;
    std::vector<KvRenderCall> renders;
    std::vector<int32> beginRenders;
    int32 parameterSize = 0;
    void* parameterBlock = nullptr;
    int initCalls = 0, restoredCalls = 0, selectorCalls = 0;

    void Start() override
    {
        ++selectorCalls;
        if (onStart)
            onStart();
    }
    void BeginRender(int32 forPreview) override { beginRenders.push_back(forPreview); }
    void Render(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvRect* area) override
    {
        renders.push_back({*area, in ? *in : KvPSPixelBuffer{}, *out, {}, false});
        if (onRender)
            onRender(in, out);
    }
    void RenderMasked(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvPSPixelBuffer* mask, KvRect* area) override
    {
        renders.push_back({*area, in ? *in : KvPSPixelBuffer{}, *out, *mask, true});
    }
    int32 GetParameterSize() override { return parameterSize; }
    void SetParameterBlock(void* block) override { parameterBlock = block; }
    void InitParameters() override { ++initCalls; }
    void ParametersRestored() override { ++restoredCalls; }

    using KvPSFilter::ScanMaskBlock;
};

// The object that the test entry forwards to.
inline KvPSFilter*& KvTestTarget()
{
    static KvPSFilter* target = nullptr;
    return target;
}

extern "C" inline void KvTestEntry(int16 selector, FilterRecord* record, int32* data, int16* result)
{
    KvTestTarget()->Dispatch(selector, record, data, result);
}

// An image whose bytes tell their position: red = x, green = y, blue = x ^ y, transparency = 200.
inline KvHostImage KvPatternImage(int32 w, int32 h, int32 planes)
{
    KvHostImage image;
    image.Allocate(w, h, planes);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            uint8_t* p = image.Row(y) + (size_t)x * planes;
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = (uint8_t)(x ^ y);
            if (planes == 4)
                p[3] = 200;
        }
    return image;
}

// An image of one grey.
inline KvHostImage KvFlatImage(int32 w, int32 h, uint8_t grey)
{
    KvHostImage image;
    image.Allocate(w, h, 3);
    std::fill(image.pixels.begin(), image.pixels.end(), grey);
    return image;
}

// Runs Parameters, Prepare and Start (and the rest of a host's run) on the filter.
inline int16 KvRunFilter(KvPSFilter& filter, KvFilterHost& host)
{
    KvTestTarget() = &filter;
    return host.Run(KvTestEntry);
}
