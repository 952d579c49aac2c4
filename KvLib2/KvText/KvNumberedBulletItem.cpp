/*
 * Turns a paragraph's number into the text of its bullet. SetFormat stores a style and the texts
 * around the number; SetNumber joins them around what FormatNumber returns and passes the whole to
 * SetAnsiText. The number itself is not kept here, so a new format shows only after the next
 * SetNumber. The roman and letter helpers write small letters, and the capital styles pass their
 * result through Upper.
 */
#include "KvText/KvNumberedBulletItem.h"

#include <cctype>

KV_DEFINE_GUID(IID_IKvNumberedBulletItem, 0xD5CF7FA1, 0xA3B9, 0x48FA, 0x91, 0x37, 0xC9, 0xAF, 0x0A, 0xC4, 0x33, 0x01);

namespace {

const char* const kUnitWords[] = {"",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
                                  "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
                                  "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen"};
const char* const kTensWords[] = {"", "", "Twenty", "Thirty", "Fourty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kOrdinalWords[] = {"",           "First",      "Second",      "Third",      "Fourth",
                                     "Fifth",      "Sixth",      "Seventh",     "Eighth",     "Ninth",
                                     "Tenth",      "Eleventh",   "Twelfth",     "Thirteenth", "Fourteenth",
                                     "Fifteenth",  "Sixteenth",  "Seventeenth", "Eighteenth", "Nineteenth"};
// The tens without their ending, so that one stem serves both ordinal forms: "Twent" gives
// "Twentieth" for 20 and "Twenty-First" for 21. Entries 0 and 1 are empty because Words moves 10
// to 19 into the units.
const char* const kTensStems[] = {"", "", "Twent", "Thirt", "Fourt", "Fift", "Sixt", "Sevent", "Eight", "Ninet"};

// One decimal digit of roman numerals from the letters for one, five and ten.
void RomanDigit(std::string& out, int digit, char one, char five, char ten)
{
    if (digit >= 1 && digit <= 3) {
        out.append((size_t)digit, one);
    } else if (digit == 4) {
        out += one;
        out += five;
    } else if (digit >= 5 && digit <= 8) {
        out += five;
        out.append((size_t)(digit - 5), one);
    } else if (digit == 9) {
        out += one;
        out += ten;
    }
}

std::string Roman(int n)
{
    // Digits are written from high to low: 1994 gives m, cm, xc and iv, so "mcmxciv". A zero
    // digit, or the negative digits that a negative number yields, match no branch and write
    // nothing.
    const int th = (n / 1000) % 10, h = (n / 100) % 10, t = (n / 10) % 10, u = n % 10;
    std::string out;
    if (th >= 1 && th <= 3)
        out.append((size_t)th, 'm');
    RomanDigit(out, h, 'c', 'd', 'm');
    RomanDigit(out, t, 'x', 'l', 'c');
    RomanDigit(out, u, 'i', 'v', 'x');
    return out;
}

// The thousands and hundreds of the number words, each followed by its separator.
void LargeWords(std::string& out, int th, int h)
{
    if (th != 0) {
        out += kUnitWords[th];
        out += " thousand ";
    }
    if (h != 0) {
        out += kUnitWords[h];
        out += " hundred ";
    }
}

std::string Words(int n, bool ordinal)
{
    // Negative digits have no words: a negative number writes nothing.
    if (n <= 0)
        return std::string();
    const int th = (n / 1000) % 10, h = (n / 100) % 10;
    int t = (n / 10) % 10, u = n % 10;
    // Ten to nineteen have a word of their own, so the ten joins the units and u can reach 19, the
    // last entry of the word tables: 115 gives "One hundred Fifteen".
    if (t == 1) {
        t = 0;
        u += 10;
    }
    std::string out;
    LargeWords(out, th, h);
    if (!ordinal) {
        if (t != 0) {
            out += kTensWords[t];
            if (u != 0)
                out += '-';
        }
        if (u != 0)
            out += kUnitWords[u];
        return out;
    }
    if (t == 0 && u == 0) {
        // A whole hundred or thousand: "One hundredth".
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += "th";
        return out;
    }
    if (t != 0) {
        out += kTensStems[t];
        out += u != 0 ? "y-" : "ieth";
    }
    if (u != 0)
        out += kOrdinalWords[u];
    return out;
}

std::string Letters(int n)
{
    if (n < 1)
        return std::string();
    // The letter repeats instead of carrying: 1 is "a", 27 "aa", 53 "aaa". A remainder of 0 is the
    // "z" of the round before, so 52 goes from q 2, r 0 to q 1, r 26 and gives "zz".
    int q = n / 26, r = n % 26;
    if (r == 0) {
        r = 26;
        --q;
    }
    return std::string((size_t)q + 1, (char)('a' + r - 1));
}

std::string Upper(std::string text)
{
    // toupper is undefined for most negative values, which a signed char may hold, hence the cast.
    for (char& c : text)
        c = (char)std::toupper((unsigned char)c);
    return text;
}

}  // namespace

KvNumberedBulletItem::KvNumberedBulletItem() : m_style(0)
{
    SetFormat(0, "", ".");
}

bool KvNumberedBulletItem::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvNumberedBulletItem>(this, iid, IID_IKvNumberedBulletItem, out))
        return true;
    return KvBulletItem::QueryInterface(iid, out);
}

std::string KvNumberedBulletItem::FormatNumber(int style, int n)
{
    switch (style) {
    case 0: return std::to_string(n);
    case 1: {
        const int t = (n / 10) % 10, u = n % 10;
        const char* suffix = "th";
        // Numbers ending in 11 to 13 keep "th" because their tens digit is 1: 112 gives "112th",
        // but 122 gives "122nd".
        if (t != 1 && u >= 1 && u <= 3)
            suffix = u == 1 ? "st" : u == 2 ? "nd" : "rd";
        return std::to_string(n) + suffix;
    }
    case 2: return Roman(n);
    case 3: return Upper(Roman(n));
    case 4: return Letters(n);
    case 5: return Upper(Letters(n));
    case 6: return Words(n % 10000, false);
    case 7: return Words(n % 10000, true);
    default: return std::string();
    }
}

void KvNumberedBulletItem::SetFormat(int style, const char* prefix, const char* suffix)
{
    // The style is stored even when out of range, which makes SetNumber show empty text; the old
    // prefix and suffix then stay.
    m_style = style;
    if (style < 0 || style > 7)
        return;
    m_prefix = prefix ? prefix : "";
    m_suffix = suffix ? suffix : "";
}

void KvNumberedBulletItem::SetNumber(int number)
{
    if (m_style < 0 || m_style > 7) {
        SetAnsiText("");
        return;
    }
    const std::string text = m_prefix + FormatNumber(m_style, number) + m_suffix;
    SetAnsiText(text.c_str());
}
