// What the file dialog lists of a folder: its subfolders first, then the files that match the
// chosen patterns, each group sorted without regard to case; hidden entries (a leading dot)
// only when asked for.
#pragma once

#include <string>
#include <vector>

namespace kvui {

struct KvUiFolderEntry {
    std::string name;
    bool folder = false;
};

// False when the folder cannot be read.
bool KvUiListFolder(const std::string& folder, const std::vector<std::string>& patterns,
                    bool showHidden, std::vector<KvUiFolderEntry>& out);
// The folder above (for "/" itself, "/").
std::string KvUiParentFolder(const std::string& folder);
// folder + "/" + name, without doubling the separator.
std::string KvUiJoinPath(const std::string& folder, const std::string& name);
bool KvUiIsFolder(const std::string& path);
bool KvUiIsFile(const std::string& path);

}  // namespace kvui
