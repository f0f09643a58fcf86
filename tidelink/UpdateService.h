#pragma once

// Keeps one site (a folder of page files) current on the device. A site has up to four copies:
// remote (the service), packaged (name + "/" in the application's resources), active
// ("cache/" + name + "/", what the pages read) and pending ("cache/" + name + ".new/", assembled
// by the update job on the worker). The job copies into pending everything of the newest site,
// taking each file from the nearest copy that has it at a sufficient revision and checking every
// download against its CRC-32; ".lock" in pending marks a copy still incomplete. ApplyUpdates, on
// the owner thread, swaps a complete pending copy in.

#include "tidelink/SiteList.h"
#include "tidelink/Worker.h"

#include <string>
#include <utility>
#include <vector>

namespace tidelink
{

class IUpdateService
{
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    // The active copy's folder, ending in "/".
    virtual const char* GetSitePath() = 0;
    virtual void CheckForUpdates() = 0;
    // True when a pending copy was installed.
    virtual bool ApplyUpdates() = 0;
    virtual int GetState() = 0;
    virtual KDuint32 GetRevision() = 0;

protected:
    virtual ~IUpdateService() = default;
};

class CUpdateService : public IUpdateService, public IJob, private CRefCounted
{
public:
    enum EState
    {
        kIdle,
        kFailed,
        kChecking,
        kReady,
        kStopped
    };

    typedef std::vector<std::pair<std::string, SSiteEntry>> TCopyList;

    // Reference-counted, born with one reference. The remote base must be an accepted service
    // address (https, or this machine's loopback for tests); without one only the packaged copy
    // is consulted. A null worker means the library's.
    CUpdateService(const char* name, const char* remoteBase, CWorker* worker = nullptr);
    CUpdateService(const CUpdateService&) = delete;
    CUpdateService& operator=(const CUpdateService&) = delete;

    unsigned long AddRef() override { return AddReference(); }
    // The last one stops the service first, so no job of it stays queued or running.
    unsigned long Release() override { return DropReference(); }
    const char* GetSitePath() override { return m_active.BasePath().c_str(); }
    void CheckForUpdates() override;
    bool ApplyUpdates() override;
    int GetState() override;
    KDuint32 GetRevision() override { return m_revision; }
    // For good: a queued job is cancelled, a running one waited for.
    virtual void Stop();

    void Run() override;
    void Cancel() override {}

protected:
    ~CUpdateService() override;
    // After a source's list was loaded, on the worker.
    virtual void OnSiteLoaded(CSiteList& /*source*/) {}
    // Once pending is locked, with what is to be copied.
    virtual void OnDownloadStart(TCopyList& /*copies*/) {}
    // Folder renames of the swap; tests make them fail.
    virtual bool RenameFolder(const std::string& from, const std::string& to);

    const std::string& Name() const { return m_name; }
    std::string ListName() const;
    CSiteList& Remote() { return m_remote; }
    CSiteList& Active() { return m_active; }
    CSiteList& Pending() { return m_pending; }
    void SetState(int state);
    // The lock that guards the state; subclasses guard their own flags with it too.
    void LockState();
    void UnlockState();

private:
    void OnLastRelease() override { Stop(); }
    int LoadSite(CSiteList& source);
    bool CopyEntry(const std::string& name, const SSiteEntry& entry);
    bool CopyFile(const std::string& from, const std::string& to, KDuint32* crc);
    void LoadCopy(CSiteList& copy);
    void ReportRevision();
    std::string LockPath() const;
    KDsize MaxName() const;

    KDThreadMutex* m_lock;
    int m_state = kIdle;
    std::string m_name;
    CWorker* m_worker;
    CSiteList m_remote;
    CSiteList m_packaged;
    CSiteList m_active;
    CSiteList m_pending;
    KDuint32 m_revision = 0;
};

} // namespace tidelink
