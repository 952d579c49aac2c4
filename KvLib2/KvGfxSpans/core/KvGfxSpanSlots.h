// The form every span table takes: one slot list, written once, from which the family's
// declarations, its definitions, the table, the names and the slot rule all come.
//
// A family header defines its list as a macro over three line kinds, one line per slot in
// slot order:
//
//   #define KV_GFX_BLIT_SPAN_SLOTS(SLOT, ALIAS, NONE)
//       NONE (BlitSpan, ,                   555, X87)
//       SLOT (BlitSpan, SrcAlpha,           555, X87)
//       ALIAS(BlitSpan, OpacityDstAlpha,    555, MMX,  OpacityDstAlpha, 555, X87)
//
//   SLOT(family, variant, format, cpu)   a routine of its own, named family##variant##format##cpu
//                                        (BlitSpanSrcAlpha555X87); the same tokens pick its
//                                        policies, so the name cannot drift from what the slot
//                                        instantiates.
//   ALIAS(family, variant, format, cpu, toVariant, toFormat, toCpu)
//                                        the slot holds the routine of another line of the same
//                                        family under that routine's own name; never a second
//                                        body.
//   NONE(family, variant, format, cpu)   an empty slot (null routine, empty name).
//
// Any token may be empty (ColourSpan, , 555, X87 -> ColourSpan555X87). A family with more axes
// folds them into the family or variant token (TexSpanNearest, SrcAlpha, 565, MMX).
//
// The tokens name policies through fixed spellings:
//   format 555 / 565 / 24 / 32        ->  KvGfxSpanFormat::Pixel555 ...  (KV_GFX_SPAN_FORMAT)
//   cpu X87 / MMX / 3DNow / SSE / Stub ->  KvGfxSpanCpu::CpuX87 ...       (KV_GFX_SPAN_CPU)
//   variant V                          ->  the family's policy ns::PolicyV (KV_GFX_SPAN_POLICY),
//                                          so the empty variant is ns::Policy.
// Digits may lead a token (555, 3DNow): pasted onto the identifier before them they stay one
// identifier.
#pragma once

#define KV_GFX_SPAN_NAME(family, variant, format, cpu) family##variant##format##cpu
#define KV_GFX_SPAN_STRING_(x) #x
#define KV_GFX_SPAN_STRING(x) KV_GFX_SPAN_STRING_(x)
#define KV_GFX_SPAN_NAME_STRING(family, variant, format, cpu) \
    KV_GFX_SPAN_STRING(KV_GFX_SPAN_NAME(family, variant, format, cpu))

#define KV_GFX_SPAN_FORMAT(format) KvGfxSpanFormat::Pixel##format
#define KV_GFX_SPAN_CPU(cpu) KvGfxSpanCpu::Cpu##cpu
#define KV_GFX_SPAN_POLICY(ns, variant) ns::Policy##variant

// The expansions every family shares. A family list over (SLOT, ALIAS, NONE) gives its table
// through the ENTRY trio and its names through the NAME trio; a line kind a use does not want
// expands through KV_GFX_SPAN_SKIP to nothing.
#define KV_GFX_SPAN_SKIP(...)
#define KV_GFX_SPAN_ENTRY_SLOT(family, variant, format, cpu) &KV_GFX_SPAN_NAME(family, variant, format, cpu),
#define KV_GFX_SPAN_ENTRY_ALIAS(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    &KV_GFX_SPAN_NAME(family, toVariant, toFormat, toCpu),
#define KV_GFX_SPAN_ENTRY_NONE(family, variant, format, cpu) nullptr,
#define KV_GFX_SPAN_NAME_SLOT(family, variant, format, cpu) KV_GFX_SPAN_NAME_STRING(family, variant, format, cpu),
#define KV_GFX_SPAN_NAME_ALIAS(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    KV_GFX_SPAN_NAME_STRING(family, toVariant, toFormat, toCpu),
#define KV_GFX_SPAN_NAME_NONE(family, variant, format, cpu) "",

// The table and the names of a list, in slot order:
//   const Routine table[n] = {KV_GFX_SPAN_TABLE(KV_GFX_..._SLOTS)};
#define KV_GFX_SPAN_TABLE(list) list(KV_GFX_SPAN_ENTRY_SLOT, KV_GFX_SPAN_ENTRY_ALIAS, KV_GFX_SPAN_ENTRY_NONE)
#define KV_GFX_SPAN_NAMES(list) list(KV_GFX_SPAN_NAME_SLOT, KV_GFX_SPAN_NAME_ALIAS, KV_GFX_SPAN_NAME_NONE)
// One expansion of each SLOT line (a declaration, a definition), nothing for the other lines.
#define KV_GFX_SPAN_EACH_SLOT(list, each) list(each, KV_GFX_SPAN_SKIP, KV_GFX_SPAN_SKIP)
// How many lines a list has: 0 KV_GFX_SPAN_COUNT(list).
#define KV_GFX_SPAN_ONE(...) +1
#define KV_GFX_SPAN_COUNT(list) list(KV_GFX_SPAN_ONE, KV_GFX_SPAN_ONE, KV_GFX_SPAN_ONE)

// The family's slot rule checked against its list at compile time: a family expands its list
// into the slot its rule gives each line's tokens, and asserts that the slots run 0, 1, 2...
//   static_assert(KvGfxSpanSlotsInOrder({KV_GFX_..._SLOTS(RULE, RULE, RULE)}));
template <int N>
constexpr bool KvGfxSpanSlotsInOrder(const int (&slots)[N])
{
    for (int i = 0; i < N; ++i)
        if (slots[i] != i)
            return false;
    return true;
}
#define KV_GFX_SPAN_IS_MMX(cpu) (KV_GFX_SPAN_CPU(cpu)::variant == KvGfxCpuMMX)
// Both checks of a list: one line per slot, and the rule (a macro over a line's tokens giving
// its slot, followed by a comma) agreeing with every line's place.
#define KV_GFX_SPAN_CHECK(list, count, rule)                                         \
    static_assert(0 KV_GFX_SPAN_COUNT(list) == (count), #list ": one line per slot"); \
    static_assert(KvGfxSpanSlotsInOrder({list(rule, rule, rule)}), #list ": lines in the order of the slot rule")

// The regular products a table builds its lines from: one line in the four formats in column
// order (555, 565, 24, 32), as lines of their own, or as ALIAS lines that read the routine of the
// same format under other variant and processor tokens.
#define KV_GFX_SPAN_FORMATS(LINE, family, variant, cpu)                                   \
    LINE(family, variant, 555, cpu) LINE(family, variant, 565, cpu) LINE(family, variant, 24, cpu) \
    LINE(family, variant, 32, cpu)
#define KV_GFX_SPAN_FORMATS_ALIAS(ALIAS, family, variant, cpu, toVariant, toCpu)        \
    ALIAS(family, variant, 555, cpu, toVariant, 555, toCpu)                             \
    ALIAS(family, variant, 565, cpu, toVariant, 565, toCpu)                             \
    ALIAS(family, variant, 24, cpu, toVariant, 24, toCpu)                               \
    ALIAS(family, variant, 32, cpu, toVariant, 32, toCpu)

// The layout several families share: an x87 half of four formats, then an MMX half in which the
// 16-bit formats have no member of their own. The slot of a routine is then
// KvGfxSpanHalfSlot(mmx, KvGfxFormatIndex).
#define KV_GFX_SPAN_X87_MMX_HALVES(SLOT, ALIAS, family, variant) \
    SLOT (family, variant, 555, X87) \
    SLOT (family, variant, 565, X87) \
    SLOT (family, variant, 24,  X87) \
    SLOT (family, variant, 32,  X87) \
    ALIAS(family, variant, 555, MMX, variant, 555, X87) \
    ALIAS(family, variant, 565, MMX, variant, 565, X87) \
    SLOT (family, variant, 24,  MMX) \
    SLOT (family, variant, 32,  MMX)
constexpr int KvGfxSpanHalfSlot(bool mmx, int format) { return (mmx ? 4 : 0) + format; }
#define KV_GFX_SPAN_HALF_RULE(family, variant, format, cpu, ...) \
    KvGfxSpanHalfSlot(KV_GFX_SPAN_IS_MMX(cpu), KV_GFX_SPAN_FORMAT(format)::index),

// A fourth line kind, for tables whose routines are written later than their layout:
//
//   STUB(family, variant, format, cpu)   a slot of its own routine, named as a SLOT line would
//                                        name it, whose body is not written yet: it walks the
//                                        runs and paints nothing. Writing the routine turns the
//                                        line into SLOT and adds the policy its tokens name;
//                                        nothing else in the table changes.
//
// A list that has such lines is a macro over (SLOT, ALIAS, NONE, STUB).
