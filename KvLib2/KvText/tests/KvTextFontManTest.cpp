// Families, the folder scan, family lookup, the idle-font cache and the class tables.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "KvTextRegistry.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontFamilyMan.h"
#include "KvText/KvTextFontMan.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"
#include "KvUtil2/KvCacheText.h"

namespace fs = std::filesystem;

namespace {

fs::path TempFolder(const char* name)
{
    auto dir = fs::temp_directory_path() / (std::string("kvfonts-") + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A font whose names are set by hand, for family matching.
KvInterfacePtr<IKvUnknown> NamedFont(IKvDrawText* draw, const char* names)
{
    KvTextFont* font = new KvTextFont(draw);
    font->ParseNames(names);
    font->SetId(font->TakeNameId());
    KvInterfacePtr<IKvUnknown> u;
    font->QueryInterface(IID_IKvUnknown, &u);
    font->Release();
    return u;
}

KvInterfacePtr<IKvTextFontFamilyMan> Family(IKvTextFontMan* man, const char* name)
{
    KvInterfacePtr<IKvUnknown> found(man->FindFamily(name));
    KvInterfacePtr<IKvTextFontFamilyMan> family;
    if (found)
        found->QueryInterface(IID_IKvTextFontFamilyMan, &family);
    return family;
}

}  // namespace

TEST(KvTextFontFamilyMan, BestMatchPrefersTheExactStyleThenTheNearestWeightOfTheSameSlant)
{
    KvDrawHolder h;
    KvInterfacePtr<IKvTextFontFamilyMan> family(KvTextFontFamilyMan::Create("Fam"));
    const char* fonts[] = {"R|Fam|Regular|0", "B|Fam|Bold|0", "I|Fam|Italic|0", "BI|Fam|Bold Italic|0"};
    SHORT ids[4];
    int i = 0;
    // The list keeps the most recent at its head, so add in reverse to walk in the order above.
    std::vector<KvInterfacePtr<IKvUnknown>> made;
    for (const char* f : fonts)
        made.push_back(NamedFont(h.text(), f));
    for (int k = 3; k >= 0; --k)
        family->SelectObject(made[k]);
    for (auto& m : made) {
        KvInterfacePtr<IKvDrawObject> o;
        m->QueryInterface(IID_IKvDrawObject, &o);
        ids[i++] = o->GetId();
    }
    struct {
        LONG request;
        int font;
        LONG written;
    } cases[] = {{7, 1, 7}, {6, 1, 7}, {0x16, 3, 0x17}, {0x15, 2, 0x14}, {9, 1, 7}, {1, 0, 4}};
    for (auto& c : cases) {
        LONG style = c.request;
        EXPECT_EQ(family->FindBestMatch(&style, false), ids[c.font]) << std::hex << c.request;
        EXPECT_EQ(style, c.written);
    }
    LONG style = 5;
    EXPECT_EQ(family->FindBestMatch(&style, true), -1);
    EXPECT_EQ(style, 0);
    // Equality: by name against families (case counts), by family name against fonts (case ignored).
    KvInterfacePtr<IKvTextFontFamilyMan> upper(KvTextFontFamilyMan::Create("FAM"));
    KvInterfacePtr<IKvUnknown> upperUnknown;
    upper->QueryInterface(IID_IKvUnknown, &upperUnknown);
    EXPECT_FALSE(family->IsEqual(upperUnknown));
    EXPECT_TRUE(family->IsEqual(NamedFont(h.text(), "x|FAM|Regular|0")));
    EXPECT_FALSE(upper->IsEqual(NamedFont(h.text(), "x|FAM|Regular|0")));  // empty family
    EXPECT_EQ(family->GetId() + 1, upper->GetId());
    // Only fonts join a family.
    KvInterfacePtr<IKvUnknown> notFont;
    h.draw->QueryInterface(IID_IKvUnknown, &notFont);
    EXPECT_EQ(dynamic_cast<KvTextFontFamilyMan*>(family.Get())->Add(notFont), -1);
}

TEST(KvTextFontMan, CreationNeedsARunningEngineAdapter)
{
    KvTextRegistry r;
    ASSERT_TRUE(r.man);
    EXPECT_EQ(KvTextFontMan::Create(0), nullptr);
    KvDraw* stopped = new KvDraw;
    EXPECT_EQ(KvTextFontMan::Create(reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDraw*>(stopped)))),
              nullptr);
    stopped->Release();
    EXPECT_FLOAT_EQ(r.man->PointsToPixels(12), 16);
    EXPECT_FLOAT_EQ(r.man->PixelsToPoints(16), 12);
    KvRect box;
    EXPECT_EQ(r.man->DrawText(0, 0, ""), 0);
    EXPECT_EQ(r.man->MeasureText("abc", box, false), 0);  // no family selected
}

TEST(KvTextFontMan, FolderScanCountsFontsSkipsDotNamesAndSurvivesLinkLoops)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KV_REQUIRE_FONT(kType1);
    KvTextRegistry r;
    auto dir = TempFolder("scan");
    fs::copy_file(kDejaVuSans, dir / "a.ttf");
    fs::copy_file(kLiberationSerif, dir / "b.TTF");
    std::ofstream(dir / "readme.txt") << "text";
    std::ofstream(dir / "broken.ttf") << "not a font";
    fs::copy_file(kDejaVuSerif, dir / ".hidden.ttf");
    fs::create_directories(dir / "sub");
    fs::copy_file(kType1, dir / "sub" / "c.pfb");
    fs::copy_file(kDejaVuSans, dir / "sub" / "again.ttf");  // same names: counted, not kept twice
    fs::create_directory_symlink(dir, dir / "sub" / "loop");
    EXPECT_EQ(r.man->AddFontFolder(dir.c_str()), 4);
    KvInterfacePtr<IKvTextFontFamilyMan> sans = Family(r.man, "dejavu sans");
    ASSERT_TRUE(sans);
    EXPECT_STREQ(sans->GetName(), "DejaVu Sans");
    EXPECT_EQ(dynamic_cast<KvDrawObjectMan*>(sans.Get())->GetCount(), 1);
    EXPECT_TRUE(Family(r.man, "Liberation Serif"));
    EXPECT_TRUE(Family(r.man, "C059"));
    // The hidden file is not read: "DejaVu Serif" is at most fontconfig's substitute for it.
    KvInterfacePtr<IKvTextFontFamilyMan> serif = Family(r.man, "DejaVu Serif");
    EXPECT_FALSE(serif && strcmp(serif->GetName(), "DejaVu Serif") == 0);
    EXPECT_EQ(r.man->AddFontFolder(nullptr), 0);
    EXPECT_EQ(r.man->AddFontFolder(""), 0);
    EXPECT_EQ(r.man->AddFontFolder((dir / "missing").c_str()), 0);
    EXPECT_EQ(r.man->AddFontFolder((dir / "a.ttf").c_str()), 0);
    fs::remove_all(dir);
}

// A scanned font joins the family of its name whatever case the list spells it in: one already
// in the list before the scan, one an earlier scan filed, one filed earlier in the same scan.
TEST(KvTextFontMan, ScannedFontsJoinTheirFamilyWhateverItsCase)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KV_REQUIRE_FONT(kLiberationSans);
    KvTextRegistry r;
    auto* man = dynamic_cast<KvTextFontMan*>(r.man.Get());
    ASSERT_TRUE(man);
    man->Add(NamedFont(r.draw, "Dejavu Sans Oblique|dejavu SANS|Oblique|0"));
    auto dir = TempFolder("families");
    fs::copy_file(kDejaVuSans, dir / "a.ttf");
    fs::copy_file(kDejaVuSerif, dir / "b.ttf");
    fs::copy_file(kDejaVuSerif, dir / "c.ttf");  // the same font again: one font of one family
    EXPECT_EQ(r.man->AddFontFolder(dir.c_str()), 3);
    auto sans = Family(r.man, "DejaVu Sans");
    ASSERT_TRUE(sans);
    EXPECT_STREQ(sans->GetName(), "dejavu SANS");
    EXPECT_EQ(dynamic_cast<KvDrawObjectMan*>(sans.Get())->GetCount(), 2);
    auto serif = Family(r.man, "dejavu serif");
    ASSERT_TRUE(serif);
    EXPECT_EQ(dynamic_cast<KvDrawObjectMan*>(serif.Get())->GetCount(), 1);

    auto again = TempFolder("families-again");
    fs::copy_file(kLiberationSans, again / "d.ttf");
    fs::copy_file(kDejaVuSerif, again / "e.ttf");
    EXPECT_EQ(r.man->AddFontFolder(again.c_str()), 2);
    EXPECT_EQ(Family(r.man, "DEJAVU SERIF").Get(), serif.Get());
    EXPECT_TRUE(Family(r.man, "Liberation Sans"));
    EXPECT_EQ(man->GetCount(), 3);
    fs::remove_all(dir);
    fs::remove_all(again);
}

// The URW fonts come as Type 1 and as OpenType files of the same families and styles: each
// family is listed once under its family name, and each style once, from the OpenType file
// wherever the family has one (the Type 1 file read first or last alike).
TEST(KvTextFontMan, Type1FontsJoinTheirFamilyAndAStyleIsHeldOnceFromItsOpenTypeFile)
{
    const std::string type1 = "/usr/share/fonts/X11/Type1/", open = "/usr/share/fonts/opentype/urw-base35/";
    for (const char* f : {"NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic"})
        KV_REQUIRE_FONT(type1 + f + ".pfb");
    KV_REQUIRE_FONT(open + "NimbusRoman-Regular.otf");
    KV_REQUIRE_FONT(open + "NimbusRoman-Bold.otf");
    for (bool type1First : {true, false}) {
        SCOPED_TRACE(type1First ? "Type 1 first" : "OpenType first");
        KvTextRegistry r;
        auto dir = TempFolder("type1-families");
        fs::create_directories(dir / "a");
        fs::create_directories(dir / "b");
        const fs::path t1 = dir / (type1First ? "a" : "b"), otf = dir / (type1First ? "b" : "a");
        for (const char* f : {"NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic"})
            fs::copy_file(type1 + f + ".pfb", t1 / (std::string(f) + ".pfb"));
        for (const char* f : {"NimbusRoman-Regular", "NimbusRoman-Bold"})
            fs::copy_file(open + f + ".otf", otf / (std::string(f) + ".otf"));
        r.man->AddFontFolder(dir.c_str());
        for (const char* name : {"Nimbus Roman Regular", "Nimbus Roman Bold", "Nimbus Roman Italic"})
            EXPECT_FALSE(Family(r.man, name)) << name;
        KvInterfacePtr<IKvTextFontFamilyMan> family = Family(r.man, "Nimbus Roman");
        ASSERT_TRUE(family);
        std::map<std::string, SHORT> formats;  // style name: format of the file it is read of
        KvPosition pos = nullptr;
        for (KvInterfacePtr<IKvUnknown> item(family->GetFirst(pos)); item;
             item = KvInterfacePtr<IKvUnknown>(family->GetNext(pos))) {
            KvInterfacePtr<IKvTextFont> font;
            ASSERT_TRUE(item->QueryInterface(IID_IKvTextFont, &font));
            EXPECT_TRUE(formats.emplace(font->GetStyleName(), font->GetFormat()).second) << font->GetStyleName();
        }
        const std::map<std::string, SHORT> expected{{"Regular", 3}, {"Bold", 3}, {"Italic", 2}};
        EXPECT_EQ(formats, expected);
        LONG style = 7;
        const SHORT bold = family->FindBestMatch(&style, true);
        KvInterfacePtr<IKvUnknown> object(family->GetById(bold));
        KvInterfacePtr<IKvTextFont> font;
        ASSERT_TRUE(object && object->QueryInterface(IID_IKvTextFont, &font));
        EXPECT_EQ(font->GetFormat(), 3);
        fs::remove_all(dir);
    }
}

// The scan takes an entry's kind from the folder listing where it can; links are looked at.
TEST(KvTextFontMan, FolderScanFollowsLinksToFontsAndFolders)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvTextRegistry r;
    auto dir = TempFolder("links");
    auto elsewhere = TempFolder("links-target");
    fs::copy_file(kLiberationSerif, elsewhere / "serif.ttf");
    fs::create_symlink(kDejaVuSans, dir / "sans.ttf");
    fs::create_directory_symlink(elsewhere, dir / "more");
    fs::create_symlink(dir / "missing.ttf", dir / "dangling.ttf");
    // A named pipe, and a link to it, of a font's name are no fonts; the alarm ends a scan that
    // waits on one for a writer.
    ASSERT_EQ(mkfifo((dir / "pipe.ttf").c_str(), 0644), 0);
    fs::create_symlink(dir / "pipe.ttf", dir / "piped.otf");
    alarm(60);
    EXPECT_EQ(r.man->AddFontFolder(dir.c_str()), 2);
    alarm(0);
    EXPECT_TRUE(Family(r.man, "DejaVu Sans"));
    EXPECT_TRUE(Family(r.man, "Liberation Serif"));
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
}

TEST(KvTextFontMan, SystemFoldersListFamiliesAndTheAskedForNamesResolve)
{
    KV_REQUIRE_FONT(kLiberationSans);
    KV_REQUIRE_FONT(kLiberationSerif);
    KvTextRegistry r;
    EXPECT_GT(r.man->AddSystemFontFolder(), 10);
    KvInterfacePtr<IKvTextFontFamilyMan> sans = Family(r.man, "DejaVu Sans");
    ASSERT_TRUE(sans);
    LONG bold = 7;
    SHORT id = sans->FindBestMatch(&bold, true);
    EXPECT_GE(id, 0);
    KvInterfacePtr<IKvUnknown> boldFont(sans->GetById(id));
    KvInterfacePtr<IKvTextFont> font;
    ASSERT_TRUE(boldFont && boldFont->QueryInterface(IID_IKvTextFont, &font));
    EXPECT_STREQ(font->GetStyleName(), "Bold");
    // The names the system asks for, through fontconfig's substitutions.
    KvInterfacePtr<IKvTextFontFamilyMan> arial = Family(r.man, "Arial");
    ASSERT_TRUE(arial);
    EXPECT_STREQ(arial->GetName(), "Liberation Sans");
    KvInterfacePtr<IKvTextFontFamilyMan> times = Family(r.man, "Times New Roman");
    ASSERT_TRUE(times);
    EXPECT_STREQ(times->GetName(), "Liberation Serif");
    EXPECT_FALSE(Family(r.man, "No Such Family Anywhere"));
}

TEST(KvTextFontMan, UsersLoadThroughTheCacheWhichKeepsFortyNineIdleFonts)
{
    KvTextRegistry r;
    KvTextFontMan* man = r.manager();
    ASSERT_TRUE(man);
    man->AddSystemFontFolder();
    std::vector<KvInterfacePtr<IKvTextFont>> fonts;
    KvPosition fp;
    for (KvInterfacePtr<IKvUnknown> f(man->GetFirst(fp)); f; f = KvInterfacePtr<IKvUnknown>(man->GetNext(fp))) {
        KvInterfacePtr<IKvDrawObjectMan> family;
        f->QueryInterface(IID_IKvDrawObjectMan, &family);
        KvPosition p;
        for (KvInterfacePtr<IKvUnknown> u(family->GetFirst(p)); u; u = KvInterfacePtr<IKvUnknown>(family->GetNext(p))) {
            KvInterfacePtr<IKvTextFont> font;
            u->QueryInterface(IID_IKvTextFont, &font);
            fonts.push_back(font);
        }
    }
    if (fonts.size() < 60)
        GTEST_SKIP() << "fewer than 60 fonts installed";
    fonts.resize(60);
    // Two users load once and release once; a third release does nothing.
    fonts[0]->AddUser();
    fonts[0]->AddUser();
    EXPECT_TRUE(fonts[0]->IsLoaded());
    EXPECT_EQ(man->GetLoadedCount(), 1);
    fonts[0]->RemoveUser();
    EXPECT_EQ(man->GetIdleCount(), 0);
    fonts[0]->RemoveUser();
    fonts[0]->RemoveUser();
    EXPECT_EQ(man->GetIdleCount(), 1);
    // A user again takes it out of the idle list without reloading.
    fonts[0]->AddUser();
    EXPECT_EQ(man->GetIdleCount(), 0);
    EXPECT_EQ(man->GetLoadedCount(), 1);
    fonts[0]->RemoveUser();
    for (size_t i = 1; i < fonts.size(); ++i) {
        fonts[i]->AddUser();
        fonts[i]->RemoveUser();
    }
    EXPECT_EQ(man->GetIdleCount(), 49);
    EXPECT_EQ(man->GetLoadedCount(), 49);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_FALSE(fonts[i]->IsLoaded()) << i;
    for (size_t i = 11; i < 60; ++i)
        EXPECT_TRUE(fonts[i]->IsLoaded()) << i;
}

TEST(KvTextFontMan, ARefusedFontEvictsNoIdleFont)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvTextRegistry r;
    KvTextFontMan* man = r.manager();
    auto dir = TempFolder("evict");
    fs::copy_file(kDejaVuSans, dir / "a.ttf");
    fs::copy_file(kDejaVuSerif, dir / "b.ttf");
    ASSERT_EQ(man->AddFontFolder(dir.c_str()), 2);
    KvInterfacePtr<IKvTextFontFamilyMan> serif = Family(man, "DejaVu Serif"), sans = Family(man, "DejaVu Sans");
    KvInterfacePtr<IKvUnknown> su(serif->GetSelected()), au(sans->GetSelected());
    KvInterfacePtr<IKvTextFont> idle, refused;
    su->QueryInterface(IID_IKvTextFont, &idle);
    au->QueryInterface(IID_IKvTextFont, &refused);
    idle->AddUser();
    idle->RemoveUser();
    ASSERT_EQ(man->GetIdleCount(), 1);
    fs::remove(dir / "a.ttf");
    refused->AddUser();
    EXPECT_FALSE(refused->IsLoaded());
    EXPECT_EQ(refused->GetSpaceAdvance(nullptr), 0);
    EXPECT_EQ(man->GetIdleCount(), 1);
    EXPECT_TRUE(idle->IsLoaded());
    refused->RemoveUser();
    EXPECT_EQ(man->GetLoadedCount(), 1);
    fs::remove_all(dir);
}

TEST(KvTextLibraries, ClassTablesAnswerTheirClasses)
{
    KvTextRegistry r;
    IKvLibraryEntryPoint* a = GetTextLibraryEntryPoint();
    IKvLibraryEntryPoint* b = GetTextLibraryEntryPoint();
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    KvInterfacePtr<IKvTextFontMan> none;
    EXPECT_FALSE(r.app.CreateInstance(CLSID_KvTextFontMan, IID_IKvTextFontMan, &none, 0));
    KvInterfacePtr<IKvReferencedData> d1, d2;
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvReferencedData, IID_IKvReferencedData, &d1));
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvReferencedData, IID_IKvReferencedData, &d2));
    EXPECT_NE(d1.Get(), d2.Get());
    // The shared KvDraw: the same object for plain requests, a new one when asked for fresh.
    KvInterfacePtr<IKvDraw> s1, s2, fresh;
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvDraw, IID_IKvDraw, &s1, 0));
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvDraw, IID_IKvDraw, &s2, 0));
    EXPECT_EQ(s1.Get(), s2.Get());
    BYTE one = 1;
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvDraw, IID_IKvDraw, &fresh, reinterpret_cast<LONG_PTR>(&one)));
    EXPECT_NE(fresh.Get(), s1.Get());
    s1->DestroyEngine();
    KvInterfacePtr<IKvDraw> s3;
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvDraw, IID_IKvDraw, &s3, 0));
    EXPECT_NE(s3.Get(), s1.Get());
    s3->DestroyEngine();
    KvInterfacePtr<IKvUnknown> renderer;
    EXPECT_TRUE(r.app.CreateInstance(CLSID_KvPolygonRenderer, IID_IKvUnknown, &renderer));
}

TEST(KvTextFontMan, TheScanLeavesANameCacheThatTheNextStartReadsAndRenews)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    auto dir = TempFolder("names");
    const std::string cache = (dir / "cache" / "font-names").string();
    fs::create_directories(dir / "fonts");
    fs::copy_file(kDejaVuSans, dir / "fonts" / "a.ttf");
    fs::copy_file(kLiberationSerif, dir / "fonts" / "b.ttf");
    setenv("KV_FONT_NAME_CACHE", cache.c_str(), 1);
    {
        KvTextRegistry r;
        EXPECT_EQ(r.man->AddFontFolder((dir / "fonts").c_str()), 2);
    }
    EXPECT_TRUE(fs::exists(cache));
    {
        KvTextRegistry r;
        char buffer[512];
        const SHORT ttf = 3;
        ASSERT_EQ(r.draw->ReadFontFileName(ttf, (dir / "fonts" / "a.ttf").c_str(), buffer), 0);
        EXPECT_STREQ(buffer, "DejaVu Sans|DejaVu Sans|Book|0");
        EXPECT_EQ(r.draw->GetEngine()->GetNameCacheSize(), 2u);  // both came from the file
        // A file that changed is read again.
        fs::remove(dir / "fonts" / "b.ttf");
        fs::copy_file(kDejaVuSerif, dir / "fonts" / "b.ttf");
        EXPECT_EQ(r.man->AddFontFolder((dir / "fonts").c_str()), 2);
        KvInterfacePtr<IKvTextFontFamilyMan> serif = Family(r.man, "DejaVu Serif");
        ASSERT_TRUE(serif);
        EXPECT_STREQ(serif->GetName(), "DejaVu Serif");
        EXPECT_EQ(r.manager()->GetCount(), 2);  // DejaVu Sans and DejaVu Serif, no Liberation
    }
    // A file that went away leaves the cache when it is next written.
    fs::remove(dir / "fonts" / "a.ttf");
    fs::copy_file(kLiberationSerif, dir / "fonts" / "c.ttf");
    {
        KvTextRegistry r;
        EXPECT_EQ(r.man->AddFontFolder((dir / "fonts").c_str()), 2);
    }
    {
        std::ifstream in(cache, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 3) << "the header, b.ttf and c.ttf";
    }
    setenv("KV_FONT_NAME_CACHE", "", 1);
    fs::remove_all(dir);
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A restore or `cp` with `touch -r` gives a font other bytes of the same size and time: the
// cache must read it again. A cache file of the format that knew files by size and time alone is
// read again from the files too, and written anew.
TEST(KvTextFontMan, AFontReplacedWithItsSizeAndTimeKeptIsReadAgain)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KV_REQUIRE_FONT(kDejaVuSerif);
    auto dir = TempFolder("replaced");
    const std::string cache = (dir / "font-names").string();
    const fs::path font = dir / "fonts" / "a.ttf";
    fs::create_directories(font.parent_path());
    // Both fonts padded to one size: the bytes after the tables are no part of either.
    std::string sans = FileBytes(kDejaVuSans), serif = FileBytes(kDejaVuSerif);
    const size_t size = std::max(sans.size(), serif.size());
    sans.resize(size, '\0');
    serif.resize(size, '\0');
    std::ofstream(font, std::ios::binary) << sans;
    setenv("KV_FONT_NAME_CACHE", cache.c_str(), 1);
    auto familyAfterScan = [&] {
        KvTextRegistry r;
        EXPECT_EQ(r.man->AddFontFolder(font.parent_path().c_str()), 1);
        return Family(r.man, "DejaVu Sans")    ? std::string("DejaVu Sans")
               : Family(r.man, "DejaVu Serif") ? std::string("DejaVu Serif")
                                               : std::string();
    };
    ASSERT_EQ(familyAfterScan(), "DejaVu Sans");
    const std::string cachedSans = FileBytes(cache);

    struct stat before;
    ASSERT_EQ(stat(font.c_str(), &before), 0);
    usleep(20000);  // the change time moves on at the clock's tick
    std::ofstream(font, std::ios::binary | std::ios::trunc) << serif;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, font.c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(stat(font.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(familyAfterScan(), "DejaVu Serif");

    // The same cache as the older format wrote it: no inode and change time after the time.
    std::string old = "lumvero font-names 2\n";
    for (size_t at = cachedSans.find('\n') + 1, end; (end = cachedSans.find('\n', at)) != std::string::npos;
         at = end + 1) {
        std::vector<std::string> fields;
        for (size_t f = at, tab; f <= end; f = tab + 1) {
            tab = std::min(cachedSans.find('\t', f), end);
            fields.push_back(cachedSans.substr(f, tab - f));
        }
        ASSERT_GE(fields.size(), 8u);
        fields.erase(fields.begin() + 3, fields.begin() + 5);
        for (size_t i = 0; i < fields.size(); ++i)
            old += (i ? "\t" : "") + fields[i];
        old += "\n";
    }
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << old;
    EXPECT_EQ(familyAfterScan(), "DejaVu Serif");
    const std::string renewed = FileBytes(cache);
    EXPECT_EQ(renewed.substr(0, renewed.find('\n')), "lumvero font-names 5");
    EXPECT_EQ(std::count(renewed.begin(), renewed.end(), '\n'), 2);  // the header and the one font
    setenv("KV_FONT_NAME_CACHE", "", 1);
    fs::remove_all(dir);
}

// A name cache cut short within its last line, where that line's fields still read whole (a
// name record cut after a letter), takes nothing of that line: the font is read again, and the
// cache written whole.
TEST(KvTextFontMan, ANameCacheCutShortWithinItsLastLineReadsThatFontAgain)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    auto dir = TempFolder("cutcache");
    const std::string cache = (dir / "font-names").string();
    const fs::path font = dir / "fonts" / "a.ttf";
    fs::create_directories(font.parent_path());
    fs::copy_file(kDejaVuSans, font);
    setenv("KV_FONT_NAME_CACHE", cache.c_str(), 1);
    const auto fullName = [&] {
        KvTextRegistry r;
        EXPECT_EQ(r.man->AddFontFolder(font.parent_path().c_str()), 1);
        char buffer[512];
        EXPECT_EQ(r.draw->GetFontFileNameString(font.c_str(), buffer, 4), 0);
        std::string name;
        for (size_t i = 0; i + 1 < sizeof buffer && buffer[i]; i += 2)
            name += buffer[i];
        return name;
    };
    ASSERT_EQ(fullName(), "DejaVu Sans");
    const std::string whole = FileBytes(cache);
    // The last field is the full name's record, "4:" and its UTF-16 units in hex: cut after "DejaVu".
    const size_t record = whole.rfind("\t4:");
    ASSERT_NE(record, std::string::npos);
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << whole.substr(0, record + 3 + 6 * 4);
    EXPECT_EQ(fullName(), "DejaVu Sans");
    EXPECT_EQ(FileBytes(cache), whole);
    setenv("KV_FONT_NAME_CACHE", "", 1);
    fs::remove_all(dir);
}

TEST(KvTextFontMan, DrawsAndMeasuresWithTheSelectedFamilysFontAndTransform)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvTextRegistry r;
    auto dir = TempFolder("current");
    fs::copy_file(kDejaVuSans, dir / "a.ttf");
    ASSERT_EQ(r.man->AddFontFolder(dir.c_str()), 1);
    KvInterfacePtr<IKvTextFontFamilyMan> family = Family(r.man, "DejaVu Sans");
    r.man->Select(family->GetId());
    KvInterfacePtr<IKvTextFont> font(r.man->GetCurrentFont());
    ASSERT_TRUE(font);
    font->AddUser();
    ASSERT_TRUE(font->IsLoaded());
    KvRect box;
    EXPECT_EQ(r.man->MeasureText("HH", box, false), 0);  // no transform selected yet
    KvInterfacePtr<IKvTextTransformMan> transforms(font->GetTransformMan());
    const float points = 24;
    const SHORT value = 0, dpi = 96;
    KvInterfacePtr<IKvTextTransform> t(transforms->CreateTransform(points, value, dpi));
    KvInterfacePtr<IKvUnknown> tu;
    t->QueryInterface(IID_IKvUnknown, &tu);
    transforms->SelectObject(tu);
    // Two H of 1540 units at 32 pixels to the em.
    EXPECT_EQ(r.man->MeasureText("HH", box, false), (LONG)(2 * 1540 * 32.0 / 2048));
    EXPECT_LT(box.top, 0);
    EXPECT_EQ(r.man->MeasureTextW(u"HH", box, false), (LONG)(2 * 1540 * 32.0 / 2048));
    EXPECT_EQ(r.man->DrawText(0, 0, "HH"), (LONG)(2 * 1540 * 32.0 / 2048));
    font->RemoveUser();
    fs::remove_all(dir);
}

// FreeType opens a TrueType file from its table directory alone, so a file cut short after it
// still gives its names: the scan checks every table lies in the file, and a font without a
// family name is no family either.
TEST(KvTextFontMan, AFileCutShortIsNoFontOfTheScan)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvTextRegistry r;
    auto dir = TempFolder("cut");
    std::ifstream in(kDejaVuSans, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t keep : {bytes.size() - 1, bytes.size() / 2, (size_t)2048})
        std::ofstream(dir / ("cut-" + std::to_string(keep) + ".ttf"), std::ios::binary) << bytes.substr(0, keep);
    EXPECT_EQ(r.man->AddFontFolder(dir.c_str()), 0);
    EXPECT_FALSE(Family(r.man, "DejaVu Sans"));
    EXPECT_FALSE(Family(r.man, ""));
    fs::copy_file(kDejaVuSans, dir / "whole.ttf");
    EXPECT_EQ(r.man->AddFontFolder(dir.c_str()), 1);
    EXPECT_TRUE(Family(r.man, "DejaVu Sans"));
    fs::remove_all(dir);
}

namespace {

// Two faces: "Kv Pair Latin" (code page 1252) and "Kv Pair Cyrillic" (1251), rectangles of two sizes.
const std::string kPairCollection = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/pair.ttc";

KvInterfacePtr<IKvTextFont> RegularOf(IKvTextFontFamilyMan* family)
{
    LONG style = 4;
    const SHORT id = family->FindBestMatch(&style, false);
    KvInterfacePtr<IKvUnknown> object(id < 0 ? nullptr : static_cast<IKvDrawObjectMan*>(family)->GetById(id));
    KvInterfacePtr<IKvTextFont> font;
    if (object)
        object->QueryInterface(IID_IKvTextFont, &font);
    return font;
}

}  // namespace

// Each face of a collection is a font of its own: the scan files each under its own family, each
// loads its own face, with that face's code page, box and glyphs, and the name cache keeps every
// face for the next start.
TEST(KvTextFontMan, EachFaceOfACollectionIsAFontOfItsOwn)
{
    auto dir = TempFolder("collection");
    const std::string cache = (dir / "font-names").string();
    const fs::path file = dir / "fonts" / "pair.ttc";
    fs::create_directories(file.parent_path());
    fs::copy_file(kPairCollection, file);
    setenv("KV_FONT_NAME_CACHE", cache.c_str(), 1);
    const struct {
        const char* family;
        LONG face;
        LONG codePage;
        SHORT xMax;
        bool cyrillic;
    } faces[] = {{"Kv Pair Latin", 0, 1252, 450, false}, {"Kv Pair Cyrillic", 1, 1251, 300, true}};
    {
        KvTextRegistry r;
        EXPECT_EQ(r.man->AddFontFolder(file.parent_path().c_str()), 2);
        EXPECT_EQ(r.manager()->GetCount(), 2);
        for (const auto& f : faces) {
            SCOPED_TRACE(f.family);
            KvInterfacePtr<IKvTextFontFamilyMan> family = Family(r.man, f.family);
            ASSERT_TRUE(family);
            EXPECT_STREQ(family->GetName(), f.family);
            KvInterfacePtr<IKvTextFont> font = RegularOf(family);
            ASSERT_TRUE(font);
            EXPECT_EQ(font->GetFaceIndex(), f.face);
            EXPECT_EQ(fs::path(font->GetFileName()), file);
            font->AddUser();
            ASSERT_TRUE(font->IsLoaded());
            EXPECT_STREQ(font->GetFamilyName(), f.family);
            EXPECT_EQ(font->GetCodePage(0), f.codePage);
            EXPECT_EQ(font->GetXMax(), f.xMax);
            EXPECT_TRUE(font->HasGlyph('A'));
            EXPECT_EQ(font->HasGlyph((SHORT)0x416), f.cyrillic);  // Ж
            font->RemoveUser();
        }
    }
    // The next start files the faces as the cache holds them: a name changed there is the one
    // it lists.
    std::string kept = FileBytes(cache);
    auto rename = [&kept](const std::string& from, const std::string& to) {
        for (size_t at; (at = kept.find(from)) != std::string::npos;)
            kept.replace(at, from.size(), to);
    };
    auto utf16 = [](const std::string& text) {
        std::string units;
        for (char c : text)
            units += std::string(1, '\0') + c;
        return units;
    };
    rename(KvHexText("Cyrillic"), KvHexText("Cyrillix"));                // the name string
    rename(KvHexText(utf16("Cyrillic")), KvHexText(utf16("Cyrillix")));  // the name records
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << kept;
    {
        KvTextRegistry r;
        EXPECT_EQ(r.man->AddFontFolder(file.parent_path().c_str()), 2);
        EXPECT_TRUE(Family(r.man, "Kv Pair Latin"));
        KvInterfacePtr<IKvTextFontFamilyMan> family = Family(r.man, "Kv Pair Cyrillix");
        ASSERT_TRUE(family);
        EXPECT_STREQ(family->GetName(), "Kv Pair Cyrillix");
        EXPECT_EQ(RegularOf(family)->GetFaceIndex(), 1);
    }
    setenv("KV_FONT_NAME_CACHE", "", 1);
    fs::remove_all(dir);
}

namespace {

// The face a family gives: its family name, its style name (null: not looked at), its file and
// its width, which tells the fixtures' outlines apart.
struct ExpectedFace {
    const char* family;
    const char* style;
    const char* file;
    SHORT xMax;
};

// The fixtures of `first` and of `second`, each copied into a folder of its own, scanned in
// both orders: each family gives the face expected (and no other, with `oneFaceEach`),
// whichever folder is scanned first.
void ExpectFacesInEitherScanOrder(const char* name, std::initializer_list<const char*> first,
                                  std::initializer_list<const char*> second,
                                  std::initializer_list<ExpectedFace> faces, bool oneFaceEach)
{
    auto dir = TempFolder(name);
    setenv("KV_FONT_NAME_CACHE", "", 1);
    const fs::path firstFolder = dir / "first", secondFolder = dir / "second";
    fs::create_directories(firstFolder);
    fs::create_directories(secondFolder);
    const std::string fixtures = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/";
    for (const char* file : first)
        fs::copy_file(fixtures + file, firstFolder / file);
    for (const char* file : second)
        fs::copy_file(fixtures + file, secondFolder / file);
    for (bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "the second folder scanned first" : "the second folder scanned last");
        KvTextRegistry r;
        for (const fs::path& folder : secondFirst ? std::vector<fs::path>{secondFolder, firstFolder}
                                                  : std::vector<fs::path>{firstFolder, secondFolder})
            r.man->AddFontFolder(folder.c_str());
        for (const ExpectedFace& f : faces) {
            SCOPED_TRACE(f.family);
            KvInterfacePtr<IKvTextFontFamilyMan> family = Family(r.man, f.family);
            ASSERT_TRUE(family);
            if (oneFaceEach) {
                EXPECT_EQ(dynamic_cast<KvDrawObjectMan*>(family.Get())->GetCount(), 1);
            }
            KvInterfacePtr<IKvTextFont> font = RegularOf(family);
            ASSERT_TRUE(font);
            EXPECT_EQ(fs::path(font->GetFileName()).filename(), f.file);
            if (f.style) {
                EXPECT_STREQ(font->GetStyleName(), f.style);
            }
            font->AddUser();
            ASSERT_TRUE(font->IsLoaded());
            EXPECT_STREQ(font->GetFamilyName(), f.family);
            EXPECT_EQ(font->GetXMax(), f.xMax);
            font->RemoveUser();
        }
    }
    fs::remove_all(dir);
}

}  // namespace

// Faces whose name tables give them another's family and style (B612 Mono's faces each say
// "B612" in "Regular"): the face whose full name is the family and style keeps them, whichever
// is scanned first, and each other face is a family of its own under its full name.
TEST(KvTextFontMan, FacesThatClaimAnothersNamesAreEachFamiliesOfTheirOwn)
{
    ExpectFacesInEitherScanOrder("twins", {"twin-mono-regular.ttf", "twin-mono-bold.ttf"}, {"twin-regular.ttf"},
                                 {{"Kv Twin", nullptr, "twin-regular.ttf", 450},
                                  {"Kv Twin Mono Regular", nullptr, "twin-mono-regular.ttf", 300},
                                  {"Kv Twin Mono Bold", nullptr, "twin-mono-bold.ttf", 500}},
                                 false);
}

// Of two faces of one style word, the one whose style name reads as it ("Regular") keeps the
// family from one whose style name reads as no style word (Averia GWF's "Gruesa"), whichever is
// scanned first: that one is a family of its own under its full name.
TEST(KvTextFontMan, AFaceWhoseStyleNameReadsAsItsStyleKeepsTheFamily)
{
    ExpectFacesInEitherScanOrder("grain", {"grain-coarse.ttf"}, {"grain-regular.ttf"},
                                 {{"Kv Grain", "Regular", "grain-regular.ttf", 450},
                                  {"Kv Grain Coarse", "Coarse", "grain-coarse.ttf", 300}},
                                 true);
}

// Two faces of one family that only a style name no style word reads tells apart (optical
// sizes, initials) would share the family's one regular face: the face scanned later is a family
// of its own under its full name, which it keeps when it loads.
TEST(KvTextFontMan, AFaceTheFamilyWouldHideIsAFamilyOfItsOwn)
{
    auto dir = TempFolder("optical");
    setenv("KV_FONT_NAME_CACHE", (dir / "font-names").c_str(), 1);
    const fs::path fonts = dir / "fonts";
    fs::create_directories(fonts);
    for (const char* name : {"optical-body.ttf", "optical-initials.ttf"})
        fs::copy_file(std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/" + name, fonts / name);
    KvTextRegistry r;
    EXPECT_EQ(r.man->AddFontFolder(fonts.c_str()), 2);
    const struct {
        const char* family;
        const char* style;
        const char* file;
        SHORT xMax;
        bool lowerCase;
    } faces[] = {{"Kv Optical", "Body12", "optical-body.ttf", 450, true},
                 {"Kv Optical Initials 45 mm", "Initials45mm", "optical-initials.ttf", 300, false}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.family);
        KvInterfacePtr<IKvTextFontFamilyMan> family = Family(r.man, f.family);
        ASSERT_TRUE(family);
        KvInterfacePtr<IKvTextFont> font = RegularOf(family);
        ASSERT_TRUE(font);
        EXPECT_EQ(fs::path(font->GetFileName()).filename(), f.file);
        EXPECT_STREQ(font->GetStyleName(), f.style);
        font->AddUser();
        ASSERT_TRUE(font->IsLoaded());
        EXPECT_STREQ(font->GetFamilyName(), f.family);
        EXPECT_EQ(font->GetXMax(), f.xMax);
        EXPECT_TRUE(font->HasGlyph('A'));
        EXPECT_EQ(font->HasGlyph('a'), f.lowerCase);
        font->RemoveUser();
    }
    setenv("KV_FONT_NAME_CACHE", "", 1);
    fs::remove_all(dir);
}
