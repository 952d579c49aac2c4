"""The Type 1 font writer of the font-making scripts (make_fonts.py here): a font of glyphs drawn
from straight lines, written in either of the format's two forms.

  type1(names, glyphs, bbox, encoding=None)
                               the font program: its clear part, then the private part encrypted
                               as eexec encrypts it. names: {"FontName", "FamilyName",
                               "FullName", "Weight"}; glyphs: {glyph name: (advance, contours)},
                               each contour a list of points (on the curve, in font units, 1000
                               an em) in the order drawn, closed back to its first point;
                               encoding: None for StandardEncoding, or the font's own encoding,
                               {byte: glyph name}, every other byte .notdef
  pfa(program)                 the ASCII form (.pfa): the encrypted part in hexadecimal, then the
                               zeros and cleartomark that end it
  pfb(program)                 the binary form (.pfb): the same parts in segments of their own
The encryption's leading bytes are fixed, so the files are the same on every run.
"""
import struct

EEXEC_KEY, CHARSTRING_KEY = 55665, 4330
TRAILER = ("0" * 64 + "\n") * 8 + "cleartomark\n"


def encrypt(data, key):
    out = bytearray()
    r = key
    for b in data:
        c = b ^ (r >> 8)
        out.append(c)
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def number(v):
    if -107 <= v <= 107:
        return bytes([v + 139])
    if 108 <= v <= 1131:
        v -= 108
        return bytes([(v >> 8) + 247, v & 0xFF])
    if -1131 <= v <= -108:
        v = -v - 108
        return bytes([(v >> 8) + 251, v & 0xFF])
    return b"\xff" + struct.pack(">i", v)


def charstring(advance, contours):
    # hsbw (side bearing 0), then each contour: rmoveto to its first point, rlineto along it,
    # closepath; endchar. The lenIV bytes lead the encrypted string.
    data = number(0) + number(advance) + bytes([13])
    x = y = 0
    for contour in contours:
        (px, py), rest = contour[0], contour[1:]
        data += number(px - x) + number(py - y) + bytes([21])
        x, y = px, py
        for px, py in rest:
            data += number(px - x) + number(py - y) + bytes([5])
            x, y = px, py
        data += bytes([9])
    data += bytes([14])
    return encrypt(b"\0\0\0\0" + data, CHARSTRING_KEY)


def encoding_entry(encoding):
    if encoding is None:
        return "/Encoding StandardEncoding def\n"
    entries = "".join("dup %d /%s put\n" % (code, name) for code, name in sorted(encoding.items()))
    return "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n" + entries + "readonly def\n"


def type1(names, glyphs, bbox, encoding=None):
    clear = (
        "%%!PS-AdobeFont-1.0: %s 001.000\n" % names["FontName"] +
        "11 dict begin\n"
        "/FontInfo 6 dict dup begin\n"
        "/version (001.000) readonly def\n"
        "/FullName (%s) readonly def\n" % names["FullName"] +
        "/FamilyName (%s) readonly def\n" % names["FamilyName"] +
        "/Weight (%s) readonly def\n" % names["Weight"] +
        "/ItalicAngle 0 def\n"
        "/isFixedPitch false def\n"
        "end readonly def\n"
        "/FontName /%s def\n" % names["FontName"] +
        "/PaintType 0 def\n"
        "/FontType 1 def\n"
        "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
        + encoding_entry(encoding) +
        "/FontBBox {%d %d %d %d} readonly def\n" % bbox +
        "currentdict end\n"
        "currentfile eexec\n").encode("latin-1")
    private = (
        b"dup /Private 8 dict dup begin\n"
        b"/RD {string currentfile exch readstring pop} executeonly def\n"
        b"/ND {noaccess def} executeonly def\n"
        b"/NP {noaccess put} executeonly def\n"
        b"/MinFeature {16 16} def\n"
        b"/password 5839 def\n"
        b"/lenIV 4 def\n"
        b"/BlueValues [] def\n"
        b"/Subrs 0 array\nND\n")
    private += b"2 index /CharStrings %d dict dup begin\n" % len(glyphs)
    for name, (advance, contours) in glyphs.items():
        cs = charstring(advance, contours)
        private += b"/%s %d RD " % (name.encode("latin-1"), len(cs)) + cs + b" ND\n"
    private += (b"end\nend\nreadonly put\nnoaccess put\n"
                b"dup /FontName get exch definefont pop\n"
                b"mark currentfile closefile\n")
    return clear, encrypt(b"\0\0\0\0" + private, EEXEC_KEY)


def pfa(program):
    clear, secret = program
    hexed = secret.hex()
    lines = "".join(hexed[i:i + 64] + "\n" for i in range(0, len(hexed), 64))
    return clear + lines.encode("ascii") + TRAILER.encode("ascii")


def pfb(program):
    clear, secret = program

    def segment(kind, data):
        return bytes([0x80, kind]) + struct.pack("<I", len(data)) + data

    return segment(1, clear) + segment(2, secret) + segment(1, TRAILER.encode("ascii")) + b"\x80\x03"
