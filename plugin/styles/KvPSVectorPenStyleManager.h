// The plug-in's library of pen styles: the built-in solid style at index 0 (looked up as
// "Default"), then one style per section of "Styles\Pens.ini" beside the plug-in, in file order.
// Styles that stamp shapes get a polygon pen item built from the pictures in "Styles\Shapes\".
// The application object names its folder once at start-up; the files are read when a style is
// first asked for (a run whose look draws no pen style reads none of them). The layers find
// styles by name or index and clone what they get.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "KvGfxLib2/KvTemplateVectorManager.h"
#include "KvVector/KvVectorPenStyle.h"

class KvPSVectorPenStyleManager {
public:
    // The value buffer of the profile reads: values are cut to 19 characters.
    static constexpr DWORD kValueBufferSize = 20;
    // The section list buffer: names beyond it are not seen.
    static constexpr DWORD kSectionBufferSize = 1024;
    // A larger "Styles\Pens.ini" is not read (only the built-in style is there, and a pen that
    // asks for a style says so): the styles that fit the section list need a small part of
    // this, and reading a file costs time and memory in proportion to all of it.
    static constexpr long long kMaxProfileBytes = 4ll << 20;

    // Reads pluginFolder + "Styles\Pens.ini" and the shapes in pluginFolder + "Styles\Shapes\";
    // a missing file, or one larger than kMaxProfileBytes, leaves only the built-in style.
    // Loading again appends. The files are read on the first question that needs them (any of
    // the calls below), once, by whichever thread asks first.
    void Load(const std::string& pluginFolder);
    // The same beside the module that holds this code.
    void Load();

    // The style at the index, null outside the list.
    std::shared_ptr<KvVectorPenStyle> GetStyle(LONG index) const;
    // The first style whose lookup name equals name without regard to case; null when none.
    std::shared_ptr<KvVectorPenStyle> FindStyle(const char* name) const;
    LONG GetCount() const;
    const std::string& GetName(LONG index) const;

    void AddStyle(const std::shared_ptr<KvVectorPenStyle>& style, const std::string& name);

    // The polygon pen item of a section's "Shape<i>" keys; null when no shape loads.
    KvInterfacePtr<IKvVectorPenItem> LoadShapes(const std::string& shapesFolder, const char* section,
                                                const char* profile);
    // True, with the value set, when the key's text is not empty.
    static bool ReadFloat(const char* section, const char* key, float* value, const char* profile);

    // Why the style asked for by name is not all that Pens.ini describes (the file or a shape
    // missing or damaged, so that the pen falls back), once per style on standard error; nothing
    // when the style loaded whole. `found` says whether a style of that name was found.
    void NoteFallback(const char* name, bool found) const;
    // The same text, one line per file, without writing it; empty when the style loaded whole.
    std::string FallbackNote(const char* name, bool found) const;

private:
    // Notes what is wrong with the file as a whole; false when it is not to be read at all.
    bool CheckProfile(const std::string& profile);
    // Reads the folders Load named and that are not read yet, in the order named.
    void ReadPending() const;
    void Read(const std::string& pluginFolder);
    void Append(const std::shared_ptr<KvVectorPenStyle>& style, const std::string& name);

    mutable std::mutex m_readLock;
    mutable std::atomic<bool> m_pending{false};
    std::vector<std::string> m_pendingFolders;

    std::vector<std::shared_ptr<KvVectorPenStyle>> m_styles;
    // Pens.ini and what was wrong with it as a whole, and the shape files of each style (by
    // lower-case section name) that did not load.
    std::string m_profileFile, m_profileProblem;
    std::map<std::string, std::vector<std::string>> m_shapeProblems;
    mutable std::mutex m_notedLock;
    mutable std::set<std::string> m_noted;
    std::vector<std::string> m_names;
    std::unique_ptr<KvTemplateVectorManager> m_pictures;
    std::shared_ptr<KvVectorPenStyle> m_default;
};

// The library the application object loaded, for the layers: installed by its owner, null until
// then.
void KvPSSetPenStyleLibrary(const KvPSVectorPenStyleManager* library);
const KvPSVectorPenStyleManager* KvPSGetPenStyleLibrary();
