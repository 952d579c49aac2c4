/*
 * Queues plug-in folders at start-up and turns each folder's pen profile and shape pictures into a
 * list of named pen styles on the first question that needs them. The reading runs under one
 * mutex, with an atomic flag that lets later questions skip the lock. While reading, problems with
 * the profile and with single shapes are written down rather than reported. They are worded only
 * when a caller asks why a named style fell back, and reach standard error at most once per name,
 * ignoring case.
 */
#include "plugin/styles/KvPSVectorPenStyleManager.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "KvUtil2/KvTrace.h"
#include "KvUtil2/KvTransform.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinProfile.h"

namespace {

// Not owned: whoever installs a library must keep it alive while it is installed. The
// folder-finding Load also uses this variable's address to identify the module.
const KvPSVectorPenStyleManager* g_library = nullptr;

// A shape name from the profile names one file inside the shapes folder, never a path.
bool IsPlainFileName(const char* name)
{
    if (!*name || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
        return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            return false;
    return true;
}

// Builds numbered profile keys: base "Shape" and index 0 give "Shape0".
std::string Key(const char* base, LONG index)
{
    return base + std::to_string(index);
}

// Null becomes an empty string. The cast to unsigned char is needed because tolower is undefined
// for negative char values.
std::string Lower(const char* s)
{
    std::string out = s ? s : "";
    for (char& c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

// Numbers from the profile that are not finite would reach pixels as NaN.
float Finite(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

void KvPSSetPenStyleLibrary(const KvPSVectorPenStyleManager* library)
{
    g_library = library;
}

const KvPSVectorPenStyleManager* KvPSGetPenStyleLibrary()
{
    return g_library;
}

// A missing key and an empty value both return false and leave *value alone, so callers set their
// default first. Text that is no number reads as 0 and returns true, and atof accepts "nan" and
// "inf", which is why callers check for finite values.
bool KvPSVectorPenStyleManager::ReadFloat(const char* section, const char* key, float* value, const char* profile)
{
    char text[kValueBufferSize];
    if (GetPrivateProfileStringA(section, key, "", text, kValueBufferSize, profile) == 0)
        return false;
    *value = static_cast<float>(std::atof(text));
    return true;
}

void KvPSVectorPenStyleManager::AddStyle(const std::shared_ptr<KvVectorPenStyle>& style, const std::string& name)
{
    // Styles still waiting in files go in first, so the added one lands after them and their
    // indexes do not depend on when it was added.
    ReadPending();
    Append(style, name);
}

// Keeps the two lists parallel: entry i of one belongs to entry i of the other. Read must use this
// rather than AddStyle, which would enter ReadPending again and lock a mutex this thread already
// holds.
void KvPSVectorPenStyleManager::Append(const std::shared_ptr<KvVectorPenStyle>& style, const std::string& name)
{
    m_styles.push_back(style);
    m_names.push_back(name);
}

void KvPSVectorPenStyleManager::ReadPending() const
{
    // The acquire pairs with the release store at the end, so a thread that sees false here also
    // sees the filled lists.
    if (!m_pending.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_readLock);
    // Another thread may have done the reading while this one waited for the lock.
    if (!m_pending.load(std::memory_order_relaxed))
        return;
    // The library is not const where it was made (the application object owns it): reading
    // its files is its own first step, which the const questions take on demand.
    auto* self = const_cast<KvPSVectorPenStyleManager*>(this);
    std::vector<std::string> folders;
    folders.swap(self->m_pendingFolders);
    for (const std::string& folder : folders)
        self->Read(folder);
    // Cleared only after every folder is read; earlier, other threads would pass the unlocked
    // check and use half-filled lists.
    m_pending.store(false, std::memory_order_release);
}

LONG KvPSVectorPenStyleManager::GetCount() const
{
    ReadPending();
    return static_cast<LONG>(m_styles.size());
}

// The index is not checked, so it must lie in 0 to GetCount() - 1. The reference holds only until
// the name list next grows.
const std::string& KvPSVectorPenStyleManager::GetName(LONG index) const
{
    ReadPending();
    return m_names[(size_t)index];
}

std::shared_ptr<KvVectorPenStyle> KvPSVectorPenStyleManager::GetStyle(LONG index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_styles[(size_t)index];
}

std::shared_ptr<KvVectorPenStyle> KvPSVectorPenStyleManager::FindStyle(const char* name) const
{
    if (!name)
        return nullptr;
    ReadPending();
    // The first match wins, so a profile section called "default" is hidden by the built-in entry
    // that Read appends before it.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (strcasecmp(m_names[i].c_str(), name) == 0)
            return m_styles[i];
    return nullptr;
}

KvInterfacePtr<IKvVectorPenItem> KvPSVectorPenStyleManager::LoadShapes(const std::string& shapesFolder,
                                                                       const char* section, const char* profile)
{
    KvInterfacePtr<IKvVectorPenItem> item;
    // Stops at the first missing or empty key: with Shape0, Shape1 and Shape3, the last is never
    // looked at.
    for (LONG i = 0;; ++i) {
        char name[kValueBufferSize];
        if (GetPrivateProfileStringA(section, Key("Shape", i).c_str(), "", name, kValueBufferSize, profile) == 0)
            break;
        const std::string path = shapesFolder + name;
        std::shared_ptr<KvTemplateVector> picture;
        if (IsPlainFileName(name))
            picture = m_pictures->LoadFile(path);
        KvInterfacePtr<IKvPolygon> polygon = picture ? picture->GetPolygon(true) : KvInterfacePtr<IKvPolygon>();
        // A refused name, an unreadable picture and an empty outline all end here. The failure is
        // filed under the lower-case section name, the key FallbackNote looks up, and the next
        // shape is still tried.
        if (!polygon || polygon->GetContourCount() == 0) {
            KV_TRACE("FAILED to load '%s'\n", path.c_str());
            m_shapeProblems[Lower(section)].push_back(KvToNativePath(path.c_str()));
            continue;
        }
        KV_TRACE("Loaded '%s'\n", path.c_str());
        // Created with the first good shape, so the result stays null when none loads.
        if (!item)
            item = KvNewPenItem(KV_PEN_ITEM_POLYGON);
        float angle;
        if (ReadFloat(section, Key("ShapeAngle", i).c_str(), &angle, profile) && std::isfinite(angle)) {
            KvTransform t;
            const float zero = 0.0f;
            t.Rotate(zero, zero, angle);
            polygon->Transform(t.GetMatrixList());
        }
        KvInterfacePtr<IKvVectorPenItemPolygon> shapes;
        item->QueryInterface(IID_IKvVectorPenItemPolygon, &shapes);
        shapes->AddShape(polygon);
    }
    return item;
}

void KvPSVectorPenStyleManager::Load(const std::string& pluginFolder)
{
    // Only queues the folder; the lock keeps this from colliding with ReadPending taking the
    // queue.
    std::lock_guard<std::mutex> lock(m_readLock);
    m_pendingFolders.push_back(pluginFolder);
    m_pending.store(true, std::memory_order_release);
}

void KvPSVectorPenStyleManager::Read(const std::string& pluginFolder)
{
    if (!m_pictures)
        m_pictures = std::make_unique<KvTemplateVectorManager>();
    // Centring is off while pen shapes load; both ways out of this method switch it back on.
    m_pictures->SetCentreOnLoad(false);
    std::string folder = pluginFolder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    const std::string profile = folder + "Styles\\Pens.ini";
    const std::string shapes = folder + "Styles\\Shapes\\";
    if (!m_default) {
        m_default = std::make_shared<KvVectorPenStyle>();
        m_default->Init("Solid", 1, nullptr, 0, 0.0f, 1);
    }
    // Appended before the profile is checked, so the built-in style exists even when the file is
    // rejected.
    Append(m_default, "Default");

    if (!CheckProfile(profile)) {
        m_pictures->SetCentreOnLoad(true);
        return;
    }
    // Some hundred keys of one file: read once for all of them.
    KvProfileSnapshot snapshot(profile.c_str());
    std::vector<char> names(kSectionBufferSize);
    const DWORD length = GetPrivateProfileSectionNamesA(names.data(), kSectionBufferSize, profile.c_str());
    const char* p = names.data();
    const char* end = names.data() + std::min<DWORD>(length, kSectionBufferSize);
    const char* ini = profile.c_str();
    // The buffer holds names each ended by a zero byte, with an empty name last. For "Dots",
    // "Dash", p moves 5 bytes to "Dash", then 5 more to the empty name and stops.
    for (; p < end && *p; p += std::strlen(p) + 1) {
        const char* section = p;
        if (GetPrivateProfileIntA(section, "Version", 0, ini) != 1) {
            if (m_profileProblem.empty())
                m_profileProblem = std::string("damaged: [") + section + "] is no pen style of version 1; no style from it on is read";
            break;
        }
        const LONG flags = static_cast<LONG>(GetPrivateProfileIntA(section, "Style", 0, ini));
        float penScale = 1.0f;
        ReadFloat(section, "PenScale", &penScale, ini);
        std::vector<float> pattern;
        float v;
        // The pattern's size is the next key number: Space0, Space1 and so on until one is
        // missing. A non-finite entry is stored as 0 so that later entries keep their places.
        while (ReadFloat(section, Key("Space", static_cast<LONG>(pattern.size())).c_str(), &v, ini))
            pattern.push_back(Finite(v, 0.0f));
        float offset = 0.0f;
        ReadFloat(section, "Other", &offset, ini);
        auto style = std::make_shared<KvVectorPenStyle>();
        style->Init(section, flags, pattern.data(), static_cast<LONG>(pattern.size()), Finite(offset, 0.0f), 1);
        style->SetPenScale(Finite(penScale, 1.0f));
        if ((flags & KV_PEN_STYLE_ITEM_FLAGS) && GetPrivateProfileIntA(section, "ItemType", 0, ini) == 1) {
            KvInterfacePtr<IKvVectorPenItem> item = LoadShapes(shapes, section, ini);
            // The style is left out of the list, so a lookup by this name misses and FallbackNote
            // can name the shapes that failed.
            if (!item) {
                KV_TRACE("Cannot load '%s' from %s\n", section, shapes.c_str());
                continue;
            }
            float start = 0.0f, increment = 0.0f;
            ReadFloat(section, "PenStyleStartAngle", &start, ini);
            ReadFloat(section, "PenStyleIncrementAngle", &increment, ini);
            item->SetAngles(Finite(start, 0.0f), Finite(increment, 0.0f));
            style->SetItem(item);
        }
        Append(style, section);
    }
    m_pictures->SetCentreOnLoad(true);
}

bool KvPSVectorPenStyleManager::CheckProfile(const std::string& profile)
{
    m_profileFile = KvOpenablePath(profile.c_str());
    m_profileProblem.clear();
    struct stat st;
    // Kind and size are checked before any profile call opens the file.
    if (stat(m_profileFile.c_str(), &st) != 0) {
        m_profileProblem = errno == ENOENT ? "missing" : strerror(errno);
        return false;
    }
    if (const char* kind = KvNonRegularKind(st.st_mode)) {
        m_profileProblem = std::string("is ") + kind + ", not a file of pen styles";
        return false;
    }
    if (st.st_size > kMaxProfileBytes) {
        m_profileProblem = "is " + std::to_string((long long)st.st_size) + " bytes, more than the " +
                           std::to_string(kMaxProfileBytes >> 20) + " MB a file of pen styles may have: not read";
        return false;
    }
    // Only zero or non-zero matters, so a tiny buffer will do. A file without sections still
    // returns true; Read then finds no names to go through.
    char names[4];
    if (GetPrivateProfileSectionNamesA(names, sizeof names, profile.c_str()) == 0)
        m_profileProblem = "damaged or empty: it has no pen styles";
    return true;
}

std::string KvPSVectorPenStyleManager::FallbackNote(const char* name, bool found) const
{
    const std::string style = name ? name : "";
    const std::string drawn = "; the pen style \"" + style + "\" is drawn ";
    std::string note;
    // Must come before the lookups below, since reading is what fills the problem records.
    ReadPending();
    auto shapes = m_shapeProblems.find(Lower(name));
    // Shape failures take precedence over the state of the whole file, and are told even when the
    // style was found, because it may have loaded with some shapes missing. Every line ends in a
    // newline, which NoteFallback splits on.
    if (shapes != m_shapeProblems.end()) {
        for (const std::string& file : shapes->second)
            note += file + ": missing or damaged shape" + drawn + (found ? "without it\n" : "with a plain pen\n");
    } else if (!found) {
        note = m_profileFile + ": " + (m_profileProblem.empty() ? "has no pen style \"" + style + "\"" : m_profileProblem) +
               drawn + "with a plain pen\n";
    }
    return note;
}

void KvPSVectorPenStyleManager::NoteFallback(const char* name, bool found) const
{
    const std::string note = FallbackNote(name, found);
    if (note.empty())
        return;
    {
        // The insert fails for a name already noted. The lock covers just this set and is released
        // before anything is written.
        std::lock_guard<std::mutex> lock(m_notedLock);
        if (!m_noted.insert(Lower(name)).second)
            return;
    }
    // The program that runs the filter tells its user; the note goes where its own notes go.
    for (size_t at = 0, end; (end = note.find('\n', at)) != std::string::npos; at = end + 1)
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, note.substr(at, end - at).c_str());
}

void KvPSVectorPenStyleManager::Load()
{
    char path[1024];
    // Asking for the module that contains g_library gives the plug-in's own path, not that of the
    // program hosting it.
    const DWORD n = GetModuleFileNameA(KvModuleFromAddress(reinterpret_cast<const void*>(&g_library)), path, sizeof path);
    std::string folder(path, n);
    // Keeps the last separator: "C:\P\x.dll" gives "C:\P\". A path without one gives an empty
    // folder.
    const size_t cut = folder.find_last_of("/\\");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    Load(folder);
}
