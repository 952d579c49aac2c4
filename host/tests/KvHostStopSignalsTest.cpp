// SIGINT, SIGTERM and SIGHUP during a run with the dialog: a run that comes back is cancelled its
// own way, one that does not is ended from the side with the line and status asked for.
#include "host/KvHostStopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The disposition a signal has now.
void (*HandlerOf(int sig))(int)
{
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

class KvHostStopSignalsTest : public testing::Test {
protected:
    // The watcher is a thread of its own: the children of the death tests start afresh.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(KvHostStopSignalsTest, ARunThatDoesNotComeBackIsEndedWithTheLineAndStatusGiven)
{
    for (int sig : kStopSignals) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EXIT(
            {
                // A shell leaves SIGINT ignored for what it starts in the background.
                signal(sig, SIG_DFL);
                KvHostStopSignals stops("lumvero: cancelled; out.png was not written\n", 2, 100);
                raise(sig);
                for (;;)
                    pause();  // stuck, as a run waiting on a display that does not answer
            },
            testing::ExitedWithCode(2), "lumvero: cancelled; out.png was not written");
    }
}

TEST_F(KvHostStopSignalsTest, ARunThatComesBackIsToldAndTheHandlersBeforeAreBack)
{
    for (int sig : kStopSignals) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EXIT(
            {
                signal(sig, SIG_DFL);
                KvHostStopSignals stops("ended from the side\n", 2, 200);
                if (stops.Stopped() || *stops.StopFlag())
                    _exit(10);
                raise(sig);
                // Told before the signal returns: the abort test the filter asks next says yes.
                if (!stops.Stopped() || !*stops.StopFlag())
                    _exit(11);
                if (!stops.Finish())
                    _exit(12);
                if (HandlerOf(sig) != SIG_DFL)
                    _exit(13);
                // Past the grace time the process is still the run's to end.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                _exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(KvHostStopSignalsTest, AnIgnoredSignalStaysIgnored)
{
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            KvHostStopSignals stops("ended from the side\n", 2, 100);
            if (HandlerOf(SIGHUP) != SIG_IGN)
                _exit(10);
            raise(SIGHUP);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (stops.Finish())
                _exit(11);
            _exit(HandlerOf(SIGHUP) == SIG_IGN ? 0 : 12);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
