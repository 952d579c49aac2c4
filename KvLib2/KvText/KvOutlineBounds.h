// The bounds past which the font engine refuses a glyph's outline, and what an outline costs
// against them. This file is the bounds' one home: the font engine and the host's note read the
// constants, and so do the tests, the font makers (KvLib2/KvText/tests/fonts/truetype_writer.py
// reads the numbers below from this file for make_fonts.py and bench/make_hostile_fonts.py) and
// the README, which points here.
//
// A letter is refused, wherever its outline is loaded, as a glyph the font lacks when its
// contours run further than kOutlineEmLimit ems through all their points (on and off the curve),
// or when its points and the times it crosses itself (its curves cut into chords) come to more
// than kOutlineEventLimit together, or when counting those crossings would take past
// kOutlineCountWork. A letter's points are what its stroke is made of: the wide strokes of the
// Neon effects cost memory and time for each of them, whether the letter is real or hostile. Its
// crossings are what a hostile outline has and a real one rarely: stars and scatters of curves
// cross themselves thousands or millions of times, a real letter where two of its contours
// overlap, a few times.
//
// Figures. The real fonts tried (the 78 installed here, Zainer "Initials 45 mm", EB Garamond
// Initials .ttf and .otf, Oradano-mincho-GSRR, the gotico-antiqua fonts): at most 10,033 points
// (an ornament of Ptolemy Great-Primer 18, 68 ems), 5732 in a letter (Zainer's B), 5077 in a
// kanji, and at most 67 crossings (Hamlet); counting a glyph's crossings takes at most 152,000
// of kOutlineCountWork's units (a kanji of Oradano, some 9 ms). The hostile fonts of
// bench/make_hostile_fonts.py: stars, scatters, combs and stacks of thousands of points run 700
// to 28,000 ems; 2048 curves scattered in a small box cross themselves more than 8000 times;
// rings inside one another, as many points as run under 96 ems (32,000), cross nowhere but cost
// in the Neon effects 4.3 s and 227 MB for "AgW" on 500 x 500. Just under the bounds (rings of
// 10,000 points) "AgW" takes at most 82 MB and 1.5 s on 500 x 500 and, in Neon Text, 12.5 s 581
// MB on 10000 x 7500 and 17.9 s 731 MB on 30000 x 3000 (a machine shared with other builds), as
// a real font's letters of as many points do; the figures are in tools/hostile-font-bench.sh.
#pragma once

#include <cstdint>

struct FT_Outline_;

// The longest, in ems, that a glyph's contours may run through all their points.
constexpr double kOutlineEmLimit = 96.0;
// The most points and self-crossings a glyph's outline may have together.
constexpr long kOutlineEventLimit = 10240;
// The most work (pieces placed in the cells of the count and pairs of them tried) that counting
// an outline's crossings may take.
constexpr uint64_t kOutlineCountWork = uint64_t{1} << 22;

// What an outline has against those bounds.
struct KvOutlineCost {
    long points = 0;
    double ems = 0;      // the length its contours run through all their points, in ems
    long crossings = 0;  // the times it crosses itself, counted until the points and crossings
                         // pass kOutlineEventLimit; -1: counting them would take past
                         // kOutlineCountWork
    bool Refused() const
    {
        return ems > kOutlineEmLimit || crossings < 0 || points + crossings > kOutlineEventLimit;
    }
};

// The outline's points, length and crossings in its own units (the crossings counted only while
// its length and points are within the bounds).
KvOutlineCost KvMeasureOutline(const FT_Outline_& outline, long unitsPerEm);
