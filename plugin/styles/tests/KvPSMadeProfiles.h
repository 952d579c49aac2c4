// Pen style profiles made in memory for the tests and benchmarks that read large ones: section
// names of a few letters, and a profile filled up to a size with pieces of one kind.
#pragma once

#include <functional>
#include <string>

// The line "[name]\n" of a section whose name of up to four letters is different for each i.
// Built by appending: gcc's -O3 takes "[" + name for a copy that may overlap (-Wrestrict).
inline std::string KvPSShortSectionLine(long i)
{
    std::string line = "[";
    do {
        line += (char)('a' + i % 26);
        i /= 26;
    } while (i > 0);
    line += "]\n";
    return line;
}

// `head`, then pieces made by `piece` until the profile would pass `bytes`.
inline std::string KvPSMakeProfile(std::string head, long long bytes, const std::function<std::string(long)>& piece)
{
    std::string text = std::move(head);
    for (long i = 0;; ++i) {
        const std::string next = piece(i);
        if ((long long)(text.size() + next.size()) > bytes)
            break;
        text += next;
    }
    return text;
}
