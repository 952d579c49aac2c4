#include "platform/win32/KvThreadSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constinit KvThreadValue<int> t_number;
constinit KvThreadValue<const char*> t_name;

std::atomic<int> g_made{0}, g_destroyed{0};

struct Counted {
    Counted() { ++g_made; }
    ~Counted() { ++g_destroyed; }
    std::vector<int> items;
};
constinit KvThreadObject<Counted> t_counted;

}  // namespace

// Each thread reads its own values, zero until it sets one, whatever others set.
TEST(KvThreadSlot, EachThreadHasItsOwnValuesFromZero)
{
    t_number.Keep(7);
    EXPECT_TRUE(t_name.Set("main"));
    int seenNumber = -1;
    const char* seenName = "unset";
    std::thread([&] {
        seenNumber = t_number.Get();
        seenName = t_name.Get();
        t_number.Keep(-3);
    }).join();
    EXPECT_EQ(seenNumber, 0);
    EXPECT_EQ(seenName, nullptr);
    EXPECT_EQ(t_number.Get(), 7);
    EXPECT_STREQ(t_name.Get(), "main");
    t_number.Set(0);
    EXPECT_EQ(t_number.Get(), 0);
}

// A thread's object is made on its first ask, the same one after, kept apart from other threads'
// and destroyed when its thread ends.
TEST(KvThreadSlot, AThreadsObjectIsMadeOnceAndDestroyedWithItsThread)
{
    Counted& mine = t_counted.Get();
    mine.items.assign(3, 1);
    const int madeBefore = g_made, destroyedBefore = g_destroyed;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            Counted& own = t_counted.Get();
            EXPECT_TRUE(own.items.empty());
            own.items.push_back(t);
            EXPECT_EQ(&t_counted.Get(), &own);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_made - madeBefore, 4);
    EXPECT_EQ(g_destroyed - destroyedBefore, 4);
    EXPECT_EQ(&t_counted.Get(), &mine);
    EXPECT_EQ(mine.items, std::vector<int>(3, 1));
}
