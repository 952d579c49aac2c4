/*
 * Converts text between code pages and UTF-16 and makes the length-prefixed BSTR strings. Both
 * directions try cheap ways first: the symbol page is plain arithmetic and ASCII text in most
 * single-byte pages and UTF-8 is copied unit by unit; the rest goes through iconv descriptors that
 * each thread keeps for itself, so no lock is needed. An output size of 0 asks for the length, and
 * a result of 0 means failure. KvCharacterBytes runs a character through both directions to accept
 * only what comes back unchanged.
 */
#include "platform/win32/KvWinCodePage.h"

#include "platform/win32/KvThreadSlot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Null stands for a page that is not supported, which the conversions turn into a result of 0.
// CP_ACP has to agree with GetACP. CP_SYMBOL has no name here, so callers handle it before they
// ask.
const char* IconvName(UINT codePage)
{
    switch (codePage) {
    case CP_ACP: return "CP1252";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "UHC";
    case 950: return "BIG5";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
    }
}

// Atomic because threads set up their own converters at the same time. A set-up that fails is
// counted too.
std::atomic<unsigned long> g_converterSetUps{0};

// A conversion descriptor of one direction between a code page and UTF-16.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) { ++g_converterSetUps; }
    ~Converter()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    bool Valid() const { return m_cd != (iconv_t)-1; }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }
    // Converts one unit of input; false when the input is invalid or incomplete.
    bool Step(const char*& in, size_t& inLeft, std::string& out)
    {
        char buffer[16];
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        char* i = const_cast<char*>(in);
        size_t r = iconv(m_cd, &i, &inLeft, &o, &oLeft);
        // An error counts as failure only if nothing was written; E2BIG just means that the buffer
        // is full. On failure out and in stay as they were, so the caller can put its fallback
        // there.
        if (r == (size_t)-1 && errno != E2BIG && o == buffer)
            return false;
        in = i;
        out.append(buffer, o - buffer);
        // Writes out a character held back for a following mark, so the result of this unit is
        // complete before the next one starts.
        Flush(out);
        return true;
    }
    // Converts the whole input; the position of the first invalid byte stops it.
    bool Run(const char* in, size_t inLeft, std::string& out, size_t& consumed)
    {
        const char* start = in;
        while (inLeft > 0) {
            char buffer[256];
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            char* i = const_cast<char*>(in);
            size_t r = iconv(m_cd, &i, &inLeft, &o, &oLeft);
            // What was converted before an error is kept, so the caller can go on behind the bad
            // byte without redoing the start.
            out.append(buffer, o - buffer);
            in = i;
            // A full buffer is no error: the loop goes round again with an empty one.
            if (r == (size_t)-1 && errno != E2BIG) {
                consumed = in - start;
                return false;
            }
        }
        consumed = in - start;
        Flush(out);
        return true;
    }
    // Pages that combine marks with the character before them hold it back until the end.
    void Flush(std::string& out)
    {
        char buffer[64];
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        // With no input, iconv writes what it still holds and returns to its initial state.
        iconv(m_cd, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, o - buffer);
    }

private:
    iconv_t m_cd;
};

// The thread's descriptor for a page and direction, set up at its first use and kept: setting one
// up costs far more than a conversion of a few characters (text is measured a byte at a time).
// Each call gets it in its initial shift state; each thread has its own.
Converter& ConverterFor(UINT codePage, bool toWide, const char* name)
{
    static constinit KvThreadObject<std::map<std::pair<UINT, bool>, std::unique_ptr<Converter>>> t_kept;
    auto& kept = t_kept.Get();
    // The lookup makes an empty slot for a new page and direction. A converter whose set-up failed
    // is kept as well, so it is not tried again at each call.
    std::unique_ptr<Converter>& slot = kept[{codePage, toWide}];
    // The byte order is named outright: plain UTF-16 could put a byte order mark in front of the
    // text.
    if (!slot)
        slot = toWide ? std::make_unique<Converter>("UTF-16LE", name) : std::make_unique<Converter>(name, "UTF-16LE");
    // An earlier call may have stopped at an error with a character still held, which would
    // otherwise turn up in this text.
    if (slot->Valid())
        slot->Reset();
    return *slot;
}

// Pages whose first 128 characters are ASCII's, one byte each both ways: text that is ASCII
// alone needs no conversion descriptor (font names and the settings' texts mostly are).
bool AsciiCompatible(UINT codePage)
{
    // The double-byte pages are not listed, so even pure ASCII goes through a converter there.
    return codePage == CP_ACP || codePage == CP_UTF8 || codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

// The common end of the widening paths. Text that does not fit is refused whole, not cut, and no
// terminator is added: it is there only if the source length counted it, so "AB" with length -1
// gives 3.
int Deliver(const std::u16string& units, LPWSTR out, int outSize)
{
    if (units.size() > 0x7FFFFFFF)
        return 0;
    if (outSize == 0)
        return (int)units.size();
    if (!out || outSize < (int)units.size())
        return 0;
    units.copy(out, units.size());
    return (int)units.size();
}

}  // namespace

unsigned long KvCodePageConverterSetUps()
{
    return g_converterSetUps.load();
}

UINT GetACP()
{
    return 1252;
}

bool IsValidCodePage(UINT codePage)
{
    return codePage == CP_SYMBOL || IconvName(codePage) != nullptr;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR out, int outSize)
{
    if (!source || outSize < 0 || sourceLength == 0 || sourceLength < -1)
        return 0;
    // Length -1 means zero-terminated, and the terminator is converted along with the text.
    size_t length = sourceLength == -1 ? strlen(source) + 1 : (size_t)sourceLength;
    std::u16string units;
    if (codePage == CP_SYMBOL) {
        for (size_t k = 0; k < length; ++k) {
            BYTE b = (BYTE)source[k];
            // Byte 0x41 becomes U+F041; zero stays zero so that a terminator is still one.
            units.push_back(b == 0 ? u'\0' : (char16_t)(0xF000 | b));
        }
        return Deliver(units, out, outSize);
    }
    if (AsciiCompatible(codePage)) {
        size_t k = 0;
        while (k < length && (BYTE)source[k] < 0x80)
            ++k;
        if (k == length) {
            units.assign(source, source + length);
            return Deliver(units, out, outSize);
        }
    }
    const char* name = IconvName(codePage);
    if (!name)
        return 0;
    Converter& cv = ConverterFor(codePage, true, name);
    if (!cv.Valid())
        return 0;
    const char* in = source;
    size_t left = length;
    std::string bytes;
    while (left > 0) {
        size_t consumed = 0;
        if (cv.Run(in, left, bytes, consumed))
            break;
        // The strict mode gives up at the first bad byte instead of replacing it.
        if (flags & MB_ERR_INVALID_CHARS)
            return 0;
        // An invalid or cut-off sequence stands for one replacement character.
        in += consumed + 1;
        // In UTF-8 the bytes 41 FF 42 stop Run with consumed at 1: A is already in bytes, two
        // input bytes are passed over, and the next round starts at 42. The result is A, U+FFFD,
        // B.
        left -= consumed + 1;
        // U+FFFD with its low byte first, like the converter's output around it.
        bytes.append("\xFD\xFF", 2);
    }
    // The casts to BYTE keep a byte from 0x80 up from being sign-extended over the other half.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2)
        units.push_back((char16_t)((BYTE)bytes[k] | ((BYTE)bytes[k + 1] << 8)));
    return Deliver(units, out, outSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR source, int sourceLength, char* out, int outSize,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    // Cleared before the arguments are checked, so that the caller reads a defined value after a
    // failure too.
    if (usedDefault)
        *usedDefault = 0;
    if (!source || outSize < 0 || sourceLength == 0 || sourceLength < -1)
        return 0;
    size_t length = 0;
    if (sourceLength == -1) {
        while (source[length])
            ++length;
        ++length;
    } else {
        length = (size_t)sourceLength;
    }
    std::string result;
    // An empty default character counts as none given.
    const char* fallback = defaultChar && *defaultChar ? defaultChar : "?";
    if (codePage == CP_SYMBOL) {
        for (size_t k = 0; k < length; ++k) {
            char16_t u = source[k];
            // U+F041 and U+0041 both give byte 0x41; U+2022 lies in neither range and gets the
            // fallback.
            if (u == 0 || (u >= 0xF000 && u <= 0xF0FF) || u < 0x100)
                result.push_back((char)(u & 0xFF));
            else {
                result += fallback;
                if (usedDefault)
                    *usedDefault = 1;
            }
        }
    } else if (AsciiCompatible(codePage) && std::all_of(source, source + length, [](char16_t u) { return u < 0x80; })) {
        result.assign(source, source + length);
    } else {
        const char* name = IconvName(codePage);
        if (!name)
            return 0;
        Converter& cv = ConverterFor(codePage, false, name);
        if (!cv.Valid())
            return 0;
        // Character by character, so that one the page lacks becomes the default character.
        for (size_t k = 0; k < length; ++k) {
            char unit[4];
            size_t n = 2;
            unit[0] = (char)(source[k] & 0xFF);
            unit[1] = (char)(source[k] >> 8);
            // A high surrogate takes the next unit along: U+1F600 is D83D DE00 and goes in as the
            // bytes 3D D8 00 DE. If the next unit is no low surrogate the step fails, and only the
            // first unit is replaced.
            if (source[k] >= 0xD800 && source[k] < 0xDC00 && k + 1 < length) {
                unit[2] = (char)(source[k + 1] & 0xFF);
                unit[3] = (char)(source[k + 1] >> 8);
                n = 4;
            }
            const char* in = unit;
            size_t left = n;
            if (cv.Step(in, left, result) && left == 0) {
                // Adds 1 for a pair and 0 for a single unit; the loop adds its own 1.
                k += n / 2 - 1;
                continue;
            }
            result += fallback;
            if (usedDefault)
                *usedDefault = 1;
            // Clears what the failed unit may have left, so that it cannot affect the next one.
            cv.Reset();
        }
    }
    if (outSize == 0)
        return (int)result.size();
    if (!out || outSize < (int)result.size())
        return 0;
    memcpy(out, result.data(), result.size());
    return (int)result.size();
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    switch (codePage) {
    // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default: return FALSE;
    }
}

// Gives the page's bytes for a character of one or two UTF-16 units, or 0 if the page cannot hold
// it exactly. The bytes get no terminator, and out must have room for 4.
int KvCharacterBytes(UINT codePage, const WCHAR* units, int count, char* out)
{
    if (!units || !out || count < 1 || count > 2)
        return 0;
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, 0, units, count, bytes, sizeof bytes, nullptr, &usedDefault);
    if (n <= 0 || n > 4 || usedDefault)
        return 0;
    // The way back catches a character that the page only approximates: that one converts without
    // the default character but returns as another.
    WCHAR back[4];
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, n, back, 4) != count)
        return 0;
    for (int i = 0; i < count; ++i)
        if (back[i] != units[i])
            return 0;
    std::memcpy(out, bytes, (size_t)n);
    return n;
}

// The block is a 4-byte length, the text and a terminator, and the pointer returned is to the
// text. Null text gives count zero units.
BSTR SysAllocStringLen(const WCHAR* text, UINT count)
{
    // Keeps the length in bytes within the DWORD prefix.
    if (count > 0x3FFFFFF0u)
        return nullptr;
    size_t bytes = (size_t)count * sizeof(WCHAR);
    char* block = (char*)std::malloc(sizeof(DWORD) + bytes + sizeof(WCHAR));
    if (!block)
        return nullptr;
    DWORD length = (DWORD)bytes;
    std::memcpy(block, &length, sizeof(length));
    BSTR result = (BSTR)(block + sizeof(DWORD));
    if (text && count)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    // The terminator is not part of the stored length, and zeros inside the text do not end it.
    result[count] = 0;
    return result;
}

BSTR SysAllocString(const WCHAR* text)
{
    // Null stays null, while an empty text gives a real string of length 0.
    if (!text)
        return nullptr;
    UINT count = 0;
    while (text[count])
        ++count;
    return SysAllocStringLen(text, count);
}

void SysFreeString(BSTR text)
{
    // The block starts at the length before the text, so only pointers from the two allocating
    // functions may come here.
    if (text)
        std::free((char*)text - sizeof(DWORD));
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    DWORD bytes;
    // The prefix counts bytes: "abc" stores 6 and gives 3.
    std::memcpy(&bytes, (const char*)text - sizeof(DWORD), sizeof(bytes));
    return bytes / sizeof(WCHAR);
}
