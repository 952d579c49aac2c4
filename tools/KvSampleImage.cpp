// Build-time generator of the sample images that tools/run.sh filters:
//   KvSampleImage OUTPUT.png [WIDTH HEIGHT [PLANES]]
// A colour ramp with a soft disc, of odd size by default so the tiles meet the image's edges.
#include "host/KvHostImageFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s OUTPUT [WIDTH HEIGHT [PLANES]]\n", argv[0]);
        return 1;
    }
    int32 w = argc >= 4 ? atoi(argv[2]) : 301;
    int32 h = argc >= 4 ? atoi(argv[3]) : 203;
    int32 planes = argc == 5 ? atoi(argv[4]) : 3;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || (planes != 3 && planes != 4)) {
        fprintf(stderr, "%s: bad size or plane count\n", argv[0]);
        return 1;
    }
    KvHostImage image;
    image.Allocate(w, h, planes);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            uint8_t* p = image.Row(y) + (size_t)x * planes;
            double dx = x - w / 2.0, dy = y - h / 2.0;
            double d = std::sqrt(dx * dx + dy * dy) / (0.4 * (w < h ? w : h));
            double disc = d < 1 ? 1 - d * d : 0;
            p[0] = (uint8_t)(255.0 * x / (w > 1 ? w - 1 : 1));
            p[1] = (uint8_t)(255.0 * y / (h > 1 ? h - 1 : 1));
            p[2] = (uint8_t)(80 + 175 * disc);
            if (planes == 4)
                p[3] = (uint8_t)(64 + 191 * disc);
        }
    std::string error;
    if (!KvWriteHostImage(argv[1], image, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
