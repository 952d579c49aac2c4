// Text runs: the chain of a line and the edits that rebuild it.
#include "KvRichTextFixture.h"
#include "KvText/KvLineItem2.h"

namespace {

// A null text reads as an empty string, so the tests can compare a run without characters to u"".
// Trailing spaces are not part of this text: the run counts them apart, so "cd " is stored as "cd"
// with a count of 1.
std::u16string Stored(IKvTextItem2* run)
{
    return run->GetText() ? std::u16string(run->GetText()) : std::u16string();
}

// The texts of a chain walked forwards, checking the backward links on the way.
std::vector<std::u16string> Walk(IKvTextItem2* first)
{
    std::vector<std::u16string> out;
    IKvTextItem2* previous = nullptr;
    for (IKvTextItem2* run = first; run; run = run->GetNext()) {
        // The first run must have no predecessor, so a walk has to start at the head of its chain.
        // After a cut, this also proves that the new head has lost its link back.
        EXPECT_EQ(run->GetPrevious(), previous);
        out.push_back(Stored(run));
        previous = run;
    }
    return out;
}

using Texts = std::vector<std::u16string>;

}  // namespace

TEST(KvTextItem2Chain, InsertingAChainKeepsTheLinksConsistentAtBothEnds)
{
    KvRichTextFixture f;
    KvInterfacePtr<KvLineItem2> line(new KvLineItem2);
    auto a = f.Run(u"a"), d = f.Run(u"d");
    line->SetFirstItem(a);
    a->InsertAfter(d);
    auto b = f.Run(u"b"), c1 = f.Run(u"c1"), c2 = f.Run(u"c2");
    b->InsertAfter(c1);
    c1->InsertAfter(c2);
    // b brings c1 and c2 along: the whole chain goes between a and d, so c2 has to link to d and d
    // back to c2.
    a->InsertAfter(b);
    EXPECT_EQ(Walk(line->GetFirstItem()), (Texts{u"a", u"b", u"c1", u"c2", u"d"}));
    // c1 and c2 were linked to b before b had a line, so the insertion has to set the line on
    // every run it brings in, not on b alone.
    for (IKvTextItem2* run = line->GetFirstItem(); run; run = run->GetNext())
        EXPECT_EQ(run->GetLine(), static_cast<IKvLineItem2*>(line.Get()));
    // The line's metrics grew to the runs'.
    EXPECT_FLOAT_EQ(line->GetAscent(), 800 * kGridUnit);

    auto z = f.Run(u"z");
    d->InsertBefore(z);
    EXPECT_EQ(Walk(line->GetFirstItem()), (Texts{u"a", u"b", u"c1", u"c2", u"z", u"d"}));
    // This extra reference spans Remove and the checks after it; the Release below gives back
    // exactly this one.
    c1->AddRef();
    c1->Remove();
    EXPECT_EQ(Walk(line->GetFirstItem()), (Texts{u"a", u"b", u"c2", u"z", u"d"}));
    EXPECT_EQ(c1->GetLine(), nullptr);
    EXPECT_EQ(c1->GetNext(), nullptr);
    c1->Release();

    // Moving the tail to another line cuts the chain in front of it.
    KvInterfacePtr<KvLineItem2> other(new KvLineItem2);
    z->MoveToLine(other);
    other->SetFirstItem(z);
    z->Release();  // the reference the cut link held passed to this caller
    EXPECT_EQ(Walk(line->GetFirstItem()), (Texts{u"a", u"b", u"c2"}));
    EXPECT_EQ(Walk(other->GetFirstItem()), (Texts{u"z", u"d"}));
    // d was not moved itself; it follows z because it stands behind it in the chain.
    EXPECT_EQ(d->GetLine(), static_cast<IKvLineItem2*>(other.Get()));
}

TEST(KvTextItem2Chain, ReleasingTheHeadOfALongChainFreesItWithoutRecursion)
{
    KvRichTextFixture f;
    auto head = f.Run(u"h");
    // A raw pointer is enough here: each loop's own pointer to its run ends with the loop body,
    // and the chain's reference keeps the run alive for the next InsertAfter.
    IKvTextItem2* tail = head;
    for (int i = 0; i < 200000; ++i) {
        KvInterfacePtr<KvTextItem2> run(new KvTextItem2);
        tail->InsertAfter(run);
        tail = run;
    }
    // A run held elsewhere survives, with the runs after it.
    KvInterfacePtr<IKvTextItem2> kept(head->GetNext()->GetNext(), true);
    KvInterfacePtr<IKvTextItem2> afterKept(kept->GetNext(), true);
    // Freeing goes from run to run and has to stop at kept, the third run, which has an owner
    // outside the chain. One nested call per run could exhaust the stack at this length.
    head.Release();
    EXPECT_EQ(kept->GetNext(), afterKept.Get());
}

TEST(KvTextItem2Chain, TruncateAndRemoveFirstMoveCharactersIntoAndOutOfTheTrailingSpaces)
{
    KvRichTextFixture f;
    // keep counts spaces as well as letters. Keeping 3 of "ab  c" leaves "ab" and one space, and
    // that space, now last, turns from a stored character into a trailing one.
    struct {
        const char16_t* text;
        int keep;
        const char16_t* stored;
        int trailing;
    } truncations[] = {{u"ab  c", 3, u"ab", 1}, {u"abcde ", 7, u"abcde", 0}, {u"abcde ", 6, u"abcde", 1},
                       {u"abc", 0, u"", 0},     {u"   ", 2, u"", 2},         {u"ab cd", 2, u"ab", 0}};
    for (auto& c : truncations) {
        auto run = f.Run(c.text);
        // Set on each run to show that truncating drops the tab, even where keep covers the whole
        // text.
        run->SetEndTab(true);
        run->Truncate(c.keep, false);
        EXPECT_EQ(Stored(run), c.stored) << c.keep;
        EXPECT_EQ(run->GetTrailingSpaceCount(), c.trailing) << c.keep;
        EXPECT_FALSE(run->HasEndTab());
    }
    // The run is nine positions long: five letters, three trailing spaces and the tab, removed in
    // that order. Removing 7 takes the letters and two spaces and leaves one space and the tab; 9
    // takes the tab too.
    struct {
        int count;
        const char16_t* stored;
        int trailing;
        bool endTab;
    } removals[] = {{2, u"cde", 3, true}, {5, u"", 3, true}, {7, u"", 1, true}, {9, u"", 0, false}};
    for (auto& c : removals) {
        auto run = f.Run(u"abcde   ");
        run->SetEndTab(true);
        run->SetTabWidth(5);
        run->RemoveFirst(c.count);
        EXPECT_EQ(Stored(run), c.stored) << c.count;
        EXPECT_EQ(run->GetTrailingSpaceCount(), c.trailing) << c.count;
        EXPECT_EQ(run->HasEndTab(), c.endTab) << c.count;
    }
}

TEST(KvTextItem2Chain, SplittingMovesTheFittingWordsIntoTheHead)
{
    KvRichTextFixture f;
    // Letters advance 500 units and a space 250, so "abcd" ends at 2000 and its space at 2250,
    // within the 2510 given below.
    auto run = f.Run(u"abcd efg");
    auto head = f.Run(nullptr);
    // Room for "abcd e": the break falls at the space (index 4).
    EXPECT_EQ(run->SplitAtWidth(head, 2500 * kGridUnit + 10 * kGridUnit, true, false), 5);
    EXPECT_EQ(Stored(head), u"abcd");
    // The 5 returned counts the four letters and the space. The space goes with the head as a
    // trailing one, so the rest starts at a letter.
    EXPECT_EQ(head->GetTrailingSpaceCount(), 1);
    EXPECT_EQ(Stored(run), u"efg");

    // No space in reach: nothing moves, unless the run must give at least one character.
    auto word = f.Run(u"abcdef");
    // Two letters would fit into 1200 units, but with the third argument true the break has to
    // fall at a space, and this word has none.
    EXPECT_EQ(word->SplitAtWidth(head, 1200 * kGridUnit, true, true), -1);
    EXPECT_EQ(Stored(word), u"abcdef");
    // Not even one letter fits into 100 units, so this one is forced out. The head still holds
    // "abcd" from the first split, and its text is replaced, not extended.
    EXPECT_EQ(word->SplitAtWidth(head, 100 * kGridUnit, false, true), 1);
    EXPECT_EQ(Stored(head), u"a");
    EXPECT_EQ(Stored(word), u"bcdef");
}

TEST(KvTextItem2Chain, OnlyRunsOfOneStyleMerge)
{
    KvRichTextFixture f;
    auto a = f.Run(u"ab"), b = f.Run(u"cd ");
    EXPECT_TRUE(a->Merge(b));
    EXPECT_EQ(Stored(a), u"abcd");
    EXPECT_EQ(a->GetTrailingSpaceCount(), 1);
    // Trailing spaces cannot be followed by characters.
    EXPECT_FALSE(a->Merge(f.Run(u"x")));
    // A run of spaces alone may follow trailing spaces: its two add to the one already there.
    EXPECT_TRUE(a->Merge(f.Run(u"  ")));
    EXPECT_EQ(a->GetTrailingSpaceCount(), 3);

    // Each entry changes a single property of the second run, so a refusal can be traced to that
    // property.
    void (*differences[])(KvTextItem2*) = {
        [](KvTextItem2* r) { r->SetSize(13); },          [](KvTextItem2* r) { r->SetBold(true); },
        [](KvTextItem2* r) { r->SetItalic(true); },      [](KvTextItem2* r) { r->SetOutline(true); },
        [](KvTextItem2* r) { r->SetScriptPosition(1); }, [](KvTextItem2* r) { r->SetFont(nullptr); },
        [](KvTextItem2* r) { r->SetUnderlinePen(std::make_shared<KvVectorPenProperties2>()); },
    };
    for (auto differ : differences) {
        auto x = f.Run(u"x"), y = f.Run(u"y");
        differ(y);
        EXPECT_FALSE(x->Merge(y));
        // A refused merge must leave the first run's text as it was.
        EXPECT_EQ(Stored(x), u"x");
    }
    // A tab ends its run, so nothing can be appended behind it. On the second run, as below, it
    // stays at the end, and the merged run takes it over with its width.
    auto tabbed = f.Run(u"x");
    tabbed->SetEndTab(true);
    EXPECT_FALSE(tabbed->Merge(f.Run(u"y")));
    auto x = f.Run(u"x"), y = f.Run(u"y");
    y->SetEndTab(true);
    y->SetTabWidth(12);
    EXPECT_TRUE(x->Merge(y));
    EXPECT_TRUE(x->HasEndTab());
    EXPECT_EQ(x->GetTabWidth(), 12.0f);
}

TEST(KvTextItem2Chain, RunsInFlowContinueIntoTheNextLinesAndTheCloneKeepsTheStyle)
{
    KvRichTextFixture f;
    KvInterfacePtr<KvLineItem2> first(new KvLineItem2), empty(new KvLineItem2), last(new KvLineItem2);
    first->InsertAfter(empty);
    empty->InsertAfter(last);
    auto a = f.Run(u"a"), b = f.Run(u"b"), c = f.Run(u"c");
    first->SetFirstItem(a);
    a->InsertAfter(b);
    last->SetFirstItem(c);
    // The line between has no runs, so the search has to pass over it in both directions.
    EXPECT_EQ(b->GetNextInFlow(), c.Get());
    EXPECT_EQ(c->GetPreviousInFlow(), b.Get());
    EXPECT_EQ(a->GetPreviousInFlow(), nullptr);
    EXPECT_EQ(c->GetNextInFlow(), nullptr);

    a->SetHorizontalScale(1.5f);
    a->SetScriptPosition(2);
    a->SetLetterSpacing(2.0f);
    KvInterfacePtr<IKvTextItem2> clone(a->Clone(true));
    EXPECT_EQ(Stored(clone), u"a");
    EXPECT_EQ(clone->GetHorizontalScale(), 1.5f);
    EXPECT_EQ(clone->GetScriptPosition(), 2);
    // Letter spacing is the exception: the clone starts at 0 although a was given 2 pixels, so a
    // caller that needs it has to set it again.
    EXPECT_EQ(dynamic_cast<KvTextItem2*>(clone.Get())->GetLetterSpacingUnits(), 0);
    // a is followed by b, but the clone stands alone, outside the chain.
    EXPECT_EQ(clone->GetNext(), nullptr);
    first->SetFirstItem(nullptr);
    last->SetFirstItem(nullptr);
}
