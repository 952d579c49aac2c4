// The --progress display: one bar over the whole run. A filter may report a first phase before
// it hands back its first tile (the plug-in renders its layers then) and reports its tiles
// after each abort test; with a first phase the bar gives it the first half.
#pragma once

#include "platform/filter/KvPIFilter.h"

#include <cstdio>

class KvHostProgressBar {
public:
    // On a terminal the bar is one line redrawn in place; otherwise each tenth is a line of its own.
    KvHostProgressBar(FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

    // One report of the filter; abortTests is how often the host's abort test was asked so far.
    void Report(int32 done, int32 total, int abortTests);
    // The run ended: a bar left unfinished on a terminal gets its line ended.
    void Finish();

    int Percent() const { return m_percent; }

private:
    void Show(int percent);

    FILE* m_out;
    bool m_terminal;
    bool m_firstPhase = false;
    int m_percent = -1;
    bool m_lineOpen = false;
};
