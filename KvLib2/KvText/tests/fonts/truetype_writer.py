"""The TrueType file writer the font-making scripts share (make_fonts.py here, and
bench/make_hostile_fonts.py): the table directory with its checksums, and a name table.

  font({"head": bytes, ...})        the whole file, its tables in tag order, each padded to four
                                    bytes and checksummed
  name_table([(name_id, text)...])  a name table of Windows Unicode (3, 1, 0x409) records
"""
import struct


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font(tables):
    tags = sorted(tables)
    n = len(tags)
    out = struct.pack(">IHHHH", 0x00010000, n, 16 * 2 ** 0, 0, n * 16 - 16)
    offset = 12 + 16 * n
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
