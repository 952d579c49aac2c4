#include "platform/win32/KvWinProfile.h"
#include "platform/win32/KvModuleEnd.h"

#include "platform/win32/KvWinPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::mutex g_lock;  // one writer at a time within the process

// One line of a profile, classified. The views point into the text the line was taken from.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string_view name;   // section or key, trimmed
    std::string_view value;  // entry value, trimmed and unquoted
};

// A file as its reads see it: its bytes, and where each section's line starts. Lines are
// classified again whenever a read needs them, so that the reading costs the file's own bytes
// and one offset per section, whatever the lines are (a file of tiny sections or blank lines
// would otherwise cost many times its size in per-line records).
struct Profile {
    std::string text;
    std::vector<size_t> sections;  // offsets of the section lines' first bytes, in file order
};

constexpr size_t kNoSection = (size_t)-1;

std::string_view Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::string_view Unquote(std::string_view s)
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

Line Classify(std::string_view text)
{
    Line l;
    std::string_view t = Trim(text);
    if (!t.empty() && t[0] == '[') {
        size_t close = t.find(']');
        l.kind = Line::Section;
        l.name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else if (!t.empty() && t[0] != ';') {
        size_t eq = t.find('=');
        l.kind = Line::Entry;
        l.name = Trim(t.substr(0, eq));
        // Without "=" the value is empty: a view of the line's end, never one of no text at all,
        // whose null data no copy may take.
        l.value = eq == std::string_view::npos ? t.substr(t.size()) : Unquote(Trim(t.substr(eq + 1)));
    }
    return l;
}

// The line that starts at `at` without its line end (one carriage return before the line feed
// is part of the line end); `next` becomes where the line after it starts.
std::string_view LineAt(const std::string& text, size_t at, size_t& next)
{
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos)
        nl = next = text.size();
    else
        next = nl + 1;
    std::string_view line(text.data() + at, nl - at);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// Calls each(line) for every line of the text, in order.
template <class Each>
void ForEachLine(const std::string& text, Each each)
{
    for (size_t at = 0, next; at < text.size(); at = next)
        each(LineAt(text, at, next));
}

// The names compare as the C strings they were: up to a zero byte a file may hold.
bool SameName(std::string_view name, const char* wanted)
{
    for (size_t i = 0;; ++i) {
        const unsigned char a = i < name.size() ? (unsigned char)name[i] : 0;
        const unsigned char b = (unsigned char)wanted[i];
        if (tolower(a) != tolower(b))
            return false;
        if (a == 0)
            return true;
    }
}

// The UTF-8 byte-order mark a text editor may put before the first line: no part of that line.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Takes the byte-order mark off the text's front; true when it had one.
bool TakeUtf8Mark(std::string& text)
{
    if (text.compare(0, kUtf8Mark.size(), kUtf8Mark) != 0)
        return false;
    text.erase(0, kUtf8Mark.size());
    return true;
}

// Reads the file with room for nothing but its bytes and its section offsets.
Profile Load(const std::string& path)
{
    Profile p;
    if (!KvReadWholeFile(path, p.text))
        return p;
    TakeUtf8Mark(p.text);
    size_t count = 0;
    ForEachLine(p.text, [&](std::string_view line) { count += Classify(line).kind == Line::Section; });
    p.sections.reserve(count);
    for (size_t at = 0, next; at < p.text.size(); at = next)
        if (Classify(LineAt(p.text, at, next)).kind == Line::Section)
            p.sections.push_back(at);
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

// Index in p.sections of the first section of that name, or kNoSection.
size_t FindSection(const Profile& p, const char* section)
{
    for (size_t i = 0; i < p.sections.size(); ++i) {
        size_t next;
        if (SameName(Classify(LineAt(p.text, p.sections[i], next)).name, section))
            return i;
    }
    return kNoSection;
}

// Calls each(line) for the lines of section i, after its own line and up to the next section.
template <class Each>
void ForEachLineOf(const Profile& p, size_t i, Each each)
{
    size_t at;
    LineAt(p.text, p.sections[i], at);
    const size_t end = i + 1 < p.sections.size() ? p.sections[i + 1] : p.text.size();
    for (size_t next; at < end; at = next)
        if (!each(Classify(LineAt(p.text, at, next))))
            return;
}

// The value of the first entry of that name in the first section of that name.
bool FindValue(const Profile& p, const char* section, const char* key, std::string_view& value)
{
    const size_t i = FindSection(p, section);
    if (i == kNoSection)
        return false;
    bool found = false;
    ForEachLineOf(p, i, [&](const Line& l) {
        if (l.kind == Line::Entry && SameName(l.name, key)) {
            value = l.value;
            found = true;
        }
        return !found;
    });
    return found;
}

DWORD CopyString(std::string_view s, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    if (n)
        memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return (DWORD)n;
}

// Writes a list of strings, each terminated, plus a final terminator; items(f) calls f with each
// string in turn while f answers true. A list that does not fit is cut as Windows cuts it: as
// many of its bytes as leave room for two terminators, the last string cut where the room ends,
// then the two terminators; the answer is then size - 2. A buffer of one byte gets an empty
// string.
template <class Items>
DWORD CopyList(Items items, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    size_t whole = 0;  // the list's bytes without its final terminator
    items([&](std::string_view s) {
        whole += s.size() + 1;
        return whole < size;  // past that it cannot fit, whatever follows
    });
    const bool fits = whole < size;
    const size_t room = fits ? whole : size - 2;
    size_t used = 0;
    items([&](std::string_view s) {
        if (used == room)
            return false;
        const size_t n = std::min(s.size() + 1, room - used);
        if (const size_t bytes = std::min(n, s.size()))
            memcpy(buffer + used, s.data(), bytes);
        if (n > s.size())
            buffer[used + s.size()] = 0;
        used += n;
        return true;
    });
    buffer[used] = 0;
    if (!fits)
        buffer[used + 1] = 0;
    else if (used == 0)
        buffer[1] = 0;
    return (DWORD)used;
}

// items(f) of every section name.
auto SectionNames(const Profile& p)
{
    return [&p](auto f) {
        for (size_t at : p.sections) {
            size_t next;
            if (!f(Classify(LineAt(p.text, at, next)).name))
                return;
        }
    };
}

// items(f) of the entries of a section: their names, or their lines trimmed.
auto SectionEntries(const Profile& p, const char* section, bool withValues)
{
    return [&p, section, withValues](auto f) {
        const size_t i = section ? FindSection(p, section) : kNoSection;
        if (i == kNoSection)
            return;
        size_t at;
        LineAt(p.text, p.sections[i], at);
        const size_t end = i + 1 < p.sections.size() ? p.sections[i + 1] : p.text.size();
        for (size_t next; at < end; at = next) {
            const std::string_view text = LineAt(p.text, at, next);
            const Line l = Classify(text);
            if (l.kind == Line::Entry && !f(withValues ? Trim(text) : l.name))
                return;
        }
    };
}

// A file to be written: its lines as views of its bytes or of the lines put in, and the line
// end it uses.
struct Edit {
    std::string text;
    std::vector<std::string_view> lines;
    std::list<std::string> added;  // the text of lines put in or changed
    std::string eol = "\r\n";
    bool utf8Mark = false;  // written back in front, as the file had it

    explicit Edit(const std::string& path)
    {
        if (!KvReadWholeFile(path, text))
            return;
        utf8Mark = TakeUtf8Mark(text);
        if (text.find("\r\n") == std::string::npos && text.find('\n') != std::string::npos)
            eol.assign(1, '\n');
        ForEachLine(text, [this](std::string_view line) { lines.push_back(line); });
    }
    std::string_view Add(std::string line) { return added.emplace_back(std::move(line)); }

    long FindSection(const char* section) const
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line l = Classify(lines[i]);
            if (l.kind == Line::Section && SameName(l.name, section))
                return (long)i;
        }
        return -1;
    }
    // One past the section's last line.
    size_t SectionEnd(long start) const
    {
        size_t i = (size_t)start + 1;
        while (i < lines.size() && Classify(lines[i]).kind != Line::Section)
            ++i;
        return i;
    }
    long FindKey(long start, const char* key) const
    {
        if (start < 0)
            return -1;
        const size_t end = SectionEnd(start);
        for (size_t i = (size_t)start + 1; i < end; ++i) {
            const Line l = Classify(lines[i]);
            if (l.kind == Line::Entry && SameName(l.name, key))
                return (long)i;
        }
        return -1;
    }
    bool Save(const std::string& path) const
    {
        Forget(path);
        std::string bytes(utf8Mark ? kUtf8Mark : std::string_view());
        for (std::string_view l : lines)
            bytes.append(l).append(eol);
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0 && !KvMakeFolders(path.substr(0, slash)))
            return false;
        return KvWriteFileAtomic(path, bytes);
    }
};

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
    std::string_view value;
    if (FindValue(p, section, key, value))
        return CopyString(value, buffer, size);
    std::string_view def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ')
        def.remove_suffix(1);
    return CopyString(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    if (!section || !key)
        return (UINT)defaultValue;
    std::shared_ptr<const Profile> shared = Read(fileName);
    std::string_view value;
    if (!FindValue(*shared, section, key, value))
        return (UINT)defaultValue;
    size_t at = 0;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+'))
        negative = value[at++] == '-';
    UINT v = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
        v = v * 10u + (UINT)(value[at] - '0');
    return negative ? (UINT)(0u - v) : v;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    std::string path = ProfilePath(fileName);
    Edit p(path);
    long start = p.FindSection(section);
    if (!key) {
        if (start < 0)
            return TRUE;
        p.lines.erase(p.lines.begin() + start, p.lines.begin() + (long)p.SectionEnd(start));
        return p.Save(path) ? TRUE : FALSE;
    }
    long line = p.FindKey(start, key);
    if (!value) {
        if (line < 0)
            return TRUE;
        p.lines.erase(p.lines.begin() + line);
        return p.Save(path) ? TRUE : FALSE;
    }
    if (line >= 0) {
        std::string_view& l = p.lines[(size_t)line];
        l = p.Add(std::string(Classify(l).name) + "=" + value);
    } else {
        if (start < 0) {
            p.lines.push_back(p.Add(std::string("[") + section + "]"));
            start = (long)p.lines.size() - 1;
        }
        // After the section's last entry, so blank lines and comments below it stay below.
        size_t at = (size_t)start + 1;
        size_t end = p.SectionEnd(start);
        for (size_t i = at; i < end; ++i)
            if (Classify(p.lines[i]).kind == Line::Entry)
                at = i + 1;
        p.lines.insert(p.lines.begin() + (long)at, p.Add(std::string(key) + "=" + value));
    }
    return p.Save(path) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::shared_ptr<const Profile> p = Read(fileName);
    return CopyList(SectionEntries(*p, section, true), buffer, size);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::shared_ptr<const Profile> p = Read(fileName);
    return CopyList(SectionNames(*p), buffer, size);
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
