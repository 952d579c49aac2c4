/*
 * Builds the glow's disc masks on demand and hands out pointers to them, one per radius, under one
 * lock. A mask stays in place until the array is destroyed, so callers read it without the lock.
 */
#include "KvPSCircleArray.h"

#include <algorithm>
#include <cmath>

#include "KvPSLayerDescriptor.h"

// The process's one array: freed with the module's static objects when it unloads.
KvPSCircleArray KvPSLayerDescriptor::KvCircleArray;

KvPSCircleArray::~KvPSCircleArray()
{
    for (LONG r = 0; r < GetCount(); ++r)
        delete[] m_data[r];
    RemoveAll();
}

BYTE KvPSCircleArray::Weight(int radius, int i, int j)
{
    // Radius 2, row 0, column 1: d = sqrt(5) - 2 = 0.236, so the byte is 194.
    const double dx = radius - j, dy = radius - i;
    const double d = std::sqrt(dx * dx + dy * dy) - radius;
    if (d < 0.0)
        return 255;
    if (d < 1.0)
        return (BYTE)std::min(255, (int)((1.0 - d) * 255.0));
    return 0;
}

const BYTE* KvPSCircleArray::GetMask(int radius)
{
    if (radius < 1)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    BYTE*& mask = ElementAt(radius);
    if (!mask) {
        BYTE* bytes = new BYTE[(size_t)radius * (size_t)radius];
        for (int i = 0; i < radius; ++i)
            for (int j = 0; j < radius; ++j)
                bytes[(size_t)i * (size_t)radius + (size_t)j] = Weight(radius, i, j);
        // Stored only once filled, so a failed allocation leaves the entry null for a later call.
        mask = bytes;
    }
    return mask;
}
