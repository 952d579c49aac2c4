/*
 * Runs KvWin32File against real files, folders, pipes and devices and checks what callers rely on:
 * which opens succeed, how nested opens are counted, and what is reported when a read, write or
 * seek fails. The tests share a fixture that makes file objects for names inside a scratch folder.
 * They prepare files through helpers and system calls and often inspect them the same way, so the
 * class is not judged by its own answers alone. Several tests depend on the order of their steps,
 * because an earlier open, close or position decides the later result.
 */
#include "KvFile2/KvWin32File.h"
#include "KvFileTestUtil.h"
#include "platform/win32/KvWinKernel.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

namespace {

class KvWin32FileTest : public KvScratchFolder {
protected:
    // The object comes back closed; a test opens it itself with the flags it wants to try.
    KvInterfacePtr<KvWin32File> Make(const std::string& name) { return new KvWin32File(PathOf(name).c_str()); }
};

TEST_F(KvWin32FileTest, OpenFlagsOnMissingAndExistingFiles)
{
    KvWriteAll(PathOf("old"), std::vector<BYTE>(10, 7));
    // The rows run in order on the same folder: the plain read of "missing" must come before the
    // row that creates it, and "old" must be seen with its 10 bytes before the row that truncates
    // it.
    struct Case {
        const char* name;
        DWORD flags;
        bool opens;
        long sizeAfter;  // -1: no file
    } cases[] = {
        {"missing", KV_FILE_READ, false, -1},
        {"missing", KV_FILE_WRITE | KV_FILE_CREATE, true, 0},
        {"old", KV_FILE_READ, true, 10},
        {"old", KV_FILE_WRITE | KV_FILE_CREATE, true, 0},  // truncates
    };
    for (const Case& c : cases) {
        auto file = Make(c.name);
        EXPECT_EQ(file->Open(c.flags), c.opens) << c.name << " " << c.flags;
        // Drops the object, and the open with it, before the size is taken from the file system.
        file.Release();
        struct stat status;
        bool exists = stat(PathOf(c.name).c_str(), &status) == 0;
        EXPECT_EQ(exists ? (long)status.st_size : -1, c.sizeAfter) << c.name << " " << c.flags;
    }
    // With no name there is nothing to open, and Open has to say so by returning false.
    KvInterfacePtr<KvWin32File> unnamed(new KvWin32File);
    EXPECT_FALSE(unnamed->Open(KV_FILE_READ));
}

TEST_F(KvWin32FileTest, OpenCountSeekAndPosition)
{
    KvWriteAll(PathOf("f"), std::vector<BYTE>(100, 1));
    auto file = Make("f");
    // A closed file has no position, which is reported as 0xFFFFFFFF. The closed duplicate further
    // down gives the same value.
    EXPECT_EQ(file->GetPosition(), 0xFFFFFFFFu);
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    ASSERT_TRUE(file->Open(KV_FILE_WRITE));  // flags of a second open are not looked at
    // Opens are counted: this takes the count from two to one, so the descriptor stays. The Close
    // at the end of the test takes it to zero, and the descriptor becomes -1.
    file->Close();
    EXPECT_NE(file->GetDescriptor(), -1);
    EXPECT_TRUE(file->Seek(0, KV_SEEK_END));
    EXPECT_EQ(file->GetPosition(), 100u);
    EXPECT_TRUE(file->Seek(10, KV_SEEK_BEGIN));
    EXPECT_TRUE(file->Seek(5, 7));  // other origins move from the current position
    EXPECT_EQ(file->GetPosition(), 15u);
    // The position is 15, so moving back by 20 would land at -5 and is refused.
    EXPECT_FALSE(file->Seek(-20, KV_SEEK_CURRENT));

    BYTE buffer[100] = {};
    ASSERT_TRUE(file->Seek(95, KV_SEEK_BEGIN));
    // From 95 there are 5 of the 100 bytes left, so asking for exactly 10 fails; buffer[4] is the
    // last byte that arrived.
    EXPECT_FALSE(file->ReadExact(buffer, 10));
    EXPECT_EQ(buffer[4], 1);  // the bytes that came stay in the buffer
    // At the end of the file a plain Read succeeds with a count of 0, unlike ReadExact. Starting
    // at 99 proves that the count is written.
    DWORD got = 99;
    EXPECT_TRUE(file->Read(buffer, 10, &got));
    EXPECT_EQ(got, 0u);

    // A duplicate starts closed even though the original is open at this point.
    KvInterfacePtr<IKvFile> copy(file->Duplicate());
    EXPECT_EQ(KvQuery<IKvFileSeek>(copy, IID_IKvFileSeek)->GetPosition(), 0xFFFFFFFFu);
    file->Close();
    EXPECT_EQ(file->GetDescriptor(), -1);
}

TEST_F(KvWin32FileTest, DestroyingAFileOpenTwiceClosesIt)
{
    KvWriteAll(PathOf("f"), {1});
    // Held by a bare pointer so that the one Release below ends the object while two opens are
    // still counted and no Close has been called.
    auto* file = new KvWin32File(PathOf("f").c_str());
    ASSERT_TRUE(file->Open(KV_FILE_READ | KV_FILE_DENY_READ | KV_FILE_DENY_WRITE));
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    file->Release();
    // The exclusive open is gone with the object: another open succeeds.
    auto other = Make("f");
    EXPECT_TRUE(other->Open(KV_FILE_READ));
}

// Returning true asks for another try. With retries at 2, calls 1 and 2 return true and call 3
// returns false; with the default of 0 the first error is final.
struct CountingHandler : IKvFileErrorHandler {
    int calls = 0;
    int retries = 0;
    bool OnError(bool, DWORD) override { return ++calls <= retries; }
};

TEST_F(KvWin32FileTest, FailedWritesFollowTheErrorHandler)
{
    KvWriteAll(PathOf("f"), {1, 2, 3});
    auto file = Make("f");
    ASSERT_TRUE(file->Open(KV_FILE_READ));  // writing to a read-only descriptor fails
    CountingHandler handler;
    handler.retries = 2;
    file->SetErrorHandler(&handler);
    // Starts at 99 so that the 0 below shows that a failed write sets the count too.
    DWORD written = 99;
    EXPECT_FALSE(file->Write("abc", 3, &written));
    EXPECT_EQ(handler.calls, 3);  // two retries, then the handler gives up
    EXPECT_EQ(written, 0u);
    // With no handler there is nobody to ask for a retry, and the write simply returns false.
    file->SetErrorHandler(nullptr);
    EXPECT_FALSE(file->Write("abc", 3, &written));
}

// What is no regular file is not read: a named pipe would block the open, a device give endless
// bytes, a folder nothing. A device may still be written to.
TEST_F(KvWin32FileTest, OnlyRegularFilesAreRead)
{
    ASSERT_EQ(0, mkfifo(PathOf("pipe").c_str(), 0644));
    ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0755));
    for (const std::string& path : {PathOf("pipe"), PathOf("folder"), std::string("/dev/zero")}) {
        // Asking for write access as well does not lift the refusal: an open that includes reading
        // fails for these paths.
        for (DWORD flags : {(DWORD)KV_FILE_READ, (DWORD)(KV_FILE_READ | KV_FILE_WRITE)}) {
            KvInterfacePtr<KvWin32File> file(new KvWin32File(path.c_str()));
            EXPECT_FALSE(file->Open(flags)) << path << " " << flags;
        }
    }
    // Unlike the device below, a pipe is refused for writing too; this one has no reader, and such
    // an open would wait for one.
    KvInterfacePtr<KvWin32File> pipe(new KvWin32File(PathOf("pipe").c_str()));
    EXPECT_FALSE(pipe->Open(KV_FILE_WRITE));
    KvInterfacePtr<KvWin32File> null(new KvWin32File("/dev/null"));
    EXPECT_TRUE(null->Open(KV_FILE_WRITE));
}

TEST_F(KvWin32FileTest, ShortWriteOnAFullFileSystemIsAnError)
{
    KvInterfacePtr<KvWin32File> full(new KvWin32File("/dev/full"));
    ASSERT_TRUE(full->Open(KV_FILE_WRITE));
    DWORD written = 0;
    // Clears the last error so that an old value cannot pass for the one this write must set,
    // which is the errno value itself.
    SetLastError(0);
    EXPECT_FALSE(full->Write("abc", 3, &written));
    EXPECT_EQ(GetLastError(), (DWORD)ENOSPC);

    // A write that only part of goes through (the file size limit met in its middle) fails
    // with the reason the rest could not go, not with an old or no error.
    auto file = Make("limited");
    ASSERT_TRUE(file->Open(KV_FILE_WRITE | KV_FILE_CREATE));
    // By default SIGXFSZ ends the process when a write meets the size limit. Ignored, it lets the
    // write return with EFBIG instead.
    void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit limit = was;
    // Lowers the soft limit alone, so it can be raised again afterwards. Of the 10 bytes written
    // below, 5 fit and the rest meets the limit.
    limit.rlim_cur = 5;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    SetLastError(0);
    const bool wrote = file->Write("0123456789", 10, &written);
    // Taken before the calls that restore the process state, which could change it.
    const DWORD error = GetLastError();
    // The limit holds for the whole process, so it is lifted before the checks, whose output may
    // itself go to a file.
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, old);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(error, (DWORD)EFBIG);
}

TEST_F(KvWin32FileTest, ShareModesBetweenOpens)
{
    KvWriteAll(PathOf("f"), {1, 2, 3});
    auto holder = Make("f");
    ASSERT_TRUE(holder->Open(KV_FILE_READ | KV_FILE_DENY_WRITE));
    // Each temporary object is gone at the end of its statement, so its open cannot influence the
    // checks that follow; the holder's is the one that counts.
    EXPECT_TRUE(Make("f")->Open(KV_FILE_READ));
    EXPECT_FALSE(Make("f")->Open(KV_FILE_WRITE));
    // A refused create must not truncate the file that the holder is reading.
    EXPECT_FALSE(Make("f")->Open(KV_FILE_WRITE | KV_FILE_CREATE));
    EXPECT_EQ(KvReadAll(PathOf("f")).size(), 3u);
    // A new open that denies reading is refused while someone reads.
    EXPECT_FALSE(Make("f")->Open(KV_FILE_READ | KV_FILE_DENY_READ));
    // The denial lasts as long as the holder's open: once it closes, a writer is let in.
    holder->Close();
    EXPECT_TRUE(Make("f")->Open(KV_FILE_WRITE));
}

TEST_F(KvWin32FileTest, SizeNameAndIdentity)
{
    KvWriteAll(PathOf("f"), std::vector<BYTE>(42, 0));
    auto file = Make("f");
    // Asking a closed file for its size must not leave it open, hence the count of 0 afterwards.
    EXPECT_EQ(file->GetSize(false), 42u);
    EXPECT_EQ(file->GetOpenCount(), 0u);
    EXPECT_EQ(Make("missing")->GetSize(false), 0u);
    EXPECT_EQ(Make("missing")->GetModifiedTime(), 0u);
    EXPECT_FALSE(Make("missing")->Exists());

    auto same = Make("f");
    EXPECT_TRUE(file->IsSameFile(same));
    // Differs from "f" in case alone, which is enough to make it another file.
    KvInterfacePtr<KvWin32File> otherCase(new KvWin32File((m_folder + "/F").c_str()));
    EXPECT_FALSE(file->IsSameFile(otherCase));

    file->SetName("");
    // Starts as "x" so that an empty result proves GetName wrote to it.
    KvString name("x");
    file->GetName(&name);
    EXPECT_STREQ(name, "");

    auto created = Make("new");
    ASSERT_TRUE(created->Open(KV_FILE_WRITE | KV_FILE_CREATE));
    DWORD written = 0;
    ASSERT_TRUE(created->Write("12345", 5, &written));
    created->SetName("elsewhere");  // refused while open
    EXPECT_EQ(created->GetSize(false), 0u);  // a creating open does not learn the size
    created->Close();
    // Once closed, the object finds the 5 bytes written above. This also shows that the rename was
    // refused, since "elsewhere" does not exist and would give 0.
    EXPECT_EQ(created->GetSize(false), 5u);
}

TEST_F(KvWin32FileTest, FileTimesRoundTripInTicksFrom1601)
{
    KvWriteAll(PathOf("t"), std::vector<BYTE>(4, 1));
    auto file = Make("t");
    FILETIME any{};
    EXPECT_FALSE(file->GetFileTime(&any, &any, &any));  // closed
    EXPECT_FALSE(file->SetFileTime(nullptr, &any, &any));
    ASSERT_TRUE(file->Open(KV_FILE_READ | KV_FILE_WRITE));

    // 1970-01-01 is 116444736000000000 ticks; one second and 300 ns later:
    const unsigned long long ticks = 116444736000000000ULL + 10000000ULL + 3ULL;
    // A FILETIME holds the 64-bit tick count as two 32-bit halves. The access time is 10000000
    // ticks, one second, later than the write time, so the two cannot be mixed up unnoticed.
    FILETIME write{(DWORD)ticks, (DWORD)(ticks >> 32)};
    FILETIME access{(DWORD)(ticks + 10000000ULL), (DWORD)((ticks + 10000000ULL) >> 32)};
    ASSERT_TRUE(file->SetFileTime(nullptr, &access, &write));
    struct stat status;
    ASSERT_EQ(stat(PathOf("t").c_str(), &status), 0);
    // A tick is 100 ns: past the 1970 base, 10000000 ticks make 1 second and the remaining 3 make
    // 300 ns.
    EXPECT_EQ(status.st_mtim.tv_sec, 1);
    EXPECT_EQ(status.st_mtim.tv_nsec, 300);
    EXPECT_EQ(status.st_atim.tv_sec, 2);

    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(file->GetFileTime(&created, &accessed, &written));
    EXPECT_EQ(written.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(written.dwHighDateTime, write.dwHighDateTime);
    EXPECT_EQ(accessed.dwLowDateTime, access.dwLowDateTime);
    // The creation time was not set above, so the check asks no more than that some time is
    // reported.
    EXPECT_NE(created.dwHighDateTime, 0u);

    // Null and the two "no change" values leave a time alone.
    const FILETIME zero{0, 0}, ones{0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_TRUE(file->SetFileTime(nullptr, &zero, &ones));
    EXPECT_TRUE(file->SetFileTime(&zero, nullptr, nullptr));
    // Null is accepted for a time the caller does not want.
    ASSERT_TRUE(file->GetFileTime(nullptr, &accessed, &written));
    EXPECT_EQ(written.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(accessed.dwLowDateTime, access.dwLowDateTime);
}

TEST_F(KvWin32FileTest, ClassTableCreatorNamesTheFile)
{
    KvString path(PathOf("named").c_str());
    // The creator takes its argument as an integer that carries the address of a KvString, so the
    // string must be alive during the call.
    IKvUnknown* object = KvCreateWin32File((LONG_PTR)&path);
    KvInterfacePtr<IKvFileExternal> external = KvQuery<IKvFileExternal>(object, IID_IKvFileExternal);
    // Gives up the reference that came with the creation; the queried interface holds its own and
    // keeps the object alive.
    object->Release();
    KvString name;
    external->GetName(&name);
    EXPECT_STREQ(name, path);
    KvString empty;
    // An empty name is accepted at creation and gives an object whose name is empty.
    object = KvCreateWin32File((LONG_PTR)&empty);
    external = KvQuery<IKvFileExternal>(object, IID_IKvFileExternal);
    object->Release();
    external->GetName(&name);
    EXPECT_STREQ(name, "");
}

}  // namespace
