// Pen style profiles made in memory for the tests and benchmarks that read large ones: section
// names of a few letters, and a profile filled up to a size with pieces of one kind.
#pragma once

#include <functional>
#include <string>

// Section names of up to four letters, different from one another.
inline std::string KvPSShortSectionName(long i)
{
    std::string name;
    do {
        name += (char)('a' + i % 26);
        i /= 26;
    } while (i > 0);
    return name;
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
