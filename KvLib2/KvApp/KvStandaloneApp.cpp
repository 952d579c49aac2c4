#include "KvApp/KvStandaloneApp.h"

KvStandaloneApp::KvStandaloneApp(bool attach)
{
    if (attach)
        ThreadAttach();
}

// The shared objects may still hold update targets that unregister from the scheduler, so
// they go before it does.
KvStandaloneApp::~KvStandaloneApp() { Shutdown(); }
