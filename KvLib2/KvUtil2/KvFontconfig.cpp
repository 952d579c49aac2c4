#include "KvUtil2/KvFontconfig.h"

#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "KvUtil2/KvSharedLibrary.h"

namespace {

// fontconfig, with the XML parser it brings in, is loaded when it is first asked rather than
// with every program and module that links this library.
struct FontconfigApi {
    FcConfig* (*initLoadConfig)();
    FcBool (*configBuildFonts)(FcConfig*);
    void (*configDestroy)(FcConfig*);
    FcStrList* (*configGetFontDirs)(FcConfig*);
    FcChar8* (*strListNext)(FcStrList*);
    void (*strListDone)(FcStrList*);
    FcPattern* (*patternCreate)();
    void (*patternDestroy)(FcPattern*);
    FcBool (*patternAddString)(FcPattern*, const char*, const FcChar8*);
    FcBool (*configSubstitute)(FcConfig*, FcPattern*, FcMatchKind);
    void (*defaultSubstitute)(FcPattern*);
    FcResult (*patternGetString)(const FcPattern*, const char*, int, FcChar8**);
    FcFontSet* (*fontSort)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);
    void (*fontSetDestroy)(FcFontSet*);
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
            !bind(loaded.strListNext, "FcStrListNext") || !bind(loaded.strListDone, "FcStrListDone") ||
            !bind(loaded.patternCreate, "FcPatternCreate") || !bind(loaded.patternDestroy, "FcPatternDestroy") ||
            !bind(loaded.patternAddString, "FcPatternAddString") ||
            !bind(loaded.configSubstitute, "FcConfigSubstitute") ||
            !bind(loaded.defaultSubstitute, "FcDefaultSubstitute") ||
            !bind(loaded.patternGetString, "FcPatternGetString") || !bind(loaded.fontSort, "FcFontSort") ||
            !bind(loaded.fontSetDestroy, "FcFontSetDestroy"))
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
    // Kept to the end of the process, as fontconfig keeps its own.
    static State& Shared()
    {
        static State* state = new State;
        return *state;
    }

    std::lock_guard<std::mutex> m_lock;
    FcConfig* m_config = nullptr;
};

// A pattern for the name (none: the defaults alone) after the configuration's and the default
// substitutions.
FcPattern* SubstitutedPattern(const FontconfigApi& fc, FcConfig* config, const char* name)
{
    FcPattern* p = fc.patternCreate();
    if (!p)
        return nullptr;
    if (name)
        fc.patternAddString(p, FC_FAMILY, (const FcChar8*)name);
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

}  // namespace

bool KvFontconfigAvailable() { return Fontconfig() != nullptr; }

std::vector<std::string> KvFontconfigFontFolders()
{
    std::vector<std::string> folders;
    const FontconfigApi* fc = Fontconfig();
    Config config(fc, false);
    if (!config.Get())
        return folders;
    return FontFolders(*fc, config.Get());
}

std::vector<std::string> KvFontconfigSubstitutes(const char* name)
{
    std::vector<std::string> result;
    if (!name || !*name)
        return result;
    // Only the substitution rules are needed, not fontconfig's list of fonts.
    const FontconfigApi* fc = Fontconfig();
    Config config(fc, false);
    if (!config.Get())
        return result;
    const std::vector<std::string> asked = SubstitutedFamilies(*fc, config.Get(), name);
    const std::vector<std::string> defaults = SubstitutedFamilies(*fc, config.Get(), nullptr);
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

std::vector<KvFontconfigMatch> KvFontconfigBestMatches(const char* name)
{
    std::vector<KvFontconfigMatch> matches;
    const FontconfigApi* fc = Fontconfig();
    // fontconfig lists its fonts by opening every file of its folders it has not seen: where a
    // named pipe or a device lies among them, its list is not read, and the families its rules
    // substitute for the name (the machine's defaults last) answer, best first, without files.
    {
        Config rules(fc, false);
        if (!rules.Get())
            return matches;
        std::set<std::pair<dev_t, ino_t>> seen;
        for (const std::string& folder : FontFolders(*fc, rules.Get()))
            if (!HoldsOnlyFiles(folder, 0, seen)) {
                for (std::string& family : SubstitutedFamilies(*fc, rules.Get(), name && *name ? name : nullptr))
                    matches.push_back({std::move(family), std::string()});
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
            matches.push_back(std::move(match));
        }
        fc->fontSetDestroy(sorted);
    }
    fc->patternDestroy(p);
    return matches;
}
