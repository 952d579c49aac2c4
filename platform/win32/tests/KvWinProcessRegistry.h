// The settings of every run of a test program live in a registry folder of the process's own,
// never in the user's. The folder stays set to the process's very end: a loaded plug-in writes
// its settings as it unloads, when the process exits, after every test and environment is done.
// A test that changes the folder puts it back when it ends; one that leaves another folder set,
// or none (which is the user's own), is named as a failure when the tests end, and the folder is
// set again for the tests after it, whose results would otherwise depend on what the user saved.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

class KvWinProcessRegistry : public testing::Environment {
public:
    // Installs the folder for the program: one call, from one file of the program, at start-up.
    static bool Install(const char* prefix)
    {
        auto* registry = new KvWinProcessRegistry(prefix);
        testing::AddGlobalTestEnvironment(registry);  // gtest owns the environment
        testing::UnitTest::GetInstance()->listeners().Append(new Watch(*registry));
        return true;
    }

    void SetUp() override
    {
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(Folder());
        setenv("KV_REGISTRY_DIR", Folder().c_str(), 1);
        // Registered before any test loads a module, so run after every module's end.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
    }
    void TearDown() override
    {
        std::string strays;
        for (const std::string& s : m_strays)
            strays += "\n  " + s;
        EXPECT_TRUE(m_strays.empty()) << "tests that did not put the registry folder back:" << strays;
    }

private:
    class Watch : public testing::EmptyTestEventListener {
    public:
        explicit Watch(KvWinProcessRegistry& registry) : m_registry(registry) {}
        void OnTestEnd(const testing::TestInfo& test) override
        {
            const char* now = getenv("KV_REGISTRY_DIR");
            if (now && now == Folder())
                return;
            m_registry.m_strays.push_back(std::string(test.test_suite_name()) + "." + test.name() + " left " +
                                          (now ? now : "none"));
            setenv("KV_REGISTRY_DIR", Folder().c_str(), 1);
        }

    private:
        KvWinProcessRegistry& m_registry;
    };

    explicit KvWinProcessRegistry(const char* prefix) { Prefix() = prefix; }
    static std::string& Prefix()
    {
        static std::string prefix;
        return prefix;
    }
    static std::string Folder() { return testing::TempDir() + "/" + Prefix() + "-registry-" + std::to_string(getpid()); }

    std::vector<std::string> m_strays;
};
