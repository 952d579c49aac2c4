#include "KvGfxUtil/KvJpegSystem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <jerror.h>

namespace {

std::atomic<long> g_memInitCalls{0};
std::atomic<long> g_backingStoresOpened{0};
std::atomic<long> g_backingStoresOpen{0};

void KvJpegErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    KvJpegErrorManager* err = reinterpret_cast<KvJpegErrorManager*>(cinfo->err);
    longjmp(err->jump, 1);
}

}  // namespace

jpeg_error_mgr* KvJpegInitErrorManager(KvJpegErrorManager* err) {
    jpeg_std_error(&err->pub);
    err->pub.error_exit = KvJpegErrorExit;
    return &err->pub;
}

KvJpegMemoryStats KvJpegGetMemoryStats() {
    return {g_memInitCalls.load(), g_backingStoresOpened.load(), g_backingStoresOpen.load()};
}

// ---- the codec's system-dependent memory layer ----
// The record below is the codec's own backing-store structure; its layout (three procedures, the
// stdio file and a 64-byte name) must match what the codec's memory manager was built with, since
// the manager embeds it in its virtual-array records.
extern "C" {

constexpr size_t KvJpegTempNameLength = 64;

struct backing_store_struct;
typedef backing_store_struct* backing_store_ptr;
struct backing_store_struct {
    void (*read_backing_store)(j_common_ptr cinfo, backing_store_ptr info, void* buffer,
                               long file_offset, long byte_count);
    void (*write_backing_store)(j_common_ptr cinfo, backing_store_ptr info, void* buffer,
                                long file_offset, long byte_count);
    void (*close_backing_store)(j_common_ptr cinfo, backing_store_ptr info);
    FILE* temp_file;
    char temp_name[KvJpegTempNameLength];
};
static_assert(sizeof(backing_store_struct) == 3 * sizeof(void*) + sizeof(FILE*) + 64,
              "backing-store record must keep the codec's layout");

void* jpeg_get_small(j_common_ptr, size_t size) { return malloc(size); }
void jpeg_free_small(j_common_ptr, void* object, size_t) { free(object); }
void* jpeg_get_large(j_common_ptr, size_t size) { return malloc(size); }
void jpeg_free_large(j_common_ptr, void* object, size_t) { free(object); }

// What is left of the budget. Never negative: an unsigned difference that wrapped would tell
// the manager that unlimited memory is free and defeat the budget.
size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t, size_t alreadyAllocated) {
    size_t budget = static_cast<size_t>(cinfo->mem->max_memory_to_use);
    return alreadyAllocated < budget ? budget - alreadyAllocated : 0;
}

static void KvJpegReadBackingStore(j_common_ptr cinfo, backing_store_ptr info, void* buffer,
                                   long offset, long count) {
    if (fseek(info->temp_file, offset, SEEK_SET) != 0) ERREXIT(cinfo, JERR_TFILE_SEEK);
    if (fread(buffer, 1, static_cast<size_t>(count), info->temp_file) != static_cast<size_t>(count))
        ERREXIT(cinfo, JERR_TFILE_READ);
}

static void KvJpegWriteBackingStore(j_common_ptr cinfo, backing_store_ptr info, void* buffer,
                                    long offset, long count) {
    if (fseek(info->temp_file, offset, SEEK_SET) != 0) ERREXIT(cinfo, JERR_TFILE_SEEK);
    if (fwrite(buffer, 1, static_cast<size_t>(count), info->temp_file) != static_cast<size_t>(count))
        ERREXIT(cinfo, JERR_TFILE_WRITE);
}

static void KvJpegCloseBackingStore(j_common_ptr, backing_store_ptr info) {
    fclose(info->temp_file);
    info->temp_file = nullptr;
    unlink(info->temp_name);
    g_backingStoresOpen.fetch_sub(1);
}

// The file is made by mkstemp, which creates it exclusively with a unique name, and opened through
// the descriptor it returns, so no other process can slip a file or link in under the name.
void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_ptr info, long) {
    const char* folder = getenv("TMPDIR");
    if (!folder || !*folder) folder = "/tmp";
    size_t folderLength = strlen(folder);
    bool slash = folder[folderLength - 1] == '/';
    int n = snprintf(info->temp_name, sizeof info->temp_name, "%s%s%sXXXXXX", folder,
                     slash ? "" : "/", KvJpegTempPrefix);
    if (n < 0 || static_cast<size_t>(n) >= sizeof info->temp_name) {
        info->temp_name[0] = '\0';
        ERREXITS(cinfo, JERR_TFILE_CREATE, "(path too long)");
    }
    int fd = mkstemp(info->temp_name);
    if (fd < 0) ERREXITS(cinfo, JERR_TFILE_CREATE, info->temp_name);
    info->temp_file = fdopen(fd, "w+b");
    if (!info->temp_file) {
        close(fd);
        unlink(info->temp_name);
        ERREXITS(cinfo, JERR_TFILE_CREATE, info->temp_name);
    }
    info->read_backing_store = KvJpegReadBackingStore;
    info->write_backing_store = KvJpegWriteBackingStore;
    info->close_backing_store = KvJpegCloseBackingStore;
    g_backingStoresOpened.fetch_add(1);
    g_backingStoresOpen.fetch_add(1);
}

long jpeg_mem_init(j_common_ptr) {
    g_memInitCalls.fetch_add(1);
    return KvJpegMemoryBudget;
}

void jpeg_mem_term(j_common_ptr) {}

}  // extern "C"
