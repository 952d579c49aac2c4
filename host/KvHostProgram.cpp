#include "host/KvHostProgram.h"

#include "host/KvFilterHost.h"
#include "host/KvHostEffectList.h"
#include "host/KvHostHeadline.h"
#include "host/KvHostImageFile.h"
#include "host/KvHostProgress.h"
#include "host/KvHostSettings.h"
#include "host/KvHostStopSignals.h"
#include "host/KvPluginModule.h"
#include "KvImage/KvImageFormat.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinRegistry.h"
#include "KvUtil2/KvSideWorker.h"
#include "KvUtil2/KvWorkers.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <exception>
#include <malloc.h>
#include <strings.h>
#include <sys/resource.h>
#include <fstream>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// The text of --help around the options' lines, which come from the table of options below.
const char kUsageHead[] =
    "Usage: lumvero [options] INPUT OUTPUT\n"
    "       lumvero --list-effects\n"
    "       lumvero --version\n"
    "\n"
    "Runs the Lumvero filter plug-in on INPUT and writes the result to OUTPUT: the headline is\n"
    "drawn in the chosen effect, laid out over the selection (the whole image without one).\n";
// Between the head and its end, the sentence naming the image formats, from their table.
const char kUsageHeadEnd[] =
    "An image with an alpha channel is offered to the filter with a transparency plane.\n"
    "OUTPUT is written whole or not at all; INPUT is never changed.\n";
const char kUsageLookHeading[] =
    "\n"
    "The look: each of these options stores its choice in the plug-in's settings, as choosing it\n"
    "in the plug-in's dialog would, so a later run without the option repeats the last look.\n";
const char kUsageRunHeading[] =
    "\n"
    "The run:\n";
const char kUsageTail[] =
    "\n"
    "INPUT, OUTPUT and --mask are taken exactly as typed (letter case and backslashes included).\n"
    "A run that fails or is refused changes no setting.\n"
    "\n"
    "The settings live in the registry stand-in, under Software\\Brindlemoor\\Lumvero\\Settings\n"
    "in the folder $KV_REGISTRY_DIR (default ${XDG_CONFIG_HOME:-~/.config}/kvregistry).\n"
    "Environment:\n"
    "  KV_REGISTRY_DIR     the folder of the settings (see above)\n"
    "  KV_CPU              the processor the drawing routines are chosen for: x87, mmx, 3dnow,\n"
    "                      sse, avx2 or avx512 (default: this machine's; sse and below take no\n"
    "                      AVX2 or AVX-512 steps, avx2 no AVX-512 ones, none takes more than\n"
    "                      this machine runs)\n"
    "  KV_THREADS          as --threads, which takes its place\n"
    "  KV_FONT_NAME_CACHE  the file that keeps the installed fonts' names between runs\n"
    "                      (default ${XDG_CACHE_HOME:-~/.cache}/lumvero/font-names; empty:\n"
    "                      kept in memory only), and the dialogs' font list (.gdi) and\n"
    "                      fontconfig's answers (.fontconfig) beside it\n"
    "  TMPDIR              the folder a large progressive JPEG INPUT is decoded through\n"
    "                      (default /tmp), in files without names\n"
    "\n"
    "Exit status: 0 on success, 2 when the run was cancelled, 1 on any other failure (with the\n"
    "reason on standard error), an effect or category the plug-in does not have included.\n";

// The selection as typed. Its values may lie past any image: that is told with the image's size,
// once the image is read.
struct Selection {
    long long x, y, w, h;
};

struct Options {
    std::string plugin;
    std::string input, output, mask;
    std::optional<Selection> selection;
    bool progress = false;
    bool dialog = false;
    bool listEffects = false;
    int cancelAfter = -1;
    std::string threads;
    KvHostLook look;
};

// The length of the UTF-8 character that starts at `at`, 0 where the bytes there are none (a
// stray continuation byte, a cut or overlong sequence, a surrogate, past U+10FFFF).
size_t Utf8CharacterLength(const std::string& text, size_t at)
{
    const unsigned char lead = (unsigned char)text[at];
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (at + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = (unsigned char)text[at + k];
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

void AppendByteCodes(std::string& out, const std::string& text, size_t at, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        char code[8];
        snprintf(code, sizeof code, "\\x%02X", (unsigned char)text[at + k]);
        out += code;
    }
}

}  // namespace

KvHostTerminalText KvHostLocaleTerminalText()
{
    static const KvHostTerminalText kind = [] {
        locale_t user = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
        if (!user)
            return KvHostTerminalText::Utf8;
        const std::string codeset = nl_langinfo_l(CODESET, user);
        const locale_t before = uselocale(user);
        const size_t widest = MB_CUR_MAX;
        uselocale(before);
        freelocale(user);
        if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968")
            return KvHostTerminalText::Utf8;
        return widest == 1 ? KvHostTerminalText::EightBit : KvHostTerminalText::OtherMultiByte;
    }();
    return kind;
}

std::string KvHostShownLine(const std::string& line, KvHostTerminalText terminal)
{
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        const unsigned char c = (unsigned char)line[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != 0x7F)
                out += (char)c;
            else
                AppendByteCodes(out, line, i, 1);
            ++i;
            continue;
        }
        // A C1 control in UTF-8 is shown as its two bytes on every terminal.
        if (c == 0xC2 && i + 1 < line.size() && (unsigned char)line[i + 1] >= 0x80 &&
            (unsigned char)line[i + 1] <= 0x9F) {
            AppendByteCodes(out, line, i, 2);
            i += 2;
            continue;
        }
        if (terminal == KvHostTerminalText::Utf8) {
            const size_t length = Utf8CharacterLength(line, i);
            if (length)
                out.append(line, i, length);
            else
                AppendByteCodes(out, line, i, 1);
            i += length ? length : 1;
            continue;
        }
        if (terminal == KvHostTerminalText::EightBit && c <= 0x9F)
            AppendByteCodes(out, line, i, 1);
        else
            out += (char)c;
        ++i;
    }
    return out;
}

namespace {

// A line as the user's terminal is to show it: the control characters in it (an escape sequence
// in a file name, a headline or an effect typed), which a terminal would act on, are shown as
// the bytes they are ("\x1B"), and so, on a UTF-8 terminal, are bytes that are no character.
std::string Shown(const std::string& line)
{
    return KvHostShownLine(line, KvHostLocaleTerminalText());
}

// One line on standard error, after the program's name.
void Say(const std::string& line)
{
    fprintf(stderr, "lumvero: %s\n", Shown(line).c_str());
}

int Fail(const std::string& message)
{
    Say(message);
    return 1;
}

// Digits only: strtol alone would also take leading blanks and a sign.
bool ParseInt(const char* text, long lo, long hi, long& out)
{
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// "" when the text is four whole numbers, X and Y 0 or more, W and H above 0; otherwise what the
// option wants, naming the value at fault.
std::string ParseSelection(const std::string& text, Selection& selection)
{
    // A value past any image's side is kept as one past every image: it cannot overflow the sums.
    constexpr long long kPastAnyImage = 1LL << 40;
    const char* const names[4] = {"X", "Y", "W", "H"};
    long long v[4];
    std::string typed[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', at);
        if ((i < 3) != (comma != std::string::npos))
            return "wants X,Y,W,H: four whole numbers";
        typed[i] = text.substr(at, i < 3 ? comma - at : std::string::npos);
        at = comma + 1;
        const bool negative = typed[i].size() > 1 && typed[i][0] == '-';
        const std::string digits = negative ? typed[i].substr(1) : typed[i];
        long magnitude;
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return "wants X,Y,W,H: four whole numbers";
        if (!ParseInt(digits.c_str(), 0, 32767, magnitude))
            magnitude = kPastAnyImage;
        if (negative && magnitude == 0)
            return "wants X,Y,W,H: four whole numbers";  // a sign on nothing, as "+0" is
        v[i] = negative ? -(long long)magnitude : magnitude;
    }
    for (int i = 0; i < 2; ++i)
        if (v[i] < 0)
            return std::string("has a negative position (") + names[i] + " is " + typed[i] +
                   "): X and Y are 0 or more";
    for (int i = 2; i < 4; ++i)
        if (v[i] <= 0)
            return std::string("wants X,Y,W,H with a width and height above 0 (") + names[i] + " is " + typed[i] +
                   ")";
    selection = {v[0], v[1], v[2], v[3]};
    return {};
}

void PrintUsage();

// The look's names; only the headline may be empty.
std::string TakeName(std::optional<std::string>& slot, const std::string& value)
{
    if (value.empty())
        return "wants a name";
    slot = value;
    return {};
}

std::string TakeColour(std::optional<COLORREF>& slot, const std::string& value)
{
    COLORREF colour;
    if (!KvParseHostColour(value, colour))
        return "wants #RRGGBB or a colour name, not \"" + value + "\"";
    slot = colour;
    return {};
}

enum class OptionGroup { Look, Run };

// One option: how it is typed, its lines in --help, and the step that takes it in. The parser,
// --help and KvHostValueOptions all read this one table, so an option is added in one place.
struct OptionSpec {
    OptionGroup group;
    const char* name;
    const char* value;  // what --help calls its value; nullptr for an option that takes none
    const char* help;   // a '\n' starts another line of it
    // Stores the option in Options: "" when it is taken, otherwise what it wants, which is told
    // after the option's name as typed.
    std::string (*take)(Options&, const std::string& value);
    const char* alias = nullptr;  // another way to type it
    bool answers = false;         // answered at once (--help, --version): nothing after it is read
};

const OptionSpec kOptions[] = {
    {.group = OptionGroup::Look, .name = "--text", .value = "TEXT",
     .help = "the headline, at most 999 characters (999 bytes in the font's\n"
             "code page, where a Japanese character takes two)",
     .take = [](Options& o, const std::string& v) { o.look.text = v; return std::string(); }},
    {.group = OptionGroup::Look, .name = "--effect", .value = "NAME",
     .help = "the effect by its name, such as \"Plain Text\" (see --list-effects);\n"
             "alone, it also chooses the category the list files it under",
     .take = [](Options& o, const std::string& v) { return TakeName(o.look.effect, v); }},
    {.group = OptionGroup::Look, .name = "--category", .value = "KEY",
     .help = "the category to choose the effect from, such as Special",
     .take = [](Options& o, const std::string& v) { return TakeName(o.look.category, v); }},
    {.group = OptionGroup::Look, .name = "--font", .value = "FAMILY",
     .help = "the font family, such as \"DejaVu Sans\"; a missing family is replaced\n"
             "(with a note on standard error)",
     .take = [](Options& o, const std::string& v) { return TakeName(o.look.font, v); }},
    {.group = OptionGroup::Look, .name = "--style", .value = "NAME",
     .help = "the font's style, such as Regular, Bold, Italic or \"Bold Italic\"",
     .take = [](Options& o, const std::string& v) { return TakeName(o.look.style, v); }},
    {.group = OptionGroup::Look, .name = "--primary", .value = "COLOUR",
     .help = "the first colour: #RRGGBB or one of white, black, red, green, blue,\n"
             "cyan, magenta, yellow",
     .take = [](Options& o, const std::string& v) { return TakeColour(o.look.primary, v); }},
    {.group = OptionGroup::Look, .name = "--secondary", .value = "COLOUR",
     .help = "the second colour, as --primary",
     .take = [](Options& o, const std::string& v) { return TakeColour(o.look.secondary, v); }},
    {.group = OptionGroup::Look, .name = "--keep-aspect", .value = "yes|no",
     .help = "keep the letters' proportions, or stretch them over the area",
     .take = [](Options& o, const std::string& v) {
         if (v != "yes" && v != "no")
             return std::string("wants yes or no");
         o.look.keepAspect = v == "yes";
         return std::string();
     }},

    {.group = OptionGroup::Run, .name = "--plugin", .value = "PATH",
     .help = "the plug-in module to run (default: Lumvero.8bf beside this program)",
     .take = [](Options& o, const std::string& v) { o.plugin = v; return std::string(); }},
    {.group = OptionGroup::Run, .name = "--selection", .value = "X,Y,W,H",
     .help = "filter only this rectangle: left, top, width and height in pixels",
     .take = [](Options& o, const std::string& v) {
         Selection s;
         std::string wants = ParseSelection(v, s);
         if (wants.empty())
             o.selection = s;
         return wants;
     }},
    {.group = OptionGroup::Run, .name = "--mask", .value = "FILE",
     .help = "an 8-bit grey selection mask of the image's size (0 unselected,\n"
             "255 selected, values between partly selected); a colour image\n"
             "is read by its luminance",
     .take = [](Options& o, const std::string& v) {
         // An empty name (a script's unset variable) would leave the run without its mask.
         if (v.empty())
             return std::string("wants a file name");
         o.mask = v;
         return std::string();
     }},
    {.group = OptionGroup::Run, .name = "--dialog", .value = nullptr,
     .help = "choose the look in the plug-in's dialog, in a window on the display;\n"
             "OK draws it into the image, Cancel or closing the window writes nothing",
     .take = [](Options& o, const std::string&) { o.dialog = true; return std::string(); }},
    {.group = OptionGroup::Run, .name = "--progress", .value = nullptr,
     .help = "show a progress bar on standard error",
     .take = [](Options& o, const std::string&) { o.progress = true; return std::string(); }},
    {.group = OptionGroup::Run, .name = "--cancel-after", .value = "N",
     .help = "cancel the run once N tiles are done, as a user pressing Escape would",
     .take = [](Options& o, const std::string& v) {
         long n;
         constexpr long kMost = 1L << 30;
         if (!ParseInt(v.c_str(), 0, kMost, n))
             return "wants a tile count from 0 to " + std::to_string(kMost);
         o.cancelAfter = int(n);
         return std::string();
     }},
    {.group = OptionGroup::Run, .name = "--threads", .value = "N",
     .help = "the threads the drawing may use, 1 to 256 (default: the processors\n"
             "this program may run on); the output is the same for every N",
     .take = [](Options& o, const std::string& v) {
         long n;
         if (!ParseInt(v.c_str(), 1, 256, n))
             return std::string("wants a count from 1 to 256");
         o.threads = v;
         return std::string();
     }},
    {.group = OptionGroup::Run, .name = "--list-effects", .value = nullptr,
     .help = "list the effects: category key, a tab, the effect's name",
     .take = [](Options& o, const std::string&) { o.listEffects = true; return std::string(); }},
    {.group = OptionGroup::Run, .name = "--help", .value = nullptr, .help = "show this text",
     .take = [](Options&, const std::string&) { PrintUsage(); return std::string(); },
     .alias = "-h", .answers = true},
    {.group = OptionGroup::Run, .name = "--version", .value = nullptr, .help = "show the program's version",
     .take = [](Options&, const std::string&) { printf("lumvero %s\n", KV_HOST_VERSION); return std::string(); },
     .answers = true},
};

std::string OptionLabel(const OptionSpec& option)
{
    std::string label = option.name;
    if (option.alias)
        label = label + ", " + option.alias;
    if (option.value)
        label = label + " " + option.value;
    return label;
}

void PrintUsage()
{
    size_t column = 0;
    for (const OptionSpec& option : kOptions)
        column = std::max(column, OptionLabel(option).size());
    column += 4;  // two spaces before the label, two after the longest
    std::string text = kUsageHead;
    text += "Images are " + KvImageFormatNameList() + ", chosen by the file extension (" +
            KvImageExtensionList(", ") + ").\n";
    text += kUsageHeadEnd;
    for (OptionGroup group : {OptionGroup::Look, OptionGroup::Run}) {
        text += group == OptionGroup::Look ? kUsageLookHeading : kUsageRunHeading;
        for (const OptionSpec& option : kOptions) {
            if (option.group != group)
                continue;
            std::string line = "  " + OptionLabel(option);
            line.resize(column, ' ');
            for (const char* c = option.help; *c; ++c) {
                line += *c;
                if (*c == '\n')
                    line.append(column, ' ');
            }
            text += line + "\n";
        }
    }
    text += kUsageTail;
    fputs(text.c_str(), stdout);
}

const OptionSpec* FindOption(const std::string& typed)
{
    for (const OptionSpec& option : kOptions)
        if (typed == option.name || (option.alias && typed == option.alias))
            return &option;
    return nullptr;
}

// 1 parsed, 0 help shown, -1 error reported.
int ParseOptions(int argc, char** argv, Options& o)
{
    std::vector<std::string> positional;
    bool lookGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            positional.insert(positional.end(), argv + i + 1, argv + argc);
            break;
        }
        const OptionSpec* option = FindOption(a);
        if (!option) {
            if (a.size() > 1 && a[0] == '-')
                return Fail("unknown option " + a + " (see --help)"), -1;
            positional.push_back(a);
            continue;
        }
        std::string value;
        if (option->value) {
            if (i + 1 >= argc)
                return Fail(a + " needs a value (see --help)"), -1;
            value = argv[++i];
        }
        const std::string wants = option->take(o, value);
        if (!wants.empty())
            return Fail(a + " " + wants), -1;
        if (option->answers)
            return 0;
        lookGiven = lookGiven || option->group == OptionGroup::Look;
    }
    // The list is all such a run does: an image or a look given beside it would be left undone.
    if (o.listEffects) {
        if (!positional.empty())
            return Fail("--list-effects takes no INPUT or OUTPUT (see --help)"), -1;
        if (lookGiven)
            return Fail("--list-effects takes none of the look's options (see --help)"), -1;
        return 1;
    }
    if (positional.size() != 2)
        return Fail("expected INPUT and OUTPUT (see --help)"), -1;
    for (size_t k = 0; k < 2; ++k)
        if (positional[k].empty())
            return Fail(std::string(k == 0 ? "INPUT" : "OUTPUT") + " is an empty name (see --help)"), -1;
    // "-" names no image file here: the images are read and written as files only.
    if (positional[0] == "-")
        return Fail("INPUT is \"-\": standard input is not read; name an image file"), -1;
    if (positional[1] == "-")
        return Fail("OUTPUT is \"-\": standard output is not written; name an image file"), -1;
    o.input = positional[0];
    o.output = positional[1];
    return 1;
}

std::string DefaultPlugin()
{
    char path[4096];
    if (!GetModuleFileNameA(nullptr, path, sizeof path))
        return "Lumvero.8bf";
    std::string p = path;
    size_t slash = p.find_last_of('/');
    return (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + "Lumvero.8bf";
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The list of effects the build writes beside the plug-in.
std::string EffectListOf(const std::string& plugin) { return FolderOf(plugin) + "Effects.txt"; }

int ListEffects(const std::string& plugin)
{
    const std::string path = EffectListOf(plugin);
    KvHostEffectList list;
    std::string error;
    switch (list.Read(path, error)) {
    case KvHostEffectList::Status::Missing: return Fail(path + ": no list of effects beside the plug-in");
    case KvHostEffectList::Status::Refused: return Fail(error);
    case KvHostEffectList::Status::Read: break;
    }
    fwrite(list.Bytes().data(), 1, list.Bytes().size(), stdout);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : Fail(std::string("cannot write the list: ") + strerror(errno));
}

}  // namespace

std::vector<std::string> KvHostValueOptions()
{
    std::vector<std::string> names;
    for (const OptionSpec& option : kOptions)
        if (option.value) {
            names.push_back(option.name);
            if (option.alias)
                names.push_back(option.alias);
        }
    return names;
}

namespace {

// With several threads drawing, the blocks of a band (layers' surfaces, glow planes, tiles, the
// host's copies) are freed and taken again for every band, often by another thread: left to
// itself the allocator gives the large ones back to the system and keeps the rest in arenas of
// their own threads, and the system then clears fresh pages for each band again, on every thread
// at once. One arena, which keeps what is freed and holds blocks up to 32 MiB itself (the
// picture and other blocks past that are still mapped and unmapped), reuses them instead. Set
// before the workers start; a single thread keeps the allocator's own policy.
void KeepFreedMemoryForTheWorkers()
{
    if (KvWorkerCount() <= 1)
        return;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Neither the process's address space nor its data has a cap: work beside the caller then takes
// no memory the pictures would need.
bool MemoryUncapped()
{
    const auto uncapped = [](int resource) {
        rlimit limit{};
        return getrlimit(resource, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
    };
    return uncapped(RLIMIT_AS) && uncapped(RLIMIT_DATA);
}

// The list helps to ask the plug-in for an effect and to explain a refusal; without it the names
// go to the plug-in as typed. False, with the error, where the list is refused.
bool ChooseEffect(Options& o, KvHostEffectList& effects, std::string& error)
{
    if ((o.look.effect || o.look.category) &&
        effects.Read(EffectListOf(o.plugin), error) == KvHostEffectList::Status::Refused)
        return false;
    if (o.look.category)
        o.look.category = effects.CategoryKey(*o.look.category);
    // An effect chosen by name alone is chosen in its own category, as the dialog's user would
    // pick the category first.
    if (o.look.effect && !o.look.category) {
        std::string category = effects.CategoryOf(*o.look.effect);
        if (!category.empty())
            o.look.category = category;
    }
    return true;
}

bool CheckOutput(const Options& o, std::string& error)
{
    std::vector<KvHostInputName> inputs = {{o.input, "INPUT"}};
    if (!o.mask.empty())
        inputs.push_back({o.mask, "--mask"});
    return KvCheckHostOutput(o.output, inputs, error);
}

// The input's pictures, and what their reading said.
struct Pictures {
    KvHostMask mask;
    bool haveMask = false, maskRead = true, imageRead = false;
    std::string maskError, imageError;
    KvHostImage image;
    KvImageMetadata metadata;  // carried to OUTPUT where its type can hold it
};

// The mask is read first: the planes its reader decodes into are gone before the image's are
// made, so the two pictures are never held at once. A BMP drawn on several threads is written
// band by band while the filter draws; the file's room is taken from the moment the image's size
// is known, beside the reading of its pixels.
void ReadPictures(const Options& o, Pictures& pictures, KvHostEarlyOutput& early)
{
    pictures.maskRead = !pictures.haveMask || KvReadHostMask(o.mask, pictures.mask, pictures.maskError);
    pictures.imageRead = KvReadHostImage(o.input, pictures.image, pictures.imageError, &pictures.metadata,
                                         [&](int32 w, int32 h) { early.Reserve(o.output, w, h); });
}

// The display the run's window layer uses: a real window for the dialog, told before anything is
// read where there is nowhere to open one.
bool ChooseDisplay(const Options& o, std::string& error)
{
    if (!o.dialog) {
        unsetenv("KV_UI_DISPLAY");
        return true;
    }
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland) && !getenv("SDL_VIDEODRIVER")) {
        error = "--dialog needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    // The plug-in's window layer opens a real window when its environment asks for one.
    setenv("KV_UI_DISPLAY", "sdl", 1);
    return true;
}

// A face filed as a family of its own, or under another name, is chosen by its family's name and
// its style name ("--font Zainer --style 'Initials 45 mm'", "--font Inter --style Light",
// "--font 'TeX Gyre Heros'"), as fontconfig lists it. A name fontconfig lists for some faces of a
// family only ("GFS Didot" for Artemisia's Bold Italic) draws the face it lists in its own style,
// with or without a style asked, and says so where the style asked is another: the note, a line,
// is returned.
std::string ChooseFace(Options& o)
{
    if (!o.look.font)
        return {};
    const KvHostFace face = KvHostFaceFamily(*o.look.font, o.look.style ? *o.look.style : std::string());
    if (face.family.empty())
        return {};
    std::string lackedStyle;
    if (!face.lacking.empty())
        lackedStyle = "\"" + *o.look.font + "\" has no style \"" + face.lacking + "\"; the nearest, \"" +
                      (face.nearest.empty() ? face.style : face.nearest) + "\", was used\n";
    // Where only the family's name changed, a note of the style asked names the family as typed.
    if (strcasecmp(face.family.c_str(), o.look.font->c_str()) != 0 && o.look.style &&
        strcasecmp(face.style.c_str(), o.look.style->c_str()) == 0)
        o.look.fontTyped = o.look.font;
    o.look.font = face.family;
    if (o.look.style || !face.style.empty())
        o.look.style = face.style;
    return lackedStyle;
}

// The look stored in the plug-in's settings as the dialog would. Held from before the plug-in
// starts until after it has ended: the run reads the look this process stored, whatever runs
// beside it store meanwhile; every return of the run but the successful or cancelled one's puts
// the settings back as they were.
bool StoreLook(const Options& o, KvHostSettings& settings, std::string& error)
{
    // A damaged settings file reads as none: the run starts from the default look, unasked.
    if (const std::string damaged = KvRegistryDamagedFile(HKEY_CURRENT_USER); !damaged.empty())
        Say(damaged +
            ": the settings file is damaged: the look starts from the default one, and the damaged file is "
            "kept beside as " +
            damaged.substr(damaged.find_last_of('/') + 1) + ".corrupt.N once the settings are stored");
    if (!settings.Apply(o.look, error))
        return false;
    // A headline of which the font draws no character would leave the image as it was; in the
    // dialog the user sees that and chooses again.
    if (!o.dialog)
        if (const std::string nothing = settings.NoGlyphError(); !nothing.empty()) {
            error = nothing + "; " + o.output + " was not written";
            return false;
        }
    return true;
}

// The pictures as read, fit for the run: the area to draw in (the selection, else the whole
// image). The input's own failure and the selection are told before the mask's failure.
bool CheckPictures(const Options& o, const Pictures& pictures, VRect& area, std::string& error)
{
    const KvHostImage& image = pictures.image;
    if (!pictures.imageRead) {
        error = pictures.imageError;
        return false;
    }
    for (const std::string& note : pictures.metadata.notes)
        Say(note);
    area = {0, 0, image.height, image.width};
    if (o.selection) {
        const Selection& s = *o.selection;
        if (s.x + s.w > image.width || s.y + s.h > image.height) {
            error = "--selection reaches outside the " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + " image";
            return false;
        }
        area = {(int32)s.y, (int32)s.x, (int32)(s.y + s.h), (int32)(s.x + s.w)};
    }
    if (!pictures.maskRead) {
        error = pictures.maskError;
        return false;
    }
    const KvHostMask& mask = pictures.mask;
    if (pictures.haveMask && (mask.width != image.width || mask.height != image.height)) {
        error = o.mask + ": the mask is " + std::to_string(mask.width) + " x " + std::to_string(mask.height) +
                ", the image " + std::to_string(image.width) + " x " + std::to_string(image.height);
        return false;
    }
    return true;
}

// The filter run over the image: its result, and whether it changed any pixel. The host's
// bookkeeping (the blocks the filter changed, as they were before, among it) is dead once the
// filter has ended: it goes before the output is written.
int16 RunFilter(const Options& o, const KvPluginModule& plugin, Pictures& pictures, const VRect& area,
                KvHostEarlyOutput* early, bool& changed, std::string& error)
{
    KvHostImage& image = pictures.image;
    int filterCase = image.planes == 4 ? filterCaseEditableTransparencyNoSelection : filterCaseFlatImageNoSelection;
    if (o.selection || pictures.haveMask)
        filterCase += 1;  // the matching "with selection" case follows each "no selection" case
    KvFilterHost host(image, pictures.haveMask ? &pictures.mask : nullptr, &area);
    host.SetCopySourceToOutput(!(plugin.Description().CaseFlags(filterCase) & kFilterCaseDontCopyToDestination));
    host.SetCancelAfter(o.cancelAfter);
    if (early)
        host.SetRowWatcher(early);
    // Each row of tiles is laid into the image while the filter draws the next, on a thread of its
    // own: not under a cap on the process's memory, which that thread's own stack and allocations
    // would take from the pictures.
    host.SetCommitBehind(MemoryUncapped());
    KvHostProgressBar bar(stderr, isatty(STDERR_FILENO) != 0);
    if (o.progress)
        host.SetProgressSink([&](int32 done, int32 total) { bar.Report(done, total, host.AbortTests()); });
    // SIGINT, SIGTERM and SIGHUP cancel a run with the dialog as its Cancel button would, whatever
    // its display does: within the grace time from here, else from the side.
    std::optional<KvHostStopSignals> stops;
    if (o.dialog) {
        stops.emplace("lumvero: " + Shown("cancelled; " + o.output + " was not written") + "\n", 2);
        host.SetStopFlag(stops->StopFlag());
    }
    int16 result = host.Run(plugin.Entry());
    if (stops && stops->Finish())
        result = userCanceledErr;
    changed = host.ChangedAnyPixel();
    bar.Finish();
    if (result != noErr && result != userCanceledErr)
        error = host.ErrorText(result) + "; " + o.output + " was not written";
    return result;
}

// The look the run drew, checked as a look given as options is (in the dialog the user may have
// chosen otherwise than the options: the choice is the user's), with its notes told.
bool CheckLookDrawn(const Options& o, KvHostSettings& settings, const KvHostEffectList& effects, bool categoryTyped,
                    const std::string& lackedStyle, std::string& error)
{
    std::string notes;
    if (!o.dialog && !settings.Check(o.look, effects, categoryTyped, error, notes))
        return false;
    if (o.dialog && !settings.CheckStoredLook(error, notes))
        return false;
    notes = lackedStyle + notes;
    for (size_t at = 0, end; (end = notes.find('\n', at)) != std::string::npos; at = end + 1)
        Say(notes.substr(at, end - at));
    return true;
}

// A run that drew nothing (a selection or a whole image too small for the headline to show in, a
// mask that leaves no pixel to draw on) writes OUTPUT all the same, and says so, unless the
// headline's own note has said why already (empty or blank).
void NoteNothingDrawn(const Options& o, const KvHostSettings& settings, bool changed, bool haveMask)
{
    if (changed || settings.HeadlineDrawsNothing())
        return;
    std::string where = "the image";
    if (o.selection)
        where = "the " + std::to_string(o.selection->w) + " x " + std::to_string(o.selection->h) + " selection";
    Say("nothing was drawn: the filter changed no pixel of " + where + (haveMask ? " under the mask" : "") + "; " +
        o.output + " holds the input's pixels");
}

bool WriteOutput(const Options& o, Pictures& pictures, KvHostEarlyOutput& early, bool writingEarly,
                 std::string& error)
{
    std::vector<std::string> notes;
    if (writingEarly ? !early.Finish(error, &notes)
                     : !KvWriteHostImage(o.output, pictures.image, error, &pictures.metadata, &notes))
        return false;
    for (const std::string& note : notes)
        Say(note);
    return true;
}

}  // namespace

int KvHostProgramMain(int argc, char** argv)
{
    // A file-size limit below OUTPUT's size must fail the write with EFBIG, which the writer
    // reports and cleans up after, instead of killing the host half-way through it.
    signal(SIGXFSZ, SIG_IGN);
    Options o;
    int parsed = ParseOptions(argc, argv, o);
    if (parsed <= 0)
        return parsed == 0 ? 0 : 1;
    if (o.plugin.empty())
        o.plugin = DefaultPlugin();
    // The plug-in reads its thread count from the environment when it first draws.
    if (!o.threads.empty())
        setenv("KV_THREADS", o.threads.c_str(), 1);
    KeepFreedMemoryForTheWorkers();
    if (o.listEffects)
        return ListEffects(o.plugin);
    std::string error;
    KvHostEffectList effects;
    const bool categoryTyped = o.look.category.has_value();
    if (!ChooseEffect(o, effects, error) || !CheckOutput(o, error))
        return Fail(error);

    // With several workers and no cap on memory, the pictures are read on a thread of their own
    // beside the look's set-up and the plug-in's loading (under a cap the plug-in is loaded before
    // they take theirs, so that a picture that does not fit is told as out of memory); what fails
    // is told after those, in the order the checks have without it. Every return below ends the
    // reader first: a reading begun is finished, one not begun is not.
    Pictures pictures;
    pictures.haveMask = !o.mask.empty();
    KvHostEarlyOutput early;
    KvSideWorker reader;
    if (!ChooseDisplay(o, error))
        return Fail(error);
    const bool picturesAsked = KvWorkerCount() > 1 && MemoryUncapped() && reader.Start() &&
                               reader.Hand([&] { ReadPictures(o, pictures, early); });
    const std::string lackedStyle = ChooseFace(o);
    KvHostSettings settings;
    if (!StoreLook(o, settings, error))
        return Fail(error);
    KvPluginModule plugin;
    if (!plugin.Load(o.plugin, error))
        return Fail(error);
    // What the reading throws is thrown again here, where the pictures are needed.
    if (picturesAsked)
        reader.Wait();
    else
        ReadPictures(o, pictures, early);
    VRect area;
    if (!CheckPictures(o, pictures, area, error))
        return Fail(error);

    const bool writingEarly = early.Begin(o.output, pictures.image, &pictures.metadata);
    bool changed = false;
    const int16 result = RunFilter(o, plugin, pictures, area, writingEarly ? &early : nullptr, changed, error);
    if (result != noErr && result != userCanceledErr)
        return Fail(error);
    if (result == userCanceledErr) {
        // As in the dialog: the look was chosen with OK before the user stopped the render.
        settings.Keep();
        Say("cancelled; " + o.output + " was not written");
        return 2;
    }
    pictures.mask = KvHostMask();
    if (!CheckLookDrawn(o, settings, effects, categoryTyped, lackedStyle, error))
        return Fail(error + "; " + o.output + " was not written");
    NoteNothingDrawn(o, settings, changed, pictures.haveMask);
    if (!WriteOutput(o, pictures, early, writingEarly, error))
        return Fail(error);
    settings.Keep();
    return 0;
}
