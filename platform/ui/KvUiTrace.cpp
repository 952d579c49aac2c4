// The start-up trace (KV_UI_TRACE): events appended to a file with the wall clock's time, for a
// measurement made from outside the process. Costs one getenv per process when it is off.
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiState.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

const char* TraceFile()
{
    static const std::string path = [] {
        const char* p = getenv(KV_UI_TRACE_VARIABLE);
        return std::string(p ? p : "");
    }();
    return path.empty() ? nullptr : path.c_str();
}

std::string& PendingMarks()
{
    static std::string marks;
    return marks;
}

}  // namespace

bool KvUiTracing()
{
    return TraceFile() != nullptr;
}

void KvUiTrace(const char* event)
{
    const char* path = TraceFile();
    if (!path)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, "%lld.%06ld %s\n", (long long)now.tv_sec, now.tv_nsec / 1000, event);
        fclose(f);
    }
}

void KvUiTraceMark(const char* event)
{
    if (!KvUiTracing())
        return;
    std::string& marks = PendingMarks();
    if ((marks + " ").find(std::string(" ") + event + " ") == std::string::npos)
        marks += std::string(" ") + event;
}

namespace kvui {

// The screen was shown: "present" with the marks made since the last one.
void TracePresent()
{
    if (!KvUiTracing())
        return;
    std::string& marks = PendingMarks();
    KvUiTrace(("present" + marks).c_str());
    marks.clear();
}

// "focus LEFT TOP RIGHT BOTTOM": the screen rectangle of the window that holds the focus now
// (all 0 for none), so that a test can tell which control its keys will reach.
void TraceFocus(HWND window)
{
    if (!KvUiTracing())
        return;
    RECT r{};
    if (window)
        GetWindowRect(window, &r);
    char line[96];
    snprintf(line, sizeof line, "focus %ld %ld %ld %ld", (long)r.left, (long)r.top, (long)r.right, (long)r.bottom);
    KvUiTrace(line);
}

}  // namespace kvui
