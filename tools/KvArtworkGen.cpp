// Build-time generator: draws every grey picture of the artwork table and writes them as one
// data file plus a source file that registers each, by id, as a bitmap resource of the module.
//   KvArtworkGen DATA.bin OUTPUT.cpp
#include "tools/artwork/KvArtwork.h"
#include "tools/resourcepack/KvResourcePack.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DATA.bin OUTPUT.cpp\n", argv[0]);
        return 1;
    }
    std::vector<KvPackedBitmap> bitmaps;
    for (const KvArtworkEntry& e : KvArtworkTable())
        bitmaps.push_back({e.id, KvArtworkPackedDib(KvDrawArtwork(e.id))});
    return KvWriteBitmapResources(argv[1], argv[2], "kv_lumvero_artwork", "KvArtworkGen from tools/artwork", bitmaps)
               ? 0
               : 1;
}
