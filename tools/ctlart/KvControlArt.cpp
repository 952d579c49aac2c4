/*
 * Builds small 32-bit pictures in memory and packs them into the byte layouts of Windows bitmap,
 * icon and cursor resources. A picture comes either from a character map or from per-pixel
 * formulas, as rows from top to bottom with pixels in the form 0xAARRGGBB. The two backgrounds
 * also take a ready-made name picture and blend it in by its alpha. The packers then read a
 * finished picture, turn its rows bottom first and write the headers by hand at fixed offsets. An
 * image has to be packed before its group entry, because the entry records the size of the packed
 * bytes.
 */
#include "tools/ctlart/KvControlArt.h"

#include <cstring>
#include <map>

namespace {

// Draws a character map: each character names a colour of the key ('.' is transparent).
KvControlPicture FromMap(const std::vector<const char*>& rows, const std::map<char, uint32_t>& key)
{
    // The first row sets the width, so there must be at least one row, and no later row may be
    // shorter, or the loop reads past its end.
    KvControlPicture p;
    p.height = (int)rows.size();
    p.width = (int)strlen(rows[0]);
    p.pixels.assign(size_t(p.width) * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // A character missing from the key gives pixel 0, fully transparent. The '.' works
            // this way without an entry of its own, and so would a mistyped letter.
            const auto it = key.find(rows[y][x]);
            p.pixels[size_t(y) * p.width + x] = it == key.end() ? 0 : it->second;
        }
    return p;
}

constexpr uint32_t kFace = 0xFFC0C0C0;

}  // namespace

KvControlPicture KvDrawSwapBitmap()
{
    // Two arrows, one to the right over one to the left: the colours change places.
    return FromMap(
        {
            "               ",
            "        #      ",
            "        ##     ",
            "  ##########   ",
            "  ###########  ",
            "  ##########   ",
            "        ##     ",
            "      # #      ",
            "     ##        ",
            "   ##########  ",
            "  ###########  ",
            "   ##########  ",
            "     ##        ",
            "      #        ",
            "               ",
        },
        {{' ', kFace}, {'#', 0xFF000000}});
}

KvControlPicture KvDrawCustomIcon()
{
    // A painter's palette with four paints.
    return FromMap(
        {
            "................",
            ".....kkkkkk.....",
            "...kkwwwwwwkk...",
            "..kwwrrwwwwwwk..",
            ".kwwrrrwwggwwwk.",
            ".kwwwrwwwgggwwk.",
            "kwwwwwwwwwggwwwk",
            "kwbbwwwwwwwwwwwk",
            "kwbbbwwwwkkwwwk.",
            "kwwbwwwwk..kwwk.",
            "kwwwwwwwk..kwk..",
            ".kwyywwwwkkwwk..",
            ".kwyyywwwwwwwk..",
            "..kwywwwwwwkk...",
            "...kkkwwwkk.....",
            "......kkk.......",
        },
        {{'k', 0xFF000000}, {'w', 0xFFF0E0C0}, {'r', 0xFFFF0000}, {'g', 0xFF00A000}, {'b', 0xFF0000FF},
         {'y', 0xFFFFD800}});
}

KvControlPicture KvDrawPickerIcon()
{
    // A pipette, bulb at the top right, tip at the bottom left.
    return FromMap(
        {
            "................",
            "...........kkk..",
            "..........kddd k",
            ".........kdddddk",
            "........kkddddk.",
            ".......kkkkddk..",
            "......kwwkkkk...",
            ".....kwwwkkk....",
            "....kwwwk.k.....",
            "...kwwwk........",
            "..kwwwk.........",
            ".kwwwk..........",
            ".kwwk...........",
            "kbbk............",
            "kbk.............",
            "kk..............",
        },
        {{'k', 0xFF000000}, {'d', 0xFF404040}, {'w', 0xFFE8F4FF}, {'b', 0xFF2060FF}, {' ', 0xFF000000}});
}

// Enlarges the 16 by 16 pipette to a 32 by 32 cursor in two passes, halo first and icon second.
// The halo pass also whitens pixels that belong to the icon, so the icon must be copied afterwards
// to cover them again. The hot spot (0, 15) is the pipette's tip, the leftmost pixel of the bottom
// row of its map.
KvControlPicture KvDrawPickerCursor(int* hotX, int* hotY)
{
    const KvControlPicture icon = KvDrawPickerIcon();
    KvControlPicture cursor;
    cursor.width = 32;
    cursor.height = 32;
    cursor.pixels.assign(32 * 32, 0);
    // The icon in the top-left quarter with a white halo, so it shows on dark pictures too.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!(icon.At(x, y) >> 24))
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int hx = x + dx, hy = y + dy;
                    // Only the top and left edges need a test: the largest coordinate is 15 + 1 =
                    // 16, well inside the 32-pixel cursor.
                    if (hx >= 0 && hy >= 0 && !(cursor.pixels[size_t(hy) * 32 + hx] >> 24))
                        cursor.pixels[size_t(hy) * 32 + hx] = 0xFFFFFFFF;
                }
        }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (icon.At(x, y) >> 24)
                cursor.pixels[size_t(y) * 32 + x] = icon.At(x, y);
    *hotX = 0;
    *hotY = 15;
    return cursor;
}

namespace {

// Blends each colour channel linearly from a at t = 0 to b at t = range; the result is opaque
// whatever alpha the inputs had. Keep t within 0..range, since a channel outside 0..255 would
// spill into its neighbours. The difference is signed, so fading down works too: from 46 to 20
// with t = 10 of 31 gives 46 - 260 / 31 = 38.
uint32_t Mix(uint32_t a, uint32_t b, int t, int range)
{
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= uint32_t(ca + (cb - ca) * t / range) << shift;
    }
    return out;
}

// Lays picture over canvas at (x, y) by its alpha.
void Over(KvControlPicture& canvas, const KvControlPicture& picture, int x0, int y0)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int cx = x0 + x, cy = y0 + y;
            // Clipping each pixel lets a picture hang over any edge, as happens when a name wider
            // than the canvas is centred and x0 turns negative.
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height)
                continue;
            const uint32_t p = picture.At(x, y);
            uint32_t& c = canvas.pixels[size_t(cy) * canvas.width + cx];
            // The picture's alpha is the blend weight: 0 keeps the canvas colour, 255 replaces it.
            c = Mix(c, p | 0xFF000000, int(p >> 24), 255);
        }
}

KvControlPicture Blank(int width, int height)
{
    KvControlPicture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * height, 0xFF000000);
    return p;
}

constexpr uint32_t kNavy = 0xFF141E4A, kBlue = 0xFF2E4C9A, kPanel = 0xFFECEEF4, kRule = 0xFF7C93CC;

}  // namespace

KvControlPicture KvDrawDialogIcon()
{
    KvControlPicture p = Blank(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A tile with rounded corners (radius 6), lighter towards its top.
            const int dx = x < 6 ? 6 - x : x > 25 ? x - 25 : 0, dy = y < 6 ? 6 - y : y > 25 ? y - 25 : 0;
            // Pixel (2, 2) has dx = dy = 4 and 32 is within 36, so it is filled; (1, 1) gives 50
            // and stays transparent. Mix sets the alpha, so a nonzero c below means "inside the
            // tile".
            uint32_t c = dx * dx + dy * dy > 36 ? 0 : Mix(kBlue, kNavy, y, 31);
            const bool stem = x >= 9 && x <= 14 && y >= 6 && y <= 25, foot = x >= 9 && x <= 24 && y >= 21 && y <= 25;
            if (c && (stem || foot))
                c = 0xFFFFFFFF;
            else if (c && x >= 19 && x <= 23 && y >= 6 && y <= 10 && (x - 21) * (x - 21) + (y - 8) * (y - 8) <= 5)
                c = 0xFFFFC83C;  // a gold spark
            p.pixels[size_t(y) * 32 + x] = c;
        }
    return p;
}

KvControlPicture KvDrawAboutBackground(const KvControlPicture& name)
{
    KvControlPicture p = Blank(kAboutWidth, kAboutHeight);
    // The gradient covers the rows above a two-row rule, and the plain panel fills the rest. The
    // name is centred in the gradient area, not in the whole picture.
    for (int y = 0; y < kAboutHeight; ++y)
        for (int x = 0; x < kAboutWidth; ++x)
            p.pixels[size_t(y) * kAboutWidth + x] = y < kAboutPanelTop - 2 ? Mix(kNavy, kBlue, y, kAboutPanelTop)
                                                    : y < kAboutPanelTop ? kRule
                                                                         : kPanel;
    Over(p, name, (kAboutWidth - name.width) / 2, (kAboutPanelTop - 2 - name.height) / 2);
    return p;
}

KvControlPicture KvDrawBanner(const KvControlPicture& name)
{
    KvControlPicture p = Blank(kBannerWidth, kBannerHeight);
    for (int y = 0; y < kBannerHeight; ++y)
        for (int x = 0; x < kBannerWidth; ++x)
            p.pixels[size_t(y) * kBannerWidth + x] =
                y >= kBannerHeight - 2 ? kRule : Mix(kNavy, kBlue, x, kBannerWidth);
    // The name starts 10 pixels from the left and is centred vertically above the two-row rule at
    // the bottom.
    Over(p, name, 10, (kBannerHeight - 2 - name.height) / 2);
    return p;
}

std::vector<uint8_t> KvPackedDib24(const KvControlPicture& p)
{
    // Rows are padded to a multiple of four bytes: a width of 15 needs 45 bytes and takes 48.
    const uint32_t rowBytes = (uint32_t(p.width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out(40 + size_t(rowBytes) * p.height, 0);
    // Copies the value in the machine's own byte order, which matches the format on little-endian
    // processors. Header fields not written stay zero, which for the compression field means
    // uncompressed.
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&out[at], &v, 2); };
    put32(0, 40);
    put32(4, (uint32_t)p.width);
    put32(8, (uint32_t)p.height);
    put16(12, 1);
    put16(14, 24);
    put32(20, rowBytes * (uint32_t)p.height);
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = &out[40 + size_t(p.height - 1 - y) * rowBytes];
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.At(x, y);
            // Bytes go blue, green, red. Alpha is dropped, so a transparent pixel stored as 0
            // comes out black.
            row[x * 3 + 0] = uint8_t(c);
            row[x * 3 + 1] = uint8_t(c >> 8);
            row[x * 3 + 2] = uint8_t(c >> 16);
        }
    }
    return out;
}

std::vector<uint8_t> KvPackedIcon(const KvControlPicture& p)
{
    const uint32_t colourBytes = uint32_t(p.width) * 4 * p.height;
    // The mask has one bit per pixel, with rows padded to 32 bits: widths 16 and 32 both take 4
    // bytes. A 16 by 16 icon is thus 40 + 1024 + 64 = 1128 bytes.
    const uint32_t maskRow = ((uint32_t(p.width) + 31) / 32) * 4;
    std::vector<uint8_t> out(40 + colourBytes + size_t(maskRow) * p.height, 0);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&out[at], &v, 2); };
    put32(0, 40);
    put32(4, (uint32_t)p.width);
    // Icon headers give twice the picture's height, because the colour rows and the mask rows are
    // counted together.
    put32(8, (uint32_t)p.height * 2);
    put16(12, 1);
    put16(14, 32);
    put32(20, colourBytes + maskRow * (uint32_t)p.height);
    for (int y = 0; y < p.height; ++y) {
        uint8_t* row = &out[40 + size_t(p.height - 1 - y) * p.width * 4];
        uint8_t* mask = &out[40 + colourBytes + size_t(p.height - 1 - y) * maskRow];
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.At(x, y);
            row[x * 4 + 0] = uint8_t(c);
            row[x * 4 + 1] = uint8_t(c >> 8);
            row[x * 4 + 2] = uint8_t(c >> 16);
            row[x * 4 + 3] = uint8_t(c >> 24);
            // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1. Partly
            // transparent pixels leave their bit clear and rely on the alpha byte.
            if (!(c >> 24))
                mask[x / 8] |= uint8_t(0x80 >> (x % 8));  // transparent: the screen shows through
        }
    }
    return out;
}

// A cursor image is the icon layout with the hot spot in front, as two 16-bit values, so it is
// four bytes longer than the same picture packed as an icon.
std::vector<uint8_t> KvPackedCursor(const KvControlPicture& p, int hotX, int hotY)
{
    std::vector<uint8_t> out(4);
    const uint16_t x = (uint16_t)hotX, y = (uint16_t)hotY;
    memcpy(&out[0], &x, 2);
    memcpy(&out[2], &y, 2);
    const std::vector<uint8_t> icon = KvPackedIcon(p);
    out.insert(out.end(), icon.begin(), icon.end());
    return out;
}

// Builds the directory that leads to one image resource. The size is stored as given, so
// imageBytes must be the full length of the packed image, including the four hot-spot bytes for a
// cursor. imageId has to fit in 16 bits.
std::vector<uint8_t> KvPackedGroup(bool cursor, const KvControlPicture& p, int imageId, size_t imageBytes, int hotX,
                                   int hotY)
{
    // Header: reserved, type (1 icon, 2 cursor), count; then one 14-byte entry.
    std::vector<uint8_t> out(6 + 14, 0);
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&out[at], &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    put16(2, cursor ? 2 : 1);
    put16(4, 1);
    if (cursor) {
        // Cursor entries hold 16-bit sizes with the height doubled, as in the image header, while
        // icon entries hold single bytes and the plain height.
        put16(6, (uint16_t)p.width);
        put16(8, (uint16_t)(p.height * 2));
        (void)hotX;
        (void)hotY;
    } else {
        // A size of 256 wraps to 0, which is how the icon format writes 256.
        out[6] = uint8_t(p.width);
        out[7] = uint8_t(p.height);
    }
    put16(10, 1);   // planes
    put16(12, 32);  // bits
    put32(14, (uint32_t)imageBytes);
    put16(18, (uint16_t)imageId);
    return out;
}
