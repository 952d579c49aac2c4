// Internet files: the named location is downloaded into a temporary file on a worker thread,
// and readers read, seek and open it while the bytes arrive, waiting until the bytes they need
// are there. KvIEInternetFile downloads through libcurl; KvSlaveInternetFile is a second reader
// of the same download with a position of its own, made by Duplicate.
#pragma once

#include "KvFile2/KvFileBase.h"
#include "KvUtil2/KvSideWorker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

KV_DECLARE_GUID(CLSID_KvIEInternetFile);

class KvApp;
class KvSlaveInternetFile;

class KvInternetFile : public KvFileBase, public virtual IKvStreamingFile, public virtual IKvFileRead {
public:
    ~KvInternetFile() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    bool Open(DWORD) override { return true; }
    void Close() override {}
    IKvFile* Duplicate() override;
    DWORD GetSize(bool) override { return 0; }
    DWORD GetModifiedTime() override { return 0; }
    bool IsSameFile(IKvFile*) override { return false; }
    bool Exists() override;

    // Waits until the bytes asked for have arrived or the download has ended.
    bool Read(void* buffer, DWORD size, DWORD* got) override;
    bool ReadExact(void* buffer, DWORD size) override;
    // Origin 1 relative, anything else from the start; waits until the target has arrived.
    bool Seek(LONG offset, DWORD origin) override;
    DWORD GetPosition() override { return 0; }
    bool ReadAvailable(void* buffer, DWORD size, DWORD* got) override;
    bool SeekAvailable(LONG offset, DWORD origin) override;
    DWORD GetState() override { return Download()->m_state; }
    DWORD GetAvailable() override { return Download()->m_available; }
    void SetCallback(IKvStreamingFileCallback* callback) override;

    // Any thread: ends the download (state 3) and wakes every reader; does not wait.
    virtual void Abort();
    static void AbortAll();
    // A registered download whose location equals the name ignoring case, or, for a web
    // location, one whose last part (name and extension) does.
    static KvInternetFile* FindByName(const char* name);
    DWORD GetUnreadCount() { return Download()->m_available - m_readPosition; }

protected:
    explicit KvInternetFile(bool slave);
    // The object that holds the download: this one, or a slave's master.
    virtual KvInternetFile* Download() { return this; }
    void WakeReaders();
    // The first open of a reader starts it at position 0; the last close ends its reading.
    void BeginReading()
    {
        if (m_openCount++ == 0) {
            m_readPosition = 0;
            m_reading = true;
        }
    }
    void EndReading()
    {
        if (m_openCount > 0 && --m_openCount == 0)
            m_reading = false;
    }
    // Reads at the reader's position under the download's lock.
    bool ReadAt(void* buffer, DWORD size, DWORD* got);

    IKvStreamingFileCallback* m_callback = nullptr;
    std::atomic<DWORD> m_available{0};
    std::atomic<DWORD> m_state{KV_DOWNLOAD_NOT_BEGUN};
    DWORD m_readPosition = 0;
    bool m_reading = false;  // a reader open: the temporary file is read through it
    std::atomic<bool> m_abort{false};
    int m_temporary = -1;  // the download's temporary file, unlinked at once and kept open
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_slave;
};

class KvIEInternetFile : public KvInternetFile {
public:
    explicit KvIEInternetFile(IKvUnknown* caller = nullptr);
    KvIEInternetFile(const char* location, IKvUnknown* caller, IKvStreamingFileCallback* callback);
    ~KvIEInternetFile() override;

    // Names the location and starts downloading it at once.
    void SetName(const char* location) override;
    // Fails in state 3; without KV_FILE_NO_WAIT waits for the download to begin.
    bool Open(DWORD flags) override;
    void Close() override;
    void Abort() override;

    // Waits until the running download, if any, has ended (for tests and orderly shutdown).
    void WaitForWorker();

protected:
    // Appends one chunk to the temporary file; false fails the download.
    virtual bool WriteChunk(const void* bytes, size_t size);

private:
    friend struct KvInternetTransfer;
    void StartDownload();
    void RunDownload(KvApp* app);
    void ResetTemporary();

    IKvUnknown* m_caller;
    KvSideWorker m_worker;      // runs the downloads, one after another
    bool m_downloading = false;  // a download was handed to it and not waited for
    std::atomic<bool> m_insideDownload{false};
    DWORD m_writePosition = 0;
    bool m_writeFailed = false;
    std::atomic<bool> m_cancelled{false};
};

class KvSlaveInternetFile : public KvInternetFile {
public:
    explicit KvSlaveInternetFile(KvInternetFile* master);
    ~KvSlaveInternetFile() override;

    void SetName(const char*) override {}
    void SetCallback(IKvStreamingFileCallback*) override {}
    bool Exists() override { return false; }
    // Never waits for the download to begin.
    bool Open(DWORD flags) override;
    void Close() override;
    IKvFile* Duplicate() override;

protected:
    KvInternetFile* Download() override { return m_master; }

private:
    KvInternetFile* m_master;
};
