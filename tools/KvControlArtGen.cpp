// Build-time generator of the control library's and the dialog's resources: the swap button's
// bitmap, the colour selector's icons and picking cursor and its two labels, the dialog's icon,
// and the banner and About box pictures with the product's name rendered by the effects
// themselves; written as one data file plus a source file that registers each as a resource of
// the module.
//   KvControlArtGen DATA.bin OUTPUT.cpp BIN_FOLDER/ FONT.ttf
// BIN_FOLDER holds Styles/Pens.ini and Styles/Shapes/, as beside the plug-in.
#include "platform/win32/KvWinResource.h"
#include "tools/ctlart/KvControlArt.h"
#include "tools/effectrender/KvEffectHeadline.h"
#include "tools/effectrender/KvEffectRender.h"
#include "tools/effectrender/KvInstalledStylesHost.h"
#include "tools/resourcepack/KvResourcePack.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The effect and colours the product's name is shown in.
const char kNameEffect[] = "Plastic";
constexpr COLORREF kNamePrimary = RGB(255, 200, 60), kNameSecondary = RGB(20, 30, 74);

std::vector<uint8_t> Text(const char* s)
{
    return std::vector<uint8_t>(s, s + strlen(s));
}

// "Lumvero" in the effect at the size; false (with the reason) when it cannot be drawn.
bool RenderName(KvEffectHeadline& headline, KvPSTextEffect* effect, int width, int height, KvControlPicture& out)
{
    out.width = width;
    out.height = height;
    out.pixels = KvRenderEffectPixels(headline.item, effect, width, height, kNamePrimary, kNameSecondary);
    if (out.pixels.empty()) {
        fprintf(stderr, "the name could not be rendered at %d x %d\n", width, height);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s DATA.bin OUTPUT.cpp BIN_FOLDER/ FONT.ttf\n", argv[0]);
        return 1;
    }
    std::string bin = argv[3];
    if (bin.empty() || bin.back() != '/')
        bin += '/';
    KvInstalledStylesHost host(bin);
    KvPSSetHeadlineHost(&host);
    int result = 1;
    {
        KvEffectHeadline headline;
        const bool opened = headline.Open(argv[4], u"Lumvero");
        // Made once the headline's libraries are registered: effects read their pictures through them.
        std::unique_ptr<KvPSTextEffect> effect = opened ? KvMakeCatalogueEffect(kNameEffect) : nullptr;
        KvControlPicture aboutName, bannerName;
        if (!opened) {
            fprintf(stderr, "%s: cannot be read as a font\n", argv[4]);
        } else if (!effect) {
            fprintf(stderr, "no effect is named \"%s\"\n", kNameEffect);
        } else if (RenderName(headline, effect.get(), kAboutNameWidth, kAboutNameHeight, aboutName) &&
                   RenderName(headline, effect.get(), kBannerNameWidth, kBannerNameHeight, bannerName)) {
            std::vector<KvPackedResource> resources;
            resources.push_back({"RT_STRING", 1, Text("Custom")});
            resources.push_back({"RT_STRING", 2, Text("Colour Picker")});
            resources.push_back({"RT_BITMAP", 1347, KvPackedDib24(KvDrawSwapBitmap())});
            resources.push_back({"RT_BITMAP", 1255, KvPackedDib24(KvDrawBanner(bannerName))});
            resources.push_back({"RT_BITMAP", 1293, KvPackedDib24(KvDrawAboutBackground(aboutName))});
            // Icons and cursors as the platform keeps them: each image under its type, and a group
            // directory of the same id that the loading calls look up by name.
            const struct {
                int id;
                KvControlPicture picture;
            } icons[] = {{1013, KvDrawCustomIcon()}, {1014, KvDrawPickerIcon()}, {1294, KvDrawDialogIcon()}};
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
            // The module's other pictures (the effects' artwork, linked here) must not take these ids.
            bool clash = false;
            for (const KvPackedResource& r : resources)
                if (r.type == "RT_BITMAP" && FindResourceA(nullptr, MAKEINTRESOURCEA(r.id), RT_BITMAP)) {
                    fprintf(stderr, "bitmap id %d is taken by the artwork\n", r.id);
                    clash = true;
                }
            if (!clash && KvWriteResources(argv[1], argv[2], "kv_lumvero_control_art",
                                           "KvControlArtGen from tools/ctlart", resources))
                result = 0;
        }
    }
    KvPSSetHeadlineHost(nullptr);
    return result;
}
