#include "KvUtil2/KvSysFolder.h"

#include "KvUtil2/KvFontconfig.h"

#include "platform/win32/KvWinEnv.h"
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinRegistry.h"

namespace {

const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The value as text when the key opens and the read succeeds.
bool ReadValue(HKEY root, const char* keyPath, const char* name, KvString& out)
{
    KvRegistryLookOnce look;  // one look at the file for the whole read
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char buffer[MAX_PATH];
    DWORD size = sizeof buffer - 1, type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, (LPBYTE)buffer, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return false;
    buffer[size] = 0;  // a value stored without its terminator still ends here
    out = buffer;
    return true;
}

KvString ShellFolder(const char* name, const char* fallback)
{
    KvString folder;
    if (!ReadValue(HKEY_CURRENT_USER, kShellFolders, name, folder))
        folder = fallback;
    folder.EnsureSuffix("\\", true);
    return folder;
}

// Linux folders keep their '/' form: a path that starts with '/' passes the platform boundary
// as it is, where "\usr" would name a folder of drive c.
KvString DefaultShellFolder(const char* name)
{
    return KvString(KvDefaultShellFolder(name).c_str());
}

}  // namespace

KvString KvSystemInfo::GetProgramFilesFolder()
{
    KvString folder;
    if (!ReadValue(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", folder))
        folder = "C:\\Program Files";
    folder.EnsureSuffix("\\", true);
    return folder;
}

KvString KvSystemInfo::GetCommonFilesFolder()
{
    KvString folder;
    if (!ReadValue(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir", folder)) {
        folder = GetProgramFilesFolder();
        folder.AppendPath("Common Files");
    }
    folder.EnsureSuffix("\\", true);
    return folder;
}

KvString KvSystemInfo::GetFontsFolder()
{
    KvString folder;
    if (ReadValue(HKEY_CURRENT_USER, kShellFolders, "Fonts", folder) && !folder.IsEmpty()) {
        folder.EnsureSuffix("\\", true);
        return folder;
    }
    return DefaultShellFolder("Fonts");
}

std::vector<KvString> KvSystemInfo::GetFontFolderList()
{
    KvString folder;
    if (ReadValue(HKEY_CURRENT_USER, kShellFolders, "Fonts", folder) && !folder.IsEmpty()) {
        folder.EnsureSuffix("\\", true);
        return {folder};
    }
    // The folders every program here takes its fonts from are fontconfig's (fonts.conf's
    // folders, ~/.fonts included); without fontconfig, the platform's usual ones.
    std::vector<std::string> found = KvFontconfigFontFolders();
    if (found.empty())
        found = KvDefaultFontFolders();
    std::vector<KvString> folders;
    for (const std::string& f : found)
        folders.emplace_back(f.c_str());
    return folders;
}

KvString KvSystemInfo::GetPersonalFolder() { return ShellFolder("Personal", DefaultShellFolder("Personal")); }
KvString KvSystemInfo::GetDesktopFolder() { return ShellFolder("Desktop", DefaultShellFolder("Desktop")); }
KvString KvSystemInfo::GetStartMenuFolder() { return ShellFolder("Start Menu", DefaultShellFolder("Start Menu")); }
KvString KvSystemInfo::GetProgramsFolder() { return ShellFolder("Programs", DefaultShellFolder("Programs")); }
KvString KvSystemInfo::GetStartupFolder() { return ShellFolder("Startup", DefaultShellFolder("Startup")); }

KvString KvSystemInfo::GetTempFolder()
{
    char buffer[MAX_PATH];
    for (const char* name : {"TEMP", "TMP"}) {
        DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        if (n > 0 && n < sizeof buffer) {
            KvString folder(buffer);
            folder.EnsureSuffix("\\", true);
            return folder;
        }
    }
    return KvString();
}

KvString KvSystemInfo::GetCDDrive()
{
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 32; ++i) {
        if (!(drives & (1u << i)))
            continue;
        char root[3] = {(char)('A' + i), ':', 0};
        if (GetDriveTypeA(root) == DRIVE_CDROM)
            return KvString(root);
    }
    return KvString();
}
