// The two blit tables, one line per slot. Row 9 of the MMX table keeps the x87 routines: that
// behaviour has no MMX member.
#include "KvGfxLib2/spans/blit/KvGfxBlitSpan.h"

// Builds the lookup tables that turn a processor column and a slot number into a blit routine and
// its name. Each column is one ordered list of forty entries, expanded once with macros that yield
// addresses and once with macros that yield strings, so a routine and its name share the same
// indices. The position of a line is its slot number, four lines to a row in the order 555, 565,
// 24, 32: row 5 in 24 bits is slot 5 * 4 + 2 = 22, BlitSpanOpacity24X87.
#define KV_GFX_BLIT_SPAN_X87_SLOTS(SLOT, NONE) \
    NONE(row 0, 555) \
    NONE(row 0, 565) \
    NONE(row 0, 24) \
    NONE(row 0, 32) \
    SLOT(BlitSpanSrcAlpha555X87) \
    SLOT(BlitSpanSrcAlpha565X87) \
    SLOT(BlitSpanSrcAlpha24X87) \
    SLOT(BlitSpanSrcAlpha32X87) \
    SLOT(BlitSpanSrcDstAlpha555X87) \
    SLOT(BlitSpanSrcDstAlpha565X87) \
    SLOT(BlitSpanSrcDstAlpha24X87) \
    SLOT(BlitSpanSrcDstAlpha32X87) \
    SLOT(BlitSpanSrcDstAlpha555X87) \
    SLOT(BlitSpanSrcDstAlpha565X87) \
    SLOT(BlitSpanSrcDstAlpha24X87) \
    SLOT(BlitSpanSrcDstAlpha32X87) \
    NONE(row 4, 555) \
    NONE(row 4, 565) \
    NONE(row 4, 24) \
    NONE(row 4, 32) \
    SLOT(BlitSpanOpacity555X87) \
    SLOT(BlitSpanOpacity565X87) \
    SLOT(BlitSpanOpacity24X87) \
    SLOT(BlitSpanOpacity32X87) \
    SLOT(BlitSpanOpacitySrcAlpha555X87) \
    SLOT(BlitSpanOpacitySrcAlpha565X87) \
    SLOT(BlitSpanOpacitySrcAlpha24X87) \
    SLOT(BlitSpanOpacitySrcAlpha32X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha555X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha565X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha24X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha32X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha555X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha565X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha24X87) \
    SLOT(BlitSpanOpacitySrcDstAlpha32X87) \
    SLOT(BlitSpanOpacityDstAlpha555X87) \
    SLOT(BlitSpanOpacityDstAlpha565X87) \
    SLOT(BlitSpanOpacityDstAlpha24X87) \
    SLOT(BlitSpanOpacityDstAlpha32X87)

// The empty rows stand at the same places as in the x87 list, so a slot is null in both columns or
// in neither. Rows 2 and 3 repeat the same four routines, as do rows 7 and 8.
#define KV_GFX_BLIT_SPAN_MMX_SLOTS(SLOT, NONE) \
    NONE(row 0, 555) \
    NONE(row 0, 565) \
    NONE(row 0, 24) \
    NONE(row 0, 32) \
    SLOT(BlitSpanSrcAlpha555MMX) \
    SLOT(BlitSpanSrcAlpha565MMX) \
    SLOT(BlitSpanSrcAlpha24MMX) \
    SLOT(BlitSpanSrcAlpha32MMX) \
    SLOT(BlitSpanSrcDstAlpha555MMX) \
    SLOT(BlitSpanSrcDstAlpha565MMX) \
    SLOT(BlitSpanSrcDstAlpha24MMX) \
    SLOT(BlitSpanSrcDstAlpha32MMX) \
    SLOT(BlitSpanSrcDstAlpha555MMX) \
    SLOT(BlitSpanSrcDstAlpha565MMX) \
    SLOT(BlitSpanSrcDstAlpha24MMX) \
    SLOT(BlitSpanSrcDstAlpha32MMX) \
    NONE(row 4, 555) \
    NONE(row 4, 565) \
    NONE(row 4, 24) \
    NONE(row 4, 32) \
    SLOT(BlitSpanOpacity555MMX) \
    SLOT(BlitSpanOpacity565MMX) \
    SLOT(BlitSpanOpacity24MMX) \
    SLOT(BlitSpanOpacity32MMX) \
    SLOT(BlitSpanOpacitySrcAlpha555MMX) \
    SLOT(BlitSpanOpacitySrcAlpha565MMX) \
    SLOT(BlitSpanOpacitySrcAlpha24MMX) \
    SLOT(BlitSpanOpacitySrcAlpha32MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha555MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha565MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha24MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha32MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha555MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha565MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha24MMX) \
    SLOT(BlitSpanOpacitySrcDstAlpha32MMX) \
    SLOT(BlitSpanOpacityDstAlpha555X87) \
    SLOT(BlitSpanOpacityDstAlpha565X87) \
    SLOT(BlitSpanOpacityDstAlpha24X87) \
    SLOT(BlitSpanOpacityDstAlpha32X87)

#define KV_ROUTINE(name) &name,
// The arguments only label the line in the list and are dropped, but the entry must still be
// emitted to keep later slots in place.
#define KV_NO_ROUTINE(row, format) nullptr,
// The extern declaration in the header gives this const array external linkage; without it the
// array would be local to this file. A line lost from a list still compiles, but shifts the later
// slots down and leaves the last one null.
const KvGfxBlitSpanRoutine KvGfxBlitSpanTable[2][KvGfxBlitSpanSlotCount] = {
    {KV_GFX_BLIT_SPAN_X87_SLOTS(KV_ROUTINE, KV_NO_ROUTINE)},
    {KV_GFX_BLIT_SPAN_MMX_SLOTS(KV_ROUTINE, KV_NO_ROUTINE)},
};

// The name is turned into a string as written in the list, so slot 36 of the MMX column reads
// BlitSpanOpacityDstAlpha555X87.
#define KV_NAME(name) #name,
#define KV_NO_NAME(row, format) "",
const char* const KvGfxBlitSpanNames[2][KvGfxBlitSpanSlotCount] = {
    {KV_GFX_BLIT_SPAN_X87_SLOTS(KV_NAME, KV_NO_NAME)},
    {KV_GFX_BLIT_SPAN_MMX_SLOTS(KV_NAME, KV_NO_NAME)},
};
