// The list of effects the build writes beside the plug-in ("Effects.txt": "category key<TAB>
// effect name" a line, in catalogue order). The host prints it, finds the category an effect is
// filed under, spells category keys as the list does, and names the nearest effects and
// categories when the plug-in does not have the one asked for. The plug-in stays the judge of
// what exists: the list only helps to ask it and to explain its answer.
#pragma once

#include <string>
#include <vector>

struct KvHostEffect {
    std::string category, name;
};

class KvHostEffectList {
public:
    enum class Status { Read, Missing, Refused };
    // Reads and checks the list; Refused (with the reason in one line) when it is not a regular
    // file, is empty or has a line that is not "key<TAB>name".
    Status Read(const std::string& path, std::string& error);

    const std::vector<KvHostEffect>& Effects() const { return m_effects; }
    const std::string& Bytes() const { return m_bytes; }

    // The category the effect (by name, without regard to case) is filed under; "" when none.
    std::string CategoryOf(const std::string& effect) const;
    // The key as the list spells it when one matches without regard to case; else as given.
    std::string CategoryKey(const std::string& typed) const;

    // The names nearest to what was typed (those it begins or is part of first, then those
    // a few typing slips away), best first; effects only of the category when one is given.
    std::vector<std::string> NearestEffects(const std::string& typed, const std::string& category) const;
    std::vector<std::string> NearestCategories(const std::string& typed) const;

private:
    std::vector<KvHostEffect> m_effects;
    std::string m_bytes;
};

// " (nearest: "A", "B"; see --list-effects)" or " (see --list-effects)".
std::string KvHostNearestNote(const std::vector<std::string>& names);
