// The Lumvero plug-in module: its application object, its start-up and its entry.
#include "plugin/app/KvPSTextPlugin.h"
#include "plugin/framework/KvPSEntry.h"

namespace {

KvPSTextPlugin theApp;
KvAfxModuleRun theModuleRun(theApp);

}  // namespace

KV_PS_PLUGIN_ENTRY(theApp)
