#include "host/KvHostStopSignals.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kSignalCame = 's';

// The live guard's flag, and the write end of its pipe: the handler sets the one and writes a
// byte to the other, which wakes the watcher.
std::atomic<bool> g_stopped{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler's atomics must be lock-free");
std::atomic<int> g_wakeFd{-1};

extern "C" void OnStopSignal(int)
{
    g_stopped.store(true);
    const int saved = errno;
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        ssize_t ignored = write(fd, &kSignalCame, 1);
        (void)ignored;
    }
    errno = saved;
}

bool ReadByte(int fd, char& byte)
{
    for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

}  // namespace

KvHostStopSignals::KvHostStopSignals(std::string endLine, int endStatus, int graceMs)
    : m_endLine(std::move(endLine)), m_endStatus(endStatus), m_graceMs(graceMs)
{
    g_stopped.store(false);
    if (pipe2(m_pipe, O_CLOEXEC) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    // A handler never waits on a full pipe: one byte there is enough to wake the watcher.
    fcntl(m_pipe[1], F_SETFL, fcntl(m_pipe[1], F_GETFL) | O_NONBLOCK);
    // The watcher takes none of the signals itself: it is the one thread that must stay free. Its
    // thread starts with the mask of the one that starts it.
    sigset_t held, old;
    sigemptyset(&held);
    for (int sig : kStopSignals)
        sigaddset(&held, sig);
    pthread_sigmask(SIG_BLOCK, &held, &old);
    const bool watching = m_watcher.Start() && m_watcher.Hand([this] { Watch(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!watching)
        return;
    g_wakeFd.store(m_pipe[1]);
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        m_installed[i] = sigaction(kStopSignals[i], nullptr, &m_old[i]) == 0 && m_old[i].sa_handler != SIG_IGN &&
                         sigaction(kStopSignals[i], &sa, nullptr) == 0;
}

KvHostStopSignals::~KvHostStopSignals() { Finish(); }

bool KvHostStopSignals::Finish()
{
    RunEnded();
    for (int i = 0; i < 3; ++i)
        if (m_installed[i])
            sigaction(kStopSignals[i], &m_old[i], nullptr);
    int mine = m_pipe[1];
    g_wakeFd.compare_exchange_strong(mine, -1);
    // The pipe's end closed is the watcher's end too: it reads to the end of what came and stops.
    if (m_pipe[1] >= 0)
        close(m_pipe[1]);
    m_pipe[1] = -1;
    m_watcher.End();
    if (m_pipe[0] >= 0)
        close(m_pipe[0]);
    m_pipe[0] = -1;
    for (bool& installed : m_installed)
        installed = false;
    return Stopped();
}

bool KvHostStopSignals::Stopped() const { return g_stopped.load(); }

const std::atomic<bool>* KvHostStopSignals::StopFlag() const { return &g_stopped; }

void KvHostStopSignals::RunEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runEnded = true;
    m_ended.notify_all();
}

void KvHostStopSignals::Watch()
{
    char byte;
    bool timed = false;
    while (ReadByte(m_pipe[0], byte)) {
        if (timed)
            continue;  // the first signal decides; the others add nothing
        timed = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_ended.wait_for(lock, std::chrono::milliseconds(m_graceMs), [this] { return m_runEnded; }))
            continue;
        // The run is stuck where it cannot hear the signal. The lock stays held: the main thread,
        // coming back now, cannot begin an end of its own beside this one.
        const char* p = m_endLine.data();
        size_t left = m_endLine.size();
        while (left > 0) {
            const ssize_t n = write(STDERR_FILENO, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= (size_t)n;
        }
        _exit(m_endStatus);
    }
}
