/*
 * Checks the graphics library as an application meets it: through its class table and through
 * objects created by class id. The first test walks the table, and the second adds the library's
 * entry point to a standalone app and asks that app for surfaces, an alpha plane and a device
 * context. The library must be added before anything is created. The interface pointers are
 * declared after the app, so they are released before it is destroyed.
 */
#include <gtest/gtest.h>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxLibrary.h"

namespace {

TEST(KvGfxLibrary, TableHoldsSeventeenClassesInOrder)
{
    int n = 0;
    // The walk ends at the first row with a null id or creator, so an incomplete row in the middle
    // would make the count too small.
    while (KvGfxClassTable[n].clsid && KvGfxClassTable[n].creator)
        ++n;
    EXPECT_EQ(n, KvGfxClassCount);
    EXPECT_EQ(n, 17);
    EXPECT_TRUE(KvIsEqualGUID(*KvGfxClassTable[0].clsid, CLSID_KvDIBAlphaSurface));
    EXPECT_TRUE(KvIsEqualGUID(*KvGfxClassTable[1].clsid, CLSID_KvDIBSurface));
    EXPECT_TRUE(KvIsEqualGUID(*KvGfxClassTable[16].clsid, CLSID_KvGfxDC));
}

TEST(KvGfxLibrary, CreatesSurfacesPlanesAndDCsByClassId)
{
    KvStandaloneApp app(true);
    IKvLibraryEntryPoint* library = GetGfxLibraryEntryPoint();
    IKvLibraryEntryPoint* again = GetGfxLibraryEntryPoint();
    EXPECT_EQ(library, again);
    // Both calls return the same object, and each hands out a reference that has to be released
    // separately.
    again->Release();
    app.AddLibrary(library);
    library->Release();

    KvInterfacePtr<IKvDIBSurface> surface;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &surface));
    KvInterfacePtr<IKvGfxSurface> gfx;
    ASSERT_TRUE(surface->QueryInterface(IID_IKvGfxSurface, &gfx));
    EXPECT_FALSE(gfx->GetSession().IsValid());
    // The mode is set before Create, and the surface then has its alpha plane as soon as Create
    // returns.
    gfx->SetAlphaMode(1);
    ASSERT_TRUE(surface->Create(KvRect(0, 0, 8, 8), 8));
    EXPECT_TRUE(gfx->HasAlphaSurface());

    // Each query makes a new view on the same pixels.
    KvInterfacePtr<IKvDIBAlphaSurface> view1, view2;
    ASSERT_TRUE(surface->QueryInterface(IID_IKvDIBAlphaSurface, &view1));
    ASSERT_TRUE(surface->QueryInterface(IID_IKvDIBAlphaSurface, &view2));
    EXPECT_NE(view1.Get(), view2.Get());
    EXPECT_EQ(view1->GetBits(), surface->GetBits());

    KvInterfacePtr<IKvAlphaSurface> plane;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvDIBAlphaSurface, IID_IKvAlphaSurface, &plane));
    // The plane was only instantiated and has no pixels yet, so there is nothing to lock.
    EXPECT_EQ(plane->LockDib(nullptr, false, false), nullptr);

    KvInterfacePtr<IKvGfxDC> dc;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvGfxDC, IID_IKvGfxDC, &dc));
    EXPECT_EQ(dc->GetHDC(), nullptr);
    dc->Rectangle(KvRect(0, 0, 4, 4)); // no device context: nothing happens

    const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    KvInterfacePtr<IKvUnknown> none;
    EXPECT_FALSE(app.CreateInstance(unknown, IID_IKvUnknown, &none));
}

} // namespace
