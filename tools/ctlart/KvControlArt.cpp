#include "tools/ctlart/KvControlArt.h"

#include <cstring>
#include <map>

namespace {

// Draws a character map: each character names a colour of the key ('.' is transparent).
KvControlPicture FromMap(const std::vector<const char*>& rows, const std::map<char, uint32_t>& key)
{
    KvControlPicture p;
    p.height = (int)rows.size();
    p.width = (int)strlen(rows[0]);
    p.pixels.assign(size_t(p.width) * p.height, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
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

std::vector<uint8_t> KvPackedDib24(const KvControlPicture& p)
{
    const uint32_t rowBytes = (uint32_t(p.width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out(40 + size_t(rowBytes) * p.height, 0);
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
    const uint32_t maskRow = ((uint32_t(p.width) + 31) / 32) * 4;
    std::vector<uint8_t> out(40 + colourBytes + size_t(maskRow) * p.height, 0);
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&out[at], &v, 2); };
    put32(0, 40);
    put32(4, (uint32_t)p.width);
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
            if (!(c >> 24))
                mask[x / 8] |= uint8_t(0x80 >> (x % 8));  // transparent: the screen shows through
        }
    }
    return out;
}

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
        put16(6, (uint16_t)p.width);
        put16(8, (uint16_t)(p.height * 2));
        (void)hotX;
        (void)hotY;
    } else {
        out[6] = uint8_t(p.width);
        out[7] = uint8_t(p.height);
    }
    put16(10, 1);   // planes
    put16(12, 32);  // bits
    put32(14, (uint32_t)imageBytes);
    put16(18, (uint16_t)imageId);
    return out;
}
