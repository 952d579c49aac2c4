/*
 * Checks that the version query accepts a record only when its size field, set by the caller
 * beforehand, is 148 or 156, and that it fails on null.
 */
#include <gtest/gtest.h>

#include "platform/win32/KvWinEnv.h"

namespace {

TEST(KvWinEnv, VersionAnswersBothRecordSizesAndRefusesOthers)
{
    static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = 156;
    ASSERT_TRUE(GetVersionExA(&ex));
    EXPECT_EQ(ex.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(ex.dwOSVersionInfoSize, 156u);
    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = 148;
    EXPECT_TRUE(GetVersionExA(&plain));
    plain.dwOSVersionInfoSize = 100;
    // A marker value: it must survive, as a refused record is left untouched.
    plain.dwPlatformId = 7;
    EXPECT_FALSE(GetVersionExA(&plain));
    EXPECT_EQ(plain.dwPlatformId, 7u);
    EXPECT_FALSE(GetVersionExA(nullptr));
}

}  // namespace
