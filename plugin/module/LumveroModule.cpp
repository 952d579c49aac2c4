// The Lumvero plug-in module: its application object, its start-up and its entry.
#include "plugin/host/KvPSEntry.h"

namespace {

// Until the styled-text application object takes its place, the filter runs the framework's own
// tile loop, whose renderer leaves the host's output as the source.
class KvPSShellPlugin : public KvPSFilter {
public:
    void Start() override
    {
        SetWithTransparency(true);
        FilterImage();
    }
};

KvPSShellPlugin theApp;
KvAfxModuleRun theModuleRun(theApp);

}  // namespace

KV_PS_PLUGIN_ENTRY(theApp)
