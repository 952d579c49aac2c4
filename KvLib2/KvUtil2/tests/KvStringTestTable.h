// The main program's string table of the string tests, shared by the tests of the registry's
// string service (KvApp/tests). Including it registers the table for the whole test program.
#pragma once

#include "platform/win32/KvWinResource.h"

#include <string>

namespace kv_string_test {

inline const std::string kLong(300, 'L');
inline const char kGreeting[] = "Hello %s, %d";
inline const char kWorld[] = "world";
inline const char kMixed[] = "%s|%d|%s|%.1f|%5s|";
inline const char kAnswer[] = "42";

inline const KvResourceEntry kStrings[] = {
    {RT_STRING, MAKEINTRESOURCEA(9001), LANG_NEUTRAL_DEFAULT, kGreeting, sizeof kGreeting - 1},
    {RT_STRING, MAKEINTRESOURCEA(9002), LANG_NEUTRAL_DEFAULT, kWorld, sizeof kWorld - 1},
    {RT_STRING, MAKEINTRESOURCEA(9003), LANG_NEUTRAL_DEFAULT, kMixed, sizeof kMixed - 1},
    {RT_STRING, MAKEINTRESOURCEA(9004), LANG_NEUTRAL_DEFAULT, kAnswer, sizeof kAnswer - 1},
    {RT_STRING, MAKEINTRESOURCEA(9005), LANG_NEUTRAL_DEFAULT, kLong.c_str(), 300},
};
inline KvModuleResources g_strings(kStrings);

}  // namespace kv_string_test
