// Pictures that tests draw for people to look at, from 32-bit top-down pixels (blue in the low
// byte), written as out/<name> below the source tree through the one review-picture writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KvImage/KvReviewPng.h"

inline bool KvTestWritePng(const char* name, const DWORD* pixels, LONG width, LONG height)
{
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        rgb[i * 3 + 0] = uint8_t(pixels[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(pixels[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(pixels[i]);
    }
    std::string file = name;
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0)
        file.resize(file.size() - 4);
    return KvWriteReviewPng(std::string(KV_SOURCE_DIR) + "/out", file, width, height, rgb.data());
}
