"""The TrueType file writer the font-making scripts share (make_fonts.py here, and
bench/make_hostile_fonts.py): the table directory with its checksums, and a name table.

  font({"head": bytes, ...})        the whole file, its tables in tag order, each padded to four
                                    bytes and checksummed
  collection([{"head": ...}, ...])  a collection file (.ttc): its header, then each font as
                                    font() writes it, with its table offsets from the file's start
  woff({"head": bytes, ...})        the font as a web font (WOFF 1.0): each table compressed with
                                    zlib where that makes it smaller, as web fonts are packaged
  name_table([(name_id, text)...])  a name table of Windows Unicode (3, 1, 0x409) records
  cmap_ids(first, last, ids)        a Windows Unicode (3, 1) character map of one segment from
                                    first to last through a glyph id array (ids, one a code)
  outline_bounds()                  the bounds past which the font engine refuses a letter
                                    (ems, points and crossings together), read from their one
                                    home, KvLib2/KvText/KvOutlineBounds.h
"""
import os
import re
import struct
import zlib


def outline_bounds():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "KvOutlineBounds.h")
    text = open(path).read()

    def value(name):
        return re.search(r"constexpr \w+ %s = ([0-9.]+);" % name, text).group(1)

    return float(value("kOutlineEmLimit")), int(value("kOutlineEventLimit"))


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font(tables, base=0):
    # base: where the font starts in its file (its table offsets count from the file's start)
    tags = sorted(tables)
    n = len(tags)
    out = struct.pack(">IHHHH", 0x00010000, n, 16 * 2 ** 0, 0, n * 16 - 16)
    offset = base + 12 + 16 * n
    body = b""
    for tag in tags:
        data = tables[tag]
        out += struct.pack(">4sIII", tag.encode(), table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def name_table(records):
    strings = b""
    recs = b""
    for name_id, text in records:
        raw = text.encode("utf-16-be")
        recs += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(raw), len(strings))
        strings += raw
    return struct.pack(">HHH", 0, len(records), 6 + 12 * len(records)) + recs + strings


def cmap_ids(first, last, ids):
    # format 4: the segment first..last through the glyph id array (its range offset points just
    # past the offset array), then the closing 0xFFFF segment
    seg = 2
    sub = struct.pack(">HHHHHHH", 4, 0, 0, seg * 2, 4, 1, 0)
    sub += struct.pack(">HH", last, 0xFFFF) + b"\0\0" + struct.pack(">HH", first, 0xFFFF)
    sub += struct.pack(">HH", 0, 1) + struct.pack(">HH", 4, 0)
    sub += struct.pack(">%dH" % len(ids), *ids)
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def collection(fonts):
    # version 1.0 header: "ttcf", the version, the count of fonts and each font's offset
    start = 12 + 4 * len(fonts)
    offsets = []
    body = b""
    for tables in fonts:
        offsets.append(start + len(body))
        data = font(tables, start + len(body))
        body += data + b"\0" * (-len(data) % 4)
    return b"ttcf" + struct.pack(">II", 0x00010000, len(fonts)) + struct.pack(">%dI" % len(fonts), *offsets) + body


def woff(tables):
    # the WOFF header, the table directory (tag, offset, compressed and original length, checksum)
    # and each table's data, padded to four bytes
    tags = sorted(tables)
    n = len(tags)
    sfnt_size = 12 + 16 * n + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags)
    offset = 44 + 20 * n
    directory = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        packed = zlib.compress(data, 9)
        stored = packed if len(packed) < len(data) else data
        directory += struct.pack(">4sIIII", tag.encode(), offset + len(body), len(stored), len(data),
                                 table_checksum(data))
        body += stored + b"\0" * (-len(stored) % 4)
    total = 44 + len(directory) + len(body)
    header = struct.pack(">4sIIHHIHHIIIII", b"wOFF", 0x00010000, total, n, 0, sfnt_size, 1, 0, 0, 0, 0, 0, 0)
    return header + directory + body
