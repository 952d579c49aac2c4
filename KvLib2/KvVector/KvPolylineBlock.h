// The "POLD" polyline block: a whole vector picture as bytes (origin, pen table, fill table,
// polygon records, optional extended fill and pen records). Blocks come from picture files beside
// the plug-in that anyone can replace, so the layout is parsed and checked against the block's
// bytes before anything is built from it.
//
// Layout (little-endian): 0 "POLD"  4 u32 version  8 u32 total size  12 i16 origin x  14 i16 origin y
//   16 reserved  20 u32 polygon count P  24 u32 pen count N  28 u32 fill count F
//   32 pen table (N x 6 below version 0x101, else N x 7), fill table (F x 3, else F x 4),
//   P polygon records, then optionally F extended fill records and N extended pen records.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/KvWinTypes.h"

constexpr DWORD kPolylineBlockMagic = 0x444C4F50;  // "POLD"
constexpr size_t kPolylineBlockHeaderSize = 32;

struct KvPolylinePenEntry {
    BYTE width = 0;
    COLORREF colour = 0;
    BYTE joinKind = 2;  // 0..3; a stored value above 3 is taken as 2
    BYTE joinExtent = 0;
    BYTE opacity = 255;
    bool hasOpacity = false;  // from version 0x101
};

struct KvPolylineFillEntry {
    COLORREF colour = 0;
    BYTE opacity = 255;
    bool hasOpacity = false;
};

// One extended record, located and checked. `size` 0 is an empty entry (no fill, or a pen with
// its defaults).
struct KvPolylineExtendedRecord {
    size_t offset = 0;  // from the block start
    DWORD size = 0;
    DWORD classCode = 0;  // fills: 1 colour (0 too in the word layout), 2 graduated
};

struct KvPolylineRecordSpan {
    size_t offset = 0;
    DWORD length = 0;
    SHORT penIndex = -1;
    SHORT fillIndex = -1;
};

struct KvPolylineBlockLayout {
    DWORD version = 0;
    DWORD totalSize = 0;
    SHORT originX = 0;
    SHORT originY = 0;
    std::vector<KvPolylinePenEntry> pens;    // from the pen table
    std::vector<KvPolylineFillEntry> fills;  // from the fill table
    std::vector<KvPolylineRecordSpan> records;
    bool hasExtendedFills = false;
    bool hasExtendedPens = false;
    std::vector<KvPolylineExtendedRecord> extendedFills;  // at most F, as many as the block holds
    std::vector<KvPolylineExtendedRecord> extendedPens;   // at most N
    bool wordLayout() const { return version < 0x102; }
};

// Parses the block within min(available, its total size). False when the block does not start
// with the magic, or when a table, a polygon record or an extended record reaches past the block
// or is shorter than its own header: such a block is not read at all.
bool KvParsePolylineBlock(const BYTE* block, size_t available, KvPolylineBlockLayout& out);
