/*
 * Turns a file dialog's filter text into labels with pattern lists, and tests file names against
 * such patterns. Parsing hands each pattern text to the splitter. The name tests run from a whole
 * list, to one pattern with its extension rules, to the recursive wildcard matcher in the unnamed
 * namespace. Nothing is kept between calls.
 */
#include "platform/ui/KvUiFileFilter.h"

#include <cctype>
#include <cstring>

namespace kvui {

std::vector<KvUiFileFilter> KvUiParseFilters(const char* list)
{
    std::vector<KvUiFileFilter> out;
    if (!list)
        return out;
    while (*list) {
        KvUiFileFilter f;
        f.label = list;
        list += f.label.size() + 1;
        std::string patterns = list;
        // The + 1 steps over the terminator. After an empty pattern text this is already past the
        // list's last terminator, so the loop must break below instead of reading *list again.
        list += patterns.size() + 1;
        f.patterns = KvUiSplitPatterns(patterns);
        out.push_back(std::move(f));
        if (patterns.empty())
            break;  // a label without patterns ends the list
    }
    return out;
}

std::vector<std::string> KvUiSplitPatterns(const std::string& patterns)
{
    std::vector<std::string> out;
    size_t start = 0;
    // A trailing semicolon gives one last empty piece, dropped like pieces of blanks: "*.a; ;*.b;"
    // yields "*.a" and "*.b".
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        size_t a = p.find_first_not_of(" \t"), b = p.find_last_not_of(" \t");
        if (a != std::string::npos)
            out.push_back(p.substr(a, b - a + 1));
        start = end + 1;
    }
    return out;
}

namespace {

bool Match(const char* p, const char* n)
{
    while (*p) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (!*p)
                return true;
            // A star tries each remaining suffix of the name: for "*.c" and "a.b.c", the suffix
            // ".b.c" fails and ".c" matches.
            for (const char* s = n; *s; ++s)
                if (Match(p, s))
                    return true;
            return Match(p, n + std::strlen(n));
        }
        if (!*n)
            return false;
        // The casts matter because tolower is undefined for negative char values.
        if (*p != '?' && std::tolower((unsigned char)*p) != std::tolower((unsigned char)*n))
            return false;
        ++p;
        ++n;
    }
    return !*n;
}

}  // namespace

bool KvUiMatchPattern(const char* pattern, const char* name)
{
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    // "x.*" matches "x" as well: a name without extension has an empty one.
    size_t pl = std::strlen(pattern);
    // "readme.*" is cut to "readme" and so matches "README"; a name with a dot goes straight to
    // the plain match.
    if (pl >= 2 && std::strcmp(pattern + pl - 2, ".*") == 0 && !std::strchr(name, '.')) {
        std::string head(pattern, pl - 2);
        if (Match(head.c_str(), name))
            return true;
    }
    return Match(pattern, name);
}

bool KvUiMatchAny(const std::vector<std::string>& patterns, const char* name)
{
    for (const std::string& p : patterns)
        if (KvUiMatchPattern(p.c_str(), name))
            return true;
    return false;
}

bool KvUiIsPattern(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace kvui
