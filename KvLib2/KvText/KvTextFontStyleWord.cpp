// The style word of a style name, apart from the rest of the font: the host reads its --style
// option with it and links nothing of the font machinery.
#include "KvText/KvTextFont.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct StyleWords {
    const char* words[6];
    LONG weight;
};
const StyleWords kStyleWords[] = {
    {{"THIN"}, 1},
    {{"EXTRALIGHT", "EXTRA LIGHT", "ULTRALIGHT", "ULTRA LIGHT"}, 2},
    {{"LIGHT", "LITE"}, 3},
    {{"NORMAL", "PLAIN", "REGULAR", "ROMAN", "BOOK"}, 4},
    {{"MEDIUM"}, 5},
    {{"SEMIBOLD", "SEMI BOLD", "SEMI", "DEMIBOLD", "DEMI BOLD", "DEMI"}, 6},
    {{"EXTRABOLD", "EXTRA BOLD", "ULTRABOLD", "ULTRA BOLD"}, 8},
    {{"BOLD"}, 7},
    {{"HEAVY", "BLACK"}, 9},
};

// The name in capitals, as the case-blind comparison of the C locale (which this program keeps:
// nothing sets another) folds letters: A to Z alone. The words above are capitals already, so a
// word is in a name, case aside, when it is in the name's capitals.
std::string Capitals(const char* text, size_t n)
{
    std::string out(text, n);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return out;
}

// "SEMI" and "DEMI" alone are a weight ("Demi", "Demi Italic") only where no width follows them:
// "SemiCondensed", "Semi Condensed" and "Demi-Expanded" are widths of any weight.
bool WidthFollows(const std::string& name, size_t end)
{
    if (end < name.size() && (name[end] == ' ' || name[end] == '-' || name[end] == '_'))
        ++end;
    for (const char* width : {"COND", "EXPAND", "EXTEND", "NARROW", "WIDE", "COMPRESS"})
        if (name.compare(end, strlen(width), width) == 0)
            return true;
    return false;
}

}  // namespace

LONG KvTextFont::StyleWordOf(const KvString& styleName, LONG start)
{
    // Every font's style name is read at start-up against some thirty words: it is folded once.
    const std::string name = Capitals(styleName.GetText(), (size_t)styleName.GetLength());
    const auto Holds = [&name](const char* w) { return name.find(w) != std::string::npos; };
    const auto HoldsWeight = [&name](const char* w) {
        const bool prefix = strcmp(w, "SEMI") == 0 || strcmp(w, "DEMI") == 0;
        for (size_t at = name.find(w); at != std::string::npos; at = name.find(w, at + 1))
            if (!prefix || !WidthFollows(name, at + strlen(w)))
                return true;
        return false;
    };
    LONG word = start;
    bool found = false;
    for (const StyleWords& row : kStyleWords) {
        for (const char* w : row.words) {
            if (w && HoldsWeight(w)) {
                word = row.weight;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    if (Holds("ITALIC"))
        word |= 0x10;
    else if (Holds("OBLIQUE"))
        word |= 0x20;
    return word;
}

bool KvTextFont::StyleNameIsStyleWords(const KvString& styleName)
{
    std::string name = Capitals(styleName.GetText(), (size_t)styleName.GetLength());
    // The words are taken out longest first, so that "SEMIBOLD" goes whole before "SEMI" or
    // "BOLD" could split it.
    std::vector<const char*> words = {"ITALIC", "OBLIQUE"};
    for (const StyleWords& row : kStyleWords)
        for (const char* w : row.words)
            if (w)
                words.push_back(w);
    std::stable_sort(words.begin(), words.end(), [](const char* a, const char* b) { return strlen(a) > strlen(b); });
    for (const char* w : words)
        for (size_t at = name.find(w); at != std::string::npos; at = name.find(w, at)) {
            // The word gives way to one blank (built anew rather than replaced in place, which
            // gcc's optimiser takes for an overlapping copy).
            std::string rest;
            rest.reserve(name.size());
            rest.append(name, 0, at).append(1, ' ').append(name, at + strlen(w), std::string::npos);
            name.swap(rest);
        }
    for (char c : name)
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return false;
    return true;
}
