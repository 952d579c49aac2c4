// The texture-map rasteriser: gives every pixel of a filled polygon its texture (or gradient)
// coordinates. The polygon is scan-converted once; a triangle strip over the map points supplies
// each finished line's coordinates at its left end and their step per pixel, and the line goes
// to the chosen span renderer. Perspective lines go in pieces of 16 pixels with exact
// coordinates at each piece start.
#pragma once

#include <memory>
#include <vector>

#include "KvUtil2/KvUnknown.h"
#include "KvGfxLib2/KvGfxMapPointData.h"
#include "KvGfxSpans/core/KvGfxMapRenderContext.h"

class IKvPolygonRenderer;

KV_DECLARE_GUID(IID_IKvGfxMapBase);

// Per-triangle screen derivatives of 1/w, u/w and v/w.
struct KvGfxMapGradients {
    KvGfxMapGradients(const KvFloatPoint tex[3], const KvVector3 pos[3]);
    float q[3], uq[3], vq[3];
    float dqdx, dqdy, duqdx, duqdy, dvqdx, dvqdy;
};

// One triangle edge stepped per scan line.
struct KvGfxMapEdge {
    KvGfxMapEdge(const KvGfxMapGradients& g, const KvVector3 pos[3], int top, int bottom);
    void Step();
    void StepBy(LONG n);

    float x = 0, xStep = 0;
    LONG y = 0, height = 0;
    float w = 0, wStep = 0;
    float q = 0, qStep = 0;
    double uq = 0, uqStep = 0, vq = 0, vqStep = 0;
};

struct KvGfxMapLineState {
    KvGfxMapSpanRenderer renderer = nullptr;
    KvGfxMapRenderContext* context = nullptr;
    LONG triangle = 0;
    LONG triangleCount = 0;
    LONG segmentEnd = -99999;
    KvGfxMapEdge* edges[3] = {nullptr, nullptr, nullptr};      // top-bottom, top-middle, middle-bottom
    KvGfxMapEdge* previous[3] = {nullptr, nullptr, nullptr};
    KvGfxMapEdge* left = nullptr;
    KvGfxMapEdge* right = nullptr;
    std::unique_ptr<KvGfxMapGradients> gradients;
    bool middleOnLeft = false;
    // Every edge lives until the call ends: a kept left or right edge may come from a triangle
    // older than the previous one, so edges are never freed while the strip is walked.
    std::vector<std::unique_ptr<KvGfxMapEdge>> ownedEdges;
};

class IKvGfxMapBase : public virtual IKvUnknown {
public:
    virtual void Render(KvGfxMapRenderContext* context, KvGfxMapSpanRenderer renderer, bool flag) = 0;

protected:
    ~IKvGfxMapBase() = default;
};

class KvGfxMapBase : public KvUnknown, public virtual IKvGfxMapBase {
public:
    KvGfxMapBase();
    ~KvGfxMapBase() override;

    bool QueryInterface(const GUID& iid, void** out) override;
    void Render(KvGfxMapRenderContext* context, KvGfxMapSpanRenderer renderer, bool flag = false) override;

    static void OnScanLine(void* state, KvGfxScanLine* line);
    static bool NextSegment(KvGfxMapLineState* state);
    static void DrawScanLine(KvGfxMapRenderContext* context, KvGfxScanLine* line, const KvGfxMapGradients* g,
                             const KvGfxMapEdge* left, const KvGfxMapEdge* right, KvGfxMapSpanRenderer renderer);

protected:
    KvInterfacePtr<IKvPolygonRenderer> m_renderer;
};

// Pieces of perspective lines are collected here. One static buffer, as the map geometry keeps:
// perspective lines must not be rendered on two threads at once.
enum { KvGfxPerspectiveSpanCapacity = 16 };
extern KvGfxSpan KvGfxPerspectiveSpanBuffer[KvGfxPerspectiveSpanCapacity];
