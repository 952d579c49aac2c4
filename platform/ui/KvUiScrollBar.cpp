/*
 * Turns a scroll range into pixel geometry for a vertical bar, draws it, and maps pointer places
 * back to parts and positions. Layout must run first, and again after a change of size, range or
 * position, since the other methods only read what it stored. PositionForThumbTop inverts Layout's
 * thumb placement, so the two formulas must change together.
 */
#include "platform/ui/KvUiScrollBar.h"

namespace kvui {

void KvUiVScroll::Layout(const RECT& bar, int maximum, int page, int position)
{
    m_bar = bar;
    m_maximum = maximum > 0 ? maximum : 0;
    m_page = page > 0 ? page : 1;
    m_position = position < 0 ? 0 : position > m_maximum ? m_maximum : position;
    int button = Width(bar);
    // A bar too short for two square buttons is split between them, leaving almost no track.
    if (2 * button > Height(bar))
        button = Height(bar) / 2;
    m_trackTop = bar.top + button;
    m_trackBottom = bar.bottom - button;
    int track = m_trackBottom - m_trackTop;
    int total = m_maximum + m_page;
    int thumb = total > 0 ? track * m_page / total : track;
    if (thumb < 8)
        thumb = track >= 8 ? 8 : track;
    int top = m_trackTop;
    // At the maximum the thumb ends flush with the track: 100 pixels, maximum 30 and page 10 give
    // a 25-pixel thumb with 75 to travel.
    if (m_maximum > 0)
        top += (track - thumb) * m_position / m_maximum;
    m_thumb = RECT{bar.left, top, bar.right, top + thumb};
    if (m_maximum == 0 || track < 8)
        m_thumb = RECT{bar.left, m_trackTop, bar.left, m_trackTop};  // no thumb
}

void KvUiVScroll::Paint(HDC dc, bool enabled) const
{
    bool active = enabled && m_maximum > 0;
    int button = m_trackTop - m_bar.top;
    ArrowButton(dc, RECT{m_bar.left, m_bar.top, m_bar.right, m_trackTop}, 0, pressed == kUp, active);
    ArrowButton(dc, RECT{m_bar.left, m_trackBottom, m_bar.right, m_trackBottom + button}, 1,
                pressed == kDown, active);
    RECT track{m_bar.left, m_trackTop, m_bar.right, m_trackBottom};
    DitherTrack(dc, track);
    if (active && Height(m_thumb) > 0) {
        // Stays empty unless a page area is held down.
        RECT held{};
        if (pressed == kPageUp)
            held = RECT{track.left, track.top, track.right, m_thumb.top};
        else if (pressed == kPageDown)
            held = RECT{track.left, m_thumb.bottom, track.right, track.bottom};
        FillColour(dc, held, GetSysColor(COLOR_3DDKSHADOW));
        RECT t = m_thumb;
        RaisedEdge(dc, t);
        FillColour(dc, t, GetSysColor(COLOR_3DFACE));
    }
}

KvUiVScroll::Part KvUiVScroll::HitTest(int x, int y) const
{
    if (!Inside(m_bar, x, y))
        return kNone;
    if (y < m_trackTop)
        return kUp;
    if (y >= m_trackBottom)
        return kDown;
    if (m_maximum == 0)
        return kNone;
    if (y < m_thumb.top)
        return kPageUp;
    if (y >= m_thumb.bottom)
        return kPageDown;
    return kThumb;
}

int KvUiVScroll::PositionForThumbTop(int thumbTop) const
{
    int room = (m_trackBottom - m_trackTop) - Height(m_thumb);
    if (room <= 0 || m_maximum == 0)
        return 0;
    int offset = thumbTop - m_trackTop;
    // Adding half of room rounds to nearest: with room 75 and maximum 30, Layout puts position 15
    // at offset 37, which plain division would read as 14.
    int p = (offset * m_maximum + room / 2) / room;
    return p < 0 ? 0 : p > m_maximum ? m_maximum : p;
}

}  // namespace kvui
