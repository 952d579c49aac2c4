// Variable runs of both kinds: their identifier, copies that keep it, the refusal to take other
// runs in, and the document's factory and search.
#include <gtest/gtest.h>

#include "KvRichTextFixture.h"
#include "KvText/KvVariableItem.h"

namespace {

// Answers a borrowed pointer: the reference taken by QueryInterface is given back at once, so the
// caller must keep the item alive. Null for a null item and for a run that is not variable.
IKvVariableItem* AsVariable(IKvTextItem2* item)
{
    IKvVariableItem* variable = nullptr;
    if (!item || !item->QueryInterface(IID_IKvVariableItem, reinterpret_cast<void**>(&variable)))
        return nullptr;
    variable->Release();
    return variable;
}

struct VariableFixture : KvDocumentFixture {
    template <class Kind>
    KvInterfacePtr<Kind> Variable(LONG id, const char16_t* text)
    {
        // The smart pointer takes over the reference the new object starts with and adds none.
        KvInterfacePtr<Kind> item(new Kind);
        item->SetFont(font);
        item->SetSize(12.0f);
        item->SetVariable(id);
        // A null text leaves the run without any SetText call.
        if (text)
            item->SetText(text);
        return item;
    }
};

TEST(KvVariableItem, BothKindsKeepTheirIdentifierAndAnswerTheirInterfaces)
{
    VariableFixture f;
    auto plain = f.Variable<KvVariableItem>(0, u"x");
    auto gdi = f.Variable<KvGDIVariableItem>(0, u"x");
    // Both pointers are cast to the shared interface so that the list has one element type.
    for (IKvTextItem2* item : {static_cast<IKvTextItem2*>(plain.Get()), static_cast<IKvTextItem2*>(gdi.Get())}) {
        IKvVariableItem* variable = AsVariable(item);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->GetVariable(), 0);
        // Measured before the identifier changes, so that IsMeasured below can show that
        // SetVariable keeps the measurement.
        item->Measure();
        variable->SetVariable(-1);
        EXPECT_EQ(variable->GetVariable(), -1);
        EXPECT_TRUE(dynamic_cast<KvTextItem2*>(item)->IsMeasured());  // nothing to redraw
        KvInterfacePtr<IKvTextItem2> run;
        EXPECT_TRUE(variable->QueryInterface(IID_IKvTextItem2, &run));
        EXPECT_EQ(run.Get(), item);
    }
    // The GDI kind derives from the GDI text run and not from KvVariableItem, so a cast to
    // KvVariableItem does not recognise both kinds; the interface does.
    EXPECT_EQ(dynamic_cast<KvVariableItem*>(static_cast<IKvTextItem2*>(gdi.Get())), nullptr);
    EXPECT_NE(dynamic_cast<KvGDITextItem*>(static_cast<IKvTextItem2*>(gdi.Get())), nullptr);
    EXPECT_EQ(AsVariable(f.Run(u"x")), nullptr);
}

TEST(KvVariableItem, NoPairingMergesAndNeitherSideChanges)
{
    VariableFixture f;
    auto a = f.Variable<KvVariableItem>(5, u"ab");
    auto b = f.Variable<KvVariableItem>(5, u"cd");
    auto c = f.Variable<KvVariableItem>(6, u"cd");
    auto g1 = f.Variable<KvGDIVariableItem>(5, u"ab");
    auto g2 = f.Variable<KvGDIVariableItem>(5, u"cd");
    auto plain = f.Run(u"ef");
    // Covers equal and different identifiers, the two kinds mixed, an ordinary run on either side,
    // and null. The runs are shared between pairs, so one wrong merge would also disturb the pairs
    // after it.
    const std::pair<IKvTextItem2*, IKvTextItem2*> pairs[] = {
        {a, b}, {a, c}, {a, g1}, {g1, g2}, {g1, a}, {a, plain}, {plain, a}, {plain, g1}, {a, nullptr},
    };
    for (const auto& [into, other] : pairs) {
        // A copy, so that the comparison does not read the same buffer twice.
        const std::u16string before = into->GetText();
        EXPECT_FALSE(into->Merge(other));
        EXPECT_EQ(std::u16string(into->GetText()), before);
        if (other) {
            // Each run above has a text of two characters, so one length fits every pair.
            EXPECT_EQ(other->GetLength(), 2);
        }
    }
}

TEST(KvVariableItem, ClonesAndFactoryCopiesKeepClassAndIdentifier)
{
    VariableFixture f;
    auto gdi = f.Variable<KvGDIVariableItem>(7, u"seven");
    KvInterfacePtr<IKvTextItem2> clone(gdi->Clone(true));
    ASSERT_NE(dynamic_cast<KvGDIVariableItem*>(clone.Get()), nullptr);
    EXPECT_EQ(AsVariable(clone)->GetVariable(), 7);
    EXPECT_EQ(std::u16string(clone->GetText()), u"seven");
    // The source is a temporary that drops its reference at the end of this statement, so the
    // clone has to stand on its own. Clone(false) keeps class and identifier but no text.
    KvInterfacePtr<IKvTextItem2> bare(f.Variable<KvVariableItem>(4, u"four")->Clone(false));
    ASSERT_NE(dynamic_cast<KvVariableItem*>(bare.Get()), nullptr);
    EXPECT_EQ(AsVariable(bare)->GetVariable(), 4);
    EXPECT_EQ(bare->GetLength(), 0);

    // The source is always the GDI run with identifier 7. The third case asks for a plain copy of
    // it, which shows that the class follows the gdi flag and not the source.
    struct Case {
        bool withSource, copyText, gdi;
    } cases[] = {{false, false, false}, {false, false, true}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        KvInterfacePtr<IKvVariableItem> made(f.doc->CreateVariableItem(c.withSource ? AsVariable(gdi) : nullptr,
                                                                       c.copyText, c.gdi));
        ASSERT_TRUE(made);
        IKvTextItem2* run = made.Get();
        EXPECT_EQ(dynamic_cast<KvGDIVariableItem*>(run) != nullptr, c.gdi);
        EXPECT_EQ(dynamic_cast<KvVariableItem*>(run) != nullptr, !c.gdi);
        EXPECT_EQ(made->GetVariable(), c.withSource ? 7 : 0);
        // Text comes over only with both a source and copyText: "seven" gives 5, the other cases
        // 0.
        EXPECT_EQ(made->GetLength(), c.withSource && c.copyText ? 5 : 0);
        // The factory hands over exactly one reference, which `made` now owns.
        EXPECT_EQ(dynamic_cast<KvReferenceClass2*>(run)->GetRefCount(), 1);
    }
}

TEST(KvVariableItem, TheDocumentFindsTheFirstInParagraphLineAndItemOrder)
{
    VariableFixture f;
    KvTextParagraphItem* first = f.Paragraph();
    KvLineItem2* line = f.Line(first, u"text ");
    auto nine = f.Variable<KvVariableItem>(9, u"a");
    line->GetFirstItem()->InsertAfter(nine);
    KvLineItem2* second = f.Line(first, u"more ");
    auto twoA = f.Variable<KvGDIVariableItem>(2, u"b");
    second->GetFirstItem()->InsertAfter(twoA);
    // This line is in a second paragraph, so twoB shares identifier 2 with twoA but comes after it
    // in document order.
    KvLineItem2* later = f.Line(f.Paragraph(), u"last ");
    auto twoB = f.Variable<KvVariableItem>(2, u"c");
    later->GetFirstItem()->InsertAfter(twoB);
    // A bullet is outside the lines and never found.
    auto bullet = f.Variable<KvVariableItem>(11, u"*");
    first->SetBullet(bullet);

    EXPECT_EQ(f.doc->FindVariableItem(9), AsVariable(nine));
    EXPECT_EQ(f.doc->FindVariableItem(2), AsVariable(twoA));
    // The count is compared around a search whose result is dropped: FindVariableItem answers a
    // borrowed pointer, unlike CreateVariableItem, so callers must not release it.
    const LONG before = twoA->GetRefCount();
    f.doc->FindVariableItem(2);
    EXPECT_EQ(twoA->GetRefCount(), before);
    EXPECT_EQ(f.doc->FindVariableItem(11), nullptr);
    // No run here has identifier 0, and 0 does not act as a wildcard.
    EXPECT_EQ(f.doc->FindVariableItem(0), nullptr);
    // With twoA out of its line, the same search goes on to the second paragraph. The local
    // pointer still holds a reference to the removed run.
    twoA->Remove();
    EXPECT_EQ(f.doc->FindVariableItem(2), AsVariable(twoB));
}

}  // namespace
