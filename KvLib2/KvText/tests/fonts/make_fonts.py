#!/usr/bin/env python3
"""Writes the small TrueType fixtures of the text library's tests (run from this folder).

tiny.ttf    'A' maps to a square with one quadratic side; the head table's box is all zero, the
            OS/2 code pages say 932, and name 13 runs to 300 UTF-16 units.
symbol.ttf  a symbol font: its (3, 0) map holds U+F041, and its code pages set bit 31.
nomap.ttf   no character map at all.
grid.ttf    1000 units per em, code page 1252: the space advances 250 with no outline, every
            other printable ASCII character is the rectangle (50, -100)-(450, 700) advancing 500;
            ascender 800, descender -200. Widths in tests are exact multiples of these.
blank.ttf   as grid.ttf, but its map points every printable ASCII character but "I" at the space's
            glyph, which has no outline: only "I" draws (family "Kv Blank").
pair.ttc    a collection of two faces, each a font of its own: "Kv Pair Latin" (code page 1252,
            printable ASCII the rectangle (50, -100)-(450, 700) advancing 500) and "Kv Pair
            Cyrillic" (code page 1251, printable ASCII and U+0400 to U+045F the rectangle
            (100, 0)-(300, 500) advancing 400); 1000 units per em, the space without outline.
bounds.ttf  the bounds of an outline the font engine draws (KvLib2/KvText/KvOutlineBounds.h: the
            points and self-crossings together, and the ems run through the points), on an em of
            2048: "A" is an O of two circles with as many points as the bound allows and no
            crossing (an orderly letter of thousands of points), "B" the same with one point
            more, "C" a zigzag of 202 points running 97.2 ems, "D" a star of 192 points each
            joined to one far enough on that its crossings pass the bound; the space has no
            outline and no other character a glyph (family "Kv Bounds").
optical-body.ttf, optical-initials.ttf
            two faces of the family "Kv Optical", both of regular weight, with style names no style
            word reads: "Body12" (full name "Kv Optical Body 12", printable ASCII the rectangle
            (50, -100)-(450, 700) advancing 500) and "Initials45mm" ("Kv Optical Initials 45 mm",
            the capitals alone, the rectangle (100, 0)-(300, 500) advancing 400); 1000 units per
            em, code page 1252, the space without outline.
symbol-bit.ttf
            a text font whose code pages set bit 31 (symbol) beside bit 0 (1252), with no symbol
            map: printable ASCII the rectangle (50, -100)-(450, 700) advancing 500, 1000 units per
            em, the space without outline (family "Kv Symbol Bit").
symbol-unicode.ttf
            a symbol font whose code pages set bit 31 (symbol) alone and whose only map is a
            Unicode one (3, 1), holding its characters at printable ASCII: the rectangle
            (50, -100)-(450, 700) advancing 500, 1000 units per em, the space without outline
            (family "Kv Symbol Unicode").
symbol-western.ttf
            a text font whose code pages set bit 31 (symbol) alone and whose only map is a Unicode
            one (3, 1) holding printable ASCII and the Western letters past Latin-1 (U+0152,
            U+0153, U+0160, U+0161, U+0178, U+017D, U+017E): the rectangle (50, -100)-(450, 700)
            advancing 500, 1000 units per em, the space without outline (family "Kv Symbol
            Western").
symbol-unnamed.ttf
            as symbol.ttf, but its OS/2 table is of version 0, which names no code page (family
            "Tiny Symbol Unnamed").
greek-letters.ttf
            a font of Greek letters alone whose code pages name the Western page beside the Greek
            one: printable ASCII but the letters (U+0021 to U+0040) and U+0391 to U+03C9 the
            rectangle (50, -100)-(450, 700) advancing 500, 1000 units per em, the space without
            outline (family "Kv Greek Letters").
weights-regular.ttf, weights-light.ttf, weights-black-italic.ttf, weights-wide.ttf,
weights-semibold.ttf
            one family as fontconfig lists it ("Kv Weights" in Regular, Light, Black Italic and
            Wide), whose faces' own family names hold the weight or width: "Kv Weights"
            (Regular, the rectangle (50, -100)-(450, 700)), "Kv Weights Light" (style Regular,
            (200, 0)-(300, 700)), "Kv Weights Black" (style Italic, (0, 0)-(500, 300)),
            "Kv Weights Wide" (style Regular, (0, 0)-(500, 700)) and "Kv Weights SemiBold" (style
            Regular, weight 600, (100, 0)-(400, 600)); printable ASCII, advancing 500, 1000 units
            per em, code page 1252.
weights-exlight.ttf
            "Kv Weights ExLight" in Regular, weight 200, whose typographic names (16, 17) are "Kv
            Weights" in "ExtraLight" (as Barlow Semi Condensed's ExtraLight shortens its family
            name): the rectangle (0, 0)-(100, 700), printable ASCII, advancing 500, 1000 units per
            em, code page 1252.
weights-extrabold.ttf
            "Kv Weights ExtraBold" in style Bold, weight 700, its one face: the rectangle
            (0, 0)-(500, 500), printable ASCII, advancing 500, 1000 units per em, code page 1252.
typo-10.ttf, typo-12.ttf
            one family as fontconfig lists it from the typographic names (16 and 17), "Kv Typo" in
            "10 Regular" and "12 Medium", whose faces' first family names (1) are others: "Kv Typo
            10" (style Regular, the rectangle (50, -100)-(450, 700), weight 400) and "KvTypo12"
            (style Regular, (200, 0)-(300, 700), weight 500); printable ASCII, advancing 500, 1000
            units per em, code page 1252.
typo-12-newer.ttf
            typo-12.ttf in font revision 2.0 (its head table), which fontconfig prefers to the first:
            a second copy of one face, as a user's copy of an installed font is.
robo-medium.ttf, robo-bold.ttf
            a family whose weights name themselves apart: "KvRoboMedium" (style Regular, weight
            500, the typographic names "Kv Robo" and "Medium", the rectangle (50, -100)-(450, 700))
            and "KvRoboBold" (style Bold, weight 700, no typographic names, (0, 0)-(500, 300));
            printable ASCII, advancing 500, 1000 units per em, code page 1252.
vary.ttf    a variable font (family "Kv Vary"): one weight axis from 100 to 900, its default
            Regular at 400 and named instances "Light" (300), "Regular" and "Bold" (700);
            printable ASCII the rectangle (100, 0)-(400, 700) advancing 800, whose right side
            moves 300 units left at weight 100 and 300 right at 900 (at Light 100 left, at Bold
            180 right); 1000 units per em, code page 1252.
vary-bold.ttf
            a face of its own of "Kv Vary" in Bold: the rectangle (0, 0)-(500, 300), advancing 800.
slant.ttf   a variable font (family "Kv Slant") of one slant axis from -10 to 0, its default Regular
            at 0 and a named instance "Italic" at -10, below the default (as Inter.var.ttf's
            italics are): printable ASCII the rectangle (100, 0)-(400, 700) advancing 800, whose
            right side moves 300 units right at -10; 1000 units per em, code page 1252.
pictures.ttf
            a font of colour pictures with no outlines (family "Kv Pictures"): printable ASCII map
            to one glyph, a 16 x 16 red square as a PNG in the CBDT table, at 16 pixels an em.
twin-regular.ttf, twin-mono-regular.ttf, twin-mono-bold.ttf
            three faces whose first family and style names (1 and 2) are all "Kv Twin" in
            "Regular", told apart by their full names (4) and typographic names (16, 17): "Kv Twin
            Regular" (the rectangle (50, -100)-(450, 700)), "Kv Twin Mono Regular" ("Kv Twin Mono",
            (200, 0)-(300, 700)) and "Kv Twin Mono Bold" ("Kv Twin Mono" in "Bold", weight 700,
            (0, 0)-(500, 300)), as B612 and B612 Mono name theirs; printable ASCII, advancing 500,
            1000 units per em, code page 1252.
claim-black.ttf, claim-a-rival-black.ttf
            two faces whose first family and style names (1 and 2) are both "Kv Claim Blk" in
            "Regular", neither full name (4) that family: "Kv Claim Black" (typographic names "Kv
            Claim" in "Black", the rectangle (50, -100)-(450, 700)) and, first by file name, "Kv
            Rival Black" ("Kv Rival" in "Black", (0, 0)-(500, 300)), as Noto Rashi Hebrew's Black
            names itself by Noto Serif Hebrew's; printable ASCII, advancing 500, weight 900, 1000
            units per em, code page 1252.
arch-regular.ttf, arch-black.ttf, arch-black-own.ttf
            a family's Regular, "Kv Arch" (the rectangle (50, -100)-(450, 700)), its Black, whose
            first family and style names (1 and 2) are "Kv Arch Black" in "Regular" and full name
            (4) "Kv Arch Black", typographic names (16, 17) "Kv Arch" in "Black" (weight 900,
            (0, 0)-(500, 300)), and another family's Regular of those first names, "Kv Arch Black
            Regular" in full ((200, 0)-(300, 700)), as Archivo's Black and Archivo Black name
            themselves; printable ASCII, advancing 500, 1000 units per em, code page 1252.
halves.ttf  a round letter on a small em (20 units, family "Kv Halves"): "O" one contour of four
            on-curve points, (0, 5), (10, 15), (20, 5) and (10, -5), each pair of them joined by two
            off-curve points, so that the on-curve points TrueType implies between the off-curve
            ones fall on half units: (2.5, 12.5), (17.5, 12.5), (17.5, -2.5), (2.5, -2.5); "H" the
            rectangle (1, 1)-(7, 9) and "S" a composite glyph of it scaled by one half, so that its
            corners fall on half units too: (0.5, 0.5)-(3.5, 4.5); the space has no outline.
overlap.ttf how letters are filled, on an em of 1000 (family "Kv Overlap"): "X" a cross of two
            bars of one direction, "W" a bar 800 wide advancing 500 (so that "WW" overlap), "O" a
            square ring (its hole the other way round), "L" one contour of two points, a line
            from (100, 0) to (900, 800) that encloses nothing, "H" a bar; the space has no outline.
part-regular.ttf, part-bold-italic.ttf
            one family "Kv Part" in Regular and Bold Italic, whose Bold Italic alone also names
            itself "Kv Other" in "Bold Italic" by its typographic names (16, 17), as GFS
            Artemisia's Bold Italic names itself "GFS Didot": the rectangles (50, -100)-(450, 700)
            and (0, 0)-(500, 300), advancing 500; printable ASCII, 1000 units per em, code page
            1252, the Bold Italic of weight 700.
wide-regular.ttf, wide-bold.ttf, wide-expanded-bold.ttf
            one family as fontconfig lists it from the typographic names, "Kv Wide" in Regular, Bold
            and "Expanded Bold", whose last face's first names are "Kv Wide Expanded" in "Bold": the
            rectangles (50, -100)-(450, 700), (0, 0)-(500, 300) and (0, 0)-(900, 300), advancing
            500, 500 and 1000; printable ASCII, 1000 units per em, code page 1252, the bold ones of
            weight 700 (as Junicode Two Beta names its widths).
wide-narrow-bold.ttf
            "Kv Wide Narrow" in Bold with no typographic names, the rectangle (0, 0)-(200, 300)
            advancing 300, as IBM Plex Sans Condensed names its Bold.
semi-regular.ttf, semi-semibold.ttf, semi-semicondensed.ttf, semi-bold.ttf,
semi-semicondensed-bold.ttf
            one family as fontconfig lists it from the typographic names, "Kv Semi" in Regular,
            SemiBold, SemiCondensed, Bold and "SemiCondensed Bold", whose SemiBold and
            SemiCondensed faces' first names are "Kv Semi SemiBold" and "Kv Semi SemiCondensed" in
            "Regular", and whose "SemiCondensed Bold" is "Kv Semi SemiCondensed" in "Bold" (as Noto
            Sans names its weights and widths): the rectangles (50, -100)-(450, 700), (0, 0)-(500,
            300) of weight 600, (200, 0)-(300, 700) of weight 400, (0, 0)-(500, 500) of weight 700
            and (200, 0)-(300, 300) of weight 700; printable ASCII, advancing 500, 1000 units per em,
            code page 1252.
web.woff    a web font (WOFF 1.0, its tables compressed) of the family "Kv Web", which fontconfig
            lists: printable ASCII the rectangle (50, -100)-(450, 700) advancing 500, 1000 units
            per em, code page 1252.
dash-regular.ttf, dash-bold.ttf
            one family as fontconfig lists it from the typographic names, "Kv Dash" in Regular and
            Bold, whose Bold's first names are "Kv Dash-Bold" in "Bold" (as fonts-arabeyes' Mashq
            names its Bold): the rectangles (50, -100)-(450, 700) and (0, 0)-(500, 300), advancing
            500; printable ASCII, 1000 units per em, code page 1252.
grain-coarse.ttf, grain-regular.ttf
            two faces of the family "Kv Grain", both of regular weight, first by file name one whose
            style name reads as no style word, "Coarse" (full name "Kv Grain Coarse", the rectangle
            (100, 0)-(300, 500) advancing 400), then "Regular" ("Kv Grain Regular", (50, -100)-(450,
            700) advancing 500), as Averia GWF's "Gruesa" and "Regular"; printable ASCII, 1000
            units per em, code page 1252, the space without outline.
tribun-regular.ttf, tribun-bold.ttf, tribun-extrabold.ttf, tribun-extrabold-italic.ttf
            one family as fontconfig lists it from the typographic names, "Kv Tribun" in Regular,
            Bold, ExtraBold and ExtraBold Italic, whose ExtraBold's first names are the Bold's own
            ("Kv Tribun" in "Bold", full name "KvTribun-ExtraBold") and whose ExtraBold Italic's are
            "Kv Tribun Med" in "Bold Italic" (as fonts-adf-tribun names its faces): the rectangles
            (50, -100)-(450, 700), (0, 0)-(500, 300), (0, 0)-(600, 300) and (100, 0)-(700, 300),
            advancing 500, 500, 700 and 800; printable ASCII, 1000 units per em, code page 1252, the
            bold ones of weight 700 and 800.
type1.pfa, type1.pfb
            one Type 1 font in its two forms, ASCII and binary (family "Kv Type One", Regular):
            the letters A to Z and a to z the rectangle (50, -100)-(450, 700) advancing 500, the
            space advancing 250 with no outline; 1000 units per em.
type1-symbol.pfb
            a Type 1 symbol font in its own encoding (family "Kv Type One Symbol", Regular), as
            Standard Symbols L and Dingbats are: bytes 0x41 and 0x42 give the glyphs "Alpha" and
            "a1", the rectangle of type1.pfb, and 0x20 the space; no Latin letter by name.
"""
import math
import struct
import zlib

from truetype_writer import cmap_ids, collection, font, name_table, outline_bounds, woff
from type1_writer import pfa, pfb, type1


def cmap_format4(platform, encoding, code):
    # one segment for the code, then the closing 0xFFFF segment
    seg = 2
    sub = struct.pack(">HHHHHHH", 4, 0, 0, seg * 2, 4, 1, 0)
    sub += struct.pack(">HH", code, 0xFFFF) + b"\0\0" + struct.pack(">HH", code, 0xFFFF)
    sub += struct.pack(">HH", (1 - code) & 0xFFFF, 1) + struct.pack(">HH", 0, 0)
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, platform, encoding, 12) + sub


def glyph_square():
    # one contour: (100,0) (500,0) (500,400) off-curve (300,600) (100,400)
    pts = [(100, 0, 1), (500, 0, 1), (500, 400, 1), (300, 600, 0), (100, 400, 1)]
    data = struct.pack(">hhhhh", 1, 100, 0, 500, 600) + struct.pack(">H", len(pts) - 1) + struct.pack(">H", 0)
    data += bytes(p[2] for p in pts)
    x = y = 0
    xs = ys = b""
    for px, py, _ in pts:
        xs += struct.pack(">h", px - x)
        ys += struct.pack(">h", py - y)
        x, y = px, py
    return data + xs + ys


def make(cmap, code_pages, names, zero_box=True, os2_version=1):
    glyf = glyph_square()
    glyf += b"\0" * (-len(glyf) % 4)
    box = (0, 0, 0, 0) if zero_box else (100, 0, 500, 600)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0, *box, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0, 2)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 2, 5, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHh", 500, 0, 600, 100)
    loca = struct.pack(">HHH", 0, 0, len(glyf) // 2)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", os2_version, 500, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, 0x20, 0x41)
    os2 += struct.pack(">hhhHH", 800, -200, 0, 800, 200)
    if os2_version >= 1:
        os2 += struct.pack(">II", code_pages, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    tables = {"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf,
              "OS/2": os2, "post": post, "name": name_table(names)}
    if cmap:
        tables["cmap"] = cmap
    return font(tables)


names = [(1, "Tiny"), (2, "Regular"), (4, "Tiny Regular"), (13, "L" * 300)]
open("tiny.ttf", "wb").write(make(cmap_format4(3, 1, 0x41), 1 << 17, names))
open("symbol.ttf", "wb").write(make(cmap_format4(3, 0, 0xF041), 1 << 31,
                                    [(1, "Tiny Symbol"), (2, "Regular"), (4, "Tiny Symbol")], zero_box=False))
open("symbol-unnamed.ttf", "wb").write(make(cmap_format4(3, 0, 0xF041), 0,
                                            [(1, "Tiny Symbol Unnamed"), (2, "Regular"), (4, "Tiny Symbol Unnamed")],
                                            zero_box=False, os2_version=0))
open("nomap.ttf", "wb").write(make(None, 1, [(1, "Tiny Nomap"), (2, "Regular"), (4, "Tiny Nomap")]))


def glyph_rect(x0, y0, x1, y1):
    pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    data = struct.pack(">hhhhh", 1, x0, y0, x1, y1) + struct.pack(">H", len(pts) - 1) + struct.pack(">H", 0)
    data += bytes([1] * len(pts))
    x = y = 0
    xs = ys = b""
    for px, py in pts:
        xs += struct.pack(">h", px - x)
        ys += struct.pack(">h", py - y)
        x, y = px, py
    return data + xs + ys


def make_grid():
    first, last = 0x21, 0x7E
    letters = last - first + 1
    count = 2 + letters  # .notdef, space, the letters
    rect = glyph_rect(50, -100, 450, 700)
    rect += b"\0" * (-len(rect) % 4)
    glyf = rect + rect * letters  # .notdef is a rectangle too; the space has no outline
    offsets = [0, len(rect), len(rect)] + [len(rect) * (2 + i) for i in range(letters)]
    loca = struct.pack(">%dI" % (count + 1), *offsets)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       50, -100, 450, 700, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 500, 0, 0, 450, 1, 0, 0, 0, 0, 0, 0, 0,
                       count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">Hh", 500, 50) + struct.pack(">Hh", 250, 0) + struct.pack(">Hh", 500, 50) * letters
    # one segment 0x20..0x7E mapping c to glyph c - 0x1F, then the closing segment
    seg = 2
    sub = struct.pack(">HHHHHHH", 4, 0, 0, seg * 2, 4, 1, 0)
    sub += struct.pack(">HH", last, 0xFFFF) + b"\0\0" + struct.pack(">HH", 0x20, 0xFFFF)
    sub += struct.pack(">HH", (1 - 0x20) & 0xFFFF, 1) + struct.pack(">HH", 0, 0)
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, 500, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, 0x20, 0x7E)
    os2 += struct.pack(">hhhHH", 800, -200, 0, 800, 200) + struct.pack(">II", 1, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, "Kv Grid"), (2, "Regular"), (4, "Kv Grid Regular")]
    return font({"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf,
                 "OS/2": os2, "post": post, "name": name_table(names), "cmap": cmap})


open("grid.ttf", "wb").write(make_grid())


def make_blank():
    first, last = 0x20, 0x7E
    count = 3  # .notdef, the space without outline, the one rectangle "I" maps to
    rect = glyph_rect(50, -100, 450, 700)
    rect += b"\0" * (-len(rect) % 4)
    glyf = rect + rect
    loca = struct.pack(">4I", 0, len(rect), len(rect), 2 * len(rect))
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       50, -100, 450, 700, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 500, 0, 0, 450, 1, 0, 0, 0, 0, 0, 0, 0,
                       count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">Hh", 500, 50) + struct.pack(">Hh", 500, 0) + struct.pack(">Hh", 500, 50)
    # 0x20..0x7E: every character glyph 1, "I" glyph 2
    ids = [2 if c == ord("I") else 1 for c in range(first, last + 1)]
    cmap = cmap_ids(first, last, ids)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, 500, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, first, last)
    os2 += struct.pack(">hhhHH", 800, -200, 0, 800, 200) + struct.pack(">II", 1, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, "Kv Blank"), (2, "Regular"), (4, "Kv Blank Regular")]
    return font({"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf,
                 "OS/2": os2, "post": post, "name": name_table(names), "cmap": cmap})


open("blank.ttf", "wb").write(make_blank())


def glyph_points(contours):
    # on-curve points only, 16-bit deltas
    pts = [p for c in contours for p in c]
    xs_, ys_ = [p[0] for p in pts], [p[1] for p in pts]
    data = struct.pack(">hhhhh", len(contours), min(xs_), min(ys_), max(xs_), max(ys_))
    end = -1
    for c in contours:
        end += len(c)
        data += struct.pack(">H", end)
    data += struct.pack(">H", 0) + bytes([1] * len(pts))
    x = y = 0
    xs = ys = b""
    for px, py in pts:
        xs += struct.pack(">h", px - x)
        ys += struct.pack(">h", py - y)
        x, y = px, py
    data += xs + ys
    return data + b"\0" * (-len(data) % 4)


def make_bounds():
    first, last = 0x20, 0x7E
    em_limit, event_limit = outline_bounds()

    def circle(n, r, cx=1000, cy=700):
        return [(int(round(cx + r * math.cos(2 * math.pi * i / n))), int(round(cy + r * math.sin(2 * math.pi * i / n))))
                for i in range(n)]

    def ring(n):
        # an O of n points: the outer circle clockwise, the inner one the other way
        outer = n * 8 // 13
        return [circle(outer, 800)[::-1], circle(n - outer, 500)]

    def star(k, s, r):
        return [circle(k, r)[(i * s) % k] for i in range(k)]

    # 100 teeth 985 units high, 20 units apart, and the base back: 97.2 ems
    zigzag = [(100 + 10 * i, 0 if i % 2 == 0 else 985) for i in range(201)] + [(100, -10)]
    # a star of 192 points, each joined to the one s places on: 192 (s - 1) crossings
    step = next(s for s in range(3, 96) if 192 * s > event_limit and math.gcd(192, s) == 1)
    glyphs = [glyph_points([[(100, -200), (1900, -200), (1900, 1500), (100, 1500)]]), b"",
              glyph_points(ring(event_limit)), glyph_points(ring(event_limit + 1)), glyph_points([zigzag]),
              glyph_points([star(192, step, 400)])]
    count = len(glyphs)  # .notdef (a rectangle), the space without outline, A, B, C, D
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    glyf = b"".join(glyphs)
    loca = struct.pack(">%dI" % (count + 1), *offsets)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 2048, 0, 0,
                       100, -200, 2120, 1532, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 1700, -300, 0, 2200, 0, 0, 2120, 1, 0, 0, 0, 0, 0, 0, 0,
                       count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, event_limit + 1, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">Hh", 2000, 100) + struct.pack(">Hh", 600, 0) + struct.pack(">Hh", 2200, 200) * 4
    ids = [1 if c == 0x20 else {ord("A"): 2, ord("B"): 3, ord("C"): 4, ord("D"): 5}.get(c, 0)
           for c in range(first, last + 1)]
    cmap = cmap_ids(first, last, ids)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, 1000, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, first, last)
    os2 += struct.pack(">hhhHH", 1700, -300, 0, 1700, 300) + struct.pack(">II", 1, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, "Kv Bounds"), (2, "Regular"), (4, "Kv Bounds Regular")]
    return font({"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf,
                 "OS/2": os2, "post": post, "name": name_table(names), "cmap": cmap})


open("bounds.ttf", "wb").write(make_bounds())


def rect_face(family, ranges, rect, advance, code_pages, style="Regular", full=None, typographic=None, weight=400,
              revision=0x00010000):
    # .notdef, the space without outline and one rectangle every character of the ranges maps to
    first, last = 0x20, max(r[1] for r in ranges)
    glyph = glyph_rect(*rect)
    glyph += b"\0" * (-len(glyph) % 4)
    glyf = glyph + glyph
    loca = struct.pack(">4I", 0, len(glyph), len(glyph), 2 * len(glyph))
    x0, y0, x1, y1 = rect
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, revision, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       x0, y0, x1, y1, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, advance, 0, 0, x1, 1, 0, 0, 0, 0, 0, 0, 0, 3)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">Hh", advance, x0) + struct.pack(">Hh", advance // 2, 0) + struct.pack(">Hh", advance, x0)
    ids = [1 if c == 0x20 else 2 if any(a <= c <= b for a, b in ranges) else 0 for c in range(first, last + 1)]
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, advance, weight, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, first, last)
    os2 += struct.pack(">hhhHH", 800, -200, 0, 800, 200) + struct.pack(">II", code_pages, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, family), (2, style), (4, full or family + " " + style)]
    if typographic:
        names += [(16, typographic[0]), (17, typographic[1])]
    return {"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf, "OS/2": os2,
            "post": post, "name": name_table(names), "cmap": cmap_ids(first, last, ids)}


open("pair.ttc", "wb").write(collection([
    rect_face("Kv Pair Latin", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0),
    rect_face("Kv Pair Cyrillic", [(0x21, 0x7E), (0x400, 0x45F)], (100, 0, 300, 500), 400, 1 << 2),
]))


# A text font that names the symbol code page beside the Western one, with no symbol map.
open("symbol-bit.ttf", "wb").write(font(rect_face(
    "Kv Symbol Bit", [(0x21, 0x7E)], (50, -100, 450, 700), 500, (1 << 0) | (1 << 31))))


# A font of the symbol page alone whose characters sit in a Unicode map at their bytes.
open("symbol-unicode.ttf", "wb").write(font(rect_face(
    "Kv Symbol Unicode", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 31)))


# A Western text font that names the symbol code page alone, its letters in a Unicode map.
open("symbol-western.ttf", "wb").write(font(rect_face(
    "Kv Symbol Western", [(0x21, 0x7E), (0x152, 0x153), (0x160, 0x161), (0x178, 0x178), (0x17D, 0x17E)],
    (50, -100, 450, 700), 500, 1 << 31)))


# A font of Greek letters alone that names the Western code page beside the Greek one.
open("greek-letters.ttf", "wb").write(font(rect_face(
    "Kv Greek Letters", [(0x21, 0x40), (0x391, 0x3C9)], (50, -100, 450, 700), 500, (1 << 0) | (1 << 3))))


# A family of several weights whose faces' family names hold the weight, as fontconfig lists them
# under one family with the weight as the style.
open("weights-regular.ttf", "wb").write(font(rect_face(
    "Kv Weights", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))
open("weights-light.ttf", "wb").write(font(rect_face(
    "Kv Weights Light", [(0x21, 0x7E)], (200, 0, 300, 700), 500, 1 << 0, "Regular", "Kv Weights Light")))
open("weights-black-italic.ttf", "wb").write(font(rect_face(
    "Kv Weights Black", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Italic", "Kv Weights Black Italic")))
open("weights-wide.ttf", "wb").write(font(rect_face(
    "Kv Weights Wide", [(0x21, 0x7E)], (0, 0, 500, 700), 500, 1 << 0, "Regular", "Kv Weights Wide")))
open("weights-semibold.ttf", "wb").write(font(rect_face(
    "Kv Weights SemiBold", [(0x21, 0x7E)], (100, 0, 400, 600), 500, 1 << 0, "Regular", "Kv Weights SemiBold",
    weight=600)))
# A weight's family whose name shortens the weight, named in full by its typographic names.
open("weights-exlight.ttf", "wb").write(font(rect_face(
    "Kv Weights ExLight", [(0x21, 0x7E)], (0, 0, 100, 700), 500, 1 << 0, "Regular", "Kv Weights ExLight",
    typographic=("Kv Weights", "ExtraLight"), weight=200)))
# A weight's family whose one face calls its weight otherwise.
open("weights-extrabold.ttf", "wb").write(font(rect_face(
    "Kv Weights ExtraBold", [(0x21, 0x7E)], (0, 0, 500, 500), 500, 1 << 0, "Bold", "Kv Weights ExtraBold Bold",
    weight=700)))


# One family as fontconfig lists it (the typographic family and style names), whose faces' own
# first names are others: a size beside the family, and the family's name run together.
open("typo-10.ttf", "wb").write(font(rect_face(
    "Kv Typo 10", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0, typographic=("Kv Typo", "10 Regular"))))
open("typo-12.ttf", "wb").write(font(rect_face(
    "KvTypo12", [(0x21, 0x7E)], (200, 0, 300, 700), 500, 1 << 0, typographic=("Kv Typo", "12 Medium"),
    weight=500)))
# The same face again in a later revision, as a second copy in another folder brings it: fontconfig
# lists it before the first.
open("typo-12-newer.ttf", "wb").write(font(rect_face(
    "KvTypo12", [(0x21, 0x7E)], (200, 0, 300, 700), 500, 1 << 0, typographic=("Kv Typo", "12 Medium"),
    weight=500, revision=0x00020000)))
# A family whose weights name themselves apart (as Roboto's web package does): the Medium face
# lists the family by its typographic names ("Kv Robo" in "Medium") beside its own "KvRoboMedium"
# in "Regular", while the Bold face names only its own family, "KvRoboBold" in "Bold".
open("robo-medium.ttf", "wb").write(font(rect_face(
    "KvRoboMedium", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0, typographic=("Kv Robo", "Medium"),
    weight=500)))
open("robo-bold.ttf", "wb").write(font(rect_face(
    "KvRoboBold", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Bold", "KvRoboBold Bold", weight=700)))


# Faces whose first family and style names are another's, told apart only by their full and
# typographic names.
open("twin-regular.ttf", "wb").write(font(rect_face(
    "Kv Twin", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0, "Regular", "Kv Twin Regular")))
open("twin-mono-regular.ttf", "wb").write(font(rect_face(
    "Kv Twin", [(0x21, 0x7E)], (200, 0, 300, 700), 500, 1 << 0, "Regular", "Kv Twin Mono Regular",
    typographic=("Kv Twin Mono", "Regular"))))
open("twin-mono-bold.ttf", "wb").write(font(rect_face(
    "Kv Twin", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Regular", "Kv Twin Mono Bold",
    typographic=("Kv Twin Mono", "Bold"), weight=700)))

# Two faces whose first names are one family's, "Kv Claim Blk" in "Regular", and neither full name
# that family: its own Black ("Kv Claim Black") and another family's ("Kv Rival Black"), first by
# file name, as Noto Rashi Hebrew's Black takes Noto Serif Hebrew's "Noto Serif Hebrew Blk".
open("claim-black.ttf", "wb").write(font(rect_face(
    "Kv Claim Blk", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0, "Regular", "Kv Claim Black",
    typographic=("Kv Claim", "Black"), weight=900)))
open("claim-a-rival-black.ttf", "wb").write(font(rect_face(
    "Kv Claim Blk", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Regular", "Kv Rival Black",
    typographic=("Kv Rival", "Black"), weight=900)))


# Two faces whose first names and full names are both one family's, "Kv Arch Black" in "Regular":
# a family's Black, which its typographic names file as "Kv Arch" in "Black", and another family's
# own Regular, as Archivo's Black and Archivo Black name theirs.
open("arch-regular.ttf", "wb").write(font(rect_face(
    "Kv Arch", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0, "Regular", "Kv Arch Regular")))
open("arch-black.ttf", "wb").write(font(rect_face(
    "Kv Arch Black", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Regular", "Kv Arch Black",
    typographic=("Kv Arch", "Black"), weight=900)))
open("arch-black-own.ttf", "wb").write(font(rect_face(
    "Kv Arch Black", [(0x21, 0x7E)], (200, 0, 300, 700), 500, 1 << 0, "Regular", "Kv Arch Black Regular")))


# A family one face of which names itself by another family too, in its typographic names alone,
# as GFS Artemisia's Bold Italic names itself "GFS Didot".
open("part-regular.ttf", "wb").write(font(rect_face(
    "Kv Part", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))
open("part-bold-italic.ttf", "wb").write(font(rect_face(
    "Kv Part", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Bold Italic",
    typographic=("Kv Other", "Bold Italic"), weight=700)))
# A width of a family named by its typographic names, whose style there holds a weight another face
# of the family has ("Expanded Bold" beside "Bold").
open("wide-regular.ttf", "wb").write(font(rect_face(
    "Kv Wide", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))
open("wide-bold.ttf", "wb").write(font(rect_face(
    "Kv Wide", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Bold", weight=700)))
open("wide-expanded-bold.ttf", "wb").write(font(rect_face(
    "Kv Wide Expanded", [(0x21, 0x7E)], (0, 0, 900, 300), 1000, 1 << 0, "Bold",
    typographic=("Kv Wide", "Expanded Bold"), weight=700)))
# A width of the family that names itself apart, with no typographic names (as IBM Plex Sans
# Condensed's Bold does).
open("wide-narrow-bold.ttf", "wb").write(font(rect_face(
    "Kv Wide Narrow", [(0x21, 0x7E)], (0, 0, 200, 300), 300, 1 << 0, "Bold", weight=700)))

# A weight and a width of a family named by its typographic names, each a family of its own by its
# first names, the width's name beginning as the weight's does ("SemiCondensed" beside "SemiBold").
open("semi-regular.ttf", "wb").write(font(rect_face(
    "Kv Semi", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))
open("semi-semibold.ttf", "wb").write(font(rect_face(
    "Kv Semi SemiBold", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Regular", "Kv Semi SemiBold",
    typographic=("Kv Semi", "SemiBold"), weight=600)))
open("semi-semicondensed.ttf", "wb").write(font(rect_face(
    "Kv Semi SemiCondensed", [(0x21, 0x7E)], (200, 0, 300, 700), 500, 1 << 0, "Regular", "Kv Semi SemiCondensed",
    typographic=("Kv Semi", "SemiCondensed"))))
open("semi-bold.ttf", "wb").write(font(rect_face(
    "Kv Semi", [(0x21, 0x7E)], (0, 0, 500, 500), 500, 1 << 0, "Bold", weight=700)))
open("semi-semicondensed-bold.ttf", "wb").write(font(rect_face(
    "Kv Semi SemiCondensed", [(0x21, 0x7E)], (200, 0, 300, 300), 500, 1 << 0, "Bold", "Kv Semi SemiCondensed Bold",
    typographic=("Kv Semi", "SemiCondensed Bold"), weight=700)))

# A family that comes as a web font alone, as web font packages hold it.
open("web.woff", "wb").write(woff(rect_face("Kv Web", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))

# A family named by its typographic names whose ExtraBold takes the Bold's own names and whose
# ExtraBold Italic names another family first.
open("tribun-regular.ttf", "wb").write(font(rect_face(
    "Kv Tribun", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))
open("tribun-bold.ttf", "wb").write(font(rect_face(
    "Kv Tribun", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Bold", weight=700)))
open("tribun-extrabold.ttf", "wb").write(font(rect_face(
    "Kv Tribun", [(0x21, 0x7E)], (0, 0, 600, 300), 700, 1 << 0, "Bold", full="KvTribun-ExtraBold",
    typographic=("Kv Tribun", "ExtraBold"), weight=800)))
open("tribun-extrabold-italic.ttf", "wb").write(font(rect_face(
    "Kv Tribun Med", [(0x21, 0x7E)], (100, 0, 700, 300), 800, 1 << 0, "Bold Italic",
    full="KvTribun-ExtraBoldItalic", typographic=("Kv Tribun", "ExtraBold Italic"), weight=800)))

# A variable font of one weight axis (100 to 900, Regular at 400) and named instances Light (300)
# and Bold (700): the rectangle's right side moves 300 units left at 100 and right at 900.
def make_variable():
    tables = rect_face("Kv Vary", [(0x21, 0x7E)], (100, 0, 400, 700), 800, 1 << 0)
    instances = [("Light", 300), ("Regular", 400), ("Bold", 700)]
    names = [(1, "Kv Vary"), (2, "Regular"), (4, "Kv Vary Regular"), (256, "Weight")]
    names += [(257 + i, name) for i, (name, _) in enumerate(instances)]
    tables["name"] = name_table(names)
    fvar = struct.pack(">HHHHHHHH", 1, 0, 16, 2, 1, 20, len(instances), 8)
    fvar += b"wght" + struct.pack(">iiiHH", 100 << 16, 400 << 16, 900 << 16, 0, 256)
    for i, (_, weight) in enumerate(instances):
        fvar += struct.pack(">HHi", 257 + i, 0, weight << 16)
    tables["fvar"] = fvar

    tables["gvar"] = gvar_of([tuple_data(-0x4000, -300), tuple_data(0x4000, 300)])
    return font(tables)


# A 'gvar' table of one axis whose tuples apply to the third glyph (the rectangle) alone.
def gvar_of(tuples):
    glyph = struct.pack(">HH", len(tuples), 4 + sum(len(h) for h, _ in tuples))
    glyph += b"".join(h for h, _ in tuples) + b"".join(d for _, d in tuples)
    glyph += b"\0" * (len(glyph) % 2)
    start = 20 + 2 * 4  # the header and four short offsets
    return struct.pack(">HHHHIHHI", 1, 0, 1, 0, start, 3, 0, start) + \
        struct.pack(">4H", 0, 0, 0, len(glyph) // 2) + glyph


# The x deltas of the rectangle's right side at one peak of the axis: its own point numbers, a
# count of 0 for all points (the rectangle's four and the four phantom ones), then the x deltas as
# words and no y deltas.
def tuple_data(peak, dx):
    data = b"\0" + struct.pack(">B8h", 0x40 | 7, 0, dx, dx, 0, 0, 0, 0, 0) + struct.pack(">B", 0x80 | 7)
    return struct.pack(">HHh", len(data), 0x8000 | 0x2000, peak), data


# A variable font of one slant axis (-10 to 0, Regular at 0) with a named instance Italic at -10:
# a coordinate below zero, where the rectangle's right side moves 300 units right.
def make_slanted():
    tables = rect_face("Kv Slant", [(0x21, 0x7E)], (100, 0, 400, 700), 800, 1 << 0)
    instances = [("Regular", 0), ("Italic", -10)]
    names = [(1, "Kv Slant"), (2, "Regular"), (4, "Kv Slant Regular"), (256, "Slant")]
    names += [(257 + i, name) for i, (name, _) in enumerate(instances)]
    tables["name"] = name_table(names)
    fvar = struct.pack(">HHHHHHHH", 1, 0, 16, 2, 1, 20, len(instances), 8)
    fvar += b"slnt" + struct.pack(">iiiHH", -10 << 16, 0, 0, 0, 256)
    for i, (_, slant) in enumerate(instances):
        fvar += struct.pack(">HHi", 257 + i, 0, slant << 16)
    tables["fvar"] = fvar
    tables["gvar"] = gvar_of([tuple_data(-0x4000, 300)])
    return font(tables)


open("vary.ttf", "wb").write(make_variable())
open("slant.ttf", "wb").write(make_slanted())
# A face of its own of the variable font's family in Bold, the rectangle (0, 0)-(500, 300).
open("vary-bold.ttf", "wb").write(font(rect_face(
    "Kv Vary", [(0x21, 0x7E)], (0, 0, 500, 300), 800, 1 << 0, "Bold", "Kv Vary Bold")))


# A font of colour pictures with no outlines, as emoji fonts are: its one glyph a PNG in CBDT.
def png(w, h, rgba):
    raw = b"".join(b"\0" + bytes(rgba) * w for _ in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

def make_pictures():
    image = png(16, 16, (200, 30, 30, 255))
    glyph = struct.pack(">BBbbB", 16, 16, 0, 14, 16) + struct.pack(">I", len(image)) + image
    cbdt = struct.pack(">HH", 3, 0) + glyph
    array = struct.pack(">HHI", 1, 1, 8)
    sub = struct.pack(">HHI", 1, 17, 4) + struct.pack(">II", 0, len(glyph))
    line = struct.pack(">bbBbbbbbbbbb", 14, -2, 16, 1, 0, 0, 0, 0, 14, -2, 0, 0)
    size = struct.pack(">IIII", 8 + 48, len(array) + len(sub), 1, 0) + line + line + struct.pack(">HHBBBb", 1, 1, 16, 16, 32, 1)
    cblc = struct.pack(">HHI", 3, 0, 1) + size + array + sub
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 16, 0, 0,
                       0, -2, 16, 14, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 14, -2, 0, 16, 0, 0, 16, 1, 0, 0, 0, 0, 0, 0, 0, 2)
    maxp = struct.pack(">IH", 0x00005000, 2)
    hmtx = struct.pack(">Hh", 16, 0) * 2
    first, last = 0x20, 0x7E
    ids = [1 if 0x21 <= c <= 0x7E else 0 for c in range(first, last + 1)]
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, 16, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, first, last)
    os2 += struct.pack(">hhhHH", 14, -2, 0, 14, 2) + struct.pack(">II", 1, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, "Kv Pictures"), (2, "Regular"), (4, "Kv Pictures Regular")]
    return font({"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "cmap": cmap_ids(first, last, ids),
                 "OS/2": os2, "post": post, "name": name_table(names), "CBLC": cblc, "CBDT": cbdt})

open("pictures.ttf", "wb").write(make_pictures())


# Two faces of one family, both of regular weight, told apart by style names no style word reads.
open("optical-body.ttf", "wb").write(font(rect_face(
    "Kv Optical", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0, "Body12", "Kv Optical Body 12")))
open("optical-initials.ttf", "wb").write(font(rect_face(
    "Kv Optical", [(0x41, 0x5A)], (100, 0, 300, 500), 400, 1 << 0, "Initials45mm", "Kv Optical Initials 45 mm")))


# A weight whose own family name joins the weight to the family with a hyphen, in its own style.
open("dash-regular.ttf", "wb").write(font(rect_face(
    "Kv Dash", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))
open("dash-bold.ttf", "wb").write(font(rect_face(
    "Kv Dash-Bold", [(0x21, 0x7E)], (0, 0, 500, 300), 500, 1 << 0, "Bold", "Kv Dash Bold",
    typographic=("Kv Dash", "Bold"), weight=700)))

# A face whose style name reads as no style word ahead of the family's Regular by file name.
open("grain-coarse.ttf", "wb").write(font(rect_face(
    "Kv Grain", [(0x21, 0x7E)], (100, 0, 300, 500), 400, 1 << 0, "Coarse")))
open("grain-regular.ttf", "wb").write(font(rect_face(
    "Kv Grain", [(0x21, 0x7E)], (50, -100, 450, 700), 500, 1 << 0)))

def glyph_curves(contours):
    # points (x, y, on) in the order given; 16-bit deltas
    pts = [p for c in contours for p in c]
    xs_, ys_ = [p[0] for p in pts], [p[1] for p in pts]
    data = struct.pack(">hhhhh", len(contours), min(xs_), min(ys_), max(xs_), max(ys_))
    last = -1
    for c in contours:
        last += len(c)
        data += struct.pack(">H", last)
    data += struct.pack(">H", 0) + bytes(1 if p[2] else 0 for p in pts)
    x = y = 0
    xs = ys = b""
    for px, py, _ in pts:
        xs += struct.pack(">h", px - x)
        ys += struct.pack(">h", py - y)
        x, y = px, py
    data += xs + ys
    return data + b"\0" * (-len(data) % 4)


def glyph_contours(contours):
    # every point on the curve; a contour's points in the order given (its direction)
    return glyph_curves([[(x, y, 1) for x, y in c] for c in contours])


def small_face(family, glyphs, advances, letters, upem, box, ascent, descent, advance_max, avg_width, maxp):
    # a face of the glyphs given, mapped from the letters given; box is the head's (x0, y0, x1, y1),
    # maxp the table's fields after the glyph count
    first, last = 0x20, 0x7E
    count = len(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    glyf = b"".join(glyphs)
    loca = struct.pack(">%dI" % (count + 1), *offsets)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, upem, 0, 0,
                       *box, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, ascent, descent, 0, advance_max, 0, 0, box[2], 1, 0, 0, 0,
                       0, 0, 0, 0, count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, *maxp)
    hmtx = b"".join(struct.pack(">Hh", a, l) for a, l in advances)
    ids = [letters.get(chr(c), 0) for c in range(first, last + 1)]
    cmap = cmap_ids(first, last, ids)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, avg_width, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 0, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, first, last)
    os2 += struct.pack(">hhhHH", ascent, descent, 0, ascent, -descent) + struct.pack(">II", 1, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, family), (2, "Regular"), (4, family + " Regular")]
    return font({"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf,
                 "OS/2": os2, "post": post, "name": name_table(names), "cmap": cmap})


def make_overlap():
    # clockwise with y up, as TrueType draws its outer contours
    def box(x0, y0, x1, y1):
        return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]

    glyphs = [
        glyph_contours([box(50, -100, 450, 700)]),                     # .notdef
        b"",                                                           # space
        glyph_contours([box(100, 300, 900, 500), box(400, 0, 600, 800)]),  # X: a cross of two bars
        glyph_contours([box(0, 0, 800, 700)]),                         # W: wider than its advance
        glyph_contours([box(100, 0, 900, 800), box(300, 200, 700, 600)[::-1]]),  # O: a square ring
        glyph_contours([[(100, 0), (900, 800)]]),                      # L: a line, no area
        glyph_contours([box(100, 0, 500, 800)]),                       # H: a bar
    ]
    advances = [(500, 50), (250, 0), (1000, 100), (500, 0), (1000, 100), (1000, 100), (600, 100)]
    letters = {" ": 1, "X": 2, "W": 3, "O": 4, "L": 5, "H": 6}
    return small_face("Kv Overlap", glyphs, advances, letters, 1000, (0, -100, 900, 800), 800, -200, 1000, 700,
                      (8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0))


open("overlap.ttf", "wb").write(make_overlap())


def make_halves():
    # clockwise with y up; two off-curve points between each pair of on-curve ones
    ring = [(0, 5, 1), (0, 10, 0), (5, 15, 0), (10, 15, 1), (15, 15, 0), (20, 10, 0), (20, 5, 1),
            (20, 0, 0), (15, -5, 0), (10, -5, 1), (5, -5, 0), (0, 0, 0)]
    rect = glyph_contours([[(1, 1), (1, 9), (7, 9), (7, 1)]])
    # a composite of glyph 3 (flags: byte offsets as x and y values, one scale), scaled by 0.5
    half = struct.pack(">hhhhh", -1, 0, 0, 4, 5) + struct.pack(">HHbbH", 0x0002 | 0x0008, 3, 0, 0, 0x2000)
    glyphs = [glyph_contours([[(0, -5), (0, 15), (20, 15), (20, -5)]]), b"", glyph_curves([ring]), rect, half]
    advances = [(22, 0), (6, 0), (22, 0), (8, 1), (4, 0)]
    letters = {" ": 1, "O": 2, "H": 3, "S": 4}
    return small_face("Kv Halves", glyphs, advances, letters, 20, (0, -5, 20, 15), 16, -4, 24, 11,
                      (12, 1, 4, 1, 2, 0, 0, 0, 0, 0, 0, 1, 1))


open("halves.ttf", "wb").write(make_halves())


def make_type1():
    rect = [(50, -100), (450, -100), (450, 700), (50, 700)]  # counter-clockwise, as Type 1 draws
    glyphs = {".notdef": (500, []), "space": (250, [])}
    for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz":
        glyphs[c] = (500, [rect])
    names = {"FontName": "KvTypeOne-Regular", "FamilyName": "Kv Type One", "FullName": "Kv Type One Regular",
             "Weight": "Regular"}
    return type1(names, glyphs, (0, -100, 500, 700))


open("type1.pfa", "wb").write(pfa(make_type1()))
open("type1.pfb", "wb").write(pfb(make_type1()))


def make_type1_symbol():
    rect = [(50, -100), (450, -100), (450, 700), (50, 700)]
    glyphs = {".notdef": (500, []), "space": (250, []), "Alpha": (500, [rect]), "a1": (500, [rect])}
    names = {"FontName": "KvTypeOneSymbol", "FamilyName": "Kv Type One Symbol", "FullName": "Kv Type One Symbol",
             "Weight": "Regular"}
    return type1(names, glyphs, (0, -100, 500, 700), {0x20: "space", 0x41: "Alpha", 0x42: "a1"})


open("type1-symbol.pfb", "wb").write(pfb(make_type1_symbol()))
