/*
 * Holds two process-wide hook pointers that the installer swaps and the two query functions call,
 * answering false while a hook is null.
 */
#include "KvUtil2/KvRegistryHooks.h"

#include <atomic>

namespace {

// Installed once by the first registry and read from any thread afterwards.
std::atomic<bool (*)(HINSTANCE*)> g_resourceModule{nullptr};
std::atomic<bool (*)(const GUID&, IKvUnknown**)> g_threadSingleton{nullptr};

}  // namespace

KvRegistryHooks KvInstallRegistryHooks(const KvRegistryHooks& hooks)
{
    // Each pointer is exchanged atomically by itself; the pair is not swapped as one step.
    KvRegistryHooks previous;
    previous.resourceModule = g_resourceModule.exchange(hooks.resourceModule);
    previous.threadSingleton = g_threadSingleton.exchange(hooks.threadSingleton);
    return previous;
}

bool KvRegistryResourceModule(HINSTANCE* module)
{
    auto hook = g_resourceModule.load();
    return hook && hook(module);
}

bool KvRegistryThreadSingleton(const GUID& clsid, IKvUnknown** out)
{
    *out = nullptr;
    // Loaded once, so the null test and the call use the same pointer even if hooks are replaced
    // meanwhile.
    auto hook = g_threadSingleton.load();
    return hook && hook(clsid, out);
}
