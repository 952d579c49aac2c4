/*
 * Cuts paths and URLs into fixed-size, terminated fields. The URL constructor matches its text
 * against a scheme table and then takes one of three routes. Text after "about:" goes whole into
 * host, web and FTP addresses give up their host before the split, and file addresses first get
 * Windows slashes and drive marks. Text without a listed scheme is split directly as a file path.
 */
#include "KvUtil2/KvSplitPath.h"

#include <cstring>
#include <strings.h>

namespace {

// Copies at most size - 1 characters and terminates.
void CopyCut(char* out, size_t size, const char* text, size_t length = (size_t)-1)
{
    // size must be at least 1, because size - 1 would wrap at 0.
    size_t n = strnlen(text, length < size - 1 ? length : size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

struct Scheme {
    const char* text;
    LONG kind;
};
const Scheme kSchemes[] = {
    {"file://", KvUrlFile}, {"http://", KvUrlWeb}, {"https://", KvUrlWeb},
    {"ftp://", KvUrlFtp},   {"about:", KvUrlAbout},
};

}  // namespace

KvSplitPath::KvSplitPath(const char* path)
{
    _splitpath(path ? path : "", drive, dir, fname, ext);
}

KvString KvSplitPath::GetFolder() const
{
    KvString folder(drive);
    folder += dir;
    return folder;
}

KvUrlSplit::KvUrlSplit(const char* location)
{
    // Each early return below leaves the fields it did not reach as empty strings.
    scheme[0] = host[0] = drive[0] = folder[0] = name[0] = extension[0] = 0;
    kind = KvUrlFile;
    if (!location || !*location)
        return;

    const Scheme* found = nullptr;
    for (const Scheme& s : kSchemes) {
        if (strncasecmp(location, s.text, strlen(s.text)) == 0) {
            found = &s;
            break;
        }
    }
    if (!found) {
        CopyCut(scheme, sizeof scheme, "file://");
        _splitpath(location, drive, folder, name, extension);
        return;
    }
    CopyCut(scheme, sizeof scheme, found->text);
    kind = found->kind;
    const char* rest = location + strlen(found->text);

    if (kind == KvUrlAbout) {
        CopyCut(host, sizeof host, rest);
        return;
    }

    char work[1024];
    CopyCut(work, sizeof work, rest);
    if (kind != KvUrlFile) {
        static const char separators[] = "/\\#?";
        char* token = work + strspn(work, separators);
        if (!*token)
            return;
        // "a.com/dir/x.htm" gives host "a.com/" and leaves "dir/x.htm" for the split.
        size_t length = strcspn(token, separators);
        const char* after = token[length] ? token + length + 1 : token + length;
        CopyCut(host, sizeof host - 1, token, length);  // room for the "/"
        strcat(host, "/");
        _splitpath(after, drive, folder, name, extension);
        return;
    }

    for (char* p = work; *p; ++p)
        if (*p == '/')
            *p = '\\';
    // "/C|/a.txt" has become "\C|\a.txt" and now turns into "\C:\a.txt"; the last branch skips the
    // leading backslash so that the drive comes first.
    if (char* bar = strchr(work, '|'))
        *bar = ':';
    if (work[0] == '\\' && work[1] == '\\') {
        _splitpath(work, drive, folder, name, extension);
    } else if (work[0] != '\\') {
        // A host-style file address becomes a network path.
        _splitpath(work, drive, folder, name, extension);
        // A folder of "server\share\" becomes "\\server\share\".
        if (!drive[0]) {
            char prefixed[_MAX_DIR + 2] = "\\\\";
            strcat(prefixed, folder);
            CopyCut(folder, sizeof folder, prefixed);
        }
    } else {
        _splitpath(work + 1, drive, folder, name, extension);
    }
}
