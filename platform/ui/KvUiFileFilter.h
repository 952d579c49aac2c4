// The file dialog's filters and name patterns: the filter list as the dialog receives it (pairs
// of terminated texts, a description and its patterns, ended by an empty text) and the
// matching of file names against patterns such as "*.bmp;*.png", without regard to case as the
// platform's file system does.
#pragma once

#include <string>
#include <vector>

namespace kvui {

struct KvUiFileFilter {
    std::string label;
    std::vector<std::string> patterns;
};

// Reads "label\0patterns\0label\0patterns\0\0"; a missing list gives no filters.
std::vector<KvUiFileFilter> KvUiParseFilters(const char* list);
// Splits "*.bmp;*.png" at the semicolons, dropping blanks around each pattern.
std::vector<std::string> KvUiSplitPatterns(const std::string& patterns);
// '*' any run, '?' one character; "*.*" also matches names without a dot.
bool KvUiMatchPattern(const char* pattern, const char* name);
bool KvUiMatchAny(const std::vector<std::string>& patterns, const char* name);
// True for a text the user typed as a pattern rather than a file name.
bool KvUiIsPattern(const std::string& text);

}  // namespace kvui
