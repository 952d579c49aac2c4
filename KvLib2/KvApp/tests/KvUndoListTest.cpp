/*
 * Runs an undo list on entries that log when they are undone, redone and destroyed, then compares
 * that log and the names on both sides of the current position. The log is one global vector
 * shared by all entries, so the order of events across entries can be checked. Since the list
 * holds the last reference to each entry, a "released" line marks the moment the list dropped it.
 */
#include "KvApp/KvStandaloneApp.h"
#include "KvApp/KvUndoList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

class NamedEntry : public virtual IKvUndoEntry, public virtual KvUnknown {
public:
    explicit NamedEntry(const char* name) : m_name(name) {}
    ~NamedEntry() override { g_log.push_back("released " + m_name); }
    void Undo() override { g_log.push_back("undo " + m_name); }
    void Redo() override { g_log.push_back("redo " + m_name); }
    void GetName(KvString& name) override { name = m_name.c_str(); }

private:
    std::string m_name;
};

// Adds entries that the list alone owns.
void AddEntries(IKvUndoList& list, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        auto* entry = new NamedEntry(name);
        list.Add(entry);
        // Gives up the reference that came with new, leaving the one the list took in Add. Without
        // this, dropping an entry from the list would not destroy it and no "released" line would
        // appear.
        entry->Release();
    }
}

std::vector<std::string> UndoHistory(IKvUndoList& list)
{
    std::vector<std::string> names;
    // GetPrevName answers the name at pos and moves pos to the next older entry, null after the
    // oldest, so the loop needs no step of its own.
    for (KvPosition pos = list.GetUndoPosition(); pos;)
        names.push_back(list.GetPrevName(pos).GetText());
    return names;
}

std::vector<std::string> RedoHistory(IKvUndoList& list)
{
    std::vector<std::string> names;
    // Runs the other way, from the entry Redo would take next to the one undone first.
    for (KvPosition pos = list.GetRedoPosition(); pos;)
        names.push_back(list.GetNextName(pos).GetText());
    return names;
}

class KvUndoListTest : public ::testing::Test {
protected:
    // A fixture's list is destroyed after its test body and may log releases then; clearing here
    // keeps those lines out of the next test.
    void SetUp() override { g_log.clear(); }
    KvInterfacePtr<KvUndoList> list{new KvUndoList};
};

TEST_F(KvUndoListTest, UndoRedoAndANewEntryDiscardingTheUndoneOnes)
{
    AddEntries(*list, {"one", "two", "three"});
    EXPECT_EQ(UndoHistory(*list), (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_FALSE(list->CanRedo());

    list->Undo();
    list->Undo();
    EXPECT_EQ(g_log, (std::vector<std::string>{"undo three", "undo two"}));
    KvString name;
    list->GetUndoName(name);
    EXPECT_STREQ(name, "one");
    list->GetRedoName(name);
    EXPECT_STREQ(name, "two");
    EXPECT_EQ(RedoHistory(*list), (std::vector<std::string>{"two", "three"}));

    list->Redo();
    EXPECT_EQ(g_log.back(), "redo two");
    EXPECT_EQ(RedoHistory(*list), std::vector<std::string>{"three"});
    // Puts "two" back among the undone entries, so that the Add below has two of them to discard.
    list->Undo();

    g_log.clear();
    AddEntries(*list, {"four"});
    EXPECT_EQ(g_log, (std::vector<std::string>{"released two", "released three"}));
    EXPECT_EQ(UndoHistory(*list), (std::vector<std::string>{"four", "one"}));
    EXPECT_FALSE(list->CanRedo());
}

TEST_F(KvUndoListTest, UndoingEverythingAndTheEmptyList)
{
    EXPECT_FALSE(list->CanUndo());
    EXPECT_FALSE(list->CanRedo());
    // On an empty list both calls do nothing.
    list->Undo();
    list->Redo();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(list->GetUndoPosition(), nullptr);

    AddEntries(*list, {"one", "two"});
    list->Undo();
    list->Undo();
    list->Undo();  // nothing left: no third call
    EXPECT_EQ(g_log, (std::vector<std::string>{"undo two", "undo one"}));
    EXPECT_FALSE(list->CanUndo());
    EXPECT_EQ(RedoHistory(*list), (std::vector<std::string>{"one", "two"}));
}

TEST_F(KvUndoListTest, MaximumDropsTheOldestAtTheNextAdd)
{
    AddEntries(*list, {"one", "two", "three"});
    list->SetMaxEntries(2);
    EXPECT_EQ(list->GetCount(), 3);  // not yet
    // The list is over its maximum of 2, but each Add drops one entry and brings one, so the count
    // stays at 3 instead of shrinking.
    AddEntries(*list, {"four"});
    EXPECT_EQ(g_log, std::vector<std::string>{"released one"});  // at most one per Add
    EXPECT_EQ(list->GetCount(), 3);
    AddEntries(*list, {"five"});
    EXPECT_EQ(UndoHistory(*list), (std::vector<std::string>{"five", "four", "three"}));
}

TEST_F(KvUndoListTest, DestroyingTheListReleasesEveryEntryOldestFirst)
{
    AddEntries(*list, {"one", "two"});
    // Drops the only reference to the list, which destroys it and with it the entries it owns.
    list.Release();
    EXPECT_EQ(g_log, (std::vector<std::string>{"released one", "released two"}));
}

TEST_F(KvUndoListTest, CreatableThroughTheRegistry)
{
    KvStandaloneApp app;
    KvInterfacePtr<IKvUndoList> created;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvUndoList, IID_IKvUndoList, &created, 0));
    EXPECT_FALSE(created->CanUndo());
}

}  // namespace
