/*
 * Keeps the library's own site current beyond the plain update service: a flag for new content, a
 * refreshed news text and the per-game configuration. When a remote site list loads, OnSiteLoaded
 * takes the news name from the game's configuration there and compares the text with the active
 * copy; OnDownloadStart later writes the text it holds into the pending copy. The flag is read and
 * changed under the state lock, while GetGameConfig keeps its map in the context, tied to the
 * site's revision.
 */
#include "tidelink/MainSite.h"

#include "tidelink/Context.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

namespace tidelink
{
namespace
{

const char* const kUpdatedFlag = "data/tidelink.updated";
constexpr KDsize kMaxNewsBase = 64;

std::string GameFileName()
{
    return std::string("config-") + Context().ids[kIdGame] + ".txt";
}

void SetDefaults(ConfigMap& map)
{
    const SContext& c = Context();
    map["site"] = c.ids[kIdBaseAddress];
    map["udid"] = c.ids[kIdDevice];
    const char* platform = kdQueryAttribcv(KD_ATTRIB_PLATFORM);
    map["os"] = platform ? platform : "";
}

} // namespace

// Accepts 1 to 64 characters out of letters, digits, dot, underscore and hyphen. A leading dot is
// refused, which rules out "..", while "news.v2" passes.
bool CMainSiteService::IsPlainNewsBase(const std::string& base)
{
    if (base.empty() || base.size() > kMaxNewsBase || base[0] == '.')
        return false;
    for (const char c : base)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool CMainSiteService::IsUpdated()
{
    LockState();
    if (m_updated == kUnread)
    {
        KDStat st{};
        m_updated = kdStat(kUpdatedFlag, &st) == 0 ? kSet : kNotSet;
    }
    const bool updated = m_updated == kSet;
    UnlockState();
    return updated;
}

void CMainSiteService::SetUpdated(bool updated)
{
    // IsUpdated takes the state lock itself, so it is called before the lock below. It also
    // settles kUnread, so setting the value already held touches no file after that first look.
    if (updated == IsUpdated())
        return;
    LockState();
    m_updated = updated ? kSet : kNotSet;
    if (!updated)
        kdDelete(kUpdatedFlag);
    else if (KDFile* flag = kdFopen(kUpdatedFlag, "w"))
        kdFclose(flag);
    UnlockState();
}

bool CMainSiteService::ApplyUpdates()
{
    const bool installed = CUpdateService::ApplyUpdates();
    if (installed)
        SetUpdated(true);
    return installed;
}

void CMainSiteService::OnSiteLoaded(CSiteList& source)
{
    // Cleared first, so a local list or a refused name leaves OnDownloadStart nothing to write.
    m_newsBase.clear();
    if (!source.IsRemote())
        return;
    ConfigMap remote;
    SetDefaults(remote);
    LoadConfigFile((source.BasePath() + GameFileName()).c_str(), remote, EConfigSource::Downloaded);
    const std::string base = remote["news.base"];
    if (base.empty())
        return;
    // The name becomes a path inside the site: "../x" or "a/b" would write elsewhere.
    if (!IsPlainNewsBase(base))
    {
        kdLogMessagefKHR("[%s] error: news base refused: %s\n", Name().c_str(), base.c_str());
        return;
    }
    m_newsBase = base;
    std::string news;
    if (!ReadWholeFile((source.BasePath() + base + ".txt").c_str(), news))
        return;
    const std::string local = Active().BasePath() + base + ".txt";
    // An unreadable local file counts as empty, so news of any other length gets written.
    if (!ReadWholeFile(local.c_str(), m_newsText))
        m_newsText.clear();
    if (m_newsText.size() == news.size())
        return;
    m_newsText = news;
    WriteFileThroughTemp(local.c_str(), m_newsText);
    SetUpdated(true);
}

void CMainSiteService::OnDownloadStart(TCopyList& /*copies*/)
{
    if (m_newsBase.empty())
        return;
    const std::string path = Pending().BasePath() + m_newsBase + ".txt";
    if (MakeDirectories(path))
        WriteFileThroughTemp(path.c_str(), m_newsText);
}

ConfigMap& GetGameConfig()
{
    SContext& c = Context();
    if (!c.mainSite)
        return c.gameConfig;
    const KDuint32 revision = c.mainSite->GetRevision();
    if (revision != c.gameConfigRevision)
    {
        c.gameConfig.clear();
        // Stored before the file is read: a failed load leaves the map empty and is not repeated
        // until the revision changes.
        c.gameConfigRevision = revision;
        SetDefaults(c.gameConfig);
        const std::string path = std::string(c.mainSite->GetSitePath()) + GameFileName();
        if (!LoadConfigFile(path.c_str(), c.gameConfig, EConfigSource::Downloaded))
            c.gameConfig.clear();
    }
    return c.gameConfig;
}

} // namespace tidelink
