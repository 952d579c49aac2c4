// The grey pattern, relief, horizon and rim pictures that the effects load by resource id: one
// table of ids, sizes and the routine that draws each, and the packed form that the module's
// resource store holds.
#pragma once

#include "tools/artwork/KvArtDraw.h"

#include <cstdint>
#include <vector>

struct KvArtworkEntry {
    int id;
    int width;
    int height;
    const char* look;  // what the picture shows, for the review sheet
    KvArtImage (*draw)(const KvArtworkEntry& entry);
};

// Every picture, in id order.
const std::vector<KvArtworkEntry>& KvArtworkTable();
// Null when no picture has that id.
const KvArtworkEntry* KvFindArtwork(int id);
// Draws picture id (empty when unknown). Pictures that are derived from others (turned,
// shrunk, negated, a rim traced from its horizon) draw their source through here as well, so a
// run that draws them all draws each source once.
const KvArtImage& KvDrawArtwork(int id);

// The first ground row, counted from the top, of horizon picture id at column x: the row where
// its sky ends and where the matching rim picture is brightest. -1 for a picture without a
// horizon.
int KvArtHorizonRow(int horizonId, int x);

// A packed device-independent bitmap as a bitmap resource holds it: the 40-byte header, 256
// palette entries with entry i the grey (i, i, i), then the rows bottom first, each padded to
// a multiple of four bytes.
std::vector<uint8_t> KvArtworkPackedDib(const KvArtImage& image);
