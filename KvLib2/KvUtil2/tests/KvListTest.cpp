/*
 * Exercises the linked list KvList and the slot pool KvPtrInstanceList through their public calls.
 * Tests that reorder a list compare it with an expected sequence through one helper, which walks
 * the chain in both directions, so a broken back link fails as surely as a wrong order. The last
 * two tests follow ownership: the reference count of an object as it leaves the list, and the busy
 * count as walks share two slots.
 */
#include "KvUtil2/KvList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// GetNext and GetPrev return the value at the position and move the position on, so each loop ends
// when it turns null; an empty list gives an empty vector. A mismatch is reported without
// stopping, and the forward order is still returned.
std::vector<int> Values(const KvList<int>& list)
{
    std::vector<int> out;
    for (KvPosition pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    // The backward walk must see the same chain.
    std::vector<int> back;
    for (KvPosition pos = list.GetTailPosition(); pos;)
        back.insert(back.begin(), list.GetPrev(pos));
    EXPECT_EQ(out, back);
    EXPECT_EQ((size_t)list.GetCount(), out.size());
    return out;
}

TEST(KvList, InsertionByKey)
{
    KvList<int> list;
    EXPECT_EQ(list.AddTail(1), 1);
    EXPECT_EQ(list.AddTail(2), 2);
    list.AddHead(0);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));

    list.InsertBefore(5, 2);   // before the key
    list.InsertAfter(6, 1);    // after the key
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 6, 5, 2}));
    list.InsertBefore(7, 99);  // missing key: at the tail
    // The return value is the new element count: seven values are in the list once 8 stands in
    // front.
    EXPECT_EQ(list.InsertAfter(8, 99), 7);  // missing key: at the head
    EXPECT_EQ(Values(list), (std::vector<int>{8, 0, 1, 6, 5, 2, 7}));
    list.InsertBefore(9);      // no key: at the head
    list.InsertAfter(10);      // no key: at the tail
    EXPECT_EQ(Values(list), (std::vector<int>{9, 8, 0, 1, 6, 5, 2, 7, 10}));

    // Index 1 of the list above is 8, so 11 lands between 9 and 8; a null position puts 12 at the
    // head.
    list.InsertBeforeAt(list.FindIndex(1), 11);
    list.InsertBeforeAt(nullptr, 12);
    EXPECT_EQ(Values(list), (std::vector<int>{12, 9, 11, 8, 0, 1, 6, 5, 2, 7, 10}));
}

TEST(KvList, PositionsAfterRemoval)
{
    KvList<int> list;
    for (int v : {1, 2, 3, 2, 4})
        list.AddTail(v);

    EXPECT_TRUE(list.Remove(2));  // the occurrence nearer the tail
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(list.Remove(42));

    // Removing the node under a walk's position is safe once the walk has moved on.
    for (KvPosition pos = list.GetHeadPosition(); pos;) {
        KvPosition here = pos;
        if (list.GetNext(pos) == 3) {
            EXPECT_EQ(list.RemoveAt(here), 3);
        }
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4}));

    EXPECT_EQ(list.RemoveHead(), 1);
    EXPECT_EQ(list.RemoveTail(), 4);
    // With one element left, head and tail are the same node, and removing it must clear both
    // ends.
    EXPECT_EQ(list.GetHeadPosition(), list.GetTailPosition());
    EXPECT_EQ(list.RemoveAt(list.GetHeadPosition()), 2);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    list.AddTail(5);  // an emptied list links again from scratch
    EXPECT_EQ(Values(list), (std::vector<int>{5}));
}

TEST(KvList, IndexAccess)
{
    KvList<int> list;
    for (int v = 0; v < 7; ++v)
        list.AddTail(v * 10);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(list.GetAt(list.FindIndex(i)), i * 10);
    EXPECT_EQ(list.FindIndex(6), list.GetTailPosition());
    EXPECT_EQ(list.FindIndex(7), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    int out = -1;
    EXPECT_TRUE(list.GetAtIndex(3, &out));
    EXPECT_EQ(out, 30);
    // A failed lookup leaves the output alone, so the 30 from the call before is still there.
    EXPECT_FALSE(list.GetAtIndex(7, &out));
    EXPECT_EQ(out, 30);
    list.SetAt(list.FindIndex(3), 33);
    EXPECT_EQ(list.GetAt(list.FindIndex(3)), 33);
}

struct Counted : KvUnknown {};

TEST(KvList, InterfacePointerHeadHandsOverTheReference)
{
    KvList<Counted*> list;
    Counted* object = new Counted;
    object->AddRef();  // one reference for the list, one kept here
    list.AddTail(object);
    {
        KvInterfacePtr<Counted> head = list.RemoveHeadPtr();
        EXPECT_EQ(head.Get(), object);
        // Still two references: the list's own has passed to the smart pointer, whose destructor
        // then brings the count down to 1.
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_TRUE(list.IsEmpty());
    object->Release();
}

TEST(KvPtrInstanceList, SlotsAreSharedAndGivenBack)
{
    KvPtrInstanceList<int*, 2> list;
    {
        KvPtrInstanceListWalk<KvPtrInstanceList<int*, 2>> first(list), second(list);
        EXPECT_TRUE(first.HasSlot());
        EXPECT_TRUE(second.HasSlot());
        EXPECT_NE(first.GetSlot(), second.GetSlot());
        EXPECT_EQ(list.GetBusyCount(), 2);

        int index = 77;
        // A failed acquire leaves the index as it was; 77 is no valid slot number, so a write
        // would show.
        list.AcquireSlot(index);  // a third walk gets no slot
        EXPECT_EQ(index, 77);
        EXPECT_EQ(list.GetBusyCount(), 2);

        KvPtrInstanceListWalk<KvPtrInstanceList<int*, 2>> third(list);
        EXPECT_FALSE(third.HasSlot());
        second.Lock();
        // The busy count may exceed the number of slots, and the end of the walks must bring it
        // back to 0.
        EXPECT_EQ(list.GetBusyCount(), 3);
    }
    EXPECT_EQ(list.GetBusyCount(), 0);
    EXPECT_FALSE(list.IsSlotInUse(0));
    EXPECT_FALSE(list.IsSlotInUse(1));
}

}  // namespace
