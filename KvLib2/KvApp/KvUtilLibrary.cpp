// The built-in library that every registry registers when it is built.
#include "KvApp/KvApp.h"
#include "KvApp/KvRandomNumberManager.h"
#include "KvApp/KvUndoList.h"
#include "KvUtil2/KvMiniHeap.h"

namespace {

const KvClassTableEntry kUtilClasses[] = {
    {&CLSID_KvMiniHeapManager, KvCreateClass<KvMiniHeapManager>},
    {&CLSID_KvRandomNumberManager, KvCreateRandomNumberManager},
    {&CLSID_KvUndoList, KvCreateClass<KvUndoList>},
    {nullptr, nullptr},
};

KvLibraryEntryPoint* g_utilLibrary = nullptr;

}  // namespace

IKvLibraryEntryPoint* GetUtilLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_utilLibrary, kUtilClasses, -1);
}
