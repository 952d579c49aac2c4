// Opening addresses and running commands: always an argument vector, never a shell.
#include "platform/win32/KvWinShell.h"
#include "platform/win32/tests/KvWinTestFolder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

// A program at folder/name that writes its arguments, one a line, to folder/name.args and then
// exits with the given status.
void WriteRecorder(const KvWinTestFolder& folder, const std::string& name, int status)
{
    // The script writes to a .part file and renames it, so a test waiting for the .args file never
    // reads half a list. It calls /bin/mv by its full path because some tests set PATH to their
    // own folder, where no mv exists.
    const std::string path = folder.Sub(name);
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && /bin/mv \"$0.part\" \"$0.args\"\nexit " << status
                        << "\n";
    chmod(path.c_str(), 0755);
}

// `path` as one word of a command line, whatever blanks it holds.
std::string Quoted(const std::string& path)
{
    // Nothing is escaped, so the path must not contain a quotation mark itself.
    std::string word = "\"";
    word += path;
    word += '"';
    return word;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(WinShellTest, CommandLinesSplitAtBlanksWithQuotesGrouping)
{
    // Quotes group blanks and are dropped, even inside a word: a"b c"d becomes "ab cd". An empty
    // pair still makes an empty word, and shell signs such as ; and | are ordinary words.
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a   b ", {"prog", "a", "b"}},
        {"\"/opt/My Browser/run\" -new \"x y\"", {"/opt/My Browser/run", "-new", "x y"}},
        {"prog \"\"", {"prog", ""}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog ; rm -rf x | y", {"prog", ";", "rm", "-rf", "x", "|", "y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvSplitCommandLine(c.line), c.words) << c.line;
}

TEST(WinShellTest, WinExecRunsTheProgramWithItsWordsAndNoShell)
{
    KvWinTestFolder folder;
    WriteRecorder(folder, "browser", 0);
    const std::string marker = folder.Sub("injected");
    // A shell would split this line at & and ; and would run touch and id. Split at blanks alone,
    // ";touch", the marker path and "$(id)" reach the program as plain arguments.
    const std::string line = "\"" + folder.Sub("browser") + "\" http://x/?a=1&b=2 ;touch " + Quoted(marker) + " $(id)";
    // WinExec reports success with a value above 31; smaller ones are error codes.
    EXPECT_GT(WinExec(line.c_str(), 1), 31u);
    EXPECT_EQ(KvWinTestFolder::ReadWhenWritten(folder.Sub("browser.args")), "http://x/?a=1&b=2\n;touch\n" + marker + "\n$(id)\n");
    EXPECT_FALSE(Exists(marker));
}

TEST(WinShellTest, WinExecAnswersWhyAProgramCouldNotStart)
{
    KvWinTestFolder folder;
    EXPECT_EQ(WinExec("", 1), 0u);
    EXPECT_EQ(WinExec((Quoted(folder.Sub("missing")) + " a").c_str(), 1), 2u);
    // The file exists but was created without execute permission, which gives 5, access denied,
    // where a missing file gives 2.
    std::ofstream(folder.Sub("plain")) << "not a program\n";
    EXPECT_EQ(WinExec(Quoted(folder.Sub("plain")).c_str(), 1), 5u);
}

TEST(WinShellTest, OpenHandsTheAddressToTheDesktopOpenerAsOneArgument)
{
    KvWinTestFolder folder;
    WriteRecorder(folder, "xdg-open", 0);
    // With only the test folder on PATH, the recorder is the one opener that can be found, and no
    // real browser starts.
    folder.SetEnv("PATH", folder.Path());
    // Blank, quotes, semicolon and "$(true)" must all arrive in a single argument, unlike in
    // WinExec, which splits its line.
    const char* address = "https://example.invalid/a b?x=\"1\";$(true)";
    EXPECT_GT((ULONG_PTR)ShellExecuteA(nullptr, "open", address, nullptr, nullptr, 5), 32u);
    EXPECT_EQ(KvWinTestFolder::ReadWhenWritten(folder.Sub("xdg-open.args")), std::string(address) + "\n");
}

TEST(WinShellTest, OpenFailuresMapToTheShellsCodes)
{
    KvWinTestFolder folder;
    // The folder is still empty, so the search for an opener finds none.
    folder.SetEnv("PATH", folder.Path());
    // No opener at all.
    EXPECT_EQ((ULONG_PTR)ShellExecuteA(nullptr, "open", "http://x/", nullptr, nullptr, 5), (ULONG_PTR)SE_ERR_NOASSOC);
    struct Case {
        int exitStatus;
        ULONG_PTR code;
    } cases[] = {{2, SE_ERR_FNF}, {3, SE_ERR_NOASSOC}, {4, SE_ERR_NOASSOC}};
    // The opener's exit status decides the code: 2 becomes file not found, 3 and 4 become no
    // association. The call therefore can't return before it knows how the opener ended.
    for (const Case& c : cases) {
        WriteRecorder(folder, "xdg-open", c.exitStatus);
        // A null verb is treated as open.
        EXPECT_EQ((ULONG_PTR)ShellExecuteA(nullptr, nullptr, "file:///nothing", nullptr, nullptr, 5), c.code)
            << c.exitStatus;
    }
    EXPECT_EQ((ULONG_PTR)ShellExecuteA(nullptr, "print", "x", nullptr, nullptr, 5), (ULONG_PTR)SE_ERR_NOASSOC);
}
