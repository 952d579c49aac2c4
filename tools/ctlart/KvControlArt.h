// The pictures and texts the control library loads from the module's resources: the swap
// button's bitmap, the colour selector's row icons and picking cursor, and its two labels.
// Pictures are drawn from small character maps, so they are the same on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture with straight alpha, rows top first, pixels 0xAARRGGBB.
struct KvControlPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// The swap button's face (bitmap 1347): dark arrows on the 3D face grey, in the standard greys
// that KvMapSysColoursBitmap recolours.
KvControlPicture KvDrawSwapBitmap();
// Icon 1013 ("Custom": a palette) and 1014 ("Colour Picker": a pipette), 16 x 16.
KvControlPicture KvDrawCustomIcon();
KvControlPicture KvDrawPickerIcon();
// Cursor 1012, the pipette at 32 x 32 with its hot spot at the tip.
KvControlPicture KvDrawPickerCursor(int* hotX, int* hotY);

// The dialog's icon (1294), 32 x 32: a white L on a rounded dark-blue tile.
KvControlPicture KvDrawDialogIcon();

// The pictures around the product's name, which the build renders in one of the effects (a
// picture with straight alpha, of the size below). The About box's background (bitmap 1293,
// the box's 200 x 123 dialog units): the name on a dark-blue field over a light panel that the
// box's three lines of text are written on. The main dialog's banner (bitmap 1255, its 316 x 37
// dialog units): the name at the left of a dark-blue band.
constexpr int kAboutWidth = 300, kAboutHeight = 184, kAboutPanelTop = 134;
constexpr int kAboutNameWidth = 280, kAboutNameHeight = 112;
constexpr int kBannerWidth = 474, kBannerHeight = 55;
constexpr int kBannerNameWidth = 190, kBannerNameHeight = 47;
KvControlPicture KvDrawAboutBackground(const KvControlPicture& name);
KvControlPicture KvDrawBanner(const KvControlPicture& name);

// A 24-bit bottom-up packed DIB of an opaque picture.
std::vector<uint8_t> KvPackedDib24(const KvControlPicture& picture);

// An icon image as the platform's icon resources hold it (RT_ICON): a 32-bit BITMAPINFOHEADER
// with the height doubled, the colour rows bottom first (straight alpha in the fourth byte), then
// the 1-bit AND mask rows, padded to four bytes.
std::vector<uint8_t> KvPackedIcon(const KvControlPicture& picture);
// A cursor image (RT_CURSOR): the hot spot's x and y as two 16-bit values, then the icon image.
std::vector<uint8_t> KvPackedCursor(const KvControlPicture& picture, int hotX, int hotY);
// The directory of an icon or cursor group (RT_GROUP_ICON, RT_GROUP_CURSOR) with one image of
// the given resource id and size.
std::vector<uint8_t> KvPackedGroup(bool cursor, const KvControlPicture& picture, int imageId, size_t imageBytes,
                                   int hotX = 0, int hotY = 0);
