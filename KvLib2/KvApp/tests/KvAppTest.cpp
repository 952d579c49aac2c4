/*
 * Tests the class registry: which library creates an object, how shared objects are kept for a
 * thread or a lane, what shutdown and detaching release, how modules are loaded and how threads
 * map to their registry. The test creators put a library number and the caller's argument into
 * each object, so a test can tell from the object who made it and for which call. Destructors of
 * objects and libraries write to g_events, which the fixture empties before each test, so the
 * order of release can be compared as a list of strings.
 */
#include "KvApp/KvApp.h"
#include "KvApp/KvAppThreadMap.h"
#include "KvApp/KvStandaloneApp.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

KV_DEFINE_GUID(CLSID_RegistryTestObject, 0xA0000001, 0x0001, 0x0001, 0x80, 0, 0, 0, 0, 0, 0, 0x01);
KV_DEFINE_GUID(CLSID_RegistryTestOther, 0xA0000001, 0x0001, 0x0001, 0x80, 0, 0, 0, 0, 0, 0, 0x02);
// No test table lists this class, so asking for it drives the unknown-class cases.
KV_DEFINE_GUID(CLSID_RegistryTestUnknown, 0xA0000001, 0x0001, 0x0001, 0x80, 0, 0, 0, 0, 0, 0, 0x03);
KV_DEFINE_GUID(IID_IRegistryTest, 0xA0000001, 0x0001, 0x0001, 0x80, 0, 0, 0, 0, 0, 0, 0x10);
// RegistryTestObject does not answer this interface, so a known class asked for it is created and
// then refuses.
KV_DEFINE_GUID(IID_IRegistryTestMissing, 0xA0000001, 0x0001, 0x0001, 0x80, 0, 0, 0, 0, 0, 0, 0x11);
KV_DEFINE_GUID(CLSID_KvTestModuleObject, 0x6C1E2A40, 0x0D55, 0x4B8E, 0x9A, 0x61, 0x3F, 0x2B, 0x7C, 0x9D, 0x0E, 0x11);

std::vector<std::string> g_events;

class IRegistryTest : public virtual IKvUnknown {
public:
    virtual LONG_PTR GetArgument() = 0;
    virtual int GetLibrary() = 0;
};

// Records its destruction, so tests see what was released and in which order.
class RegistryTestObject : public virtual IRegistryTest, public virtual KvUnknown {
public:
    RegistryTestObject(int library, LONG_PTR arg) : m_library(library), m_arg(arg) {}
    ~RegistryTestObject() override { g_events.push_back("object " + std::to_string(m_arg)); }
    LONG_PTR GetArgument() override { return m_arg; }
    int GetLibrary() override { return m_library; }
    bool QueryInterface(const GUID& iid, void** out) override
    {
        if (KvAnswerInterface<IRegistryTest>(this, iid, IID_IRegistryTest, out))
            return true;
        return KvUnknown::QueryInterface(iid, out);
    }

private:
    int m_library;
    LONG_PTR m_arg;
};

// The library number is a template argument because a table entry holds a plain function pointer;
// each number gives a function of its own, and the object reports which one made it.
template <int Library>
IKvUnknown* CreateTestObject(LONG_PTR arg)
{
    return static_cast<IKvUnknown*>(new RegistryTestObject(Library, arg));
}

const KvClassTableEntry kLibraryOne[] = {
    {&CLSID_RegistryTestObject, CreateTestObject<1>},
    {&CLSID_RegistryTestOther, CreateTestObject<1>},
    {nullptr, nullptr},
};
// Shares only the first class with kLibraryOne, so a test can see both which library wins for a
// common class and the fallback to the other library.
const KvClassTableEntry kLibraryTwo[] = {
    {&CLSID_RegistryTestObject, CreateTestObject<2>},
    {nullptr, nullptr},
};

class TestLibrary : public KvLibraryEntryPoint {
public:
    // The count -1 lets the base class count the table's pairs itself, up to the null pair at its
    // end.
    TestLibrary(const char* name, const KvClassTableEntry* table) : KvLibraryEntryPoint(table, -1), m_name(name) {}
    ~TestLibrary() override { g_events.push_back(std::string("library ") + m_name); }

private:
    std::string m_name;
};

// Registers a test library and leaves the registry the only owner of it.
void AddTestLibrary(KvApp& app, const char* name, const KvClassTableEntry* table)
{
    auto* library = new TestLibrary(name, table);
    app.AddLibrary(library);
    library->Release();
}

// Returns the argument the shared object was created with, which differs from arg when the object
// already existed, or -1 when there is none. The local pointer gives its reference back on return,
// so only the registry goes on holding the object.
int ArgumentOf(KvApp& app, const GUID& clsid, LONG_PTR arg, bool perThread)
{
    KvInterfacePtr<IRegistryTest> p;
    if (!app.GetSingleton(clsid, IID_IRegistryTest, &p, arg, perThread))
        return -1;
    return (int)p->GetArgument();
}

class KvAppTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
};

TEST_F(KvAppTest, CreatesThroughTheNewestLibraryFirstAndPassesTheArgument)
{
    KvStandaloneApp app;
    EXPECT_EQ(app.GetLibraryCount(), 1);  // the built-in library
    AddTestLibrary(app, "one", kLibraryOne);
    AddTestLibrary(app, "two", kLibraryTwo);

    KvInterfacePtr<IRegistryTest> p;
    ASSERT_TRUE(app.CreateInstance(CLSID_RegistryTestObject, IID_IRegistryTest, &p, 42));
    EXPECT_EQ(p->GetLibrary(), 2);
    EXPECT_EQ(p->GetArgument(), 42);
    // The interface does not show the reference count, hence the cast to the concrete class; 1
    // means that p is the only owner and the registry kept nothing.
    EXPECT_EQ(dynamic_cast<RegistryTestObject*>(p.Get())->GetRefCount(), 1);

    // Library two is newer but does not list this class, so the search goes on to library one.
    ASSERT_TRUE(app.CreateInstance(CLSID_RegistryTestOther, IID_IRegistryTest, &p, 0));
    EXPECT_EQ(p->GetLibrary(), 1);

    // Unknown class: false, out untouched. Known class, refused interface: false and null;
    // each library that knows the class is asked in turn and its object destroyed at once.
    void* out = &out;
    // The pointer starts as its own address, a non-null mark, so a result left alone can be told
    // from one set to null.
    EXPECT_FALSE(app.CreateInstance(CLSID_RegistryTestUnknown, IID_IRegistryTest, &out, 0));
    EXPECT_EQ(out, &out);
    g_events.clear();
    EXPECT_FALSE(app.CreateInstance(CLSID_RegistryTestObject, IID_IRegistryTestMissing, &out, 7));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{"object 7", "object 7"}));
}

TEST_F(KvAppTest, ShutdownReleasesSharedObjectsThenLibrariesNewestFirst)
{
    {
        // Passing true attaches the constructing thread to the registry, which is why KvGetApp
        // must be null again after the block.
        KvStandaloneApp app(true);
        AddTestLibrary(app, "one", kLibraryOne);
        AddTestLibrary(app, "two", kLibraryTwo);
        EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestObject, 1, true), 1);
        EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestOther, 2, true), 2);
        EXPECT_EQ(app.GetSingletonCount(), 2);
        EXPECT_TRUE(g_events.empty());

        app.Shutdown();
        // Both groups go in reverse order: the object made with argument 2 before the one made
        // with 1, then library two before library one.
        EXPECT_EQ(g_events, (std::vector<std::string>{"object 2", "object 1", "library two", "library one"}));
        EXPECT_EQ(app.GetLibraryCount(), 0);
        EXPECT_EQ(app.GetSingletonCount(), 0);
        void* out = nullptr;
        // No library is left to create anything, so both ways of asking fail although the registry
        // object itself still exists.
        EXPECT_FALSE(app.CreateInstance(CLSID_RegistryTestObject, IID_IKvUnknown, &out, 0));
        EXPECT_FALSE(app.GetSingleton(CLSID_RegistryTestObject, IID_IKvUnknown, &out, 0, true));
        g_events.clear();
    }
    // The destructor's second shutdown finds nothing, and the thread is detached.
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(KvGetApp(), nullptr);
}

TEST_F(KvAppTest, SingletonIsSharedOnOneThreadAndKeptWhenTheInterfaceIsRefused)
{
    KvStandaloneApp app(true);
    AddTestLibrary(app, "one", kLibraryOne);

    KvInterfacePtr<IRegistryTest> a, b;
    ASSERT_TRUE(app.GetSingleton(CLSID_RegistryTestObject, IID_IRegistryTest, &a, 5, true));
    ASSERT_TRUE(app.GetSingleton(CLSID_RegistryTestObject, IID_IRegistryTest, &b, 6, true));
    EXPECT_EQ(a.Get(), b.Get());
    // The second request found the object made by the first, so its argument 6 was not used.
    EXPECT_EQ(a->GetArgument(), 5);
    EXPECT_EQ(dynamic_cast<RegistryTestObject*>(a.Get())->GetRefCount(), 3);  // registry + a + b

    void* out = &out;
    // The object is created and stored before it refuses the interface. The caller gets null, yet
    // the registry counts 2 shared objects and no destruction is logged.
    EXPECT_FALSE(app.GetSingleton(CLSID_RegistryTestOther, IID_IRegistryTestMissing, &out, 0, true));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(app.GetSingletonCount(), 2);
    EXPECT_TRUE(g_events.empty());
    out = &out;
    EXPECT_FALSE(app.GetSingleton(CLSID_RegistryTestUnknown, IID_IKvUnknown, &out, 0, true));
    EXPECT_EQ(app.GetSingletonCount(), 2);
}

TEST_F(KvAppTest, PerThreadSingletonsAndThreadDetach)
{
    KvStandaloneApp app(true);
    AddTestLibrary(app, "one", kLibraryOne);
    // The main thread's own object, number 100, must come through all the work of the other
    // threads below.
    EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestObject, 100, true), 100);

    int seenPerThread[2] = {0, 0};
    int seenShared[2] = {0, 0};
    KvApp* seenApp[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            app.ThreadAttach();
            seenApp[i] = KvGetApp();
            seenPerThread[i] = ArgumentOf(app, CLSID_RegistryTestObject, 200 + i, true);
            // The same thread asking again gets its own object back.
            if (ArgumentOf(app, CLSID_RegistryTestObject, 300 + i, true) != seenPerThread[i])
                seenPerThread[i] = -2;
            // With perThread false no object is made for 400 or 401, because an instance from some
            // thread already exists.
            seenShared[i] = ArgumentOf(app, CLSID_RegistryTestObject, 400 + i, false);
        });
        threads.back().join();  // one after the other, so the newest object is known
    }
    EXPECT_EQ(seenApp[0], &app);
    EXPECT_EQ(seenPerThread[0], 200);
    EXPECT_EQ(seenPerThread[1], 201);
    // Not per thread: the newest instance of any thread.
    EXPECT_EQ(seenShared[0], 200);
    EXPECT_EQ(seenShared[1], 201);
    // Objects 100, 200 and 201: the two threads ended without detaching, so theirs are still held.
    EXPECT_EQ(app.GetSingletonCount(), 3);

    // Detaching a thread releases only what that thread created.
    std::thread([&] {
        app.ThreadAttach();
        EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestOther, 500, true), 500);
        EXPECT_EQ(app.GetSingletonCount(), 4);
        app.ThreadDetach();
        EXPECT_EQ(KvGetApp(), nullptr);
    }).join();
    EXPECT_EQ(g_events, std::vector<std::string>{"object 500"});
    EXPECT_EQ(app.GetSingletonCount(), 3);
    // The argument 0 is ignored, since this thread's object 100 still exists.
    EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestObject, 0, true), 100);

    g_events.clear();
    app.ThreadDetach();
    // Objects 200 and 201 belong to other threads and are not released by this detach, so only one
    // event appears.
    EXPECT_EQ(g_events, std::vector<std::string>{"object 100"});
    EXPECT_EQ(KvGetApp(), nullptr);
}

// A lane's shared objects follow the lane from thread to thread, apart from each thread's own;
// a scope on a thread that was not attached leaves it unattached again, and ReleaseLane
// releases the lane's objects alone.
TEST_F(KvAppTest, LaneSingletonsFollowTheLaneAcrossThreads)
{
    KvStandaloneApp app(true);
    AddTestLibrary(app, "one", kLibraryOne);
    EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestObject, 100, true), 100);
    const DWORD lane = KvApp::NewLane(), other = KvApp::NewLane();
    EXPECT_NE(lane, other);
    EXPECT_NE(lane, GetCurrentThreadId());
    int first = 0, again = 0, own = 0;
    KvApp* inside = nullptr;
    // Starts as non-null, so a null afterwards proves that the thread ran and found no registry
    // once its scope had ended.
    KvApp* after = &app;
    std::thread([&] {
        KvAppLane scope(&app, lane);
        inside = KvGetApp();
        first = ArgumentOf(app, CLSID_RegistryTestObject, 200, true);
    }).join();
    std::thread([&] {
        {
            KvAppLane scope(&app, lane);
            // A different thread enters the same lane and must get object 200 back; a 300 would
            // mean that a second object was made.
            again = ArgumentOf(app, CLSID_RegistryTestObject, 300, true);
        }
        after = KvGetApp();
    }).join();
    {
        KvAppLane scope(&app, other);
        // The main thread already owns object 100, but inside the other lane it gets a new one,
        // 400, because the lane and not the thread decides whose object it is.
        own = ArgumentOf(app, CLSID_RegistryTestObject, 400, true);
    }
    EXPECT_EQ(inside, &app);
    EXPECT_EQ(after, nullptr) << "the scope left its thread attached";
    EXPECT_EQ(first, 200);
    EXPECT_EQ(again, 200) << "the lane's object was not kept for its next scope";
    EXPECT_EQ(own, 400);
    // The calling thread's own object is its own still.
    EXPECT_EQ(ArgumentOf(app, CLSID_RegistryTestObject, 0, true), 100);
    EXPECT_EQ(KvGetApp(), &app);
    // One object for the main thread (100) and one for each lane (200 and 400).
    EXPECT_EQ(app.GetSingletonCount(), 3);
    g_events.clear();
    app.ReleaseLane(lane);
    EXPECT_EQ(g_events, std::vector<std::string>{"object 200"});
    EXPECT_EQ(app.GetSingletonCount(), 2);
    app.ReleaseLane(other);
    EXPECT_EQ(app.GetSingletonCount(), 1);
    app.ThreadDetach();
}

TEST_F(KvAppTest, ThreadsAttachAndCreateConcurrently)
{
    KvStandaloneApp app(true);
    AddTestLibrary(app, "one", kLibraryOne);
    const int kThreads = 8;
    std::vector<int> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            app.ThreadAttach();
            for (int round = 0; round < 50; ++round) {
                // The first round creates the thread's object with argument i and the other 49
                // must find it again; any other number means that threads got each other's
                // objects.
                int got = ArgumentOf(app, CLSID_RegistryTestObject, i, true);
                if (got != i)
                    results[i] = -1;
            }
            // A result of 1 is success, -1 a wrong object and -2 a wrong registry. The test for 0
            // keeps an earlier -1 from being overwritten.
            if (results[i] == 0)
                results[i] = KvGetApp() == &app ? 1 : -2;
            app.ThreadDetach();
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(results, std::vector<int>(kThreads, 1));
    // Each thread detached before it ended, which released its object, and the main thread never
    // asked for one.
    EXPECT_EQ(app.GetSingletonCount(), 0);
}

TEST_F(KvAppTest, UnattachedThreadHasNoRegistryAndAttachingAgainReplaces)
{
    // A made-up non-null value that is only compared, so the null check shows that the thread
    // really stored its answer.
    KvApp* seen = reinterpret_cast<KvApp*>(1);
    std::thread([&] { seen = KvGetApp(); }).join();
    EXPECT_EQ(seen, nullptr);

    KvStandaloneApp first(true);
    EXPECT_EQ(KvGetApp(), &first);
    {
        // The second registry takes over the thread's entry. Its destructor clears that entry and
        // does not bring the first registry back, though that one is still alive.
        KvStandaloneApp second(true);
        EXPECT_EQ(KvGetApp(), &second);
    }
    // The destroyed registry took its thread with it rather than leaving a dangling entry.
    EXPECT_EQ(KvGetApp(), nullptr);
}

TEST_F(KvAppTest, DestroyedRegistryLeavesNoThreadMappedToIt)
{
    KvAppThreadMap& map = KvAppThreadMap::Instance();
    // The map is shared by the whole process and may hold entries from elsewhere, so counts are
    // compared with this starting value.
    LONG before = map.GetCount();
    // Built without the attach argument, so the worker below adds the only new entry; it ends
    // without detaching and leaves the entry for the registry's destructor.
    auto* app = new KvStandaloneApp;
    std::thread([&] { app->ThreadAttach(); }).join();
    EXPECT_EQ(map.GetCount(), before + 1);
    delete app;
    EXPECT_EQ(map.GetCount(), before);
}

TEST_F(KvAppTest, TerminateThreadsForgetsEveryOtherThread)
{
    KvStandaloneApp app(true);
    KvAppThreadMap& map = KvAppThreadMap::Instance();
    LONG before = map.GetCount();
    for (int i = 0; i < 3; ++i)
        std::thread([&] { app.ThreadAttach(); }).join();
    EXPECT_EQ(map.GetCount(), before + 3);
    KvApp::TerminateThreads();
    // An absolute count this time: whatever the map held before, just the calling thread's entry
    // is left.
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_EQ(KvGetApp(), &app);
}

TEST_F(KvAppTest, LoadDLLRegistersAModuleOnce)
{
    KvStandaloneApp app;
    ASSERT_TRUE(app.LoadDLL(KV_TEST_MODULE_PATH));
    // The built-in library and the one from the module.
    EXPECT_EQ(app.GetLibraryCount(), 2);

    // Another letter case names the same module: nothing more is loaded.
    std::string upper = KV_TEST_MODULE_PATH;
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    EXPECT_TRUE(app.LoadDLL(upper.c_str()));
    EXPECT_EQ(app.GetLibraryCount(), 2);

    // The test's own handle serves to look up the counter function and keeps the module loaded
    // after Shutdown, until the FreeLibrary at the end.
    HMODULE module = LoadLibraryA(KV_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto live = reinterpret_cast<int (*)()>(GetProcAddress(module, "KvTestModuleLiveObjects"));
    ASSERT_NE(live, nullptr);
    {
        // The scope ends the object's life before the counter is read again and before Shutdown
        // lets go of the module's library.
        KvInterfacePtr<IKvUnknown> object;
        ASSERT_TRUE(app.CreateInstance(CLSID_KvTestModuleObject, IID_IKvUnknown, &object, 0));
        EXPECT_EQ(live(), 1);
    }
    EXPECT_EQ(live(), 0);
    app.Shutdown();
    EXPECT_EQ(app.GetLibraryCount(), 0);
    FreeLibrary(module);
}

TEST_F(KvAppTest, LoadDLLFailuresLeaveNothingRegistered)
{
    KvStandaloneApp app;
    // Four kinds of failure: a module without the entry function, a file that does not exist, an
    // empty path and a null path.
    const char* failing[] = {KV_TEST_MODULE_NO_ENTRY_PATH, "/nonexistent/libnothing.so", "", nullptr};
    for (const char* path : failing) {
        EXPECT_FALSE(app.LoadDLL(path)) << (path ? path : "(null)");
        EXPECT_EQ(app.GetLibraryCount(), 1);
    }
    // Not left registered under its name either: a second attempt fails the same way.
    EXPECT_FALSE(app.LoadDLL(KV_TEST_MODULE_NO_ENTRY_PATH));
}

TEST(KvAppThreadMap, HashFollowsTheByteRuleAndIterationRunsTheBuckets)
{
    struct Case {
        DWORD key;
        UINT bucket;
    };
    // h = h * 2 + byte, bytes least significant first, then mod 11.
    const Case cases[] = {
        {0, 0}, {1, 8}, {2, 5}, {11, 0}, {256, 4}, {0x01000000, 1}, {0x01020304, (4 * 8 + 3 * 4 + 2 * 2 + 1) % 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvAppThreadMap::HashKey(c.key), c.bucket) << c.key;

    KvAppThreadMap map;
    // Made-up addresses: the map only stores and compares them, so no registry has to exist.
    KvApp* const a = reinterpret_cast<KvApp*>(0x10);
    KvApp* const b = reinterpret_cast<KvApp*>(0x20);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    // Keys 1 (bucket 8), 11 and 0 (both bucket 0, in insertion order), 256 (bucket 4).
    for (DWORD key : {1u, 11u, 0u, 256u})
        map.Set(key, a);
    map.Set(11, b);  // replaces, adds no node
    EXPECT_EQ(map.GetCount(), 4);

    std::vector<DWORD> keys;
    KvAppThreadMap::Position pos = map.GetStartPosition();
    while (pos) {
        DWORD key;
        KvApp* value;
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
        EXPECT_EQ(value, key == 11 ? b : a);
    }
    // Ascending buckets: 0 with keys 11 and 0, then 4 with 256, then 8 with 1. Replacing the value
    // of 11 did not change its place.
    EXPECT_EQ(keys, (std::vector<DWORD>{11, 0, 256, 1}));

    KvApp* value = nullptr;
    EXPECT_TRUE(map.Remove(11));
    EXPECT_FALSE(map.Remove(11));
    EXPECT_FALSE(map.Lookup(11, value));
    EXPECT_TRUE(map.Lookup(0, value));
    EXPECT_EQ(value, a);
    // Keys 0, 256 and 1 still map to a; key 11, the one that mapped to b, is already gone.
    EXPECT_EQ(map.RemoveValue(a), 3);
    EXPECT_EQ(map.GetCount(), 0);
}

}  // namespace
