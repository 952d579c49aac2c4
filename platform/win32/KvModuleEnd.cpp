#include "platform/win32/KvModuleEnd.h"

#include <mutex>
#include <vector>

namespace {

// Plain data, so that it still reads true while the last static objects go after the end.
bool g_ended = false;

struct ModuleEnd {
    std::mutex lock;
    std::vector<void (*)()> releases;

    ~ModuleEnd()
    {
        std::vector<void (*)()> run;
        {
            std::lock_guard<std::mutex> guard(lock);
            g_ended = true;
            run.swap(releases);
        }
        // Without the lock: a release may make, and so ask to register, something of its own.
        while (!run.empty()) {
            void (*release)() = run.back();
            run.pop_back();
            release();
        }
    }
};

// Made before, and so destroyed after, every static object that has no priority of its own.
__attribute__((init_priority(101))) ModuleEnd g_moduleEnd;

}  // namespace

void KvAtModuleEnd(void (*release)())
{
    if (g_ended)
        return;
    std::lock_guard<std::mutex> guard(g_moduleEnd.lock);
    if (!g_ended)
        g_moduleEnd.releases.push_back(release);
}
