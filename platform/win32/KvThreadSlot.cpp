#include "platform/win32/KvThreadSlot.h"

#include "platform/win32/KvModuleEnd.h"

#include <mutex>
#include <pthread.h>

namespace {

// The keys with a destroy step this module has made, to give back at its end: plain data, made
// with the module. Keys of plain values have no step to call, and are kept to the end of the
// process, so that values set late in a program's end still read back.
constexpr int kMostKeys = 256;
struct MadeKey {
    pthread_key_t key;
    void (*destroy)(void*);
};
MadeKey g_made[kMostKeys];
int g_madeCount = 0;
std::mutex g_making;
std::atomic<bool> g_ended{false};

// Destroys the ending thread's objects and gives their keys back: a thread that ends afterwards
// finds no destroy step of this module to call. Other threads' objects are left, not destroyed.
void EndKeys()
{
    std::lock_guard<std::mutex> guard(g_making);
    g_ended.store(true, std::memory_order_relaxed);
    for (int i = g_madeCount; i-- > 0;) {
        const MadeKey& made = g_made[i];
        if (void* value = pthread_getspecific(made.key)) {
            pthread_setspecific(made.key, nullptr);
            made.destroy(value);
        }
        pthread_key_delete(made.key);
    }
    g_madeCount = 0;
}

// Registered as the module is loaded, before most static objects that could make an object.
struct RegisterEnd {
    RegisterEnd() { KvAtModuleEnd(&EndKeys); }
} g_registerEnd;

}  // namespace

bool KvThreadKey::Ended()
{
    return g_ended.load(std::memory_order_relaxed);
}

void* KvThreadKey::GetMade(unsigned key) const
{
    // An object's key given back may be another module's by now.
    return m_destroy && Ended() ? nullptr : pthread_getspecific((pthread_key_t)key);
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
                g_made[g_madeCount++] = {key, m_destroy};
            made = (unsigned)key + 1;
            m_made.store(made, std::memory_order_release);
        }
    }
    if (m_destroy && Ended())
        return false;
    return pthread_setspecific((pthread_key_t)(made - 1), value) == 0;
}
