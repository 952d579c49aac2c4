// Pictures that tests draw for people to look at: 32-bit top-down pixels (blue in the low byte)
// written as out/<name> below the source tree.
#pragma once

#include <filesystem>
#include <string>

#include "KvGfxUtil/KvPngWriter.h"

inline bool KvTestWritePng(const char* name, const DWORD* pixels, LONG width, LONG height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    KvPngWriter writer;
    writer.SetBitmap(&info, reinterpret_cast<const BYTE*>(pixels));
    const std::string folder = std::string(KV_SOURCE_DIR) + "/out";
    std::filesystem::create_directories(folder);
    return writer.Write((folder + "/" + name).c_str());
}
