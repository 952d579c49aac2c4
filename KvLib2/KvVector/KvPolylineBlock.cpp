/*
 * Turns a little-endian polyline block into a layout of pens, fills and record positions, in one
 * forward pass. After the header, a single cursor moves through the pen table, the fill table, the
 * polygon records, then optional extended fills and extended pens, so each part starts where the
 * previous one ended. Polygon and extended records are noted by their offset from the block's
 * start, not copied. A false answer can leave the layout partly filled.
 */
#include "KvVector/KvPolylineBlock.h"

#include "KvVector/KvPolygonRecord.h"

namespace {

DWORD U32(const BYTE* p)
{
    // Each byte is widened before its shift, as a top byte of 0x80 or more would otherwise shift
    // into an int's sign bit.
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

SHORT I16(const BYTE* p)
{
    // The cast through WORD to SHORT restores the sign: bytes FE FF give 0xFFFE, which is -2.
    return (SHORT)(WORD)(p[0] | (p[1] << 8));
}

}  // namespace

bool KvParsePolylineBlock(const BYTE* block, size_t available, KvPolylineBlockLayout& out)
{
    out = KvPolylineBlockLayout();
    if (!block || available < kPolylineBlockHeaderSize || U32(block) != kPolylineBlockMagic)
        return false;
    out.version = U32(block + 4);
    out.totalSize = U32(block + 8);
    // From here the block's own size is the limit, so bytes the caller has beyond it are not read.
    if (out.totalSize < kPolylineBlockHeaderSize || out.totalSize > available)
        return false;
    const size_t total = out.totalSize;
    out.originX = I16(block + 12);
    out.originY = I16(block + 14);
    DWORD polygons = U32(block + 20), penCount = U32(block + 24), fillCount = U32(block + 28);

    const bool opacity = out.version >= 0x101;
    const size_t penSize = opacity ? 7 : 6, fillSize = opacity ? 4 : 3;
    // Dividing the remaining bytes avoids a product that could overflow: with 20 bytes left and
    // 7-byte pens, at most 2 pens pass.
    size_t cursor = kPolylineBlockHeaderSize;
    // Counts are checked against the bytes before anything is sized by them.
    if (penCount > (total - cursor) / penSize)
        return false;
    for (DWORD i = 0; i < penCount; ++i, cursor += penSize) {
        const BYTE* e = block + cursor;
        KvPolylinePenEntry pen;
        pen.width = e[0];
        pen.colour = RGB(e[1], e[2], e[3]);
        // Join kinds 0 to 3 are kept and larger ones become 2.
        pen.joinKind = e[4] > 3 ? 2 : e[4];
        pen.joinExtent = e[5];
        pen.hasOpacity = opacity;
        if (opacity)
            pen.opacity = e[6];
        out.pens.push_back(pen);
    }
    if (fillCount > (total - cursor) / fillSize)
        return false;
    for (DWORD i = 0; i < fillCount; ++i, cursor += fillSize) {
        const BYTE* e = block + cursor;
        KvPolylineFillEntry fill;
        fill.colour = RGB(e[0], e[1], e[2]);
        fill.hasOpacity = opacity;
        if (opacity)
            fill.opacity = e[3];
        out.fills.push_back(fill);
    }

    if (polygons > (total - cursor) / kPolygonRecordHeaderSize)
        return false;
    for (DWORD i = 0; i < polygons; ++i) {
        KvPolygonRecordHeader h;
        if (!KvReadPolygonRecordHeader(block + cursor, total - cursor, h))
            return false;
        out.records.push_back({cursor, h.length, h.penIndex, h.fillIndex});
        cursor += h.length;
    }

    // Extended records follow when more than 8 bytes are left behind the polygon records.
    const bool word = out.wordLayout();
    if (total - cursor > 8) {
        // Without fills the loop reads nothing, and the same bytes are taken as extended pens.
        out.hasExtendedFills = fillCount > 0;
        for (DWORD i = 0; i < fillCount && total - cursor > 8; ++i) {
            const BYTE* e = block + cursor;
            KvPolylineExtendedRecord r;
            r.offset = cursor;
            if (word) {
                r.classCode = U32(e);
                r.size = U32(e + 4);
                // The size counts its own 8-byte prefix, so the cursor moves forward with every
                // record.
                if (r.size < 8 || r.size > total - cursor)
                    return false;
            } else {
                r.size = U32(e);
                // A nonempty standard record needs 5 bytes, four of size and one of class code.
                if (r.size != 0 && (r.size < 5 || r.size > total - cursor))
                    return false;
                r.classCode = r.size ? e[4] : 0;
            }
            out.extendedFills.push_back(r);
            // An empty standard record is its size field alone.
            cursor += r.size ? r.size : 4;
        }
        if (total - cursor > 8) {
            out.hasExtendedPens = penCount > 0;
            for (DWORD i = 0; i < penCount && total - cursor >= 4; ++i) {
                KvPolylineExtendedRecord r;
                r.offset = cursor;
                r.size = U32(block + cursor);
                if (word ? (r.size < 4 || r.size > total - cursor)
                         : (r.size != 0 && (r.size < 5 || r.size > total - cursor)))
                    return false;
                out.extendedPens.push_back(r);
                cursor += r.size ? r.size : 4;
            }
        }
    }
    return true;
}
