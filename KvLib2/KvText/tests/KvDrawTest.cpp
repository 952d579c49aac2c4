// The engine adapter: no-engine answers, start-up, fonts, types, names, metrics and measuring.
#include <cmath>
#include <unistd.h>
#include <filesystem>
#include <cstring>
#include <vector>
#include <string>

#include "KvTextTestSupport.h"
#include "KvText/KvDrawStyle.h"
#include "KvText/KvFontEngine.h"

TEST(KvDraw, WithoutAnEngineEveryCallGivesItsNoEngineValue)
{
    KvDraw* draw = new KvDraw;
    const SHORT w = 10, h = 10, d = 8, zero = 0, one = 1;
    EXPECT_EQ(draw->SetOutputSize(w, h, d), -1);
    EXPECT_EQ(draw->AddStyle(zero, zero, zero, 0, 0, 0), -1);
    EXPECT_EQ(draw->AddFont(zero, kDejaVuSans.c_str(), zero), -1);
    EXPECT_EQ(draw->AddType(zero, one, one, one, one, one, one), -1);
    KvDrawGlyphMetrics* m = reinterpret_cast<KvDrawGlyphMetrics*>(1);
    EXPECT_EQ(draw->GetCharMetrics(0, 'A', &m), -2);
    KvRect box(1, 2, 3, 4);
    EXPECT_EQ(draw->MeasureText(0, 0, zero, "abc", box), 0);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 4);
    KvRect g = draw->GetGlyphBox(0, 0, 'A');
    EXPECT_EQ(g.left, 0);
    EXPECT_EQ(g.top, 0);
    EXPECT_EQ(g.right, -1);
    EXPECT_EQ(g.bottom, -1);
    EXPECT_EQ(draw->DrawTextF(0.0f, 0.0f, 0, u"a", zero), -1.0);
    const SHORT five = 5;
    EXPECT_EQ(draw->SelectType(five), -1);
    EXPECT_EQ(draw->GetCurrentType(), -1);
    char buffer[512];
    EXPECT_EQ(draw->GetFontFileNameString(kDejaVuSans.c_str(), buffer, 1), -1);
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    draw->GetGlyphOutline('A', polygon);
    EXPECT_EQ(polygon->GetContourCount(), 0u);
    // The buffer helpers need no engine.
    BYTE bytes[3] = {0x00, 0x0F, 0xFF};
    EXPECT_EQ(draw->InvertBuffer(bytes, 3), 0);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(draw->FreeBuffer(nullptr), 0);
    // Without an engine the style manager stays empty.
    draw->CreateStyleManager();
    KvInterfacePtr<IKvDrawStyleMan> man(draw->GetStyleManager());
    ASSERT_TRUE(man);
    EXPECT_EQ(man->GetSelectedId(), -1);
    draw->Release();
}

TEST(KvDraw, StartReportsSuccessOnceAndFailureWhenFreeTypeCannotStart)
{
    KvDrawHolder h;
    EXPECT_EQ(h.started, 0);
    EXPECT_TRUE(h.draw->HasEngine());
    KvFontEngine* first = h.draw->GetEngine();
    const LONG setting = 65000;
    EXPECT_EQ(h.draw->InitEngineEx(setting, nullptr), 2);
    EXPECT_EQ(h.draw->GetEngine(), first);

    KvFontEngine::FailNextStartForTesting(true);
    KvDraw* failed = new KvDraw;
    EXPECT_EQ(failed->InitEngineEx(setting, nullptr), 1);
    EXPECT_FALSE(failed->HasEngine());
    EXPECT_NE(failed->GetStartError(), 0);
    // A later start works again.
    EXPECT_EQ(failed->InitEngineEx(setting, nullptr), 0);
    failed->Release();
}

TEST(KvDraw, AddFontRefusesEmptyAndOverlongPathsBeforeTheEngine)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const SHORT value = -3, option = 0;
    EXPECT_EQ(h.draw->AddFont(value, "", option), -1);
    EXPECT_EQ(h.draw->AddFont(value, nullptr, option), -1);
    std::string p260(260, 'a'), p259 = "/" + std::string(254, 'a') + ".ttf";
    ASSERT_EQ(p259.size(), 259u);
    EXPECT_EQ(h.draw->AddFont(value, p260.c_str(), option), -1);
    EXPECT_EQ(h.draw->AddFont(value, p259.c_str(), option), -1);  // reaches the engine, no such file
    EXPECT_EQ(h.draw->GetEngine()->GetFontCount(), 0u);
    SHORT id = h.draw->AddFont(value, kDejaVuSans.c_str(), option);
    EXPECT_GE(id, 0);
    // A Type 1 value for a TrueType file and the engine's own format are refused.
    const SHORT type1 = -2, own = 0;
    EXPECT_EQ(h.draw->AddFont(type1, kDejaVuSans.c_str(), option), -1);
    EXPECT_EQ(h.draw->AddFont(own, kDejaVuSans.c_str(), option), -1);
}

// A font file cut short or copied over in place while its face is drawn from (a user's
// `cp` over a font in ~/.fonts during a run) costs nothing: the face was read whole when it was
// added, where a mapped file's reads past its new end killed the program.
TEST(KvDraw, AFontFileCutShortWhileItsFaceIsDrawnFromKillsNothing)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const std::string copy = testing::TempDir() + "/kvdraw-cut-" + std::to_string(getpid()) + ".ttf";
    std::filesystem::copy_file(kDejaVuSans, copy, std::filesystem::copy_options::overwrite_existing);
    const SHORT value = -3, option = 0;
    const SHORT id = h.draw->AddFont(value, copy.c_str(), option);
    ASSERT_GE(id, 0);
    // Characters whose glyphs lie all over the file, asked before and after it is cut short.
    const SHORT codes[] = {(SHORT)'A', (SHORT)0x416, (SHORT)0x5D0, (SHORT)0x263A, (SHORT)0x3A9};
    KvDrawGlyphMetrics* m = nullptr;
    const SHORT first = h.draw->GetCharMetrics(id, codes[0], &m);
    ASSERT_EQ(truncate(copy.c_str(), 1000), 0);
    EXPECT_EQ(h.draw->GetCharMetrics(id, codes[0], &m), first);
    for (SHORT code : codes)
        h.draw->GetCharMetrics(id, code, &m);  // would read past the file's new end
    std::filesystem::remove(copy);
}

TEST(KvDraw, FontInfoNameStringMetricsAndValues)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const SHORT value = -3, option = 0;
    SHORT id = h.draw->AddFont(value, kDejaVuSans.c_str(), option);
    ASSERT_GE(id, 0);
    const char* name = nullptr;
    KvDrawFontInfo* info = nullptr;
    SHORT v[6];
    EXPECT_EQ(h.draw->GetFontInfo(id, &name, &info, v[0], v[1], v[2], v[3], v[4], v[5]), 0);
    EXPECT_STREQ(name, "DejaVu Sans|DejaVu Sans|Book|0");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(v[0], 2048);
    EXPECT_EQ(v[1], 2048);
    EXPECT_LT(v[2], 0);
    EXPECT_GT(v[5], 1500);
    // The space advance sits at byte 64 of the record.
    SHORT space;
    memcpy(&space, reinterpret_cast<BYTE*>(info) + 64, 2);
    EXPECT_EQ(space, 651);
    EXPECT_GT(h.draw->GetFontValue(id, -2), 1000);      // mapped character codes
    EXPECT_EQ(h.draw->GetFontValue(id, 2) & 1, 1);      // Latin 1 in the OS/2 code pages
    KvDrawGlyphMetrics* m = nullptr;
    EXPECT_EQ(h.draw->GetCharMetrics(id, 'H', &m), 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->advance, 1540);
    EXPECT_EQ(m->left, 201);
    EXPECT_EQ(m->top, 0);
    EXPECT_EQ(m->bottom, 1493);
    EXPECT_EQ(h.draw->GetCharMetrics(id, (SHORT)0xE000, &m), 0);
    EXPECT_EQ(m, nullptr);
    const SHORT unknown = 99;
    EXPECT_EQ(h.draw->GetFontInfo(unknown, &name, &info, v[0], v[1], v[2], v[3], v[4], v[5]), 1);
}

TEST(KvDraw, NameTableStringsComeBackLittleEndianAndAlwaysTerminated)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    char buffer[512];
    memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(h.draw->GetFontFileNameString("", buffer, 1), 1);
    for (char c : buffer)
        ASSERT_EQ(c, 0);
    ASSERT_EQ(h.draw->GetFontFileNameString(kDejaVuSans.c_str(), buffer, 1), 0);
    const char16_t* units = reinterpret_cast<const char16_t*>(buffer);
    EXPECT_EQ(std::u16string(units), u"DejaVu Sans");
    // The licence text runs far past 256 units: it is cut to 255 and terminated.
    ASSERT_EQ(h.draw->GetFontFileNameString(kDejaVuSans.c_str(), buffer, 13), 0);
    EXPECT_EQ(std::u16string(units).size(), 255u);
    EXPECT_EQ(h.draw->GetFontFileNameString(kDejaVuSans.c_str(), buffer, 250), 1);
}

TEST(KvDraw, TypesKeepTheirParametersAndTheCurrentTypeFollowsSelections)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const SHORT value = -3, option = 0;
    SHORT font = h.draw->AddFont(value, kDejaVuSans.c_str(), option);
    const SHORT p1 = 11, p2 = 12, p3 = 13, p4 = 14, p5 = 15, p6 = 16;
    SHORT type = h.draw->AddType(font, p1, p2, p3, p4, p5, p6);
    ASSERT_GE(type, 0);
    SHORT f, q1, q2, q3, q4, q5, q6;
    EXPECT_EQ(h.draw->GetType(type, f, q1, q2, q3, q4, q5, q6), 0);
    EXPECT_EQ(f, font);
    EXPECT_EQ(q1, 11);
    EXPECT_EQ(q2, 12);
    EXPECT_EQ(q3, 13);
    EXPECT_EQ(q6, 16);
    // Equal font, matrix and value share one type; the parameters carry the matrix.
    const double m[4] = {0.046875, 0.01, 0, -0.046875};
    const SHORT v = 3;
    SHORT t1 = h.draw->SetTypeTransform(font, v, m, true);
    EXPECT_EQ(h.draw->SetTypeTransform(font, v, m, true), t1);
    EXPECT_NE(h.draw->SetTypeTransform(font, v, m, false), t1);  // m1 negated
    h.draw->GetType(t1, f, q1, q2, q3, q4, q5, q6);
    EXPECT_EQ(q1, 3);
    ASSERT_LT(q6, 0);
    EXPECT_NEAR(-q2 / (double)q6, m[0], 0.0001);
    EXPECT_NEAR(-q3 / (double)q6, m[3], 0.0001);
    EXPECT_NEAR(-q4 / (double)q6, m[1], 0.0001);

    const SHORT five = 5, seven = 7, none = -1;
    h.draw->SelectType(five);
    EXPECT_EQ(h.draw->GetCurrentType(), 5);
    h.draw->RemoveType(seven);
    EXPECT_EQ(h.draw->GetCurrentType(), 5);
    h.draw->RemoveType(five);
    EXPECT_EQ(h.draw->GetCurrentType(), -1);
    h.draw->SelectType(t1);
    const LONG x = 0, y = 0, opt = 0;
    h.draw->DrawText(x, y, opt, "a", none);
    EXPECT_EQ(h.draw->GetCurrentType(), t1);
    h.draw->DrawText(x, y, opt, "a", five);
    EXPECT_EQ(h.draw->GetCurrentType(), 5);
    h.draw->RemoveAllTypes();
    EXPECT_EQ(h.draw->GetCurrentType(), -1);
    // A font's removal takes its types with it.
    SHORT t2 = h.draw->SetTypeTransform(font, v, m, true);
    h.draw->RemoveFont(font);
    EXPECT_EQ(h.draw->GetType(t2, f, q1, q2, q3, q4, q5, q6), 0);
    EXPECT_EQ(h.draw->GetEngine()->GetTypeCount(), 0u);
}

TEST(KvDraw, MeasuresAndDrawsTextWithTheTypesMatrix)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    KvDrawHolder h;
    const double s = 32.0 / 2048, m[4] = {s, 0, 0, s};
    SHORT type = KvSelectType(h.draw, kDejaVuSans, m);
    ASSERT_GE(type, 0);
    KvRect box;
    const BYTE flag = 0;
    const LONG value = 0;
    // Two H at 1540 units each, 32 pixels per em.
    EXPECT_EQ(h.draw->MeasureText(flag, value, type, "HH", box), (LONG)(2 * 1540 * s));
    EXPECT_EQ(box.left, (LONG)(201 * s));
    EXPECT_EQ(box.bottom, 0);           // the baseline, y down
    EXPECT_EQ(box.top, -(LONG)std::ceil(1493 * s));
    // The value is extra design units on every advance (a transform's step value).
    const LONG extra = 100;
    EXPECT_EQ(h.draw->MeasureText(flag, extra, type, "HH", box), (LONG)(2 * (1540 + 100) * s));
    // Drawing paints coverage into the output surface at the pen position.
    std::vector<BYTE> bits(64 * 48, 0);
    KvDrawSurfaceRecord surface{bits.data(), 64, 48, 64};
    const SHORT z = 0;
    EXPECT_EQ(h.draw->SetOutputSurface(&surface, z, z, z, z, z, z), 0);
    const LONG x = 4, y = 40, opt = 0, none = -1;
    EXPECT_GT(h.draw->DrawText(x, y, opt, "H", (SHORT)none), 0);
    EXPECT_EQ(bits[30 * 64 + 8], 255);  // inside the left stem
    EXPECT_EQ(bits[10 * 64 + 16], 0);   // between the stems, above the bar
    EXPECT_EQ(bits[44 * 64 + 8], 0);    // below the baseline
}

TEST(KvDrawStyle, StylesSplitTheColourAndTheManagerKeepsOneOfEqualStyles)
{
    KvDrawHolder h;
    h.draw->CreateStyleManager();
    KvInterfacePtr<IKvDrawStyleMan> man(h.draw->GetStyleManager());
    auto* sm = dynamic_cast<KvDrawStyleMan*>(man.Get());
    ASSERT_NE(sm, nullptr);
    EXPECT_GE(man->GetSelectedId(), 0);  // the default style
    KvInterfacePtr<IKvDrawStyle> a(man->CreateStyle(0, 0, 0x0000FF, 0));
    ASSERT_TRUE(a);
    KvInterfacePtr<IKvDrawObject> ao;
    a->QueryInterface(IID_IKvDrawObject, &ao);
    SHORT e, p, t;
    BYTE r, g, b;
    h.draw->GetStyle(ao->GetId(), e, p, t, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // Equal to the default style except colour: two styles, then an equal one selects the first.
    KvInterfacePtr<IKvDrawStyle> twin(man->CreateStyle(0, 0, 0x0000FF, 0));
    KvInterfacePtr<IKvUnknown> au, tu;
    a->QueryInterface(IID_IKvUnknown, &au);
    twin->QueryInterface(IID_IKvUnknown, &tu);
    man->SelectObject(au);
    man->SelectObject(tu);
    EXPECT_EQ(man->GetSelectedId(), ao->GetId());
    EXPECT_EQ(sm->GetCount(), 2);
    // Updating a changed style replaces its engine entry.
    const size_t before = h.draw->GetEngine()->GetStyleCount();
    a->SetColour(0x00FF00);
    ao->Update();
    h.draw->GetStyle(ao->GetId(), e, p, t, r, g, b);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(h.draw->GetEngine()->GetStyleCount(), before);
    sm->RemoveAll();
    EXPECT_EQ(h.draw->GetEngine()->GetStyleCount(), 0u);
    EXPECT_EQ(man->GetSelectedId(), -1);
    // Something that is no style is not added.
    KvInterfacePtr<IKvUnknown> drawUnknown;
    h.draw->QueryInterface(IID_IKvUnknown, &drawUnknown);
    EXPECT_EQ(sm->Add(drawUnknown), -1);
    EXPECT_EQ(sm->GetCount(), 0);
}
