#include "KvUtil2/KvSideWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

TEST(KvSideWorker, RunsPiecesInOrderOffTheCallersThreadOnlyOnceStarted)
{
    KvSideWorker worker;
    EXPECT_FALSE(worker.Hand([] {}));  // not started: nothing queued
    worker.Wait();                     // nor anything to wait for
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.Start());  // once only
    std::vector<int> order;
    std::thread::id ranOn;
    bool onItsThread = false;
    worker.Hand([&] { onItsThread = worker.OnItsThread(); });
    EXPECT_FALSE(worker.OnItsThread());
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(worker.Hand([&, i] {
            order.push_back(i);
            ranOn = std::this_thread::get_id();
        }));
    worker.Wait();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[(size_t)i], i);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(onItsThread);
    worker.End();
    EXPECT_FALSE(worker.Running());
    EXPECT_FALSE(worker.Hand([] {}));
}

TEST(KvSideWorker, HandsTheFirstFailureBackToTheWaiterOnceAndRunsThePiecesAfterIt)
{
    KvSideWorker worker;
    ASSERT_TRUE(worker.Start());
    bool after = false;
    worker.Hand([] { throw std::runtime_error("first"); });
    worker.Hand([] { throw std::runtime_error("second"); });
    worker.Hand([&] { after = true; });
    try {
        worker.Wait();
        ADD_FAILURE() << "the failure was not handed back";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "first");
    }
    EXPECT_TRUE(after);
    worker.Wait();  // handed back once: nothing more to throw
    // A piece that hands another: the waiter waits for both.
    bool handedOn = false;
    worker.Hand([&] { worker.Hand([&] { handedOn = true; }); });
    worker.Wait();
    EXPECT_TRUE(handedOn);
}

TEST(KvSideWorker, EndingWhileWorkWaitsFinishesThePieceRunningAndDropsTheRest)
{
    auto worker = std::make_unique<KvSideWorker>();
    ASSERT_TRUE(worker->Start());
    std::promise<void> begun, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstEnded{false}, laterRan{false};
    worker->Hand([&, released] {
        begun.set_value();
        released.wait();
        firstEnded = true;
    });
    begun.get_future().wait();
    auto capture = std::make_shared<int>(0);
    for (int i = 0; i < 3; ++i)
        worker->Hand([&laterRan, capture] { laterRan = true; });
    worker->Hand([] { throw std::runtime_error("never run"); });
    std::thread ender([&] { worker->End(); });
    // End lets the waiting pieces' captures go before it waits for the one running.
    for (int i = 0; i < 5000 && capture.use_count() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(capture.use_count(), 1);
    EXPECT_FALSE(firstEnded);
    release.set_value();
    ender.join();
    EXPECT_TRUE(firstEnded);
    EXPECT_FALSE(laterRan);
    EXPECT_FALSE(worker->Running());
    worker->Wait();  // ended: returns at once, throws nothing
    worker.reset();
}

TEST(KvSideWorker, APieceMayLetItsWorkerGo)
{
    // As a download's last reference can be dropped by a callback on the download's own thread.
    auto* worker = new KvSideWorker;
    ASSERT_TRUE(worker->Start());
    std::promise<void> handed, gone;
    std::shared_future<void> allHanded = handed.get_future().share();
    std::future<void> goneFuture = gone.get_future();
    worker->Hand([worker, allHanded, &gone] {
        allHanded.wait();
        delete worker;
        gone.set_value();
    });
    worker->Hand([] { ADD_FAILURE() << "a piece ran after its worker was let go"; });
    handed.set_value();
    ASSERT_EQ(goneFuture.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The thread ends on its own after the piece; give it the moment to, so that a leak or a use
    // of the freed worker shows under the sanitizers.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
