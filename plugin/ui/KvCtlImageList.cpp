/*
 * Renders one image of an image list into a new bitmap through a temporary memory device context,
 * which lets go of the bitmap before returning.
 */
#include "plugin/ui/KvCtlDraw.h"

void KvImageListToBitmap(CImageList* list, int index, CSize size, CBitmap* holder)
{
    CDC screen;
    screen.Attach(::GetDC(nullptr));
    holder->DeleteObject();
    holder->CreateCompatibleBitmap(&screen, size.cx, size.cy);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(holder);
    list->Draw(&memory, index, CPoint(0, 0), ILD_NORMAL);
    memory.SelectObject(old);
    ::ReleaseDC(nullptr, screen.Detach());
}
