// BMP reader under libFuzzer: any input is decoded or refused, and a decoded image survives
// the way the loaders use it (copy, row flip, conversion). Each input is also loaded as a file,
// which reads the header first and then only what the image can need, and must say why it
// failed when it does.
#include "KvImage/KvBmpFile.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "platform/win32/KvWinKernel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void LoadAsFile(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("fuzz_bmp", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        return;
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    KvImage2 image;
    KvImageReadLimits limits;
    limits.maxImageBytes = size_t(16) << 20;
    KvImageReadStatus status;
    if (!KvLoadImageFileAs(path.c_str(), KvImageFileType::Bmp, &image, limits, status) &&
        status.error == KvImageReadError::None)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadAsFile(data, size);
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
