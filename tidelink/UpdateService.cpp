/*
 * Builds a newer copy of a site beside the one in use and swaps it in by renaming folders.
 * CheckForUpdates queues the object on the worker, where Run compares the packaged and then the
 * remote list with the active revision and fills pending. ApplyUpdates later renames pending to
 * active and reloads both lists. The two threads coordinate through m_state under m_lock:
 * ApplyUpdates turns back when it sees kChecking, and kStopped is final. Files finished in pending
 * are kept between runs, so an interrupted job can go on where it ended.
 */
#include "tidelink/UpdateService.h"

#include "tidelink/Context.h"
#include "tidelink/EventLog.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstring>

namespace tidelink
{
namespace
{

std::string Folder(const std::string& basePath)
{
    return basePath.empty() || basePath.back() != '/' ? basePath : basePath.substr(0, basePath.size() - 1);
}

// A remote base this library may fetch from; anything else leaves the service without one.
std::string CheckedRemote(const char* name, const char* remoteBase)
{
    if (!remoteBase || !remoteBase[0])
        return std::string();
    if (IsAcceptedServiceAddress(remoteBase))
        return remoteBase;
    kdLogMessagefKHR("[%s] error: remote site refused (https only): %s\n", name, remoteBase);
    return std::string();
}

} // namespace

// The order counts: a copy left aside is settled before active is loaded, and packaged is loaded
// first because its wipe flag decides whether active and pending are deleted before they are read.
// The copies are initialized from m_name, so it must stay declared ahead of them.
CUpdateService::CUpdateService(const char* name, const char* remoteBase, CWorker* worker)
    : m_lock(kdThreadMutexCreate(nullptr)),
      m_name(name),
      m_worker(worker),
      m_remote(CheckedRemote(name, remoteBase), false),
      m_packaged(m_name + "/", true),
      m_active("cache/" + m_name + "/", true),
      m_pending("cache/" + m_name + ".new/", true)
{
    // A crash between the two renames of a swap left the old copy aside: it is still the
    // newest complete one.
    const std::string old = "cache/" + m_name + ".old";
    if (PathExists(old))
    {
        // Without an active folder the second rename never happened, so the old copy goes back.
        // With one, only the deletion was left to do.
        if (!PathExists(Folder(m_active.BasePath())))
            RenameFolder(old, Folder(m_active.BasePath()));
        else
            RemoveTree(old);
    }
    LoadCopy(m_packaged);
    if (m_packaged.IsWipe())
        RemoveTree(m_active.BasePath());
    LoadCopy(m_active);
    if (m_packaged.IsWipe())
        RemoveTree(m_pending.BasePath());
    LoadCopy(m_pending);
    ReportRevision();
}

CUpdateService::~CUpdateService()
{
    if (m_lock)
        kdThreadMutexFree(m_lock);
}

std::string CUpdateService::ListName() const
{
    return std::string("site-") + Context().ids[kIdGame] + ".txt";
}

std::string CUpdateService::LockPath() const
{
    return m_pending.BasePath() + ".lock";
}

KDsize CUpdateService::MaxName() const
{
    // Every file of the site must fit a pending path of 255 characters.
    const KDsize used = m_pending.BasePath().size();
    // For a site named tidelink, "cache/tidelink.new/" takes 19 characters and leaves 236. The
    // comparison keeps the unsigned subtraction from wrapping around.
    return used < 255 ? 255 - used : 0;
}

void CUpdateService::LoadCopy(CSiteList& copy)
{
    copy.Load(m_name.c_str(), ListName().c_str(), MaxName());
    // CopyEntry reads this flag later to decide whether files taken from the copy are checked
    // against their CRC.
    copy.SetTrusted(!copy.IsWipe());
}

void CUpdateService::ReportRevision()
{
    // The revision is taken from active alone, so filling pending does not change what LoadSite
    // compares against.
    m_revision = m_active.Revision();
    if (m_name == "tidelink")
        LogEvent("rev(%u)\n", m_revision);
    else
        kdLogMessagefKHR("[%s] rev(%u)\n", m_name.c_str(), m_revision);
}

void CUpdateService::LockState()
{
    if (m_lock)
        kdThreadMutexLock(m_lock);
}

void CUpdateService::UnlockState()
{
    if (m_lock)
        kdThreadMutexUnlock(m_lock);
}

int CUpdateService::GetState()
{
    LockState();
    const int state = m_state;
    UnlockState();
    return state;
}

void CUpdateService::SetState(int state)
{
    LockState();
    // The decision and the queueing happen under one hold of the lock: of two callers asking at
    // once, the second finds kChecking already set and queues nothing.
    const bool queue = m_state != kStopped && m_state != state && state == kChecking;
    if (m_state != kStopped)
        m_state = state;
    if (queue)
    {
        CWorker* worker = m_worker ? m_worker : Context().worker;
        m_worker = worker;
        // Without a worker the service would stay checking for ever.
        if (!worker || !worker->Enqueue(this, true))
            m_state = kIdle;
    }
    UnlockState();
}

void CUpdateService::CheckForUpdates()
{
    const int state = GetState();
    if (state == kIdle || state == kFailed)
        SetState(kChecking);
}

void CUpdateService::Stop()
{
    // The state goes first: after kStopped no SetState can queue the job again, and a running copy
    // loop sees it before its next file and ends early.
    SetState(kStopped);
    CWorker::RemoveIfAlive(m_worker, this);
}

void CUpdateService::Run()
{
    int result = LoadSite(m_packaged);
    // The remote list is asked only when packaged had nothing to offer; kReady or kFailed from
    // packaged ends the run.
    if (result == kIdle && !m_remote.BasePath().empty())
        result = LoadSite(m_remote);
    SetState(result);
}

int CUpdateService::LoadSite(CSiteList& source)
{
    const char* name = m_name.c_str();
    if (!source.Load(name, ListName().c_str(), MaxName()))
    {
        if (!source.IsRemote())
            kdLogMessagefKHR("[%s] error: can't load site %s\n", name, source.BasePath().c_str());
        return kFailed;
    }
    if (&source != &m_remote)
        source.SetTrusted(!source.IsWipe());
    OnSiteLoaded(source);
    const KDuint32 newest = source.Revision();
    if (m_revision >= newest)
        return kIdle;
    kdLogMessagefKHR("[%s] activeRevision: %u, updateRevision: %u\n", name, m_revision, newest);

    TCopyList copies;
    bool wanted = false;
    // Nearest first, so a download happens only if no local copy has the file at the needed
    // revision. If revision 7 is wanted, pending has 6 and active has 7, it comes from active.
    // Packaged is listed twice when it is the source itself, but the first match ends the search.
    CSiteList* const nearest[] = {&m_pending, &m_active, &m_packaged, &source};
    for (const auto& [file, entry] : source.Entries())
    {
        for (CSiteList* copy : nearest)
        {
            const auto found = copy->Entries().find(file);
            if (found == copy->Entries().end() || found->second.revision < entry.revision)
                continue;
            copies.emplace_back(file, found->second);
            // If active already has everything, there is nothing to assemble. A file found in
            // pending does count, so a copy completed before a restart is reported as kReady
            // again.
            if (copy != &m_active)
                wanted = true;
            if (copy->IsRemote())
                kdLogMessagefKHR("[%s] want download: %s\n", name, file.c_str());
            break;
        }
    }
    if (!wanted)
        return kIdle;
    // The lock file must exist before the first file is touched and goes only after the last one.
    // A stopped or failed copy leaves it behind, and ApplyUpdates then refuses the folder.
    KDFile* lock = MakeDirectories(m_pending.BasePath()) ? kdFopen(LockPath().c_str(), "w") : nullptr;
    if (!lock)
        return kIdle;
    kdFclose(lock);
    OnDownloadStart(copies);

    for (const auto& [file, entry] : copies)
    {
        if (GetState() == kStopped || !CopyEntry(file, entry))
        {
            // Listing what was finished lets the next run find those files in pending and skip
            // them.
            m_pending.Save(ListName().c_str());
            return kIdle;
        }
    }
    m_pending.Save(ListName().c_str());
    return kdDelete(LockPath().c_str()) == 0 ? kReady : kIdle;
}

bool CUpdateService::CopyEntry(const std::string& name, const SSiteEntry& entry)
{
    if (entry.source == &m_pending)
        return true;
    m_pending.Entries().erase(name);
    // With the source's flag on, no CRC is computed and LoadSite writes the list once at the end,
    // instead of twice for each file here.
    const bool checked = !entry.source->IsTrusted();
    // The list on disk must never name a file while it is being replaced.
    if (checked && !m_pending.Save(ListName().c_str()))
        return false;
    KDuint32 crc = 0;
    if (!CopyFile(entry.source->BasePath() + name, m_pending.BasePath() + name, checked ? &crc : nullptr))
        return false;
    if (checked && crc != entry.crc)
    {
        kdLogMessagefKHR("[%s] error: %s bad CRC32: %X\n", m_name.c_str(), name.c_str(), crc);
        return false;
    }
    m_pending.Entries()[name] = SSiteEntry{entry.revision, entry.crc, &m_pending};
    return !checked || m_pending.Save(ListName().c_str());
}

bool CUpdateService::CopyFile(const std::string& from, const std::string& to, KDuint32* crc)
{
    bool ok = false;
    if (MakeDirectories(to))
    {
        KDFile* in = kdFopen(from.c_str(), "r");
        KDFile* out = in ? kdFopen(to.c_str(), "w") : nullptr;
        if (out)
        {
            KDsize size = ~KDsize(0);
            void* bytes = kdFmap(in, &size);
            // An empty file maps to nothing and is still a whole copy.
            if (bytes || size == 0)
            {
                if (crc)
                    *crc = Crc32(0, bytes, bytes ? size : 0);
                ok = (size == 0 || kdFwrite(bytes, 1, size, out) == size) && kdFerror(in) == 0;
            }
            if (bytes)
                kdFunmap(in, bytes);
            // The close stands first so that it runs even after a failed write; an error while
            // closing fails the copy too.
            ok = kdFclose(out) == 0 && ok;
        }
        if (in)
            kdFclose(in);
    }
    if (!ok)
        kdLogMessagefKHR("[%s] error copying %s to %s...\n", m_name.c_str(), from.c_str(), to.c_str());
    return ok;
}

bool CUpdateService::RenameFolder(const std::string& from, const std::string& to)
{
    return kdRename(from.c_str(), to.c_str()) == 0;
}

bool CUpdateService::ApplyUpdates()
{
    // Reported, not refused: the host may call it from elsewhere at its own risk.
    CheckContext("virtual bool tidelink::CUpdateService::ApplyUpdates()");
    const char* name = m_name.c_str();
    // A job may be copying into pending right now; only ".lock" would tell, and not in time.
    if (GetState() == kChecking)
        return false;
    const KDust start = kdGetTimeUST();
    // With no remote list loaded, packaged is examined right here on the calling thread, so its
    // update can be installed without an earlier CheckForUpdates. The result is not used: the
    // tests for the folder and the lock file below decide.
    if (m_remote.Entries().empty())
    {
        kdLogMessagefKHR("[%s] checking local updates...\n", name);
        LoadSite(m_packaged);
    }
    if (!PathExists(m_pending.BasePath()) || PathExists(LockPath()))
        return false;
    kdLogMessagefKHR("[%s] applying updates...\n", name);

    // The old copy goes aside and only then away, so a failure or a crash never leaves the
    // device without a readable active copy.
    const std::string active = Folder(m_active.BasePath());
    const std::string old = "cache/" + m_name + ".old";
    const bool hadActive = PathExists(active);
    if (hadActive && (!RemoveTree(old) || !RenameFolder(active, old)))
    {
        kdLogMessagefKHR("[%s] error: can't move the active copy aside\n", name);
        return false;
    }
    if (!RenameFolder(Folder(m_pending.BasePath()), active))
    {
        if (hadActive)
            RenameFolder(old, active);
        kdLogMessagefKHR("[%s] error: can't install the update\n", name);
        return false;
    }
    RemoveTree(old);

    // The lists in memory still describe the folders as they were before the swap; pending's would
    // name files that now belong to active.
    LoadCopy(m_active);
    if (m_active.Entries().empty())
        kdLogMessagefKHR("[%s] error: can't load site %s\n", name, m_active.BasePath().c_str());
    LoadCopy(m_pending);
    const KDust elapsed = (kdGetTimeUST() - start) / 1000000u;
    kdLogMessagefKHR("[%s] updated in %ums\n", name, static_cast<KDuint>(elapsed));
    SetState(kIdle);
    ReportRevision();
    return true;
}

} // namespace tidelink
