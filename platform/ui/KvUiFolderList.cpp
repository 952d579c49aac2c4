/*
 * Reads a directory into sorted entries for display and provides the path helpers this needs. Each
 * name read is joined to its folder and classified through stat, then goes into a folder group or
 * a file group. The groups are sorted apart and joined with folders first. Patterns filter files
 * only, so subfolders stay reachable under any filter.
 */
#include "platform/ui/KvUiFolderList.h"

#include "platform/ui/KvUiFileFilter.h"
#include "platform/ui/KvUiListItems.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace kvui {

bool KvUiIsFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool KvUiIsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string KvUiJoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string KvUiParentFolder(const std::string& folder)
{
    std::string f = folder;
    // Trailing slashes go first, or "/a/b/" would give "/a/b" instead of "/a". One character is
    // kept, so "/" stays "/".
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    size_t slash = f.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return f.substr(0, slash);
}

bool KvUiListFolder(const std::string& folder, const std::vector<std::string>& patterns,
                    bool showHidden, std::vector<KvUiFolderEntry>& out)
{
    out.clear();
    DIR* d = opendir(folder.c_str());
    if (!d)
        return false;
    std::vector<KvUiFolderEntry> folders, files;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (!showHidden && name[0] == '.')
            continue;
        std::string path = KvUiJoinPath(folder, name);
        if (KvUiIsFolder(path))
            folders.push_back({name, true});
        else if (KvUiIsFile(path) && (patterns.empty() || KvUiMatchAny(patterns, name.c_str())))
            files.push_back({name, false});
    }
    closedir(d);
    // Names that compare equal fall back to byte order, so the result doesn't depend on the order
    // readdir gives.
    auto byName = [](const KvUiFolderEntry& a, const KvUiFolderEntry& b) {
        int c = KvUiCompareText(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    out = std::move(folders);
    out.insert(out.end(), files.begin(), files.end());
    return true;
}

}  // namespace kvui
