// Pen styles with items: records that carry their items in both layouts, copies and comparisons,
// cap shapes taken from other styles, and the style's own ".vps" file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "KvFile2/KvVectorFile.h"
#include "KvVector/KvPolylineImporter.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenStyle.h"
#include "KvVectorTestPoints.h"

namespace {

// Treats the pen style as a container and checks that what it holds survives writing, copying and
// files. Styles are filled through their setters, turned into bytes and read into a second style,
// whose getters and rewritten bytes are then compared with the first. The helpers build polygon
// items from boxes and look inside an item through its concrete class, with the right edge of a
// box serving to tell which shape it is. The file tests work in a new folder under /tmp and remove
// it at their end.
KvInterfacePtr<IKvVectorPenItem> ItemOf(std::initializer_list<KvInterfacePtr<IKvPolygon>> shapes)
{
    KvInterfacePtr<IKvVectorPenItem> item = KvNewPenItem(KV_PEN_ITEM_POLYGON);
    KvInterfacePtr<IKvVectorPenItemPolygon> polygons;
    item->QueryInterface(IID_IKvVectorPenItemPolygon, &polygons);
    for (const auto& s : shapes)
        polygons->AddShape(s);
    return item;
}

// Gives -1 for a null item as well as for one of another class, so a missing item differs from a
// polygon item without shapes, which gives 0.
LONG ShapeCount(IKvVectorPenItem* item)
{
    auto* p = dynamic_cast<KvVectorPenItemPolygon*>(item);
    return p ? p->GetShapeCount() : -1;
}

// There is no check of the item or the index, so callers test ShapeCount first.
float ShapeRight(IKvVectorPenItem* item, DWORD i)
{
    KvFloatRect b;
    dynamic_cast<KvVectorPenItemPolygon*>(item)->GetShapePolygon(i)->GetBounds(b);
    return b.right;
}

std::vector<BYTE> Bytes(const KvVectorPenStyle& style)
{
    // Eight spare bytes behind the reported size keep a slightly too long Write inside the buffer,
    // where the cursor check can report it.
    std::vector<BYTE> b(style.GetSize() + 8, 0xEE);
    BYTE* cursor = b.data();
    style.Write(&cursor);
    EXPECT_EQ(size_t(cursor - b.data()), size_t(style.GetSize()));
    b.resize(size_t(cursor - b.data()));
    return b;
}

}  // namespace

TEST(KvPenStyleItems, RecordsCarryTheirItemsInBothLayouts)
{
    KvVectorPenStyle style;
    const float pattern[2] = {2, -1};
    style.Init("Stars", 8, pattern, 2, 0.5f, 1);
    style.SetItem(ItemOf({KvTestBox(-3, -4, 3, 4), KvTestBox(0, 0, 1, 1)}));
    style.SetCapShapeItem(ItemOf({KvTestBox(-1, -1, 1, 1)}));
    style.SetCapFlags(KV_PEN_CAP_START);
    for (bool word : {false, true}) {
        style.SetWordLayout(word);
        const std::vector<BYTE> bytes = Bytes(style);
        KvVectorPenStyle back;
        // The layout is set before reading, as it is a setting of the style that reads.
        back.SetWordLayout(word);
        // The standard layout is read from behind its first five bytes, the word layout from its
        // very first byte.
        const BYTE* cursor = bytes.data() + (word ? 0 : 5);
        ASSERT_TRUE(back.Read(&cursor, bytes.data() + bytes.size())) << word;
        EXPECT_EQ(cursor, bytes.data() + bytes.size()) << word;
        EXPECT_EQ(ShapeCount(back.GetItem()), 2) << word;
        EXPECT_EQ(back.GetPattern(), style.GetPattern());
        EXPECT_EQ(Bytes(back), bytes) << word;  // byte for byte
        // The word layout has no cap data: the standard one keeps it.
        EXPECT_EQ(ShapeCount(back.GetCapShapeItem()), word ? -1 : 1);
    }

    // A style whose flags do not stamp records no item.
    style.SetWordLayout(false);
    style.SetFlags(4);
    style.SetCapFlags(0);
    // The pattern's two floats account for the 8. No bytes are left for an item, although the
    // style was given one above.
    EXPECT_EQ(style.GetSize(), 34u + 8u + 12u);
}

TEST(KvPenStyleItems, CopiesOwnTheirItemsAndItemsNeverCompareEqual)
{
    KvVectorPenStyle a;
    const float pattern[2] = {3, -3};
    a.Init("A", 1, pattern, 2, 0, 0);
    KvVectorPenStyle b;
    b.CopySettings(a);
    // b starts without a pattern, and copying a style with flags 1 leaves it so; with flags 4 the
    // same pattern is copied.
    EXPECT_TRUE(b.GetPattern().empty());  // a solid style's pattern is not its own
    a.SetFlags(4);
    b.CopySettings(a);
    EXPECT_EQ(b.GetPattern(), a.GetPattern());
    b.SetName("B");
    // The names differ, "A" and "B", so the name takes no part in the comparison.
    EXPECT_TRUE(a.IsEqual(b));

    a.SetFlags(8);
    a.SetItem(ItemOf({KvTestBox(0, 0, 1, 1)}));
    std::shared_ptr<KvVectorPenStyle> c = a.Clone();
    ASSERT_NE(c->GetItem(), nullptr);
    EXPECT_NE(c->GetItem(), a.GetItem());
    EXPECT_FALSE(a.IsEqual(*c));
    // Not even a style with an item equals itself, so IsEqual cannot be used to find such a style
    // again.
    EXPECT_FALSE(a.IsEqual(a));
}

TEST(KvPenStyleItems, CapShapesTakenFromOtherStyles)
{
    KvVectorPenStyle source;
    // The start shape is at index 0 and the end shape at index 1; their right edges, 1 and 2, tell
    // them apart.
    source.SetCapShapeItem(ItemOf({KvTestBox(0, 0, 1, 1), KvTestBox(0, 0, 2, 2)}));
    source.SetCapFlags(KV_PEN_CAP_START | KV_PEN_CAP_END);
    KvVectorPenStyle none;

    // An end shape behind a start shape goes to index 1.
    KvVectorPenStyle s;
    s.SetStartCapFrom(&source);
    s.SetEndCapFrom(&source);
    EXPECT_EQ(s.GetCapFlags(), 3);
    EXPECT_EQ(ShapeCount(s.GetCapShapeItem()), 2);
    EXPECT_FLOAT_EQ(ShapeRight(s.GetCapShapeItem(), 1), 2.0f);

    // Taking no start shape leaves the end shape alone, at index 0.
    s.SetStartCapFrom(&none);
    EXPECT_EQ(s.GetCapFlags(), 2);
    ASSERT_EQ(ShapeCount(s.GetCapShapeItem()), 1);
    EXPECT_FLOAT_EQ(ShapeRight(s.GetCapShapeItem(), 0), 2.0f);
    // Null counts as a style without a start cap. With the start flag already clear, index 0 now
    // belongs to the end shape and must not be removed.
    s.SetStartCapFrom(nullptr);
    EXPECT_EQ(s.GetCapFlags(), 2);
    s.SetEndCapFrom(&none);
    EXPECT_EQ(s.GetCapFlags(), 0);
    // When the last cap shape goes, the item goes with it; no empty item stays behind.
    EXPECT_EQ(s.GetCapShapeItem(), nullptr);

    // The angle of the path at a point by the three modes; none without cap flags.
    const float x[3] = {0, 1, 1}, y[3] = {0, 0, 1};
    // The path runs along +x and then +y. Mode 1 looks from point 0 to the next one, pi/2; mode 2
    // looks from the previous point to point 2, 0; mode 3 at the corner gives pi/4, halfway
    // between.
    EXPECT_FLOAT_EQ(source.GetCapAngle(x, y, 0, 3, 1), 1.5707964f);
    EXPECT_FLOAT_EQ(source.GetCapAngle(x, y, 2, 3, 2), 0.0f);
    EXPECT_NEAR(source.GetCapAngle(x, y, 1, 3, 3), 0.7853982f, 1e-6);
    EXPECT_EQ(none.GetCapAngle(x, y, 0, 3, 1), 0.0f);
}

TEST(KvPenStyleFiles, SaveAndLoadTheStylesOwnFile)
{
    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kvvps-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    KvVectorPenStyle dash;
    dash.SetName("Dash");
    dash.SetFlags(4);
    dash.SetDash(5.0f, 0.0f, 0);
    // An older, longer file of that name is replaced whole.
    std::ofstream(folder + "/Dash.vps") << std::string(64, 'x');
    ASSERT_TRUE(dash.SaveToFile(folder.c_str()));
    std::ifstream in(folder + "/Dash.vps", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 28 bytes and not 64: the old content was cut off, not just overwritten at the front.
    ASSERT_EQ(bytes.size(), 28u);

    KvVectorPenStyle back;
    // The scale is set before loading and expected unchanged afterwards, as loading a file does
    // not touch it.
    back.SetPenScale(3.0f);
    ASSERT_TRUE(back.LoadFromFile((folder + "/Dash.vps").c_str()));
    EXPECT_EQ(back.GetName(), "Dash");
    EXPECT_EQ(back.GetFlags(), 4);
    // The gap was given as 0 and comes back as -5: a dash without a gap length uses the dash's own
    // length for it.
    EXPECT_EQ(back.GetPattern(), (std::vector<float>{5.0f, -5.0f}));
    EXPECT_EQ(back.GetPenScale(), 3.0f);

    // Real answers: a missing file, a cut file, and a name that would leave the folder.
    EXPECT_FALSE(back.LoadFromFile((folder + "/Missing.vps").c_str()));
    // 20 of the 28 bytes.
    std::ofstream(folder + "/Cut.vps", std::ios::binary).write(bytes.data(), 20);
    EXPECT_FALSE(back.LoadFromFile((folder + "/Cut.vps").c_str()));
    for (const char* name : {"../Escape", "a/b", "..", ""}) {
        KvVectorPenStyle bad;
        bad.SetName(name);
        EXPECT_FALSE(bad.SaveToFile(folder.c_str())) << name;
    }
    EXPECT_FALSE(dash.SaveToFile((folder + "/no/such/folder").c_str()));

    // A file of another version is accepted and changes nothing but the version.
    const DWORD two = 2;
    std::ofstream(folder + "/Two.vps", std::ios::binary).write((const char*)&two, 4);
    ASSERT_TRUE(back.LoadFromFile((folder + "/Two.vps").c_str()));
    // The name below is still the one from the first good load, kept through the failed loads as
    // well.
    EXPECT_EQ(back.GetVersion(), 2);
    EXPECT_EQ(back.GetName(), "Dash");
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(KvPenStyleFiles, ShapesFromVectorShapeFiles)
{
    char pattern[] = "/tmp/kvshape-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern, path = folder + "/tri.vsh";
    // A triangle of three points in 16.16, code 0 each.
    KvVectorDataBlock block;
    block.header.pointCount = 3;
    for (LONG xy : {0, 0, 10, 0, 5, 8}) {
        // 16.16 fixed point holds the value times 65536, so 10 becomes 655360.
        const LONG fixed = xy * 65536;
        block.points.insert(block.points.end(), (const BYTE*)&fixed, (const BYTE*)&fixed + 4);
        // A point takes 10 bytes: x and y with 4 each and a code of 2. The remainder is 8 only
        // after a y, which is when the code's two zero bytes are due.
        if (block.points.size() % 10 == 8)
            block.points.insert(block.points.end(), {0, 0});
    }
    KvInterfacePtr<KvVectorFile> file(new KvVectorFile);
    file->SetName(path.c_str());
    ASSERT_TRUE(file->Open(KV_FILE_WRITE));
    file->Write(&block, 0, nullptr);
    // Closed before the importer opens the same path for reading.
    file->Close();

    KvPolylineImporter importer;
    KvInterfacePtr<IKvPolygon> polygon;
    importer.LoadFile(polygon, path.c_str(), 0);
    ASSERT_TRUE(polygon.IsValid());
    EXPECT_EQ(polygon->GetPointCount(), 3u);

    KvVectorPenStyle style;
    style.SetFlags(8);
    style.SetItem(ItemOf({}));
    style.LoadShape(path.c_str());
    style.LoadShape((folder + "/missing.vsh").c_str());
    std::ofstream(folder + "/cut.vsh", std::ios::binary) << "\x40\0\0\0abc";
    style.LoadShape((folder + "/cut.vsh").c_str());
    // Three loads but one shape: a file that cannot be read adds nothing and leaves the shape
    // loaded before it in place.
    EXPECT_EQ(ShapeCount(style.GetItem()), 1);
    // The triangle's largest x, 10, arrives without any scaling.
    EXPECT_FLOAT_EQ(ShapeRight(style.GetItem(), 0), 10.0f);
    std::system(("rm -rf '" + folder + "'").c_str());
}
