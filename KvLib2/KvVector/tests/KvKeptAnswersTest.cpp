#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvVector/KvPolygonRendererKept.h"

namespace {

struct Answer {
    std::string name;
    bool cheap = false;
};

// The names kept, in the order they came.
std::vector<std::string> Names(const KvKeptAnswers<Answer>& store)
{
    std::vector<std::string> names;
    store.ForEach([&names](const Answer& a) { names.push_back(a.name); });
    return names;
}

void Keep(KvKeptAnswers<Answer>& store, const std::string& name, size_t size, bool cheap = false)
{
    Answer* a = store.Add(size, [](const Answer& kept) { return kept.cheap; });
    ASSERT_NE(a, nullptr) << name;
    *a = {name, cheap};
}

Answer* Find(KvKeptAnswers<Answer>& store, const std::string& name, bool use)
{
    return store.Find([&name](const Answer& a) { return a.name == name; }, use);
}

using NameList = std::vector<std::string>;

}  // namespace

// Answers held by their sizes: a new one drops those used longest ago until it fits, a find that
// counts as a use keeps an answer from going, and one past the limit alone is refused with
// nothing dropped.
TEST(KvKeptAnswers, ANewAnswerDropsTheLongestUnusedUntilItFits)
{
    KvKeptAnswers<Answer> store(10);
    Keep(store, "a", 4);
    Keep(store, "b", 3);
    Keep(store, "c", 3);
    ASSERT_NE(Find(store, "a", true), nullptr);  // b is now the longest unused
    ASSERT_NE(Find(store, "b", false), nullptr);  // and stays so
    Keep(store, "d", 5);                          // 10 held: b and c go, a stays
    EXPECT_EQ(Names(store), (NameList{"a", "d"}));

    EXPECT_EQ(store.Add(11), nullptr);
    EXPECT_EQ(Names(store), (NameList{"a", "d"}));
    Keep(store, "e", 10);  // as large as the limit: everything else goes
    EXPECT_EQ(Names(store), (NameList{"e"}));
    EXPECT_EQ(Find(store, "a", true), nullptr);
}

// The answers the store is told to drop first go before the others, the oldest of them first;
// with none of them left the oldest of all goes.
TEST(KvKeptAnswers, TheAnswersNamedToGoFirstGoBeforeOlderOnes)
{
    KvKeptAnswers<Answer> store(3);
    Keep(store, "costly1", 1);
    Keep(store, "cheap1", 1, true);
    Keep(store, "cheap2", 1, true);
    Keep(store, "costly2", 1);
    EXPECT_EQ(Names(store), (NameList{"costly1", "cheap2", "costly2"}));
    Keep(store, "costly3", 1);
    EXPECT_EQ(Names(store), (NameList{"costly1", "costly2", "costly3"}));
    Keep(store, "costly4", 1);
    EXPECT_EQ(Names(store), (NameList{"costly2", "costly3", "costly4"}));
}

// Answers removed give back their room, and the store can be emptied and filled again.
TEST(KvKeptAnswers, RemovedAnswersGiveBackTheirRoom)
{
    KvKeptAnswers<Answer> store(6);
    Keep(store, "a", 2);
    Keep(store, "b", 2);
    Keep(store, "a", 2);  // a second answer of the same name
    store.Remove([](const Answer& x) { return x.name == "a"; });
    EXPECT_EQ(Names(store), (NameList{"b"}));
    Keep(store, "c", 4);  // fits beside b in the room the two a's left
    EXPECT_EQ(Names(store), (NameList{"b", "c"}));
    store.Remove([](const Answer&) { return true; });
    EXPECT_TRUE(store.Empty());
    Keep(store, "d", 6);
    EXPECT_EQ(Names(store), (NameList{"d"}));
}
