#include "KvFile2/KvInternetFile.h"
#include "platform/win32/KvModuleEnd.h"

#include "KvApp/KvApp.h"
#include "KvUtil2/KvSplitPath.h"
#include "KvUtil2/KvSharedLibrary.h"
#include "KvUtil2/KvTrace.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <curl/curl.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

KV_DEFINE_GUID(CLSID_KvIEInternetFile, 0x36C0B178, 0xE84E, 0x4D73, 0x9C, 0x4D, 0xA7, 0xA7, 0x17, 0x1D, 0xC0, 0xC9);

namespace {

constexpr int kAttempts = 5;
constexpr auto kRetryPause = std::chrono::milliseconds(250);

// Every download that is not a slave, newest first.
struct Registry {
    std::mutex lock;
    std::vector<KvInternetFile*> files;
};
Registry& Downloads()
{
    return KvModuleSingleton<Registry, Registry>();  // outlives every static file object
}

int OpenTemporaryFile()
{
    const char* folder = getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/QZDXXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    // Nothing ever opens it by name again: readers and the writer share this descriptor.
    if (fd >= 0)
        unlink(pattern.c_str());
    return fd;
}

// libcurl, with the score of libraries it brings in, is loaded at the first download rather
// than with every program and module that links the file library: most runs fetch nothing, and
// loading it cost each of them more than the rest of their start-up.
struct CurlApi {
    CURLcode (*globalInit)(long flags);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easyPerform)(CURL* curl);
    CURLcode (*easyGetinfo)(CURL* curl, CURLINFO info, ...);
    void (*easyCleanup)(CURL* curl);
};

// Null when libcurl cannot be loaded or started: downloads then fail as a failed start would.
const CurlApi* Curl()
{
    static const CurlApi* api = []() -> const CurlApi* {
        void* lib = KvOpenSharedLibrary("libcurl.so.4", "KvIEInternetFile");
        if (!lib)
            return nullptr;
        static CurlApi loaded;
        auto bind = [lib](auto& slot, const char* name) { return KvBindSymbol(lib, slot, name); };
        if (!bind(loaded.globalInit, "curl_global_init") || !bind(loaded.easyInit, "curl_easy_init") ||
            !bind(loaded.easySetopt, "curl_easy_setopt") || !bind(loaded.easyPerform, "curl_easy_perform") ||
            !bind(loaded.easyGetinfo, "curl_easy_getinfo") || !bind(loaded.easyCleanup, "curl_easy_cleanup"))
            return nullptr;
        return loaded.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK ? &loaded : nullptr;
    }();
    return api;
}

bool CurlReady() { return Curl() != nullptr; }

}  // namespace

// The libcurl side of one attempt: chunks go to the temporary file, progress to the caller's
// callback, and a cancel or an abort stops the transfer from inside its own callbacks.
struct KvInternetTransfer {
    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        auto* file = static_cast<KvIEInternetFile*>(user);
        size_t bytes = size * count;
        if (bytes == 0)
            return 0;
        if (file->m_abort || !file->WriteChunk(data, bytes)) {
            file->m_writeFailed = !file->m_abort;
            return 0;  // ends the transfer with a write error
        }
        {
            std::lock_guard<std::mutex> guard(file->m_lock);
            file->m_available += (DWORD)bytes;
            file->m_state = KV_DOWNLOAD_RECEIVING;
        }
        file->WakeReaders();
        return bytes;
    }

    static int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto* file = static_cast<KvIEInternetFile*>(user);
        if (file->m_abort)
            return 1;
        if (file->m_callback && !file->m_callback->OnProgress(file, (DWORD)now, (DWORD)total)) {
            file->m_cancelled = true;
            return 1;
        }
        return 0;
    }
};

KvInternetFile::KvInternetFile(bool slave) : m_slave(slave)
{
    if (!slave) {
        m_temporary = OpenTemporaryFile();
        std::lock_guard<std::mutex> guard(Downloads().lock);
        Downloads().files.insert(Downloads().files.begin(), this);
    }
}

KvInternetFile::~KvInternetFile()
{
    if (m_temporary >= 0)
        close(m_temporary);
    if (!m_slave) {
        std::lock_guard<std::mutex> guard(Downloads().lock);
        auto& files = Downloads().files;
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
    SetCallback(nullptr);
}

bool KvInternetFile::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvStreamingFile>(this, iid, IID_IKvStreamingFile, out))
        return true;
    if (KvAnswerInterface<IKvFileRead>(this, iid, IID_IKvFileRead, out))
        return true;
    if (KvAnswerInterface<IKvFileSeek>(static_cast<IKvFileRead*>(this), iid, IID_IKvFileSeek, out))
        return true;
    return KvFileBase::QueryInterface(iid, out);
}

IKvFile* KvInternetFile::Duplicate()
{
    return new (std::nothrow) KvSlaveInternetFile(this);
}

bool KvInternetFile::Exists()
{
    return m_path && FindByName(m_path) != nullptr;
}

void KvInternetFile::SetCallback(IKvStreamingFileCallback* callback)
{
    if (m_callback)
        m_callback->OnDetach();
    m_callback = callback;
    if (m_callback)
        m_callback->OnAttach();
}

void KvInternetFile::WakeReaders()
{
    Download()->m_wake.notify_all();
}

void KvInternetFile::Abort()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_abort = true;
        m_state = KV_DOWNLOAD_FAILED;
    }
    WakeReaders();
}

void KvInternetFile::AbortAll()
{
    std::vector<KvInternetFile*> files;
    {
        std::lock_guard<std::mutex> guard(Downloads().lock);
        for (KvInternetFile* file : Downloads().files) {
            file->AddRef();
            files.push_back(file);
        }
    }
    for (KvInternetFile* file : files) {
        file->Abort();
        file->Release();
    }
}

KvInternetFile* KvInternetFile::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    KvUrlSplit wanted(name);
    bool web = _strnicmp(name, "http://", 7) == 0 || _strnicmp(name, "https://", 8) == 0;
    std::lock_guard<std::mutex> guard(Downloads().lock);
    for (KvInternetFile* file : Downloads().files) {
        const char* path = file->GetPath();
        if (!path)
            continue;
        if (_stricmp(path, name) == 0)
            return file;
        KvUrlSplit candidate(path);
        if (web && _stricmp(wanted.name, candidate.name) == 0 && _stricmp(wanted.extension, candidate.extension) == 0)
            return file;
    }
    return nullptr;
}

bool KvInternetFile::ReadAt(void* buffer, DWORD size, DWORD* got)
{
    ssize_t n = size ? pread(Download()->m_temporary, buffer, size, m_readPosition) : 0;
    if (n < 0)
        return false;
    *got = (DWORD)n;
    m_readPosition += (DWORD)n;
    return true;
}

bool KvInternetFile::Read(void* buffer, DWORD size, DWORD* got)
{
    *got = 0;
    KvInternetFile* download = Download();
    std::unique_lock<std::mutex> guard(download->m_lock);
    for (;;) {
        if (!m_reading || download->m_state == KV_DOWNLOAD_FAILED || download->m_abort)
            return false;
        if ((unsigned long long)m_readPosition + size <= download->m_available)
            return ReadAt(buffer, size, got);
        if (download->m_state == KV_DOWNLOAD_COMPLETE)
            break;
        download->m_wake.wait(guard);
    }
    DWORD available = download->m_available;
    return ReadAt(buffer, available > m_readPosition ? std::min(size, available - m_readPosition) : 0, got);
}

bool KvInternetFile::ReadExact(void* buffer, DWORD size)
{
    return KvReadExactly(this, buffer, size);
}

bool KvInternetFile::ReadAvailable(void* buffer, DWORD size, DWORD* got)
{
    *got = 0;
    KvInternetFile* download = Download();
    std::lock_guard<std::mutex> guard(download->m_lock);
    DWORD state = download->m_state;
    if (!m_reading || (state != KV_DOWNLOAD_RECEIVING && state != KV_DOWNLOAD_COMPLETE))
        return false;
    DWORD available = download->m_available;
    if (available <= m_readPosition)
        return true;
    return ReadAt(buffer, std::min(size, available - m_readPosition), got);
}

bool KvInternetFile::Seek(LONG offset, DWORD origin)
{
    KvInternetFile* download = Download();
    long long target = origin == KV_SEEK_CURRENT ? (long long)m_readPosition + offset : offset;
    if (target < 0)
        return false;
    std::unique_lock<std::mutex> guard(download->m_lock);
    for (;;) {
        if (!m_reading || download->m_state == KV_DOWNLOAD_FAILED || download->m_abort)
            return false;
        if (target <= (long long)download->m_available) {
            m_readPosition = (DWORD)target;
            return true;
        }
        if (download->m_state == KV_DOWNLOAD_COMPLETE)
            return false;
        download->m_wake.wait(guard);
    }
}

bool KvInternetFile::SeekAvailable(LONG offset, DWORD origin)
{
    KvInternetFile* download = Download();
    long long target = origin == KV_SEEK_CURRENT ? (long long)m_readPosition + offset : offset;
    std::lock_guard<std::mutex> guard(download->m_lock);
    if (target < 0 || target > (long long)download->m_available)
        return false;
    m_readPosition = (DWORD)target;
    return true;
}

KvIEInternetFile::KvIEInternetFile(IKvUnknown* caller) : KvInternetFile(false), m_caller(caller)
{
    if (!CurlReady() || m_temporary < 0)
        m_state = KV_DOWNLOAD_FAILED;
}

KvIEInternetFile::KvIEInternetFile(const char* location, IKvUnknown* caller, IKvStreamingFileCallback* callback)
    : KvIEInternetFile(caller)
{
    SetCallback(callback);
    SetName(location);
}

KvIEInternetFile::~KvIEInternetFile()
{
    // The worker must be gone before the temporary file and the lock are: it is stopped and
    // waited for. Only a callback that drops the last reference from the worker itself lands
    // here on the worker, after its last use of the object.
    if (m_downloading && !m_worker.OnItsThread())
        KvInternetFile::Abort();
    m_worker.End();
}

void KvIEInternetFile::WaitForWorker()
{
    if (!m_downloading || m_worker.OnItsThread())
        return;
    m_downloading = false;
    try {
        m_worker.Wait();
    } catch (...) {
        // A download's own failures end it as a failed download, told through its state; a
        // callback's exception is not carried past it.
    }
}

void KvIEInternetFile::SetName(const char* location)
{
    if (m_openCount > 0)
        return;
    // A download still running for the old name ends first.
    if (m_downloading) {
        Abort();
        WaitForWorker();
    }
    KvFileBase::SetName(location);
    if (!CurlReady() || m_temporary < 0) {
        m_state = KV_DOWNLOAD_FAILED;
        return;
    }
    if (m_path)
        StartDownload();
}

void KvIEInternetFile::ResetTemporary()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_available = 0;
    m_writePosition = 0;
    if (ftruncate(m_temporary, 0) != 0)
        m_writeFailed = true;
}

void KvIEInternetFile::StartDownload()
{
    m_abort = false;
    m_state = KV_DOWNLOAD_NOT_BEGUN;
    m_readPosition = 0;
    m_writeFailed = false;
    m_cancelled = false;
    ResetTemporary();
    KvApp* app = KvGetApp();
    // The worker's thread is kept for the file's next location.
    if (m_worker.Start() && m_worker.Hand([this, app] { RunDownload(app); }))
        m_downloading = true;
    else
        m_state = KV_DOWNLOAD_FAILED;
}

bool KvIEInternetFile::WriteChunk(const void* bytes, size_t size)
{
    const char* p = (const char*)bytes;
    while (size > 0) {
        ssize_t n = pwrite(m_temporary, p, size, m_writePosition);
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
        m_writePosition += (DWORD)n;
    }
    return true;
}

void KvIEInternetFile::RunDownload(KvApp* app)
{
    if (app)
        app->ThreadAttach();
    if (m_callback)
        m_callback->OnStart(this);
    CURLcode result = CURLE_FAILED_INIT;
    for (int attempt = 0; attempt < kAttempts && !m_abort; ++attempt) {
        if (attempt > 0) {
            // A failed attempt's bytes must not stay in front of the next one's.
            ResetTemporary();
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait_for(guard, kRetryPause, [this] { return m_abort.load(); });
            if (m_abort)
                break;
        }
        const CurlApi& api = *Curl();  // the download was only started with libcurl ready
        CURL* curl = api.easyInit();
        if (!curl)
            break;
        api.easySetopt(curl, CURLOPT_URL, m_path);
        api.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        // The name is outside input: only web transfers, never local files or other schemes.
        api.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        api.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        api.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
        api.easySetopt(curl, CURLOPT_FAILONERROR, 1L);
        api.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        api.easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        api.easySetopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
        api.easySetopt(curl, CURLOPT_WRITEFUNCTION, &KvInternetTransfer::OnData);
        api.easySetopt(curl, CURLOPT_WRITEDATA, this);
        api.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        api.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &KvInternetTransfer::OnProgress);
        api.easySetopt(curl, CURLOPT_XFERINFODATA, this);
        m_insideDownload = true;
        result = api.easyPerform(curl);
        m_insideDownload = false;
        long status = 0;
        api.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        api.easyCleanup(curl);
        KV_TRACE("KvIEInternetFile: attempt %d, result %d, status %ld\n", attempt + 1, (int)result, status);
        // Done, cancelled, unwritable, or refused by the server as a client error: trying
        // again would give the same answer.
        if (result == CURLE_OK || m_cancelled || m_writeFailed || (status >= 400 && status < 500) ||
            result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT)
            break;
    }
    bool success = result == CURLE_OK && !m_abort && !m_writeFailed && !m_cancelled;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!success) {
            m_available = 0;
            if (ftruncate(m_temporary, 0) != 0)
                KV_TRACE("KvIEInternetFile: temporary file not emptied\n");
        }
        m_state = success ? KV_DOWNLOAD_COMPLETE : KV_DOWNLOAD_FAILED;
    }
    WakeReaders();
    if (app)
        app->ThreadDetach();
    // The last use of the object on this thread: the callback may let it go.
    if (IKvStreamingFileCallback* callback = m_callback)
        callback->OnComplete(this, success);
}

bool KvIEInternetFile::Open(DWORD flags)
{
    if (m_state == KV_DOWNLOAD_FAILED)
        return false;
    std::unique_lock<std::mutex> guard(m_lock);
    if (!(flags & KV_FILE_NO_WAIT)) {
        while (m_state == KV_DOWNLOAD_NOT_BEGUN && !m_abort)
            m_wake.wait_for(guard, std::chrono::milliseconds(1000));
    }
    DWORD state = m_state;
    if (state != KV_DOWNLOAD_COMPLETE && state != KV_DOWNLOAD_RECEIVING)
        return false;
    BeginReading();
    return true;
}

void KvIEInternetFile::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    EndReading();
}

void KvIEInternetFile::Abort()
{
    KvInternetFile::Abort();
}

KvSlaveInternetFile::KvSlaveInternetFile(KvInternetFile* master) : KvInternetFile(true), m_master(master)
{
    m_master->AddRef();
    KvFileBase::SetName(master->GetPath());
}

KvSlaveInternetFile::~KvSlaveInternetFile()
{
    m_master->Release();
}

bool KvSlaveInternetFile::Open(DWORD)
{
    if (!m_path)
        return false;
    DWORD state = m_master->GetState();
    if (state != KV_DOWNLOAD_COMPLETE && state != KV_DOWNLOAD_RECEIVING)
        return false;
    BeginReading();
    return true;
}

void KvSlaveInternetFile::Close()
{
    EndReading();
}

IKvFile* KvSlaveInternetFile::Duplicate()
{
    return new (std::nothrow) KvSlaveInternetFile(m_master);
}
