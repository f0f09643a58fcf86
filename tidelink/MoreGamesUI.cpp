/*
 * Builds and draws the native layer over the HTML pages from the "ui" keys of the game
 * configuration. The constructor loads the skin, reads the banner timings and then builds the
 * elements; a viewport change repeats the skin and element steps but keeps the timings. Each
 * Render lets the base draw first, then adds elements, grip and overlays, and finally sees whether
 * the next banner may start. m_grip and m_current are plain pointers to elements that m_elements
 * owns, so they must be reset whenever that list is cleared.
 */
#include "tidelink/MoreGamesUI.h"

#include "tidelink/MainSite.h"

#include <algorithm>
#include <cstring>

namespace tidelink
{
namespace
{

// The text lies inside the shared configuration map, so use it before a later GetGameConfig call
// can reload that map. Null means the key is absent, which is different from an empty value.
const char* GameValue(const char* key)
{
    ConfigMap& config = GetGameConfig();
    const auto found = config.find(key);
    return found == config.end() ? nullptr : found->second.c_str();
}

// An absent key leaves the value as it was, so the defaults survive; a negative number becomes 0.
void TakeMilliseconds(KDint32& value, const char* key)
{
    if (const char* text = GameValue(key))
        value = std::max<KDint32>(PageNumber(text), 0);
}

float GameFloat(const char* key)
{
    const char* text = GameValue(key);
    return text ? kdStrtof(text, nullptr) : 0.0f;
}

} // namespace

CMoreGamesUI::CMoreGamesUI(IGraphicsDevice* device, const char* sitePath)
    : CHtmlUI(device, sitePath, "ui.", "moregames")
{
    LoadSkin();
    TakeMilliseconds(m_timings.firstWait, "ui.banners.timeout");
    TakeMilliseconds(m_timings.transition, "ui.banners.transition.time");
    TakeMilliseconds(m_timings.display, "ui.banners.display.time");
    TakeMilliseconds(m_timings.pause, "ui.banners.pause.time");
    BuildElements();
}

void CMoreGamesUI::LoadSkin()
{
    const std::string path = SkinPath();
    m_skin.Set(m_device, path.c_str());
    if (!path.empty())
        m_skin.Load();
}

// Adds to m_elements without emptying it, so the list has to be cleared before a rebuild.
void CMoreGamesUI::BuildElements()
{
    // "uibutton.<id>.<property>" and "uibanner.<id>.<property>": the kind follows the "ui".
    const TMaker make = [this](const std::string& first, const std::string& key, const std::string& id) -> CItem* {
        // Cuts off the leading "ui": "uibutton" gives "button". The min keeps substr in range for
        // a shorter text, and an unknown kind yields no element.
        const std::string kind = first.substr(std::min<size_t>(first.size(), 2));
        if (kind == "button")
            return new CButtonItem(this, key, id);
        if (kind == "banner")
        {
            auto* banner = new CBannerItem(this, key, id);
            // Neither ClearElements nor a rebuild resets this flag, so closed banners stay closed
            // for the life of the page.
            banner->SetCloseHandler([this] { m_bannersClosed = true; });
            return banner;
        }
        return nullptr;
    };
    std::set<std::string> rejected;
    ConfigMap& config = GetGameConfig();
    // The map is sorted, so the keys starting with "ui" lie together: begin at the first and stop
    // at the first key without that prefix.
    for (auto it = config.lower_bound("ui"); it != config.end() && it->first.rfind("ui", 0) == 0; ++it)
        ApplyPropertyLine(m_elements, it->first, it->second, make, rejected);
    const TViewport viewport = m_profile.rect;
    for (const auto& element : m_elements)
    {
        element->Load(true);
        element->Layout(viewport);
        element->UpdateVisible();
    }

    LockConfig();
    const auto stored = Context().settings.find("current.banner.id");
    // Copied while the configuration is locked, because the search below runs after CommitConfig;
    // false says that nothing was changed.
    const std::string currentId = stored == Context().settings.end() ? "" : stored->second;
    CommitConfig(false);
    m_current = nullptr;
    // Rotation goes on from the stored banner only if it still exists and is visible; otherwise
    // m_current stays null.
    for (const auto& element : m_elements)
    {
        auto* banner = dynamic_cast<CBannerItem*>(element.get());
        if (banner && banner->m_visible && banner->Id() == currentId)
        {
            m_current = banner;
            break;
        }
    }
    MakeGrip();
}

void CMoreGamesUI::MakeGrip()
{
    auto grip = std::make_unique<CButtonItem>(this, "__moregames__", "moregames");
    const TViewport viewport = m_profile.rect;
    grip->m_width = m_profile.grip.width;
    grip->m_height = m_profile.grip.height;
    // Centred, then moved by a shift in scaled pixels and an alignment in half viewports. With a
    // viewport of 1000, a grip of 200, scale 2, shift 10 and align 0.5 this is 400 + 20 + 250 =
    // 670; an align of 1 alone puts the grip's centre on the right edge.
    const float x = static_cast<float>((viewport.width - grip->m_width) / 2) +
                    static_cast<float>(m_profile.uiScale) * GameFloat("ui.grip.shift") +
                    GameFloat("ui.grip.align") * static_cast<float>(viewport.width) / 2.0f;
    grip->m_x = static_cast<KDint32>(std::clamp<float>(x, -kMaxPageNumber, kMaxPageNumber));
    // The overlap pushes the grip past the bottom edge: height 600, grip 40 and overlap 4 give
    // 564, so the last 4 rows fall outside.
    grip->m_y = viewport.height - grip->m_height + m_profile.gripOverlap;
    m_grip = grip.get();
    m_elements.push_back(std::move(grip));
}

void CMoreGamesUI::ClearElements()
{
    CHtmlUI::ClearElements();
    m_current = nullptr;
    m_grip = nullptr;
}

void CMoreGamesUI::OnViewportChanged()
{
    CHtmlUI::OnViewportChanged();
    LoadSkin();
    BuildElements();
}

bool CMoreGamesUI::Open()
{
    // Opening the page counts as seeing the new content, so the flag goes before the base opens
    // and whatever the base returns.
    if (CMainSiteService* site = Context().mainSite)
        site->SetUpdated(false);
    return CHtmlUI::Open();
}

void CMoreGamesUI::OnElementClicked(CItem* element)
{
    if (element && element == m_grip)
    {
        // Any state other than 0 closes, so a click at 40, halfway through, goes back to 0.
        SetState(GetState() == 0 ? 100 : 0);
        return;
    }
    CHtmlUI::OnElementClicked(element);
}

int CMoreGamesUI::Render()
{
    const int result = CHtmlUI::Render();
    if (!IsActive() || !m_device)
        return result;
    const bool open = GetState() == 100;
    // Fully open pages leave out the elements. Otherwise all visible ones are updated before any
    // is drawn, and overlays wait until after the grip so that they cover it.
    if (!open)
    {
        for (const auto& element : m_elements)
            if (element->m_visible)
                element->Update();
        for (const auto& element : m_elements)
            if (element->m_visible && !element->IsOverlay())
                element->Render();
    }
    if (m_offsetY == 0.0f)
        DrawGrip();
    if (!open)
        for (const auto& element : m_elements)
            if (element->m_visible && element->IsOverlay())
                element->Render();
    if (!m_bannersClosed)
        RotateBanners();
    return result;
}

void CMoreGamesUI::DrawGrip()
{
    if (!m_grip)
        return;
    const CButtonItem& grip = *m_grip;
    const KDuint32 colour = grip.Pressed() ? 0xFFAAAAAA : 0xFFFFFFFF;
    const SRect& source = m_profile.grip;
    m_skin.Draw(grip.m_x, grip.m_y, source.x, source.y, source.width, source.height, colour);
    const KDint32 right = grip.m_x + grip.m_width, bottom = grip.m_y + grip.m_height;
    const KDint32 scale = m_profile.uiScale;
    // While loading, the spinner takes the place of both the arrow and the new-content marker.
    if (IsLoading())
    {
        DrawSpinner(m_skin, 100, right - 23 * scale, bottom - 28 * scale, false);
        return;
    }
    const SRect& arrow = m_profile.arrowUp;
    // One and a half arrow widths from the right leave a gap of half an arrow: with a right edge
    // of 600 and an arrow of 20 it covers 570 to 590.
    m_skin.Draw(right - arrow.width * 3 / 2, grip.m_y + grip.m_height / 2 - arrow.height / 2, arrow.x, arrow.y,
                arrow.width, arrow.height, colour);
    CMainSiteService* site = Context().mainSite;
    if (site && site->IsUpdated())
    {
        const SRect& marker = m_profile.newMarker;
        // The marker is centred at 90% of the grip's width and 10% of its height. On a 200 x 40
        // grip a 16 x 16 marker starts at (172, -4), so it rises 4 pixels above the grip.
        m_skin.Draw(grip.m_x + grip.m_width * 9 / 10 - marker.width / 2, grip.m_y + grip.m_height / 10 - marker.height / 2,
                    marker.x, marker.y, marker.width, marker.height, 0xFFFFFFFF);
    }
}

void CMoreGamesUI::RotateBanners()
{
    for (const auto& element : m_elements)
    {
        const auto* banner = dynamic_cast<const CBannerItem*>(element.get());
        // One banner at a time.
        if (banner && banner->m_visible && banner->State() != CBannerItem::kDone)
            return;
    }
    CBannerItem* next = NextBanner(m_elements, m_current);
    if (!next)
        return;
    m_current = next;
    bool changed = false;
    LockConfig();
    SetConfigValue(changed, "current.banner.id", next->Id().c_str());
    CommitConfig(changed);
    KDint32 wait = m_timings.pause;
    // The first wait serves one banner only: zeroing it makes every later start use the pause.
    if (m_timings.firstWait != 0)
    {
        wait = m_timings.firstWait;
        m_timings.firstWait = 0;
    }
    next->Start(wait, m_timings.transition, m_timings.display);
}

} // namespace tidelink
