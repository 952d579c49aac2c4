// The end of a module (the plug-in, or a program): when it is unloaded, or when the program it is
// part of exits. What a module makes once and keeps for the whole of its life (tables made on
// first use) is freed then, after every other static object of the module has been destroyed,
// so that none of them can still reach it, and nothing is left behind an unloaded module.
#pragma once

#include <mutex>
#include <utility>

// Registers release to run at the module's end, the one registered last first. Once the end has
// run, nothing more is registered: what is made that late stays made.
void KvAtModuleEnd(void (*release)());

// One object of T for the whole module, made on first use and freed at the module's end. A
// caller that comes after the end (a static object destroyed even later) gets a new one, kept.
// Tag tells apart the singletons of one type (a type of the caller's own, often a local one).
template <class T, class Tag>
T& KvModuleSingleton()
{
    static T* object = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        object = new T;
        KvAtModuleEnd([] { delete std::exchange(object, nullptr); });
    });
    if (!object)
        object = new T;
    return *object;
}
