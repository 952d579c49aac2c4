#include "KvImage/KvReviewPng.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KvImage/KvPngWriter.h"
#include "platform/win32/KvWinPath.h"

bool KvWriteReviewPng(const std::string& folder, const std::string& name, LONG width, LONG height,
                      const uint8_t* rgb)
{
    if (width <= 0 || height <= 0 || !rgb)
        return false;
    // Top-down 32-bit rows, blue in the lowest byte: the writer takes them as they stand.
    std::vector<DWORD> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i, rgb += 3)
        pixels[i] = DWORD(rgb[2]) | DWORD(rgb[1]) << 8 | DWORD(rgb[0]) << 16;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    KvPngWriter writer;
    writer.SetBitmap(&info, reinterpret_cast<const BYTE*>(pixels.data()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Written beside its place and renamed over it once whole: a write that fails leaves the
    // picture that was there, and no part of the new one.
    const std::string target = folder + "/" + name + ".png";
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool moded = fchmod(fd, KvUserFileMode(target)) == 0;
    close(fd);
    const bool ok = moded && writer.Write(temporary.c_str()) && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}
