// Image files for the host's tests, written and read through the host's own adapter.
#pragma once

#include "host/KvHostImageFile.h"

#include <gtest/gtest.h>

#include <string>

inline std::string KvTestWriteImage(const std::string& path, const KvHostImage& image)
{
    std::string error;
    EXPECT_TRUE(KvWriteHostImage(path, image, error)) << error;
    return path;
}

inline KvHostImage KvTestReadImage(const std::string& path)
{
    KvHostImage image;
    std::string error;
    EXPECT_TRUE(KvReadHostImage(path, image, error)) << error;
    return image;
}
