// Image files for the host's tests, written and read through the host's own adapter.
#pragma once

#include "host/KvHostImageFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The folders KvHostTestFolder made, which go once the program's tests have run, unless one
// failed: their files then stay for a look.
class KvHostTestFolders : public testing::Environment {
public:
    std::vector<std::string> made;
    void TearDown() override
    {
        if (!testing::UnitTest::GetInstance()->Passed())
            return;
        std::error_code ignored;
        for (const std::string& folder : made)
            std::filesystem::remove_all(folder, ignored);
    }
};
inline KvHostTestFolders* const g_kvHostTestFolders =
    static_cast<KvHostTestFolders*>(testing::AddGlobalTestEnvironment(new KvHostTestFolders));

// A folder of the test program's own for the files of one test file, named `name` and the
// process's id, made on first use.
inline std::string KvHostTestFolder(const std::string& name)
{
    const std::string folder = testing::TempDir() + "/" + name + "-" + std::to_string(getpid());
    for (const std::string& made : g_kvHostTestFolders->made)
        if (made == folder)
            return folder;
    mkdir(folder.c_str(), 0755);
    g_kvHostTestFolders->made.push_back(folder);
    return folder;
}

inline std::string KvTestWriteImage(const std::string& path, const KvHostImage& image)
{
    std::string error;
    EXPECT_TRUE(KvWriteHostImage(path, image, error)) << error;
    return path;
}

inline KvHostImage KvTestReadImage(const std::string& path)
{
    KvHostImage image;
    std::string error;
    EXPECT_TRUE(KvReadHostImage(path, image, error)) << error;
    return image;
}
