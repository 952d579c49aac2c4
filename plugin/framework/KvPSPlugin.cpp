/*
 * Appends formatted trace text to a file that is opened and closed within each call, so no handle
 * stays open.
 */
#include "plugin/framework/KvPSPlugin.h"

#include "platform/win32/KvWinPath.h"

#include <cstdarg>
#include <cstdio>

KvPSPlugin::~KvPSPlugin() = default;

void KvPSPlugin::Trace(const char* format, ...)
{
    FILE* f = fopen(KvToNativePath("c:\\trace.txt").c_str(), "a+");
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fclose(f);
}
