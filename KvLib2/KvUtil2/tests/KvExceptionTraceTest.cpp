/*
 * Checks exceptions thrown by pointer or by value, the lock on a critical section, the silent
 * trace calls and the debug log file. An exception caught as KvException* belongs to the catcher,
 * which reports it and then deletes it. The log tests share a fixture that points KV_DRIVE_ROOT at
 * a fresh temporary folder before the log's path is worked out, so each test has a file of its
 * own. They write through KvDebugTrace and read the whole file back.
 */
#include "KvUtil2/KvCriticalSection.h"
#include "KvUtil2/KvDebugOutput.h"
#include "KvUtil2/KvException.h"
#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvWinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Sets the caller's flag from its destructor, so a test can see that delete through the base
// pointer reached this type; the flag must outlive the object.
struct Tracked : KvException {
    explicit Tracked(bool* flag) : destroyed(flag) {}
    ~Tracked() override { *destroyed = true; }
    bool* destroyed;
};

TEST(KvException, CaughtByBasePointerAndDeleted)
{
    bool destroyed = false;
    try {
        throw static_cast<KvException*>(new Tracked(&destroyed));
    } catch (KvException* e) {
        e->Report();
        delete e;  // runs the kind's own destructor
    }
    EXPECT_TRUE(destroyed);

    try {
        KvThrowSEException(0xC0000005);
    } catch (KvException* e) {
        auto* se = dynamic_cast<KvSEException*>(e);
        ASSERT_NE(se, nullptr);
        EXPECT_EQ(se->GetCode(), 0xC0000005u);
        se->Report();
        delete e;
    }

    KvAssertException assertion("file.cpp", 12);
    assertion.Report();
    EXPECT_STREQ(assertion.GetFile(), "file.cpp");
    EXPECT_EQ(assertion.GetLine(), 12);

    try {
        throw KvUserExitException();
    } catch (KvUserExitException&) {
        SUCCEED();
    }
}

TEST(KvCriticalSection, LockLeavesWhenAnExceptionPasses)
{
    KvCriticalSection section;
    try {
        KvCriticalSectionLock lock(section);
        KvCriticalSectionLock again(section.Get());  // the owner may enter again
        throw 1;
    } catch (int) {
    }
    bool entered = false;
    // The try runs on another thread because the owner may enter again: on this one it would
    // succeed even with a lock left behind. Both locks must have been undone for it to get in.
    std::thread([&] {
        entered = TryEnterCriticalSection(section.Get()) != 0;
        if (entered)
            LeaveCriticalSection(section.Get());
    }).join();
    EXPECT_TRUE(entered);
}

TEST(KvTrace, PrintsNothing)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    KV_TRACE("message %d\n", 1);
    KvTraceMessage("%s", "x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(KvTraceSourceName("a.cpp"), "a.cpp");
}

// A file that cannot be opened gives an empty string, so a missing log fails the header checks.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KvDebugLog : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvdebuglogXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* old = getenv("KV_DRIVE_ROOT");
        // Kept apart from the text, as a variable set to nothing must be put back as set, not
        // removed.
        m_hadRoot = old != nullptr;
        if (old)
            m_oldRoot = old;
        setenv("KV_DRIVE_ROOT", m_root.c_str(), 1);
        KvDebugOutput::SetLogFileName("c:\\debug.txt");
        m_path = KvDebugOutput::MapLogPath("c:\\debug.txt").GetText();
        // The path must start with the temporary root; a fatal failure here keeps the test body
        // from running and writing elsewhere.
        ASSERT_EQ(m_path.rfind(m_root, 0), 0u) << m_path;
    }
    void TearDown() override
    {
        if (m_hadRoot)
            setenv("KV_DRIVE_ROOT", m_oldRoot.c_str(), 1);
        else
            unsetenv("KV_DRIVE_ROOT");
        std::string cmd = "rm -rf '" + m_root + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string m_root, m_oldRoot, m_path;
    bool m_hadRoot = false;
};

TEST_F(KvDebugLog, FirstWriteReplacesThenAppends)
{
    ASSERT_NE(KvDebugOutput::GetInstance(), nullptr);
    KvMakeFolders(m_path.substr(0, m_path.rfind('/')));
    {
        // The inner block closes this stream, so the old text is in the file before the first
        // trace.
        std::ofstream stale(m_path);
        stale << "stale content\n";
    }
    KvDebugTrace("first %d\n", 1);
    KvDebugTrace("second %s\n", "line");
    std::string log = ReadFile(m_path);
    EXPECT_EQ(log.find("stale"), std::string::npos);
    EXPECT_EQ(log.rfind("Kv Debug Output : Started:- ", 0), 0u) << log;
    EXPECT_EQ(log.find("Kv Debug Output", 1), std::string::npos);  // one header only
    size_t first = log.find("first 1\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.substr(first), "first 1\nsecond line\n");
    // The header's date is followed by an empty line before the first text.
    EXPECT_EQ(log.substr(first - 2, 2), "\n\n");
}

TEST_F(KvDebugLog, UnopenableLogKeepsTheFirstWriteForLater)
{
    // A folder where the file should be: the open fails and nothing is written.
    KvMakeFolders(m_path);
    KvDebugTrace("lost\n");
    std::string cmd = "rmdir '" + m_path + "'";
    // rmdir removes only an empty folder, so this also shows that the failed trace put nothing
    // inside it.
    ASSERT_EQ(system(cmd.c_str()), 0);
    KvDebugTrace("kept\n");
    std::string log = ReadFile(m_path);
    EXPECT_EQ(log.rfind("Kv Debug Output : Started:- ", 0), 0u) << log;
    EXPECT_EQ(log.find("lost"), std::string::npos);
    EXPECT_NE(log.find("kept\n"), std::string::npos);
}

TEST_F(KvDebugLog, ConcurrentWritersLoseNoLine)
{
    std::thread a([] {
        for (int i = 0; i < 50; ++i)
            KvDebugTrace("a%d\n", i);
    });
    std::thread b([] {
        for (int i = 0; i < 50; ++i)
            KvDebugTrace("b%d\n", i);
    });
    a.join();
    b.join();
    std::string log = ReadFile(m_path);
    for (int i = 0; i < 50; ++i) {
        // The line end keeps a1 from being found inside a10. The order of the lines is left open,
        // since the two threads may interleave.
        for (const char* thread : {"a", "b"})
            EXPECT_NE(log.find(std::string(thread).append(std::to_string(i)).append("\n")), std::string::npos)
                << thread << i;
    }
}

}  // namespace
