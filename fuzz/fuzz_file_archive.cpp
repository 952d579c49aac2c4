// Folder archives and folder records from arbitrary bytes: opening, finding members and entries
// and reading bodies must refuse what does not fit with a false answer or a file exception.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvMemoryFile.h"

namespace {

void ReadBody(KvFolder& folder)
{
    DWORD size = 0, got = 0;
    folder.GetBodySize(&size);
    // The stated size comes from the input, so the buffer is capped at 1 MiB: a body claiming
    // 0xFFFFFFFF bytes still allocates only 1048576, and the read asks for no more than that.
    std::vector<BYTE> body(size < (1u << 20) ? size : (1u << 20));
    folder.Read(body.data(), (DWORD)body.size(), &got);
    folder.Seek(-1, KV_SEEK_END);
}

void WalkFolder(const uint8_t* data, size_t size, bool inMemory)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile(data, size));
    KvFileFolderRead folder(new KvFileStream(file), (DWORD)size);
    try {
        BYTE name[4];
        // The walk itself is the test, so the loop body is empty. An exception here also skips the
        // body read below.
        for (bool more = folder.FindFirstEntry(name, 2); more; more = folder.FindNextEntry(name, 2)) {
        }
        folder.SeekToBody(0);
        ReadBody(folder);
    } catch (const KvFileException&) {
    }
    for (int i = 0; i < 4; ++i) {
        try {
            folder.OpenEntry(nullptr, 0, false, inMemory, true);
            // Opened without closing the entry before it, and neither result is checked, so
            // ReadBody also runs after a refused open.
            folder.OpenEntry("ab", 2, false, inMemory, true);
            ReadBody(folder);
        } catch (const KvFileException&) {
        }
        // Stands outside the try so that entries left open by an exception are closed too, before
        // the next round opens its own.
        while (folder.CloseEntry()) {
        }
    }
}

void WalkArchive(const uint8_t* data, size_t size, bool inMemory)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile(data, size));
    KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, kKvTypeTagTemplateVector));
    if (!archive->Open(false, false))
        return;
    for (DWORD index = 0; index < 4; ++index) {
        try {
            // The key is the four raw bytes of index, so keys 0 to 3 are tried in host byte order.
            archive->OpenMember(&index, 4, false, inMemory, true);
            DWORD size = 0;
            archive->GetBodySize(&size);
            std::vector<BYTE> body(size < (1u << 20) ? size : (1u << 20));
            archive->ReadExact(body.data(), (DWORD)body.size());
        } catch (const KvFileException&) {
        }
        // Reached after success, refusal and exception alike.
        archive->CloseMember();
    }
    DWORD key;
    for (bool more = archive->FindFirstMember(&key, 4); more; more = archive->FindNextMember(&key, 4)) {
    }
    archive->Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool inMemory : {false, true}) {
        WalkArchive(data, size, inMemory);
        WalkFolder(data, size, inMemory);
    }
    return 0;
}
