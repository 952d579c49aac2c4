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

// False, with `out` unspecified, where the text is not lower-case hex of whole bytes. The whole
// font name cache is read through here at every start, so a digit's value is looked up, not
// worked out.
inline bool KvUnhexText(std::string_view text, std::string& out)
{
    struct Digits {
        signed char value[256];
        constexpr Digits() : value()
        {
            for (int c = 0; c < 256; ++c)
                value[c] = c >= '0' && c <= '9' ? (signed char)(c - '0')
                           : c >= 'a' && c <= 'f' ? (signed char)(c - 'a' + 10)
                                                  : (signed char)-1;
        }
    };
    static constexpr Digits digits;
    if (text.size() % 2)
        return false;
    out.resize(text.size() / 2);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
    char* to = out.data();
    int bad = 0;
    for (size_t i = 0, n = out.size(); i < n; ++i) {
        const int hi = digits.value[in[2 * i]], lo = digits.value[in[2 * i + 1]];
        bad |= hi | lo;
        to[i] = (char)((hi << 4) | lo);
    }
    return bad >= 0;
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
