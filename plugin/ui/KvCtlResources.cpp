/*
 * Fetches icons, cursors, bitmaps and strings from module resources by id, and registers window
 * classes on demand. Icons and cursors share one path: the raw resource bytes are located, checked
 * for size and format, and turned into a handle by building a colour and a mask bitmap. A cursor
 * differs in the two hot spot words that precede its image. Failed icon, cursor and bitmap lookups
 * give null, so callers must test the handle.
 */
#include "plugin/ui/KvCtlResources.h"

#include "platform/afx/KvAfxWin.h"
#include "platform/win32/KvWinResource.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// An icon image as the module holds it: a 32-bit header with the height doubled, colour rows
// bottom first, then the 1-bit AND mask.
HICON IconFromImage(const BYTE* data, DWORD size, BOOL isIcon, DWORD hotX, DWORD hotY)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    memcpy(&h, data, sizeof h);
    const LONG width = h.biWidth, height = h.biHeight / 2;
    // With both sides limited to 256, the colour data is at most 256 * 256 * 4 = 262144 bytes, so
    // the DWORD sums in the size check below cannot overflow.
    if (h.biSize != sizeof h || h.biBitCount != 32 || width <= 0 || height <= 0 || width > 256 || height > 256)
        return nullptr;
    const DWORD colourBytes = (DWORD)width * 4 * (DWORD)height;
    const DWORD maskRow = (((DWORD)width + 31) / 32) * 4;
    if (size < sizeof h + colourBytes + maskRow * (DWORD)height)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The positive height makes a bottom-up section, the row order of the resource, so the colour
    // rows can be copied in one block.
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!colour)
        return nullptr;
    memcpy(bits, data + sizeof h, colourBytes);
    // The mask as a 1-bit bitmap, rows top first.
    std::vector<BYTE> mask((size_t)((width + 15) / 16) * 2 * (size_t)height, 0);
    const size_t maskPitch = (size_t)((width + 15) / 16) * 2;
    for (LONG y = 0; y < height; ++y) {
        // Mask rows in the resource are padded to 4 bytes and stored bottom first, while
        // CreateBitmap takes rows padded to 2 bytes, top first. At width 48 maskRow is 8 and
        // maskPitch 6, so the padding is dropped and the order reversed.
        const BYTE* from = data + sizeof h + colourBytes + (size_t)(height - 1 - y) * maskRow;
        memcpy(&mask[(size_t)y * maskPitch], from, maskPitch);
    }
    HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, mask.data());
    ICONINFO icon = {isIcon, hotX, hotY, maskBitmap, colour};
    HICON made = CreateIconIndirect(&icon);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    DeleteObject(colour);
    DeleteObject(maskBitmap);
    return made;
}

const BYTE* FindData(UINT id, LPCSTR type, DWORD* size)
{
    const HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found && module)
        found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, found);
    *size = SizeofResource(module, found);
    return static_cast<const BYTE*>(LockResource(loaded));
}

}  // namespace

LPCSTR KvCtlWindowClass(UINT style, HCURSOR cursor, HBRUSH background)
{
    static std::map<std::string, std::string> names;
    char key[96];
    snprintf(key, sizeof key, "KvCtlWindow:%x:%p:%p", style, (void*)cursor, (void*)background);
    // Map entries do not move when others are added, so the returned pointer stays valid after
    // later calls.
    std::string& name = names[key];
    if (name.empty())
        name = key;
    WNDCLASSA existing = {};
    if (!GetClassInfoA(nullptr, name.c_str(), &existing)) {
        WNDCLASSA wc = {};
        wc.style = style;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.lpszClassName = name.c_str();
        RegisterClassA(&wc);
    }
    return name.c_str();
}

HICON KvCtlLoadIcon(UINT id)
{
    DWORD size = 0;
    const BYTE* data = FindData(id, RT_ICON, &size);
    return data ? IconFromImage(data, size, TRUE, 0, 0) : nullptr;
}

HCURSOR KvCtlLoadCursor(UINT id)
{
    DWORD size = 0;
    const BYTE* data = FindData(id, RT_CURSOR, &size);
    if (!data || size < 4)
        return nullptr;
    WORD hot[2];
    memcpy(hot, data, 4);
    return IconFromImage(data + 4, size - 4, FALSE, hot[0], hot[1]);
}

HBITMAP KvCtlLoadBitmap(UINT id)
{
    HBITMAP bitmap = (HBITMAP)LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0);
    if (!bitmap)
        bitmap = (HBITMAP)LoadImageA(nullptr, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0);
    return bitmap;
}

CString KvCtlLoadString(UINT id)
{
    char buffer[256] = {0};
    if (LoadStringA(AfxGetResourceHandle(), id, buffer, (int)sizeof buffer) <= 0)
        LoadStringA(nullptr, id, buffer, (int)sizeof buffer);
    return CString(buffer);
}
