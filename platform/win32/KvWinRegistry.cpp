// Each root key is one text file:
//   KVREG 1
//   K <key path>
//   V <value name> <type> <data in hex>
//   END
// Names are written with '=' in front and bytes outside printable ASCII, '%' and space escaped
// as %XX, so any name survives. A file that does not parse, or lacks its END line (a truncated
// write from another tool), reads as an empty root key; before the first write replaces it, the
// damaged file is kept beside it as "<file>.corrupt.N" (N counting up, the newest few kept) so
// nothing the user had is lost for good.
//
// Several processes share these files. Every change holds an exclusive flock on "<file>.lock"
// while it re-reads the file, applies itself to what it read and writes the result, so two
// writers at once both keep their values. A writer killed mid-write leaves its temporary file
// "<file>.XXXXXX"; whoever next holds the lock knows no live writer owns it and removes it.
//
// A process may hold its own view of a key (KvRegistryHoldKey): the key then reads as it did
// when the hold began plus the process's own changes, and a change of the process writes the key
// it changes whole, as the process sees it, so the file holds one process's complete set of it;
// the keys the change leaves alone stay as the file holds them.
//
// On Windows the registry is one service of the whole process; here the program and each module
// it loads link their own copy of this code. A program that exports KvProcessRegistry lends its
// copy to the modules, so that what the program writes before a module's call is what the module
// reads, and held views and key handles are the same for both.
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/KvModuleEnd.h"

#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct RegValue {
    std::string name;  // as first written
    DWORD type = REG_NONE;
    std::string data;
};

struct RegKey {
    std::string path;  // as first created, components joined by '\'
    std::vector<RegValue> values;  // in creation order, as enumeration gives them
};

struct FileSignature {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    bool operator==(const FileSignature&) const = default;
};

// A key as the file held it at some moment: its values, or none when it was not there.
struct StoredKey {
    bool present = false;
    std::vector<RegValue> values;
};

// This process's own view of a key, kept while a hold lasts.
struct HeldKey {
    RegKey key;
    int holds = 0;
    // The set another process had stored in the key when this process's write went over it (the
    // latest such), which a put-back gives back in place of the values before the hold.
    std::optional<StoredKey> others;
};

struct Hive {
    std::map<std::string, RegKey> keys;  // by lower-case path; "" is the root itself
    std::map<std::string, RegKey> fileKeys;  // as the file holds them, without the held views
    std::map<std::string, HeldKey> held;  // by lower-case path
    FileSignature signature;
    bool loaded = false;
    bool corrupt = false;
    bool unreadable = false;  // the file is there but cannot be read: it must not be replaced
};

struct Handle {
    int root;
    std::string path;  // lower case
};

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS"};

// The process's registry state, made on first use: a module's application starts up while the
// module's static objects are still being constructed, and may reach the registry before a
// namespace-scope object of this file would exist.
struct RegistryState {
    std::recursive_mutex lock;
    std::map<std::string, Hive> hives;  // by file path, so a change of folder starts afresh
    std::set<Handle*> handles;
    std::string folder;
    int lookOnceDepth = 0;  // KvRegistryLookOnce scopes open now
    std::set<std::string> lookedAt;  // files checked in the open scope, current since
    // The folder and the root keys' file names in it as last made (see HiveFile).
    std::string fileFolder;
    std::string files[std::size(kRootNames)];
    bool filesMade = false;
    // Why the last change that could not be stored failed, for a message.
    std::string failure;
    // The files kept with the settings that this process changed, by path, and what it left.
    std::map<std::string, KvRegistryFileState> changedFiles;
    // The damaged file last asked about, for KvRegistryDamagedFile.
    std::string damaged;
};

RegistryState& State()
{
    // Kept to the module's end: a module writes its settings while it unloads, after the
    // namespace-scope objects of its copy of this file would be gone.
    return KvModuleSingleton<RegistryState, RegistryState>();
}

std::string Lower(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return r;
}

// The registry's folder as a base and a suffix: KV_REGISTRY_DIR, else $XDG_CONFIG_HOME/kvregistry,
// else ~/.config/kvregistry.
std::pair<const char*, const char*> FolderParts()
{
    const char* dir = getenv("KV_REGISTRY_DIR");
    if (dir && *dir)
        return {dir, ""};
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return {config, "/kvregistry"};
    const char* home = getenv("HOME");
    return {home && *home ? home : "/tmp", "/.config/kvregistry"};
}

std::string CurrentFolder()
{
    const auto [base, suffix] = FolderParts();
    return std::string(base) + suffix;
}

// The file of a root key in the current folder. Every registry call asks for it (some several
// times, all holding the registry's lock): the names are made again only when the folder is
// another than the last time.
const std::string& HiveFile(int root)
{
    RegistryState& state = State();
    const auto [base, suffix] = FolderParts();
    const size_t baseLength = strlen(base), suffixLength = strlen(suffix);
    const std::string& folder = state.fileFolder;
    if (!state.filesMade || folder.size() != baseLength + suffixLength || folder.compare(0, baseLength, base) != 0 ||
        folder.compare(baseLength, suffixLength, suffix) != 0) {
        state.fileFolder = std::string(base) + suffix;
        for (size_t i = 0; i < std::size(kRootNames); ++i)
            state.files[i] = state.fileFolder + "/" + kRootNames[i] + ".kvreg";
        state.filesMade = true;
    }
    return state.files[root];
}

FileSignature SignatureOf(const struct stat& st)
{
    FileSignature s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = (long)st.st_mtim.tv_sec;
    s.mtimeNsec = (long)st.st_mtim.tv_nsec;
    return s;
}

FileSignature Signature(const std::string& file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? SignatureOf(st) : FileSignature{};
}

// The file's bytes and the signature of the very file they came from: another process may
// rename a new file in between a stat by name and a read by name.
bool ReadSnapshot(const std::string& file, std::string& text, FileSignature& sig)
{
    text.clear();
    sig = FileSignature{};
    int fd = KvOpenRegularFile(file);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok)
        sig = SignatureOf(st);
    char buf[16384];
    while (ok) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, (size_t)n);
    }
    close(fd);
    return ok;
}

// ---- text form ----

std::string Escape(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string r = "=";
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7F || c == '%') {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += (char)c;
        }
    }
    return r;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unescape(const std::string& token, std::string& out)
{
    out.clear();
    if (token.empty() || token[0] != '=')
        return false;
    for (size_t i = 1; i < token.size(); ++i) {
        if (token[i] != '%') {
            out += token[i];
            continue;
        }
        if (i + 2 >= token.size())
            return false;
        int hi = HexDigit(token[i + 1]), lo = HexDigit(token[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += (char)(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool UnHex(const std::string& token, std::string& out)
{
    out.clear();
    if (token == "-")
        return true;
    if (token.size() % 2)
        return false;
    for (size_t i = 0; i < token.size(); i += 2) {
        int hi = HexDigit(token[i]), lo = HexDigit(token[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += (char)(hi * 16 + lo);
    }
    return true;
}

std::vector<std::string> SplitSpaces(const std::string& line)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= line.size()) {
        size_t sp = line.find(' ', pos);
        if (sp == std::string::npos)
            sp = line.size();
        parts.push_back(line.substr(pos, sp - pos));
        pos = sp + 1;
    }
    return parts;
}

bool Parse(const std::string& text, std::map<std::string, RegKey>& keys)
{
    keys.clear();
    keys[""] = RegKey{};
    size_t pos = 0;
    bool header = false, ended = false;
    RegKey* current = nullptr;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            return false;  // every line, END included, ends with a newline
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (ended)
            return false;
        if (!header) {
            if (line != "KVREG 1")
                return false;
            header = true;
            continue;
        }
        if (line == "END") {
            ended = true;
            continue;
        }
        std::vector<std::string> parts = SplitSpaces(line);
        if (parts[0] == "K" && parts.size() == 2) {
            std::string path;
            if (!Unescape(parts[1], path))
                return false;
            RegKey& k = keys[Lower(path)];
            k.path = path;
            current = &k;
        } else if (parts[0] == "V" && parts.size() == 4 && current) {
            RegValue v;
            char* end = nullptr;
            unsigned long type = strtoul(parts[2].c_str(), &end, 16);
            if (!Unescape(parts[1], v.name) || parts[2].empty() || *end || type > 0xFFFFFFFFul ||
                !UnHex(parts[3], v.data))
                return false;
            v.type = (DWORD)type;
            current->values.push_back(std::move(v));
        } else {
            return false;
        }
    }
    return header && ended;
}

std::string Serialise(const std::map<std::string, RegKey>& keys)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "KVREG 1\n";
    for (const auto& [lower, key] : keys) {
        out += "K " + Escape(key.path) + "\n";
        for (const RegValue& v : key.values) {
            char type[16];
            snprintf(type, sizeof type, "%x", (unsigned)v.type);
            out += "V " + Escape(v.name) + " " + type + " ";
            if (v.data.empty())
                out += '-';
            for (unsigned char c : v.data) {
                out += hex[c >> 4];
                out += hex[c & 15];
            }
            out += '\n';
        }
    }
    out += "END\n";
    return out;
}

// ---- hives ----

// The hive as the file holds it now. `fresh` re-reads even when the file looks unchanged: a
// writer under the lock must not trust a signature that a reused inode could repeat.
// Puts the held views over what the file holds, with the keys above them where the file lacks
// them.
void OverlayHeld(Hive& h)
{
    for (const auto& [lower, held] : h.held) {
        std::string shown, path;
        for (size_t at = 0; at != std::string::npos;) {
            size_t cut = held.key.path.find('\\', at);
            std::string part = held.key.path.substr(at, cut == std::string::npos ? cut : cut - at);
            at = cut == std::string::npos ? cut : cut + 1;
            shown = shown.empty() ? part : shown + "\\" + part;
            path = Lower(shown);
            if (!h.keys.count(path))
                h.keys[path].path = shown;
        }
        h.keys[lower] = held.key;
    }
}

Hive& LoadHive(int root, bool fresh = false)
{
    std::string file = HiveFile(root);
    Hive& h = State().hives[file];
    // Inside a look-once scope a file checked once stays current for the scope's other calls:
    // what other processes write meanwhile shows from the next scope or call on.
    RegistryState& state = State();
    const bool looked = state.lookOnceDepth > 0 && !state.lookedAt.insert(file).second;
    if (h.loaded && !fresh && (looked || Signature(file) == h.signature))
        return h;
    h.loaded = true;
    h.corrupt = false;
    std::string text;
    const bool read = ReadSnapshot(file, text, h.signature);
    h.unreadable = !read;
    if (!read || !h.signature.present) {
        h.keys.clear();
        h.keys[""] = RegKey{};
    } else if (!Parse(text, h.keys)) {
        h.corrupt = true;
        h.keys.clear();
        h.keys[""] = RegKey{};
    }
    h.fileKeys = h.keys;
    OverlayHeld(h);
    return h;
}

constexpr int kKeptDamagedFiles = 3;

// N of a "<file>.corrupt.N" name, 0 for the plain ".corrupt" of earlier versions, -1 otherwise.
int DamagedNumber(const std::string& entry, const std::string& base)
{
    std::string prefix = base + ".corrupt";
    if (entry.compare(0, prefix.size(), prefix) != 0)
        return -1;
    if (entry.size() == prefix.size())
        return 0;
    if (entry[prefix.size()] != '.' || entry.size() == prefix.size() + 1 || entry.size() > prefix.size() + 10)
        return -1;
    int n = 0;
    for (size_t i = prefix.size() + 1; i < entry.size(); ++i) {
        if (entry[i] < '0' || entry[i] > '9')
            return -1;
        n = n * 10 + (entry[i] - '0');
    }
    return n;
}

// A "<file>.XXXXXX" name as the atomic write's mkstemp makes it.
bool IsTemporaryName(const std::string& entry, const std::string& base)
{
    if (entry.size() != base.size() + 7 || entry.compare(0, base.size(), base) != 0 ||
        entry[base.size()] != '.')
        return false;
    for (size_t i = base.size() + 1; i < entry.size(); ++i)
        if (!isalnum((unsigned char)entry[i]))
            return false;
    return true;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Called with the lock held: no live writer owns a temporary file now.
void RemoveDeadWritersFiles(const std::string& folder, const std::string& base)
{
    for (const std::string& entry : FolderEntries(folder))
        if (IsTemporaryName(entry, base))
            unlink((folder + "/" + entry).c_str());
}

// Keeps the damaged file under the next free number (link never replaces an existing name, and
// the write that follows replaces the file itself), then drops all but the newest few.
bool KeepDamagedFile(const std::string& folder, const std::string& base)
{
    std::vector<std::pair<int, std::string>> kept;
    for (const std::string& entry : FolderEntries(folder))
        if (int n = DamagedNumber(entry, base); n >= 0)
            kept.push_back({n, entry});
    std::sort(kept.begin(), kept.end());
    int next = kept.empty() ? 1 : kept.back().first + 1;
    std::string file = folder + "/" + base;
    for (;; ++next) {
        std::string name = base + ".corrupt." + std::to_string(next);
        if (link(file.c_str(), (folder + "/" + name).c_str()) == 0) {
            kept.push_back({next, name});
            break;
        }
        if (errno != EEXIST)
            return false;
    }
    for (size_t i = 0; i + kKeptDamagedFiles < kept.size(); ++i)
        unlink((folder + "/" + kept[i].second).c_str());
    return true;
}

// A change that cannot be stored: the reason is kept for KvRegistryLastFailure.
LONG FailedChange(LONG rc, int error)
{
    State().failure = error == ELOOP ? "a loop of symbolic links" : strerror(error);
    return rc;
}

// Serialises changes between processes for as long as it lives.
class HiveFileLock {
public:
    explicit HiveFileLock(const std::string& file)
        : m_fd(open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        while (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~HiveFileLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    HiveFileLock(const HiveFileLock&) = delete;
    HiveFileLock& operator=(const HiveFileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool SameValues(const std::vector<RegValue>& a, const std::vector<RegValue>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i].name) != Lower(b[i].name) || a[i].type != b[i].type || a[i].data != b[i].data)
            return false;
    return true;
}

bool SameKey(const RegKey& a, const RegKey& b) { return a.path == b.path && SameValues(a.values, b.values); }

// The keys a change touched, as `after` holds them, put into what the file holds: a key the change
// made, altered or removed (its path in `after` or `before` alone, or its values other) is
// written as `after` has it, with the keys above it where the file lacks them; every other key
// stays as the file holds it, a held one too.
std::map<std::string, RegKey> TouchedKeysIn(const std::map<std::string, RegKey>& file,
                                            const std::map<std::string, RegKey>& before,
                                            const std::map<std::string, RegKey>& after, std::set<std::string>& touched)
{
    for (const auto& [path, key] : after)
        if (auto was = before.find(path); was == before.end() || !SameKey(was->second, key))
            touched.insert(path);
    for (const auto& [path, key] : before)
        if (!after.count(path))
            touched.insert(path);
    std::map<std::string, RegKey> written = file;
    for (const std::string& path : touched) {
        auto now = after.find(path);
        if (now == after.end()) {
            written.erase(path);
            continue;
        }
        written[path] = now->second;
        for (size_t cut = path.rfind('\\'); cut != std::string::npos; cut = path.rfind('\\', cut - 1)) {
            const std::string above = path.substr(0, cut);
            if (!written.count(above))
                written[above].path = after.count(above) ? after.at(above).path : now->second.path.substr(0, cut);
            if (cut == 0)
                break;
        }
    }
    return written;
}

// One change of a root key: under the lock, the file is read afresh and `change` edits a copy of
// it as this process sees it (the held keys as their views hold them); when `change` answers
// ERROR_SUCCESS with `changed` set, the keys it touched are written into the file, whole as the
// copy has them, and the file's other keys stay as they are (TouchedKeysIn). A held key written
// over another process's set keeps that set for a put-back (HeldKey::others).
// `viewChecked`: the caller has just brought this process's view up to date, or the change is
// to a held key, which reads as the view holds it whatever the file says.
// `tried`: the caller has already found on a checked view that the change changes something.
template <class Change>
LONG ChangeHive(int root, Change change, bool viewChecked = false, bool tried = false)
{
    // A change that leaves everything as it is (a key created again, a value set to what it
    // holds: the settings write every choice at once, mostly unchanged) needs neither the lock
    // nor a fresh read. It is tried on this process's view, checked against the file; anything
    // else, errors included, is decided under the lock.
    if (!tried) {
        auto known = State().hives.find(HiveFile(root));
        Hive& h = viewChecked && known != State().hives.end() && known->second.loaded ? known->second
                                                                                    : LoadHive(root);
        if (!h.unreadable) {
            std::map<std::string, RegKey> trial = h.keys;
            bool changed = false;
            if (change(trial, changed) == ERROR_SUCCESS && !changed)
                return ERROR_SUCCESS;
        }
    }
    State().failure.clear();
    std::string folder = CurrentFolder();
    std::string file = folder + "/" + kRootNames[root] + ".kvreg";
    if (!KvMakeFolders(folder))
        return FailedChange(ERROR_CANTWRITE, errno);
    // A file kept through a symbolic link (a folder of dotfiles) is written where the link leads,
    // the link staying: the lock, the temporary and the kept damaged files lie beside that file.
    std::string target;
    if (!KvWriteTarget(file, target))
        return FailedChange(ERROR_CANTWRITE, errno);
    // What cannot be replaced is refused before anything is made beside it: something other than
    // a file (a folder the link leads to), or a file the user made read-only, which is left as it
    // is, as an editor leaves it.
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return FailedChange(ERROR_CANTWRITE, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            State().failure = std::string("the settings file is ") + KvNonRegularKind(st.st_mode);
            return ERROR_CANTWRITE;
        }
        if (!(st.st_mode & S_IWUSR))
            return FailedChange(ERROR_ACCESS_DENIED, EACCES);
        if (access(target.c_str(), W_OK) != 0)  // another's file, or a read-only file system
            return FailedChange(ERROR_ACCESS_DENIED, errno);
    }
    const size_t slash = target.rfind('/');
    const std::string targetFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    HiveFileLock lock(target);
    if (!lock.Held())
        return FailedChange(ERROR_CANTWRITE, errno);
    Hive& h = LoadHive(root, true);
    if (h.unreadable)
        return FailedChange(ERROR_ACCESS_DENIED, EACCES);
    std::map<std::string, RegKey> keys = h.keys;
    bool changed = false;
    if (LONG rc = change(keys, changed))
        return rc;
    if (!changed)
        return ERROR_SUCCESS;
    std::set<std::string> touched;
    std::map<std::string, RegKey> written = TouchedKeysIn(h.fileKeys, h.keys, keys, touched);
    bool differs = written.size() != h.fileKeys.size() || h.corrupt;
    for (auto a = written.begin(), b = h.fileKeys.begin(); !differs && a != written.end(); ++a, ++b)
        differs = a->first != b->first || !SameKey(a->second, b->second);
    if (differs) {
        RemoveDeadWritersFiles(targetFolder, base);
        if (h.corrupt && h.signature.present && !KeepDamagedFile(targetFolder, base))
            return FailedChange(ERROR_CANTWRITE, errno);
        if (!KvWriteFileAtomic(target, Serialise(written)))
            return FailedChange(ERROR_CANTWRITE, errno);
        h.corrupt = false;
        h.signature = Signature(file);  // still ours: nobody else writes while the lock is held
    }
    // The views of the keys the change touched take it; where the file held another set than the
    // view (another process stored the key since this process last wrote it, or since the hold),
    // that set is what this process's change went over.
    for (const std::string& path : touched) {
        auto held = h.held.find(path);
        if (held == h.held.end())
            continue;
        auto now = keys.find(path);
        if (now == keys.end()) {
            h.held.erase(held);  // the process deleted the key it held
            continue;
        }
        // (A key the view holds without values may be one the file never had.)
        auto inFile = h.fileKeys.find(path);
        const bool present = inFile != h.fileKeys.end();
        if (present ? !SameValues(inFile->second.values, held->second.key.values) : !held->second.key.values.empty())
            held->second.others = StoredKey{present, present ? inFile->second.values : std::vector<RegValue>()};
        held->second.key = now->second;
    }
    h.fileKeys = std::move(written);
    h.keys = h.fileKeys;
    OverlayHeld(h);
    return ERROR_SUCCESS;
}

int RootIndex(HKEY key)
{
    ULONG_PTR v = (ULONG_PTR)key;
    if (v >= 0x80000000u && v <= 0x80000003u)
        return (int)(v - 0x80000000u);
    return -1;
}

// Resolves a handle (root or opened key) to its root and lower-case path.
bool Resolve(HKEY key, int& root, std::string& path)
{
    int r = RootIndex(key);
    if (r >= 0) {
        root = r;
        path.clear();
        return true;
    }
    Handle* h = static_cast<Handle*>(key);
    if (!State().handles.count(h))
        return false;
    root = h->root;
    path = h->path;
    return true;
}

// Joins a sub-key text to a path: components split on '\', empty ones dropped.
std::vector<std::string> Components(const char* subKey)
{
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = subKey ? subKey : ""; ; ++p) {
        if (*p == '\\' || *p == 0) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
    return parts;
}

std::string Join(const std::string& base, const std::string& part)
{
    return base.empty() ? part : base + "\\" + part;
}

HKEY NewHandle(int root, const std::string& lowerPath)
{
    Handle* h = new Handle{root, lowerPath};
    State().handles.insert(h);
    return static_cast<HKEY>(h);
}

RegValue* FindValue(RegKey& key, const char* name)
{
    std::string lower = Lower(name ? name : "");
    for (RegValue& v : key.values)
        if (Lower(v.name) == lower)
            return &v;
    return nullptr;
}

// Copies data out by the registry's rules for a caller's buffer.
LONG CopyData(const RegValue& v, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (type)
        *type = v.type;
    DWORD needed = (DWORD)v.data.size();
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            memcpy(data, v.data.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, LPSTR out, LPDWORD chars)
{
    if (!out || !chars)
        return ERROR_INVALID_PARAMETER;
    if (*chars <= name.size()) {
        return ERROR_MORE_DATA;
    }
    memcpy(out, name.c_str(), name.size() + 1);
    *chars = (DWORD)name.size();
    return ERROR_SUCCESS;
}

std::vector<std::string> ChildNames(const std::map<std::string, RegKey>& keys, const std::string& lowerPath)
{
    std::vector<std::string> names;
    std::string prefix = lowerPath.empty() ? "" : lowerPath + "\\";
    for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
        const std::string& p = it->first;
        if (p.compare(0, prefix.size(), prefix) != 0)
            break;
        if (p.size() > prefix.size() && p.find('\\', prefix.size()) == std::string::npos) {
            const std::string& shown = it->second.path;
            size_t cut = shown.rfind('\\');
            names.push_back(cut == std::string::npos ? shown : shown.substr(cut + 1));
        }
    }
    return names;
}

// An opened key as the calls below need it: its root, its lower-case path and its hive.
struct Located {
    int root = 0;
    std::string path;
    Hive* hive = nullptr;
};

// Resolves the handle and loads its hive; ERROR_KEY_DELETED when the key is gone.
LONG Locate(HKEY key, Located& k)
{
    if (!Resolve(key, k.root, k.path))
        return ERROR_INVALID_HANDLE;
    // A held key reads as this process sees it whatever the file holds: no need to look.
    auto known = State().hives.find(HiveFile(k.root));
    if (known != State().hives.end() && known->second.loaded && known->second.held.count(k.path)) {
        k.hive = &known->second;
        return ERROR_SUCCESS;
    }
    k.hive = &LoadHive(k.root);
    return k.hive->keys.count(k.path) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// An edit's answer when the values are as asked already: nothing is written.
constexpr LONG kUnchanged = -1;

// A change of one opened key's values: `edit` answers ERROR_SUCCESS when it changed them.
template <class Edit>
LONG ChangeValues(HKEY key, Edit edit)
{
    int root;
    std::string path;
    if (!Resolve(key, root, path))
        return ERROR_INVALID_HANDLE;
    auto known = State().hives.find(HiveFile(root));
    const bool held = known != State().hives.end() && known->second.held.count(path);
    // The no-change trial on a copy of this one key rather than of the whole root key: the
    // same answer as the trial of ChangeHive, which then need not make it again.
    {
        Hive& h = held && known->second.loaded ? known->second : LoadHive(root);
        auto entry = h.keys.find(path);
        if (!h.unreadable && entry != h.keys.end()) {
            RegKey trial = entry->second;
            if (edit(trial) == kUnchanged)
                return ERROR_SUCCESS;
        }
    }
    return ChangeHive(
        root,
        [&](std::map<std::string, RegKey>& keys, bool& changed) -> LONG {
            auto entry = keys.find(path);
            if (entry == keys.end())
                return ERROR_KEY_DELETED;
            LONG rc = edit(entry->second);
            changed = rc == ERROR_SUCCESS;
            return rc == kUnchanged ? ERROR_SUCCESS : rc;
        },
        held, true);
}

// A key after a put-back: where the file holds it as this process's view has it, the set this
// process's writes went over (another process's, when one had stored the key since the hold),
// else `before`; otherwise what the file holds, untouched. Another process writes a held key
// whole (its complete set), so a key it has written since is its set, and stays so.
StoredKey PutBackKey(const StoredKey& now, const HeldKey& ours, const std::vector<KvRegistryValueData>& before)
{
    if (!now.present || !SameValues(now.values, ours.key.values))
        return now;
    if (ours.others)
        return *ours.others;
    StoredKey result{true, {}};
    for (const KvRegistryValueData& v : before)
        result.values.push_back(RegValue{v.name, v.type, std::string(v.data.begin(), v.data.end())});
    return result;
}

LONG OwnPutBack(HKEY rootKey, const std::vector<KvRegistryKeptKey>& kept, const std::function<void()>& alsoUnderLock)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    const int root = RootIndex(rootKey);
    if (root < 0)
        return ERROR_INVALID_HANDLE;
    // A process that changed none of the keys has nothing to put back: the file is not even
    // locked (nor its folder made).
    bool changedAny = false;
    auto known = State().hives.find(HiveFile(root));
    for (const KvRegistryKeptKey& k : kept) {
        if (known == State().hives.end())
            break;
        std::string path;
        for (const std::string& part : Components(k.subKey))
            path = Join(path, Lower(part));
        auto held = known->second.held.find(path);
        if (held == known->second.held.end())
            continue;
        std::vector<RegValue> before;
        for (const KvRegistryValueData& v : k.before)
            before.push_back(RegValue{v.name, v.type, std::string(v.data.begin(), v.data.end())});
        changedAny = changedAny || held->second.others || !SameValues(held->second.key.values, before);
    }
    if (!changedAny) {
        if (alsoUnderLock)
            alsoUnderLock();
        return ERROR_SUCCESS;
    }
    return ChangeHive(
        root,
        [&](std::map<std::string, RegKey>& keys, bool& changed) -> LONG {
            if (alsoUnderLock)
                alsoUnderLock();
            // The file was read afresh under the lock: the hive holds it as it is now.
            const Hive& h = State().hives[HiveFile(root)];
            for (const KvRegistryKeptKey& k : kept) {
                std::string path;
                for (const std::string& part : Components(k.subKey))
                    path = Join(path, Lower(part));
                auto held = h.held.find(path);
                if (path.empty() || held == h.held.end())
                    continue;
                auto inFile = h.fileKeys.find(path);
                const bool present = inFile != h.fileKeys.end();
                const StoredKey now{present, present ? inFile->second.values : std::vector<RegValue>()};
                StoredKey result = PutBackKey(now, held->second, k.before);
                if (!result.present || (!present && result.values.empty())) {
                    changed = changed || present;
                    keys.erase(path);
                    continue;
                }
                changed = changed || !present || !SameValues(result.values, now.values);
                keys[path].path = held->second.key.path;
                keys[path].values = std::move(result.values);
            }
            return ERROR_SUCCESS;
        },
        true, true);
}

void OwnNoteFileChange(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    KvRegistryFileState left;
    struct stat st;
    if (lstat(path, &st) == 0)
        left = {true, (unsigned long long)st.st_dev, (unsigned long long)st.st_ino};
    State().changedFiles[path] = left;
}

bool OwnFileChanged(const char* path, KvRegistryFileState& left)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    auto it = State().changedFiles.find(path);
    if (it == State().changedFiles.end())
        return false;
    left = it->second;
    return true;
}

const char* OwnLastFailure()
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    return State().failure.c_str();
}

const char* OwnDamagedFile(HKEY key)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    State().damaged.clear();
    const int root = RootIndex(key);
    if (root >= 0 && LoadHive(root).corrupt)
        State().damaged = HiveFile(root);
    return State().damaged.c_str();
}

const char* OwnRegistryFolder()
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    State().folder = CurrentFolder();
    return State().folder.c_str();
}

LONG OwnOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Located k;
    if (LONG rc = Locate(key, k))
        return rc;
    for (const std::string& part : Components(subKey)) {
        k.path = Join(k.path, Lower(part));
        if (!k.hive->keys.count(k.path))
            return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(k.root, k.path);
    return ERROR_SUCCESS;
}

LONG OwnCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                     LPDWORD disposition)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Located k;
    if (LONG rc = Locate(key, k))
        return rc;
    // Every key of the path there already (the settings open their keys by creating them): the
    // answer of the view Locate has just checked, as ChangeHive's trial would give it, without
    // a copy of the whole root key.
    if (!k.hive->unreadable) {
        std::string path = k.path;
        bool all = true;
        for (const std::string& part : Components(subKey)) {
            path = Join(path, Lower(part));
            if (!k.hive->keys.count(path)) {
                all = false;
                break;
            }
        }
        if (all) {
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
            *result = NewHandle(k.root, path);
            return ERROR_SUCCESS;
        }
    }
    const std::string start = k.path;
    bool created = false;
    LONG rc = ChangeHive(k.root, [&](std::map<std::string, RegKey>& keys, bool& changed) -> LONG {
        k.path = start;
        if (!keys.count(k.path))
            return ERROR_KEY_DELETED;
        std::string shown = keys[k.path].path;
        for (const std::string& part : Components(subKey)) {
            k.path = Join(k.path, Lower(part));
            shown = Join(shown, part);
            auto it = keys.find(k.path);
            if (it == keys.end()) {
                keys[k.path].path = shown;
                changed = true;
            } else {
                shown = it->second.path;
            }
        }
        created = changed;
        return ERROR_SUCCESS;
    }, true);
    if (rc)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(k.root, k.path);
    return ERROR_SUCCESS;
}

LONG OwnCloseKey(HKEY key)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    if (RootIndex(key) >= 0)
        return ERROR_SUCCESS;
    Handle* h = static_cast<Handle*>(key);
    if (!State().handles.erase(h))
        return ERROR_INVALID_HANDLE;
    delete h;
    return ERROR_SUCCESS;
}

LONG OwnFlushKey(HKEY key)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    int root;
    std::string path;
    // Every change is on disk when its call returns.
    return Resolve(key, root, path) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG OwnQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    Located k;
    if (LONG rc = Locate(key, k))
        return rc;
    RegValue* v = FindValue(k.hive->keys[k.path], name);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, size);
}

LONG OwnSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    return ChangeValues(key, [&](RegKey& entry) -> LONG {
        RegValue* v = FindValue(entry, name);
        if (v && v->type == type && v->data.size() == size && (!size || !memcmp(v->data.data(), data, size)))
            return kUnchanged;
        if (!v) {
            entry.values.push_back(RegValue{name ? name : "", REG_NONE, {}});
            v = &entry.values.back();
        }
        v->type = type;
        v->data.assign(reinterpret_cast<const char*>(data), size);
        return ERROR_SUCCESS;
    });
}

LONG OwnDeleteValueA(HKEY key, LPCSTR name)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    return ChangeValues(key, [&](RegKey& entry) -> LONG {
        RegValue* v = FindValue(entry, name);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        entry.values.erase(entry.values.begin() + (v - entry.values.data()));
        return ERROR_SUCCESS;
    });
}

LONG OwnDeleteKeyA(HKEY key, LPCSTR subKey)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    std::vector<std::string> parts = Components(subKey);
    if (parts.empty())
        return ERROR_INVALID_PARAMETER;  // a key does not delete itself through this call
    int root;
    std::string path;
    if (!Resolve(key, root, path))
        return ERROR_INVALID_HANDLE;
    for (const std::string& part : parts)
        path = Join(path, Lower(part));
    return ChangeHive(root, [&](std::map<std::string, RegKey>& keys, bool& changed) -> LONG {
        if (!keys.count(path))
            return ERROR_FILE_NOT_FOUND;
        if (!ChildNames(keys, path).empty())
            return ERROR_ACCESS_DENIED;
        keys.erase(path);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG OwnEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD size)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    Located k;
    if (LONG rc = Locate(key, k))
        return rc;
    const std::vector<RegValue>& values = k.hive->keys[k.path].values;
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    if (LONG rc = CopyName(values[index].name, name, nameChars))
        return rc;
    return CopyData(values[index], type, data, size);
}

LONG OwnEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass,
                   LPDWORD classChars, void*)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    Located k;
    if (LONG rc = Locate(key, k))
        return rc;
    std::vector<std::string> names = ChildNames(k.hive->keys, k.path);
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    if (keyClass && classChars && *classChars) {
        keyClass[0] = 0;
        *classChars = 0;
    }
    return CopyName(names[index], name, nameChars);
}

size_t OwnOpenKeyCount()
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    return State().handles.size();
}

// The held path of a key and its sub-key text; false when the handle is not a key.
bool HeldPath(HKEY key, LPCSTR subKey, int& root, std::string& lower, std::string& shown)
{
    if (!Resolve(key, root, lower))
        return false;
    Hive& h = LoadHive(root);
    auto base = h.keys.find(lower);
    shown = base == h.keys.end() ? std::string() : base->second.path;
    for (const std::string& part : Components(subKey)) {
        lower = Join(lower, Lower(part));
        auto it = h.keys.find(lower);
        shown = it == h.keys.end() ? Join(shown, part) : it->second.path;
    }
    return !lower.empty();
}

// A hold begins (the view is taken at the first) or ends (the file shows again after the last).
LONG ChangeHold(HKEY key, LPCSTR subKey, bool hold)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    int root;
    std::string lower, shown;
    if (!HeldPath(key, subKey, root, lower, shown))
        return ERROR_INVALID_PARAMETER;
    Hive& h = LoadHive(root);
    if (hold) {
        HeldKey& held = h.held[lower];
        if (held.holds++ == 0) {
            auto it = h.keys.find(lower);
            held.key = it != h.keys.end() ? it->second : RegKey{shown, {}};
            OverlayHeld(h);
        }
        return ERROR_SUCCESS;
    }
    auto it = h.held.find(lower);
    if (it == h.held.end())
        return ERROR_FILE_NOT_FOUND;
    if (--it->second.holds == 0) {
        // The file's own version shows again (the next read still checks the file itself).
        h.held.erase(it);
        h.keys = h.fileKeys;
        OverlayHeld(h);
    }
    return ERROR_SUCCESS;
}

void OwnLookOnce(int delta)
{
    std::lock_guard<std::recursive_mutex> lock(State().lock);
    RegistryState& state = State();
    state.lookOnceDepth = std::max(0, state.lookOnceDepth + delta);
    if (state.lookOnceDepth == 0)
        state.lookedAt.clear();
}

LONG OwnHoldKey(HKEY key, LPCSTR subKey) { return ChangeHold(key, subKey, true); }

LONG OwnReleaseKey(HKEY key, LPCSTR subKey) { return ChangeHold(key, subKey, false); }

const KvRegistryApi kOwnRegistry = {
    kRegistryApiVersion, OwnOpenKeyExA,    OwnCreateKeyExA, OwnCloseKey,    OwnFlushKey,
    OwnQueryValueExA,    OwnSetValueExA,   OwnDeleteValueA, OwnDeleteKeyA,  OwnEnumValueA,
    OwnEnumKeyExA,       OwnHoldKey,       OwnReleaseKey,   OwnRegistryFolder, OwnOpenKeyCount,
    OwnLookOnce,         OwnLastFailure,   OwnPutBack,      OwnNoteFileChange, OwnFileChanged,
    OwnDamagedFile};

const KvRegistryApi& Registry()
{
    // Resolved once: the program's registry when it lends one, else this copy's own.
    static const KvRegistryApi* registry = [] {
        using Getter = const KvRegistryApi* (*)();
        auto get = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "KvProcessRegistry"));
        const KvRegistryApi* shared = get ? get() : nullptr;
        return shared && shared->version == kRegistryApiVersion ? shared : &kOwnRegistry;
    }();
    return *registry;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const KvRegistryApi* KvProcessRegistry()
{
    return &kOwnRegistry;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    return Registry().openKeyEx(key, subKey, options, access, result);
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, void* security, PHKEY result, LPDWORD disposition)
{
    return Registry().createKeyEx(key, subKey, reserved, keyClass, options, access, security, result,
                                  disposition);
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegCloseKey(HKEY key) { return Registry().closeKey(key); }

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return Registry().queryValueEx(key, name, reserved, type, data, size);
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    return Registry().setValueEx(key, name, reserved, type, data, size);
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) { return Registry().deleteValue(key, name); }

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return Registry().deleteKey(key, subKey); }

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD size)
{
    return Registry().enumValue(key, index, name, nameChars, reserved, type, data, size);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                   LPSTR keyClass, LPDWORD classChars, void* lastWriteTime)
{
    return Registry().enumKeyEx(key, index, name, nameChars, reserved, keyClass, classChars, lastWriteTime);
}

LONG KvRegistryHoldKey(HKEY key, LPCSTR subKey) { return Registry().holdKey(key, subKey); }

LONG KvRegistryReleaseKey(HKEY key, LPCSTR subKey) { return Registry().releaseKey(key, subKey); }

KvRegistryLookOnce::KvRegistryLookOnce() { Registry().lookOnce(1); }

KvRegistryLookOnce::~KvRegistryLookOnce() { Registry().lookOnce(-1); }

const char* KvRegistryFolder() { return Registry().folder(); }

const char* KvRegistryLastFailure() { return Registry().lastFailure(); }

std::string KvRegistryDamagedFile(HKEY root) { return Registry().damagedFile(root); }

LONG KvRegistryPutBack(HKEY root, const std::vector<KvRegistryKeptKey>& keys, const std::function<void()>& alsoUnderLock)
{
    return Registry().putBack(root, keys, alsoUnderLock);
}

void KvRegistryNoteFileChange(const char* path) { Registry().noteFileChange(path); }

bool KvRegistryFileChanged(const char* path, KvRegistryFileState& left) { return Registry().fileChanged(path, left); }

size_t KvOpenRegistryKeyCountForTesting() { return Registry().openKeyCount(); }
