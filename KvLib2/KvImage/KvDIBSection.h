// A DIB section selected into its own memory device context, for drawing through GDI.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvPalette;

class KvDIBSection {
public:
    KvDIBSection() = default;
    ~KvDIBSection() { Destroy(); }
    KvDIBSection(const KvDIBSection&) = delete;
    KvDIBSection& operator=(const KvDIBSection&) = delete;

    // Throws the integer 1 when GDI refuses the section or the context. 8 bits without a
    // palette take the default colour table.
    void Create(LONG width, LONG height, int bitCount, KvPalette* palette);
    void Destroy();

    HDC GetDC() const { return m_dc; }
    HBITMAP GetBitmap() const { return m_bitmap; }
    BITMAPINFO* GetBitmapInfo() const { return m_header; }
    BYTE* GetBits() const { return m_bits; }

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_previous = nullptr;
    BITMAPINFO* m_header = nullptr;
    BYTE* m_bits = nullptr;
};
