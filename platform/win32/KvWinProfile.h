// Private profile (.ini) files with Windows' rules: sections and keys match without regard to
// case, values are trimmed and lose one pair of enclosing quotes, results are cut to the
// caller's buffer. A file name without a folder lives in the Windows directory; names are
// Windows paths, converted at this boundary. Writes replace the file atomically.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <string>

// With section null: every section name, each terminated, then one more terminator; with key
// null: every key of the section the same way. Otherwise the value, or the default (null is "",
// trailing blanks removed) when the key is missing. Answers the characters copied without the
// final terminator; a value cut to fit answers size - 1, a cut list size - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// The value read as a decimal integer (leading blanks and a sign allowed, reading stops at the
// first other character; no digits gives 0); the default when the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// key null removes the section, value null removes the key; otherwise sets the key, adding the
// section and key as needed. FALSE when the file cannot be written.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// "key=value" of every line of the section, each terminated, then one more terminator.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

// While an object of this class lives, reads of the named file in this process answer from one
// reading of it, made at the first read, instead of looking at the file again for every key: for
// callers that read hundreds of keys of one file in one go (the pen styles do). Writes of this
// process to the file show at once. Snapshots of one name nest.
class KvProfileSnapshot {
public:
    explicit KvProfileSnapshot(LPCSTR fileName);
    ~KvProfileSnapshot();
    KvProfileSnapshot(const KvProfileSnapshot&) = delete;
    KvProfileSnapshot& operator=(const KvProfileSnapshot&) = delete;

private:
    std::string m_name;
};
