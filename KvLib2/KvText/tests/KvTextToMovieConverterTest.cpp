// The text-to-movie converter against a small movie library of the test's own, registered in
// the registry as the real one would be: letters placed where they stand, their cells, boxes and
// underlines, bullets, where a call stops, and the module's random table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KvApp/tests/KvTestRegistry.h"
#include "KvRichTextFixture.h"
#include "KvText/KvGraphicalBulletItem.h"
#include "KvText/KvTextToMovieConverter.h"
#include "platform/win32/KvWinKernel.h"

namespace {

// What the movie objects were given.
struct MovieObject : KvUnknown, virtual IKvMovieObject {
    // Each stub answers for its own interface first and then hands the request to its base, ending
    // at KvUnknown, so a derived stub can still be asked for IKvMovieObject.
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvMovieObject>(this, iid, IID_IKvMovieObject, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }
    void SetPosition(const KvFloatPoint& p) override { position = p; }
    void SetTag(LONG t) override { tag = t; }
    // The smart pointer keeps the child alive with its parent, so tests can inspect the shapes
    // long after the conversion.
    void AddChild(KvInterfacePtr<IKvMovieObject> child) override { children.push_back(child); }
    void SetPolygon(KvInterfacePtr<IKvPolygon> p) override { polygon = p; }

    KvFloatPoint position;
    // The tests find a letter's shapes by this number: 1 is the underline, 2 the highlight box.
    LONG tag = 0;
    std::vector<KvInterfacePtr<IKvMovieObject>> children;
    KvInterfacePtr<IKvPolygon> polygon;
};

struct MovieLetter : MovieObject, IKvMovieLetter {
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvMovieLetter>(this, iid, IID_IKvMovieLetter, out))
            return true;
        return MovieObject::QueryInterface(iid, out);
    }
    void SetRenderItem(KvInterfacePtr<IKvLetterRenderItem> i) override { item = i; }
    void SetFill(KvInterfacePtr<IKvGfxFill> f) override { fill = f; }
    KvInterfacePtr<IKvLetterRenderItem> item;
    KvInterfacePtr<IKvGfxFill> fill;
};

// Serves for both shapes under a letter: a highlight box is given a brush, an underline a pen.
struct MovieShape : MovieObject, IKvMovieShape {
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvMovieShape>(this, iid, IID_IKvMovieShape, out))
            return true;
        return MovieObject::QueryInterface(iid, out);
    }
    void SetBrush(std::shared_ptr<KvVectorBrushProperties> b) override { brush = b; }
    void SetPen(std::shared_ptr<KvVectorPenProperties2> p) override { pen = p; }
    std::shared_ptr<KvVectorBrushProperties> brush;
    std::shared_ptr<KvVectorPenProperties2> pen;
};

struct MovieVectorPicture : MovieObject, IKvMovieVectorPicture {
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvMovieVectorPicture>(this, iid, IID_IKvMovieVectorPicture, out))
            return true;
        return MovieObject::QueryInterface(iid, out);
    }
    // Copies the n values, so the record does not depend on the caller's array outliving the call.
    void SetValues(const LONG* v, LONG n) override { values.assign(v, v + n); }
    void SetTemplateVector(KvInterfacePtr<IKvTemplateVector> p, const float& s) override
    {
        picture = p;
        scale = s;
    }
    std::vector<LONG> values;
    KvInterfacePtr<IKvTemplateVector> picture;
    float scale = 0;
};

struct MoviePicture : MovieObject, IKvMoviePicture {
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IKvMoviePicture>(this, iid, IID_IKvMoviePicture, out))
            return true;
        return MovieObject::QueryInterface(iid, out);
    }
    void SetPicture(KvInterfacePtr<IKvPictureSource> p) override { picture = p; }
    KvInterfacePtr<IKvPictureSource> picture;
};

// Pairs each movie class id with the stub to create for it; the pair of nulls ends the table.
const KvClassTableEntry kMovieTable[] = {
    {&CLSID_KvMovieLetter, KvCreateClass<MovieLetter>},
    {&CLSID_KvMovieShape, KvCreateClass<MovieShape>},
    {&CLSID_KvMovieVectorPicture, KvCreateClass<MovieVectorPicture>},
    {&CLSID_KvMoviePicture, KvCreateClass<MoviePicture>},
    {nullptr, nullptr},
};
// Shared by all fixtures of the process, since the registered function is a plain function and
// passes this same variable each time.
KvLibraryEntryPoint* g_movieLibrary = nullptr;
IKvLibraryEntryPoint* GetMovieLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_movieLibrary, kMovieTable, -1);
}

// Draws nothing: the bullet test only checks that this very object reaches the movie picture. It
// adds no interface of its own to QueryInterface.
struct PictureSource : KvUnknown, IKvPictureSource {
    bool QueryInterface(const GUID& iid, void** out) override { return KvUnknown::QueryInterface(iid, out); }
    void Draw(IKvGfxDrawTarget*, const KvRect*, const KvMatrixList*, const KvGfxDrawParams*) override {}
    void GetRect(KvRect* out) override { *out = KvRect(0, 0, 16, 16); }
    void Lock() override {}
    void Unlock() override {}
    bool IsReady() override { return true; }
    void Stop() override {}
};

// A document whose first line holds the given runs, laid out and drawn, with the converter and
// (unless asked otherwise) the test's movie library in the registry.
struct ConverterFixture : KvDocumentFixture {
    explicit ConverterFixture(bool withMovies = true)
    {
        // Without the library the converter itself can still be created, but it then produces no
        // movie objects; the last converter test depends on that.
        if (withMovies)
            KvAddTestLibrary(r.app, GetMovieLibraryEntryPoint);
        r.app.CreateInstance(CLSID_KvTextToMovieConverter, IID_IKvTextToMovieConverter, &converter, 0);
        doc->SetLayoutWidth(600);
    }
    ~ConverterFixture()
    {
        // The list stores raw pointers and owns one reference on each, which is given back here.
        // GetNext returns the current object and advances pos, so the walk does not depend on the
        // object just released.
        for (KvPosition pos = output.GetHeadPosition(); pos;)
            output.GetNext(pos)->Release();
        output.RemoveAll();
    }
    // Runs of different sizes so that the line keeps them apart.
    KvTextParagraphItem* Lay(std::vector<std::pair<const char16_t*, float>> runs)
    {
        KvTextParagraphItem* p = Paragraph();
        KvLineItem2* line = Line(p, nullptr);
        KvTextItem2* head = nullptr;
        KvTextItem2* last = nullptr;
        // head and last are raw pointers, so these references keep the runs alive until
        // InsertItems has put the chain into the line.
        std::vector<KvInterfacePtr<KvTextItem2>> keep;
        for (auto [text, size] : runs) {
            keep.push_back(Run(text, size));
            keep.back()->SetFill(KvColourFill(0));
            // The first run becomes the head and each later one is linked behind its predecessor;
            // only the head is then passed to InsertItems.
            if (last)
                last->InsertAfter(keep.back());
            else
                head = keep.back();
            last = keep.back();
        }
        doc->InsertItems(line, head, nullptr);
        // The tests read mask and glyph positions from the runs, so the document has to be drawn
        // before Lay returns.
        Draw();
        return p;
    }
    // Has to be called again after a change such as a new bullet, before that item's positions are
    // read or converted.
    void Draw()
    {
        const KvRect area(0, 0, 600, 200);
        doc->Draw(nullptr, &area, 0);
    }
    IKvTextItem2* First(KvTextParagraphItem* p) { return p->GetFirstLine()->GetFirstItem(); }
    // Lists the objects in the order they were made. The output is not emptied between
    // conversions, so results of earlier calls come first.
    std::vector<MovieObject*> Objects()
    {
        std::vector<MovieObject*> out;
        for (KvPosition pos = output.GetHeadPosition(); pos;)
            out.push_back(dynamic_cast<MovieObject*>(output.GetNext(pos)));
        return out;
    }
    // Both run and bullet are in-out: the converter moves the caller's pointer on or clears it.
    // Either may be null, as when a bullet is converted alone. Repeated calls add to the same
    // output list and are given the same bounds.
    void Convert(IKvTextItem2** run, IKvTextItem2** bullet = nullptr, bool noHighlight = false,
                 KvInterfacePtr<IKvPolygon> polygon = KvInterfacePtr<IKvPolygon>())
    {
        converter->Convert(run, bullet, &output, &bounds, polygon, noHighlight);
    }
    // Returns null when the letter has no shape with this tag, which is how a test sees that a
    // highlight was left out.
    MovieShape* Child(MovieObject* letter, LONG tag)
    {
        for (auto& child : letter->children)
            if (auto* shape = dynamic_cast<MovieShape*>(child.Get()); shape && shape->tag == tag)
                return shape;
        return nullptr;
    }

    KvInterfacePtr<IKvTextToMovieConverter> converter;
    KvList<IKvMovieObject*> output;
    // Must start out zero: the test without a movie library checks that a conversion that makes
    // nothing leaves it so.
    KvFloatRect bounds;
};

// An object that is not a letter adds a zero character, so a stray shape or picture would make the
// comparison fail instead of going unnoticed.
std::u16string Letters(const std::vector<MovieObject*>& objects)
{
    std::u16string out;
    for (MovieObject* o : objects) {
        SHORT c = 0;
        if (auto* letter = dynamic_cast<MovieLetter*>(o))
            letter->item->GetCharacter(&c, nullptr);
        out += (char16_t)c;
    }
    return out;
}

}  // namespace

TEST(KvTextToMovieConverter, ACallStopsAtTheFirstRunThatEndsInSpaces)
{
    ConverterFixture f;
    ASSERT_TRUE(f.converter);
    // The space closing the second run is what ends the first call. It gets no letter itself: five
    // objects come from "abc" and "de ".
    KvTextParagraphItem* p = f.Lay({{u"abc", 12}, {u"de ", 13}, {u"fg", 12}});
    IKvTextItem2* run = f.First(p);
    IKvTextItem2* second = run->GetNext();
    f.Convert(&run);
    EXPECT_EQ(Letters(f.Objects()), u"abcde");
    EXPECT_EQ(run, second);
    // The pointer was left on the run that ended the call, not on the one after it, so the caller
    // steps on before converting further.
    run = run->GetNext();
    f.Convert(&run);
    EXPECT_EQ(Letters(f.Objects()), u"abcdefg");
    EXPECT_EQ(run, nullptr);
    // The list holds its own reference on every object; the letters carry the run's fill.
    for (MovieObject* o : f.Objects()) {
        EXPECT_EQ(o->GetRefCount(), 1);
        EXPECT_TRUE(dynamic_cast<MovieLetter*>(o)->fill);
    }
}

TEST(KvTextToMovieConverter, LettersStandWhereTheRunDrewThemInCellsToTheNextLetter)
{
    ConverterFixture f;
    KvTextParagraphItem* p = f.Lay({{u"abc", 12}});
    auto* run = dynamic_cast<KvTextItem2*>(f.First(p));
    // The highlight makes the converter give each letter a box, and that box's polygon is the cell
    // measured below.
    run->SetHighlightFill(KvColourFill(0x00FFFF));
    // Glyph positions 1.0, 9.5 and 17.25 with a text width of 24 and no next run.
    float* glyphs = const_cast<float*>(run->GetGlyphPositions());
    glyphs[0] = 1.0f, glyphs[2] = 9.5f, glyphs[4] = 17.25f;
    // The last cell ends at the text width, so the expected widths below hold only if it is 24.
    ASSERT_FLOAT_EQ(run->GetTextWidth(), 24.0f);
    IKvTextItem2* at = run;
    f.Convert(&at);
    const auto objects = f.Objects();
    ASSERT_EQ(objects.size(), 3u);
    // A cell runs from its glyph rounded down to the next glyph rounded up, plus 1. The second is
    // 18 - 9 + 1 = 10; the last uses the text width instead of a next glyph, 24 - 17 + 1 = 8.
    const float widths[3] = {11, 10, 8};
    IKvLineItem2* line = run->GetLine();
    for (int i = 0; i < 3; ++i) {
        auto* letter = dynamic_cast<MovieLetter*>(objects[i]);
        // The letter item keeps its own shift from the glyph origin. The letter object stands at
        // mask position + glyph position + this shift, so in the letter's coordinates the glyph
        // origin lies at minus the shift; hence the subtractions below.
        const KvFloatPoint offset = *letter->item->GetPosition();
        const KvPoint mask = *run->GetMaskPosition();
        EXPECT_FLOAT_EQ(letter->position.x, (float)mask.x + glyphs[2 * i] + offset.x) << i;
        EXPECT_FLOAT_EQ(letter->position.y, (float)mask.y + glyphs[2 * i + 1] + offset.y) << i;
        MovieShape* box = f.Child(letter, 2);
        ASSERT_TRUE(box) << i;
        EXPECT_TRUE(box->brush && box->brush->fill);
        KvFloatRect cell;
        box->polygon->GetBounds(cell);
        EXPECT_FLOAT_EQ(cell.right - cell.left, widths[i]) << i;
        // From floor(1 - ascent) to ceil(descent + 1) about the glyph origin.
        EXPECT_FLOAT_EQ(cell.left, -offset.x) << i;
        EXPECT_FLOAT_EQ(cell.top, std::floor(1.0f - line->GetAscent()) - offset.y) << i;
        EXPECT_FLOAT_EQ(cell.bottom, std::ceil(line->GetDescent() + 1.0f) - offset.y) << i;
    }
    // The bounds are the cells in document coordinates: the last starts at its glyph, 17.25,
    // and is 8 wide.
    const KvFloatPoint first = objects[0]->position;
    const KvFloatPoint offset0 = *dynamic_cast<MovieLetter*>(objects[0])->item->GetPosition();
    // Taking the shift off again leads from the letter object back to the glyph origin, where the
    // first cell begins.
    EXPECT_FLOAT_EQ(f.bounds.left, first.x - offset0.x);
    EXPECT_FLOAT_EQ(f.bounds.right - f.bounds.left, 17.25f + 8.0f - 1.0f);
}

TEST(KvTextToMovieConverter, TheLastLetterReachesTheFullAdvanceOnlyBeforeAnotherRun)
{
    ConverterFixture f;
    KvTextParagraphItem* p = f.Lay({{u"ab ", 12}, {u"cd", 13}});
    auto* first = dynamic_cast<KvTextItem2*>(f.First(p));
    auto* second = dynamic_cast<KvTextItem2*>(first->GetNext());
    first->SetHighlightFill(KvColourFill(0x00FFFF));
    second->SetHighlightFill(KvColourFill(0x00FFFF));
    IKvTextItem2* at = first;
    // The trailing space stops this call on the first run itself, so the second run is set by hand
    // for the next call. The list then holds a, b, c, d at 0 to 3.
    f.Convert(&at);
    at = second;
    f.Convert(&at);
    const auto objects = f.Objects();
    ASSERT_EQ(objects.size(), 4u);
    auto width = [&](int i) {
        KvFloatRect cell;
        f.Child(objects[i], 2)->polygon->GetBounds(cell);
        return cell.right - cell.left;
    };
    // b reaches over the trailing space (8 + 4), d only to the text width.
    const float b = first->GetGlyphPositions()[2];
    // GetWidth counts the trailing space and GetTextWidth does not. Were b at 8.0 in a run 20 wide
    // with 16 of text, its cell would be 20 - 8 + 1 = 13 instead of 9.
    EXPECT_FLOAT_EQ(width(1), std::ceil(first->GetWidth()) - std::floor(b) + 1.0f);
    const float d = second->GetGlyphPositions()[2];
    EXPECT_FLOAT_EQ(width(3), std::ceil(second->GetTextWidth()) - std::floor(d) + 1.0f);
}

TEST(KvTextToMovieConverter, UnderlinesAreDashedByKindAndHighlightsCanBeLeftOut)
{
    const struct {
        int kind;
        // Zero stands for a solid line, whose pattern is empty. Any other value is expected as a
        // pair of opposite sign, such as {3, -3} for kind 2.
        float dash;
    } cases[] = {{1, 0.0f}, {2, 3.0f}, {3, 8.0f}};
    for (auto c : cases) {
        // A new fixture for each kind, because the output list accumulates and letters of the
        // previous kind would be checked against the wrong dash.
        ConverterFixture f;
        // At 30 points the line's ascent gives an underline 2 pixels thick.
        KvTextParagraphItem* p = f.Lay({{u"ab", 30}});
        auto* run = dynamic_cast<KvTextItem2*>(f.First(p));
        ASSERT_FLOAT_EQ(run->GetLine()->GetUnderlineThickness(), 2.0f);
        run->SetUnderline(c.kind);
        // The run does have a highlight, so a missing box shows that the flag passed to Convert
        // suppressed it.
        run->SetHighlightFill(KvColourFill(0x00FFFF));
        IKvTextItem2* at = run;
        f.Convert(&at, nullptr, true);
        for (MovieObject* letter : f.Objects()) {
            EXPECT_FALSE(f.Child(letter, 2)) << c.kind;
            MovieShape* line = f.Child(letter, 1);
            ASSERT_TRUE(line && line->pen) << c.kind;
            EXPECT_FLOAT_EQ(line->pen->width, 2.0f);
            // The pen shares the run's fill object; the pointers are compared, not the colours.
            EXPECT_EQ(line->pen->fill.Get(), run->GetFill().Get());
            const std::vector<float>& pattern = line->pen->style->GetPattern();
            if (c.dash == 0.0f)
                EXPECT_TRUE(pattern.empty()) << c.kind;
            else
                EXPECT_EQ(pattern, (std::vector<float>{c.dash, -c.dash})) << c.kind;
            KvFloatRect band;
            line->polygon->GetBounds(band);
            const float offset = dynamic_cast<MovieLetter*>(letter)->item->GetPosition()->y;
            // The band starts one below the underline offset rounded up, then is moved into the
            // letter's coordinates. An underline offset of 2.4 would give 3 + 1 = 4, less the
            // letter's own shift.
            EXPECT_FLOAT_EQ(band.top, std::ceil(run->GetLine()->GetUnderlineOffset()) + 1.0f - offset);
        }
    }
}

TEST(KvTextToMovieConverter, EveryLetterGetsItsOwnCopyOfThePolygonInItsCoordinates)
{
    ConverterFixture f;
    KvTextParagraphItem* p = f.Lay({{u"ab", 12}});
    KvInterfacePtr<IKvPolygon> clip(static_cast<IKvPolygon*>(new KvPolygon()));
    clip->AddRectangle(KvFloatRect(0, 0, 100, 50), true);
    IKvTextItem2* at = f.First(p);
    f.Convert(&at, nullptr, false, clip);
    const auto objects = f.Objects();
    ASSERT_EQ(objects.size(), 2u);
    // Each letter needs a different translation of the polygon, so one shared object could not be
    // right for both.
    EXPECT_NE(objects[0]->polygon.Get(), objects[1]->polygon.Get());
    for (MovieObject* o : objects) {
        KvFloatRect r;
        o->polygon->GetBounds(r);
        // The rectangle's corner is (0, 0) in the document. Seen from a letter standing at x = 30
        // its left edge is at -30, so it still covers the same place on the page.
        EXPECT_FLOAT_EQ(r.left, -o->position.x);
        EXPECT_FLOAT_EQ(r.top, -o->position.y);
    }
}

TEST(KvTextToMovieConverter, BulletsBecomeALetterOrTheirPictures)
{
    ConverterFixture f;
    KvTextParagraphItem* p = f.Lay({{u"ab", 12}});
    // A text bullet: one letter for its first character, counted in the bounds.
    KvInterfacePtr<IKvBulletItem> text(f.doc->CreateBullet());
    text->SetFont(f.font);
    text->SetSize(12);
    text->SetText(u"xy");
    text->SetFill(KvColourFill(0));
    p->SetBullet(text);
    // The new bullet has not been drawn yet, and its mask and glyph positions are read below.
    f.Draw();
    IKvTextItem2* bullet = text;
    // The run argument is null, so only the bullet is converted.
    f.Convert(nullptr, &bullet);
    EXPECT_EQ(bullet, nullptr);
    ASSERT_EQ(Letters(f.Objects()), u"x");
    auto* letter = dynamic_cast<MovieLetter*>(f.Objects()[0]);
    auto* item = dynamic_cast<KvTextItem2*>(text.Get());
    // The same sum as for a run's letters: mask position, first glyph position and the letter
    // item's own shift.
    const KvFloatPoint at = KvFloatPoint(*item->GetMaskPosition()) + item->GetFirstGlyphPosition() +
                            *letter->item->GetPosition();
    EXPECT_EQ(letter->position, at);
    EXPECT_FALSE(f.bounds.IsZero());

    // A graphical bullet with a vector picture and a picture source: two objects, in that order,
    // and the bounds untouched.
    KvInterfacePtr<IKvGraphicalBulletItem> graphical(f.doc->CreateGraphicalBullet());
    KvInterfacePtr<KvTemplateVectorObject> vector(new KvTemplateVectorObject);
    KvInterfacePtr<IKvPolygon> square(static_cast<IKvPolygon*>(new KvPolygon()));
    square->AddRectangle(KvFloatRect(0, 0, 20, 10), true);
    vector->GetPicture()->SetEntry(0, square, KvColourFill(0), nullptr, KvFloatPoint());
    // The 20 by 10 square now reaches from (-10, -5) to (10, 5), so its origin is its centre. That
    // is why the expected position below adds 10 and 5 times the scale.
    vector->GetPicture()->CentreOnOrigin();
    KvInterfacePtr<PictureSource> source(new PictureSource);
    graphical->SetVectorPicture(vector);
    graphical->SetPicture(source);
    graphical->SetColour(0x123456);
    p->SetBullet(graphical);
    f.Draw();
    auto* g = dynamic_cast<KvGraphicalBulletItem*>(graphical.Get());
    const KvFloatRect before = f.bounds;
    bullet = graphical;
    f.Convert(nullptr, &bullet);
    const auto objects = f.Objects();
    // The text bullet's letter is still at index 0; the graphical bullet added the other two.
    ASSERT_EQ(objects.size(), 3u);
    auto* picture = dynamic_cast<MovieVectorPicture*>(objects[1]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->picture.Get(), static_cast<IKvTemplateVector*>(vector.Get()));
    EXPECT_FLOAT_EQ(picture->scale, g->GetScale());
    // The bullet's colour arrives twice, behind a leading zero.
    EXPECT_EQ(picture->values, (std::vector<LONG>{0, 0x123456, 0x123456}));
    // GetPicturePosition is the corner, while the centred picture is placed by its middle. At a
    // scale of 0.5 the shift would be 5 across and 2.5 down.
    EXPECT_FLOAT_EQ(picture->position.x, g->GetPicturePosition().x + 10.0f * g->GetScale());
    EXPECT_FLOAT_EQ(picture->position.y, g->GetPicturePosition().y + 5.0f * g->GetScale());
    auto* shown = dynamic_cast<MoviePicture*>(objects[2]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->picture.Get(), static_cast<IKvPictureSource*>(source.Get()));
    // The picture source is placed at the corner itself, without the half-size shift of the vector
    // picture.
    EXPECT_EQ(shown->position, g->GetPicturePosition());
    EXPECT_EQ(f.bounds, before);

    // Any other item as a bullet makes nothing, and the pointer is cleared all the same.
    bullet = f.First(p);
    // An ordinary run passed as the bullet adds no object, so the count below stays at three.
    f.Convert(nullptr, &bullet);
    EXPECT_EQ(bullet, nullptr);
    EXPECT_EQ(f.Objects().size(), 3u);
}

TEST(KvTextToMovieConverter, WithoutAMovieLibraryNothingIsMadeAndTheRunsAreStillWalked)
{
    ConverterFixture f(false);
    // Neither run ends in a space, so a single call walks through both and leaves the pointer
    // null.
    KvTextParagraphItem* p = f.Lay({{u"ab", 12}, {u"cd", 13}});
    IKvTextItem2* run = f.First(p);
    f.Convert(&run);
    EXPECT_EQ(run, nullptr);
    EXPECT_TRUE(f.output.IsEmpty());
    EXPECT_TRUE(f.bounds.IsZero());
}

TEST(KvTextToMovieConverter, TheModuleDrewTenThousandValuesOfTheUnseededGeneratorWhenItLoaded)
{
    const KvTextRandomTable& table = KvGetTextRandomTable();
    ASSERT_TRUE(table.first);
    EXPECT_EQ(table.count, 10000u);
    // The cursor still at the start means that no value has been taken from the table yet in this
    // process.
    EXPECT_EQ(table.cursor, table.first);
    EXPECT_EQ(table.end, table.first + 10000);
    // Nothing drew before it: the table is the sequence from seed 1.
    const unsigned int saved = KvRandState();
    // An unseeded generator behaves as if seeded with 1, so a draw made before the table was
    // filled would shift every entry and fail at index 0.
    KvSrand(1);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(table.first[i], KvRand()) << i;
    KvSrand(saved);
}
