#include "KvFile2/KvFileLibrary.h"

#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvEmbeddedFile.h"
#include "KvFile2/KvImageFile.h"
#include "KvFile2/KvInternetFile.h"
#include "KvFile2/KvVectorFile.h"
#include "KvFile2/KvWin32File.h"

#include <new>

namespace {

IKvUnknown* KvCreateInternetFile(LONG_PTR)
{
    KvIEInternetFile* file = new (std::nothrow) KvIEInternetFile(nullptr);
    return file ? static_cast<IKvUnknown*>(static_cast<IKvFile*>(file)) : nullptr;
}

template <class T>
IKvUnknown* KvCreateFileClass(LONG_PTR)
{
    T* file = new (std::nothrow) T;
    return file ? static_cast<IKvUnknown*>(static_cast<IKvFile*>(file)) : nullptr;
}

const KvClassTableEntry kFileClassTable[] = {
    {&CLSID_KvWin32File, KvCreateWin32File},
    {&CLSID_KvVectorFile, KvCreateFileClass<KvVectorFile>},
    {&CLSID_KvIEInternetFile, KvCreateInternetFile},
    {&CLSID_KvImageFile, KvCreateFileClass<KvImageFile>},
    {&CLSID_KvEmbeddedFile, KvCreateFileClass<KvEmbeddedFile>},
    {&CLSID_KvCompiledFile, KvCreateClass<KvCompiledFile>},
    {nullptr, nullptr},
};

KvLibraryEntryPoint* g_fileLibrary = nullptr;

// The path creators of KvFile: the argument is a zero-terminated path (the disk file's creator,
// shared with the main table, reads a KvString).
template <IKvUnknown* (*Create)(LONG_PTR)>
IKvUnknown* KvCreateNamed(LONG_PTR arg)
{
    IKvUnknown* object = Create(0);
    if (!object)
        return nullptr;
    if (arg) {
        KvInterfacePtr<IKvFileExternal> external = KvQuery<IKvFileExternal>(object, IID_IKvFileExternal);
        if (external)
            external->SetName(reinterpret_cast<const char*>(arg));
    }
    return object;
}

const KvClassTableEntry kPathClassTable[] = {
    {&CLSID_KvWin32File, KvCreateWin32File},
    {&CLSID_KvVectorFile, KvCreateNamed<KvCreateFileClass<KvVectorFile>>},
    {&CLSID_KvIEInternetFile, KvCreateNamed<KvCreateInternetFile>},
    {&CLSID_KvImageFile, KvCreateNamed<KvCreateFileClass<KvImageFile>>},
    {&CLSID_KvEmbeddedFile, KvCreateNamed<KvCreateFileClass<KvEmbeddedFile>>},
};

KvFile* g_fileInstance = nullptr;  // reserved for a KvFile instance; nothing sets it

}  // namespace

IKvLibraryEntryPoint* GetFileLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_fileLibrary, kFileClassTable, -1);
}

KvFile::KvFile() : KvLibraryEntryPoint(kPathClassTable, 5) {}

KvFile::~KvFile()
{
    g_fileInstance = nullptr;
}
