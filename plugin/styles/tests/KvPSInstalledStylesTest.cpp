// The styles the build installs beside the programs: every name the effects ask for loads from
// Styles/Pens.ini with its shapes, and strokes a glyph outline into a picture that is not empty
// and holds no coordinate that is no number.
#include <gtest/gtest.h>

#include <cmath>

#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/tests/KvGlyphOutlines.h"
#include "KvVector/tests/KvVectorTestPoints.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"

TEST(KvPSInstalledStyles, EveryStyleTheEffectsNameLoadsAndStrokesAGlyph)
{
    KvPSVectorPenStyleManager library;
    library.Load();  // beside this program: build/bin/Styles/Pens.ini
    const char* names[] = {"Arrow01",  "Arrow02",  "BadStitches", "Diamond", "DottedAlt1", "DottedAlt2", "Double",
                           "Footprints", "Furry1", "Furry2",      "Galaxy",  "Heart",      "Nodule",     "Rhombus",
                           "Star5",    "Star5Alt1", "Star5Alt2",  "Stitches", "ThreeLines", "Triangle",  "Waved"};
    EXPECT_EQ(library.GetCount(), 22);
    const char* font = KvFindTestFont();
    ASSERT_NE(font, nullptr);
    KvTextOutlines text(font, "g", 120, false);
    ASSERT_TRUE(text.ok);
    const KvInterfacePtr<IKvPolygon> glyph = text.ToPolygon();
    KvVectorDrawPen pen;
    for (const char* name : names) {
        const auto style = library.FindStyle(name);
        ASSERT_TRUE(style) << name;
        const LONG flags = style->GetFlags();
        if (flags == 8 || flags == 0x40) {
            const auto* item = dynamic_cast<KvVectorPenItemPolygon*>(style->GetItem());
            ASSERT_NE(item, nullptr) << name;
            EXPECT_GT(item->GetShapeCount(), 0) << name;
        }
        KvInterfacePtr<IKvPolygon> out(static_cast<IKvPolygon*>(new KvPolygon));
        pen.Stroke(out, glyph, style->GetStrokeSettings(8.0f, 2, 0.0f));
        const auto contours = KvTestContours(out);
        EXPECT_GT(contours.size(), 10u) << name;
        EXPECT_TRUE(KvTestAllFinite(contours)) << name;
        KvFloatRect b;
        out->GetBounds(b);
        EXPECT_GT(b.right - b.left, 40.0f) << name;  // the stroke follows the whole glyph
    }
}
