// Loading a bitmap resource or a BMP file as a DIB section, under the platform's name. Only what
// the pattern loader asks for: IMAGE_BITMAP at its own size, uncompressed pixels with their
// colour table. Anything else (icons, cursors, scaling to another size, compressed files) gives
// null, as an unreadable image does.
#pragma once

#include "platform/gdi/KvGdi.h"

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x0000u
#define LR_LOADFROMFILE 0x0010u
#define LR_DEFAULTSIZE 0x0040u
#define LR_CREATEDIBSECTION 0x2000u

// `name` is a resource name or id of `instance` (RT_BITMAP), or with LR_LOADFROMFILE a file
// path. cx and cy must be 0 or the image's own size. The result is always a DIB section (our
// bitmaps are all sections), freed with DeleteObject.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
