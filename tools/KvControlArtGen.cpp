// Build-time generator of the control library's resources: the swap button's bitmap, the colour
// selector's icons and picking cursor and its two labels, written as one data file plus a source
// file that registers each as a resource of the module.
//   KvControlArtGen DATA.bin OUTPUT.cpp
#include "tools/ctlart/KvControlArt.h"
#include "tools/resourcepack/KvResourcePack.h"

#include <cstdio>
#include <cstring>

namespace {

std::vector<uint8_t> Text(const char* s)
{
    return std::vector<uint8_t>(s, s + strlen(s));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DATA.bin OUTPUT.cpp\n", argv[0]);
        return 1;
    }
    std::vector<KvPackedResource> resources;
    resources.push_back({"RT_STRING", 1, Text("Custom")});
    resources.push_back({"RT_STRING", 2, Text("Colour Picker")});
    resources.push_back({"RT_BITMAP", 1347, KvPackedDib24(KvDrawSwapBitmap())});
    // Icons and cursors as the platform keeps them: each image under its type, and a group
    // directory of the same id that the loading calls look up by name.
    const struct {
        int id;
        KvControlPicture picture;
    } icons[] = {{1013, KvDrawCustomIcon()}, {1014, KvDrawPickerIcon()}};
    for (const auto& icon : icons) {
        std::vector<uint8_t> image = KvPackedIcon(icon.picture);
        resources.push_back({"MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */", icon.id,
                             KvPackedGroup(false, icon.picture, icon.id, image.size())});
        resources.push_back({"RT_ICON", icon.id, std::move(image)});
    }
    int hotX = 0, hotY = 0;
    const KvControlPicture cursor = KvDrawPickerCursor(&hotX, &hotY);
    std::vector<uint8_t> cursorImage = KvPackedCursor(cursor, hotX, hotY);
    resources.push_back({"MAKEINTRESOURCEA(12) /* RT_GROUP_CURSOR */", 1012,
                         KvPackedGroup(true, cursor, 1012, cursorImage.size(), hotX, hotY)});
    resources.push_back({"RT_CURSOR", 1012, std::move(cursorImage)});
    return KvWriteResources(argv[1], argv[2], "kv_lumvero_control_art", "KvControlArtGen from tools/ctlart", resources)
               ? 0
               : 1;
}
