// The text form of the caches kept between runs (font names, fontconfig's answers): lines of
// tab-separated fields, with any bytes that could hold a tab or a line end written as hex.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline std::string KvHexText(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// False, with `out` unspecified, where the text is not lower-case hex of whole bytes.
inline bool KvUnhexText(std::string_view text, std::string& out)
{
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    if (text.size() % 2)
        return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i / 2] = (char)(hi * 16 + lo);
    }
    return true;
}

// The tab-separated fields of a line, as views into it, in `f` (cleared first).
inline void KvTabFields(std::string_view line, std::vector<std::string_view>& f)
{
    f.clear();
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
        f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
}
