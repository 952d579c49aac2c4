#include "KvImage/KvJpegSystem.h"
#include "platform/win32/KvThreadSlot.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <jerror.h>

// The codec's entry points defined here stay inside the module that links them: in a shared
// object (the plug-in) they must neither be taken over by a host's own JPEG library nor offered
// to it. The static archive's symbols are hidden the same way by the link (--exclude-libs).
#define KV_JPEG_LOCAL __attribute__((visibility("hidden")))

namespace {

// The archive keeps its SIMD choice per thread, in thread-local storage of the general model: in a
// module loaded at run time (the plug-in) the C library would make that storage for each thread on
// the thread's first use of the codec, and end the process where no memory is left then. One
// variable of the initial-exec model marks the whole module's thread-local storage for the static
// block instead, which the loader lays out as it loads the module and every thread is made with:
// a module whose storage finds no room there fails to load, saying so, and no thread fails later.
// Nothing of ours is kept in it (see platform/win32/KvThreadSlot.h).
__thread __attribute__((tls_model("initial-exec"))) unsigned char t_staticBlockMark;

std::atomic<long> g_memInitCalls{0};
std::atomic<long> g_backingStoresOpened{0};
std::atomic<long> g_backingStoresOpen{0};

// Where and why this thread's last temporary file failed.
constinit KvThreadObject<std::string> t_temporaryFailure;

// The folder the temporary files are made in, as the user named it.
std::string TemporaryFolder()
{
    const char* folder = getenv("TMPDIR");
    return folder && *folder ? std::string(folder) + " (TMPDIR)" : std::string("/tmp");
}

void NoteTemporaryFailure(const char* what, int error)
{
    t_temporaryFailure.Get() = std::string("cannot ") + what + " a temporary file in " + TemporaryFolder() + ": " + strerror(error);
}

// ---- the codec's standard error manager ----
// Supplied here rather than taken from the static archive: the archive's version reaches the C
// library's stderr through an absolute relocation, which cannot be linked into a shared object
// such as the plug-in. Behaviour follows the codec's documented defaults.
#define KV_JPEG_STRINGIFY2(x) #x
#define KV_JPEG_STRINGIFY(x) KV_JPEG_STRINGIFY2(x)
// The version texts of the two informational messages (the archive keeps its own in a private
// header).
#define JVERSION "libjpeg-turbo " KV_JPEG_STRINGIFY(LIBJPEG_TURBO_VERSION)
#define JCOPYRIGHT_SHORT "Copyright (C) the libjpeg-turbo Project and the Independent JPEG Group"
#define JMESSAGE(code, string) string,
const char* const kJpegMessages[] = {
#include <jerror.h>
    nullptr};
#undef JMESSAGE

void FormatMessage(j_common_ptr cinfo, char* buffer)
{
    jpeg_error_mgr* err = cinfo->err;
    int code = err->msg_code;
    const char* format = nullptr;
    if (code > 0 && code <= err->last_jpeg_message)
        format = err->jpeg_message_table[code];
    else if (err->addon_message_table && code >= err->first_addon_message && code <= err->last_addon_message)
        format = err->addon_message_table[code - err->first_addon_message];
    if (!format) {
        err->msg_parm.i[0] = code;
        format = err->jpeg_message_table[0];
    }
    bool stringParameter = false;
    for (const char* p = format; *p; ++p)
        if (p[0] == '%' && p[1] == 's')
            stringParameter = true;
    const int* i = err->msg_parm.i;
    if (stringParameter)
        snprintf(buffer, JMSG_LENGTH_MAX, format, err->msg_parm.s);
    else
        snprintf(buffer, JMSG_LENGTH_MAX, format, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
}

void OutputMessage(j_common_ptr cinfo)
{
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    fprintf(stderr, "%s\n", buffer);
}

// Warnings (level -1) are shown once per image unless tracing is on; trace messages by level.
void EmitMessage(j_common_ptr cinfo, int level)
{
    jpeg_error_mgr* err = cinfo->err;
    if (level < 0) {
        if (err->num_warnings == 0 || err->trace_level >= 3)
            (*err->output_message)(cinfo);
        ++err->num_warnings;
    } else if (err->trace_level >= level) {
        (*err->output_message)(cinfo);
    }
}

void ResetErrorManager(j_common_ptr cinfo)
{
    cinfo->err->num_warnings = 0;
    cinfo->err->msg_code = 0;
}

void StandardErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    jpeg_destroy(cinfo);
    exit(EXIT_FAILURE);
}

void KvJpegErrorExit(j_common_ptr cinfo)
{
    KvJpegErrorManager* err = reinterpret_cast<KvJpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Warnings and traces are kept, never written to the process's standard error: the program
// that uses the codec decides what its user sees.
void KvJpegKeepMessage(j_common_ptr cinfo, int level)
{
    KvJpegErrorManager* err = reinterpret_cast<KvJpegErrorManager*>(cinfo->err);
    if (level >= 0)
        return;
    if (err->pub.num_warnings++ == 0)
        (*cinfo->err->format_message)(cinfo, err->warning);
    const int code = err->pub.msg_code;
    const bool lost = code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE || code == JWRN_MUST_RESYNC ||
                      code == JWRN_ARITH_BAD_CODE;
    if (lost && err->damage[0] == '\0')
        (*cinfo->err->format_message)(cinfo, err->damage);
}

}  // namespace

jpeg_error_mgr* KvJpegInitErrorManager(KvJpegErrorManager* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = KvJpegErrorExit;
    err->pub.emit_message = KvJpegKeepMessage;
    err->message[0] = '\0';
    err->warning[0] = '\0';
    err->damage[0] = '\0';
    return &err->pub;
}

extern "C" KV_JPEG_LOCAL jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* err)
{
    err->error_exit = StandardErrorExit;
    err->emit_message = EmitMessage;
    err->output_message = OutputMessage;
    err->format_message = FormatMessage;
    err->reset_error_mgr = ResetErrorManager;
    err->trace_level = 0;
    err->num_warnings = 0;
    err->msg_code = 0;
    err->jpeg_message_table = kJpegMessages;
    err->last_jpeg_message = static_cast<int>(JMSG_LASTMSGCODE) - 1;
    err->addon_message_table = nullptr;
    err->first_addon_message = 0;
    err->last_addon_message = 0;
    return err;
}

bool KvJpegIsTemporaryFileError(int msgCode)
{
    return msgCode == JERR_TFILE_CREATE || msgCode == JERR_TFILE_READ || msgCode == JERR_TFILE_SEEK ||
           msgCode == JERR_TFILE_WRITE;
}

std::string KvJpegTemporaryFileFailure() { return t_temporaryFailure.Get(); }

KvJpegMemoryStats KvJpegGetMemoryStats()
{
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
    void (*read_backing_store)(j_common_ptr cinfo, backing_store_ptr info, void* buffer, long file_offset,
                               long byte_count);
    void (*write_backing_store)(j_common_ptr cinfo, backing_store_ptr info, void* buffer, long file_offset,
                                long byte_count);
    void (*close_backing_store)(j_common_ptr cinfo, backing_store_ptr info);
    FILE* temp_file;
    char temp_name[KvJpegTempNameLength];
};
static_assert(sizeof(backing_store_struct) == 3 * sizeof(void*) + sizeof(FILE*) + 64,
              "backing-store record must keep the codec's layout");

KV_JPEG_LOCAL void* jpeg_get_small(j_common_ptr, size_t size)
{
    return malloc(size);
}
KV_JPEG_LOCAL void jpeg_free_small(j_common_ptr, void* object, size_t)
{
    free(object);
}
KV_JPEG_LOCAL void* jpeg_get_large(j_common_ptr, size_t size)
{
    return malloc(size);
}
KV_JPEG_LOCAL void jpeg_free_large(j_common_ptr, void* object, size_t)
{
    free(object);
}

// What is left of the budget. Never negative: an unsigned difference that wrapped would tell
// the manager that unlimited memory is free and defeat the budget.
KV_JPEG_LOCAL size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t, size_t alreadyAllocated)
{
    size_t budget = static_cast<size_t>(cinfo->mem->max_memory_to_use);
    return alreadyAllocated < budget ? budget - alreadyAllocated : 0;
}

static void KvJpegReadBackingStore(j_common_ptr cinfo, backing_store_ptr info, void* buffer, long offset, long count)
{
    errno = 0;
    if (fseek(info->temp_file, offset, SEEK_SET) != 0) {
        NoteTemporaryFailure("seek in", errno);
        ERREXIT(cinfo, JERR_TFILE_SEEK);
    }
    if (fread(buffer, 1, static_cast<size_t>(count), info->temp_file) != static_cast<size_t>(count)) {
        NoteTemporaryFailure("read", errno ? errno : EIO);
        ERREXIT(cinfo, JERR_TFILE_READ);
    }
}

static void KvJpegWriteBackingStore(j_common_ptr cinfo, backing_store_ptr info, void* buffer, long offset, long count)
{
    errno = 0;
    if (fseek(info->temp_file, offset, SEEK_SET) != 0) {
        NoteTemporaryFailure("seek in", errno);
        ERREXIT(cinfo, JERR_TFILE_SEEK);
    }
    if (fwrite(buffer, 1, static_cast<size_t>(count), info->temp_file) != static_cast<size_t>(count)) {
        NoteTemporaryFailure("write", errno ? errno : EIO);
        ERREXIT(cinfo, JERR_TFILE_WRITE);
    }
}

static void KvJpegCloseBackingStore(j_common_ptr, backing_store_ptr info)
{
    fclose(info->temp_file);
    info->temp_file = nullptr;
    g_backingStoresOpen.fetch_sub(1);
}

// The file is made by mkostemp, which creates it exclusively with a unique name, and used through
// the descriptor it returns, so no other process can slip a file or link in under the name. The
// name is removed at once: the file lives as long as its descriptor, however the process ends, and
// the folder's path may be of any length. -1 with errno set when none can be made.
static int MakeUnnamedTemporaryFile()
{
    const char* folder = getenv("TMPDIR");
    std::string path = folder && *folder ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += KvJpegTempPrefix;
    path += "XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(path.c_str());
    return fd;
}

// The codec's error exit leaves this frame by a long jump: it holds plain data only.
KV_JPEG_LOCAL void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_ptr info, long)
{
    info->temp_name[0] = '\0';  // the file has no name
    const int fd = MakeUnnamedTemporaryFile();
    if (fd < 0) {
        NoteTemporaryFailure("make", errno);
        ERREXITS(cinfo, JERR_TFILE_CREATE, "");
    }
    info->temp_file = fdopen(fd, "w+b");
    if (!info->temp_file) {
        NoteTemporaryFailure("open", errno);
        close(fd);
        ERREXITS(cinfo, JERR_TFILE_CREATE, "");
    }
    info->read_backing_store = KvJpegReadBackingStore;
    info->write_backing_store = KvJpegWriteBackingStore;
    info->close_backing_store = KvJpegCloseBackingStore;
    g_backingStoresOpened.fetch_add(1);
    g_backingStoresOpen.fetch_add(1);
}

KV_JPEG_LOCAL long jpeg_mem_init(j_common_ptr)
{
    // Its address taken as the initial-exec model takes it: the link then marks the module.
    asm volatile("" : : "r"(&t_staticBlockMark));
    g_memInitCalls.fetch_add(1);
    return KvJpegMemoryBudget;
}

KV_JPEG_LOCAL void jpeg_mem_term(j_common_ptr)
{
}

}  // extern "C"
