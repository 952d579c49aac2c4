// Small locked surfaces for the span tests: storage with a guard row and column around the lock
// area, so writes outside the area show up as changed guard bytes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "KvGfxSpans/core/KvGfxPixelFormat.h"

class SpanTestSurface {
public:
    // depth 15, 16, 24, 32, or 8 for an alpha plane; area in plane coordinates.
    SpanTestSurface(int depth, const KvRect& area) : m_area(area)
    {
        KvGfxPixelFormat format;
        format.SetFromBitCount(depth == 15 ? 16 : depth, depth == 16);
        m_bytes = format.bitsPerPixel / 8;
        const LONG width = area.right - area.left + 2;  // one guard pixel each side
        m_pitch = KvGfxSurfaceDib::RowPitch(width, format.bitsPerPixel) + 4;
        m_storage.assign(size_t(m_pitch) * size_t(area.bottom - area.top + 2), 0xA5);
        BYTE* first = m_storage.data() + m_pitch + m_bytes;
        dib = KvGfxSurfaceDib(format, first, m_pitch, area, 0);
    }

    // A copy owns its storage: the record is moved onto the copied bytes.
    SpanTestSurface(const SpanTestSurface& o) : dib(o.dib), m_area(o.m_area), m_bytes(o.m_bytes), m_pitch(o.m_pitch), m_storage(o.m_storage)
    {
        dib.bits = m_storage.data() + (o.dib.bits - o.m_storage.data());
    }
    SpanTestSurface& operator=(const SpanTestSurface&) = delete;

    KvGfxSurfaceDib dib;

    BYTE* Address(int x, int y) { return dib.GetPixelAddress(x, y); }
    DWORD Pixel(int x, int y) const
    {
        const BYTE* p = dib.GetPixelAddress(x, y);
        DWORD v = 0;
        for (int i = 0; i < m_bytes; ++i)
            v |= DWORD(p[i]) << (8 * i);
        return v;
    }
    void SetPixel(int x, int y, DWORD v)
    {
        BYTE* p = dib.GetPixelAddress(x, y);
        for (int i = 0; i < m_bytes; ++i)
            p[i] = BYTE(v >> (8 * i));
    }
    void Fill(DWORD v)
    {
        for (int y = m_area.top; y < m_area.bottom; ++y)
            for (int x = m_area.left; x < m_area.right; ++x)
                SetPixel(x, y, v);
    }
    void Randomise(std::mt19937& rng)
    {
        for (int y = m_area.top; y < m_area.bottom; ++y)
            for (int x = m_area.left; x < m_area.right; ++x)
                SetPixel(x, y, DWORD(rng()));
    }
    const std::vector<BYTE>& Storage() const { return m_storage; }
    // Where two surfaces of one shape first differ, as "(x, y)" of the lock area or "guard".
    std::string FirstDifference(const SpanTestSurface& o) const
    {
        for (int y = m_area.top; y < m_area.bottom; ++y)
            for (int x = m_area.left; x < m_area.right; ++x)
                if (Pixel(x, y) != o.Pixel(x, y))
                    return std::string("(")
                        .append(std::to_string(x)).append(", ").append(std::to_string(y)).append("): ")
                        .append(std::to_string(Pixel(x, y))).append(" vs ").append(std::to_string(o.Pixel(x, y)));
        return m_storage == o.m_storage ? "none" : "guard";
    }
    const KvRect& Area() const { return m_area; }

private:
    KvRect m_area;
    int m_bytes = 0;
    LONG m_pitch = 0;
    std::vector<BYTE> m_storage;
};

inline int SpanTestDepth(int formatIndex)
{
    static const int depths[4] = {15, 16, 24, 32};
    return depths[formatIndex];
}
