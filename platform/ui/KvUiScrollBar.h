// The vertical scroll bar that list boxes draw at their right edge: arrow buttons, the dithered
// track and the thumb, with hit testing and thumb dragging. Internal to platform/ui.
#pragma once

#include "platform/ui/KvUiCtlCommon.h"

namespace kvui {

class KvUiVScroll {
public:
    enum Part { kNone, kUp, kDown, kPageUp, kPageDown, kThumb };

    // The bar occupies bar; positions run 0 .. maximum (the first visible line), page lines
    // show at once.
    void Layout(const RECT& bar, int maximum, int page, int position);
    void Paint(HDC dc, bool enabled) const;
    Part HitTest(int x, int y) const;
    // Thumb dragging: the position the thumb's new place stands for.
    int PositionForThumbTop(int thumbTop) const;
    RECT ThumbRect() const { return m_thumb; }
    const RECT& Bar() const { return m_bar; }

    Part pressed = kNone;  // the part held down, drawn pushed
    int dragOffset = 0;    // thumb dragging: pointer y less thumb top

private:
    RECT m_bar{};
    RECT m_thumb{};
    int m_maximum = 0, m_page = 1, m_position = 0;
    int m_trackTop = 0, m_trackBottom = 0;
};

}  // namespace kvui
