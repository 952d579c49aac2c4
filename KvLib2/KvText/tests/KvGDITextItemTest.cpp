// Runs measured and drawn by GDI: the font description built from the run, measurements read
// back from the platform's GDI on a context of our own, and the mask the run draws itself in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "KvGfxLib2/IKvGfxDC.h"
#include "KvRichTextFixture.h"
#include "KvTextRegistry.h"
#include "KvText/KvGDITextItem.h"
#include "KvText/KvTextFont.h"
#include "KvUtil2/KvMatrix4x4.h"
#include "KvUtil2/KvMatrixList.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiText.h"

// The font manager's CreateFont, not the platform's macro.
#undef CreateFont

namespace {

// A font that reports a style word of its own, never loaded: what the older systems' weight and
// italic rules read.
struct StyledFont : KvTextFont {
    StyledFont(IKvDrawText* engine, SHORT style) : KvTextFont(engine), style(style) {}
    SHORT GetStyleWord() override { return style; }
    SHORT style;
};

// Holds a registry and one Liberation Sans font made by its font manager. Run() builds the runs
// under test on that font, and Reference selects a run's font description into a separate context,
// so expected widths come straight from GDI and not from the run itself.
struct GDIFixture {
    GDIFixture()
    {
        SHORT option = 0;
        font.Attach(r.man->CreateFont(kLiberationSans.c_str(), &option, false));
    }
    ~GDIFixture()
    {
        font.Release();
        // The system override is static and outlives the test. Without putting -1 back, a notNT
        // value set by one test would carry over into the next.
        KvGDITextItem::SetSystemForTesting(-1);
    }
    // A null font means the fixture's own, and null text leaves the run without any. The run comes
    // back unmeasured, so a test that reads metrics or the font description first calls Measure,
    // UpdateTransform or Render.
    KvInterfacePtr<KvGDITextItem> Run(const char16_t* text, float size = 12.0f, IKvTextFont* in = nullptr)
    {
        KvInterfacePtr<KvGDITextItem> run(new KvGDITextItem);
        run->SetFont(in ? in : font.Get());
        run->SetSize(size);
        if (text)
            run->SetText(text);
        return run;
    }
    // The same font description selected into a context of the test's own.
    struct Reference {
        // The description is copied into a new font here, so the run must already have filled it
        // in.
        explicit Reference(const LOGFONTA& lf)
        {
            dc = CreateCompatibleDC(nullptr);
            font = CreateFontIndirectA(&lf);
            old = SelectObject(dc, font);
        }
        ~Reference()
        {
            // GDI does not delete a font that is still selected into a context, so the old one
            // goes back first.
            SelectObject(dc, old);
            DeleteObject(font);
            DeleteDC(dc);
        }
        // The extent of the first count bytes, in pixels under a new context's default mapping.
        // The texts passed are plain ASCII, so bytes and characters agree.
        int Width(const char* text, int count)
        {
            SIZE s{};
            GetTextExtentPoint32A(dc, text, count, &s);
            return s.cx;
        }
        HDC dc;
        HFONT font;
        HGDIOBJ old;
    };

    // Declared before the font so that it is destroyed after it.
    KvTextRegistry r;
    KvInterfacePtr<IKvTextFont> font;
};

TEST(KvGDITextItem, TheFontDescriptionFollowsSizeScriptAndStyle)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    struct Case {
        // Heights are negative because GDI then takes them as character height, not cell height:
        // 12 points at 96 dpi give 12 x 96 / 72 = 16. Style word 0x35 changes nothing with notNT
        // 0, but gives weight 500 and italic with notNT 1. Bold and italic set on the run give 700
        // and 1 on either system.
        int notNT;
        SHORT style;  // 0: the loaded font
        int script;
        bool bold, italic;
        LONG height, weight;
        BYTE lfItalic;
    } cases[] = {
        {0, 0, 0, false, false, -16, 400, 0},
        {0, 0, 2, false, false, -10, 400, 0},  // 12 x 96 x 0.66 / 72 = 10.56
        {0, 0, 1, true, true, -10, 700, 1},
        {0, 0x35, 0, false, false, -16, 400, 0},  // NT reads no style word
        {1, 0x35, 0, false, false, -16, 500, 1},
        {1, 0x04, 0, false, false, -16, 400, 0},
        {1, 0x04, 0, true, true, -16, 700, 1},
    };
    for (const Case& c : cases) {
        KvGDITextItem::SetSystemForTesting(c.notNT);
        KvInterfacePtr<IKvTextFont> styled;
        // For style 0 the pointer stays null and Run falls back to the fixture's loaded font.
        if (c.style)
            styled.Attach(new StyledFont(f.r.draw, c.style));
        auto run = f.Run(u"Ab", 12.0f, styled.Get());
        run->SetScriptPosition((SHORT)c.script);
        run->SetBold(c.bold);
        run->SetItalic(c.italic);
        EXPECT_TRUE(run->UpdateTransform(false));
        const LOGFONTA& lf = run->GetLogFont();
        SCOPED_TRACE(testing::Message() << "notNT " << c.notNT << " style " << c.style << " script " << c.script);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.lfItalic);
        // Smoothing is off, which the mask test further down relies on when it expects only 0 or
        // 255 in each pixel.
        EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);
        EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
        // Width 0 lets GDI choose the character width that suits the height.
        EXPECT_EQ(lf.lfWidth, 0);
        // A StyledFont is never loaded from a file, so the face name is checked for the loaded
        // font only.
        if (!c.style) {
            EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
        }
    }
}

TEST(KvGDITextItem, LongFaceNamesAreCutAndSymbolFontsAskForTheSymbolSet)
{
    GDIFixture f;
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> symbol(f.r.man->CreateFont(KvFixtureFont("symbol.ttf").c_str(), &option, false));
    ASSERT_TRUE(symbol);
    // 42 is the Windows symbol code page. The character set expected below depends on the font
    // answering it, so this is checked first.
    ASSERT_EQ(symbol->GetCodePage(0), 42);
    auto run = f.Run(u"a", 12.0f, symbol.Get());
    run->UpdateTransform(false);
    EXPECT_EQ(run->GetLogFont().lfCharSet, SYMBOL_CHARSET);
    // The resolution comes with the run: 10 points at 144 dpi are 20 pixels.
    run->SetTransformParameter(144);
    run->SetSize(10.0f);
    run->UpdateTransform(false);
    EXPECT_EQ(run->GetLogFont().lfHeight, -20);
    // LF_FACESIZE counts the terminating null, so the name itself has to be shorter.
    EXPECT_LT(std::strlen(run->GetLogFont().lfFaceName), (size_t)LF_FACESIZE);
}

TEST(KvGDITextItem, MeasuresWithTheSharedContextsMetricsAndExtents)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    // The two trailing spaces are left out of the text width and counted apart, each as wide as
    // the font's average character.
    auto run = f.Run(u"Hello world  ");
    run->Measure();
    GDIFixture::Reference ref(run->GetLogFont());
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(ref.dc, &tm));
    EXPECT_EQ(run->GetMetrics().tmHeight, tm.tmHeight);
    EXPECT_EQ(run->GetAscent(), (float)(tm.tmAscent + tm.tmExternalLeading));
    // Descent is negative, and the external leading is added on both sides of the baseline.
    EXPECT_EQ(run->GetDescent(), -(float)(tm.tmDescent + tm.tmExternalLeading));
    const float width = (float)ref.Width("Hello world", 11);
    EXPECT_GT(width, 50.0f);
    EXPECT_EQ(run->GetTextWidth(), width);
    EXPECT_EQ(run->GetNominalAdvance(), width);
    EXPECT_EQ(run->GetSpaceWidth(), (float)tm.tmAveCharWidth);
    EXPECT_EQ(run->GetTrailingSpaceCount(), 2);
    EXPECT_EQ(run->GetWidth(), width + 2.0f * (float)tm.tmAveCharWidth);
    KvRect bounds;
    EXPECT_EQ(run->GetBounds(bounds), width);
    // The bounds start at the run's own origin and leave out the trailing spaces.
    EXPECT_EQ(bounds, KvRect(0, 0, (LONG)width, tm.tmHeight));

    // Character positions: prefixes inside the text, spaces and their spacing beyond it.
    EXPECT_EQ(run->GetCharacterOffset(0), 0.0f);
    EXPECT_EQ(run->GetCharacterOffset(-3), 0.0f);
    EXPECT_EQ(run->GetCharacterOffset(4), (float)ref.Width("Hell", 4));
    // Changing a spacing drops the measurement, so the run is measured again before its offsets
    // are read.
    run->SetLetterSpacing(2.0f);
    run->SetWordSpacing(1.0f);
    run->Measure();
    // Letter spacing does not show in offsets inside the text: 11 is still the plain extent. Each
    // trailing space after it adds the average width plus 2 + 1 = 3 pixels of spacing.
    EXPECT_EQ(run->GetCharacterOffset(11), width);
    EXPECT_EQ(run->GetCharacterOffset(13), width + 2.0f * ((float)tm.tmAveCharWidth + 3.0f));
    // The bounds take in the letter spacing of every character.
    run->GetBounds(bounds);
    EXPECT_EQ(bounds.right, (LONG)width + 11 * 2);
    run->SetEndTab(true);
    run->SetTabWidth(30.0f);
    // Index 14 is one past the 13 characters and stands behind the tab, so the tab's 30 pixels are
    // added.
    EXPECT_EQ(run->GetCharacterOffset(14), width + 30.0f + 2.0f * ((float)tm.tmAveCharWidth + 3.0f));

    // Superscript rises by half its ascent, subscript drops by half its descent.
    auto up = f.Run(u"x");
    up->SetScriptPosition(2);
    up->Measure();
    // y grows downwards, so a rise is negative. The half is taken of the ascent GetAscent returns,
    // which is already enlarged: a plain ascent of 10 becomes 15, and the offset -ceil(7.5) = -8.
    EXPECT_EQ(up->GetOffset().y, -std::ceil(up->GetAscent() * 0.5f));
    EXPECT_EQ(up->GetAscent(), 1.5f * (float)(up->GetMetrics().tmAscent + up->GetMetrics().tmExternalLeading));
    auto down = f.Run(u"x");
    down->SetScriptPosition(1);
    down->Measure();
    // The descent is negative, so the floor rounds away from zero: -3 gives -floor(-1.5) = 2
    // pixels down.
    EXPECT_EQ(down->GetOffset().y, -std::floor(down->GetDescent() * 0.5f));
    EXPECT_GT(down->GetOffset().y, 0.0f);

    auto empty = f.Run(nullptr);
    empty->Measure();
    EXPECT_EQ(empty->GetTextWidth(), 0.0f);
    EXPECT_EQ(empty->GetWidth(), 0.0f);
}

TEST(KvGDITextItem, SpacingSettersAnswerWhetherTheyChangedAnything)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    auto run = f.Run(u"abc");
    run->Measure();
    // Spacing starts at 0, so setting 0 is no change.
    EXPECT_FALSE(run->SetLetterSpacing(0.0f));
    EXPECT_TRUE(run->SetLetterSpacing(2.7f));
    // The fraction is dropped in the whole units: 2.7 counts as 2.
    EXPECT_EQ(run->GetLetterSpacingUnits(), 2);
    EXPECT_FALSE(run->IsMeasured());
    EXPECT_TRUE(run->SetWordSpacing(-1.0f));
    EXPECT_FALSE(run->SetWordSpacing(-1.0f));
}

TEST(KvGDITextItem, BreaksWhereTheTextStopsFittingOrAtTheSpaceBefore)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    // A single character offers no place to break, however much room there is.
    EXPECT_EQ(f.Run(u"W")->FindBreak(1000.0f, false), -1);
    auto run = f.Run(u"ab cdefgh");
    run->Measure();
    GDIFixture::Reference ref(run->GetLogFont());
    const float five = (float)ref.Width("ab cd", 5);
    // Five characters fit: the last index that fits is 4, the space before it is index 2.
    EXPECT_EQ(run->FindBreak(five + 0.5f, false), 4);
    // With the flag the answer is the last character before the space, the b at index 1.
    EXPECT_EQ(run->FindBreak(five + 0.5f, true), 1);
    // All nine characters fit, so the last index comes back and no space is looked for.
    EXPECT_EQ(run->FindBreak(10000.0f, true), 8);
    EXPECT_EQ(run->FindBreak(0.0f, false), -1);
    // There is no space to go back to, so the answer is -1 although some characters would fit.
    EXPECT_EQ(f.Run(u"abcdefgh")->FindBreak(five, true), -1);
}

TEST(KvGDITextItem, HitTestsHalfCharactersAcrossTextSpacesAndTab)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    auto run = f.Run(u"WiW ");
    run->Measure();
    GDIFixture::Reference ref(run->GetLogFont());
    const float w1 = (float)ref.Width("W", 1), w2 = (float)ref.Width("Wi", 2), w3 = (float)ref.Width("WiW", 3);
    const float space = (float)(int)run->GetSpaceWidth();
    const float left = 100.0f;
    // Offsets count half characters: character i answers 2i + 1 on its left half and 2i + 2 on its
    // right. The second W is character 2, so a point at 0.9 of its width gives 6.
    struct Case {
        float x;
        int offset;
    } cases[] = {
        {left + 1.0f, 1},
        {left + w1 - 1.0f, 2},
        {left + w1 + 0.4f * (w2 - w1), 3},
        {left + w2 + 0.9f * (w3 - w2), 6},
        {left + w3 + 0.25f * space, 7},  // the left half of the trailing space
        {left + w3 + 0.75f * space, 8},
    };
    for (const Case& c : cases) {
        // The position starts at 10, as if earlier runs had added five characters; a hit adds its
        // offset to it and leaves runX at the run's left edge.
        int position = 10, offset = -1;
        float runX = left;
        EXPECT_EQ(run->HitTest(c.x, position, offset, runX), run.Get()) << c.x;
        EXPECT_EQ(offset, c.offset) << c.x;
        EXPECT_EQ(position, 10 + c.offset) << c.x;
        EXPECT_EQ(runX, left);
    }
    // Past the run: its half positions and width are added for the next one.
    int position = 0, offset = 0;
    float runX = left;
    // The right edge itself is already outside the run. Four characters add 8 half positions.
    EXPECT_EQ(run->HitTest(left + run->GetWidth(), position, offset, runX), nullptr);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(runX, left + run->GetWidth());
    // Over the right half of a following tab.
    run->SetEndTab(true);
    run->SetTabWidth(40.0f);
    position = 0;
    runX = left;
    // The tab begins after the trailing space and is 40 wide, so 30 lies in its right half: 8
    // halves for the characters plus 2 make 10.
    EXPECT_EQ(run->HitTest(left + w3 + space + 30.0f, position, offset, runX), run.Get());
    EXPECT_EQ(offset, 10);
}

TEST(KvGDITextItem, AllRunsShareOneContextThatTheLastOneDeletes)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    // The fixture has made a font but no run, and only runs count as users.
    EXPECT_EQ(KvGDITextItem::GetSharedUserCount(), 0);
    EXPECT_EQ(KvGDITextItem::GetSharedDC(), nullptr);
    {
        // The braces end the lives of both runs, which brings the count from 2 to 0 and deletes
        // the context. The raw pointer taken here is not to be used after them.
        auto a = f.Run(u"a");
        IKvGfxDC* shared = KvGDITextItem::GetSharedDC();
        ASSERT_NE(shared, nullptr);
        auto b = KvInterfacePtr<IKvTextItem2>(a->Clone(true));
        EXPECT_EQ(KvGDITextItem::GetSharedUserCount(), 2);
        EXPECT_EQ(KvGDITextItem::GetSharedDC(), shared);
        EXPECT_NE(dynamic_cast<KvGDITextItem*>(b.Get()), nullptr);
        EXPECT_EQ(b->GetLength(), 1);
    }
    EXPECT_EQ(KvGDITextItem::GetSharedUserCount(), 0);
    EXPECT_EQ(KvGDITextItem::GetSharedDC(), nullptr);
    // A run made after the deletion creates the context anew, and it has to be fit for measuring.
    auto again = f.Run(u"b");
    EXPECT_NE(KvGDITextItem::GetSharedDC(), nullptr);
    again->Measure();
    EXPECT_GT(again->GetTextWidth(), 0.0f);
}

TEST(KvGDITextItem, DrawsItsTextIntoItsMaskAsGDIDrawsIt)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    auto run = f.Run(u"Hi");
    float x = 10.25f, y = 20.0f;
    run->Render(x, y, nullptr, 0, KvFloatRect(), 0.0f, false);
    EXPECT_TRUE(run->IsRendered());
    EXPECT_EQ(x, 10.25f + run->GetWidth());
    const TEXTMETRICA& tm = run->GetMetrics();
    // The mask sits on whole pixels, so 10.25 becomes 10, while the pen above keeps its fraction.
    // Without external leading, an ascent of 15 puts the mask's top at 5 and the baseline at the
    // pen's 20.
    EXPECT_EQ(*run->GetMaskPosition(), KvPoint(10, 20 - (tm.tmAscent - tm.tmExternalLeading)));
    KvInterfacePtr<IKvAlphaSurface> mask(run->GetMask());
    ASSERT_TRUE(mask);
    const KvRect area = *mask->GetRect();
    EXPECT_GE(area.right, run->GetTextRect().right + 5);

    // The same text drawn in black on white by the platform's GDI with the run's font.
    GDIFixture::Reference ref(run->GetLogFont());
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = area.right;
    // A negative height makes the bitmap top-down, so its rows run in the same order as the
    // mask's. At 32 bits a pixel the rows need no padding, which the index below counts on.
    bi.bmiHeader.biHeight = -area.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(ref.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(ref.dc, bitmap);
    std::memset(bits, 255, (size_t)area.right * area.bottom * 4);
    SetBkMode(ref.dc, TRANSPARENT);
    SetTextColor(ref.dc, 0);
    // On a whole pixel the text's cell starts at the top less the external leading.
    TextOutW(ref.dc, 0, (int)(0.5f - (float)tm.tmExternalLeading), u"Hi", 2);
    KvGfxSurfaceDib* dib = mask->LockDib(&area, true, false);
    ASSERT_NE(dib, nullptr);
    int inked = 0;
    for (LONG row = 0; row < area.bottom; ++row)
        for (LONG col = 0; col < area.right; ++col) {
            // One colour byte is enough, as unsmoothed black on white leaves only 0 or 255. The
            // mask holds 0 where there is ink and 255 elsewhere.
            const bool drawn = static_cast<const BYTE*>(bits)[4 * (row * area.right + col)] == 0;
            const BYTE m = dib->bits[row * dib->pitch + col];
            inked += drawn;
            ASSERT_EQ(m, drawn ? 0 : 255) << col << "," << row;
        }
    mask->UnlockDib();
    SelectObject(ref.dc, old);
    DeleteObject(bitmap);
    // Two blank images would match as well, so some ink is required.
    EXPECT_GT(inked, 20);

    // Rendered once: a second pass only advances the pen.
    float x2 = 0, y2 = 0;
    run->Render(x2, y2, nullptr, 0, KvFloatRect(), 0.0f, false);
    EXPECT_EQ(*run->GetMaskPosition(), KvPoint(10, 20 - (tm.tmAscent - tm.tmExternalLeading)));
    // A placement moves the pen as for any run.
    KvMatrix4x4 shift;
    KvMatrix4x4::SetTranslation(shift, 30.0f, 40.0f);
    const KvMatrixList placement(shift);
    // A new run is needed, since one already rendered keeps its mask position.
    auto placed = f.Run(u"Hi");
    float px = 10.25f, py = 20.0f;
    placed->Render(px, py, &placement, 0, KvFloatRect(), 0.0f, false);
    EXPECT_EQ(*placed->GetMaskPosition(), KvPoint(40, 60 - (tm.tmAscent - tm.tmExternalLeading)));
    // The placement moves only the mask; the pen advances in the run's own coordinates.
    EXPECT_EQ(px, 10.25f + placed->GetWidth());
    // Nothing to draw: no mask, the pen still moves over the spaces.
    auto spaces = f.Run(u"  ");
    float x3 = 0, y3 = 0;
    spaces->Render(x3, y3, nullptr, 0, KvFloatRect(), 0.0f, false);
    EXPECT_FALSE(KvInterfacePtr<IKvAlphaSurface>(spaces->GetMask()));
    EXPECT_EQ(x3, spaces->GetWidth());
    EXPECT_GT(x3, 0.0f);
}

TEST(KvGDITextItem, TheDocumentMakesGDIRunsWhenAskedAndTheyInvalidateTheirLine)
{
    KV_REQUIRE_FONT(kLiberationSans);
    GDIFixture f;
    KvInterfacePtr<IKvPaginatedText> doc;
    // The manager travels as an integer, which loses its type, so it is first cast to IKvUnknown
    // to fix which interface's address is passed.
    ASSERT_TRUE(f.r.app.CreateInstance(CLSID_KvPaginatedText, IID_IKvPaginatedText, &doc,
                                       reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(f.r.man.Get()))));
    auto source = f.Run(u"ab");
    source->SetBold(true);
    KvInterfacePtr<IKvTextItem2> gdi(doc->CreateTextItem(source, true, true));
    ASSERT_NE(dynamic_cast<KvGDITextItem*>(gdi.Get()), nullptr);
    EXPECT_EQ(gdi->GetLength(), 2);
    EXPECT_TRUE(dynamic_cast<KvGDITextItem*>(gdi.Get())->IsBold());
    KvInterfacePtr<IKvTextItem2> plain(doc->CreateTextItem(nullptr, false, false));
    EXPECT_EQ(dynamic_cast<KvGDITextItem*>(plain.Get()), nullptr);

    KvInterfacePtr<IKvLineItem2> line(doc->CreateLine());
    auto first = f.Run(u"abc ");
    auto second = f.Run(u"de");
    line->SetFirstItem(first);
    first->InsertAfter(second);
    KvInvalidRect* invalid = dynamic_cast<KvInvalidRect*>(line.Get());
    ASSERT_NE(invalid, nullptr);
    // Clears whatever building the line has marked, so that only the calls below show.
    invalid->ClearInvalidRect();
    // 2 is the length of "de", so nothing lies behind it and no rectangle appears.
    second->InvalidateFrom(2);
    KvFloatRect r;
    EXPECT_FALSE(invalid->GetInvalidRect(&r));
    second->InvalidateFrom(1);
    ASSERT_TRUE(invalid->GetInvalidRect(&r));
    // The rectangle is in the line's coordinates: it starts at the e, past the whole first run,
    // and ends with the second.
    EXPECT_EQ(r.left, first->GetWidth() + second->GetCharacterOffset(1));
    EXPECT_EQ(r.right, first->GetWidth() + second->GetWidth());
    invalid->ClearInvalidRect();
    first->InvalidateFrom(4);  // the trailing space's end: nothing of the run is left
    first->InvalidateFrom(0);
    ASSERT_TRUE(invalid->GetInvalidRect(&r));
    EXPECT_EQ(r.left, 0.0f);
    // Invalidating the first run reaches to the end of the run after it, not just its own.
    EXPECT_EQ(r.right, first->GetWidth() + second->GetWidth());
}

}  // namespace
