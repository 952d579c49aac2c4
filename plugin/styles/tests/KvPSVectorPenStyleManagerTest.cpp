// The pen style library read from a profile and shape archives written into a scratch plug-in
// folder: the built-in style, file order and the Version stop, pattern keys, shape items and
// the sections that lose their item or their place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "KvVector/KvPolylineBlockWriter.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"

namespace {

// A triangle pointing up the y axis, (0, 2) at its tip.
KvInterfacePtr<IKvPolygon> Triangle()
{
    KvInterfacePtr<IKvPolygon> p(static_cast<IKvPolygon*>(new KvPolygon));
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, 3, false, false);
    const float px[3] = {-1, 1, 0}, py[3] = {0, 0, 2};
    for (int i = 0; i < 3; ++i)
        x[i] = px[i], y[i] = py[i], t[i] = i ? KV_PT_LINETO : KV_PT_MOVETO_CLOSED;
    return p;
}

class KvPSPenStyleLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvstyles-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = std::string(pattern) + "/";
        std::system(("mkdir -p '" + m_folder + "Styles/Shapes'").c_str());
        WriteShape("Tri.qzv", Triangle());
    }
    void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

    void WriteProfile(const std::string& text)
    {
        std::ofstream(m_folder + "Styles/Pens.ini") << text;
    }

    // A good first style, then a comment that brings the file to `bytes`.
    void WriteLongProfile(long long bytes)
    {
        const std::string style = "[Arrow01]\nVersion=1\nStyle=1\n";
        WriteProfile(style + ";" + std::string((size_t)bytes - style.size() - 2, ' ') + "\n");
    }

    void WriteShape(const std::string& name, const KvInterfacePtr<IKvPolygon>& shape)
    {
        ASSERT_TRUE(KvSavePolylineArchive(m_folder + "Styles/Shapes/" + name, KvShapeBlock(shape)));
    }

    KvPSVectorPenStyleManager& Load()
    {
        m_library.Load(m_folder);
        return m_library;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (LONG i = 0; i < m_library.GetCount(); ++i)
            names.push_back(m_library.GetName(i));
        return names;
    }

    static KvVectorPenItemPolygon* Shapes(const std::shared_ptr<KvVectorPenStyle>& style)
    {
        return style ? dynamic_cast<KvVectorPenItemPolygon*>(style->GetItem()) : nullptr;
    }

    std::string m_folder;
    KvPSVectorPenStyleManager m_library;
};

}  // namespace

TEST_F(KvPSPenStyleLibraryTest, WithoutAProfileOnlyTheBuiltInSolidStyle)
{
    KvPSVectorPenStyleManager& lib = Load();
    ASSERT_EQ(lib.GetCount(), 1);
    const auto solid = lib.GetStyle(0);
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->GetFlags(), 1);
    EXPECT_EQ(solid->GetName(), "Solid");
    EXPECT_EQ(lib.FindStyle("default"), solid);
    EXPECT_EQ(lib.FindStyle("Solid"), nullptr);
    EXPECT_EQ(lib.GetStyle(1), nullptr);
    EXPECT_EQ(lib.GetStyle(-1), nullptr);
    EXPECT_EQ(lib.FindStyle(nullptr), nullptr);
}

TEST_F(KvPSPenStyleLibraryTest, SectionsInFileOrderUntilAVersionOtherThanOne)
{
    WriteProfile("[Arrow01]\nVersion=1\nStyle=1\n[Q]\nVersion=2\n[R]\nVersion=1\n");
    KvPSVectorPenStyleManager& lib = Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Arrow01"}));
    EXPECT_EQ(lib.FindStyle("arrow01"), lib.GetStyle(1));
    EXPECT_EQ(lib.GetStyle(1)->GetName(), "Arrow01");
}

// A file saved as "UTF-8 with BOM": its first section is a style like the others.
TEST_F(KvPSPenStyleLibraryTest, AByteOrderMarkBeforeTheFirstSectionKeepsItsStyle)
{
    WriteProfile("\xEF\xBB\xBF[Arrows1]\r\nVersion=1\r\nStyle=1\r\n[B]\r\nVersion=1\r\nStyle=1\r\n");
    KvPSVectorPenStyleManager& lib = Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Arrows1", "B"}));
    EXPECT_EQ(lib.FallbackNote("Arrows1", lib.FindStyle("Arrows1") != nullptr), "");
}

// The check that the file has sections asks for them in a few bytes: a first name that fills
// them and another section after it once made the list copy run past the buffer.
TEST_F(KvPSPenStyleLibraryTest, AShortFirstSectionNameAndAnotherSection)
{
    WriteProfile("[AB]\nVersion=1\nStyle=1\n[C]\nVersion=1\nStyle=1\n");
    KvPSVectorPenStyleManager& lib = Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "AB", "C"}));
    EXPECT_EQ(lib.FallbackNote("C", lib.FindStyle("C") != nullptr), "");
}

TEST_F(KvPSPenStyleLibraryTest, PatternKeysOffsetAndPenScale)
{
    WriteProfile(
        "[A]\nVersion=1\nStyle=4\nSpace0=5\nSpace1=-5\nSpace3=1\nOther=0.5\nPenScale=2\n"
        "[B]\nVersion=1\nStyle=4\nSpace0=3\nSpace1=\n");
    KvPSVectorPenStyleManager& lib = Load();
    const auto a = lib.FindStyle("A"), b = lib.FindStyle("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetPattern(), (std::vector<float>{5.0f, -5.0f}));
    EXPECT_EQ(a->GetPatternUnits(), 1);
    EXPECT_EQ(a->GetPatternOffset(), 0.5f);
    EXPECT_EQ(a->GetPenScale(), 2.0f);
    // An empty key ends the list; a section without "Other" starts again at 0.
    EXPECT_EQ(b->GetPattern(), (std::vector<float>{3.0f}));
    EXPECT_EQ(b->GetPatternOffset(), 0.0f);
    EXPECT_EQ(b->GetPenScale(), 1.0f);
}

TEST_F(KvPSPenStyleLibraryTest, ShapeItemsAndTheSectionsThatLoseThem)
{
    WriteProfile(
        "[Good]\nVersion=1\nStyle=8\nItemType=1\nShape0=Missing.qzv\nShape1=Tri.qzv\nSpace0=2\n"
        "PenStyleStartAngle=0.5\nPenStyleIncrementAngle=0.25\n"
        "[NoShape]\nVersion=1\nStyle=8\nItemType=1\n"
        "[NotABlock]\nVersion=1\nStyle=8\nItemType=1\nShape0=Junk.qzv\nShape1=Empty.qzv\n"
        "[Escape]\nVersion=1\nStyle=64\nItemType=1\nShape0=..\\Pens.ini\n"
        "[NoItem]\nVersion=1\nStyle=8\nItemType=0\nShape0=Tri.qzv\n"
        "[Dashes]\nVersion=1\nStyle=4\nItemType=1\nShape0=Tri.qzv\n"
        "[Turned]\nVersion=1\nStyle=64\nItemType=1\nShape0=Tri.qzv\nShapeAngle0=3.14159265\n");
    // A member 0 that is no POLD block, and a block whose only record is skipped (no polygon in
    // entry 0): neither gives a shape, so their section is left out.
    ASSERT_TRUE(KvSavePolylineArchive(m_folder + "Styles/Shapes/Junk.qzv", std::vector<BYTE>(80, 0x5A)));
    KvPolylineBlockWriter skipped;
    ASSERT_TRUE(skipped.AddPolygon(Triangle(), 3, -1));  // names a pen the block does not have
    ASSERT_TRUE(KvSavePolylineArchive(m_folder + "Styles/Shapes/Empty.qzv", skipped.Write()));
    KvPSVectorPenStyleManager& lib = Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Good", "NoItem", "Dashes", "Turned"}));

    KvVectorPenItemPolygon* good = Shapes(lib.FindStyle("Good"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetShapeCount(), 1);  // the missing file is passed over
    EXPECT_TRUE(good->GetRotate());
    EXPECT_EQ(good->GetStartAngle(), 0.5f);
    EXPECT_EQ(good->GetAngleIncrement(), 0.25f);
    KvFloatRect b;
    good->GetShapePolygon(0)->GetBounds(b);
    EXPECT_FLOAT_EQ(b.top, 0.0f);  // shapes keep their files' coordinates
    EXPECT_FLOAT_EQ(b.bottom, 2.0f);

    EXPECT_EQ(lib.FindStyle("NoItem")->GetItem(), nullptr);
    EXPECT_EQ(lib.FindStyle("Dashes")->GetItem(), nullptr);

    KvVectorPenItemPolygon* turned = Shapes(lib.FindStyle("Turned"));
    ASSERT_NE(turned, nullptr);
    turned->GetShapePolygon(0)->GetBounds(b);
    EXPECT_NEAR(b.top, -2.0f, 1e-3);  // half a turn about the origin
    EXPECT_NEAR(b.bottom, 0.0f, 1e-3);
}

TEST_F(KvPSPenStyleLibraryTest, NumbersThatAreNoNumbersDoNotReachTheStyle)
{
    WriteProfile("[N]\nVersion=1\nStyle=128\nOther=nan\nPenScale=inf\nSpace0=1e99\n");
    const auto n = Load().FindStyle("N");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->GetPatternOffset(), 0.0f);
    EXPECT_EQ(n->GetPenScale(), 1.0f);
    EXPECT_EQ(n->GetPattern(), (std::vector<float>{0.0f}));
}

// A pen that falls back names the file to mend: Pens.ini missing, not a file or damaged, or the
// shape that did not load; a style that loaded whole has nothing to say.
TEST_F(KvPSPenStyleLibraryTest, AFallingBackPenNamesTheFileToMend)
{
    const std::string profile = m_folder + "Styles/Pens.ini";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* style;
        std::string note;
    };
    const Case cases[] = {
        {"no profile", [] {}, "Arrow01", profile + ": missing; the pen style \"Arrow01\" is drawn with a plain pen\n"},
        {"a pipe", [&] { mkfifo(profile.c_str(), 0644); }, "Arrow01",
         profile + ": is a named pipe, not a file of pen styles; the pen style \"Arrow01\" is drawn with a plain pen\n"},
        {"empty", [&] { WriteProfile(""); }, "Arrow01",
         profile + ": damaged or empty: it has no pen styles; the pen style \"Arrow01\" is drawn with a plain pen\n"},
        {"cut at a section", [&] { WriteProfile("[Good]\nVersion=1\nStyle=1\n[Arro"); }, "Arrow01",
         profile + ": damaged: [Arro] is no pen style of version 1; no style from it on is read; the pen style "
                   "\"Arrow01\" is drawn with a plain pen\n"},
        {"not in the file", [&] { WriteProfile("[Good]\nVersion=1\nStyle=1\n"); }, "Arrow01",
         profile + ": has no pen style \"Arrow01\"; the pen style \"Arrow01\" is drawn with a plain pen\n"},
        {"a shape missing", [&] { WriteProfile("[Feet]\nVersion=1\nStyle=8\nItemType=1\nShape0=Gone.qzv\nShape1=Tri.qzv\n"); },
         "feet", m_folder + "Styles/Shapes/Gone.qzv: missing or damaged shape; the pen style \"feet\" is drawn without it\n"},
        {"every shape missing", [&] { WriteProfile("[Feet]\nVersion=1\nStyle=8\nItemType=1\nShape0=Gone.qzv\n"); },
         "Feet", m_folder + "Styles/Shapes/Gone.qzv: missing or damaged shape; the pen style \"Feet\" is drawn with a plain pen\n"},
        {"whole", [&] { WriteProfile("[Feet]\nVersion=1\nStyle=8\nItemType=1\nShape0=Tri.qzv\n"); }, "Feet", ""},
        {"as large as a file of styles may be", [&] { WriteLongProfile(KvPSVectorPenStyleManager::kMaxProfileBytes); },
         "Arrow01", ""},
        {"larger", [&] { WriteLongProfile(KvPSVectorPenStyleManager::kMaxProfileBytes + 1); }, "Arrow01",
         profile + ": is " + std::to_string(KvPSVectorPenStyleManager::kMaxProfileBytes + 1) +
             " bytes, more than the 4 MB a file of pen styles may have: not read; the pen style \"Arrow01\" is drawn "
             "with a plain pen\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(profile.c_str());
        c.make();
        KvPSVectorPenStyleManager lib;
        lib.Load(m_folder);
        EXPECT_EQ(lib.FallbackNote(c.style, lib.FindStyle(c.style) != nullptr), c.note);
    }
    unlink(profile.c_str());
}

// The files are read on the first question, whichever thread asks it: threads that ask at once
// all see the whole library, each folder named is read once and in the order named, and a style
// added by hand follows them.
TEST_F(KvPSPenStyleLibraryTest, ReadOnceOnTheFirstQuestionFromAnyThread)
{
    WriteProfile("[Arrow01]\nVersion=1\nStyle=1\n[Feet]\nVersion=1\nStyle=8\nItemType=1\nShape0=Tri.qzv\n");
    m_library.Load(m_folder);
    m_library.Load(m_folder + "nowhere/");
    std::vector<std::thread> askers;
    // One element each, in memory of its own: std::vector<bool> would pack the answers into
    // shared words, and the threads' writes would race.
    std::array<LONG, 8> counts{};
    std::array<bool, 8> shaped{};
    for (size_t i = 0; i < counts.size(); ++i)
        askers.emplace_back([&, i] {
            shaped[i] = i % 2 ? Shapes(m_library.FindStyle("feet")) != nullptr : m_library.GetStyle(2) != nullptr;
            counts[i] = m_library.GetCount();
        });
    for (std::thread& t : askers)
        t.join();
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i], 4) << i;
        EXPECT_TRUE(shaped[i]) << i;
    }
    m_library.AddStyle(m_library.GetStyle(1), "Mine");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Arrow01", "Feet", "Default", "Mine"}));
}
