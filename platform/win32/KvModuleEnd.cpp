#include "platform/win32/KvModuleEnd.h"

#include <mutex>
#include <vector>

namespace {

struct ModuleEnd {
    std::mutex lock;
    std::vector<void (*)()> releases;

    ~ModuleEnd()
    {
        while (!releases.empty()) {
            void (*release)() = releases.back();
            releases.pop_back();
            release();
        }
    }
};

// Made before, and so destroyed after, every static object that has no priority of its own.
__attribute__((init_priority(101))) ModuleEnd g_moduleEnd;

}  // namespace

void KvAtModuleEnd(void (*release)())
{
    std::lock_guard<std::mutex> guard(g_moduleEnd.lock);
    g_moduleEnd.releases.push_back(release);
}
