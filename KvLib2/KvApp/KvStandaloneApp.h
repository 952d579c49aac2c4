// A registry for programs and tests that are not the plug-in: the main program's resources and
// an update scheduler of its own.
#pragma once

#include "KvApp/KvApp.h"
#include "KvApp/KvUpdateTarget.h"

class KvStandaloneApp : public KvApp {
public:
    // With attach, the constructing thread is attached at once.
    explicit KvStandaloneApp(bool attach = false);
    ~KvStandaloneApp() override;

    HINSTANCE GetInstanceHandle() override { return nullptr; }
    KvUpdateManager* GetUpdateManager() override { return &m_updates; }

private:
    KvUpdateManager m_updates;
};
