// Anti-aliased coverage of a glyph outline in its own small box.
//
// The bytes are exactly those FreeType's smooth rasteriser writes into a cleared 8-bit bitmap of
// the same box, wherever FreeType draws it (below): its contour walk, line walk, curve flattening, cell sums and fill rule are
// followed to the bit. What differs is how the cells are kept: a glyph's box is small, so every
// cell of it has a place in a plain array, where FreeType keeps sorted lists of the cells a band
// touches and searches them for each step of the walk.
//
// Where the two part: FreeType's cells of a band of rows live in a fixed pool of some 680, and it
// halves the band while the pool overflows; a single row that touches more cells than that
// makes it fail, leaving the box blank. Such rows need a box at least 681 pixels wide, which
// this still takes while the box is few rows high (see the bound below), and draws: the bytes
// are those FreeType writes for the same outline rendered in narrower pieces, which is the
// right picture.
//
// The arithmetic follows FreeType's src/smooth/ftgrays.c and src/base/ftoutln.c (2.12):
// portions copyright The FreeType Project (www.freetype.org), used under the FreeType License.
// A FreeType whose rasteriser changes its arithmetic changes its bytes; the glyph coverage tests
// then show where the two part.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

// Renders `outline` (26.6 points, y up) into `buffer`: `height` rows of `width` bytes, top row
// first, `pitch` bytes apart. Every byte of the box is written. Returns false, with the buffer
// untouched, where the outline is not one this can take: a point outside [0, width] x [0, height]
// pixels, a box of more than about 32,000 pixels, rows shorter than the box, or contours
// FreeType would refuse. The caller then renders it with FreeType itself.
bool KvOutlineCoverage(const FT_Outline& outline, unsigned char* buffer, long width, long height, long pitch);

// FreeType's own rendering of the outline into the box (left as it is where the outline does
// not reach), which KvOutlineCoverage follows: for what that refuses. False where FreeType fails.
bool KvFreeTypeCoverage(FT_Library lib, FT_Outline& outline, unsigned char* buffer, long width, long height, long pitch);

// Whether the FreeType built against is the one whose arithmetic this follows. With another,
// KvOutlineCoverage takes nothing (returns false) and FreeType renders every glyph.
constexpr bool kKvOutlineCoverageFollowsFreeType = FREETYPE_MAJOR == 2 && FREETYPE_MINOR == 12;
