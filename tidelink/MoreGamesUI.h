#pragma once

// The more-games page: the site's HTML pages with a native layer on top, drawn from the per-game
// skin "ui.png": a grip at the bottom edge that opens and closes the pages, a marker while new
// content waits, and the "uibanner.*" banners taking turns at the screen edge. Without its skin
// the page takes no input and draws no grip.

#include "tidelink/Banner.h"
#include "tidelink/HtmlUI.h"

namespace tidelink
{

class CMoreGamesUI : public CHtmlUI
{
public:
    CMoreGamesUI(IGraphicsDevice* device, const char* sitePath);

    int Render() override;
    void OnElementClicked(CItem* element) override;
    void OnViewportChanged() override;
    void ClearElements() override;
    bool IsActive() override { return m_skin.Width() > 0; }
    bool Open() override;

    CButtonItem* Grip() const { return m_grip; }
    CBannerItem* CurrentBanner() const { return m_current; }
    const SBannerTimings& Timings() const { return m_timings; }
    bool BannersClosed() const { return m_bannersClosed; }

private:
    void LoadSkin();
    void BuildElements();
    void MakeGrip();
    void DrawGrip();
    void RotateBanners();

    CPicture m_skin;
    CButtonItem* m_grip = nullptr;
    SBannerTimings m_timings;
    CBannerItem* m_current = nullptr;
    bool m_bannersClosed = false;
};

} // namespace tidelink
