/*
 * Copies ten system colours into one shared table on the first Get; a later change of the system
 * colours stays unseen there until the table is filled again, as Refresh does.
 */
#include "plugin/ui/KvSysColourTable.h"

#include "platform/gdi/KvGdiUser.h"

namespace {

// Order must follow Index: entry 8, COLOR_HIGHLIGHT, is read as Selection.
const int kSystemIndex[KvSysColourTable::Count] = {
    COLOR_3DFACE,   COLOR_3DHILIGHT, COLOR_3DLIGHT,       COLOR_3DSHADOW, COLOR_3DDKSHADOW,
    COLOR_WINDOWTEXT, COLOR_GRAYTEXT, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, COLOR_WINDOW,
};

KvSysColourTable g_shared;
bool g_filled = false;

}  // namespace

void KvSysColourTable::Fill()
{
    for (int i = 0; i < Count; ++i)
        colours[i] = GetSysColor(kSystemIndex[i]);
}

KvSysColourTable* KvSysColourTable::Get()
{
    if (!g_filled) {
        g_shared.Fill();
        g_filled = true;
    }
    return &g_shared;
}

void KvSysColourTable::Refresh()
{
    g_shared.Fill();
    g_filled = true;
}
