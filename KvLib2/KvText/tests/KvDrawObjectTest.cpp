// Draw-object managers: duplicates, selection, last-found lookups, removal and walking order.
#include <gtest/gtest.h>

#include "KvText/KvDrawObject.h"

namespace {

// A draw object whose settings are one number; Apply counts its calls.
class Probe : public KvDrawObject {
public:
    // The id is set here, so the manager receives objects that already have one.
    Probe(SHORT id, int setting) : m_setting(setting) { SetId(id); }
    void Apply() override { ++applied; }
    // Ids are left out of the comparison, so two probes with different ids can count as
    // duplicates.
    bool IsEqual(IKvUnknown* other) override
    {
        auto* o = other ? dynamic_cast<Probe*>(other) : nullptr;
        return o && o->m_setting == m_setting;
    }
    int applied = 0;

private:
    int m_setting;
};

// QueryInterface takes a reference for the result and Release drops the one from construction. The
// pointer given through out is not counted and lasts only as long as some holder of the object
// does.
KvInterfacePtr<IKvUnknown> Make(SHORT id, int setting, Probe** out = nullptr)
{
    Probe* p = new Probe(id, setting);
    if (out)
        *out = p;
    KvInterfacePtr<IKvUnknown> u;
    p->QueryInterface(IID_IKvUnknown, &u);
    p->Release();
    return u;
}

// Ends with Release rather than delete, since the manager is reference counted.
struct Man {
    Man() : man(new KvDrawObjectMan) {}
    ~Man() { man->Release(); }
    KvDrawObjectMan* man;
};

SHORT IdOf(IKvUnknown* u)
{
    // Takes over the reference that the lookup returned and releases it on leaving; a null lookup
    // gives -1.
    KvInterfacePtr<IKvUnknown> hold(u);
    return u ? KvAsDrawObject(u)->GetId() : -1;
}

}  // namespace

TEST(KvDrawObjectMan, EqualObjectsAreKeptOnceAndSelectionAppliesThem)
{
    Man m;
    Probe* first = nullptr;
    auto a = Make(1, 10, &first), twin = Make(2, 10);
    EXPECT_EQ(m.man->Add(a), -1);
    EXPECT_EQ(m.man->Add(twin), 1);  // the equal one's id; nothing added
    EXPECT_EQ(m.man->GetCount(), 1);
    // Selecting by an equal object picks the stored one, so the first probe is applied and the
    // twin is not.
    m.man->SelectObject(twin);
    EXPECT_EQ(m.man->GetSelectedId(), 1);
    EXPECT_EQ(first->applied, 1);
    const SHORT again = -1, missing = 9;
    // An id of -1 applies the current selection again and keeps it.
    m.man->Select(again);
    EXPECT_EQ(first->applied, 2);
    EXPECT_EQ(m.man->GetSelectedId(), 1);
    // An id that no object has clears the selection.
    m.man->Select(missing);
    EXPECT_EQ(m.man->GetSelectedId(), -1);
    EXPECT_EQ(m.man->GetSelected(), nullptr);
    EXPECT_EQ(m.man->Find(nullptr), -1);
}

TEST(KvDrawObjectMan, LookupsRemovalAndWalkingOrder)
{
    Man m;
    auto one = Make(1, 1), two = Make(2, 2), three = Make(3, 3);
    m.man->Add(one);
    m.man->Add(two);
    m.man->Add(three);
    KvPosition pos;
    // The walk goes from the newest object to the oldest. The position turns null after the last
    // one, and a further step returns null.
    EXPECT_EQ(IdOf(m.man->GetFirst(pos)), 3);
    EXPECT_EQ(IdOf(m.man->GetNext(pos)), 2);
    EXPECT_EQ(IdOf(m.man->GetNext(pos)), 1);
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(m.man->GetNext(pos), nullptr);
    // Find remembers the match; GetById finds it without changing what was found last.
    EXPECT_EQ(m.man->Find(Make(7, 1)), 1);
    EXPECT_EQ(IdOf(m.man->GetById(1)), 1);
    EXPECT_EQ(IdOf(m.man->GetById(2)), 2);
    EXPECT_EQ(m.man->Find(Make(8, 1)), 1);
    const SHORT negative = -3;
    EXPECT_EQ(m.man->GetById(negative), nullptr);
    // Removing the selected object clears the selection.
    const SHORT sel = 2;
    m.man->Select(sel);
    EXPECT_TRUE(m.man->RemoveById(sel));
    EXPECT_EQ(m.man->GetSelectedId(), -1);
    // A second removal finds nothing and reports false.
    EXPECT_FALSE(m.man->RemoveById(sel));
    EXPECT_EQ(m.man->GetCount(), 2);
    m.man->RemoveAll();
    EXPECT_EQ(m.man->GetCount(), 0);
    EXPECT_EQ(m.man->Find(Make(9, 1)), -1);  // last-found went too
}
