// The scope records hand the access they are given to the lock as the record's access flag.
#include <gtest/gtest.h>

#include <utility>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

// Locks a 24-bit surface's colour bits, then its alpha plane, once per access mode, and checks
// that the record carries 1 for read-only and 0 for read-write. A standalone alpha surface then
// takes the same check for read-only alone.
TEST(KvGfxSurfaceLock, TheNamedAccessBecomesTheRecordsAccessFlag)
{
    const KvRect area(0, 0, 4, 4);
    for (const auto& [access, flag] : {std::pair{KvGfxAccess::ReadOnly, 1}, std::pair{KvGfxAccess::ReadWrite, 0}}) {
        KvInterfacePtr<KvDIBSurface> surface(new KvDIBSurface());
        surface->SetAlphaMode(1);
        ASSERT_TRUE(static_cast<IKvDIBSurface*>(surface.Get())->Create(area, 24));
        {
            // The inner block destroys this lock before the alpha plane of the same surface is
            // locked, so the two never overlap.
            KvGfxSurfaceDibLock colour(static_cast<IKvGfxSurfaceDibOwner*>(surface.Get()), area, access);
            ASSERT_TRUE(colour.Get());
            EXPECT_EQ(colour.Get()->accessFlag, flag);
        }
        // From a draw target the companion plane is locked.
        KvGfxSurfaceLock plane(static_cast<IKvGfxDrawTarget*>(surface.Get()), area, access);
        ASSERT_TRUE(plane.Get());
        EXPECT_EQ(plane.GetSurface(), surface->GetAlphaSurface().Get());
        EXPECT_EQ(plane.Get()->accessFlag, flag);
    }
    KvInterfacePtr<KvDIBAlphaSurface> alone(new KvDIBAlphaSurface());
    ASSERT_TRUE(alone->Create(area, 0));
    // Here the access travels in an options aggregate beside the alpha query flag, not as a bare
    // argument.
    KvGfxSurfaceLock lock(static_cast<IKvAlphaSurface*>(alone.Get()), area,
                          {.access = KvGfxAccess::ReadOnly, .alphaQueryFlag = true});
    ASSERT_TRUE(lock.Get());
    EXPECT_EQ(lock.Get()->accessFlag, 1);
}
