#include "tidelink/LandingRules.h"
#include "tidelink/LandingUI.h"
#include "tidelink/MainSite.h"
#include "tidelink/MoreGamesUI.h"
#include "tidelink/TideLink.h"

namespace tidelink
{
namespace
{

// Stands in for a host that gives no device: the main screen's size, textures that are never made.
class CNullGraphicsDevice final : public IGraphicsDevice
{
public:
    TViewport GetViewport() override
    {
        KDint width = 0, height = 0;
        kdQueryAttribi(KD_ATTRIB_SCREEN_WIDTH, &width);
        kdQueryAttribi(KD_ATTRIB_SCREEN_HEIGHT, &height);
        return {0, 0, width, height};
    }
    void* CreateTexture(KDint32, KDint32, const void*) override { return reinterpret_cast<void*>(0xDEADBEEF); }
    void ReleaseTexture(void*) override {}
    void Draw(void*, KDint32, KDint32, KDint32, KDint32, KDint32, KDint32, KDuint32) override {}
};

} // namespace

IGraphicsDevice& NullGraphicsDevice()
{
    static CNullGraphicsDevice device;
    return device;
}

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
        device = &NullGraphicsDevice();
    CMainSiteService* site = Context().mainSite;
    if (!site || !LandingRulesAllow())
        return nullptr;
    auto* page = new CLandingUI(device, site->GetSitePath());
    if (!page->HasHtml() || !page->SetState(100))
    {
        page->Release();
        return nullptr;
    }
    return new IMoreGamesUI_Proxy(page);
}

} // namespace tidelink
