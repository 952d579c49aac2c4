#include "KvGfxLib2/KvTemplateVectorManager.h"

#include <algorithm>
#include <dirent.h>

#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvWin32File.h"
#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvWinPath.h"

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::LoadFile(const std::string& path, DWORD mode)
{
    KvInterfacePtr<KvWin32File> file(new KvWin32File(path.c_str()));
    KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, mode, kKvTypeTagTemplateVector));
    std::vector<BYTE> block;
    try {
        if (!archive->Open(false, false))
            return nullptr;
        const DWORD key = 0;
        archive->OpenMember(&key, 4, false, true, true);
        DWORD size = 0;
        archive->GetBodySize(&size);
        if (size > kMaxBlockSize) {
            archive->Close();
            return nullptr;
        }
        block.resize(size);
        if (size)
            archive->ReadExact(block.data(), size);
        archive->CloseMember();
        archive->Close();
    } catch (const KvFileException&) {
        return nullptr;
    }
    auto picture = std::make_shared<KvTemplateVector>();
    if (KvBuildTemplateVector(block.data(), block.size(), *picture) && m_centreOnLoad)
        picture->CentreOnOrigin();
    picture->SetName(path);
    return picture;
}

void KvTemplateVectorManager::LoadFolder(const std::string& folder, DWORD mode)
{
    const std::string native = KvToNativePath(folder.c_str());
    DIR* dir = opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".qzv") == 0)
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        Add(LoadFile(folder + name, mode));
}

void KvTemplateVectorManager::Add(const std::shared_ptr<KvTemplateVector>& picture)
{
    if (picture)
        m_pictures.push_back(picture);
}

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::GetAt(LONG index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_pictures[(size_t)index];
}

std::shared_ptr<KvTemplateVector> KvTemplateVectorManager::FindByName(const std::string& name) const
{
    for (const auto& p : m_pictures)
        if (p->GetName() == name)
            return p;
    return nullptr;
}
