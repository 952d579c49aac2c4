// The module's one export: every host call goes to the application object's Dispatch.
#pragma once

#include "plugin/framework/KvPSFilter.h"

#define KV_PS_PLUGIN_ENTRY(application)                                                          \
    extern "C" __attribute__((visibility("default"))) void PluginMain(                            \
        int16 selector, FilterRecord* filterRecord, int32* data, int16* result)                   \
    {                                                                                             \
        (application).Dispatch(selector, filterRecord, data, result);                            \
    }
