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

// A fourth line kind, for tables whose routines are written later than their layout:
//
//   STUB(family, variant, format, cpu)   a slot of its own routine, named as a SLOT line would
//                                        name it, whose body is not written yet: it walks the
//                                        runs and paints nothing. Writing the routine turns the
//                                        line into SLOT and adds the policy its tokens name;
//                                        nothing else in the table changes.
//
// A list that has such lines is a macro over (SLOT, ALIAS, NONE, STUB).
