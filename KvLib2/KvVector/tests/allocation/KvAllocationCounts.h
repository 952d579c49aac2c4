// The allocation program's counts, kept by its replaced allocation functions
// (KvStrokeAllocationTest.cpp): the calls made, and the bytes held now and at most since the last
// ResetPeak.
#pragma once

#include <cstddef>

extern long g_allocations;
extern std::size_t g_heldBytes;
extern std::size_t g_peakBytes;

// From now on the peak counts from what is held now.
inline void KvResetPeakBytes() { g_peakBytes = g_heldBytes; }
