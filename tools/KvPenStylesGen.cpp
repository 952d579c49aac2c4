// Build-time generator of the pen styles installed beside the plug-in:
//   KvPenStylesGen BIN/Styles/
// writes Pens.ini and Shapes/*.qzv (see tools/penstyles).
#include <cstdio>

#include "tools/penstyles/KvPenStyleArt.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s STYLES_FOLDER/\n", argv[0]);
        return 1;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return KvWritePenStyles(folder) ? 0 : 1;
}
