// Writes a review sheet of every picture of the artwork table with its id, as a PNG.
//   KvArtworkSheet OUTPUT.png [ID...]
// With ids, only those pictures, for a closer look at a few.
// Large pictures are shown reduced so the sheet stays one screenful wide; small tiles are shown
// repeated three times each way, so a seam would show.
#include "tools/artwork/KvArtwork.h"

#include "KvImage/KvPngWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Digits of a 3 x 5 font, one row of three bits per line.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7},
                                {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

void Number(KvArtImage& sheet, int x, int y, int value, int scale)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    for (int c = 0; text[c]; ++c)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[text[c] - '0'][row] >> (2 - col) & 1)
                    for (int j = 0; j < scale; ++j)
                        for (int i = 0; i < scale; ++i)
                            sheet.At(x + (c * 4 + col) * scale + i, y + row * scale + j) = 255;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT.png [ID...]\n", argv[0]);
        return 1;
    }
    const int sheetWidth = 1800, cellMax = 420, pad = 8, label = 16;
    struct Placed { int id, x, y; KvArtImage view; };
    std::vector<Placed> placed;
    int x = pad, y = pad, rowHeight = 0;
    std::vector<int> only;
    for (int i = 2; i < argc; ++i)
        only.push_back(atoi(argv[i]));
    for (const KvArtworkEntry& e : KvArtworkTable()) {
        if (!only.empty() && std::find(only.begin(), only.end(), e.id) == only.end())
            continue;
        const KvArtImage& im = KvDrawArtwork(e.id);
        KvArtImage view;
        if (im.width <= 100 && im.height <= 100) {  // small tiles: three by three
            view = KvArtImage(im.width * 3, im.height * 3);
            for (int j = 0; j < view.height; ++j)
                for (int i = 0; i < view.width; ++i)
                    view.At(i, j) = im.At(i % im.width, j % im.height);
        } else {
            float scale = std::min(1.0f, float(cellMax) / std::max(im.width, im.height));
            view = scale < 1.0f ? KvArtResample(im, std::max(1, int(im.width * scale)), std::max(1, int(im.height * scale)))
                                : im;
        }
        if (x + view.width + pad > sheetWidth) {
            x = pad;
            y += rowHeight + label + pad;
            rowHeight = 0;
        }
        placed.push_back({e.id, x, y, view});
        x += std::max(view.width, 40) + pad;
        rowHeight = std::max(rowHeight, view.height);
    }
    KvArtImage sheet(sheetWidth, y + rowHeight + label + pad, 96);
    for (const Placed& p : placed) {
        for (int j = 0; j < p.view.height; ++j)
            std::memcpy(&sheet.At(p.x, p.y + label + j), p.view.Row(j), p.view.width);
        Number(sheet, p.x, p.y + 2, p.id, 2);
    }
    std::vector<uint8_t> dib = KvArtworkPackedDib(sheet);
    KvPngWriter writer;
    writer.SetBitmap(nullptr, dib.data());
    if (!writer.Write(argv[1])) {
        fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
