// Packing bitmaps drawn at build time into the module: one data file that the assembler includes
// whole, and a source file that registers each bitmap, by id, as a resource of the module that
// links it. The data stays out of the source text, so the module compiles in a moment however
// large the pictures are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KvPackedBitmap {
    int id;
    std::vector<uint8_t> dib;  // a packed device-independent bitmap, header first
};

// A resource of any type: `type` is the C++ expression of its type (RT_ICON, RT_STRING ...).
// A string resource holds its characters without the terminator.
struct KvPackedResource {
    std::string type;
    int id;
    std::vector<uint8_t> data;
};

// Writes both files for resources of any types (see below).
bool KvWriteResources(const std::string& dataPath, const std::string& sourcePath, const std::string& symbol,
                      const std::string& generator, const std::vector<KvPackedResource>& resources);

// Writes both files (each whole under a temporary name, then renamed). `symbol` names the data
// in the object file and must be unique in the module; `generator` is named in the source's
// header line. False, with the reason on stderr, when a file cannot be written.
bool KvWriteBitmapResources(const std::string& dataPath, const std::string& sourcePath, const std::string& symbol,
                            const std::string& generator, const std::vector<KvPackedBitmap>& bitmaps);

// Writes the bytes to path whole under a temporary name, then renames it; false (with the
// reason on stderr) on failure, leaving no torn file.
bool KvWriteFileWhole(const std::string& path, const void* data, size_t size);
