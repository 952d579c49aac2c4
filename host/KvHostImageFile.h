// Reading and writing the host's images by file extension (".bmp", ".png", ".jpg"/".jpeg",
// without regard to case). This is the one place where the host touches image files.
#pragma once

#include "host/KvFilterHost.h"

#include <string>

// Reads the file into 8-bit planes: three, or four when the file has an alpha channel.
bool KvReadHostImage(const std::string& path, KvHostImage& image, std::string& error);
// Reads an 8-bit grey selection mask (any image file; colour files are reduced to grey).
bool KvReadHostMask(const std::string& path, KvHostMask& mask, std::string& error);
// Writes the image whole or not at all: into a temporary file beside the target, then renamed
// over it. The target is untouched on failure.
bool KvWriteHostImage(const std::string& path, const KvHostImage& image, std::string& error);

// The lower-case extension with its dot, "" when none.
std::string KvHostImageExtension(const std::string& path);
