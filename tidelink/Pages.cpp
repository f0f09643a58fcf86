/*
 * Creates the pages for the host and returns each wrapped in a checking proxy, or null when a
 * precondition fails. Both factories need a passed context check and a main site, whose path the
 * page receives. They differ on a missing device: the more-games page refuses it, the landing page
 * falls back to one that draws nothing.
 */
#include "tidelink/LandingRules.h"
#include "tidelink/LandingUI.h"
#include "tidelink/MainSite.h"
#include "tidelink/MoreGamesUI.h"
#include "tidelink/TideLink.h"

namespace tidelink
{

IMoreGamesUI* CreateMoreGamesUI(IGraphicsDevice* device)
{
    if (!CheckContext("tidelink::IMoreGamesUI *tidelink::CreateMoreGamesUI(tidelink::IGraphicsDevice *)"))
        return nullptr;
    if (!device)
    {
        kdLogMessagefKHR("[tidelink] error: invalid parameter\n");
        return nullptr;
    }
    CMainSiteService* site = Context().mainSite;
    if (!site)
        return nullptr;
    return new IMoreGamesUI_Proxy(new CMoreGamesUI(device, site->GetSitePath()));
}

IMoreGamesUI* CreateLandingPageUI(IGraphicsDevice* device)
{
    if (!CheckContext("tidelink::IMoreGamesUI *tidelink::CreateLandingPageUI(tidelink::IGraphicsDevice *)"))
        return nullptr;
    if (!device)
    {
        // Pages keep their device for their whole life: one for every page made without one.
        static NullGraphicsDevice nullDevice;
        device = &nullDevice;
    }
    CMainSiteService* site = Context().mainSite;
    if (!site || !LandingRulesAllow())
        return nullptr;
    auto* page = new CLandingUI(device, site->GetSitePath());
    // The page is not wrapped yet, so its only reference is dropped directly here. On success that
    // reference passes to the proxy without an AddRef.
    if (!page->HasHtml() || !page->SetState(100))
    {
        page->Release();
        return nullptr;
    }
    return new IMoreGamesUI_Proxy(page);
}

} // namespace tidelink
