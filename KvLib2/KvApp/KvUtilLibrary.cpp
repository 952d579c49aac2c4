// The built-in library that every registry registers when it is built.
#include "KvApp/KvApp.h"
#include "KvApp/KvRandomNumberManager.h"

namespace {

const KvClassTableEntry kUtilClasses[] = {
    {&CLSID_KvRandomNumberManager, KvCreateRandomNumberManager},
    {nullptr, nullptr},
};

KvLibraryEntryPoint* g_utilLibrary = nullptr;

}  // namespace

IKvLibraryEntryPoint* GetUtilLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_utilLibrary, kUtilClasses, -1);
}
