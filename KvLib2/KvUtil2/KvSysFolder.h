// Where the system keeps its standard folders: the registry's shell-folder values when they are
// set, else the platform's own folders ("Fonts" is the system's font folder, kept in its '/'
// form). Registry-based results end with "\"; the platform converts them when a file is opened.
#pragma once

#include "KvUtil2/KvString.h"

#include <vector>

class KvSystemInfo {
public:
    virtual ~KvSystemInfo() = default;

    static KvString GetProgramFilesFolder();
    static KvString GetCommonFilesFolder();
    // The "Fonts" shell folder with a trailing "\"; without it (or when it is empty) the
    // system's font folder, without a trailing separator.
    static KvString GetFontsFolder();
    // Every folder to collect fonts from: the "Fonts" shell folder alone when it is set, else
    // fontconfig's font folders (the system's and the user's, as fonts.conf lists them), else,
    // without fontconfig, /usr/share/fonts, /usr/local/share/fonts and ~/.local/share/fonts.
    static std::vector<KvString> GetFontFolderList();
    static KvString GetPersonalFolder();
    static KvString GetDesktopFolder();
    static KvString GetStartMenuFolder();
    static KvString GetProgramsFolder();
    static KvString GetStartupFolder();
    // TEMP, else TMP, with a trailing "\"; empty when neither is set.
    static KvString GetTempFolder();
    // The first CD-ROM drive as "x:"; empty when there is none.
    static KvString GetCDDrive();
};
