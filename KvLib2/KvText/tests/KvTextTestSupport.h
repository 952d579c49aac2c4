// Fonts the set-up installs, and a KvDraw with a running engine for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "KvText/KvDraw.h"

// Tests keep the engine's font-name cache in memory unless they name a file for it.
inline const bool kKvNoNameCacheFile = setenv("KV_FONT_NAME_CACHE", "", 0) == 0;

inline bool KvFileExists(const std::string& path)
{
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string kLiberationSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
inline const std::string kType1 = "/usr/share/fonts/X11/Type1/C059-Roman.pfb";

#define KV_REQUIRE_FONT(path)                                                       \
    do {                                                                            \
        if (!KvFileExists(path))                                                    \
            GTEST_SKIP() << path << " is missing: run tools/setup.sh";              \
    } while (0)

// A KvDraw whose engine runs; released at the end of the scope.
struct KvDrawHolder {
    KvDrawHolder()
    {
        draw = new KvDraw;
        const LONG setting = 65000;
        started = draw->InitEngineEx(setting, nullptr);
    }
    ~KvDrawHolder() { draw->Release(); }
    KvDrawHolder(const KvDrawHolder&) = delete;
    KvDrawHolder& operator=(const KvDrawHolder&) = delete;
    IKvDrawText* text() { return static_cast<IKvDrawText*>(draw); }
    KvDraw* draw;
    LONG started;
};

// Loads a font file into the engine and selects a type of it under the matrix; -1 on failure.
inline SHORT KvSelectType(KvDraw* draw, const std::string& path, const double m[4], SHORT* fontOut = nullptr)
{
    const SHORT value = -3, option = 0;
    SHORT font = draw->AddFont(value, path.c_str(), option);
    if (fontOut)
        *fontOut = font;
    if (font < 0)
        return -1;
    SHORT type = draw->SetTypeTransform(font, 0, m, true);
    draw->SelectType(type);
    return type;
}
