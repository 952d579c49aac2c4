#!/usr/bin/env python3
"""Writes TrueType fonts whose every printable ASCII letter is one hostile outline, as a downloaded
font can have it, for the scan converter's benchmarks and the host's tests of such fonts:

  star3000.ttf    a star of 3000 points, each joined to the one 1499 places on: every chord crosses
                  nearly every other (some 4.5 million crossings)
  conic8000.ttf   a star of 4000 points with an off-curve point between each pair (8000 points)
  winding300.ttf  one contour of 3000 points that winds 300 times about the centre
  scatter8000.ttf one contour of 8000 off-curve points at random places across the em box (a fixed
                  seed): every conic is long and crosses the letter
  comb4000.ttf    a comb of 4000 thin full-height teeth with staggered tops (16,000 points, no
                  crossings), on an em of 16384 units
  stack80.ttf     a star of 400 points drawn 80 times, each copy one unit right of the last: nearly
                  coincident edges

  rings32000.ttf  some 140 circles inside one another in a box under half an em, of 32,000 points
                  in all (about the most FreeType reads in a glyph) and running under the length
                  bound: it crosses itself nowhere, but has three times the points a letter may
  dense2048.ttf   2048 off-curve points at random places in a box about 1/11 em wide, running under
                  the length bound: thousands of crossings in a small box (the costliest
                  letter the engine drew when it bounded a letter's points at 2048)

and outlines just under the bounds past which the font engine refuses a letter (its length in ems
run through all the points of its contours, and its points and self-crossings together; both
read from KvLib2/KvText/KvOutlineBounds.h), the costliest a letter it draws can be:

  bound-scatter.ttf off-curve points at random places across the em box, as many as run under
                    the length bound (201 long crossing conics, some 3000 crossings)
  bound-dense.ttf   off-curve points at random places in a box about 1/11 em wide, as many as
                    keep their points and crossings within the bound (some 240 points)
  bound-stack.ttf   a circle of 44 points drawn one unit right of the last, as often as runs
                    under the length bound (34 times, 1496 points)
  bound-rings.ttf   circles inside one another, as many as keep their points within the bound
                    (some 10,000 points, no crossings): the most points a letter may have

Family names "Kv Star", "Kv Conic", "Kv Winding", "Kv Scatter", "Kv Comb", "Kv Stack", "Kv Rings",
"Kv Dense", "Kv Bound Scatter", "Kv Bound Dense", "Kv Bound Stack" and "Kv Bound Rings"; code page
1252.

  make_hostile_fonts.py FOLDER
"""
import math
import os
import struct
import sys

# The TrueType writer the text library's test fonts are made with (no bytecode left in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "KvLib2", "KvText", "tests", "fonts"))
from truetype_writer import cmap_ids, font, name_table, outline_bounds  # noqa: E402


# The em is 2048 units; the outline's circle is centred at (1000, 700), radius 900.
CX, CY, R = 1000, 700, 900


def star(points, step, curved):
    pts = []
    turn = 2 * math.pi / points
    for i in range(points):
        a = turn * ((i * step) % points)
        pts.append((CX + R * math.cos(a), CY + R * math.sin(a), 1))
        if curved:
            mid = a + turn * step * 0.5
            pts.append((CX + 0.9 * R * math.cos(mid), CY + 0.9 * R * math.sin(mid), 0))
    return pts


def winding(turns, per_turn):
    pts = []
    n = turns * per_turn
    for i in range(n):
        t = 2 * math.pi * turns * i / n
        r = R * (0.6 + 0.4 * math.cos(3.0 * t * (turns + 1) / turns))
        pts.append((CX + r * math.cos(t), CY + r * math.sin(t), 1))
    return pts


def scatter(points, seed):
    # A small linear congruential generator, so that the font is the same wherever it is made.
    state = seed
    pts = []
    for _ in range(points):
        state = (state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        x = 100 + (state >> 33) % 1800
        state = (state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        y = -200 + (state >> 33) % 1800
        pts.append((x, y, 0))
    return pts


# The bounds past which the font engine refuses a letter.
EM_LIMIT, EVENT_LIMIT = outline_bounds()


def ems(contours, em=2048):
    # The length the contours run through all their points, closed, in ems (rounded as written).
    total = 0.0
    for c in contours:
        r = [(int(round(x)), int(round(y))) for x, y, _ in c]
        total += sum(math.hypot(r[(i + 1) % len(r)][0] - r[i][0], r[(i + 1) % len(r)][1] - r[i][1])
                     for i in range(len(r)))
    return total / em


def chords(contour):
    # The contour as the font engine counts its crossings: its points rounded as written, read as
    # FreeType reads a TrueType contour (a midpoint between two off-curve points, halved as an
    # integer), each quadratic curve cut into CURVE_PIECES chords; the ends of the pieces in order.
    pts = [(int(round(x)), int(round(y)), on) for x, y, on in contour]

    def half(a, b):
        return int((a + b) / 2)  # towards zero, as C divides

    first, last = pts[0], pts[-1]
    if first[2]:
        start, rest = first[:2], pts[1:]
    elif last[2]:
        start, rest = last[:2], pts[:-1]
    else:
        start, rest = (half(first[0], last[0]), half(first[1], last[1])), pts
    out, pen, control = [start], start, None

    def conic(c, to):
        nonlocal pen
        for k in range(1, CURVE_PIECES + 1):
            t = k / CURVE_PIECES
            u = 1 - t
            out.append((u * u * pen[0] + 2 * u * t * c[0] + t * t * to[0],
                        u * u * pen[1] + 2 * u * t * c[1] + t * t * to[1]))
        pen = to

    for x, y, on in rest:
        if on:
            if control is None:
                out.append((x, y))
                pen = (x, y)
            else:
                conic(control, (x, y))
                control = None
        elif control is None:
            control = (x, y)
        else:
            conic(control, (half(control[0], x), half(control[1], y)))
            control = (x, y)
    if control is not None:
        conic(control, start)
    return out


CURVE_PIECES = 4


def crossings(contours, most):
    # How often the contours cross themselves and each other, as the font engine counts it (at
    # most most + 1).
    segs = []
    for c in contours:
        p = chords(c)
        for i in range(len(p)):
            a, b = p[i], p[(i + 1) % len(p)]
            if a != b:
                segs.append((a, b, min(a[0], b[0]), max(a[0], b[0]), min(a[1], b[1]), max(a[1], b[1])))

    def side(o, p, q):
        return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0])

    # In order of their left ends, each tried against those that start before it ends.
    segs.sort(key=lambda s: s[2])
    count = 0
    for i, (a, b, x0, x1, y0, y1) in enumerate(segs):
        for j in range(i + 1, len(segs)):
            c, d, u0, u1, v0, v1 = segs[j]
            if u0 > x1:
                break
            if v0 > y1 or v1 < y0:
                continue
            d1, d2 = side(a, b, c), side(a, b, d)
            if not ((d1 > 0 and d2 < 0) or (d1 < 0 and d2 > 0)):
                continue
            d3, d4 = side(c, d, a), side(c, d, b)
            if (d3 > 0 and d4 < 0) or (d3 < 0 and d4 > 0):
                count += 1
                if count > most:
                    return count
    return count


def under_bound(make_contours, most, crossing=True, points=True):
    # The most n <= most whose contours keep within both bounds (only the length where they are
    # known to cross nowhere; only the length and no points bound with points=False).
    lo, hi = 1, most
    while lo < hi:
        mid = (lo + hi + 1) // 2
        c = make_contours(mid)
        count = sum(len(k) for k in c) if points else 0
        if ems(c) <= EM_LIMIT and count <= EVENT_LIMIT and \
                (not crossing or count + crossings(c, EVENT_LIMIT - count) <= EVENT_LIMIT):
            lo = mid
        else:
            hi = mid - 1
    return make_contours(lo)


def scatter_in(points, seed, x0, y0, side):
    return [(x0 + x * side / 1800.0, y0 + (y + 200) * side / 1800.0, on) for x, y, on in scatter(points, seed)]


def circle(points, radius):
    return [(CX + radius * math.cos(2 * math.pi * i / points), CY + radius * math.sin(2 * math.pi * i / points), 1)
            for i in range(points)]


def rings(count):
    # count circles inside one another about the centre, 3 units apart from a radius of 20, each
    # of points 6 units apart, every other one turning the other way: a letter of many points in a
    # small box that crosses itself nowhere (as many as run under the length bound come to some
    # 32,000 points, about the most FreeType reads in one glyph).
    out = []
    for k in range(count):
        radius = 20 + 3 * k
        n = max(8, int(2 * math.pi * radius / 6))
        c = circle(n, radius)
        out.append(c if k % 2 else c[::-1])
    return out


def comb(teeth, pitch, height):
    # Up each tooth's left side, across its top, down its right side, along the base to the next.
    pts = []
    for i in range(teeth):
        x = 200 + pitch * i
        top = height * (0.7 + 0.3 * ((i * 7) % 11) / 10.0)
        pts += [(x, 0, 1), (x, top, 1), (x + pitch // 2, top, 1), (x + pitch // 2, 0, 1)]
    return pts  # clockwise (up, across, down), as TrueType fills


def glyph(contours):
    if contours and not isinstance(contours[0], list):
        contours = [contours]
    pts = [(int(round(x)), int(round(y)), on) for c in contours for x, y, on in c]
    xs_ = [p[0] for p in pts]
    ys_ = [p[1] for p in pts]
    data = struct.pack(">hhhhh", len(contours), min(xs_), min(ys_), max(xs_), max(ys_))
    last = -1
    for c in contours:
        last += len(c)
        data += struct.pack(">H", last)
    data += struct.pack(">H", 0)
    data += bytes(p[2] for p in pts)  # 16-bit deltas, no repeats
    x = y = 0
    xs = ys = b""
    for px, py, _ in pts:
        xs += struct.pack(">h", px - x)
        ys += struct.pack(">h", py - y)
        x, y = px, py
    out = data + xs + ys
    return out + b"\0" * (-len(out) % 4), (min(xs_), min(ys_), max(xs_), max(ys_)), len(pts)


def make(family, pts, em=2048):
    k = em // 2048  # the metrics below are for an em of 2048 units
    first, last = 0x20, 0x7E
    count = 3  # .notdef and the space without outline, then the one outline every letter maps to
    g, box, npts = glyph(pts)
    glyf = g
    loca = struct.pack(">4I", 0, 0, 0, len(g))
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, em, 0, 0,
                       *box, 0, 8, 2, 1, 0)
    advance = 2000 if em == 2048 else box[2] + 200 * k
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 1700 * k, -300 * k, 0, advance, 0, 0, box[2],
                       1, 0, 0, 0, 0, 0, 0, 0, count)
    contours = g[0] << 8 | g[1]
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, count, npts, contours, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    hmtx = struct.pack(">HhHhHh", 600 * k, 0, 600 * k, 0, advance, box[0])
    # 0x20..0x7E: the space glyph 1, every letter glyph 2
    ids = [1] + [2] * (last - first)
    cmap = cmap_ids(first, last, ids)
    os2 = struct.pack(">HhHHHhhhhhhhhhhh", 1, 1000, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 += b"\0" * 10 + struct.pack(">IIII", 1, 0, 0, 0) + b"NONE" + struct.pack(">HHH", 0x40, first, last)
    os2 += struct.pack(">hhhHH", 1700 * k, -300 * k, 0, 1700 * k, 300 * k) + struct.pack(">II", 1, 0)
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    names = [(1, family), (2, "Regular"), (4, family + " Regular"), (6, family.replace(" ", "") + "-Regular")]
    return font({"head": head, "hhea": hhea, "maxp": maxp, "hmtx": hmtx, "loca": loca, "glyf": glyf,
                 "OS/2": os2, "post": post, "name": name_table(names), "cmap": cmap})


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    fonts = {
        "star3000.ttf": ("Kv Star", star(3000, 1499, False)),
        "conic8000.ttf": ("Kv Conic", star(4000, 1999, True)),
        "winding300.ttf": ("Kv Winding", winding(300, 10)),
        "scatter8000.ttf": ("Kv Scatter", scatter(8000, 1)),
        "comb4000.ttf": ("Kv Comb", comb(4000, 4, 14000), 16384),
        "stack80.ttf": ("Kv Stack", [[(x + k, y, on) for x, y, on in star(400, 199, False)] for k in range(80)]),
        "rings32000.ttf": ("Kv Rings", under_bound(rings, 400, crossing=False, points=False)),
        "dense2048.ttf": ("Kv Dense", under_bound(lambda n: [scatter_in(2048, 1, 900, 600, n)], 2048, crossing=False)),
        "bound-scatter.ttf": ("Kv Bound Scatter", under_bound(lambda n: [scatter(n, 1)], 8000)),
        "bound-dense.ttf": ("Kv Bound Dense", under_bound(lambda n: [scatter_in(n, 1, 900, 600, 186)], 2048)),
        "bound-stack.ttf": ("Kv Bound Stack",
                            under_bound(lambda n: [[(x + k, y, on) for x, y, on in circle(44, 900)] for k in range(n)],
                                        400)),
        "bound-rings.ttf": ("Kv Bound Rings", under_bound(rings, 400, crossing=False)),
    }
    for name, (family, pts, *em) in fonts.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make(family, pts, *em))


if __name__ == "__main__":
    main()
