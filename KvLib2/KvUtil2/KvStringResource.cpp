// The KvString members that read the module's string table or the system's message texts.
#include "KvUtil2/KvString.h"

#include "KvUtil2/KvRegistryHooks.h"

#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinResource.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Formats one conversion of a format on its own, taking its arguments from args. Conversions
// s and S take a string resource ID and print that resource's text.
class KvResourceFormatter {
public:
    // Working on its own copy of the argument list leaves the caller's list where it was, and the
    // destructor ends that copy.
    explicit KvResourceFormatter(va_list args) { va_copy(m_args, args); }
    ~KvResourceFormatter() { va_end(m_args); }

    // False when the result would not fit the 999 characters of KvString::Format.
    bool Run(const char* format, std::string& out)
    {
        const char* p = format;
        while (*p) {
            if (*p != '%') {
                out += *p++;
                continue;
            }
            if (p[1] == '%') {
                out += '%';
                p += 2;
                continue;
            }
            p = Conversion(p, out);
            // Checked after each conversion so that a long result stops early; literal text is
            // covered by the final test.
            if (out.size() > 999)
                return false;
        }
        return out.size() <= 999;
    }

private:
    // Rebuilds one conversion as a spec for snprintf and returns the position after it. Size
    // prefixes are translated on the way: "%08I64X" becomes "%08llX" and "%I32d" becomes "%d".
    const char* Conversion(const char* p, std::string& out)
    {
        std::string spec = "%";
        ++p;
        while (*p && strchr("-+ #0", *p))
            spec += *p++;
        p = Number(p, spec);
        if (*p == '.') {
            spec += *p++;
            p = Number(p, spec);
        }
        bool wide = false;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            wide = true;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else {
            // A single 'l' is dropped and its argument is read as an int, while "ll", 'L', 'j',
            // 'z' and 't' select a long long. The caller must pass arguments of these widths, or
            // later ones are read wrongly.
            while (*p && strchr("hlLjzt", *p)) {
                if (*p == 'h')
                    spec += 'h';
                else if (p[0] == 'l' && p[1] == 'l')
                    wide = true;
                else if (*p != 'l')
                    wide = true;
                ++p;
            }
        }
        char conv = *p;
        // The format ended inside a conversion: nothing is printed for it, and p rests on the
        // terminator so that the loop in Run stops.
        if (!conv)
            return p;
        ++p;
        char piece[1000];
        switch (conv) {
        case 'c':
        case 'C':
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (wide) {
                spec += "ll";
                spec += conv == 'C' ? 'c' : conv;
                snprintf(piece, sizeof piece, spec.c_str(), va_arg(m_args, long long));
            } else {
                spec += conv == 'C' ? 'c' : conv;
                snprintf(piece, sizeof piece, spec.c_str(), va_arg(m_args, int));
            }
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
            spec += conv;
            snprintf(piece, sizeof piece, spec.c_str(), va_arg(m_args, double));
            break;
        case 'p':
            spec += 'p';
            snprintf(piece, sizeof piece, spec.c_str(), va_arg(m_args, void*));
            break;
        case 'n':
            // Writing through a caller's pointer is not offered; the argument is skipped.
            (void)va_arg(m_args, void*);
            return p;
        case 's':
        case 'S': {
            KvString text;
            // The resource text is inserted as data, so a '%' in it is not interpreted. Width and
            // precision apply to it, and a resource that does not load prints as empty text.
            text.LoadString((UINT)va_arg(m_args, int));
            spec += 's';
            snprintf(piece, sizeof piece, spec.c_str(), text.GetText());
            break;
        }
        default:
            // An unknown conversion is copied to the output and takes no value from the arguments,
            // so the ones after it still line up.
            out += spec;
            out += conv;
            return p;
        }
        out += piece;
        return p;
    }

    // A width or precision: digits, or '*' taken from the arguments.
    const char* Number(const char* p, std::string& spec)
    {
        // "%*d" with 5 and 42 becomes "%5d". The star's value must be taken here, before the
        // converted value, because the arguments are read in format order.
        if (*p == '*') {
            spec += std::to_string(va_arg(m_args, int));
            return p + 1;
        }
        while (*p >= '0' && *p <= '9')
            spec += *p++;
        return p;
    }

    va_list m_args;
};

}  // namespace

// Holds up to 255 characters of the resource. A failed load empties the string, and false is also
// the answer for a resource whose text is empty.
bool KvString::LoadString(HINSTANCE instance, UINT resourceId)
{
    char buffer[256];
    buffer[0] = 0;
    if (LoadStringA(instance, resourceId, buffer, (int)sizeof buffer) <= 0)
        buffer[0] = 0;
    *this = buffer;
    return m_length != 0;
}

bool KvString::LoadString(UINT resourceId)
{
    HINSTANCE module = nullptr;
    // Without a module the string keeps its old text, unlike a failed load, which empties it.
    if (!KvRegistryResourceModule(&module))
        return false;
    return LoadString(module, resourceId);
}

int KvString::FormatLoaded(const KvString& format, va_list args) { return FormatV(format.GetText(), args); }

// The arguments must match the format stored in the resource, which the compiler cannot check. If
// the resource does not load, the format is empty, so the string becomes empty and 0 is returned.
int KvString::FormatResource(UINT resourceId, ...)
{
    KvString format;
    format.LoadString(resourceId);
    va_list args;
    va_start(args, resourceId);
    int n = FormatLoaded(format, args);
    va_end(args);
    return n;
}

int KvString::FormatResourceEx(UINT resourceId, ...)
{
    KvString format;
    format.LoadString(resourceId);
    va_list args;
    va_start(args, resourceId);
    std::string out;
    bool fits;
    {
        KvResourceFormatter formatter(args);
        fits = formatter.Run(format.GetText(), out);
    }
    va_end(args);
    // A result over 999 characters leaves the string unchanged, as with Format.
    if (!fits)
        return -1;
    Assign(out.c_str(), (int)out.size());
    return (int)out.size();
}

namespace {

// The message table of the platform layer's error codes; like the system's table, each text
// ends with a line break that the caller trims.
const char* SystemMessageText(DWORD code)
{
    static const struct {
        DWORD code;
        const char* text;
    } table[] = {
        {0, "The operation completed successfully.\r\n"},
        {2, "The file was not found.\r\n"},
        {3, "The path was not found.\r\n"},
        {5, "Access is denied.\r\n"},
        {6, "The handle is invalid.\r\n"},
        {8, "There is not enough memory to complete the operation.\r\n"},
        {87, "A parameter is incorrect.\r\n"},
        {234, "More data is available.\r\n"},
        {259, "No more data is available.\r\n"},
        {1013, "The value could not be written.\r\n"},
        {1018, "The key has been deleted.\r\n"},
    };
    // Codes outside the table give null, which empties the string in FromSystemError and makes it
    // return false.
    for (const auto& entry : table) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

}  // namespace

bool KvString::FromSystemError(DWORD code)
{
    // Zero asks for the calling thread's last error; if that is zero too, the success text is
    // used.
    if (code == 0)
        code = GetLastError();
    *this = SystemMessageText(code);
    int n = m_length;
    // The line feeds go first because the texts end in "\r\n"; the carriage return is last only
    // after that.
    while (n > 0 && m_text[n - 1] == '\n')
        --n;
    while (n > 0 && m_text[n - 1] == '\r')
        --n;
    // Goes through a copy, because Assign ignores a shorter count on the string's own pointer.
    if (n != m_length)
        Assign(KvString(*this).GetText(), n);
    return m_length != 0;
}
