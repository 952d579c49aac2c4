#include "platform/win32/KvWinProfile.h"
#include "platform/win32/KvModuleEnd.h"

#include "platform/win32/KvWinPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::mutex g_lock;  // one writer at a time within the process

struct Line {
    std::string text;  // without the line end
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;   // section or key, trimmed
    std::string value;  // entry value, trimmed and unquoted
};

struct Profile {
    std::vector<Line> lines;
    std::string eol = "\r\n";
};

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::string Unquote(const std::string& s)
{
    if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0])
        return s.substr(1, s.size() - 2);
    return s;
}

std::string ProfilePath(LPCSTR fileName)
{
    std::string name = fileName ? fileName : "";
    if (name.find_first_of("\\/:") == std::string::npos) {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof windows);
        name = std::string(windows) + "\\" + name;
    }
    return KvOpenablePath(name.c_str());
}

Line Classify(const std::string& text)
{
    Line l;
    l.text = text;
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '[') {
        size_t close = t.find(']');
        l.kind = Line::Section;
        l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!t.empty() && t[0] != ';') {
        size_t eq = t.find('=');
        l.kind = Line::Entry;
        l.name = Trim(t.substr(0, eq));
        l.value = eq == std::string::npos ? std::string() : Unquote(Trim(t.substr(eq + 1)));
    }
    return l;
}

Profile Load(const std::string& path)
{
    Profile p;
    std::string bytes;
    if (!KvReadWholeFile(path, bytes))
        return p;
    if (bytes.find("\r\n") == std::string::npos && bytes.find('\n') != std::string::npos)
        p.eol.assign(1, '\n');
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        std::string text = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        p.lines.push_back(Classify(text));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    return p;
}

// Parsed files by path, for callers that read many keys of one file (the pen styles read
// hundreds): a file is parsed again only when it has changed. A file changed within the last
// second or so is never taken from here, since its time stamp may not tell a later change of the
// same size apart.
struct CachedProfile {
    std::shared_ptr<const Profile> profile;
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified, changed;
};
// A snapshot's reading of a file, by the name its callers give.
struct Snapshot {
    int holds = 0;
    std::string path;
    std::shared_ptr<const Profile> profile;  // null until the first read, and after own writes
};
// Never destroyed: modules unloaded at exit still read and write their profiles.
struct ProfileCache {
    std::mutex lock;
    std::map<std::string, CachedProfile> files;
    std::map<std::string, Snapshot> snapshots;
};
ProfileCache& Cache()
{
    return KvModuleSingleton<ProfileCache, ProfileCache>();
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::shared_ptr<const Profile> LoadShared(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::make_shared<const Profile>(Load(path));
    ProfileCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.lock);
    auto it = cache.files.find(path);
    if (it != cache.files.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.size == st.st_size && SameTime(it->second.modified, st.st_mtim) &&
        SameTime(it->second.changed, st.st_ctim))
        return it->second.profile;
    auto profile = std::make_shared<const Profile>(Load(path));
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = st.st_mtim.tv_sec + 1 < now.tv_sec && st.st_ctim.tv_sec + 1 < now.tv_sec;
    if (settled)
        cache.files[path] = CachedProfile{profile, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    else if (it != cache.files.end())
        cache.files.erase(it);
    return profile;
}

void Forget(const std::string& path)
{
    ProfileCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.lock);
    cache.files.erase(path);
    for (auto& [name, snapshot] : cache.snapshots)
        if (snapshot.path == path)
            snapshot.profile.reset();
}

// The file as the caller's reads see it: a snapshot's reading while one is held, else the file
// as it is now.
std::shared_ptr<const Profile> Read(LPCSTR fileName)
{
    ProfileCache& cache = Cache();
    const std::string name = fileName ? fileName : "";
    {
        std::lock_guard<std::mutex> lock(cache.lock);
        auto it = cache.snapshots.find(name);
        if (it != cache.snapshots.end() && it->second.profile)
            return it->second.profile;
    }
    const std::string path = ProfilePath(fileName);
    std::shared_ptr<const Profile> profile = LoadShared(path);
    std::lock_guard<std::mutex> lock(cache.lock);
    auto it = cache.snapshots.find(name);
    if (it != cache.snapshots.end() && !it->second.profile) {
        it->second.path = path;
        it->second.profile = profile;
    }
    return profile;
}

bool Save(const std::string& path, const Profile& p)
{
    Forget(path);
    std::string bytes;
    for (const Line& l : p.lines)
        bytes += l.text + p.eol;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !KvMakeFolders(path.substr(0, slash)))
        return false;
    return KvWriteFileAtomic(path, bytes);
}

// Index of the first line of the named section, or -1.
long FindSection(const Profile& p, const char* section)
{
    for (size_t i = 0; i < p.lines.size(); ++i)
        if (p.lines[i].kind == Line::Section && strcasecmp(p.lines[i].name.c_str(), section) == 0)
            return (long)i;
    return -1;
}

// One past the section's last line.
size_t SectionEnd(const Profile& p, long start)
{
    size_t i = (size_t)start + 1;
    while (i < p.lines.size() && p.lines[i].kind != Line::Section)
        ++i;
    return i;
}

long FindKey(const Profile& p, long start, const char* key)
{
    if (start < 0)
        return -1;
    size_t end = SectionEnd(p, start);
    for (size_t i = (size_t)start + 1; i < end; ++i)
        if (p.lines[i].kind == Line::Entry && strcasecmp(p.lines[i].name.c_str(), key) == 0)
            return (long)i;
    return -1;
}

DWORD CopyString(const std::string& s, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return (DWORD)n;
}

// Writes a list of strings, each terminated, plus a final terminator. A list that does not fit
// is cut as Windows cuts it: as many of its bytes as leave room for two terminators, the last
// string cut where the room ends, then the two terminators; the answer is then size - 2. A
// buffer of one byte gets an empty string.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    size_t whole = 0;  // the list's bytes without its final terminator
    for (const std::string& s : items)
        whole += s.size() + 1;
    const bool fits = whole < size;
    const size_t room = fits ? whole : size - 2;
    size_t used = 0;
    for (const std::string& s : items) {
        if (used == room)
            break;
        const size_t n = std::min(s.size() + 1, room - used);
        memcpy(buffer + used, s.c_str(), n);  // c_str() holds the terminator
        used += n;
    }
    buffer[used] = 0;
    if (!fits)
        buffer[used + 1] = 0;
    else if (used == 0)
        buffer[1] = 0;
    return (DWORD)used;
}

std::vector<std::string> SectionNames(const Profile& p)
{
    std::vector<std::string> names;
    for (const Line& l : p.lines)
        if (l.kind == Line::Section)
            names.push_back(l.name);
    return names;
}

std::vector<std::string> SectionEntries(const Profile& p, const char* section, bool withValues)
{
    std::vector<std::string> items;
    long start = FindSection(p, section);
    if (start < 0)
        return items;
    size_t end = SectionEnd(p, start);
    for (size_t i = (size_t)start + 1; i < end; ++i) {
        const Line& l = p.lines[i];
        if (l.kind == Line::Entry)
            items.push_back(withValues ? Trim(l.text) : l.name);
    }
    return items;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::shared_ptr<const Profile> shared = Read(fileName);
    const Profile& p = *shared;
    if (!section)
        return CopyList(SectionNames(p), buffer, size);
    if (!key)
        return CopyList(SectionEntries(p, section, false), buffer, size);
    long line = FindKey(p, FindSection(p, section), key);
    if (line >= 0)
        return CopyString(p.lines[(size_t)line].value, buffer, size);
    std::string def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    return CopyString(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return (UINT)defaultValue;
    std::shared_ptr<const Profile> shared = Read(fileName);
    const Profile& p = *shared;
    long line = FindKey(p, FindSection(p, section), key);
    if (line < 0)
        return (UINT)defaultValue;
    const char* s = p.lines[(size_t)line].value.c_str();
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    UINT v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10u + (UINT)(*s++ - '0');
    return negative ? (UINT)(0u - v) : v;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path = ProfilePath(fileName);
    Profile p = Load(path);
    long start = FindSection(p, section);
    if (!key) {
        if (start < 0)
            return TRUE;
        p.lines.erase(p.lines.begin() + start, p.lines.begin() + (long)SectionEnd(p, start));
        return Save(path, p) ? TRUE : FALSE;
    }
    long line = FindKey(p, start, key);
    if (!value) {
        if (line < 0)
            return TRUE;
        p.lines.erase(p.lines.begin() + line);
        return Save(path, p) ? TRUE : FALSE;
    }
    if (line >= 0) {
        Line& l = p.lines[(size_t)line];
        l = Classify(l.name + "=" + value);
    } else {
        if (start < 0) {
            p.lines.push_back(Classify(std::string("[") + section + "]"));
            start = (long)p.lines.size() - 1;
        }
        // After the section's last entry, so blank lines and comments below it stay below.
        size_t at = (size_t)start + 1;
        size_t end = SectionEnd(p, start);
        for (size_t i = at; i < end; ++i)
            if (p.lines[i].kind == Line::Entry)
                at = i + 1;
        p.lines.insert(p.lines.begin() + (long)at, Classify(std::string(key) + "=" + value));
    }
    return Save(path, p) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::shared_ptr<const Profile> p = Read(fileName);
    return CopyList(section ? SectionEntries(*p, section, true) : std::vector<std::string>{}, buffer,
                    size);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    return CopyList(SectionNames(*Read(fileName)), buffer, size);
}

KvProfileSnapshot::KvProfileSnapshot(LPCSTR fileName) : m_name(fileName ? fileName : "")
{
    ProfileCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.lock);
    ++cache.snapshots[m_name].holds;
}

KvProfileSnapshot::~KvProfileSnapshot()
{
    ProfileCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.lock);
    auto it = cache.snapshots.find(m_name);
    if (it != cache.snapshots.end() && --it->second.holds <= 0)
        cache.snapshots.erase(it);
}
