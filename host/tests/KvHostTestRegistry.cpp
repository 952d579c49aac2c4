// The settings of every plug-in run of this program, in process or through the host program,
// live in a registry folder of the process's own, never in the user's. A test that changes the
// folder puts it back when it ends: one that leaves another folder set, or none (which is the
// user's own), is named as a failure when the program ends, and the folder is set again for the
// tests after it, whose results would otherwise depend on what the user has saved.
#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kVariable[] = "KV_REGISTRY_DIR";

class ProcessRegistry : public testing::Environment {
public:
    class Watch : public testing::EmptyTestEventListener {
    public:
        explicit Watch(ProcessRegistry& registry) : m_registry(registry) {}
        void OnTestEnd(const testing::TestInfo& test) override
        {
            const char* now = getenv(kVariable);
            if (m_registry.m_dir.empty() || (now && now == m_registry.m_dir))
                return;
            m_registry.m_strays.push_back(std::string(test.test_suite_name()) + "." + test.name() + " left " +
                                          (now ? now : "none"));
            setenv(kVariable, m_registry.m_dir.c_str(), 1);
        }

    private:
        ProcessRegistry& m_registry;
    };

    void SetUp() override
    {
        const char* before = getenv(kVariable);
        if (before)
            m_before = before;
        m_dir = testing::TempDir() + "/kvhost-registry-" + std::to_string(getpid());
        // A process id comes round again: what an earlier run of that id left must not be read.
        std::filesystem::remove_all(m_dir);
        setenv(kVariable, m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        std::string strays;
        for (const std::string& s : m_strays)
            strays += "\n  " + s;
        EXPECT_TRUE(m_strays.empty()) << "tests that did not put the registry folder back:" << strays;
        m_before.empty() ? unsetenv(kVariable) : setenv(kVariable, m_before.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

private:
    std::string m_before;
    std::string m_dir;
    std::vector<std::string> m_strays;
};

// gtest owns both; the listener is told of every test after the environment is set up.
ProcessRegistry* const kRegistry = [] {
    auto* registry = new ProcessRegistry;
    testing::AddGlobalTestEnvironment(registry);
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessRegistry::Watch(*registry));
    return registry;
}();

}  // namespace
