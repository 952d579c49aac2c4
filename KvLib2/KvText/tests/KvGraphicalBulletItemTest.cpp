// The graphical bullet: pictures fitted to the ascent of the line's first item, the width taken
// to the next tab stop, the picture sitting on the baseline, and a picture source's locking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvRichTextFixture.h"
#include "KvText/KvGraphicalBulletItem.h"
#include "KvUtil2/KvMatrixList.h"

namespace {

// A first item of a given ascent.
struct FixedAscentItem : KvTextItem2 {
    explicit FixedAscentItem(float a) : ascent(a) {}
    float GetAscent() override { return ascent; }
    float ascent;
};

// A picture source of a given size that records what the bullet asks of it.
struct RecordingSource : KvUnknown, IKvPictureSource {
    RecordingSource(LONG w, LONG h, bool ready) : rect(0, 0, w, h), ready(ready) {}
    bool QueryInterface(const GUID& iid, void** out) override { return KvUnknown::QueryInterface(iid, out); }
    void Draw(IKvGfxDrawTarget*, const KvRect* source, const KvMatrixList* transforms, const KvGfxDrawParams*) override
    {
        calls += "draw ";
        drawnRect = *source;
        KvFloatPoint corners[2] = {KvFloatPoint(0, 0), KvFloatPoint((float)rect.right, (float)rect.bottom)};
        transforms->TransformPoints(corners, 2);
        topLeft = corners[0];
        bottomRight = corners[1];
    }
    void GetRect(KvRect* out) override { *out = rect; }
    void Lock() override { calls += "lock "; }
    void Unlock() override { calls += "unlock "; }
    bool IsReady() override { return ready; }
    void Stop() override { calls += "stop "; }

    KvRect rect, drawnRect;
    bool ready;
    std::string calls;
    KvFloatPoint topLeft, bottomRight;
};

KvInterfacePtr<KvGraphicalBulletItem> NewBullet()
{
    return KvInterfacePtr<KvGraphicalBulletItem>(new KvGraphicalBulletItem);
}

// A vector picture of one filled rectangle of the given size, centred on its origin, whose
// colour takes the hue and saturation of colour table entry 1.
KvInterfacePtr<KvTemplateVectorObject> Rectangle(float w, float h, COLORREF colour)
{
    KvInterfacePtr<KvTemplateVectorObject> object(new KvTemplateVectorObject);
    KvInterfacePtr<IKvPolygon> polygon(static_cast<IKvPolygon*>(new KvPolygon()));
    polygon->AddRectangle(KvFloatRect(0, 0, w, h), true);
    KvInterfacePtr<KvGfxFillColour> fill(new KvGfxFillColour());
    fill->SetColour(colour);
    fill->SetAlpha(0x13);
    object->GetPicture()->SetEntry(0, polygon, KvInterfacePtr<IKvGfxFill>(static_cast<IKvGfxFill*>(fill.Get()), true),
                                   nullptr, KvFloatPoint());
    object->GetPicture()->CentreOnOrigin();
    return object;
}

// A document whose one paragraph holds "abc", and a new graphical bullet not yet given to it.
struct BulletFixture : KvDocumentFixture {
    BulletFixture()
    {
        doc->SetLayoutWidth(300);
        Build({u"abc"});
        p = doc->GetFirstParagraph();
        made.Attach(doc->CreateGraphicalBullet());
        bullet = dynamic_cast<KvGraphicalBulletItem*>(made.Get());
    }
    IKvTextParagraphItem* p;
    KvInterfacePtr<IKvGraphicalBulletItem> made;
    KvGraphicalBulletItem* bullet;
};

}  // namespace

TEST(KvGraphicalBullet, PicturesAreFittedToTheFirstItemAndWidenTheBulletToATabStop)
{
    struct Case {
        const char* name;
        LONG w, h;  // picture size, 0 x 0 for none
        float ascent;
        float scale;
        LONG width;
    } cases[] = {
        {"taller than 0.8 ascent + 1: scaled", 10, 20, 20, 0.8f, 30},
        {"within one pixel: kept", 10, 17, 20, 1.0f, 30},
        {"wider than the bullet: to the tab after it", 50, 10, 20, 1.0f, 60},
        {"scaled width decides", 100, 40, 25, 0.5f, 60},
        {"no picture: as wide as 0.8 ascent", 0, 0, 20, 1.0f, 30},
        {"no picture, tall line", 0, 0, 50, 1.0f, 60},
    };
    for (const Case& c : cases) {
        auto bullet = NewBullet();
        KvInterfacePtr<RecordingSource> source(new RecordingSource(c.w, c.h, true));
        if (c.w)
            bullet->SetPicture(source);
        KvInterfacePtr<FixedAscentItem> first(new FixedAscentItem(c.ascent));
        float scale = -1;
        LONG width = -1;
        bullet->FitPicture(first, &scale, &width);
        EXPECT_FLOAT_EQ(scale, c.scale) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
    }
    // Without a first item nothing is computed.
    float scale = -1;
    NewBullet()->FitPicture(nullptr, &scale, nullptr);
    EXPECT_EQ(scale, -1);
}

TEST(KvGraphicalBullet, APictureSourceIsLockedWhileHeldAndStoppedWhenLetGo)
{
    auto bullet = NewBullet();
    KvInterfacePtr<RecordingSource> notReady(new RecordingSource(8, 8, false));
    bullet->SetPicture(notReady);
    EXPECT_EQ(bullet->GetPictureSource(), nullptr);
    EXPECT_EQ(bullet->GetPictureRect(), KvRect(0, 0, -1, -1));

    KvInterfacePtr<RecordingSource> a(new RecordingSource(40, 20, true)), b(new RecordingSource(8, 8, true));
    bullet->SetPicture(a);
    EXPECT_EQ(a->calls, "lock ");
    EXPECT_EQ(bullet->GetPictureRect(), KvRect(0, 0, 40, 20));
    bullet->SetPicture(b);
    EXPECT_EQ(a->calls, "lock unlock stop ");
    EXPECT_EQ(a->GetRefCount(), 1);
    bullet.Release();
    EXPECT_EQ(b->calls, "lock unlock stop ");
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST(KvGraphicalBullet, ThePictureSitsOnTheBaselineAtItsScale)
{
    BulletFixture f;
    IKvTextParagraphItem* p = f.p;
    KvGraphicalBulletItem* bullet = f.bullet;
    ASSERT_TRUE(bullet);
    KvInterfacePtr<RecordingSource> source(new RecordingSource(40, 20, true));
    bullet->SetPicture(source);
    p->SetBullet(bullet);
    const float ascent = p->GetFirstLine()->GetFirstItem()->GetAscent();
    const float h = 0.8f * ascent;  // the grid font's 12.8 gives 10.24: the picture is scaled
    ASSERT_GT(20.0f, h + 1.0f);

    float x = 10.0f, baseline = 40.0f;
    bullet->Measure();
    bullet->Render(x, baseline, nullptr, 0, KvFloatRect(), 0, false);
    EXPECT_FLOAT_EQ(bullet->GetScale(), h / 20.0f);
    const KvFloatPoint& at = bullet->GetPicturePosition();
    EXPECT_FLOAT_EQ(at.x, 10.0f);
    EXPECT_FLOAT_EQ(at.y, 40.0f - h);
    // A second measuring without a change keeps what the first found.
    bullet->Measure();
    EXPECT_FLOAT_EQ(bullet->GetScale(), h / 20.0f);

    source->calls.clear();
    auto page = KvWhiteSurface(KvRect(0, 0, 100, 60));
    bullet->DrawText(page, nullptr, 0, KvRect(0, 0, 100, 60));
    EXPECT_EQ(source->calls, "lock draw unlock ");
    EXPECT_EQ(source->drawnRect, KvRect(0, 0, 40, 20));
    EXPECT_FLOAT_EQ(source->topLeft.x, 10.0f);
    EXPECT_FLOAT_EQ(source->topLeft.y, 40.0f - h);
    EXPECT_NEAR(source->bottomRight.y, 40.0f, 1e-4);
    EXPECT_NEAR(source->bottomRight.x, 10.0f + 40.0f * h / 20.0f, 1e-4);

    // The bounds: the scaled picture at the draw offset; the result is the bullet width.
    bullet->SetOffset(10.0f, 3.7f);
    KvRect bounds;
    EXPECT_FLOAT_EQ(bullet->GetBounds(bounds), (float)bullet->GetBulletWidth());
    EXPECT_EQ(bounds, KvRect(10, 3, 10 + (LONG)(40 * h / 20), 3 + (LONG)(20 * h / 20)));
}

TEST(KvGraphicalBullet, AVectorPictureIsDrawnInItsColourInFrontOfTheParagraph)
{
    BulletFixture f;
    IKvTextParagraphItem* p = f.p;
    IKvGraphicalBulletItem* bullet = f.made;
    auto picture = Rectangle(8, 8, 0x0000FF);
    bullet->SetVectorPicture(nullptr);  // refused: nothing changes
    bullet->SetVectorPicture(picture);
    EXPECT_EQ(f.bullet->GetPictureRect(), KvRect(-4, -4, 4, 4));
    p->SetBullet(bullet);
    const KvRect area(0, 0, 120, 40);
    auto page = KvWhiteSurface(area);
    f.doc->Draw(nullptr, &area, 0);
    f.doc->DrawHighlightsAndShadows(page, nullptr, 0, area);

    // Where the page is near a pure colour (edges that the picture covers in part are not).
    auto pixels = [&](COLORREF want) {
        KvRect r(1000, 1000, -1, -1);
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxDrawTarget*>(page.Get()), area, KvGfxAccess::ReadOnly);
        for (LONG y = 0; y < area.bottom; ++y)
            for (LONG x = 0; x < area.right; ++x) {
                const BYTE* px = lock.Get()->GetPixelAddress(x, y);
                if (std::abs(px[2] - GetRValue(want)) < 40 && std::abs(px[1] - GetGValue(want)) < 40 &&
                    std::abs(px[0] - GetBValue(want)) < 40)
                    r = KvRect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                               std::max(r.bottom, y + 1));
            }
        return r;
    };
    // Without a colour, the picture's own red, 8 x 8, its bottom on the first line's baseline,
    // in front of the text that starts after the bullet's 30 pixels.
    const KvRect red = pixels(0x0000FF);
    float ascent = 0, descent = 0;
    p->GetFirstLine()->GetSpacedMetrics(&ascent, &descent);
    EXPECT_EQ(red.Width(), 8);
    EXPECT_NEAR(red.Height(), 8, 1);
    EXPECT_LE(red.right, 30);
    EXPECT_NEAR(red.bottom, ascent, 1.0f);

    // In the bullet's colour the picture turns green; nothing is measured again for it.
    bullet->SetColour(0x00FF00);
    auto again = KvWhiteSurface(area);
    f.doc->DrawHighlightsAndShadows(again, nullptr, 0, area);
    page = again;
    EXPECT_EQ(pixels(0x0000FF).right, -1);
    EXPECT_EQ(pixels(0x00FF00), red);
}

TEST(KvGraphicalBullet, TheFirstLineLeavesRoomForTheWidthThePictureTakes)
{
    KvDocumentFixture f;
    f.doc->SetLayoutWidth(200);
    KvTextParagraphItem* p = f.Paragraph();
    KvLineItem2* line = f.Line(p, nullptr);
    KvInterfacePtr<IKvGraphicalBulletItem> bullet(f.doc->CreateGraphicalBullet());
    KvInterfacePtr<RecordingSource> wide(new RecordingSource(50, 10, true));
    bullet->SetPicture(wide);
    p->SetBullet(bullet);
    f.doc->InsertItems(line, f.Run(u"aaa aaa aaa aaa aaa aaa aaa aaa"), nullptr);
    // The bullet takes 60 pixels (the stop after 50), not its 30: five words of 28 fit in 140.
    EXPECT_EQ(KvDocumentFixture::Lines(p)[0], u"aaa aaa aaa aaa aaa ");
    EXPECT_EQ(bullet->GetWidth(), 60.0f);
}
