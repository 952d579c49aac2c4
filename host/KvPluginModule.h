// A filter module loaded by the host: the shared object, its property list and its entry.
#pragma once

#include "platform/filter/KvPIFilter.h"
#include "platform/filter/KvPropertyList.h"
#include "platform/win32/KvWinTypes.h"

#include <string>

class KvPluginModule {
public:
    KvPluginModule() = default;
    ~KvPluginModule() { Unload(); }
    KvPluginModule(const KvPluginModule&) = delete;
    KvPluginModule& operator=(const KvPluginModule&) = delete;

    // Loads the module and checks that it is a filter for RGB images whose entry exists.
    // False with a reason otherwise; nothing stays loaded then.
    bool Load(const std::string& path, std::string& error);
    void Unload();

    KvPluginEntry Entry() const { return m_entry; }
    const KvFilterDescription& Description() const { return m_description; }
    HMODULE Module() const { return m_module; }

private:
    HMODULE m_module = nullptr;
    KvPluginEntry m_entry = nullptr;
    KvFilterDescription m_description;
};
