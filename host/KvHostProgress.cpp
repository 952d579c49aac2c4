/*
 * Turns the filter's counts into a percentage that never falls: Report works it out, Show prints
 * it only where the display would change and keeps it for the next report, and Finish ends a bar
 * line still open.
 */
#include "host/KvHostProgress.h"

void KvHostProgressBar::Report(int32 done, int32 total, int abortTests)
{
    if (total <= 0)
        return;
    double fraction;
    if (abortTests == 0) {
        // Before the first tile is back: the filter's own preparation.
        m_firstPhase = true;
        fraction = (done < 0 ? 0 : done > total ? total : done) / (double)total * 0.5;
    } else {
        // With 4 tiles, done 0 gives 25%, or 62% after a first phase.
        int32 shown = done + 1 > total ? total : done + 1;  // tiles are reported before counting
        double tiles = shown / (double)total;
        fraction = m_firstPhase ? 0.5 + tiles * 0.5 : tiles;
    }
    // The small addend guards the cut to int: 29 / 100.0 * 100.0 comes out just under 29 and would
    // show as 28.
    int percent = (int)(fraction * 100.0 + 1e-9);
    if (percent < m_percent)
        percent = m_percent;  // never backwards
    Show(percent);
}

void KvHostProgressBar::Show(int percent)
{
    if (m_terminal) {
        if (percent == m_percent)
            return;
        const int width = 40;
        int filled = percent * width / 100;
        // Padding the empty string to the remaining width keeps each redraw the same length, so it
        // covers the one before.
        fprintf(m_out, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "",
                percent);
        m_lineOpen = true;
        if (percent == 100) {
            fputc('\n', m_out);
            m_lineOpen = false;
        }
    } else {
        // Each tenth reached gets its line, in order, also those a report steps over.
        const int last = m_percent < 0 ? -10 : m_percent / 10 * 10;
        // Going from 7 to 34 prints 10, 20 and 30; starting at -10 gives 0% its line.
        if (percent / 10 * 10 == last)
            return;
        for (int tenth = last + 10; tenth <= percent / 10 * 10; tenth += 10)
            fprintf(m_out, "lumvero: %d%%\n", tenth);
    }
    m_percent = percent;
    // The bar has no newline until 100, so buffered output could hold it back.
    fflush(m_out);
}

void KvHostProgressBar::Finish()
{
    if (m_lineOpen) {
        fputc('\n', m_out);
        m_lineOpen = false;
        fflush(m_out);
    }
}
