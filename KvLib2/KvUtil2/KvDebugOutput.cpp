/*
 * Appends printf-style trace texts to a log file that is opened and closed again around each
 * write. KvDebugTrace formats the text and hands it to the instance registered in g_instance;
 * while there is none, the text is dropped. The log's name and the first-write flag are shared by
 * the whole process, so Write and SetLogFileName use them under the instance's lock.
 */
#include "KvUtil2/KvDebugOutput.h"

#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvWinPath.h"

#include <cstdio>
#include <ctime>

namespace {

KvDebugOutput* g_instance = nullptr;

// Touched by the instance's constructor, so it is destroyed after the instance.
KvString& LogFileName()
{
    static KvString name("c:\\debug.txt");
    return name;
}
bool g_firstWrite = true;

// Built during static initialisation of whichever program links the debug trace.
KvDebugOutput g_debugOutput;

}  // namespace

KvDebugOutput::KvDebugOutput()
{
    LogFileName();
    g_instance = this;
}

KvDebugOutput::~KvDebugOutput()
{
    // A later instance takes over the slot, so an earlier one that ends must not clear it.
    if (g_instance == this)
        g_instance = nullptr;
}

KvDebugOutput* KvDebugOutput::GetInstance() { return g_instance; }

void KvDebugOutput::SetLogFileName(const char* windowsPath)
{
    if (g_instance) {
        KvCriticalSectionLock lock(g_instance->m_section);
        LogFileName() = windowsPath;
        g_firstWrite = true;
        return;
    }
    LogFileName() = windowsPath;
    g_firstWrite = true;
}

KvString KvDebugOutput::MapLogPath(const char* windowsPath) { return KvString(KvToNativePath(windowsPath).c_str()); }

void KvDebugOutput::Write(const char* text)
{
    try {
        KvCriticalSectionLock lock(m_section);
        if (LogFileName().IsEmpty())
            return;
        std::string path = MapLogPath(LogFileName().GetText()).GetText();
        size_t slash = path.rfind('/');
        // A file directly under the root has its slash at 0 and needs no folder made.
        if (slash != std::string::npos && slash > 0)
            KvMakeFolders(path.substr(0, slash));
        FILE* file = fopen(path.c_str(), g_firstWrite ? "w" : "a");
        if (!file)
            return;
        if (g_firstWrite) {
            time_t now = time(nullptr);
            char stamp[64];
            struct tm local;
            localtime_r(&now, &local);
            // The ctime form, line break included.
            strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y\n", &local);
            // The stamp brings its own line break, so two blank lines follow the header.
            fprintf(file, "Kv Debug Output : Started:- %s\n\n", stamp);
        }
        g_firstWrite = false;
        fputs(text ? text : "", file);
        fclose(file);
    } catch (...) {
    }
}

void KvDebugTrace(const char* format, ...)
{
    char text[1024] = "";  // a null format writes the empty text
    if (format) {
        va_list args;
        va_start(args, format);
        // A longer text is cut to 1023 characters; n is then the full length, not negative, so the
        // cut text is still written.
        int n = vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n < 0)
            return;
    }
    if (KvDebugOutput* out = KvDebugOutput::GetInstance())
        out->Write(text);
}
