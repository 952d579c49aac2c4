/*
 * Tests a library's class table: how its pairs are counted, which pair creates an object, what a
 * failed request leaves behind and how the entry function shares one instance. Small template
 * objects report the tag of the pair that made them, while g_live and g_failedCreations count
 * living objects and failed creators. The fixture sets both counters to zero before each test, so
 * they can be compared with plain numbers. The last tests turn to the built-in library and its
 * three classes.
 */
#include "KvApp/KvApp.h"
#include "KvApp/KvLibraryEntryPoint.h"
#include "KvApp/KvRandomNumberManager.h"
#include "KvApp/KvStandaloneApp.h"
#include "KvApp/KvUndoList.h"
#include "KvUtil2/KvMiniHeap.h"

#include <gtest/gtest.h>

namespace {

KV_DEFINE_GUID(CLSID_TableTestA, 0xB0000002, 0x0002, 0x0002, 0x80, 0, 0, 0, 0, 0, 0, 0x01);
KV_DEFINE_GUID(CLSID_TableTestB, 0xB0000002, 0x0002, 0x0002, 0x80, 0, 0, 0, 0, 0, 0, 0x02);
KV_DEFINE_GUID(IID_ITableTest, 0xB0000002, 0x0002, 0x0002, 0x80, 0, 0, 0, 0, 0, 0, 0x10);

int g_live = 0;
int g_failedCreations = 0;

class ITableTest : public virtual IKvUnknown {
public:
    virtual int Tag() = 0;
};

template <int T>
class TableObject : public virtual ITableTest, public virtual KvUnknown {
public:
    TableObject() { ++g_live; }
    ~TableObject() override { --g_live; }
    int Tag() override { return T; }
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<ITableTest>(this, iid, IID_ITableTest, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }
};

// Stands for a creator whose allocation failed.
IKvUnknown* FailingCreator(LONG_PTR)
{
    ++g_failedCreations;
    return nullptr;
}

// Class A is listed with a failing creator first and then with tags 1 and 2, so getting tag 1
// shows both that a failure passes on to the next pair and that the table's order decides. Class B
// has nothing but a failing creator.
const KvClassTableEntry kTable[] = {
    {&CLSID_TableTestA, FailingCreator},
    {&CLSID_TableTestA, KvCreateClass<TableObject<1>>},
    {&CLSID_TableTestA, KvCreateClass<TableObject<2>>},
    {&CLSID_TableTestB, FailingCreator},
    {nullptr, nullptr},
};

class KvLibraryEntryPointTest : public ::testing::Test {
protected:
    void SetUp() override { g_live = g_failedCreations = 0; }
};

TEST_F(KvLibraryEntryPointTest, CountsLeadingCompletePairsOrKeepsTheGivenCount)
{
    // There is no null pair at the end; the missing creator in the second pair stops the counting
    // at 1.
    const KvClassTableEntry endsEarly[] = {
        {&CLSID_TableTestA, KvCreateClass<TableObject<1>>},
        {&CLSID_TableTestB, nullptr},
        {&CLSID_TableTestB, KvCreateClass<TableObject<2>>},
    };
    KvInterfacePtr<KvLibraryEntryPoint> counted(new KvLibraryEntryPoint(endsEarly, -1, true));
    EXPECT_EQ(counted->GetClassCount(), 1);
    void* out = &out;
    // Class B has a working creator in the third pair, but that lies beyond the counted one, so
    // the class is unknown here and out is not touched.
    EXPECT_FALSE(counted->CreateInstance(CLSID_TableTestB, IID_ITableTest, &out, 0));
    EXPECT_EQ(out, &out);

    // A given count is kept; the pair without a creator inside it is passed over.
    KvInterfacePtr<KvLibraryEntryPoint> explicitCount(new KvLibraryEntryPoint(endsEarly, 3, true));
    EXPECT_EQ(explicitCount->GetClassCount(), 3);
    KvInterfacePtr<ITableTest> p;
    ASSERT_TRUE(explicitCount->CreateInstance(CLSID_TableTestB, IID_ITableTest, &p, 0));
    EXPECT_EQ(p->Tag(), 2);
}

TEST_F(KvLibraryEntryPointTest, FirstPairThatMakesAnObjectWins)
{
    KvInterfacePtr<KvLibraryEntryPoint> lib(new KvLibraryEntryPoint(kTable, -1, true));
    ASSERT_EQ(lib->GetClassCount(), 4);

    KvInterfacePtr<ITableTest> p;
    ASSERT_TRUE(lib->CreateInstance(CLSID_TableTestA, IID_ITableTest, &p, 0));
    EXPECT_EQ(p->Tag(), 1);
    // The failing creator of the first pair was tried once before the second pair made the object.
    EXPECT_EQ(g_failedCreations, 1);
    EXPECT_EQ(dynamic_cast<TableObject<1>*>(p.Get())->GetRefCount(), 1);

    IKvUnknown* object = nullptr;
    // CreateObject hands over a bare pointer with a reference that the caller must release. Two
    // objects live at this point, the one in p and this one.
    ASSERT_TRUE(lib->CreateObject(CLSID_TableTestA, &object, 0));
    EXPECT_EQ(g_live, 2);
    object->Release();
    EXPECT_EQ(g_live, 1);
}

TEST_F(KvLibraryEntryPointTest, FailuresGiveFalseAndLeaveNoObject)
{
    KvInterfacePtr<KvLibraryEntryPoint> lib(new KvLibraryEntryPoint(kTable, -1, true));
    // Every creator failed: CreateObject leaves the last null; CreateInstance leaves out as it was.
    IKvUnknown* object = reinterpret_cast<IKvUnknown*>(&object);
    EXPECT_FALSE(lib->CreateObject(CLSID_TableTestB, &object, 0));
    EXPECT_EQ(object, nullptr);
    void* out = &out;
    EXPECT_FALSE(lib->CreateInstance(CLSID_TableTestB, IID_ITableTest, &out, 0));
    EXPECT_EQ(out, &out);
    // One failure for each of the two calls, as class B has a single pair.
    EXPECT_EQ(g_failedCreations, 2);

    // The class exists but refuses the interface: the object dies at once.
    EXPECT_FALSE(lib->CreateInstance(CLSID_TableTestA, IID_IKvLibraryEntryPoint, &out, 0));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_live, 0);
}

TEST_F(KvLibraryEntryPointTest, AnswersItsOwnInterfaceAndTheRoots)
{
    KvInterfacePtr<KvLibraryEntryPoint> lib(new KvLibraryEntryPoint(kTable, -1, true));
    for (const GUID* iid : {&IID_IKvLibraryEntryPoint, &IID_IKvUnknown, &IID_IKvReferenceClass2}) {
        void* out = nullptr;
        ASSERT_TRUE(lib->QueryInterface(*iid, &out));
        // The library's own reference plus the one a successful QueryInterface adds; the Release
        // below brings the count back to 1 for the next round.
        EXPECT_EQ(lib->GetRefCount(), 2);
        lib->Release();
    }
    void* out = &out;
    EXPECT_FALSE(lib->QueryInterface(IID_ITableTest, &out));
    EXPECT_EQ(out, nullptr);
    // A refused interface adds no reference.
    EXPECT_EQ(lib->GetRefCount(), 1);
}

TEST_F(KvLibraryEntryPointTest, EntryFunctionBuildsOnceAndAddsAReferenceLater)
{
    // The entry function keeps its instance in the caller's pointer, so the pointer must outlive
    // the calls and start as null.
    static KvLibraryEntryPoint* instance = nullptr;
    IKvLibraryEntryPoint* first = KvGetLibraryEntryPoint(instance, kTable, -1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(instance->GetRefCount(), 1);  // the static pointer's
    IKvLibraryEntryPoint* second = KvGetLibraryEntryPoint(instance, kTable, -1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(instance->GetRefCount(), 2);
    // Gives back only the reference added by the second call; the first call added none beyond the
    // one the static pointer holds.
    second->Release();

    // The built-in library's first call happens in a registry's constructor.
    KvStandaloneApp app;
    IKvLibraryEntryPoint* util = GetUtilLibraryEntryPoint();
    LONG before = dynamic_cast<KvLibraryEntryPoint*>(util)->GetRefCount();
    EXPECT_EQ(GetUtilLibraryEntryPoint(), util);
    EXPECT_EQ(dynamic_cast<KvLibraryEntryPoint*>(util)->GetRefCount(), before + 1);
    // Two releases for the two calls above, each of which added a reference because the registry's
    // constructor had already built the instance.
    util->Release();
    util->Release();
}

TEST_F(KvLibraryEntryPointTest, BuiltInLibraryMakesItsClasses)
{
    KvStandaloneApp app;
    auto* util = dynamic_cast<KvLibraryEntryPoint*>(GetUtilLibraryEntryPoint());
    ASSERT_EQ(util->GetClassCount(), 3);
    const GUID* order[] = {&CLSID_KvMiniHeapManager, &CLSID_KvRandomNumberManager, &CLSID_KvUndoList};
    for (int i = 0; i < 3; ++i) {
        // The table stores pointers to class ids, so the ids are compared by value; the order of
        // the pairs is part of the check.
        EXPECT_TRUE(KvIsEqualGUID(util->GetClassTable()[i].clsid, order[i])) << i;
        KvInterfacePtr<IKvUnknown> object;
        ASSERT_TRUE(util->CreateInstance(*order[i], IID_IKvUnknown, &object, 0)) << i;
        EXPECT_EQ(dynamic_cast<KvReferenceClass2*>(object.Get())->GetRefCount(), 1) << i;
        void* out = &out;
        // A built-in class refuses the test interface, which gives null and not an untouched out,
        // since the class itself is known.
        EXPECT_FALSE(util->CreateInstance(*order[i], IID_ITableTest, &out, 0)) << i;
        EXPECT_EQ(out, nullptr);
    }
    KvInterfacePtr<IKvUnknown> heaps;
    ASSERT_TRUE(app.GetSingleton(CLSID_KvMiniHeapManager, IID_IKvUnknown, &heaps, 0, false));
    EXPECT_NE(KvMiniHeapManager::FromUnknown(heaps), nullptr);
    // Returns the reference that GetUtilLibraryEntryPoint added at the start of the test.
    util->Release();
}

}  // namespace
