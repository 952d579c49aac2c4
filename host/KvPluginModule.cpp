/*
 * Opens a plug-in file and accepts it only if its property list can be read, declares RGB support
 * and names an entry the module exports. Load works on locals and fills the members last, so they
 * describe one accepted module or none.
 */
#include "host/KvPluginModule.h"

#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinResource.h"

bool KvPluginModule::Load(const std::string& path, std::string& error)
{
    // The module held before goes first, so a failed load leaves the object empty, not with the
    // old plug-in.
    Unload();
    // A bare name would be searched for on the library path; the user means a file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    HMODULE module = LoadLibraryA(file.c_str());
    if (!module) {
        error = path + ": cannot load the plug-in: " + KvLastModuleError();
        return false;
    }
    // Until m_module is set, only the local handle owns the module: a refusal that bypasses this
    // would leave it loaded.
    auto fail = [&](const std::string& why) {
        FreeLibrary(module);
        error = path + ": " + why;
        return false;
    };
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(KvPropertyListResourceId), KvPropertyListResourceType);
    if (!found)
        return fail("not a filter plug-in (it has no property list)");
    const void* data = LockResource(LoadResource(module, found));
    KvPropertyList list;
    std::string why;
    if (!list.Parse(data, SizeofResource(module, found), &why))
        return fail("invalid property list: " + why);
    KvFilterDescription description;
    if (!description.Read(list, &why))
        return fail(why);
    if (!description.supportsRGB)
        return fail("the filter does not accept RGB images");
    void* entry = GetProcAddress(module, description.entryName.c_str());
    if (!entry)
        return fail("the plug-in has no entry point \"" + description.entryName + "\"");
    m_module = module;
    m_entry = reinterpret_cast<KvPluginEntry>(entry);
    m_description = std::move(description);
    return true;
}

void KvPluginModule::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    // Cleared so that a second Unload, as from the destructor, frees nothing twice; the entry
    // pointed into the freed module.
    m_module = nullptr;
    m_entry = nullptr;
    m_description = KvFilterDescription();
}
