// The style word of a style name, apart from the rest of the font: the host reads its --style
// option with it and links nothing of the font machinery.
#include "KvText/KvTextFont.h"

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

}  // namespace

LONG KvTextFont::StyleWordOf(const KvString& styleName, LONG start)
{
    LONG word = start;
    bool found = false;
    for (const StyleWords& row : kStyleWords) {
        for (const char* w : row.words) {
            if (w && styleName.Find(w, 0, true) >= 0) {
                word = row.weight;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    if (styleName.Find("ITALIC", 0, true) >= 0)
        word |= 0x10;
    else if (styleName.Find("OBLIQUE", 0, true) >= 0)
        word |= 0x20;
    return word;
}
