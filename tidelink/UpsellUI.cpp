/*
 * Draws and drives a page of elements read from a text file. ReadPageFile fills m_loading and sets
 * state 0; each Render then lets one element load until none has pictures pending, swaps the list
 * into m_elements, lays it out and goes to state 100. In the slide view, touches and Update share
 * m_scroll, m_tween and m_state: a press starts a drag, releasing or leaving the view turns it
 * into a tween towards a page edge, and at rest a countdown starts the next tween.
 */
#include "tidelink/UpsellUI.h"

#include "tidelink/Clock.h"
#include "tidelink/EventLog.h"
#include "tidelink/kd/KDFileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tidelink
{

// ---- the slide view

int CSlideViewItem::SetProperty(const char* name, const char* value)
{
    if (std::strcmp(name, "image") == 0)
    {
        // m_pending holds pointers to the frames, so the old ones must leave it before
        // LoadAnimation replaces the animation they belong to.
        for (size_t i = 0; i < m_pages.FrameCount(); ++i)
            std::erase(m_pending, m_pages.Frame(i));
        LoadAnimation(m_pages, value);
        m_countdown = m_pages.FrameTime();
        return 0;
    }
    static const char kIndicator[] = "pageindicator.";
    if (std::strncmp(name, kIndicator, sizeof kIndicator - 1) != 0)
        return CItem::SetProperty(name, value);
    const char* part = name + sizeof kIndicator - 1;
    if (std::strcmp(part, "x") == 0 || std::strcmp(part, "y") == 0)
    {
        // Relative to the slide view, whose own x and y come first in the file.
        const KDint32 number = PageNumber(value) * m_page->GetScale();
        // A scaled number of 200 with m_declaredX at 40 stores 160, which Render adds to wherever
        // the view was laid out.
        if (part[0] == 'x')
            m_indicatorX = number - m_declaredX;
        else
            m_indicatorY = number - m_declaredY;
        return 0;
    }
    if (std::strcmp(part, "on") == 0 || std::strcmp(part, "off") == 0)
    {
        LoadDot(part[1] == 'n' ? m_on : m_off, value);
        return 0;
    }
    return 1;
}

void CSlideViewItem::LoadDot(CPicture& dot, const char* name)
{
    // Removed first, so that setting a dot twice does not queue it twice. A name that can't be
    // resolved stays out of the queue and so does not hold up the page.
    std::erase(m_pending, &dot);
    std::string path;
    if (!m_page->ResolveImageName(name, path))
    {
        dot.Set(m_page->Device(), "");
        return;
    }
    dot.Set(m_page->Device(), path.c_str());
    m_pending.push_back(&dot);
}

bool CSlideViewItem::Load(bool all)
{
    const bool done = CItem::Load(all);
    if (m_pages.FrameCount() > 0)
    {
        // The first page gives the size used to draw every page, and the off dot below gives the
        // size for both dot pictures.
        m_width = m_pages.Frame(0)->Width();
        m_height = m_pages.Frame(0)->Height();
    }
    m_dotWidth = m_off.Width();
    m_dotHeight = m_off.Height();
    return done;
}

void CSlideViewItem::UpdateVisible()
{
    CItem::UpdateVisible();
    if (m_pages.FrameCount() == 0)
        m_visible = false;
}

void CSlideViewItem::Wrap()
{
    const float total = static_cast<float>(m_pages.FrameCount()) * static_cast<float>(m_width);
    // fmod keeps the sign, hence the correction after it: with three pages of 100 pixels, 320
    // becomes 20 and -30 becomes 270.
    m_scroll = std::fmod(m_scroll, total);
    if (m_scroll < 0.0f)
        m_scroll += total;
}

void CSlideViewItem::Update()
{
    const KDint64 now = PageTimeMilliseconds();
    // The first call counts as no time elapsed, and so does a clock that went backwards.
    const KDint64 elapsed = m_lastUpdate == 0 ? 0 : std::max<KDint64>(now - m_lastUpdate, 0);
    m_lastUpdate = now;
    m_countdown = std::max<KDint64>(m_countdown - elapsed, 0);
    if (!Scrollable())
        return;
    const KDint32 interval = m_pages.FrameTime();
    // Speed is the scroll since the previous Update: 12 pixels in 16 ms give 0.75. At least 1 ms
    // is assumed, so two updates within the same millisecond don't divide by zero.
    if (m_state == kDragging)
        m_velocity = (m_scroll - m_previousScroll) / static_cast<float>(std::max<KDint64>(elapsed, 1));
    else if (m_state == kAnimating)
    {
        if (!StepTween(m_tween, m_scroll, elapsed))
        {
            m_state = kIdle;
            m_countdown = interval;
        }
    }
    else if (m_countdown == 0)
    {
        m_state = kAnimating;
        Wrap();
        // The slide show keeps the direction of the last tween, so it runs backwards after a drag
        // that settled on the lower page. The initial tween goes from 0 to 1, which makes the
        // first advance a forward one.
        const float direction = m_tween.to > m_tween.from ? 1.0f : m_tween.to < m_tween.from ? -1.0f : 0.0f;
        m_tween = {kEaseInOut, interval, m_scroll, m_scroll + static_cast<float>(m_width) * direction, 0.0f};
    }
    m_previousScroll = m_scroll;
}

void CSlideViewItem::Render()
{
    if (!Scrollable())
        return;
    const KDint64 pages = static_cast<KDint64>(m_pages.FrameCount());
    const KDint64 total = pages * m_width;
    // Scroll may be negative or past the last page here. With three pages of 100 pixels, -30 gives
    // p = 270, so i = 2 and c = 70: page 2 fills the left 30 pixels from its column 70, and page 0
    // the other 70.
    const KDint64 p = ((total + static_cast<KDint64>(m_scroll)) % total + total) % total;
    const KDint64 i = p / m_width;
    const KDint32 c = static_cast<KDint32>(p % m_width);
    const KDint32 x = m_x + static_cast<KDint32>(m_offsetX), y = m_y + static_cast<KDint32>(m_offsetY);
    m_pages.Frame(static_cast<size_t>(i))->Draw(x, y, c, 0, m_width - c, m_height, 0xFFFFFFFF);
    if (c > 0)
        m_pages.Frame(static_cast<size_t>((i + 1) % pages))->Draw(x + m_width - c, y, 0, 0, c, m_height, 0xFFFFFFFF);
    // The dot follows the page that takes up more than half of the view; in the example above 30 <
    // 50, so page 0 is marked.
    const KDint64 current = (m_width - c < m_width / 2 ? i + 1 : i) % pages;
    for (KDint64 k = 0; k < pages; ++k)
    {
        const CPicture& dot = k == current ? m_on : m_off;
        // The row is centred on the indicator position: three dots of 10 pixels around 50 start at
        // 35, 45 and 55.
        dot.Draw(static_cast<KDint32>(x + m_indicatorX - pages * m_dotWidth / 2 + m_dotWidth * k),
                 y + m_indicatorY - m_dotHeight / 2, 0, 0, m_dotWidth, m_dotHeight, 0xFFFFFFFF);
    }
}

bool CSlideViewItem::OnPointerPressed(int, int)
{
    if (!Scrollable())
        return false;
    m_state = kDragging;
    m_velocity = 0.0f;
    return true;
}

bool CSlideViewItem::OnDrag(int previousX, int previousY, int dx, int dy)
{
    if (m_state != kDragging)
        return false;
    // The previous position plus the movement is where the pointer is now. Moving left raises the
    // scroll, so the pages follow the finger; outside the view the drag ends as if released there.
    if (Contains(previousX + dx, previousY + dy))
        m_scroll -= static_cast<float>(dx);
    else
        OnPointerReleased(previousX + dx, previousY + dy);
    return true;
}

bool CSlideViewItem::OnPointerReleased(int, int)
{
    if (m_state != kDragging)
        return false;
    m_state = kAnimating;
    Wrap();
    const float width = static_cast<float>(m_width);
    const float start = std::floor(m_scroll / width) * width;
    const float next = start + width;
    // The point on the curve where the tween would already be at this scroll, so settling begins
    // without a jump. Halfway between two pages it is 0.5. The curve is symmetric, so the way back
    // starts at 1 - l.
    const float l = InverseEaseInOut((m_scroll - start) / width);
    // No frame time, no movement: the drag's speed only ever shortens the settling.
    float duration = static_cast<float>(m_pages.FrameTime());
    // With a width of 300 and a speed of 2, the limit is 900 / 2 = 450 ms; speeds below 1 count as
    // 1 and give 900.
    if (m_velocity != 0.0f)
        duration = std::min(duration, width * 3.0f / std::max(std::fabs(m_velocity), 1.0f));
    const float projected = m_scroll + duration * m_velocity * (m_velocity >= 0.0f ? 1.0f - l : l);
    const KDint32 ms = static_cast<KDint32>(duration);
    // Without speed the nearer page wins: at scroll 130 with a width of 100, l is about 0.37, so
    // it settles back to 100. A forward drag goes back only if it is in the first half and its
    // projection falls short of the next page; a backward one only if its projection reaches the
    // start.
    if ((m_velocity >= 0.0f && next > projected && l <= 0.5f) || (m_velocity < 0.0f && start >= projected))
        m_tween = {kEaseInOut, ms, next, start, 1.0f - l};
    else
        m_tween = {kEaseInOut, ms, start, next, l};
    return true;
}

// ---- the upsell screen

namespace
{

std::string WithSlash(const char* directory)
{
    std::string text = directory ? directory : "";
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

} // namespace

CUpsellUI::CUpsellUI(IGraphicsDevice* device, IEventHandler* handler, const char* directory)
    : CBaseUI(device, WithSlash(directory).c_str(), "upsell")
{
    m_handler = handler;
    ReadPageFile();
    LogEvent("%s(true)\n", m_name.c_str());
}

CUpsellUI::~CUpsellUI()
{
    LogEvent("%s(false)\n", m_name.c_str());
    // Inside a destructor the call resolves to this class's own version, which empties m_loading
    // as well as the base's list while both still exist.
    ClearElements();
}

void CUpsellUI::ReadPageFile()
{
    m_state = 0;
    m_profile.rect = m_device->GetViewport();
    AddBusyIndicator(CBusyIndicatorItem::kSpinner);
    const std::string path = m_directory + m_name + "-" + Context().ids[kIdGame] + ".txt";
    KDFile* file = kdFopen(path.c_str(), "r");
    // A missing file is not fatal: it adds no elements to wait for, so Render can still go on to
    // state 100.
    if (!file)
    {
        kdLogMessagefKHR("[upsell screen] warning: can't load %s\n", path.c_str());
        return;
    }
    ReadPage(file);
    kdFclose(file);
}

void CUpsellUI::ReadPage(KDFile* file)
{
    const TMaker make = [this](const std::string& kind, const std::string& key, const std::string& id) -> CItem* {
        if (kind == "image")
            return new CImageItem(this, key, id);
        if (kind == "button")
            return new CButtonItem(this, key, id);
        if (kind == "slideview")
            return new CSlideViewItem(this, key, id);
        return nullptr;
    };
    std::set<std::string> rejected;
    ReadStreamLines(file, [&](const char* line) {
        const char* equals = std::strchr(line, '=');
        // The first "=" splits the line, so a value may contain more of them; lines without one
        // are ignored.
        if (equals)
            ApplyPropertyLine(m_loading, std::string(line, equals), equals + 1, make, rejected);
    });
}

int CUpsellUI::Render()
{
    CBaseUI::Render();
    if (m_state == 0)
    {
        auto loading = std::find_if(m_loading.begin(), m_loading.end(), [](const auto& e) { return e->HasPending(); });
        if (loading != m_loading.end())
            (*loading)->Load(false);
        else
        {
            m_state = 100;
            RemoveBusyIndicator();
            std::swap(m_elements, m_loading);
            LayOut();
        }
    }
    // Updating runs as a pass of its own, so every element has moved on before the first one is
    // drawn.
    for (const auto& element : m_elements)
        if (element->m_visible)
            element->Update();
    for (const auto& element : m_elements)
        if (element->m_visible)
            element->Render();
    return 0;
}

// Places the largest element, and any of exactly its size, against the screen, and the rest
// against the rectangle that results. A button over a background thus follows the background, not
// the screen edges. With several of that size the last one placed is the reference. On an empty
// page largest stays null, but neither loop then reads it.
void CUpsellUI::LayOut()
{
    const TViewport screen{0, 0, m_profile.rect.width, m_profile.rect.height};
    CItem* largest = nullptr;
    for (const auto& element : m_elements)
        if (!largest || element->Area() > largest->Area())
            largest = element.get();
    TViewport reference = screen;
    const auto sameSize = [largest](const CItem& e) {
        return e.m_width == largest->m_width && e.m_height == largest->m_height;
    };
    for (const auto& element : m_elements)
        if (sameSize(*element))
        {
            element->Layout(screen);
            reference = {element->m_x, element->m_y, element->m_width, element->m_height};
        }
    for (const auto& element : m_elements)
        if (!sameSize(*element))
            element->Layout(reference);
    Refresh();
}

const char* CUpsellUI::GetProperty(const char* name)
{
    const char* property = nullptr;
    // Until the swap in Render the file's elements are in m_loading, so that list is searched
    // before the base class is asked.
    if (CItem* element = FindNamed(m_loading, name, property))
        return element->GetProperty(property);
    return CBaseUI::GetProperty(name);
}

bool CUpsellUI::SetProperty(const char* name, const char* value)
{
    const char* property = nullptr;
    CItem* element = FindNamed(m_loading, name, property);
    if (!element || !value)
        return CBaseUI::SetProperty(name, value);
    // An element answers 0 when it took the value; anything else is reported as false and skips
    // the visibility pass.
    if (element->SetProperty(property, value) != 0)
        return false;
    for (const auto& e : m_loading)
        e->UpdateVisible();
    return true;
}

void CUpsellUI::OnElementClicked(CItem* element)
{
    LogEvent("%s_action('%s')\n", m_name.c_str(), element->Id().c_str());
    if (auto* button = dynamic_cast<CButtonItem*>(element))
        RunButtonAction(*button);
}

void CUpsellUI::OnViewportChanged()
{
    CBaseUI::OnViewportChanged();
    ReadPageFile();
}

void CUpsellUI::ClearElements()
{
    CBaseUI::ClearElements();
    m_loading.clear();
}

} // namespace tidelink

namespace tidelink
{

// Answers null if the context check fails or the device or directory is missing; a null handler is
// allowed. The caller gets a proxy around the screen, not the screen itself.
IMoreGamesUI* CreateUpsellScreenUI(IGraphicsDevice* device, IEventHandler* handler, const char* directory)
{
    if (!CheckContext("tidelink::IMoreGamesUI *tidelink::CreateUpsellScreenUI(tidelink::IGraphicsDevice *, "
                      "tidelink::IEventHandler *, const char *)"))
        return nullptr;
    if (!device || !directory)
    {
        kdLogMessagefKHR("[tidelink] error: invalid parameter\n");
        return nullptr;
    }
    return new IMoreGamesUI_Proxy(new CUpsellUI(device, handler, directory));
}

} // namespace tidelink
