#pragma once

// The more-games page's banners: buttons that rest just outside the top edge (or the bottom edge
// with align y 1), wait, slide into view, show for a while and slide out again, one at a time.
// Each carries a close button that ends the banners for the rest of the page's life.

#include "tidelink/BaseUI.h"
#include "tidelink/Tween.h"

#include <functional>

namespace tidelink
{

class CBannerItem;

class CBannerCloseButtonItem : public CButtonItem
{
public:
    CBannerCloseButtonItem(CBannerItem* banner, CBaseUI* page, std::string key, std::string id);
    const char* GetKind() const override { return "banner_close_button"; }
    void OnClick() override;
    // The press ends without a click.
    void Drop() { m_pressed = false; }

private:
    CBannerItem* m_banner;
};

struct SBannerTimings
{
    KDint32 firstWait = 3000;
    KDint32 transition = 700;
    KDint32 display = 3000;
    KDint32 pause = 2000;
};

class CBannerItem : public CButtonItem
{
public:
    enum EState
    {
        kWaiting,
        kSlidingIn,
        kShowing,
        kSlidingOut,
        kDone
    };

    CBannerItem(CBaseUI* page, std::string key, std::string id);
    const char* GetKind() const override { return "banner"; }
    int SetProperty(const char* name, const char* value) override;
    bool Load(bool all) override;
    void Layout(const TViewport& parent) override;
    void Update() override;
    void Render() override;
    bool OnPointerPressed(int x, int y) override;
    bool OnPointerReleased(int x, int y) override;
    bool OnDrag(int previousX, int previousY, int dx, int dy) override;

    // Waits, then slides in and out over the transition time with the display time between.
    void Start(KDint32 wait, KDint32 transition, KDint32 display);
    // Slides out unless it already does; the page hears of it through the close handler.
    void Close();
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }

    EState State() const { return m_state; }
    CBannerCloseButtonItem& CloseButton() { return m_close; }
    // The id read as a decimal number.
    long Number() const;

private:
    void SlideOut();
    void FollowWithCloseButton();

    CBannerCloseButtonItem m_close;
    EState m_state = kDone;
    KDint32 m_wait = 0, m_slideIn = 0, m_display = 0, m_slideOut = 0;
    KDint64 m_lastUpdate = 0;
    KDint64 m_countdown = 0;
    STween m_tween{kEaseOut, 0, 0.0f, 0.0f, 1.0f};
    std::function<void()> m_onClose;
};

// The banner to show after current among the visible banners of the list: the first whose number
// is greater than current's (none counts as the greatest), else the first with the least number.
// Null when no banner is visible.
CBannerItem* NextBanner(const TItemList& elements, const CBannerItem* current);

} // namespace tidelink
