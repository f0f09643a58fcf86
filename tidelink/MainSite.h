#pragma once

// The library's own site "tidelink": an update service with a flag for new content the
// more-games page shows until it is opened ("data/tidelink.updated"), a news file refreshed in the
// active copy whenever its length on the service changes, and the per-game configuration
// "config-" + game id + ".txt" of the active copy.

#include "tidelink/Config.h"
#include "tidelink/UpdateService.h"

namespace tidelink
{

class CMainSiteService : public CUpdateService
{
public:
    CMainSiteService(const char* remoteBase, CWorker* worker = nullptr)
        : CUpdateService("tidelink", remoteBase, worker)
    {
    }

    // Reads the flag file once; later changes of the file are not seen.
    virtual bool IsUpdated();
    virtual void SetUpdated(bool updated);
    // Installs, and marks new content.
    bool ApplyUpdates() override;

    // A news base is a plain name: it becomes a file name inside the site.
    static bool IsPlainNewsBase(const std::string& base);

protected:
    void OnSiteLoaded(CSiteList& source) override;
    void OnDownloadStart(TCopyList& copies) override;

private:
    enum
    {
        kUnread,
        kSet,
        kNotSet
    };
    int m_updated = kUnread;
    std::string m_newsBase;
    std::string m_newsText;
};

// The per-game configuration of the active copy, with "site", "udid" and "os" set before the file
// is read; read again only when the main site's revision changed. Empty without a main site or
// before any content is installed. Owner thread only.
ConfigMap& GetGameConfig();

} // namespace tidelink
