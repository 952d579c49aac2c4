// What the gradient renderers read besides the render context: the shapes, the ramp and the
// descriptor the graduated fill prepares for the rectangle it paints.
#pragma once

#include "platform/win32/KvWinTypes.h"

enum KvGfxGradientShape : LONG {
    KvGfxGradientLinear = 0,
    KvGfxGradientBox = 1,
    KvGfxGradientRadial = 2,
    KvGfxGradientAngular = 3,
    KvGfxGradientAngleSine = 4,
    KvGfxGradientSpiral = 5,
    KvGfxGradientTwirl = 6,
    KvGfxGradientRings = 7,
    KvGfxGradientSquaredRings = 8,
    KvGfxGradientSingleColour = 9,  // a fill made from one colour; drawn with the linear renderers
};

// Ramp entries are blue, green, red, 0 in memory: b | g << 8 | r << 16.
enum { KvGfxGradientRampLength = 1000, KvGfxGradientRampAllocated = 2000 };

// The geometry the gradient renderers read, word for word as the renderers number it (d[0] to
// d[20]). d[19] holds the ramp's address, which needs a pointer's width here: the record is
// sized by sizeof, never by a count of 32-bit words.
struct KvGfxGradientDescriptor {
    float radialScale = 0;     // d[0]: about 1 / distance from the centre to the farthest corner
    float radialFactor = 0;    // d[1]: parameter 1, or parameter 2 / 10 for rings
    float angularFactor = 0;   // d[2]: parameter 2
    float originX = 0;         // d[3]
    float originY = 0;         // d[4]
    float centreOffsetX = 0;   // d[5]: centre mode 1 only
    float centreOffsetY = 0;   // d[6]
    float angle = 0;           // d[7]: radians
    float linearScale = 0;     // d[8]: linear: 1 / extent along the direction
    float slope = 0;           // d[9]: linear: m; 0 horizontal, 0.1 vertical
    float inverseSlope = 0;    // d[10]: linear: 1 / m; 0 vertical
    float pointX = 0;          // d[11]
    float pointY = 0;          // d[12]
    float slopeFactor = 0;     // d[13]: linear: 1 / (m + 1 / m)
    float inverseWidth = 0;    // d[14]
    float radiusOffset = 0;    // d[15]: parameter 3
    LONG height = 0;           // d[16]
    LONG width = 0;            // d[17]
    LONG unused = 0;           // d[18]
    DWORD* ramp = nullptr;     // d[19]
    BYTE reverse = 0;          // d[20]
    BYTE pad[3] = {0, 0, 0};
};
