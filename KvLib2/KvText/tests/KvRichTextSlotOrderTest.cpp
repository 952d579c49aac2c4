// The line and paragraph interfaces are reached by class ID, so the order of their operations in
// the interface table is part of what they promise: each operation must sit at its slot.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "KvText/KvRichTextInterfaces.h"

namespace {

struct SlotEntry {
    const char* name;
    std::ptrdiff_t offset;  // bytes into the interface's table
};

// A pointer to a virtual member holds one plus the operation's offset in the table (the
// Itanium C++ ABI, which GCC and Clang follow here).
template <class F>
SlotEntry Slot(const char* name, F member)
{
    struct {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adjustment;
    } rep;
    static_assert(sizeof(member) == sizeof(rep));
    std::memcpy(&rep, &member, sizeof rep);
    EXPECT_EQ(rep.ptr & 1, 1) << name << " is not virtual";
    return {name, rep.ptr - 1};
}

#define KV_SLOT(iface, op) Slot(#op, &iface::op)

// Each operation one pointer further on than the one before it, from the first.
void ExpectInOrder(const std::vector<SlotEntry>& slots)
{
    ASSERT_FALSE(slots.empty());
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i].offset - slots[0].offset, (std::ptrdiff_t)(i * sizeof(void*)))
            << slots[i].name << " is not at slot " << i;
}

}  // namespace

TEST(KvRichTextSlots, LineOperationsInTableOrder)
{
#define L(op) KV_SLOT(IKvLineItem2, op)
    const std::vector<SlotEntry> slots = {
        L(SetMetrics),     L(GetAscent),        L(GetDescent),      L(GetSpacedMetrics),  L(GetWidth),
        L(GetAlignOffset), L(GetLeft),          L(SetFlag),         L(Draw),              L(Render),
        L(DrawSelection),  L(FillLine),         L(SetParagraph),    L(GetParagraph),      L(GetNext),
        L(GetPrevious),    L(GetNextLine),      L(GetPreviousLine), L(GetFirstItem),      L(SetFirstItem),
        L(InsertBefore),   L(InsertAfter),      L(Remove),          L(HitTest),           L(InvalidateArea),
        L(IncludeMetrics), L(MoveToParagraph),  L(InvalidateItems), L(UpdateMetrics),     L(GetBounds),
        L(InvalidateRange), L(Align),           L(MeasureWidth),    L(SetContentWidth),   L(GetContentWidth),
        L(GetFullWidth),   L(GetUnderlineOffset), L(GetUnderlineThickness), L(GetRequiredWidth), L(AddLength),
        L(GetLength),
    };
#undef L
    EXPECT_EQ(slots.size(), 41u);
    ExpectInOrder(slots);
}

TEST(KvRichTextSlots, ParagraphOperationsInTableOrder)
{
#define P(op) KV_SLOT(IKvTextParagraphItem, op)
    const std::vector<SlotEntry> slots = {
        P(GetDocument),          P(SetDocument),       P(GetLeftMargin),      P(GetRightMargin),
        P(SetMargins),           P(SetFirstLineIndent), P(SetHangingIndent),  P(ClearIndent),
        P(GetFirstLineIndent),   P(GetOtherLinesIndent), P(SetSpaceBefore),   P(SetSpaceAfter),
        P(GetSpaceBefore),       P(GetSpaceAfter),     P(SetLineSpacing),     P(Draw),
        P(Render),               P(DrawSelection),     P(DrawRangeUnderlines), P(GetNext),
        P(GetPrevious),          P(InsertBefore),      P(InsertAfter),        P(Remove),
        P(GetFirstLine),         P(SetFirstLine),      P(HitTest),            P(InvalidateArea),
        P(GetLineCount),         P(GetLength),         P(HasBullet),          P(SetBullet),
        P(GetBullet),            P(InvalidateItems),   P(GetAvailableWidth),  P(GetDirtyBounds),
        P(InvalidateRange),      P(SetAlignment),      P(GetAlignment),       P(AlignLines),
        P(AddRange),             P(AdjustRanges),      P(GetFirstRangePosition), P(GetNextRange),
        P(GetRangeCount),        P(GetRange),          P(RemoveAllRanges),    P(RemoveRangeAt),
        P(SetRangeFlag),         P(GetRangeFlag),      P(GetHeight),          P(AddToHeight),
        P(GetNextTabPosition),   P(SetTabInterval),    P(AddTab),             P(RemoveAllTabs),
    };
#undef P
    EXPECT_EQ(slots.size(), 56u);
    ExpectInOrder(slots);
}
