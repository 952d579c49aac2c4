/*
 * Creates a GDI bitmap whose pixels can also be reached through a pointer, and keeps it selected
 * in a memory device context of its own. Create builds the header and colour table, asks GDI for
 * the section, then selects it; when a GDI step fails it undoes the earlier ones through Destroy
 * before throwing.
 */
#include "KvImage/KvDIBSection.h"

#include "KvImage/KvPalette.h"
#include "platform/gdi/KvGdi.h"

#include <algorithm>

namespace {

// Screen DC held for one call and released on every path.
struct ScreenDC {
    HDC dc = GetDC(nullptr);
    ~ScreenDC() { ReleaseDC(nullptr, dc); }
};

}  // namespace

void KvDIBSection::Create(LONG width, LONG height, int bitCount, KvPalette* palette)
{
    Destroy();
    ScreenDC screen;
    int colours = bitCount <= 8 ? 1 << bitCount : 0;
    size_t bytes = sizeof(BITMAPINFOHEADER) + 4 * (size_t)colours;
    m_header = reinterpret_cast<BITMAPINFO*>(new BYTE[bytes]());
    BITMAPINFOHEADER& h = m_header->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bitCount;
    h.biCompression = BI_RGB;
    if (bitCount == 8) {
        KvPalette fallback;
        KvPalette* source = palette;
        if (!source || !source->IsValid()) {
            fallback.SetDefault();
            source = &fallback;
        }
        int n = std::min(source->GetCount(), 256);
        std::memcpy(m_header->bmiColors, source->GetEntries(), (size_t)n * sizeof(RGBQUAD));
    } else if (bitCount == 1) {
        m_header->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        m_header->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    }
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(screen.dc, m_header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_bitmap) {
        Destroy();
        throw 1;
    }
    m_bits = static_cast<BYTE*>(bits);
    m_dc = CreateCompatibleDC(screen.dc);
    if (!m_dc) {
        Destroy();
        throw 1;
    }
    m_previous = SelectObject(m_dc, m_bitmap);
}

void KvDIBSection::Destroy()
{
    // The old bitmap is selected back first because GDI does not delete a bitmap that is still
    // selected into a context. The pixels belong to the section and go with it, so m_bits is only
    // cleared. Nulling the fields makes a repeated call harmless, such as the destructor after a
    // failed Create.
    if (m_dc) {
        SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
    delete[] reinterpret_cast<BYTE*>(m_header);
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_previous = nullptr;
    m_header = nullptr;
    m_bits = nullptr;
}
