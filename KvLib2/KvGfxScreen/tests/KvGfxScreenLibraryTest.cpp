/*
 * Covers the class table of the screen library and what an application can create once that
 * library is registered. One test walks the table to its end and compares its IDs with the
 * expected order and with the raster library's table. The other builds registries from library
 * entry points and asks them for instances by class ID, first with the raster library alone and
 * then with both.
 */
#include <gtest/gtest.h>

#include "KvApp/KvStandaloneApp.h"
#include "KvApp/tests/KvTestRegistry.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxScreen/KvGfxDrawContextHost.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxScreen/KvGfxScreenLibrary.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"

namespace {

TEST(KvGfxScreenLibrary, TableHoldsTheFourScreenClassesInOrder)
{
    int n = 0;
    // The table ends at the first entry that lacks a class ID or a creator; the count must agree
    // with the published constant.
    while (KvGfxScreenClassTable[n].clsid && KvGfxScreenClassTable[n].creator)
        ++n;
    EXPECT_EQ(n, KvGfxScreenClassCount);
    const GUID* expected[] = {&CLSID_KvGfxSession, &CLSID_KvGfxDrawContextHost, &CLSID_KvDXSurface,
                              &CLSID_KvDXOverlaySurface};
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(KvIsEqualGUID(*KvGfxScreenClassTable[i].clsid, *expected[i])) << i;
    // No class is in both tables: which library answers never depends on the order they came in.
    for (int i = 0; i < n; ++i)
        for (int j = 0; KvGfxClassTable[j].clsid; ++j)
            EXPECT_FALSE(KvIsEqualGUID(*KvGfxScreenClassTable[i].clsid, *KvGfxClassTable[j].clsid)) << i << " " << j;
}

TEST(KvGfxScreenLibrary, ScreenClassesAnswerOnlyWhereTheLibraryIsRegistered)
{
    {
        // This registry lives only in the inner block, so it is gone before the one with both
        // libraries is built.
        KvTestRegistry raster({GetGfxLibraryEntryPoint});
        KvInterfacePtr<IKvGfxSession> session;
        EXPECT_FALSE(raster.app.CreateInstance(CLSID_KvGfxSession, IID_IKvGfxSession, &session));
        EXPECT_FALSE(session.IsValid());
    }
    KvTestRegistry both({GetGfxLibraryEntryPoint, GetGfxScreenLibraryEntryPoint});
    KvInterfacePtr<IKvGfxSession> session;
    ASSERT_TRUE(both.app.CreateInstance(CLSID_KvGfxSession, IID_IKvGfxSession, &session));
    EXPECT_EQ(session->GetWindow(), nullptr);  // not started on a window yet
    KvInterfacePtr<IKvGfxDrawContextHost> host;
    EXPECT_TRUE(both.app.CreateInstance(CLSID_KvGfxDrawContextHost, IID_IKvGfxDrawContextHost, &host));
    // The DirectDraw surfaces are made without storage until created.
    KvInterfacePtr<IKvGfxSurface> dx;
    ASSERT_TRUE(both.app.CreateInstance(CLSID_KvDXSurface, IID_IKvGfxSurface, &dx));
    // Creating the object gives it no size, so its rectangle is empty but can already be read.
    EXPECT_TRUE(dx->GetRect()->IsEmpty());
    KvInterfacePtr<IKvGfxSurface> overlay;
    EXPECT_TRUE(both.app.CreateInstance(CLSID_KvDXOverlaySurface, IID_IKvGfxSurface, &overlay));
    // The raster classes still answer beside them.
    KvInterfacePtr<IKvDIBSurface> dib;
    EXPECT_TRUE(both.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
}

} // namespace
