// What the drawing tests share: a memory DC over a top-down section, cleared to black, with its
// pixels read back as pictures of characters.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/KvGdi.h"

struct KvGdiTestCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    BYTE* bits = nullptr;
    int width, height;

    KvGdiTestCanvas(int w, int h, int bitCount = 24) : width(w), height(h)
    {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[256];
        } info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = w;
        info.h.biHeight = -h;
        info.h.biPlanes = 1;
        info.h.biBitCount = (WORD)bitCount;
        for (int i = 0; i < 256; ++i)
            info.colours[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~KvGdiTestCanvas()
    {
        SelectObject(dc, previous);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    KvGdiTestCanvas(const KvGdiTestCanvas&) = delete;
    KvGdiTestCanvas& operator=(const KvGdiTestCanvas&) = delete;

    // Marked pixels as a picture of '#' and '.', row by row.
    std::string Picture() const
    {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                s += GetPixel(dc, x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
    // One character per pixel: the key's character for the pixel's colour, '?' for any other.
    std::string Picture(const std::vector<std::pair<COLORREF, char>>& key) const
    {
        std::string s;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                char c = '?';
                for (const auto& [colour, ch] : key)
                    if (GetPixel(dc, x, y) == colour)
                        c = ch;
                s += c;
            }
            s += '\n';
        }
        return s;
    }
    // One row of the picture in the key's characters.
    std::string Row(int y, const std::vector<std::pair<COLORREF, char>>& key) const
    {
        const std::string all = Picture(key);
        return all.substr((size_t)y * (size_t)(width + 1), (size_t)width);
    }
    void Clear(COLORREF colour) const
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(dc, x, y, colour);
    }
};
