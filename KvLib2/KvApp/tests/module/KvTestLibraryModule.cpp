// A library module for the registry's LoadDLL tests: one class, and a count of its live objects.
#include "KvApp/KvLibraryEntryPoint.h"

// {6C1E2A40-0D55-4B8E-9A61-3F2B7C9D0E11}
KV_DEFINE_GUID(CLSID_KvTestModuleObject, 0x6C1E2A40, 0x0D55, 0x4B8E, 0x9A, 0x61, 0x3F, 0x2B, 0x7C, 0x9D, 0x0E, 0x11);

namespace {

int g_live = 0;

struct ModuleObject : public virtual KvUnknown {
    ModuleObject() { ++g_live; }
    ~ModuleObject() override { --g_live; }
};

#ifndef KV_TEST_MODULE_WITHOUT_ENTRY
const KvClassTableEntry kClasses[] = {
    {&CLSID_KvTestModuleObject, KvCreateClass<ModuleObject>},
    {nullptr, nullptr},
};
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int KvTestModuleLiveObjects() { return g_live; }

#ifndef KV_TEST_MODULE_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) IKvLibraryEntryPoint* GetIKvLibraryEntryPoint()
{
    // A fresh library each time, with the caller's one reference.
    return new KvLibraryEntryPoint(kClasses, -1, true);
}
#endif
