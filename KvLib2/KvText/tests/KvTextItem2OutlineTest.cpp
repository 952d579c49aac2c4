// The outline render pass: glyphs, underlines and the box as named outline polygons, the mask
// kept at whole pixels, and runs drawn from their outlines instead of their mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "KvGfxLib2/KvGfxBrush.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvRichTextFixture.h"

namespace {

const KvRect kPage(0, 0, 160, 60);
using Pixels = std::set<std::pair<int, int>>;

Pixels Painted(KvDIBSurface* s)
{
    Pixels out;
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(s), kPage, KvGfxAccess::ReadOnly);
    for (LONG y = 0; y < kPage.bottom; ++y) {
        const BYTE* row = lock.Get()->GetPixelAddress(0, y);
        for (LONG x = 0; x < kPage.right; ++x)
            if (row[4 * x] < 128)
                out.insert({(int)x, (int)y});
    }
    return out;
}

KvRect BoundsOf(const Pixels& pixels)
{
    KvRect r(1000, 1000, -1, -1);
    for (auto [x, y] : pixels)
        r = KvRect(std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                   std::max<LONG>(r.bottom, y + 1));
    return r;
}

// A run alone on the first line of a document, so that it has line metrics for its underline.
KvTextItem2* OnlyRun(KvDocumentFixture& f, const char16_t* text)
{
    f.doc->SetLayoutWidth(400);
    f.Build({text});
    auto* run = dynamic_cast<KvTextItem2*>(f.doc->GetFirstParagraph()->GetFirstLine()->GetFirstItem());
    run->SetFill(KvColourFill(0));
    return run;
}

// The entries painted onto a white page at the run's mask position, each with its own fill.
Pixels PaintEntries(const KvRefPairList& list, const KvPoint& at)
{
    auto page = KvWhiteSurface(kPage);
    for (const KvRefPairEntry& e : list) {
        KvInterfacePtr<IKvPolygon> p = e.polygon->Clone(true);
        p->Offset((float)at.x, (float)at.y);
        KvInterfacePtr<IKvGfxBrush> brush = e.fill->CreateBrush();
        KvGfxRegion region(kPage);
        KvGfxDrawParams params(&region);
        brush->FillPolygon(page, p, 0, nullptr, &params, nullptr, nullptr);
    }
    return Painted(page);
}

std::vector<std::string> Names(const KvRefPairList& list)
{
    std::vector<std::string> out;
    for (const KvRefPairEntry& e : list)
        out.push_back(e.name);
    return out;
}

}  // namespace

TEST(KvTextItem2Outline, AListGetsOneNamedOutlinePerGlyphAndTheBoxWhereTheMaskHasItsInk)
{
    KvDocumentFixture f;
    KvTextItem2* run = OnlyRun(f, u"a b");
    float x = 10.25f, y = 30.0f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0, false);
    auto masked = KvWhiteSurface(kPage);
    run->DrawText(masked, nullptr, 0, kPage);
    const KvRect ink = BoundsOf(Painted(masked));
    const double before[4] = {run->GetTransform()->GetMatrix()[0], run->GetTransform()->GetMatrix()[1],
                              run->GetTransform()->GetMatrix()[2], run->GetTransform()->GetMatrix()[3]};

    run->SetHighlightFill(KvColourFill(0xFF0000));
    KvRefPairList list;
    x = 10.25f;
    run->ClearRendered();
    run->RenderOutline(x, y, 0, KvFloatRect(), &list, 0, false);
    EXPECT_FLOAT_EQ(x, 10.25f + 20.0f);
    // The space makes no entry; the box comes last, in the pen's coordinates.
    ASSERT_EQ(Names(list), (std::vector<std::string>{"a", "b", "Polygon"}));
    for (const KvRefPairEntry& e : list)
        EXPECT_TRUE(e.polygon && e.fill);
    KvFloatRect box;
    list[2].polygon->GetBounds(box);
    EXPECT_NEAR(box.left, 10.25f, 1.0f);
    EXPECT_NEAR(box.right - box.left, 21.0f, 1.0f);

    // The glyph outlines, at the mask position, cover what the mask inks.
    list.pop_back();
    const KvRect outlined = BoundsOf(PaintEntries(list, *run->GetMaskPosition()));
    EXPECT_NEAR(outlined.left, ink.left, 1);
    EXPECT_NEAR(outlined.right, ink.right, 1);
    EXPECT_NEAR(outlined.top, ink.top, 1);
    EXPECT_NEAR(outlined.bottom, ink.bottom, 1);
    // The mirrored drawing leaves the shared transform as it found it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run->GetTransform()->GetMatrix()[i], before[i]) << i;
}

TEST(KvTextItem2Outline, TheMaskIsKeptWhileOnlyWholePixelsChange)
{
    KvDocumentFixture f;
    KvTextItem2* run = OnlyRun(f, u"abc");
    run->SetGlyphPositionerForTesting(KvCountingPositioner);
    g_kvPositionerCalls = 0;
    float x = 3.25f, y = 30.0f;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 1);
    const KvPoint first = *run->GetMaskPosition();
    x = 3.25f;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 1);

    run->ClearRendered();
    x = 10.25f;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 1);
    EXPECT_EQ(run->GetMaskPosition()->x, first.x + 7);
    run->ClearRendered();
    x = 10.5f;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 2);
    // A list always draws, even on a rendered run.
    KvRefPairList list;
    x = 10.5f;
    run->RenderOutline(x, y, 0, KvFloatRect(), &list, 0, false);
    EXPECT_EQ(g_kvPositionerCalls, 3);
    EXPECT_EQ(list.size(), 3u);

    // The mask lies one pixel left of and five above the aligned corner.
    run->ClearRendered();
    x = 100.0f;
    y = 40.5f + run->GetInkAscent();
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    EXPECT_EQ(run->GetMaskPosition()->x, 99);
    EXPECT_EQ(run->GetMaskPosition()->y, 35);
}

TEST(KvTextItem2Outline, UnderlinesAndOutlineWeightBecomeStrokedEntries)
{
    struct Case {
        int underline;
        bool outline;
        size_t entries;
    } cases[] = {{1, false, 3}, {2, false, 3}, {0, true, 2}};
    for (const Case& c : cases) {
        KvDocumentFixture f;
        KvTextItem2* run = OnlyRun(f, u"ab");
        run->SetUnderline(c.underline);
        run->SetOutline(c.outline);
        KvRefPairList list;
        float x = 10.0f, y = 30.0f;
        run->RenderOutline(x, y, 0, KvFloatRect(), &list, 0, false);
        ASSERT_EQ(list.size(), c.entries) << c.underline;
        EXPECT_EQ(list[0].name, "a");
        EXPECT_EQ(list[1].name, "b");
        if (c.outline) {
            // A stroked rectangle is a ring: an outer and an inner contour.
            EXPECT_GE(list[0].polygon->GetContourCount(), 2u);
            continue;
        }
        const KvRefPairEntry& line = list.back();
        EXPECT_EQ(line.name, "");
        KvFloatRect band;
        line.polygon->GetBounds(band);
        EXPECT_NEAR(band.right - band.left, 16.0f, 2.0f) << c.underline;
        EXPECT_LT(band.bottom - band.top, 3.0f) << c.underline;
        // Dashes are separate pieces; a solid line is one.
        if (c.underline == 1)
            EXPECT_EQ(line.polygon->GetContourCount(), 1u);
        else
            EXPECT_GT(line.polygon->GetContourCount(), 2u);
    }
}

TEST(KvTextItem2Outline, ARunRenderedFromOutlinesPaintsItsOutlinesNotItsMask)
{
    KvDocumentFixture f;
    KvTextItem2* run = OnlyRun(f, u"abc");
    float x = 20.5f, y = 30.0f;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, false);
    auto fromMask = KvWhiteSurface(kPage);
    run->DrawText(fromMask, nullptr, 0, kPage);

    // Outline render: the same letters, filled from their polygons.
    run->ClearRendered();
    x = 20.5f;
    run->RenderOutline(x, y, 0, KvFloatRect(), nullptr, 0, true);
    KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
    {
        // Emptied, the mask would leave nothing to paint through.
        const KvRect area = *mask->GetRect();
        KvGfxSurfaceDib* dib = mask->LockDib(&area, false, false);
        std::memset(dib->bits, 255, (size_t)dib->pitch * (size_t)area.bottom);
        mask->UnlockDib();
    }
    auto fromOutlines = KvWhiteSurface(kPage);
    run->DrawText(fromOutlines, nullptr, 0, kPage);
    const KvRect a = BoundsOf(Painted(fromMask)), b = BoundsOf(Painted(fromOutlines));
    ASSERT_LT(b.left, b.right);
    EXPECT_NEAR(a.left, b.left, 1);
    EXPECT_NEAR(a.right, b.right, 1);
    EXPECT_NEAR(a.top, b.top, 1);
    EXPECT_NEAR(a.bottom, b.bottom, 1);
}
