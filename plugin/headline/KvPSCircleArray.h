// The glow's disc masks, one per radius: entry R of the array (null until radius R is first
// used) points at R x R bytes, row i and column j (0 to R - 1) for the offset (R - j, R - i) from
// the disc's centre. With d = sqrt(dx^2 + dy^2) - R, a byte is 255 inside the circle (d < 0),
// trunc((1 - d) x 255) on its rim (0 <= d < 1) and 0 beyond.
#pragma once

#include <mutex>

#include "KvUtil2/KvArray2.h"

class KvPSCircleArray : public KvArray2<BYTE*, 10> {
public:
    KvPSCircleArray() = default;
    KvPSCircleArray(const KvPSCircleArray&) = delete;
    KvPSCircleArray& operator=(const KvPSCircleArray&) = delete;
    // Frees every mask computed.
    ~KvPSCircleArray() override;

    // The mask of a radius of 1 or more, computed on its first use and kept; null for a smaller
    // radius. Glows on several threads may ask at once.
    const BYTE* GetMask(int radius);

    // The byte at row i, column j of the mask of a radius, by the rule above.
    static BYTE Weight(int radius, int i, int j);

private:
    std::mutex m_lock;
};
