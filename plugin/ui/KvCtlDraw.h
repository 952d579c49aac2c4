// The control library's drawing routines: 3D frames in the system colours, text in the normal,
// disabled, halftone and list-item looks, text cut with an ellipsis, small arrows, and the pixel
// transforms that derive a disabled (embossed) and a system-coloured bitmap from a picture drawn
// in the standard greys. Colours come from a KvSysColourTable, read by index.
#pragma once

#include "plugin/ui/KvAfx.h"
#include "plugin/ui/KvSysColourTable.h"

class CImageList;

// Frame kinds of KvDrawFrame3D.
enum {
    KVFRAME_SUNKEN = 1,
    KVFRAME_RAISED = 2,
    KVFRAME_BUTTON = 3,
    KVFRAME_FLAT = 4,
};

// Arrow directions of KvDrawArrow (any other value points left).
enum {
    KVARROW_LEFT = 0,
    KVARROW_RIGHT = 1,
    KVARROW_UP = 2,
    KVARROW_DOWN = 3,
};

// Draws the frame's rings on rect, which shrinks by one pixel per ring. Rectangles under 4 pixels
// wide or high, and unknown kinds, are left alone.
void KvDrawFrame3D(CDC* dc, int kind, CRect& rect, const KvSysColourTable* colours);
// Fills the four bands between outer and inner.
void KvFillFrame(CDC* dc, const CRect& outer, const CRect& inner, COLORREF colour);
// The frame of a window with WS_BORDER or WS_EX_CLIENTEDGE, drawn into its window device context.
void KvDrawWindowFrame(CWnd* window, const KvSysColourTable* colours);

void KvDrawText(CDC* dc, const char* text, const CRect& rect, UINT format, const KvSysColourTable* colours);
void KvDrawTextDisabled(CDC* dc, const char* text, const CRect& rect, UINT format,
                        const KvSysColourTable* colours);
void KvDrawTextHalftone(CDC* dc, const char* text, const CRect& rect, UINT format,
                        const KvSysColourTable* colours);
void KvGetListItemColours(const KvSysColourTable* colours, bool selected, bool disabled, bool focused,
                          COLORREF& text, COLORREF& background);
void KvDrawListItemText(CDC* dc, const char* text, const CRect& rect, bool selected, bool disabled, bool focused,
                        const KvSysColourTable* colours);
// Cuts text to the longest head that fits in maxWidth with "..." after it (unchanged when the
// whole text fits), measured in the device context's current font.
void KvEllipsisText(CString& text, CDC* dc, int maxWidth);

// The HS_FDIAGONAL hatch: lines from the top left to the bottom right every 8 pixels, aligned
// to the device context's origin, in the colour; the pixels between are left alone.
void KvFillHatch(CDC* dc, const CRect& rect, COLORREF colour);

// A solid arrow of size one-pixel lines whose tip lies size / 2 from point in its direction.
void KvDrawArrow(CDC* dc, int direction, CPoint point, int size, COLORREF colour);
void KvDrawArrow3D(CDC* dc, int direction, CPoint point, int size, bool enabled, const KvSysColourTable* colours);

// destination = a copy of source, in source's size and format.
void KvCopyBitmap(CBitmap* source, CBitmap* destination);
// The embossed look of a grey picture: its dark shapes in 3D shadow with a highlight one pixel
// below and right, on the face colour. destination must be one pixel wider and taller than
// source.
void KvMakeDisabledBitmap(CBitmap* source, CBitmap* destination, const KvSysColourTable* colours);
// The standard greys of a picture (white, 0xC0C0C0, 0x808080, each within 7) replaced by the
// current 3D highlight, face and shadow; other pixels copied. Null colours: the shared table.
void KvMapSysColoursBitmap(CBitmap* source, CBitmap* destination, const KvSysColourTable* colours);
// Replaces holder's bitmap by a screen-compatible one of size with image index drawn at (0, 0).
void KvImageListToBitmap(CImageList* list, int index, CSize size, CBitmap* holder);
