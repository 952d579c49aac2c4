/*
 * Drives the scheduler that calls targets back at their due times. Tests set the registry's clock,
 * register probe targets with an interval and pass the current time to Dispatch themselves, so no
 * test waits for real time. Each probe records the times it was called at and answers with
 * whatever functions the test gave it. Due times, the two target lists, changes made during a
 * dispatch and threads without a scheduler are covered in turn.
 */
#include "KvApp/KvStandaloneApp.h"
#include "KvApp/KvUpdateTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A target whose callback behaviour each test sets; records the times it was called at.
class ProbeTarget : public KvUpdateTarget {
public:
    std::vector<DWORD> calls;
    // Left empty, either function falls back on the base class's method, so a test replaces just
    // the answer it is about.
    std::function<void(DWORD, KvUpdateResult*)> onUpdate;
    std::function<bool(DWORD, DWORD*)> onNext;

    void Update(DWORD now, KvUpdateResult* result) override
    {
        // Recorded before the callback runs, because a callback may delete this target.
        calls.push_back(now);
        if (onUpdate)
            onUpdate(now, result);
        else
            KvUpdateTarget::Update(now, result);
    }
    bool GetNextUpdate(DWORD now, DWORD* next) override
    {
        return onNext ? onNext(now, next) : KvUpdateTarget::GetNextUpdate(now, next);
    }
};

// Asks for another call one interval after the due time being served.
void Reschedule(DWORD, KvUpdateResult* r) { r->reschedule = true; }

class KvUpdateTargetTest : public ::testing::Test {
protected:
    KvStandaloneApp app{true};
    // Bound through app, so app has to be declared, and thereby built, first.
    KvUpdateManager& updates = *app.GetUpdateManager();
};

TEST_F(KvUpdateTargetTest, TargetIsCalledWhenDueAndReschedulesFromItsDueTime)
{
    // Set before SetUpdate, which counts the interval from the clock: 1000 + 50 = 1050.
    app.SetClock(1000);
    ProbeTarget t;
    t.onUpdate = Reschedule;
    t.SetUpdate(true, 50, 1);
    EXPECT_EQ(updates.GetCount(), 1);
    EXPECT_EQ(updates.GetNextDueTime(), 1050u);

    updates.Dispatch(1049, false);
    EXPECT_TRUE(t.calls.empty());
    updates.Dispatch(1050, false);
    EXPECT_EQ(t.calls, std::vector<DWORD>{1050});
    // Due again one interval after its previous due time (1100), not after the late 1090.
    updates.Dispatch(1090, false);
    updates.Dispatch(1099, false);
    EXPECT_EQ(t.calls.size(), 1u);
    // Served 30 late, yet the next due time is 1100 + 50 = 1150 and not 1130 + 50 = 1180, so
    // lateness does not add up.
    updates.Dispatch(1130, false);
    EXPECT_EQ(t.calls, (std::vector<DWORD>{1050, 1130}));
    EXPECT_EQ(updates.GetNextDueTime(), 1150u);
}

TEST_F(KvUpdateTargetTest, CallbackResultsChooseTheNextDueTime)
{
    struct Case {
        const char* name;
        std::function<void(DWORD, KvUpdateResult*)> update;
        std::function<bool(DWORD, DWORD*)> next;
        bool stillRegistered;
        DWORD nextDue;
    };
    // Times named by a callback are absolute: 400 is the due time itself, not 400 after the
    // dispatch at 100. KV_UPDATE_NEVER takes the target off the list, and is also what the
    // scheduler answers when nothing is registered.
    const Case cases[] = {
        {"default update stops", nullptr, nullptr, false, KV_UPDATE_NEVER},
        {"update names a time", [](DWORD, KvUpdateResult* r) { r->nextTime = 400; }, nullptr, true, 400},
        {"next update names a time", nullptr, [](DWORD, DWORD* n) { *n = 300; return true; }, true, 300},
        {"next update stops", nullptr, [](DWORD, DWORD* n) { *n = KV_UPDATE_NEVER; return true; }, false,
         KV_UPDATE_NEVER},
    };
    for (const Case& c : cases) {
        app.SetClock(0);
        // A new target for each case; the previous one left the scheduler when it was destroyed,
        // so the counts start from 0.
        ProbeTarget t;
        t.onUpdate = c.update;
        t.onNext = c.next;
        t.SetUpdate(true, 100, 1);
        updates.Dispatch(100, false);
        EXPECT_EQ(updates.IsRegistered(&t, 1), c.stillRegistered) << c.name;
        EXPECT_EQ(updates.GetCount(), c.stillRegistered ? 1 : 0) << c.name;
        EXPECT_EQ(updates.GetNextDueTime(), c.nextDue) << c.name;
        // GetNextUpdate answering true spares the Update call.
        EXPECT_EQ(t.calls.size(), c.next ? 0u : 1u) << c.name;
    }
}

TEST_F(KvUpdateTargetTest, ListsAreChosenBySelectorAndListBCanBeSkipped)
{
    ProbeTarget a, b;
    a.onUpdate = b.onUpdate = Reschedule;
    // The scheduler's address selects the same list as 1 (list A), nullptr the same list as 0
    // (list B).
    a.SetUpdate(true, 10, &updates);
    b.SetUpdate(true, 10, nullptr);
    EXPECT_TRUE(updates.IsRegistered(&a, 1));
    EXPECT_TRUE(updates.IsRegistered(&b, 0));
    EXPECT_FALSE(updates.IsRegistered(&b, 1));

    // Passing true leaves list B out. The target b stays due from 10 and is called once at 20, not
    // once for each interval that went by.
    updates.Dispatch(10, true);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_TRUE(b.calls.empty());
    updates.Dispatch(20, false);
    EXPECT_EQ(a.calls.size(), 2u);
    EXPECT_EQ(b.calls.size(), 1u);

    // Registering again reschedules instead of adding; disabling unregisters.
    app.SetClock(100);
    a.SetUpdate(true, 5, 1);
    EXPECT_EQ(updates.GetCount(), 2);
    a.SetUpdate(false, 0, 1);
    b.SetUpdate(false, 0, 1);  // not in list A: nothing happens
    EXPECT_EQ(updates.GetCount(), 1);
}

TEST_F(KvUpdateTargetTest, ChangesFromInsideCallbacksWaitForTheDispatchToEnd)
{
    ProbeTarget first, second, late;
    // The first target removes the second, which is then not called, and registers a third.
    first.onUpdate = [&](DWORD, KvUpdateResult* r) {
        updates.Remove(&second);
        // An interval of 0 makes this target due at once, so it stays uncalled below only because
        // it joins after the dispatch.
        late.SetUpdate(true, 0, 1);
        r->reschedule = true;
    };
    second.onUpdate = Reschedule;
    // Registered before second, so that its callback runs while second is still waiting for its
    // turn.
    first.SetUpdate(true, 10, 1);
    second.SetUpdate(true, 10, 1);

    updates.Dispatch(10, false);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(late.calls.empty());
    EXPECT_FALSE(updates.IsRegistered(&second, 1));
    EXPECT_TRUE(updates.IsRegistered(&late, 1));
    EXPECT_EQ(updates.GetCount(), 2);
}

TEST_F(KvUpdateTargetTest, TargetDestroyedInItsCallbackLeavesBothLists)
{
    auto* doomed = new ProbeTarget;
    ProbeTarget other;
    other.onUpdate = Reschedule;
    doomed->onUpdate = [&](DWORD, KvUpdateResult* r) {
        r->reschedule = true;
        // The reschedule request above must not bring the target back once it is destroyed.
        delete doomed;
    };
    doomed->SetUpdate(true, 1, 1);
    // A target counts once for each list it is in: two for this one and one for other make 3.
    // After the dispatch only other is left, since destruction clears both entries.
    doomed->SetUpdate(true, 1, 0);
    other.SetUpdate(true, 1, 0);
    EXPECT_EQ(updates.GetCount(), 3);
    updates.Dispatch(5, false);
    EXPECT_EQ(updates.GetCount(), 1);
    EXPECT_EQ(other.calls.size(), 1u);
    updates.Dispatch(6, false);
    EXPECT_EQ(other.calls.size(), 2u);
}

TEST(KvUpdateTargetWithoutScheduler, RegistersNowhere)
{
    // A registry without a scheduler, as in the plug-in, and a thread with no registry at all.
    class NoSchedulerApp : public KvApp {
    public:
        HINSTANCE GetInstanceHandle() override { return nullptr; }
        KvUpdateManager* GetUpdateManager() override { return nullptr; }
    } app;
    // Makes this registry the calling thread's, which is where a target looks for its scheduler.
    app.ThreadAttach();
    ProbeTarget t;
    EXPECT_EQ(t.GetUpdateManager(), nullptr);
    // With no scheduler to register with, this call has no effect.
    t.SetUpdate(true, 10, 1);
    app.ThreadDetach();
    // Built after the detach, so it finds no registry on the thread and gets a null scheduler as
    // well.
    ProbeTarget orphan;
    EXPECT_EQ(orphan.GetUpdateManager(), nullptr);
}

}  // namespace
