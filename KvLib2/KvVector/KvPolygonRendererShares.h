// An edge's shares of the rows it crosses, as the drawing by area adds them up
// (KvPolygonRendererArea.cpp). A row's sums are in units of 1/65536 of a pixel's area, each kept
// as the difference from the pixel on its left (index x - left), so that an edge adds to the
// pixels it crosses and to the one after them only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/KvWinTypes.h"

namespace kv_area_shares {

constexpr int32_t kAreaUnits = 65536;  // a pixel's area

// One edge's part of a row: from x = top at the row's top to x = bottom at its bottom, `units`
// high, signed by its direction. A pixel it crosses gets the area right of it within the pixel
// (its winding covers that part); every pixel further right gets the whole height. A pixel left
// of the bounds (left .. right) is taken as the bounds' first, one right of them as nothing: only
// the bounds are delivered. The height is shared out along the edge so that the shares sum to it
// exactly. `steps` holds right - left + 2 sums.
void AddEdgeShares(int32_t* steps, LONG left, LONG right, double top, double bottom, int32_t units);

// The rows from r to rEnd - 1 of an edge with finite x (at y = top) and slope that crosses each
// of them from its top to its bottom, `units` high (kAreaUnits, signed): into `row`, the sums of
// row r, and the rows after it `pitch` apart, what AddEdgeShares adds for each row, to the bit;
// each row's leftmost and rightmost x (the smaller and larger of its ends) into lo[] and hi[],
// where they are smaller or larger than what is there.
using AddEdgeRowsEntry = void (*)(int32_t* row, size_t pitch, LONG left, LONG right, double x, double slope,
                                  double top, LONG r, LONG rEnd, int32_t units, double* lo, double* hi);
// The routine of the processor's wide level (KvCpu.h): two rows a step with SSE2, four with AVX2.
AddEdgeRowsEntry ChosenAddEdgeRows();

}  // namespace kv_area_shares
