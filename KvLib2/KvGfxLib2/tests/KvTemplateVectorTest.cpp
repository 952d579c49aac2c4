// Template vector pictures: entries and bounds, POLD blocks with their pen and fill tables, the
// ".qzv" archives of the manager, and the pictures that are damaged in the ways shape files can
// be: a member that is no block, entries without a polygon, an empty picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "KvGfxFillTestApp.h"
#include "KvVectorPenTestObjects.h"
#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvWin32File.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxLib2/KvTemplateVectorManager.h"
#include "KvGfxLib2/KvTemplateVectorObject.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"
#include "KvVector/KvPolylineImporter.h"
#include "KvVector/KvPolylineBlockWriter.h"
#include "KvVector/KvVectorLibrary.h"
#include "KvVector/KvVectorObject.h"
#include "KvVector/tests/KvVectorTestPoints.h"

namespace {

// Two boxes: a red-filled one at (0, 0) - (10, 10) with a 2-unit blue pen, and one moved by
// (20, 0) that names a fill the block does not have (the record is skipped).
std::vector<BYTE> TwoBoxBlock()
{
    KvPolylineBlockWriter w;
    w.originX = 3;
    KvPolylinePenEntry pen;
    pen.width = 2;
    pen.colour = RGB(0, 0, 255);
    pen.joinKind = 7;  // above 3: read as round
    w.pens.push_back(pen);
    KvPolylineFillEntry fill;
    fill.colour = RGB(255, 0, 0);
    w.fills.push_back(fill);
    EXPECT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), 0, 0));
    EXPECT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, 5, 20, 0));
    return w.Write();
}

// The picture drawn on a white 24-bit surface of the area; null when the surface gives no
// drawing target.
KvInterfacePtr<IKvGfxSurface> DrawnOnPaper(KvApp& app, KvTemplateVector& picture, const KvRect& area)
{
    KvInterfacePtr<IKvGfxSurface> surface = KvTestSurface(app, 24, area, RGB(255, 255, 255));
    KvInterfacePtr<IKvGfxDrawTarget> target;
    if (!surface->QueryInterface(IID_IKvGfxDrawTarget, &target))
        return KvInterfacePtr<IKvGfxSurface>();
    KvGfxRegion clip(area);
    picture.Draw(target, KvMatrixList(), KvGfxDrawParams(&clip));
    return surface;
}

class KvTemplateVectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvqzv-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = std::string(pattern) + "/";
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

    std::string WriteArchive(const std::string& name, const std::vector<BYTE>& body, DWORD member = 0,
                             DWORD tag = kKvTypeTagTemplateVector)
    {
        EXPECT_TRUE(KvSavePolylineArchive(m_folder + name, body, member, tag));
        return m_folder + name;
    }

    std::string m_folder;
};

}  // namespace

TEST(KvTemplateVector, EntriesBoundsAndCentring)
{
    KvTemplateVector picture;
    picture.SetEntry(3, KvTestBox(0, 0, 1, 1), KvInterfacePtr<IKvGfxFill>(), nullptr, KvFloatPoint());
    EXPECT_EQ(picture.GetCount(), 4);
    KvTemplateSubVector e;
    ASSERT_TRUE(picture.GetEntry(1, e));
    EXPECT_FALSE(e.polygon.IsValid());
    EXPECT_FALSE(picture.GetEntry(4, e));
    EXPECT_FALSE(picture.GetEntry(-1, e));
    // Entry 0 holds no polygon: no shape, and no crash.
    EXPECT_FALSE(picture.GetPolygon(true).IsValid());

    picture.SetCount(0);
    auto pen = std::make_shared<KvVectorPenProperties2>();
    pen->width = 4;
    picture.SetEntry(0, KvTestBox(0, 0, 10, 10), KvInterfacePtr<IKvGfxFill>(), pen, KvFloatPoint(5, 5));
    const KvFloatRect b = picture.GetBounds();
    EXPECT_EQ(b, KvFloatRect(3, 3, 17, 17));
    picture.CentreOnOrigin();
    EXPECT_EQ(picture.GetBounds(), KvFloatRect(-7, -7, 7, 7));
    KvFloatRect moved;
    picture.GetPolygon(true)->GetBounds(moved);
    EXPECT_EQ(moved, KvFloatRect(-5, -5, 5, 5));

    // A picture without entries keeps the bounds it had.
    KvTemplateVector empty;
    EXPECT_EQ(empty.GetBounds(), KvFloatRect());
}

// An entry whose polygon has no point (no contour, or only empty ones) draws nothing and takes
// no part in the bounds, wherever its offset and however wide its pen: the bounds, and the
// centring that follows them, are those of the entries that draw.
TEST(KvTemplateVector, EntriesWithoutPointsTakeNoPartInTheBounds)
{
    auto pen = std::make_shared<KvVectorPenProperties2>();
    pen->width = 4;
    KvInterfacePtr<IKvPolygon> noContour(static_cast<IKvPolygon*>(new KvPolygon()));
    KvInterfacePtr<IKvPolygon> emptyContour(static_cast<IKvPolygon*>(new KvPolygon()));
    emptyContour->NewContourEx(false);
    struct Case {
        const char* what;
        KvInterfacePtr<IKvPolygon> empty;
        std::shared_ptr<KvVectorPenProperties2> pen;
        KvFloatPoint offset;
        bool emptyFirst;
    } cases[] = {
        {"no contour, at the origin, after the box", noContour, nullptr, KvFloatPoint(), false},
        {"no contour, far off, with a pen, before the box", noContour, pen, KvFloatPoint(100, -80), true},
        {"an empty contour, after the box", emptyContour, pen, KvFloatPoint(-60, 5), false},
    };
    for (const Case& c : cases) {
        KvTemplateVector picture;
        const LONG box = c.emptyFirst ? 1 : 0;
        picture.SetEntry(box, KvTestBox(0, 0, 10, 10), KvInterfacePtr<IKvGfxFill>(), nullptr, KvFloatPoint(40, 30));
        picture.SetEntry(1 - box, c.empty, KvInterfacePtr<IKvGfxFill>(), c.pen, c.offset);
        EXPECT_EQ(picture.GetBounds(), KvFloatRect(40, 30, 50, 40)) << c.what;
        picture.CentreOnOrigin();
        EXPECT_EQ(picture.GetBounds(), KvFloatRect(-5, -5, 5, 5)) << c.what;
        KvTemplateSubVector e;
        ASSERT_TRUE(picture.GetEntry(box, e));
        EXPECT_EQ(e.offset, KvFloatPoint(-5, -5)) << c.what;
    }
    // Only entries without points: no bounds, as a picture without entries.
    KvTemplateVector blank;
    blank.SetEntry(0, noContour, KvInterfacePtr<IKvGfxFill>(), pen, KvFloatPoint(7, 9));
    EXPECT_EQ(blank.GetBounds(), KvFloatRect());
}

TEST(KvTemplateVector, BlocksBuildPensFillsAndEntriesAndDraw)
{
    KvGfxFillTestApp env;
    const std::vector<BYTE> block = TwoBoxBlock();
    KvTemplateVector picture;
    ASSERT_TRUE(KvBuildTemplateVector(block.data(), block.size(), picture));
    EXPECT_EQ(picture.GetOrigin().x, 3.0f);
    ASSERT_EQ(picture.GetCount(), 2);
    KvTemplateSubVector e;
    ASSERT_TRUE(picture.GetEntry(0, e));
    ASSERT_TRUE(e.brush && e.pen && e.pen->fill && e.pen->style);
    EXPECT_EQ(e.pen->width, 2.0f);
    EXPECT_EQ(e.pen->joinKind, 2);
    EXPECT_EQ(e.pen->style->GetFlags(), 1);
    ASSERT_TRUE(picture.GetEntry(1, e));
    EXPECT_FALSE(e.polygon.IsValid());  // skipped: its fill index names nothing

    // Drawn at (3, 0) by the origin: red inside, blue on the outline, paper elsewhere.
    const KvRect area(0, 0, 20, 20);
    KvInterfacePtr<IKvGfxSurface> surface = DrawnOnPaper(env.app, picture, area);
    ASSERT_TRUE(surface.IsValid());
    KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadOnly);
    auto at = [&](LONG x, LONG y) {
        const BYTE* p = lock.Get()->GetPixelAddress(x, y);
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(8, 5), RGB(255, 0, 0));
    EXPECT_EQ(at(3, 5), RGB(0, 0, 255));
    EXPECT_EQ(at(17, 5), RGB(255, 255, 255));

    // Blocks that are not blocks, or lie, build nothing.
    std::vector<BYTE> lying = block;
    const DWORD huge = 0x7FFFFFF0;
    std::memcpy(lying.data() + 24, &huge, 4);  // pen count
    for (const std::vector<BYTE>& bad : {std::vector<BYTE>(40, 0), lying, std::vector<BYTE>(block.begin(), block.begin() + 30)}) {
        KvTemplateVector p;
        EXPECT_FALSE(KvBuildTemplateVector(bad.data(), bad.size(), p));
        EXPECT_EQ(p.GetCount(), 0);
    }
}

TEST_F(KvTemplateVectorTest, ArchivesLoadByPathAndDamagedOnesAreRefused)
{
    KvGfxFillTestApp env;
    KvTemplateVectorManager manager;
    const std::string good = WriteArchive("Good.qzv", TwoBoxBlock());
    std::shared_ptr<KvTemplateVector> p = manager.LoadFile(good);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetName(), good);
    EXPECT_EQ(p->GetBounds().left, -p->GetBounds().right);  // centred on load
    manager.SetCentreOnLoad(false);
    EXPECT_EQ(manager.LoadFile(good)->GetBounds().left, -1.0f);

    // A member that is no block gives an empty picture; no member 0, another type tag, a file
    // that is no archive, or no file give none.
    const std::string notBlock = WriteArchive("NotBlock.qzv", std::vector<BYTE>(64, 7));
    ASSERT_TRUE(manager.LoadFile(notBlock));
    EXPECT_EQ(manager.LoadFile(notBlock)->GetCount(), 0);
    EXPECT_FALSE(manager.LoadFile(notBlock)->GetPolygon(true).IsValid());
    EXPECT_FALSE(manager.LoadFile(WriteArchive("Member1.qzv", TwoBoxBlock(), 1)));
    EXPECT_FALSE(manager.LoadFile(WriteArchive("Tag.qzv", TwoBoxBlock(), 0, 0x12345678)));
    std::ofstream(m_folder + "Text.qzv") << "not an archive at all, but long enough to be read";
    EXPECT_FALSE(manager.LoadFile(m_folder + "Text.qzv"));
    EXPECT_FALSE(manager.LoadFile(m_folder + "Missing.qzv"));

    // The folder: every loadable ".qzv" in name order, found by its full path.
    manager.LoadFolder(m_folder);
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetAt(0)->GetName(), good);
    EXPECT_EQ(manager.FindByName(notBlock), manager.GetAt(1));
    EXPECT_EQ(manager.FindByName("NotBlock.qzv"), nullptr);
    EXPECT_EQ(manager.GetAt(2), nullptr);
    EXPECT_EQ(manager.GetAt(-1), nullptr);
}

// The importer's picture road, through its interface, builds the picture the filter builds from
// the same block: origin, count, and every entry's polygon, brush, pen and offset, down to the
// pixels drawn. A null holder gets a new picture; a picture that had more entries keeps none.
TEST(KvTemplateVector, TheImportersPictureIsTheFiltersPicture)
{
    KvGfxFillTestApp env;
    env.app.AddLibrary(GetVectorLibraryEntryPoint());
    KvPolylineBlockWriter w;
    w.originX = 3;
    w.originY = -2;
    KvPolylinePenEntry pen;
    pen.width = 2;
    pen.colour = RGB(0, 0, 255);
    pen.joinKind = 9;
    pen.hasOpacity = true;
    pen.opacity = 200;
    w.pens.push_back(pen);
    KvPolylineFillEntry red, green;
    red.colour = RGB(255, 0, 0);
    green.colour = RGB(0, 255, 0);
    green.hasOpacity = true;
    green.opacity = 128;
    w.fills = {red, green};
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), 0, 0));
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, 5, 20, 0));  // names no fill: skipped
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 4, 6), 0, -1, 12, 3));    // stroked only
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 5, 5), -1, 1, 2, 12));    // filled only
    const std::vector<BYTE> block = w.Write();

    KvTemplateVector filter;
    ASSERT_TRUE(KvBuildTemplateVector(block.data(), block.size(), filter));

    KvInterfacePtr<IKvPolylineImporter> importer;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvPolylineImporter, IID_IKvPolylineImporter, &importer, 0));
    KvInterfacePtr<IKvTemplateVector> held;
    importer->ReadBlock(held, block.data());
    ASSERT_TRUE(held.IsValid());
    const std::shared_ptr<KvTemplateVector> picture = held->GetPicture();
    ASSERT_TRUE(picture);

    auto expectSame = [&](KvTemplateVector& built, const char* what) {
        EXPECT_EQ(built.GetOrigin().x, 3.0f) << what;
        EXPECT_EQ(built.GetOrigin().y, -2.0f) << what;
        ASSERT_EQ(built.GetCount(), 4) << what;
        for (LONG i = 0; i < 4; ++i) {
            KvTemplateSubVector a, b;
            ASSERT_TRUE(filter.GetEntry(i, a));
            ASSERT_TRUE(built.GetEntry(i, b));
            ASSERT_EQ(a.polygon.IsValid(), b.polygon.IsValid()) << what << " entry " << i;
            EXPECT_EQ(a.polygon.IsValid(), i != 1) << what << " entry " << i;
            if (a.polygon.IsValid()) {
                KvFloatRect ra, rb;
                a.polygon->GetBounds(ra);
                b.polygon->GetBounds(rb);
                EXPECT_EQ(a.polygon->GetPointCount(), b.polygon->GetPointCount()) << what << " entry " << i;
                EXPECT_TRUE(ra.left == rb.left && ra.top == rb.top && ra.right == rb.right && ra.bottom == rb.bottom)
                    << what << " entry " << i;
            }
            ASSERT_EQ(a.brush.IsValid(), b.brush.IsValid()) << what << " entry " << i;
            if (a.brush.IsValid()) {
                EXPECT_TRUE(a.brush->IsEqual(b.brush.Get())) << what << " entry " << i;
            }
            ASSERT_EQ(a.pen != nullptr, b.pen != nullptr) << what << " entry " << i;
            if (a.pen) {
                EXPECT_TRUE(a.pen->IsEqual(*b.pen)) << what << " entry " << i;
            }
            EXPECT_EQ(a.offset.x, b.offset.x) << what << " entry " << i;
            EXPECT_EQ(a.offset.y, b.offset.y) << what << " entry " << i;
        }
        const KvRect area(0, 0, 24, 24);
        auto draw = [&](KvTemplateVector& p) {
            KvInterfacePtr<IKvGfxSurface> surface = DrawnOnPaper(env.app, p, area);
            KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadOnly);
            std::vector<BYTE> pixels;
            for (LONG y = 0; y < 24; ++y)
                for (LONG x = 0; x < 24; ++x)
                    pixels.insert(pixels.end(), lock.Get()->GetPixelAddress(x, y), lock.Get()->GetPixelAddress(x, y) + 3);
            return pixels;
        };
        const std::vector<BYTE> want = draw(filter);
        EXPECT_NE(want, std::vector<BYTE>(want.size(), 255));
        EXPECT_EQ(draw(built), want) << what;
    };
    expectSame(*picture, "new picture");

    // A picture that held more entries is rebuilt whole.
    KvTemplateVector& reused = *picture;
    reused.SetEntry(6, KvTestBox(0, 0, 1, 1), KvInterfacePtr<IKvGfxFill>(), nullptr, KvFloatPoint());
    importer->ReadBlock(held, block.data());
    EXPECT_EQ(held->GetPicture().get(), picture.get());
    expectSame(*picture, "reused picture");

    // A block that is not one leaves the picture as it was.
    std::vector<BYTE> bad = block;
    bad[0] = 'X';
    importer->ReadBlock(held, bad.data());
    EXPECT_EQ(picture->GetCount(), 4);
}

// One record read through the interface with the block's arrays: its brush settings hold a
// copy of the fill it names and its pen is a copy of the pen; -1 names none.
TEST(KvTemplateVector, ARecordReadAloneTakesItsPenAndBrushFromTheArrays)
{
    KvGfxFillTestApp env;
    env.app.AddLibrary(GetVectorLibraryEntryPoint());
    KvPolylineBlockWriter w;
    KvPolylinePenEntry pen;
    pen.width = 3;
    w.pens.push_back(pen);
    KvPolylineFillEntry fill;
    fill.colour = RGB(10, 20, 30);
    w.fills.push_back(fill);
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), 0, 0, 1.5f, 0));
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, -1));
    const std::vector<BYTE> block = w.Write();

    KvInterfacePtr<IKvPolylineImporter> importer;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvPolylineImporter, IID_IKvPolylineImporter, &importer, 0));
    KvPolylineBlockLayout layout;
    ASSERT_TRUE(KvParsePolylineBlock(block.data(), block.size(), layout));
    importer->SetWordLayout(layout.wordLayout());
    KvPolylineFills fills;
    KvPolylinePens pens;
    ASSERT_TRUE(importer->ReadFills(&fills, block.data(), layout));
    ASSERT_TRUE(importer->ReadPens(&pens, block.data(), layout));
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(pens.size(), 1u);

    const KvPolylineRecordSpan& first = layout.records[0];
    KvInterfacePtr<IKvPolygon> polygon;
    importer->ReadPolygonRecord(polygon, block.data() + first.offset, first.length, &pens, &fills, layout.version);
    EXPECT_GT(importer->GetPolygonRef()->GetPointCount(), 0u);
    EXPECT_EQ(importer->GetOffset().x, 1.5f);
    const std::shared_ptr<KvVectorBrushProperties> brush = importer->GetBrush();
    ASSERT_TRUE(brush && brush->fill);
    EXPECT_NE(brush->fill.Get(), fills[0].Get());
    EXPECT_TRUE(brush->fill->IsEqual(fills[0].Get()));
    const std::shared_ptr<KvVectorPenProperties2> taken = importer->GetPen();
    ASSERT_TRUE(taken);
    EXPECT_NE(taken.get(), pens[0].get());
    EXPECT_TRUE(taken->IsEqual(*pens[0]));

    const KvPolylineRecordSpan& second = layout.records[1];
    importer->ReadPolygonRecord(polygon, block.data() + second.offset, second.length, &pens, &fills, layout.version);
    EXPECT_FALSE(importer->GetBrush());
    EXPECT_FALSE(importer->GetPen());
    // Without arrays a record that names entries gets brush settings without a fill and no pen.
    importer->ReadPolygonRecord(polygon, block.data() + first.offset, first.length, nullptr, nullptr, layout.version);
    ASSERT_TRUE(importer->GetBrush());
    EXPECT_FALSE(importer->GetBrush()->fill);
    EXPECT_FALSE(importer->GetPen());
}

TEST(KvVectorDrawingClasses, TheVectorTableCreatesThemOnceTheGraphicsLibraryIsThere)
{
    KvGfxFillTestApp env;
    env.app.AddLibrary(GetVectorLibraryEntryPoint());
    struct Case {
        const GUID* clsid;
        const GUID* iid;
    } cases[] = {{&CLSID_KvVectorDraw, &IID_IKvVectorDraw},
                 {&CLSID_KvVectorDrawBrush, &IID_IKvVectorDrawBrush},
                 {&CLSID_KvVectorPenProperties2, &IID_IKvVectorPenProperties2},
                 {&CLSID_KvVectorBrushProperties, &IID_IKvVectorBrushProperties},
                 {&CLSID_KvTemplateVector, &IID_IKvTemplateVector},
                 {&CLSID_KvTemplateVectorManager, &IID_IKvTemplateVectorManager}};
    for (const Case& c : cases) {
        KvInterfacePtr<IKvVectorObject> object;
        ASSERT_TRUE(env.app.CreateInstance(*c.clsid, *c.iid, &object, 0));
        EXPECT_TRUE(object->GetShared());
    }
    KvInterfacePtr<IKvVectorObject> pen;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvVectorPenProperties2, IID_IKvVectorPenProperties2, &pen, 0));
    auto settings = KvVectorObjectOf<KvVectorPenProperties2, IID_IKvVectorPenProperties2>(pen.Get());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->joinKind, 2);
}

TEST_F(KvTemplateVectorTest, ThumbnailsFitThePictureAndEmptyPicturesGiveNone)
{
    KvGfxFillTestApp env;
    KvPolylineBlockWriter w;
    KvPolylineFillEntry red;
    red.colour = RGB(255, 0, 0);
    w.fills.push_back(red);
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, 0));
    KvTemplateVectorManager manager;
    manager.Add(manager.LoadFile(WriteArchive("Square.qzv", w.Write())));
    manager.Add(manager.LoadFile(WriteArchive("Empty.qzv", std::vector<BYTE>(64, 7))));
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_FALSE(manager.GetThumbnail(0, false).IsValid());  // no size set yet
    manager.SetThumbnailSize(100, 50);
    manager.SetBackground(RGB(0, 0, 80));

    // Centred on load and scaled to the height: the square fills x 25 .. 75.
    KvInterfacePtr<IKvGfxSurface> plain = manager.GetThumbnail(0, false);
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(manager.GetThumbnail(0, false).Get(), plain.Get());
    KvInterfacePtr<IKvGfxSurface> dark = manager.GetThumbnail(0, true);
    ASSERT_TRUE(dark.IsValid());
    EXPECT_NE(dark.Get(), plain.Get());
    const KvRect area(0, 0, 100, 50);
    auto at = [&](const KvInterfacePtr<IKvGfxSurface>& s, LONG x, LONG y) {
        KvGfxSurfaceDibLock lock(s, area, KvGfxAccess::ReadOnly);
        const BYTE* p = lock.Get()->GetPixelAddress(x, y);
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(plain, 50, 25), RGB(255, 0, 0));
    EXPECT_EQ(at(plain, 27, 25), RGB(255, 0, 0));
    EXPECT_EQ(at(plain, 22, 25), RGB(255, 255, 255));
    EXPECT_EQ(at(dark, 22, 25), RGB(0, 0, 80));

    // A picture whose bounds have no area has nothing to scale; an index without a picture
    // neither.
    EXPECT_FALSE(manager.GetThumbnail(1, false).IsValid());
    EXPECT_FALSE(manager.GetThumbnail(2, false).IsValid());
    EXPECT_FALSE(manager.GetThumbnail(-1, true).IsValid());
}

// A stored picture whose second record holds no point (a record header with a point count of 0):
// its thumbnail is the square's alone, centred and scaled to the height as that of the square by
// itself, not shrunk and moved to make room for the empty record's offset.
TEST_F(KvTemplateVectorTest, ThumbnailsOfPicturesWithAnEmptyRecordShowWhatDraws)
{
    KvGfxFillTestApp env;
    KvPolylineBlockWriter w;
    KvPolylineFillEntry red;
    red.colour = RGB(255, 0, 0);
    w.fills.push_back(red);
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, 0));
    ASSERT_TRUE(w.AddPolygon(KvTestBox(0, 0, 10, 10), -1, 0, 200, 150));
    std::vector<BYTE> block = w.Write();
    KvPolylineBlockLayout layout;
    ASSERT_TRUE(KvParsePolylineBlock(block.data(), block.size(), layout));
    ASSERT_EQ(layout.records.size(), 2u);
    const size_t count = layout.records[1].offset + 20;  // the record's point count
    ASSERT_LE(count + 2, block.size());
    block[count] = block[count + 1] = 0;

    KvTemplateVectorManager manager;
    std::shared_ptr<KvTemplateVector> picture = manager.LoadFile(WriteArchive("EmptyRecord.qzv", block));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->GetCount(), 2);
    KvTemplateSubVector e;
    ASSERT_TRUE(picture->GetEntry(1, e));
    ASSERT_TRUE(e.polygon.IsValid());
    EXPECT_EQ(e.polygon->GetPointCount(), 0u);
    EXPECT_EQ(picture->GetBounds(), KvFloatRect(-5, -5, 5, 5));

    manager.Add(picture);
    manager.SetThumbnailSize(100, 50);
    KvInterfacePtr<IKvGfxSurface> thumb = manager.GetThumbnail(0, false);
    ASSERT_TRUE(thumb.IsValid());
    const KvRect area(0, 0, 100, 50);
    KvGfxSurfaceDibLock lock(thumb, area, KvGfxAccess::ReadOnly);
    auto at = [&](LONG x, LONG y) {
        const BYTE* p = lock.Get()->GetPixelAddress(x, y);
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(50, 25), RGB(255, 0, 0));
    EXPECT_EQ(at(27, 25), RGB(255, 0, 0));
    EXPECT_EQ(at(72, 25), RGB(255, 0, 0));
    EXPECT_EQ(at(22, 25), RGB(255, 255, 255));
    EXPECT_EQ(at(78, 25), RGB(255, 255, 255));
}

TEST(KvTemplateVectorManager, ImportsBlocksAndKeepsACurrentPicture)
{
    KvGfxFillTestApp env;
    KvTemplateVectorManager manager;
    const std::vector<BYTE> block = TwoBoxBlock();
    std::shared_ptr<KvTemplateVector> centred = manager.ImportBlock(block.data(), block.size());
    ASSERT_EQ(centred->GetCount(), 2);
    const KvFloatRect b = centred->GetBounds();
    EXPECT_EQ(b.left + b.right, 0.0f);
    manager.SetCentreOnLoad(false);
    std::shared_ptr<KvTemplateVector> kept = manager.ImportBlock(block.data(), block.size());
    EXPECT_EQ(kept->GetBounds().left, -1.0f);  // the box at 0 less the pen's half width
    // Bytes that are no block give an empty picture, never null.
    const std::vector<BYTE> junk(64, 0x5A);
    EXPECT_EQ(manager.ImportBlock(junk.data(), junk.size())->GetCount(), 0);
    EXPECT_EQ(manager.ImportBlock(nullptr, 100)->GetCount(), 0);

    EXPECT_EQ(manager.GetCurrent(), nullptr);
    manager.Add(centred);
    manager.Add(kept);
    EXPECT_EQ(manager.GetCurrent(), centred);
    manager.SetCurrent(1);
    EXPECT_EQ(manager.GetCurrent(), kept);
    for (LONG bad : {2, -1, 0x7FFFFFFF})
        manager.SetCurrent(bad);
    EXPECT_EQ(manager.GetCurrent(), kept);
}
