#include "platform/win32/KvThreadSlot.h"

#include "platform/win32/KvModuleEnd.h"

#include <mutex>

namespace {

// The keys with a destroy step this module has made, to give back at its end: plain data, made
// with the module. Keys of plain values have no step to call, and are kept to the end of the
// process, so that values set late in a program's end still read back.
constexpr int kMostKeys = 256;
KvThreadKey* g_made[kMostKeys];
int g_madeCount = 0;
std::mutex g_making;
std::atomic<bool> g_ended{false};

}  // namespace

// A thread that ends afterwards finds no destroy step of this module to call, and an object asked
// for later finds no key. Other threads' objects are left, not destroyed.
void KvThreadKey::EndObjectKeys()
{
    std::lock_guard<std::mutex> guard(g_making);
    g_ended.store(true, std::memory_order_relaxed);
    for (int i = g_madeCount; i-- > 0;) {
        KvThreadKey& made = *g_made[i];
        const auto key = (pthread_key_t)(made.m_made.exchange(0, std::memory_order_relaxed) - 1);
        if (void* value = pthread_getspecific(key)) {
            pthread_setspecific(key, nullptr);
            made.m_destroy(value);
        }
        pthread_key_delete(key);
    }
    g_madeCount = 0;
}

// Registered as the module is loaded, before most static objects that could make an object.
struct KvThreadKeyModuleEnd {
    KvThreadKeyModuleEnd() { KvAtModuleEnd(&KvThreadKey::EndObjectKeys); }
};
static KvThreadKeyModuleEnd g_registerEnd;

bool KvThreadKey::Ended()
{
    return g_ended.load(std::memory_order_relaxed);
}

bool KvThreadKey::Set(void* value)
{
    unsigned made = m_made.load(std::memory_order_acquire);
    if (!made) {
        std::lock_guard<std::mutex> guard(g_making);
        made = m_made.load(std::memory_order_relaxed);
        if (!made) {
            if (m_destroy && (g_ended.load(std::memory_order_relaxed) || g_madeCount == kMostKeys))
                return false;
            pthread_key_t key;
            if (pthread_key_create(&key, m_destroy) != 0)
                return false;
            if (m_destroy)
                g_made[g_madeCount++] = this;
            made = (unsigned)key + 1;
            m_made.store(made, std::memory_order_release);
        }
    }
    return pthread_setspecific((pthread_key_t)(made - 1), value) == 0;
}
