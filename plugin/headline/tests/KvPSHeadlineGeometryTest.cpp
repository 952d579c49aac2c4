// The headline's geometry: the letter transform's mask and notices, member centring, group counts
// and bounds, the transformed letters and their result list, and the text item's edits.
#include <algorithm>
#include <cmath>

#include "KvPSHeadlineTestSupport.h"
#include "KvVector/KvPolygon.h"
#include "plugin/headline/KvPSTransformedPolygon.h"

namespace {

// Counts the change notices a transform sends to its owner.
struct KvPSCountingTransform : KvPS3DTransform {
    int notices = 0;
    void OnChanged() override { ++notices; }
};

KvInterfacePtr<IKvPolygon> KvPSSquare(float l, float t, float r, float b)
{
    KvInterfacePtr<IKvPolygon> p(new KvPolygon);
    p->AddRectangle(KvFloatRect(l, t, r, b), false);
    return p;
}

KvFloatRect KvPSBoundsOf(IKvPolygon* p)
{
    KvFloatRect r;
    p->GetBounds(r);
    return r;
}

void KvPSExpectRect(const KvFloatRect& r, float l, float t, float rt, float b, float eps = 1e-4f)
{
    EXPECT_NEAR(r.left, l, eps);
    EXPECT_NEAR(r.top, t, eps);
    EXPECT_NEAR(r.right, rt, eps);
    EXPECT_NEAR(r.bottom, b, eps);
}

// A group of plain transformed letters, one square each.
struct KvPSLetterGroup : KvPSTransformedPolygonGroup {
    void AddLetter(IKvPolygon* outline, KvFloatPoint at)
    {
        KvPSTransformedPolygon* letter = new KvPSTransformedPolygon;
        letter->SetPolygon(outline, at);
        Add(letter);
        letter->Release();
    }
};

}  // namespace

TEST(KvPS3DTransform, MaskFollowsNeutralValuesAndNoticesOnlyRealChanges)
{
    KvPSCountingTransform t;
    t.SetScaleX(2.0f);
    t.SetRotateZ(0.5f);
    EXPECT_EQ(t.GetMask(), 0x44u);
    EXPECT_EQ(t.notices, 2);
    t.SetScaleX(2.0f);  // same value: no notice
    EXPECT_EQ(t.notices, 2);
    t.SetScaleX(1.0f);  // back to neutral: the bit clears
    EXPECT_EQ(t.GetMask(), 0x40u);
    t.SetTranslateY(-0.0f);  // -0.0 is neutral
    EXPECT_EQ(t.GetMask() & 0x2u, 0u);
    t.SetShearX(NAN);  // a NaN is a change and never neutral
    EXPECT_EQ(t.GetMask() & 0x10u, 0x10u);
    const int before = t.notices;
    t.SetShearX(NAN);
    EXPECT_EQ(t.notices, before + 1);
    t.Reset();
    EXPECT_EQ(t.GetMask(), 0u);
    EXPECT_EQ(t.notices, before + 1);  // Reset sends no notice

    KvPS3DTransform source;
    source.SetRotateZ(0.5f);
    source.SetScaleX(2.0f);
    KvPS3DTransform copy(source);
    EXPECT_EQ(copy.GetMask(), 0x44u);
    EXPECT_EQ(copy.GetRotateZ(), 0.5f);
    EXPECT_EQ(copy.GetScaleX(), 2.0f);
}

TEST(KvPS3DTransform, ApplyTurnsTranslatesAndLeavesNeutralPolygonsAlone)
{
    KvInterfacePtr<IKvPolygon> p = KvPSSquare(-10, -5, 10, 5);
    KvPS3DTransform t;
    t.Apply(p);
    KvPSExpectRect(KvPSBoundsOf(p), -10, -5, 10, 5, 0.0f);
    // A quarter turn swaps the extents; no perspective for rotate z alone.
    t.SetRotateZ(1.5707964f);
    t.Apply(p);
    KvPSExpectRect(KvPSBoundsOf(p), -5, -10, 5, 10);
    KvPS3DTransform move;
    move.SetTranslateX(3.0f);
    move.SetTranslateY(-2.0f);
    move.Apply(p);
    KvPSExpectRect(KvPSBoundsOf(p), -2, -12, 8, 8);
}

TEST(KvPS3DTransform, TurningOutOfThePlaneAddsPerspective)
{
    // Rotate x alone: the upper edge (y = -100) turns towards positive z and shrinks, the lower
    // one comes nearer and grows, by 1000 / (z + 1000).
    KvInterfacePtr<IKvPolygon> p = KvPSSquare(-100, -100, 100, 100);
    KvPS3DTransform t;
    t.SetRotateX(0.5f);
    t.Apply(p);
    float top = 0, bottom = 0;
    KvContourPosition pos = p->GetHeadPosition();
    KvInterfacePtr<IKvContour> c = p->GetNext(pos);
    float *x, *y;
    BYTE* types;
    DWORD n = 0;
    c->GetArraysForWrite(&x, &y, &types, &n, false);
    for (DWORD i = 0; i < n; ++i) {
        if (y[i] < 0)
            top = std::max(top, std::fabs(x[i]));
        else
            bottom = std::max(bottom, std::fabs(x[i]));
    }
    EXPECT_LT(top, 100.0f);
    EXPECT_GT(bottom, 100.0f);
    const float z = 100.0f * std::sin(0.5f);
    EXPECT_NEAR(top, 100.0f * 1000.0f / (z + 1000.0f), 0.5f);
}

TEST(KvPSPolygon, UpdateCentresTheOutlineAndKeepsItsPlace)
{
    KvInterfacePtr<KvPSPolygon> m(new KvPSPolygon);
    m->SetPolygon(KvPSSquare(10, 20, 30, 40), KvFloatPoint(0, 0));
    EXPECT_TRUE(m->Update());
    KvPSExpectRect(KvPSBoundsOf(m->GetPolygon()), -10, -10, 10, 10);
    KvFloatPoint p;
    m->GetPosition(p);
    EXPECT_EQ(p, KvFloatPoint(20, 30));
    KvFloatRect b;
    KvPSExpectRect(m->GetBounds(b), 10, 20, 30, 40);
    EXPECT_FALSE(m->Update());

    KvInterfacePtr<KvPSPolygon> empty(new KvPSPolygon);
    empty->SetPolygon(nullptr, KvFloatPoint(5, 7));
    empty->Update();
    KvPSExpectRect(empty->GetBounds(b), 5, 7, 5, 7, 0.0f);
}

TEST(KvPSPolygonGroup, EmptyMembersWidenTheLayoutButNotTheInk)
{
    KvInterfacePtr<KvPSLetterGroup> g(new KvPSLetterGroup);
    g->AddLetter(KvPSSquare(0, 0, 10, 10), KvFloatPoint(0, 0));
    g->AddLetter(nullptr, KvFloatPoint(40, 5));
    g->AddLetter(KvPSSquare(20, 0, 30, 10), KvFloatPoint(0, 0));
    EXPECT_TRUE(g->Update());
    // Ink 0..30 x 0..10, centred: the centre (15, 5) becomes the group's position.
    KvPSExpectRect(g->GetInkBounds(), -15, -5, 15, 5);
    EXPECT_EQ(g->GetGroupPosition(), KvFloatPoint(15, 5));
    EXPECT_NEAR(g->GetLayoutBounds().right, 40.0f, 1e-4f);  // the space at x 40 counts here
    EXPECT_EQ(g->GetChangeCount(), 1);
    EXPECT_FALSE(g->Update());
    EXPECT_EQ(g->GetChangeCount(), 1);
    // Removing the last member recomputes the bounds at once and counts as a change.
    g->SetCount(1);
    EXPECT_EQ(g->GetCount(), 1);
    KvPSExpectRect(g->GetInkBounds(), -5, -5, 5, 5);
    EXPECT_EQ(g->GetChangeCount(), 2);
    EXPECT_EQ(g->RemoveAt(g->GetMemberHeadPosition()), 0);

    KvInterfacePtr<KvPSLetterGroup> spaces(new KvPSLetterGroup);
    spaces->AddLetter(nullptr, KvFloatPoint(3, 4));
    spaces->Update();
    EXPECT_TRUE(spaces->GetInkBounds().IsZero());
    EXPECT_EQ(spaces->GetGroupPosition(), KvFloatPoint(0, 0));
}

TEST(KvPSTransformedPolygon, TransformIsAboutTheLetterCentreAndOffsetsDoNotStick)
{
    KvInterfacePtr<KvPSTransformedPolygon> l(new KvPSTransformedPolygon);
    l->SetPolygon(KvPSSquare(0, 0, 20, 10), KvFloatPoint(0, 0));
    l->Update();
    KvFloatPoint p;
    EXPECT_EQ(l->GetTransformedPosition(p), KvFloatPoint(10, 5));
    l->SetRotateZ(1.5707964f);
    EXPECT_TRUE(l->NeedsUpdate());
    l->Update();
    KvFloatRect b;
    KvPSExpectRect(l->GetTransformedBounds(b), 5, -5, 15, 15);
    l->SetTranslateX(10.0f);
    l->Update();
    EXPECT_NEAR(l->GetTransformedPosition(p).x, 20.0f, 1e-4f);
    KvPSExpectRect(KvPSBoundsOf(l->GetTransformedPolygon()), -5, -10, 5, 10);
    // An offset moves the transformed position only, until the letter is recomputed.
    l->OffsetPosition(100, 0);
    EXPECT_NEAR(l->GetTransformedPosition(p).x, 120.0f, 1e-4f);
    l->ResetTransform();
    EXPECT_NEAR(l->GetTransformedPosition(p).x, 10.0f, 1e-4f);
    KvPSExpectRect(KvPSBoundsOf(l->GetTransformedPolygon()), -10, -5, 10, 5);
}

TEST(KvPSTransformedPolygonGroup, CopyTakesLetterTransformsIntoItsResultOnly)
{
    KvInterfacePtr<KvPSLetterGroup> g(new KvPSLetterGroup);
    // A headline already centred on the origin, as the text item keeps it.
    g->AddLetter(KvPSSquare(-15, -5, -5, 5), KvFloatPoint(0, 0));
    g->AddLetter(KvPSSquare(5, -5, 15, 5), KvFloatPoint(0, 0));
    g->Update();
    KvInterfacePtr<KvPSTransformedPolygonGroup> copy(new KvPSTransformedPolygonGroup(*g));
    EXPECT_EQ(copy->GetChangeCount(), 1);
    EXPECT_EQ(copy->GetResultCount(), 2);
    EXPECT_FALSE(copy->Update());

    KvFloatRect before;
    copy->GetBounds(before);
    for (KvPosition pos = copy->GetMemberHeadPosition(); pos;) {
        KvInterfacePtr<IKvPS3DTransform> t;
        copy->GetNextMember(pos)->QueryInterface(IID_IKvPS3DTransform, &t);
        t->SetTranslateX(5.0f);
        t->SetTranslateY(5.0f);
    }
    EXPECT_TRUE(copy->Update());
    KvFloatPoint position;
    EXPECT_EQ(copy->GetPosition(position), KvFloatPoint(5, 5));
    // The result members hold the moved letters with neutral transforms; the source group is
    // untouched.
    KvPosition pos = copy->GetHeadPosition();
    KvInterfacePtr<IKvPSPolygon> first = copy->GetNext(pos);
    KvInterfacePtr<IKvPSTransformedPolygon> t;
    ASSERT_TRUE(first->QueryInterface(IID_IKvPSTransformedPolygon, &t));
    KvFloatPoint p;
    EXPECT_NEAR(t->GetTransformedPosition(p).x, -10.0f + 5.0f, 1e-4f);
    KvFloatRect b;
    g->GetBounds(b);
    KvPSExpectRect(b, -15, -5, 15, 5);
}

using KvPSTextItemTest = KvPSFontFixture;

namespace {

// An edited headline's geometry against that of its text set at once: the same count of numbers,
// every one of them the same to the bit.
void KvPSExpectSameGeometry(const std::vector<float>& got, const std::vector<float>& expected, size_t history)
{
    ASSERT_EQ(got.size(), expected.size()) << "history " << history;
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differing += got[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "history " << history;
}

std::vector<IKvPSPolygon*> KvPSMembers(KvPSTextItem* item)
{
    std::vector<IKvPSPolygon*> v;
    for (KvPosition pos = item->GetMemberHeadPosition(); pos;)
        v.push_back(item->GetNextMember(pos).Get());
    return v;
}

std::vector<KvFloatRect> KvPSResultBounds(KvPSTextItem* item)
{
    std::vector<KvFloatRect> v;
    for (KvPosition pos = item->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        item->GetNext(pos)->QueryInterface(IID_IKvPSTransformedPolygon, &t);
        KvFloatRect b;
        v.push_back(t->GetTransformedBounds(b));
    }
    return v;
}

}  // namespace

TEST_F(KvPSTextItemTest, EditsKeepThePrefixAndLandWhereAFreshBuildWould)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"HELLO");
    std::vector<IKvPSPolygon*> before = KvPSMembers(item);
    ASSERT_EQ(before.size(), 5u);
    const LONG changes = item->GetChangeCount();

    item->SetText(u"HELP");
    std::vector<IKvPSPolygon*> after = KvPSMembers(item);
    ASSERT_EQ(after.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[(size_t)i], before[(size_t)i]) << i;  // H, E, L kept
    // The count change and the rebuild of the result.
    EXPECT_EQ(item->GetChangeCount(), changes + 2);

    // The kept letters and the rebuilt P sit exactly where a fresh HELP puts them.
    KvInterfacePtr<KvPSTextItem> fresh = MakeItem(u"HELP");
    std::vector<KvFloatRect> edited = KvPSResultBounds(item), built = KvPSResultBounds(fresh);
    ASSERT_EQ(edited.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i)
        KvPSExpectRect(edited[i], built[i].left, built[i].top, built[i].right, built[i].bottom, 1e-3f);

    // The same text again changes nothing.
    const LONG settled = item->GetChangeCount();
    item->SetText(u"HELP");
    EXPECT_EQ(item->GetChangeCount(), settled);
}

namespace {

// Everything of the group a layer copies and draws: each result letter's outline, point by point,
// its position and bounds, and the group's position and ink bounds.
std::vector<float> KvPSGeometry(KvPSTextItem* item)
{
    std::vector<float> v;
    KvFloatPoint group;
    item->GetPosition(group);
    const KvFloatRect ink = item->GetInkBounds();
    v.insert(v.end(), {group.x, group.y, ink.left, ink.top, ink.right, ink.bottom});
    for (KvPosition pos = item->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        item->GetNext(pos)->QueryInterface(IID_IKvPSTransformedPolygon, &t);
        KvFloatPoint p;
        KvFloatRect b;
        t->GetTransformedPosition(p);
        t->GetTransformedBounds(b);
        v.insert(v.end(), {p.x, p.y, b.left, b.top, b.right, b.bottom});
        IKvPolygon* outline = t->GetTransformedPolygon();
        if (!outline)
            continue;
        for (KvContourPosition c = outline->GetHeadPosition(); c;) {
            const float *x = nullptr, *y = nullptr;
            const BYTE* types = nullptr;
            DWORD n = 0;
            outline->GetNext(c)->GetArrays(&x, &y, &types, &n);
            for (DWORD i = 0; i < n; ++i)
                v.insert(v.end(), {x[i], y[i], (float)types[i]});
        }
    }
    return v;
}

}  // namespace

// However a headline was edited into its text, the letters lie where the text set at once puts
// them, to the bit: a layer draws the same pixels for the same look.
TEST_F(KvPSTextItemTest, EveryEditHistoryOfATextGivesTheGeometryOfTheTextSetAtOnce)
{
    const std::vector<std::vector<std::u16string>> histories = {
        {u"H", u"HE", u"HEL", u"HELP"},                    // typed
        {u"HELPS", u"HELP"},                               // a letter taken from the end
        {u"HEELP", u"HELP"},                               // one taken from the middle
        {u"HLP", u"HELP"},                                 // an insertion
        {u"HELLO", u"HELP"},                               // a selection replaced
        {u"HELLO WORLD", u"HELLO", u"HELL", u"HELP"},      // shortened step by step
        {u"Q", u"HELP"},                                   // no prefix kept
        {u"HEL", u"HELPER", u"HELX", u"HELP", u"HELPS", u"HELP"},
        {u"\x65E5", u"\x65E5\x672C", u"\x65E5\x672C\x8A9E", u"\x65E5\x8A9E", u"HELP"},
    };
    KvInterfacePtr<KvPSTextItem> once = MakeItem(u"HELP");
    const std::vector<float> expected = KvPSGeometry(once);
    for (const auto& history : histories) {
        KvInterfacePtr<KvPSTextItem> item = MakeItem(history.front().c_str());
        for (size_t i = 1; i < history.size(); ++i)
            item->SetText(history[i].c_str());
        const std::vector<float> got = KvPSGeometry(item);
        KvPSExpectSameGeometry(got, expected, (size_t)(&history - histories.data()));
    }
}

// Letters the font has no outline for (here private-use characters, as "H" and "i" are in a Greek
// font) are empty letters that keep their place: however the headline was edited into its text,
// they lie, and the headline is centred, where the text set at once puts them. Their bounds once
// grew by their place at every update after the first, so that an edited headline was centred on
// a wider box than the same headline typed at once (the dialog's OK drew it off centre, unlike the
// command line).
TEST_F(KvPSTextItemTest, EditsOfATextWithLettersWithoutOutlinesGiveTheGeometryOfTheTextSetAtOnce)
{
    const std::u16string target = u"A\uE000B \uE001\uE002";
    const std::vector<std::vector<std::u16string>> histories = {
        {target + u"x", target},                      // a letter taken from the end
        {u"A\uE000B \uE001", target},                  // one more typed at the end
        {u"A\uE000\uE001B \uE001\uE002", target},        // one taken from the middle
        {u"Q", target, u"Q", target},                 // no prefix kept, twice
        {u"AxyB", target},
    };
    KvInterfacePtr<KvPSTextItem> once = MakeItem(target.c_str());
    const std::vector<float> expected = KvPSGeometry(once);
    for (const auto& history : histories) {
        KvInterfacePtr<KvPSTextItem> item = MakeItem(history.front().c_str());
        for (size_t i = 1; i < history.size(); ++i)
            item->SetText(history[i].c_str());
        const std::vector<float> got = KvPSGeometry(item);
        KvPSExpectSameGeometry(got, expected, (size_t)(&history - histories.data()));
        KvPSExpectRect(item->GetInkBounds(), expected[2], expected[3], expected[4], expected[5], 0.0f);
    }
}

TEST_F(KvPSTextItemTest, ShorteningRemovesMembersWithoutRebuildingLetters)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"HELLO");
    std::vector<IKvPSPolygon*> before = KvPSMembers(item);
    const LONG changes = item->GetChangeCount();
    item->SetText(u"HELL");
    std::vector<IKvPSPolygon*> after = KvPSMembers(item);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(item->GetChangeCount(), changes + 2);
    // Still centred on the origin.
    EXPECT_NEAR(item->GetInkBounds().left, -item->GetInkBounds().right, 1e-3f);
}

TEST_F(KvPSTextItemTest, SpaceIsAnEmptyMemberThatAdvances)
{
    KvInterfacePtr<KvPSTextItem> joined = MakeItem(u"II");
    KvInterfacePtr<KvPSTextItem> spaced = MakeItem(u"I I");
    std::vector<IKvPSPolygon*> m = KvPSMembers(spaced);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_NE(m[0]->GetPolygon(), nullptr);
    EXPECT_EQ(m[1]->GetPolygon(), nullptr);
    EXPECT_NE(m[2]->GetPolygon(), nullptr);
    // The space pushes the second I further: the ink is wider by about one space advance.
    const float extra = spaced->GetInkBounds().Width() - joined->GetInkBounds().Width();
    EXPECT_GT(extra, 20.0f);  // Liberation Sans: a space is 0.278 em, 96 units to the em
    EXPECT_LT(extra, 30.0f);
}

TEST_F(KvPSTextItemTest, TextBeforeTheFirstFontWaitsForIt)
{
    KvInterfacePtr<KvPSTextItem> item(new KvPSTextItem);
    item->SetText(u"Hi");
    EXPECT_EQ(item->GetCount(), 0);
    EXPECT_EQ(std::u16string(item->GetText()), u"Hi");
    item->SetFont(font);
    EXPECT_EQ(item->GetCount(), 2);
    EXPECT_GT(item->GetInkBounds().Width(), 30.0f);

    item->SetText(nullptr);
    EXPECT_EQ(item->GetCount(), 0);
    EXPECT_TRUE(item->GetInkBounds().IsZero());
    EXPECT_EQ(item->GetText(), nullptr);
}

TEST_F(KvPSTextItemTest, FontChangeRebuildsEveryLetter)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Ab");
    const LONG changes = item->GetChangeCount();
    const KvFloatRect sans = item->GetInkBounds();
    KvInterfacePtr<IKvPSPolygon> firstBefore(KvPSMembers(item)[0], true);
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> serif(
        KvTextFont::CreateFromFile(registry.draw, kLiberationSerif.c_str(), &option, false));
    ASSERT_TRUE(serif);
    item->SetFont(serif);
    EXPECT_GT(item->GetChangeCount(), changes);
    EXPECT_NE(item->GetInkBounds(), sans);
    EXPECT_NEAR(item->GetInkBounds().left, -item->GetInkBounds().right, 1e-3f);
    EXPECT_EQ(serif->GetUserCount(), 1);
    EXPECT_EQ(font->GetUserCount(), 0);
}

TEST_F(KvPSTextItemTest, CharactersWithoutGlyphsBecomeEmptyLettersWithoutHarm)
{
    // A private-use character, one above 0x7FFF and a lone surrogate: the font has none of them.
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"A\uE000\uAC00\xD800" u"B");
    EXPECT_EQ(item->GetCount(), 5);
    EXPECT_GT(item->GetInkBounds().Width(), 40.0f);
    EXPECT_EQ(item->GetResultCount(), 5);
}

TEST_F(KvPSTextItemTest, AspectChangeRebuildsToTheSameGeometry)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Ab");
    std::vector<KvFloatRect> before = KvPSResultBounds(item);
    const LONG changes = item->GetChangeCount();
    item->SetAspect(false);  // unchanged: nothing
    EXPECT_EQ(item->GetUpdatedCount(), 2);
    item->SetAspect(true);
    EXPECT_EQ(item->GetUpdatedCount(), 0);
    EXPECT_TRUE(item->Update());
    EXPECT_GT(item->GetChangeCount(), changes);
    std::vector<KvFloatRect> after = KvPSResultBounds(item);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        KvPSExpectRect(after[i], before[i].left, before[i].top, before[i].right, before[i].bottom, 1e-3f);
}

TEST(KvPSShortRect, FitAspectMoveInsideAndClip)
{
    KvPSShortRect r{0, 0, 100, 200};  // top, left, bottom, right
    r.FitAspect(1, 1, true);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 100);

    // Wider than the bounds: it ends on the bounds' right edge, and clipping cuts it to them.
    const KvPSShortRect bounds{0, 0, 50, 100};
    KvPSShortRect wide{10, -20, 30, 140};
    wide.MoveInside(bounds, false);
    EXPECT_EQ(wide.right, 100);
    EXPECT_EQ(wide.left, -60);
    wide.MoveInside(bounds, true);
    EXPECT_EQ(wide.left, 0);
    EXPECT_EQ(wide.right, 100);

    KvPSShortRect flipped{9, 8, 1, 2};
    flipped.Normalize();
    EXPECT_EQ(flipped.top, 1);
    EXPECT_EQ(flipped.bottom, 9);
    EXPECT_EQ(flipped.left, 2);
    EXPECT_EQ(flipped.right, 8);
}
