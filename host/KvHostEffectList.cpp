/*
 * Loads a list of category and effect names from a file and answers lookups in it, exact or
 * approximate. Read fills the effects that the other methods search in list order; before it has
 * succeeded they find none. Exact lookups ignore case only, while the nearest ones gather
 * candidate names and pass them to one ranking function, which ignores spaces as well and returns
 * at most five. A last function turns such a result into the tail of a message.
 */
#include "host/KvHostEffectList.h"

#include "platform/win32/KvWinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {

// Lower case without blanks: "Neon Text" and "neontext" are one name to a typist.
std::string Folded(const std::string& s)
{
    std::string out;
    // The unsigned type matters: tolower is undefined for the negative values a plain char may
    // give for bytes above 0x7F.
    for (unsigned char c : s)
        if (c != ' ')
            out += (char)tolower(c);
    return out;
}

// Counts insertions, deletions and replacements, keeping one row of the table. Two swapped letters
// cost 2: "noen" to "neon" is two replacements.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            // Here row[j] still belongs to the previous letter of a, row[j - 1] already to this
            // one, and diagonal holds the previous row's j - 1 entry, which has been overwritten.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Best first: names the typed text begins, then names it is part of, then names within a few
// slips (a quarter of its length, at least one), each by distance and then in list order.
std::vector<std::string> Nearest(const std::string& typed, const std::vector<std::string>& names)
{
    const std::string t = Folded(typed);
    // Every name begins with an empty text, so without this the first tier would take them all.
    if (t.empty())
        return {};
    // Up to 7 letters allow one slip, 8 to 11 allow two.
    const size_t slips = std::max<size_t>(1, t.size() / 4);
    struct Scored {
        int tier;
        size_t distance, order;
        const std::string* name;
    };
    std::vector<Scored> scored;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string n = Folded(names[i]);
        const size_t d = EditDistance(t, n);
        // The slip limit binds the last tier only: "text" is part of "neontext" and is kept at
        // distance 4. Being part of a name counts from three letters on, as one or two would match
        // too many.
        int tier = n.compare(0, t.size(), t) == 0 ? 0 : (t.size() >= 3 && n.find(t) != std::string::npos) ? 1
                                                   : d <= slips                                           ? 2
                                                                                                          : -1;
        if (tier >= 0)
            scored.push_back({tier, d, i, &names[i]});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        return a.tier != b.tier ? a.tier < b.tier : a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
    });
    std::vector<std::string> out;
    for (const Scored& s : scored) {
        if (out.size() == 5)
            break;
        // A name listed under several categories appears once and takes one of the five places.
        if (std::find(out.begin(), out.end(), *s.name) == out.end())
            out.push_back(*s.name);
    }
    return out;
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted. A carriage return or a second tab in a
// line does not.
bool Printable(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

}  // namespace

KvHostEffectList::Status KvHostEffectList::Read(const std::string& path, std::string& error)
{
    m_effects.clear();
    m_bytes.clear();
    // Read so that a pipe or a device put in its place is refused, never waited on.
    if (!KvReadWholeFile(path, m_bytes)) {
        // errno must be looked at before another call can change it. A missing file leaves error
        // untouched.
        if (errno == ENOENT)
            return Status::Missing;
        error = path + (errno == EISDIR   ? ": is a folder, not a list of effects"
                        : errno == ENXIO ? ": is not a regular file, not a list of effects"
                                         : std::string(": cannot read the list of effects: ") + strerror(errno));
        return Status::Refused;
    }
    if (m_bytes.empty()) {
        error = path + ": the list of effects is empty";
        return Status::Refused;
    }
    size_t line = 1;
    for (size_t at = 0; at < m_bytes.size(); ++line) {
        const size_t end = m_bytes.find('\n', at);
        const std::string text = m_bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t tab = text.find('\t');
        const std::string category = text.substr(0, tab), name = tab == std::string::npos ? "" : text.substr(tab + 1);
        // The order of the tests matters: without a tab, category holds the whole line. A last
        // line with no newline counts as cut short.
        const char* why = end == std::string::npos                       ? "cut short"
                          : tab == std::string::npos || category.empty() ? "no category key and tab"
                          : name.empty()                                 ? "no effect name"
                          : !Printable(category) || !Printable(name) ? "not text"
                                                                     : nullptr;
        if (why) {
            error = path + ": damaged list of effects (line " + std::to_string(line) + ": " + why + ")";
            m_effects.clear();
            m_bytes.clear();
            return Status::Refused;
        }
        m_effects.push_back({category, name});
        // end is a real position here, since a line without a newline was refused above; npos + 1
        // would wrap to 0 and start the list again.
        at = end + 1;
    }
    return Status::Read;
}

// The first entry wins when a name is filed twice. Read refuses empty keys, so an empty answer can
// only mean no match.
std::string KvHostEffectList::CategoryOf(const std::string& effect) const
{
    for (const KvHostEffect& e : m_effects)
        if (strcasecmp(e.name.c_str(), effect.c_str()) == 0)
            return e.category;
    return std::string();
}

std::string KvHostEffectList::CategoryKey(const std::string& typed) const
{
    for (const KvHostEffect& e : m_effects)
        if (strcasecmp(e.category.c_str(), typed.c_str()) == 0)
            return e.category;
    return typed;
}

std::vector<std::string> KvHostEffectList::NearestEffects(const std::string& typed, const std::string& category) const
{
    std::vector<std::string> names;
    for (const KvHostEffect& e : m_effects)
        if (category.empty() || strcasecmp(e.category.c_str(), category.c_str()) == 0)
            names.push_back(e.name);
    return Nearest(typed, names);
}

std::vector<std::string> KvHostEffectList::NearestCategories(const std::string& typed) const
{
    std::vector<std::string> keys;
    // Only neighbouring repeats are dropped here; a key that returns later in the list is dropped
    // by Nearest.
    for (const KvHostEffect& e : m_effects)
        if (keys.empty() || keys.back() != e.category)
            keys.push_back(e.category);
    return Nearest(typed, keys);
}

std::string KvHostNearestNote(const std::vector<std::string>& names)
{
    if (names.empty())
        return " (see --list-effects)";
    std::string note = " (nearest: ";
    for (size_t i = 0; i < names.size(); ++i)
        note += (i ? ", \"" : "\"") + names[i] + "\"";
    return note + "; see --list-effects)";
}
