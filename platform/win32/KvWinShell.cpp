#include "platform/win32/KvWinShell.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace {

constexpr UINT kStarted = 33;
// How long an open waits for the opener's verdict before taking a still-running opener as success.
constexpr auto kOpenerVerdictWait = std::chrono::milliseconds(1000);

int SpawnWords(const std::vector<std::string>& words, pid_t* pid)
{
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    return posix_spawnp(pid, argv[0], nullptr, nullptr, argv.data(), environ);
}

UINT SpawnErrorCode(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return 2;  // ERROR_FILE_NOT_FOUND
    case EACCES:
    case EPERM:
        return 5;
    default:
        return 0;
    }
}

// Runs work on a thread of its own, left to end by itself: false when no thread (or no memory
// for one) can be had.
template <class Work>
bool RunDetached(Work&& work)
{
    try {
        std::thread(std::forward<Work>(work)).detach();
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

// The child's exit status as WaitBriefly gives it.
int ExitVerdict(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

// The child's exit status, or -1 when it still runs after the wait. A child that outlives the
// wait is reaped by a detached waiter, so it never lingers as a zombie; where no thread can be
// had for one, the wait looks in on the child itself, and one that outlives it is reaped when
// this program ends.
int WaitBriefly(pid_t pid)
{
    struct Verdict {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        int status = 0;
    };
    auto verdict = std::make_shared<Verdict>();
    const bool waiter = RunDetached([pid, verdict] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> g(verdict->lock);
        verdict->finished = true;
        verdict->status = status;
        verdict->done.notify_all();
    });
    if (!waiter) {
        const auto until = std::chrono::steady_clock::now() + kOpenerVerdictWait;
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid)
                return ExitVerdict(status);
            if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= until)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::unique_lock<std::mutex> g(verdict->lock);
    if (!verdict->done.wait_for(g, kOpenerVerdictWait, [&] { return verdict->finished; }))
        return -1;
    return ExitVerdict(verdict->status);
}

}  // namespace

std::vector<std::string> KvSplitCommandLine(LPCSTR commandLine)
{
    std::vector<std::string> words;
    if (!commandLine)
        return words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* p = commandLine; *p; ++p) {
        const char c = *p;
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

UINT WinExec(LPCSTR commandLine, UINT)
{
    const std::vector<std::string> words = KvSplitCommandLine(commandLine);
    if (words.empty() || words[0].empty())
        return 0;
    pid_t pid = 0;
    if (const int error = SpawnWords(words, &pid))
        return SpawnErrorCode(error);
    // Not waited for: the program runs on its own, and its end is reaped in the background (where
    // no thread can be had for that, when this program ends).
    RunDetached([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    });
    return kStarted;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int)
{
    const auto code = [](UINT c) { return (HINSTANCE)(ULONG_PTR)c; };
    if (operation && *operation && strcasecmp(operation, "open") != 0)
        return code(SE_ERR_NOASSOC);
    if (!file || !*file)
        return code(SE_ERR_FNF);
    pid_t pid = 0;
    if (const int error = SpawnWords({"xdg-open", file}, &pid))
        return code(error == ENOENT ? SE_ERR_NOASSOC : error == ENOMEM || error == EAGAIN ? SE_ERR_OOM : SE_ERR_NOASSOC);
    // xdg-open's exit codes: 0 done, 1 bad arguments, 2 a file that does not exist, 3 no tool
    // found for the address, 4 the tool failed.
    switch (WaitBriefly(pid)) {
    case -1:
    case 0:
        return code(kStarted);
    case 1:
    case 2:
        return code(SE_ERR_FNF);
    default:
        return code(SE_ERR_NOASSOC);
    }
}
