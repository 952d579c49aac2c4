// The record every map span renderer (texture, gradient, bump map, alpha mask) reads, and the
// renderer's signature. A map brush fills the record, the map rasteriser completes it per line,
// and the renderers only read it. The brush-side fields point at classes of the surface library
// above this one: they are named here, never used.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvGfxSpans/core/KvGfxScanLine.h"

class IKvPolygon;
class IKvAlphaSurface;
class KvGfxMapPointData;
class KvGfxDrawParams;

enum : LONG {
    KvGfxMapSourcePolygon = 1,
    KvGfxMapSourceCoverage = 2,
};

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

// The body of every map renderer slot whose routine is not written yet: it walks the line's runs,
// paints nothing and answers the runs walked (spanCount when positive, else 0), as the named
// stub members do.
LONG KvGfxMapSpanStub(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                      float* dv);
