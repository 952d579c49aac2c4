// SIGINT, SIGTERM and SIGHUP while the plug-in runs its dialog: the run stops as if cancelled.
//
// The signal is noted (Stopped(); the abort test the filter asks answers yes from then on), and
// a window the plug-in shows closes as if the user closed it (its window layer passes the signal
// on to this handler and ends its dialog). When the run has not come back within the grace time
// (the display does not answer, and the plug-in waits on it), the process is ended from a thread
// of its own: the line given goes to standard error and the process exits with the status
// given, at once, touching nothing the run was doing. The settings stay as the run left them:
// every change of a setting is a whole file renamed into place, so an end at any moment leaves
// each one as it was before or after that change.
//
// One at a time. A signal the process ignored stays ignored; the handlers before are put back
// when it ends.
#pragma once

#include "KvUtil2/KvSideWorker.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>

class KvHostStopSignals {
public:
    KvHostStopSignals(std::string endLine, int endStatus, int graceMs = 500);
    ~KvHostStopSignals();
    KvHostStopSignals(const KvHostStopSignals&) = delete;
    KvHostStopSignals& operator=(const KvHostStopSignals&) = delete;

    // A signal came: the run is to stop (set by the handler itself, before the signal returns).
    bool Stopped() const;
    const std::atomic<bool>* StopFlag() const;
    // The run came back: the caller ends it its own way. The handlers before are put back (a
    // signal from now on does what it did before); answers whether a signal came meanwhile.
    bool Finish();

private:
    void Watch();
    void RunEnded();

    std::string m_endLine;
    int m_endStatus;
    int m_graceMs;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_runEnded = false;
    int m_pipe[2] = {-1, -1};
    struct sigaction m_old[3];
    bool m_installed[3] = {false, false, false};
    KvSideWorker m_watcher;
};
