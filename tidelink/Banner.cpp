/*
 * Moves a banner through waiting, sliding in, showing and sliding out, one step per Update once
 * Start has armed it. Waiting and showing share one countdown, and the slides are tweens that
 * change m_offsetY while the laid-out position stays put. The close button is an item of its own
 * inside the banner: it is laid out in the banner's rectangle, copies its offsets and receives the
 * pointer events the banner forwards. A click on it ends in Close, which starts the slide out and
 * tells the page through the handler.
 */
#include "tidelink/Banner.h"

#include "tidelink/Clock.h"
#include "tidelink/EventLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tidelink
{

CBannerCloseButtonItem::CBannerCloseButtonItem(CBannerItem* banner, CBaseUI* page, std::string key, std::string id)
    : CButtonItem(page, std::move(key), std::move(id)), m_banner(banner)
{
}

// Replaces the base version, so the page records no click and runs no action for this button.
void CBannerCloseButtonItem::OnClick()
{
    m_banner->Close();
}

CBannerItem::CBannerItem(CBaseUI* page, std::string key, std::string id)
    : CButtonItem(page, key, id), m_close(this, page, key + ".button.close", id + ".button.close")
{
}

long CBannerItem::Number() const
{
    return kdStrtol(m_id.c_str(), nullptr, 10);
}

int CBannerItem::SetProperty(const char* name, const char* value)
{
    // Its resting place is fixed: just outside the edge it slides in from.
    if (std::strcmp(name, "y") == 0)
        return 0;
    if (std::strcmp(name, "image") == 0)
        return CButtonItem::SetProperty("normal", value);
    static const char kButton[] = "button.";
    if (std::strncmp(name, kButton, sizeof kButton - 1) == 0)
        return m_close.SetProperty(name + sizeof kButton - 1, value);
    return CButtonItem::SetProperty(name, value);
}

bool CBannerItem::Load(bool all)
{
    // Both loads run before the results are combined; joined directly by &&, the close button
    // would wait until the banner's own queue was empty.
    const bool own = CButtonItem::Load(all);
    const bool close = m_close.Load(all);
    return own && close;
}

void CBannerItem::Layout(const TViewport& parent)
{
    // The inset equal to the height puts the banner just outside its edge. With align y 1, a
    // parent 640 high and a banner 60 high, y is 640 - 60 + 60 = 640, and the slide to offset -60
    // brings it fully into view. The height must be known from Load by then.
    m_declaredY = -m_height;
    CButtonItem::Layout(parent);
    m_close.Layout({m_x, m_y, m_width, m_height});
}

void CBannerItem::Start(KDint32 wait, KDint32 transition, KDint32 display)
{
    m_wait = wait;
    m_slideIn = m_slideOut = transition;
    m_display = display;
    m_state = kWaiting;
    m_countdown = wait;
    m_offsetY = 0.0f;
}

void CBannerItem::SlideOut()
{
    m_state = kSlidingOut;
    m_tween = {kEaseIn, m_slideOut, -static_cast<float>(m_alignY * m_height), 0.0f, 0.0f};
}

void CBannerItem::Close()
{
    // A slide already under way is not restarted, but the handler is still called.
    if (m_state != kSlidingOut)
        SlideOut();
    if (m_onClose)
        m_onClose();
}

void CBannerItem::Update()
{
    CButtonItem::Update();
    const KDint64 now = PageTimeMilliseconds();
    // The first Update has no earlier time to measure from and counts as zero, as does a clock
    // that went backwards.
    const KDint64 elapsed = m_lastUpdate == 0 ? 0 : std::max<KDint64>(now - m_lastUpdate, 0);
    m_lastUpdate = now;
    m_countdown = std::max<KDint64>(m_countdown - elapsed, 0);
    switch (m_state)
    {
    case kWaiting:
        if (m_countdown == 0)
        {
            m_state = kSlidingIn;
            m_tween = {kEaseOut, m_slideIn, 0.0f, -static_cast<float>(m_alignY * m_height), 0.0f};
        }
        break;
    case kSlidingIn:
        if (!StepTween(m_tween, m_offsetY, elapsed))
        {
            LogEvent("overlay_show('%s','%s')\n", GetKind(), m_label.c_str());
            m_state = kShowing;
            m_countdown = m_display;
        }
        break;
    case kShowing:
        if (m_countdown == 0)
            SlideOut();
        break;
    case kSlidingOut:
        if (!StepTween(m_tween, m_offsetY, elapsed))
            m_state = kDone;
        break;
    case kDone:
        break;
    }
    // Must come after the state step and before the button's Update, which tests the pointer
    // against the moved rectangle.
    FollowWithCloseButton();
    m_close.Update();
}

void CBannerItem::FollowWithCloseButton()
{
    m_close.m_offsetX = m_offsetX;
    m_close.m_offsetY = m_offsetY;
}

void CBannerItem::Render()
{
    CButtonItem::Render();
    m_close.Render();
}

bool CBannerItem::OnPointerPressed(int x, int y)
{
    // A banner still (or again) mostly outside the screen takes no press.
    if (m_height > 0 && std::fabs(m_offsetY) < 0.9f * static_cast<float>(m_height))
        return true;
    if (m_close.Contains(x, y))
        m_close.OnPointerPressed(x, y);
    else
        CButtonItem::OnPointerPressed(x, y);
    return true;
}

bool CBannerItem::OnPointerReleased(int x, int y)
{
    // A release outside ends both presses without a click.
    if (!Contains(x, y))
    {
        m_pressed = false;
        m_close.Drop();
        return false;
    }
    if (m_close.Pressed())
        return m_close.OnPointerReleased(x, y);
    return CButtonItem::OnPointerReleased(x, y);
}

bool CBannerItem::OnDrag(int previousX, int previousY, int dx, int dy)
{
    if (m_close.OnDrag(previousX, previousY, dx, dy))
        return true;
    return CButtonItem::OnDrag(previousX, previousY, dx, dy);
}

CBannerItem* NextBanner(const TItemList& elements, const CBannerItem* current)
{
    CBannerItem* after = nullptr;
    CBannerItem* least = nullptr;
    for (const auto& element : elements)
    {
        auto* banner = dynamic_cast<CBannerItem*>(element.get());
        if (!banner || !banner->m_visible)
            continue;
        if (!after && current && banner->Number() > current->Number())
            after = banner;
        if (!least || banner->Number() < least->Number())
            least = banner;
    }
    // With banners 1, 2 and 5 in order, 2 leads to 5 and 5 wraps round to 1. A lone visible banner
    // follows itself.
    return after ? after : least;
}

} // namespace tidelink
