/*
 * Checks reference counting, interface queries and the holder classes built on them, using two
 * small interfaces and two objects that implement them. A query is tried against the object's own
 * interface first and then handed to its base class, and a successful answer adds a reference. The
 * objects count their destruction in a shared global, which a test sets to 0 before it relies on
 * it.
 */
#include "KvUtil2/KvUnknown.h"

#include <gtest/gtest.h>

namespace {

KV_DEFINE_GUID(IID_ITestA, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01);
KV_DEFINE_GUID(IID_ITestB, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02);

// Virtual inheritance gives an object that has several interfaces a single IKvUnknown part.
class ITestA : public virtual IKvUnknown {
public:
    virtual int A() = 0;
};
class ITestB : public virtual IKvUnknown {
public:
    virtual int B() = 0;
};

int g_destroyed = 0;

class TestObject : public virtual ITestA, public virtual KvUnknown {
public:
    ~TestObject() override { ++g_destroyed; }
    int A() override { return 1; }
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<ITestA>(this, iid, IID_ITestA, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }
};

class TestDerived : public virtual ITestB, public virtual TestObject {
public:
    int B() override { return 2; }
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<ITestB>(this, iid, IID_ITestB, out))
            return true;
        return TestObject::QueryInterface(iid, out);
    }
};

TEST(KvUnknown, CountStartsAtOneAndLastReleaseDestroys)
{
    g_destroyed = 0;
    auto* o = new TestObject;
    EXPECT_EQ(o->AddRef(), 2);
    EXPECT_EQ(o->Release(), 1);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(o->Release(), 0);
    EXPECT_EQ(g_destroyed, 1);
}

TEST(KvUnknown, QueryInterfaceWalksTheChainAndSharesOneCount)
{
    g_destroyed = 0;
    auto* o = new TestDerived;
    void* p = nullptr;
    // p is overwritten by the next query without a release, so these references stay owed until
    // the loop at the end. Each answer must be cast to the interface asked for, as the void
    // pointer carries no type to adjust from.
    ASSERT_TRUE(o->QueryInterface(IID_ITestA, &p));
    EXPECT_EQ(static_cast<ITestA*>(p)->A(), 1);
    ASSERT_TRUE(o->QueryInterface(IID_ITestB, &p));
    EXPECT_EQ(static_cast<ITestB*>(p)->B(), 2);
    ASSERT_TRUE(o->QueryInterface(IID_IKvReferenceClass2, &p));
    // Three answers, three references: count reached through any interface is the same.
    EXPECT_EQ(static_cast<IKvReferenceClass2*>(p)->AddRef(), 5);

    auto* plain = new TestObject;
    // p starts out non-null so that the failed query can be seen to clear it. The count of 2 after
    // AddRef shows that the failure took no reference.
    p = &plain;
    EXPECT_FALSE(plain->QueryInterface(IID_ITestB, &p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(plain->AddRef(), 2);
    plain->Release();
    plain->Release();
    // Five releases match the first reference, three queries and one AddRef.
    for (int i = 0; i < 5; ++i)
        o->Release();
    EXPECT_EQ(g_destroyed, 2);
}

TEST(KvUnknown, GuidsDifferingInTheLastByteDiffer)
{
    EXPECT_FALSE(KvIsEqualGUID(IID_ITestA, IID_ITestB));
    EXPECT_TRUE(KvIsEqualGUID(IID_ITestA, IID_ITestA));
}

TEST(KvInterfacePtr, AssignmentCopyAndOutArgument)
{
    g_destroyed = 0;
    {
        // The holder takes over the object's first reference without adding one: a holds 1, the
        // copy b makes 2, and the AddRef below returns 3.
        KvInterfacePtr<ITestA> a(new TestObject);
        KvInterfacePtr<ITestA>& same = a;
        a = same;  // self-assignment keeps the object alive
        KvInterfacePtr<ITestA> b(a);
        EXPECT_EQ(a->AddRef(), 3);
        a->Release();
        KvInterfacePtr<IKvUnknown> u;
        KvInterfacePtr<ITestA> c(new TestObject);
        // operator& releases what the holder held before the out-argument is filled.
        void** slot = &c;
        EXPECT_EQ(g_destroyed, 1);
        EXPECT_EQ(*slot, nullptr);
        // c now shares the first object, which is destroyed when the last of the three holders
        // leaves the block.
        EXPECT_TRUE(b->QueryInterface(IID_ITestA, &c));
        EXPECT_TRUE(c.IsValid());
        EXPECT_FALSE(!c);
    }
    EXPECT_EQ(g_destroyed, 2);
}

struct Thrower {
    // Destructors are noexcept by default, so without noexcept(false) this throw would end the
    // program before KvAutoPtr could catch it.
    ~Thrower() noexcept(false) { throw new KvException; }
};

TEST(KvAutoPtr, DestructorSwallowsExceptionsAndArraysUseArrayDelete)
{
    { KvAutoPtr<Thrower> t(new Thrower); }
    KvAutoArrayPtr<int> a(new int[4]);
    a[3] = 7;
    EXPECT_EQ(a.Get()[3], 7);
    a.DeleteObject();
    EXPECT_EQ(a.Get(), nullptr);
}

}  // namespace
