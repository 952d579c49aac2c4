/*
 * Checks the vector library's entry point and what an application can create through it. One test
 * reads the entry point's reference count directly; the rest use a fixture that adds the library
 * to its own application object and then asks that object for instances by class and interface id.
 * They cover classes that must be created, requests that must fail and singletons that must be
 * shared.
 */
#include <gtest/gtest.h>

#include "KvApp/KvStandaloneApp.h"
#include "KvVector/KvPolygonCreator.h"
#include "KvVector/KvPolygonExporter.h"
#include "KvVector/KvPolygonHitTest.h"
#include "KvVector/KvPolygonImporter.h"
#include "KvVector/KvPolygonRenderGDI.h"
#include "KvVector/KvVectorObject.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenItemSingleContour.h"
#include "KvVector/KvVectorPenStyle.h"
#include "KvVector/KvEditorPolylineImporter.h"
#include "KvVector/KvVectorLibrary.h"

namespace {

TEST(VectorLibrary, EntryPointIsBuiltOnceAndCounted)
{
    IKvLibraryEntryPoint* first = GetVectorLibraryEntryPoint();
    ASSERT_NE(first, nullptr);
    // AddRef returns the new count, so subtracting one gives the count before the probe, and the
    // Release below undoes it. With a count of 1, AddRef returns 2 and before is 1; the second
    // fetch makes it 2, the next probe returns 3, and 3 - 1 equals before + 1.
    LONG before = first->AddRef() - 1;
    first->Release();
    IKvLibraryEntryPoint* second = GetVectorLibraryEntryPoint();
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->AddRef() - 1, before + 1);
    // One Release undoes the probe above, the other gives back the reference from the second
    // fetch. The first fetch's reference stays held, so first can still be used below.
    second->Release();
    second->Release();
    auto* library = dynamic_cast<KvLibraryEntryPoint*>(first);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetClassCount(), kVectorLibraryClassCount);
}

class VectorLibraryRegistry : public ::testing::Test {
protected:
    void SetUp() override { app.AddLibrary(GetVectorLibraryEntryPoint()); }
    // Returns whether creation succeeded, and also checks that the result agrees with the pointer:
    // set on success, null on failure. The object is let go on return, so tests that inspect it
    // call CreateInstance themselves.
    bool Creates(const GUID& clsid, const GUID& iid, LONG_PTR arg = 0)
    {
        KvInterfacePtr<IKvUnknown> object;
        bool made = app.CreateInstance(clsid, iid, &object, arg);
        EXPECT_EQ(made, object.IsValid());
        return made;
    }
    // GoogleTest builds a new fixture for each test, so each starts with its own application
    // object.
    KvStandaloneApp app{true};
};

TEST_F(VectorLibraryRegistry, CreatesItsClassesWithAnyArgument)
{
    struct Case {
        const GUID* clsid;
        const GUID* iid;
    };
    const Case cases[] = {
        {&CLSID_KvPolygon, &IID_IKvPolygon},
        {&CLSID_KvContour, &IID_IKvContour},
        {&CLSID_KvPolygonCreator, &IID_IKvPolygonCreator},
        {&CLSID_KvPolygonExporter, &IID_IKvPolygonExporter},
        {&CLSID_KvPolygonImporter, &IID_IKvPolygonImporter},
        {&CLSID_KvPolylineImporter, &IID_IKvPolylineImporter},
        {&CLSID_KvEditorPolylineImporter, &IID_IKvPolylineImporter},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Creates(*c.clsid, *c.iid, 0));
        EXPECT_TRUE(Creates(*c.clsid, *c.iid, 1234));
        EXPECT_TRUE(Creates(*c.clsid, IID_IKvUnknown));
    }
    // The right class behind the shared interface.
    KvInterfacePtr<IKvPolylineImporter> editor;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvEditorPolylineImporter, IID_IKvPolylineImporter, &editor, 0));
    EXPECT_NE(dynamic_cast<KvEditorPolylineImporter*>(editor.Get()), nullptr);
    // A class asked for an interface it does not have.
    EXPECT_FALSE(Creates(CLSID_KvPolygon, IID_IKvContour));
}

TEST_F(VectorLibraryRegistry, PenClassesAndWhatWaitsForTheGraphicsLibrary)
{
    KvInterfacePtr<IKvVectorPenItem> item;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvVectorPenItemPolygon, IID_IKvVectorPenItemPolygon, &item, 0));
    EXPECT_EQ(item->GetKind(), KV_PEN_ITEM_POLYGON);
    EXPECT_TRUE(Creates(CLSID_KvVectorPenItemSingleContour, IID_IKvVectorPenItemSingleContour));
    KvInterfacePtr<IKvVectorObject> style;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvVectorPenStyle, IID_IKvVectorPenStyle, &style, 0));
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    ASSERT_TRUE((KvVectorObjectOf<KvVectorPenStyle, IID_IKvVectorPenStyle>(style.Get())));
    EXPECT_EQ((KvVectorObjectOf<KvVectorPenStyle, IID_IKvVectorPenStyle>(style.Get())->GetFlags()), 1);
    EXPECT_TRUE(Creates(CLSID_KvVectorDrawPen, IID_IKvVectorDrawPen));
}

TEST_F(VectorLibraryRegistry, ClassesNotInThisLibraryFailCleanly)
{
    // Without the graphics library the drawing classes cannot be made; the renderers belong to
    // the draw library.
    const GUID* absent[] = {&CLSID_KvVectorDraw,          &CLSID_KvVectorDrawBrush,
                            &CLSID_KvVectorPenProperties2, &CLSID_KvVectorBrushProperties,
                            &CLSID_KvTemplateVector,      &CLSID_KvTemplateVectorManager,
                            &CLSID_KvPolygonRenderHitTest, &CLSID_KvPolygonRenderGDI};
    // The classes created above answer to IID_IKvUnknown, so asking for it here tests the class id
    // rather than a particular interface.
    for (const GUID* clsid : absent)
        EXPECT_FALSE(Creates(*clsid, IID_IKvUnknown));
}

TEST_F(VectorLibraryRegistry, PerThreadSingletonsAreShared)
{
    KvInterfacePtr<IKvPolygonExporter> a, b;
    ASSERT_TRUE(app.GetSingleton(CLSID_KvPolygonExporter, IID_IKvPolygonExporter, &a, 0, true));
    ASSERT_TRUE(app.GetSingleton(CLSID_KvPolygonExporter, IID_IKvPolygonExporter, &b, 0, true));
    // Both pointers are still held here, so equal addresses cannot come from one object being
    // freed and its memory reused.
    EXPECT_EQ(a.Get(), b.Get());
}

}  // namespace
