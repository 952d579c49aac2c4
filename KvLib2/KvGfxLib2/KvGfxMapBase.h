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
#include "KvGfxLib2/spans/core/KvGfxPixelFormat.h"
#include "KvGfxLib2/spans/core/KvGfxScanLine.h"

class IKvPolygon;
class IKvAlphaSurface;
class IKvPolygonRenderer;
class KvGfxDrawParams;

KV_DECLARE_GUID(IID_IKvGfxMapBase);

enum : LONG {
    KvGfxMapSourcePolygon = 1,
    KvGfxMapSourceCoverage = 2,
};

// What a map brush hands the rasteriser and its span renderers.
struct KvGfxMapRenderContext {
    BYTE renderFlag = 0;
    LONG sourceKind = 0;                 // 1 polygon, 2 coverage plane over the clip
    IKvPolygon* polygon = nullptr;
    IKvAlphaSurface* coverage = nullptr;
    BYTE fillRule = 0;
    LONG mapKind = 0;                    // written by Render
    KvGfxMapPointData* points = nullptr;
    KvGfxSurfaceDib* texture = nullptr;
    KvGfxSurfaceDib* textureAlpha = nullptr;
    KvGfxSurfaceDib* dest = nullptr;
    KvGfxSurfaceDib* destAlpha = nullptr;
    LONG uMin = 0, vMin = 0, uMax = 0, vMax = 0;  // Render makes the maxima inclusive
    const KvGfxDrawParams* drawParams = nullptr;
    BYTE transparency = 0;               // 255 - effective opacity
    const void* params = nullptr;        // gradient descriptor, bump strength...
    LONG originX = 0;                    // the pixel uStart and vStart refer to
    BYTE* destRow = nullptr;             // pixel (0, y) of the current line
    BYTE* destAlphaRow = nullptr;
    BYTE* texBits = nullptr;             // texel (0, 0)
    BYTE* texAlphaBits = nullptr;
    LONG texPitch = 0;
    LONG texAlphaPitch = 0;
};

// Pixel x of the line has u = uStart + (x - originX) * du, v likewise.
typedef LONG (*KvGfxMapSpanRenderer)(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart,
                                     float vStart, float* du, float* dv);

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

// The stand-in of every renderer slot whose family has not been generated yet: it walks the
// line's runs and paints nothing.
LONG KvGfxMapSpanStub(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                      float* dv);
