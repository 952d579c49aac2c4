#include "KvUtil2/KvFontconfig.h"

#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "KvUtil2/KvCacheText.h"
#include "KvUtil2/KvSharedLibrary.h"
#include "platform/win32/KvModuleEnd.h"
#include "platform/win32/KvWinPath.h"

namespace {

// fontconfig, with the XML parser it brings in, is loaded when it is first asked rather than
// with every program and module that links this library.
struct FontconfigApi {
    FcConfig* (*initLoadConfig)();
    FcBool (*configBuildFonts)(FcConfig*);
    void (*configDestroy)(FcConfig*);
    FcStrList* (*configGetFontDirs)(FcConfig*);
    FcStrList* (*configGetConfigFiles)(FcConfig*);
    FcChar8* (*strListNext)(FcStrList*);
    void (*strListDone)(FcStrList*);
    FcPattern* (*patternCreate)();
    void (*patternDestroy)(FcPattern*);
    FcBool (*patternAddString)(FcPattern*, const char*, const FcChar8*);
    FcBool (*configSubstitute)(FcConfig*, FcPattern*, FcMatchKind);
    void (*defaultSubstitute)(FcPattern*);
    FcResult (*patternGetString)(const FcPattern*, const char*, int, FcChar8**);
    FcResult (*patternGetInteger)(const FcPattern*, const char*, int, int*);
    FcResult (*patternGetBool)(const FcPattern*, const char*, int, FcBool*);
    FcFontSet* (*fontSort)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);
    void (*fontSetDestroy)(FcFontSet*);
    FcCharSet* (*charSetCreate)();
    FcBool (*charSetAddChar)(FcCharSet*, FcChar32);
    void (*charSetDestroy)(FcCharSet*);
    FcBool (*charSetIsSubset)(const FcCharSet*, const FcCharSet*);
    FcBool (*patternAddCharSet)(FcPattern*, const char*, const FcCharSet*);
    FcResult (*patternGetCharSet)(const FcPattern*, const char*, int, FcCharSet**);
    FcPattern* (*freeTypeQuery)(const FcChar8*, unsigned int, FcBlanks*, int*);
};

// Null when fontconfig cannot be loaded.
const FontconfigApi* Fontconfig()
{
    static const FontconfigApi* api = []() -> const FontconfigApi* {
        void* lib = KvOpenSharedLibrary("libfontconfig.so.1", "KvFontconfig");
        if (!lib)
            return nullptr;
        static FontconfigApi loaded;
        auto bind = [lib](auto& slot, const char* name) { return KvBindSymbol(lib, slot, name); };
        if (!bind(loaded.initLoadConfig, "FcInitLoadConfig") || !bind(loaded.configBuildFonts, "FcConfigBuildFonts") ||
            !bind(loaded.configDestroy, "FcConfigDestroy") || !bind(loaded.configGetFontDirs, "FcConfigGetFontDirs") ||
            !bind(loaded.configGetConfigFiles, "FcConfigGetConfigFiles") ||
            !bind(loaded.strListNext, "FcStrListNext") || !bind(loaded.strListDone, "FcStrListDone") ||
            !bind(loaded.patternCreate, "FcPatternCreate") || !bind(loaded.patternDestroy, "FcPatternDestroy") ||
            !bind(loaded.patternAddString, "FcPatternAddString") ||
            !bind(loaded.configSubstitute, "FcConfigSubstitute") ||
            !bind(loaded.defaultSubstitute, "FcDefaultSubstitute") ||
            !bind(loaded.patternGetString, "FcPatternGetString") ||
            !bind(loaded.patternGetInteger, "FcPatternGetInteger") || !bind(loaded.fontSort, "FcFontSort") ||
            !bind(loaded.patternGetBool, "FcPatternGetBool") ||
            !bind(loaded.fontSetDestroy, "FcFontSetDestroy") || !bind(loaded.charSetCreate, "FcCharSetCreate") ||
            !bind(loaded.charSetAddChar, "FcCharSetAddChar") || !bind(loaded.charSetDestroy, "FcCharSetDestroy") ||
            !bind(loaded.charSetIsSubset, "FcCharSetIsSubset") ||
            !bind(loaded.patternAddCharSet, "FcPatternAddCharSet") ||
            !bind(loaded.patternGetCharSet, "FcPatternGetCharSet") ||
            !bind(loaded.freeTypeQuery, "FcFreeTypeQuery"))
            return nullptr;
        return &loaded;
    }();
    return api;
}

// The environment fontconfig reads its configuration under: the user's folders and its own
// overrides. A configuration loaded under other values is not this process's any more.
std::string ConfigurationEnvironment()
{
    std::string key;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FONTCONFIG_FILE",
                             "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        const char* value = getenv(name);
        key += value ? "=" : "-";
        if (value)
            key += value;
        key += '\0';
    }
    return key;
}

// The configuration, read once per process (reading fonts.conf and the files it includes is most
// of what a question costs) and its font list built the first time a question needs it. Held
// locked for the question: fontconfig's configuration is not to be changed under another reader.
class Config {
public:
    Config(const FontconfigApi* fc, bool withFonts) : m_lock(Shared().mutex)
    {
        if (!fc)
            return;
        State& s = Shared();
        const std::string environment = ConfigurationEnvironment();
        if (s.config && s.environment != environment) {
            fc->configDestroy(s.config);
            s.config = nullptr;
        }
        if (!s.config) {
            s.config = fc->initLoadConfig();
            s.withFonts = false;
            s.environment = environment;
        }
        if (s.config && withFonts && !s.withFonts)
            s.withFonts = fc->configBuildFonts(s.config) != FcFalse;
        if (!withFonts || s.withFonts)
            m_config = s.config;
    }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;
    FcConfig* Get() const { return m_config; }

private:
    struct State {
        std::mutex mutex;
        FcConfig* config = nullptr;
        bool withFonts = false;
        std::string environment;
    };
    // Kept to the module's end; the configuration itself stays with fontconfig, which keeps its
    // own to the end of the process.
    static State& Shared() { return KvModuleSingleton<State, State>(); }

    std::lock_guard<std::mutex> m_lock;
    FcConfig* m_config = nullptr;
};

// A pattern for the name (none: the defaults alone), and the characters when given, after the
// configuration's and the default substitutions.
FcPattern* SubstitutedPattern(const FontconfigApi& fc, FcConfig* config, const char* name,
                              const FcCharSet* characters = nullptr, const char* style = nullptr)
{
    FcPattern* p = fc.patternCreate();
    if (!p)
        return nullptr;
    if (name)
        fc.patternAddString(p, FC_FAMILY, (const FcChar8*)name);
    if (style && *style)
        fc.patternAddString(p, FC_STYLE, (const FcChar8*)style);
    if (characters)
        fc.patternAddCharSet(p, FC_CHARSET, characters);
    fc.configSubstitute(config, p, FcMatchPattern);
    fc.defaultSubstitute(p);
    return p;
}

std::vector<std::string> SubstitutedFamilies(const FontconfigApi& fc, FcConfig* config, const char* name)
{
    std::vector<std::string> out;
    FcPattern* p = SubstitutedPattern(fc, config, name);
    if (!p)
        return out;
    FcChar8* family = nullptr;
    for (int i = 0; fc.patternGetString(p, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        out.emplace_back((const char*)family);
    fc.patternDestroy(p);
    return out;
}

std::vector<std::string> FontFolders(const FontconfigApi& fc, FcConfig* config)
{
    std::vector<std::string> folders;
    if (FcStrList* list = fc.configGetFontDirs(config)) {
        while (FcChar8* folder = fc.strListNext(list))
            folders.emplace_back((const char*)folder);
        fc.strListDone(list);
    }
    return folders;
}

// ---- fontconfig's answers kept between runs ----
// Reading fonts.conf and the files it includes is most of a short run's start. The answers a
// run asks for (the font folders and the substitutes of a name) are kept in a file beside the
// font name cache, with what fontconfig read them from: every configuration file and folder it
// took in, and the user's optional ones it found missing. They stand while each of those is as
// it was (kind, size, modification time and inode) under the same environment; any change, a
// file added to a folder of configuration files among them, reads the configuration again.

const char kAnswersVersion[] = "lumvero fontconfig-answers 2";
constexpr size_t kKeptNamesAtMost = 256;

// Where the answers are kept: beside the font name cache (KV_FONT_NAME_CACHE, else
// ${XDG_CACHE_HOME:-~/.cache}/lumvero/font-names); an empty KV_FONT_NAME_CACHE keeps none.
std::string AnswersPath()
{
    std::string base;
    if (const char* p = getenv("KV_FONT_NAME_CACHE")) {
        base = p;
    } else {
        const char* xdg = getenv("XDG_CACHE_HOME");
        const char* home = getenv("HOME");
        const std::string cache = xdg && *xdg ? xdg : home && *home ? std::string(home) + "/.cache" : std::string();
        if (!cache.empty())
            base = cache + "/lumvero/font-names";
    }
    return base.empty() ? std::string() : base + ".fontconfig";
}

// A file or folder as it stood: "-" when it was not there.
std::string StampOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return "-";
    return std::to_string((unsigned)(st.st_mode & S_IFMT)) + ":" + std::to_string((long long)st.st_size) + ":" +
           std::to_string((long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) + ":" +
           std::to_string((unsigned long long)st.st_ino) + ":" + std::to_string((unsigned long long)st.st_dev);
}

// The user's configuration files that the usual fonts.conf includes when they are there: while
// they are missing fontconfig does not list them, yet one made later changes its answers.
std::vector<std::string> OptionalConfigurationFiles()
{
    std::vector<std::string> files;
    const char* home = getenv("HOME");
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const std::string config = xdg && *xdg ? std::string(xdg) : home && *home ? std::string(home) + "/.config" : "";
    if (!config.empty()) {
        files.push_back(config + "/fontconfig/fonts.conf");
        files.push_back(config + "/fontconfig/conf.d");
    }
    if (home && *home) {
        files.push_back(std::string(home) + "/.fonts.conf");
        files.push_back(std::string(home) + "/.fonts.conf.d");
    }
    const char* own = getenv("FONTCONFIG_PATH");
    files.push_back(std::string(own && *own ? own : "/etc/fonts") + "/local.conf");
    return files;
}

// Whether one of the user's own configuration files that fontconfig took in (under the user's
// configuration folder, ~/.fonts.conf and its folder, local.conf) holds a rule that rejects fonts
// (<rejectfont>). The machine's own files reject bitmap fonts, which are not read here anyway.
bool UserConfigurationRejects(const std::vector<std::pair<std::string, std::string>>& stamps)
{
    const std::vector<std::string> own = OptionalConfigurationFiles();
    for (const auto& stamped : stamps) {
        const std::string& file = stamped.first;
        if (stamped.second == "-")
            continue;
        const bool users = std::any_of(own.begin(), own.end(), [&](const std::string& o) {
            return file.compare(0, o.size(), o) == 0 && (file.size() == o.size() || file[o.size()] == '/');
        });
        std::string text;
        if (users && KvReadWholeFile(file, text) && text.find("<rejectfont") != std::string::npos)
            return true;
    }
    return false;
}

class KeptAnswers {
public:
    // The kept font folders, when the answers stand for this environment.
    // Whether the user's own configuration holds rules that reject fonts, when the answers stand.
    std::optional<bool> UserRejects()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Current())
            return std::nullopt;
        return m_userRejects;
    }
    bool Folders(std::vector<std::string>& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Current())
            return false;
        out = m_folders;
        return true;
    }
    bool Substitutes(const std::string& name, std::vector<std::string>& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Current())
            return false;
        auto it = m_substitutes.find(name);
        if (it == m_substitutes.end())
            return false;
        out = it->second;
        return true;
    }
    // What a configuration just read answers: its files' stamps are taken now. A name's
    // substitutes join the answers kept for the same configuration.
    void Keep(const FontconfigApi& fc, FcConfig* config, const std::string* name,
              const std::vector<std::string>* substitutes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string environment = ConfigurationEnvironment();
        std::vector<std::pair<std::string, std::string>> stamps;
        if (FcStrList* list = fc.configGetConfigFiles(config)) {
            while (FcChar8* file = fc.strListNext(list))
                stamps.emplace_back((const char*)file, std::string());
            fc.strListDone(list);
        }
        for (std::string& file : OptionalConfigurationFiles())
            stamps.emplace_back(std::move(file), std::string());
        for (auto& [file, stamp] : stamps)
            stamp = StampOf(file);
        if (!Current() || stamps != m_stamps) {
            m_substitutes.clear();
            m_stamps = std::move(stamps);
        }
        m_environment = environment;
        m_checked = true;
        m_current = true;
        m_folders = FontFolders(fc, config);
        m_userRejects = UserConfigurationRejects(m_stamps);
        if (name && substitutes) {
            // Names come and go with the user's choices: the answers start again rather than grow
            // without end.
            if (m_substitutes.size() >= kKeptNamesAtMost && !m_substitutes.count(*name))
                m_substitutes.clear();
            m_substitutes[*name] = *substitutes;
        }
        Save();
    }

private:
    // Read and checked once per environment.
    bool Current()
    {
        const std::string environment = ConfigurationEnvironment();
        if (m_checked && m_environment == environment)
            return m_current;
        m_checked = true;
        m_environment = environment;
        m_current = Load();
        return m_current;
    }

    bool Load()
    {
        m_stamps.clear();
        m_folders.clear();
        m_userRejects = false;
        m_substitutes.clear();
        const std::string path = AnswersPath();
        std::string bytes;
        if (path.empty() || !KvReadWholeFile(path, bytes))
            return false;
        std::string_view all(bytes);
        bool versioned = false, environmentSame = false;
        std::string text;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\n', start);
            if (end == std::string_view::npos)
                return false;  // cut short
            std::vector<std::string_view> f;
            KvTabFields(all.substr(start, end - start), f);
            start = end + 1;
            if (!versioned) {
                if (f.size() != 1 || f[0] != kAnswersVersion)
                    return false;
                versioned = true;
            } else if (f[0] == "environment" && f.size() == 2) {
                if (!KvUnhexText(f[1], text))
                    return false;
                environmentSame = text == m_environment;
            } else if (f[0] == "file" && f.size() == 3) {
                std::string file;
                if (!KvUnhexText(f[1], file))
                    return false;
                m_stamps.emplace_back(std::move(file), std::string(f[2]));
            } else if (f[0] == "user-rejects" && f.size() == 2) {
                m_userRejects = f[1] == "1";
            } else if (f[0] == "folder" && f.size() == 2) {
                if (!KvUnhexText(f[1], text))
                    return false;
                m_folders.push_back(text);
            } else if (f[0] == "substitutes" && f.size() >= 2) {
                std::string name;
                if (!KvUnhexText(f[1], name))
                    return false;
                std::vector<std::string>& families = m_substitutes[name];
                families.clear();
                for (size_t i = 2; i < f.size(); ++i) {
                    if (!KvUnhexText(f[i], text))
                        return false;
                    families.push_back(text);
                }
            } else {
                return false;
            }
        }
        if (!environmentSame || m_stamps.empty())
            return false;
        for (const auto& [file, stamp] : m_stamps)
            if (StampOf(file) != stamp)
                return false;
        return true;
    }

    void Save() const
    {
        const std::string path = AnswersPath();
        if (path.empty())
            return;
        std::string text = std::string(kAnswersVersion) + "\n";
        text += "environment\t" + KvHexText(m_environment) + "\n";
        for (const auto& [file, stamp] : m_stamps)
            text += "file\t" + KvHexText(file) + "\t" + stamp + "\n";
        text += std::string("user-rejects\t") + (m_userRejects ? "1" : "0") + "\n";
        for (const std::string& folder : m_folders)
            text += "folder\t" + KvHexText(folder) + "\n";
        for (const auto& [name, families] : m_substitutes) {
            text += "substitutes\t" + KvHexText(name);
            // Appended piece by piece: "\t" + a temporary string inserts at the front of it, which
            // gcc's optimiser takes for an overlapping copy (-Wrestrict) once inlined.
            for (const std::string& family : families) {
                text += '\t';
                text += KvHexText(family);
            }
            text += "\n";
        }
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            KvMakeFolders(path.substr(0, slash));
        KvWriteFileAtomic(path, text);  // a cache: a failed write only costs the next run its time
    }

    std::mutex m_mutex;
    bool m_checked = false;
    bool m_current = false;
    std::string m_environment;
    std::vector<std::pair<std::string, std::string>> m_stamps;
    std::vector<std::string> m_folders;
    bool m_userRejects = false;
    std::map<std::string, std::vector<std::string>> m_substitutes;
};

// Kept to the module's end: a module unloaded before the process ends (the plug-in, by its
// host) leaves nothing behind.
KeptAnswers& Kept()
{
    return KvModuleSingleton<KeptAnswers, KeptAnswers>();
}

// True when below the folder there is nothing but folders and regular files (and links to
// nothing). fontconfig's own scan opens every other name as a font file in blocking mode: one
// named pipe would hold the program in open() for ever.
bool HoldsOnlyFiles(const std::string& folder, int depth, std::set<std::pair<dev_t, ino_t>>& seen)
{
    struct stat st;
    if (depth > 8 || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !seen.insert({st.st_dev, st.st_ino}).second)
        return true;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return true;
    std::vector<std::string> folders;
    bool files = true;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name[0] == '.')
            continue;  // fontconfig passes over hidden names too
        const std::string path = folder + "/" + name;
        unsigned char type = e->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            if (stat(path.c_str(), &st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_DIR)
            folders.push_back(path);
        else if (type != DT_REG)
            files = false;
        if (!files)
            break;
    }
    closedir(dir);
    for (size_t i = 0; files && i < folders.size(); ++i)
        files = HoldsOnlyFiles(folders[i], depth + 1, seen);
    return files;
}

// The families the configuration substitutes for the name before the machine's defaults.
std::vector<std::string> Substitutes(const FontconfigApi& fc, FcConfig* config, const char* name)
{
    std::vector<std::string> result;
    const std::vector<std::string> asked = SubstitutedFamilies(fc, config, name);
    const std::vector<std::string> defaults = SubstitutedFamilies(fc, config, nullptr);
    for (const std::string& f : asked) {
        if (strcasecmp(f.c_str(), name) == 0)
            continue;
        bool isDefault = std::any_of(defaults.begin(), defaults.end(),
                                     [&](const std::string& d) { return strcasecmp(d.c_str(), f.c_str()) == 0; });
        // The generic names ("serif", "sans-serif") and what follows them are the fall-backs
        // every unknown name reaches; only the substitutions before them stand for this name.
        if (isDefault || f == "serif" || f == "sans-serif" || f == "monospace")
            break;
        result.push_back(f);
    }
    return result;
}

}  // namespace

bool KvFontconfigAvailable() { return Fontconfig() != nullptr; }

std::vector<std::string> KvFontconfigFontFolders()
{
    std::vector<std::string> folders;
    if (Kept().Folders(folders))
        return folders;
    const FontconfigApi* fc = Fontconfig();
    Config config(fc, false);
    if (!config.Get())
        return folders;
    Kept().Keep(*fc, config.Get(), nullptr, nullptr);
    return FontFolders(*fc, config.Get());
}

std::vector<std::string> KvFontconfigSubstitutes(const char* name)
{
    std::vector<std::string> result;
    if (!name || !*name)
        return result;
    const std::string asked = name;
    if (Kept().Substitutes(asked, result))
        return result;
    // Only the substitution rules are needed, not fontconfig's list of fonts.
    const FontconfigApi* fc = Fontconfig();
    Config config(fc, false);
    if (!config.Get())
        return result;
    result = Substitutes(*fc, config.Get(), name);
    Kept().Keep(*fc, config.Get(), &asked, &result);
    return result;
}


namespace {

// fontconfig lists its fonts by opening every file of its folders it has not seen: where a named
// pipe or a device lies among them, its list is not to be read.
bool FontListReadable(const FontconfigApi& fc, FcConfig* rules)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& folder : FontFolders(fc, rules))
        if (!HoldsOnlyFiles(folder, 0, seen))
            return false;
    return true;
}

// Whether fontconfig's list of fonts may be read under its configuration now (its rules read
// without the fonts, whose folders then hold no named pipe or device).
bool FontListUsable(const FontconfigApi* fc)
{
    Config rules(fc, false);
    return rules.Get() && FontListReadable(*fc, rules.Get());
}

}  // namespace

std::vector<KvFontconfigMatch> KvFontconfigBestMatches(const char* name)
{
    std::vector<KvFontconfigMatch> matches;
    const FontconfigApi* fc = Fontconfig();
    // Where fontconfig's list is not to be read, the families its rules substitute for the name
    // (the machine's defaults last) answer, best first, without files.
    {
        Config rules(fc, false);
        if (!rules.Get())
            return matches;
        if (!FontListReadable(*fc, rules.Get())) {
            for (std::string& family : SubstitutedFamilies(*fc, rules.Get(), name && *name ? name : nullptr))
                matches.push_back({std::move(family), std::string(), 0});
            return matches;
        }
    }
    Config config(fc, true);
    if (!config.Get())
        return matches;
    FcPattern* p = SubstitutedPattern(*fc, config.Get(), name && *name ? name : nullptr);
    if (!p)
        return matches;
    FcResult result = FcResultNoMatch;
    if (FcFontSet* sorted = fc->fontSort(config.Get(), p, FcFalse, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            KvFontconfigMatch match;
            FcChar8* text = nullptr;
            if (fc->patternGetString(sorted->fonts[i], FC_FAMILY, 0, &text) == FcResultMatch)
                match.family = (const char*)text;
            if (fc->patternGetString(sorted->fonts[i], FC_FILE, 0, &text) == FcResultMatch)
                match.file = (const char*)text;
            int index = 0;
            if (fc->patternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && index > 0)
                match.face = index & 0xFFFF;  // the high bits name a variable font's instance
            FcBool outline = FcTrue;
            if (fc->patternGetBool(sorted->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch)
                match.outline = outline != FcFalse;
            matches.push_back(std::move(match));
        }
        fc->fontSetDestroy(sorted);
    }
    fc->patternDestroy(p);
    return matches;
}

std::vector<std::string> KvFontconfigFamiliesWith(const char* name, const std::vector<uint32_t>& characters)
{
    std::vector<std::string> families;
    const FontconfigApi* fc = Fontconfig();
    if (characters.empty())
        return families;
    if (!FontListUsable(fc))
        return families;
    Config config(fc, true);
    if (!config.Get())
        return families;
    FcCharSet* wanted = fc->charSetCreate();
    if (!wanted)
        return families;
    for (uint32_t c : characters)
        fc->charSetAddChar(wanted, c);
    // The characters weigh more in fontconfig's order than the family: the fonts that have them
    // come first, those most like the name's first among them.
    if (FcPattern* p = SubstitutedPattern(*fc, config.Get(), name && *name ? name : nullptr, wanted)) {
        FcResult result = FcResultNoMatch;
        if (FcFontSet* sorted = fc->fontSort(config.Get(), p, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcCharSet* has = nullptr;
                FcChar8* family = nullptr;
                if (fc->patternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                    !fc->charSetIsSubset(wanted, has) ||
                    fc->patternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                    continue;
                const std::string found = (const char*)family;
                if (std::find(families.begin(), families.end(), found) == families.end())
                    families.push_back(found);
            }
            fc->fontSetDestroy(sorted);
        }
        fc->patternDestroy(p);
    }
    fc->charSetDestroy(wanted);
    return families;
}

namespace {

// True when one of the font's values of the object (its family or style names) is the name but
// for case.
bool Lists(const FontconfigApi& fc, const FcPattern* font, const char* object, const char* name)
{
    FcChar8* text = nullptr;
    for (int i = 0; fc.patternGetString(font, object, i, &text) == FcResultMatch; ++i)
        if (strcasecmp((const char*)text, name) == 0)
            return true;
    return false;
}

}  // namespace

std::optional<KvFontconfigFace> KvFontconfigFaceOf(const char* family, const char* style,
                                                   const std::function<bool(const KvFontconfigFace&)>& usable)
{
    const FontconfigApi* fc = Fontconfig();
    if (!family || !*family)
        return std::nullopt;
    if (!FontListUsable(fc))
        return std::nullopt;
    Config config(fc, true);
    if (!config.Get())
        return std::nullopt;
    FcPattern* p = SubstitutedPattern(*fc, config.Get(), family, nullptr, style);
    if (!p)
        return std::nullopt;
    std::optional<KvFontconfigFace> best;
    FcResult result = FcResultNoMatch;
    if (FcFontSet* sorted = fc->fontSort(config.Get(), p, FcFalse, nullptr, &result)) {
        // In fontconfig's order: the first face of the family is its choice for the style, and a
        // later one may list the style itself.
        for (int i = 0; i < sorted->nfont; ++i) {
            const FcPattern* font = sorted->fonts[i];
            FcChar8* file = nullptr;
            if (!Lists(*fc, font, FC_FAMILY, family) ||
                fc->patternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            const bool styleListed = style && *style && Lists(*fc, font, FC_STYLE, style);
            if (best && !styleListed)
                continue;
            int index = 0;
            fc->patternGetInteger(font, FC_INDEX, 0, &index);
            // A listing that the file no longer bears out (a font replaced in place, fontconfig's
            // cache of its folder not read again) is none.
            if (!KvFontconfigStillNames((const char*)file, index, family))
                continue;
            KvFontconfigFace listed{(const char*)file, (long)(index & 0xFFFF), (long)((unsigned)index >> 16),
                                    styleListed};
            if (usable && !usable(listed))
                continue;
            best = std::move(listed);
            if (styleListed || !style || !*style)
                break;
        }
        fc->fontSetDestroy(sorted);
    }
    fc->patternDestroy(p);
    return best;
}

std::optional<std::vector<std::string>> KvFontconfigFamiliesNow(const std::string& file, long index)
{
    const FontconfigApi* fc = Fontconfig();
    if (!fc || file.empty())
        return std::nullopt;
    std::vector<std::string> families;
    int count = 0;
    if (FcPattern* now = fc->freeTypeQuery((const FcChar8*)file.c_str(), (unsigned)index, nullptr, &count)) {
        FcChar8* text = nullptr;
        for (int i = 0; fc->patternGetString(now, FC_FAMILY, i, &text) == FcResultMatch; ++i)
            families.emplace_back((const char*)text);
        fc->patternDestroy(now);
    }
    return families;
}

bool KvFontconfigNamesAmong(const std::vector<std::string>& families, const std::string& family)
{
    return std::any_of(families.begin(), families.end(),
                       [&](const std::string& f) { return strcasecmp(f.c_str(), family.c_str()) == 0; });
}

bool KvFontconfigStillNames(const std::string& file, long index, const std::string& family)
{
    const std::optional<std::vector<std::string>> now = KvFontconfigFamiliesNow(file, index);
    return !now || KvFontconfigNamesAmong(*now, family);
}

bool KvFontconfigUserRejectsFile(const std::string& file)
{
    if (file.empty())
        return false;
    std::optional<bool> rejects = Kept().UserRejects();
    if (!rejects) {
        KvFontconfigFontFolders();  // reads the configuration and keeps its answers
        rejects = Kept().UserRejects();
    }
    if (!rejects || !*rejects)
        return false;
    const FontconfigApi* fc = Fontconfig();
    if (!FontListUsable(fc))
        return false;
    Config config(fc, true);
    if (!config.Get())
        return false;
    FcPattern* p = SubstitutedPattern(*fc, config.Get(), nullptr);
    if (!p)
        return false;
    bool listed = false;
    FcResult result = FcResultNoMatch;
    if (FcFontSet* sorted = fc->fontSort(config.Get(), p, FcFalse, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont && !listed; ++i) {
            FcChar8* text = nullptr;
            listed = fc->patternGetString(sorted->fonts[i], FC_FILE, 0, &text) == FcResultMatch &&
                     file == (const char*)text;
        }
        fc->fontSetDestroy(sorted);
    }
    fc->patternDestroy(p);
    return !listed;
}
