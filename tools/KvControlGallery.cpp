// The control library's gallery: every control of plugin/ui in each of its states (normal,
// pressed, focused, disabled, checked, greyed, hovered, visited; the colour popup open; the font
// list open with its samples) and the drawing routines' frames, arrows and texts, in one window.
//   KvControlGallery [--out FILE]        headless: writes the screen to FILE (out/controls.png)
//   KvControlGallery --window            the same window on the real display (SDL2)
// For the Xvfb test: --plain leaves the popups closed; --xvfb-events applies the steps that
// --print-xvfb-events lists; --shot FILE (with --window) writes the screen when F12 is pressed;
// --compare A B tells whether two screenshots agree.
#include "tools/gallery/KvGalleryDisplay.h"
#include "tools/gallery/KvGalleryWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    KvGalleryOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--window")
            options.window = true;
        else if (a == "--plain")
            options.plain = true;
        else if (a == "--xvfb-events")
            options.xvfbEvents = true;
        else if (a == "--print-xvfb-events")
            return KvGalleryPrintXvfbEvents();
        else if (a == "--out" && i + 1 < argc)
            options.out = argv[++i];
        else if (a == "--shot" && i + 1 < argc)
            options.shot = argv[++i];
        else if (a == "--compare" && i + 2 < argc) {
            const int r = KvGalleryCompare(argv[i + 1], argv[i + 2]);
            return r;
        } else {
            fprintf(stderr,
                    "usage: %s [--window] [--plain] [--out FILE] [--shot FILE] [--xvfb-events]\n"
                    "       %s --print-xvfb-events | --compare A.png B.png\n",
                    argv[0], argv[0]);
            return 2;
        }
    }
    return KvGalleryRun(options);
}
