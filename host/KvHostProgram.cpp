#include "host/KvHostProgram.h"

#include "host/KvFilterHost.h"
#include "host/KvHostImageFile.h"
#include "host/KvPluginModule.h"
#include "platform/win32/KvWinKernel.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: lumvero [options] INPUT OUTPUT\n"
    "\n"
    "Runs the Lumvero filter plug-in on INPUT and writes the result to OUTPUT.\n"
    "Images are BMP, PNG or JPEG, chosen by the file extension (.bmp, .png, .jpg, .jpeg).\n"
    "An image with an alpha channel is offered to the filter with a transparency plane.\n"
    "OUTPUT is written whole or not at all; INPUT is never changed.\n"
    "\n"
    "Options:\n"
    "  --plugin PATH       the plug-in module to run (default: Lumvero.8bf beside this program)\n"
    "  --selection X,Y,W,H filter only this rectangle: left, top, width and height in pixels\n"
    "  --mask FILE         an 8-bit grey selection mask of the image's size (0 unselected,\n"
    "                      255 selected, values between partly selected); a colour image\n"
    "                      is read by its luminance\n"
    "  --progress          show a progress bar on standard error\n"
    "  --cancel-after N    cancel the run once N tiles are done, as a user pressing Escape would\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 on success, 2 when the run was cancelled, 1 on any other failure (with the\n"
    "reason on standard error).\n";

struct Options {
    std::string plugin;
    std::string input, output, mask;
    std::optional<VRect> selection;
    bool progress = false;
    int cancelAfter = -1;
};

int Fail(const std::string& message)
{
    fprintf(stderr, "lumvero: %s\n", message.c_str());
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

bool ParseSelection(const std::string& text, VRect& rect)
{
    long v[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', at);
        if ((i < 3) != (comma != std::string::npos))
            return false;
        std::string part = text.substr(at, i < 3 ? comma - at : std::string::npos);
        if (!ParseInt(part.c_str(), 0, 32767, v[i]))
            return false;
        at = comma + 1;
    }
    rect = {(int32)v[1], (int32)v[0], (int32)(v[1] + v[3]), (int32)(v[0] + v[2])};
    return v[2] > 0 && v[3] > 0;
}

// 1 parsed, 0 help shown, -1 error reported.
int ParseOptions(int argc, char** argv, Options& o)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                Fail(a + " needs a value (see --help)");
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        } else if (a == "--plugin") {
            if (!value(o.plugin))
                return -1;
        } else if (a == "--mask") {
            if (!value(o.mask))
                return -1;
        } else if (a == "--progress") {
            o.progress = true;
        } else if (a == "--selection") {
            if (!value(v))
                return -1;
            VRect r;
            if (!ParseSelection(v, r))
                return Fail("--selection wants X,Y,W,H with a width and height above 0"), -1;
            o.selection = r;
        } else if (a == "--cancel-after") {
            long n;
            if (!value(v))
                return -1;
            if (!ParseInt(v.c_str(), 0, 1 << 30, n))
                return Fail("--cancel-after wants a tile count of 0 or more"), -1;
            o.cancelAfter = (int)n;
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            return Fail("unknown option " + a + " (see --help)"), -1;
        } else {
            if (a == "--")
                for (++i; i < argc; ++i)
                    positional.push_back(argv[i]);
            else
                positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        return Fail("expected INPUT and OUTPUT (see --help)"), -1;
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

void DrawProgress(int32 done, int32 total)
{
    if (total <= 0)
        return;
    int32 shown = done + 1 > total ? total : done + 1;  // the filter reports before counting
    const int width = 40;
    int filled = (int)((int64_t)shown * width / total);
    fprintf(stderr, "\r[%.*s%*s] %d/%d", filled, "########################################",
            width - filled, "", shown, total);
    if (shown == total)
        fputc('\n', stderr);
    fflush(stderr);
}

}  // namespace

int KvHostProgramMain(int argc, char** argv)
{
    Options o;
    int parsed = ParseOptions(argc, argv, o);
    if (parsed <= 0)
        return parsed == 0 ? 0 : 1;
    if (o.plugin.empty())
        o.plugin = DefaultPlugin();
    std::vector<KvHostInputName> inputs = {{o.input, "INPUT"}};
    if (!o.mask.empty())
        inputs.push_back({o.mask, "--mask"});
    std::string error;
    if (!KvCheckHostOutput(o.output, inputs, error))
        return Fail(error);

    KvPluginModule plugin;
    if (!plugin.Load(o.plugin, error))
        return Fail(error);

    KvHostImage image;
    if (!KvReadHostImage(o.input, image, error))
        return Fail(error);

    VRect area = {0, 0, image.height, image.width};
    if (o.selection) {
        const VRect& s = *o.selection;
        if (s.right > image.width || s.bottom > image.height)
            return Fail("--selection reaches outside the " + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + " image");
        area = s;
    }
    KvHostMask mask;
    bool haveMask = !o.mask.empty();
    if (haveMask) {
        if (!KvReadHostMask(o.mask, mask, error))
            return Fail(error);
        if (mask.width != image.width || mask.height != image.height)
            return Fail(o.mask + ": the mask is " + std::to_string(mask.width) + " x " +
                        std::to_string(mask.height) + ", the image " + std::to_string(image.width) +
                        " x " + std::to_string(image.height));
    }

    int filterCase = image.planes == 4 ? filterCaseEditableTransparencyNoSelection
                                       : filterCaseFlatImageNoSelection;
    if (o.selection || haveMask)
        filterCase += 1;  // the matching "with selection" case follows each "no selection" case

    KvFilterHost host(image, haveMask ? &mask : nullptr, &area);
    host.SetCopySourceToOutput(!(plugin.Description().CaseFlags(filterCase) & kFilterCaseDontCopyToDestination));
    host.SetCancelAfter(o.cancelAfter);
    if (o.progress)
        host.SetProgressSink(DrawProgress);

    int16 result = host.Run(plugin.Entry());
    if (result == userCanceledErr) {
        fprintf(stderr, "lumvero: cancelled; %s was not written\n", o.output.c_str());
        return 2;
    }
    if (result != noErr)
        return Fail(host.ErrorText(result) + "; " + o.output + " was not written");

    if (!KvWriteHostImage(o.output, image, error))
        return Fail(error);
    return 0;
}
