// BMP reader under libFuzzer: any input is decoded or refused, and a decoded image survives
// the way the loaders use it (copy, row flip, conversion).
#include "KvGfxUtil/KvBmpFile.h"
#include "KvGfxUtil/KvImage2.h"
#include "platform/win32/KvWinKernel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BITMAPINFO* packed = nullptr;
    HGLOBAL handle = nullptr;
    int error = 0;
    if (!KvReadBmpMemory(data, size, &packed, &error, &handle))
        return 0;
    {
        KvImage2 image;
        image.CopyPacked(packed);
        if (image.KvDIBBuffer::GetHeight() > 0)
            image.MakeTopDown();
        COLORREF sum = 0;
        for (LONG y = 0; y < image.GetHeight(); ++y)
            sum += image.GetPixel(image.GetWidth() - 1, y);
        if (image.GetImageSize() <= (1u << 20))
            image.Convert(24, nullptr, nullptr);
        (void)sum;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
    return 0;
}
