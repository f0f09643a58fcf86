// Index of this file:
// [profiles]   the five screen profiles and the nearest one
// [elements]   the element base, images, buttons, the busy indicator
// [page]       life, profile and slide of the page
// [input]      pointer routing, last element first
// [properties] element properties, clicks and their actions, clearing
// [busy]       the busy indicator and the spinner
// [names]      picture names of page files, the skin, property lines

#include "tidelink/BaseUI.h"

#include "tidelink/Clock.h"
#include "tidelink/EventLog.h"
#include "tidelink/Json.h"
#include "tidelink/MainSite.h"
#include "tidelink/TideLink.h"
#include "tidelink/kd/KDFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tidelink
{
// ---- [profiles]

namespace
{

// The 480 x 320 row's skin metrics; the other rows scale them by their UI scale.
constexpr KDint32 kBaseMetrics[28] = {0,   24, 105, 40, 105, 59, 151, 5, 106, 32, 15, 9,   106, 46,
                                      15,  9,  0,   6,  192, 16, 150, 24, 106, 17, 123, 30, 25,  27};

// The indices follow the order of kBaseMetrics, so a change to the table must be matched here.
// With a UI scale of 2 the spinner strip of 192 by 16 becomes 384 with frames of 32.
ScreenProfile MakeProfile(KDint32 width, KDint32 height, KDint32 imageScale, KDint32 uiScale, float zoom)
{
    ScreenProfile p{};
    p.rect = {0, 0, width, height};
    p.imageScale = imageScale;
    p.uiScale = uiScale;
    p.zoom = zoom;
    KDint32 m[28];
    for (int i = 0; i < 28; ++i)
        m[i] = kBaseMetrics[i] * uiScale;
    p.grip = {m[0], m[1], m[2], m[3]};
    p.unused[0] = m[4];
    p.unused[1] = m[5];
    p.unused[2] = m[6];
    p.gripOverlap = m[7];
    p.arrowUp = {m[8], m[9], m[10], m[11]};
    p.arrowDown = {m[12], m[13], m[14], m[15]};
    p.spinnerX = m[16];
    p.spinnerY = m[17];
    p.spinnerWidth = m[18];
    p.spinnerSize = m[19];
    p.busyText = {m[20], m[21], m[22], m[23]};
    p.newMarker = {m[24], m[25], m[26], m[27]};
    return p;
}

// The position in this table is the row number that NearestProfile returns and BuiltInProfile
// takes.
const ScreenProfile kProfiles[kScreenProfileCount] = {
    MakeProfile(480, 320, 1, 1, 1.0f),   MakeProfile(960, 640, 2, 2, 2.0f),  MakeProfile(1024, 768, 1, 2, 2.0f),
    MakeProfile(1920, 1080, 1, 2, 2.0f), MakeProfile(2048, 1536, 2, 4, 4.0f),
};

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && kdStrncasecmp(text.c_str(), prefix, n) == 0;
}

// Only web and mail links leave the game; anything else a page file names could start a program
// or read a local file.
bool IsWebOrMailLink(const std::string& action)
{
    return StartsWithNoCase(action, "http://") || StartsWithNoCase(action, "https://") ||
           StartsWithNoCase(action, "mailto:");
}

} // namespace

KDint32 PageNumber(const char* text)
{
    // The clamp is done on the long value, before the cast could cut it down to a different
    // number. Text without leading digits gives 0.
    return static_cast<KDint32>(std::clamp<long>(kdStrtol(text, nullptr, 10), -kMaxPageNumber, kMaxPageNumber));
}

const ScreenProfile& BuiltInProfile(int row)
{
    return kProfiles[std::clamp(row, 0, kScreenProfileCount - 1)];
}

// Comparing longer with longer and shorter with shorter makes portrait and landscape equal. 1280 x
// 720 is 320 + 80 = 400 away from 960 x 640 but 256 + 48 = 304 from 1024 x 768, so row 2 wins. On
// a tie the earlier row stays.
int NearestProfile(KDint32 width, KDint32 height)
{
    const KDint64 longer = std::max(width, height), shorter = std::min(width, height);
    int best = 0;
    KDint64 bestDistance = -1;
    for (int i = 0; i < kScreenProfileCount; ++i)
    {
        const KDint64 distance = std::llabs(longer - kProfiles[i].rect.width) + std::llabs(shorter - kProfiles[i].rect.height);
        if (bestDistance < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// ---- [elements]

CItem::CItem(CBaseUI* page, std::string key, std::string id) : m_page(page), m_key(std::move(key)), m_id(std::move(id))
{
}

const char* CItem::GetProperty(const char* name)
{
    if (std::strcmp(name, "enabled") == 0)
        return m_enabled ? "true" : "false";
    return nullptr;
}

// Returns 0 when the property was taken, 1 for an unknown name and 2 for a date that could not be
// used. ApplyPropertyLine discards the whole element on 2 and lets 1 pass, so overrides must keep
// these meanings.
int CItem::SetProperty(const char* name, const char* value)
{
    if (std::strcmp(name, "enabled") == 0)
    {
        m_enabled = kdStrcasecmp(value, "true") == 0;
        return 0;
    }
    // Alignments are plain choices and stay unscaled, while x and y are in page units and are
    // multiplied by the page's scale.
    KDint32* plain = std::strcmp(name, "align_x") == 0 ? &m_alignX : std::strcmp(name, "align_y") == 0 ? &m_alignY : nullptr;
    KDint32* scaled = std::strcmp(name, "x") == 0 ? &m_declaredX : std::strcmp(name, "y") == 0 ? &m_declaredY : nullptr;
    if (plain || scaled)
    {
        const KDint32 number = PageNumber(value);
        if (plain)
            *plain = number;
        else
        {
            *scaled = number * m_page->GetScale();
            // This is the bare declared position; alignment and the parent's origin come in with
            // the next Layout.
            m_x = m_declaredX;
            m_y = m_declaredY;
        }
        return 0;
    }
    TTime* date = std::strcmp(name, "from") == 0 ? &m_from : std::strcmp(name, "to") == 0 ? &m_to : nullptr;
    if (!date)
        return 1;
    static const char kRelease[] = "releasedate:";
    *date = std::strncmp(value, kRelease, sizeof kRelease - 1) == 0 ? GetReleaseDate(value + sizeof kRelease - 1)
                                                                   : ParseDate(value);
    // UpdateVisible takes a date of 0 as no limit, so an unreadable date has to be reported here
    // or the element would show without that limit.
    return *date > 0 ? 0 : 2;
}

// With all false one picture is loaded per call, which spreads the work over several calls. The
// result tells whether the queue is empty: three waiting pictures give false, false, true.
bool CItem::Load(bool all)
{
    if (all)
    {
        for (CPicture* picture : m_pending)
            picture->Load();
        m_pending.clear();
        return true;
    }
    if (!m_pending.empty())
    {
        m_pending.front()->Load();
        m_pending.erase(m_pending.begin());
    }
    return m_pending.empty();
}

// Alignment 0 centres, 1 measures inwards from the right or bottom edge, and other values measure
// from the left or top. In a parent 960 wide, an item 100 wide with x 20 lands at 20, 450 or 840
// for alignments -1, 0 and 1. Starting from the declared values lets Layout run repeatedly without
// the shifts adding up.
void CItem::Layout(const TViewport& parent)
{
    m_x = m_declaredX;
    m_y = m_declaredY;
    if (m_alignX == 1)
        m_x = parent.width - m_width - m_x;
    else if (m_alignX == 0)
        m_x = m_x + parent.width / 2 - m_width / 2;
    if (m_alignY == 0)
        m_y = parent.height / 2 + m_y - m_height / 2;
    else if (m_alignY == 1)
        m_y = parent.height - m_height - m_y;
    m_x += parent.x;
    m_y += parent.y;
}

void CItem::UpdateVisible()
{
    const TTime now = PageCalendarTime();
    // The start is included and the end is not, so an element ending at the moment another begins
    // does not overlap it.
    m_visible = m_enabled && (m_from == 0 || now >= m_from) && (m_to == 0 || now < m_to);
}

// Follows the sliding offset, not just the laid-out place. The right and bottom edges are
// excluded, so an item of zero size, such as one whose picture has no size yet, contains no point.
bool CItem::Contains(int x, int y) const
{
    const float left = static_cast<float>(m_x) + m_offsetX, top = static_cast<float>(m_y) + m_offsetY;
    return x >= left && y >= top && x < left + static_cast<float>(m_width) && y < top + static_cast<float>(m_height);
}

void CItem::LoadAnimation(CAnimation& animation, const char* name)
{
    std::string path;
    if (!m_page->ResolveImageName(name, path))
    {
        animation.Clear();
        return;
    }
    animation.Load(m_page->Device(), path.c_str());
    // The frames are only queued here, and Load reads them later. The queue holds plain pointers
    // into the animation, so they must be taken out before that animation is replaced or
    // destroyed.
    for (size_t i = 0; i < animation.FrameCount(); ++i)
        m_pending.push_back(animation.Frame(i));
}

void CItem::DrawFrame(const CAnimation& animation, KDuint32 colour) const
{
    animation.Current().Draw(m_x + static_cast<KDint32>(m_offsetX), m_y + static_cast<KDint32>(m_offsetY), 0, 0,
                             m_width, m_height, colour);
}

int CImageItem::SetProperty(const char* name, const char* value)
{
    if (std::strcmp(name, "image") != 0)
        return CItem::SetProperty(name, value);
    // Pictures of the old animation may still wait in the queue.
    m_pending.clear();
    LoadAnimation(m_animation, value);
    return 0;
}

bool CImageItem::Load(bool all)
{
    const bool done = CItem::Load(all);
    // The size comes from the current picture and is therefore read after the loading step. Layout
    // uses it for alignment and has to follow.
    m_width = m_animation.Current().Width();
    m_height = m_animation.Current().Height();
    return done;
}

int CButtonItem::SetProperty(const char* name, const char* value)
{
    static const char* const kStateNames[kStates] = {"normal", "press", "hover"};
    for (int state = 0; state < kStates; ++state)
        if (std::strcmp(name, kStateNames[state]) == 0)
        {
            if (m_states[state])
            {
                // The replaced animation's pictures must leave the queue with it.
                for (size_t i = 0; i < m_states[state]->FrameCount(); ++i)
                    std::erase(m_pending, m_states[state]->Frame(i));
            }
            // The old frames of this state have left the queue above, while those of the other
            // states stay and still get loaded. Clearing the whole queue, as the image item does,
            // would lose them.
            m_states[state] = std::make_unique<CAnimation>();
            LoadAnimation(*m_states[state], value);
            return 0;
        }
    if (std::strcmp(name, "label") == 0)
        m_label = value;
    else if (std::strcmp(name, "action") == 0)
        m_action = value;
    else
        return CItem::SetProperty(name, value);
    return 0;
}

bool CButtonItem::Load(bool all)
{
    const bool done = CItem::Load(all);
    // The first state present, in the order normal, press, hover, sets the size for the button,
    // and its other states are drawn at that size too.
    for (const auto& state : m_states)
        if (state)
        {
            m_width = state->Current().Width();
            m_height = state->Current().Height();
            break;
        }
    return done;
}

// A state without a picture falls back to the normal one. The result is null when that is missing
// as well, so callers test it.
CAnimation* CButtonItem::Shown()
{
    return m_states[m_state] ? m_states[m_state].get() : m_states[kNormal].get();
}

void CButtonItem::Update()
{
    // A held button looks pressed only while the pointer is over it. The animation restarts on a
    // change of state alone; restarting it at each Update would hold it at its beginning.
    const int state = !Contains(m_page->LastPointerX(), m_page->LastPointerY()) ? kNormal : m_pressed ? kPress : kHover;
    if (state != m_state)
    {
        m_state = state;
        if (m_states[state])
            m_states[state]->Restart();
    }
    if (CAnimation* shown = Shown())
        shown->Update();
}

void CButtonItem::Render()
{
    if (CAnimation* shown = Shown())
        DrawFrame(*shown);
}

bool CButtonItem::OnPointerPressed(int, int)
{
    m_pressed = true;
    return true;
}

// The position is not tested here: a press counts until OnDrag finds the pointer outside. The flag
// is cleared before OnClick so that the click sees the button already released.
bool CButtonItem::OnPointerReleased(int, int)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    OnClick();
    return true;
}

// The previous point plus the movement is the new pointer position. A press dropped here does not
// come back when the pointer returns. The result is true while the press holds, which stops the
// page from offering the drag to further elements.
bool CButtonItem::OnDrag(int previousX, int previousY, int dx, int dy)
{
    if (m_pressed && !Contains(previousX + dx, previousY + dy))
        m_pressed = false;
    return m_pressed;
}

void CButtonItem::OnClick()
{
    // The click is only noted. The page acts on it after its release loop, because an action may
    // change the list being walked.
    m_page->SetClicked(this);
}

CBusyIndicatorItem::CBusyIndicatorItem(CBaseUI* page, int flags) : CItem(page, "__busyindicator__", ""), m_flags(flags)
{
    // The skin is loaded at once and not through the queue, so the indicator can be drawn without
    // a call to Load. Without a skin path the picture stays unset.
    const std::string skin = page->SkinPath();
    if (!skin.empty())
    {
        m_skin.Set(page->Device(), skin.c_str());
        m_skin.Load();
    }
}

void CBusyIndicatorItem::Layout(const TViewport& parent)
{
    m_x = parent.x;
    m_y = parent.y;
    m_width = parent.width;
    m_height = parent.height;
}

void CBusyIndicatorItem::Render()
{
    IGraphicsDevice* device = m_page->Device();
    const KDint32 x = m_x + static_cast<KDint32>(m_offsetX), y = m_y + static_cast<KDint32>(m_offsetY);
    device->Draw(nullptr, x, y, 0, 0, m_width, m_height, 0xC0000000);
    const ScreenProfile& profile = m_page->Profile();
    if (m_flags & kBusyText)
    {
        const SRect& text = profile.busyText;
        // The text starts one and a half text heights above the middle. At UI scale 1 it is 17
        // high, so it runs from 25 to 8 above the middle, exactly where the centred 16 high
        // spinner begins.
        m_skin.Draw(x + (m_width - text.width) / 2, y + m_height / 2 - text.height * 3 / 2, text.x, text.y, text.width,
                    text.height, 0xFFFFFFFF);
    }
    if (m_flags & kSpinner)
        m_page->DrawSpinner(m_skin, 70, x + m_width / 2, y + m_height / 2, true);
}

// ---- [page]

CBaseUI::CBaseUI(IGraphicsDevice* device, const char* directory, const char* name)
    : m_device(device), m_directory(directory ? directory : ""), m_profile(kProfiles[0]), m_name(name ? name : "")
{
    // Replaces the first row set by the initialiser. It asks the device for its viewport, so the
    // device must not be null.
    ChooseProfile();
    AddContextListener(this);
}

CBaseUI::~CBaseUI()
{
    // Leaves the listener list first, so that no context event reaches a page being taken apart.
    // The elements go next, while the page they point to still exists.
    RemoveContextListener(this);
    m_clicked = nullptr;
    m_elements.clear();
}

unsigned long CBaseUI::AddRef()
{
    return ++m_refs;
}

unsigned long CBaseUI::Release()
{
    // The count is kept in a local because the member is gone after the delete. A caller that gets
    // 0 must not touch the page again.
    const unsigned long left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

void CBaseUI::ChooseProfile()
{
    const TViewport viewport = m_device->GetViewport();
    m_profile = kProfiles[NearestProfile(viewport.width, viewport.height)];
    // The row supplies the scales and metrics, but the real viewport replaces its rectangle.
    // Render compares against this rectangle to notice a change of size.
    m_profile.rect = viewport;
    ConfigMap& config = GetGameConfig();
    if (!config.empty())
    {
        char zoom[64];
        kdSnprintfKHR(zoom, sizeof zoom, "%f", static_cast<double>(m_profile.zoom));
        config["ui.zoom"] = zoom;
    }
}

int CBaseUI::Render()
{
    // A changed viewport empties the page, because positions and pictures were chosen for the old
    // scale.
    if (!(m_device->GetViewport() == m_profile.rect))
        OnViewportChanged();
    const KDust now = PageTimeUST();
    // Nanoseconds become milliseconds, zero on the first frame. The cap of 100 keeps a long stall
    // from turning into one large jump of the slide.
    const KDint64 elapsed =
        m_lastFrame == 0 ? 0 : std::min<KDint64>(static_cast<KDint64>((now - m_lastFrame) / 1000000u), 100);
    m_lastFrame = now;
    // The page slides by one UI-scaled pixel per millisecond: 16 ms at scale 2 move it 32 pixels.
    // The min and max below stop it exactly on the target instead of swinging past it.
    const float step = static_cast<float>(m_profile.uiScale * elapsed);
    auto approach = [step](float& value, KDint32 target) {
        const float t = static_cast<float>(target);
        value = value < t ? std::min(value + step, t) : std::max(value - step, t);
    };
    approach(m_offsetY, m_targetY);
    approach(m_offsetX, m_targetX);
    return 0;
}

// ---- [input]

bool CBaseUI::OnPointerPressed(int x, int y)
{
    // The position is stored even on an inactive page, so the next move measures its distance from
    // here.
    m_pointerDown = true;
    m_lastX = x;
    m_lastY = y;
    if (!IsActive())
        return false;
    bool hit = false;
    // Goes from the last element to the first, and the first to accept the press keeps it from
    // those below. If none accepts, the result still tells whether one lay under the pointer.
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
    {
        CItem& element = **it;
        if (!element.m_visible || !element.Contains(x, y))
            continue;
        hit = true;
        if (element.OnPointerPressed(x, y))
            return true;
    }
    return hit;
}

bool CBaseUI::OnPointerReleased(int x, int y)
{
    m_pointerDown = false;
    if (!IsActive())
        return false;
    bool hit = false;
    // Unlike a press, a release goes to the visible elements wherever the pointer is, so that one
    // the pointer has left can end its press.
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
    {
        CItem& element = **it;
        if (!element.m_visible)
            continue;
        hit = hit || element.Contains(x, y);
        element.OnPointerReleased(x, y);
    }
    // Runs after the loop because an action may clear the elements and break the iteration. The
    // member is reset first, so the click is not handled a second time.
    if (CItem* clicked = m_clicked)
    {
        m_clicked = nullptr;
        OnElementClicked(clicked);
    }
    return hit;
}

bool CBaseUI::OnPointerMoved(int x, int y)
{
    // OnDrag reads the stored position as the previous one, so the new one is saved only
    // afterwards.
    if (m_pointerDown && (x != m_lastX || y != m_lastY))
        OnDrag(x - m_lastX, y - m_lastY);
    m_lastX = x;
    m_lastY = y;
    if (!IsActive())
        return false;
    for (const auto& element : m_elements)
        if (element->m_visible && element->Contains(x, y))
            return true;
    return false;
}

void CBaseUI::OnDrag(int dx, int dy)
{
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
        if ((*it)->m_visible && (*it)->OnDrag(m_lastX, m_lastY, dx, dy))
            return;
}

// ---- [properties]

CItem* CBaseUI::FindElement(TItemList& list, const std::string& key)
{
    for (const auto& element : list)
        if (element->Key() == key)
            return element.get();
    return nullptr;
}

// Splits at the last dot: "button.ok.enabled" gives the key "button.ok" and the property
// "enabled". The property points into name and lasts only as long as that text. Without a dot it
// is left untouched.
CItem* CBaseUI::FindNamed(TItemList& list, const char* name, const char*& property)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return nullptr;
    property = dot + 1;
    return FindElement(list, std::string(name, dot));
}

const char* CBaseUI::GetProperty(const char* name)
{
    const char* property = nullptr;
    CItem* element = FindNamed(m_elements, name, property);
    return element ? element->GetProperty(property) : nullptr;
}

bool CBaseUI::SetProperty(const char* name, const char* value)
{
    const char* property = nullptr;
    CItem* element = value ? FindNamed(m_elements, name, property) : nullptr;
    if (!element || element->SetProperty(property, value) != 0)
        return false;
    // The new value may be the enabled flag or a date, and those take effect only when visibility
    // is worked out again.
    Refresh();
    return true;
}

void CBaseUI::Refresh()
{
    for (const auto& element : m_elements)
        element->UpdateVisible();
}

void CBaseUI::OnElementClicked(CItem* element)
{
    auto* button = dynamic_cast<CButtonItem*>(element);
    if (!button)
        return;
    LogEvent("overlay_tap('%s','%s')\n", button->GetKind(), button->Label().c_str());
    RunButtonAction(*button);
}

void CBaseUI::RunButtonAction(CButtonItem& button)
{
    const std::string& action = button.Action();
    // A button without an action is left to the page's handler, which is told its id. The two
    // fixed words and web or mail links are handled here, and other text is logged and refused.
    if (action.empty())
    {
        if (m_handler)
            m_handler->OnButtonClicked(button.Id().c_str());
    }
    else if (action == "tell_a_friend")
        TellAFriend();
    else if (action == "sign_up")
        SignUp();
    else if (IsWebOrMailLink(action))
    {
        kdOpenURL(action.c_str());
        LogEvent("sys('%s')\n", action.c_str());
    }
    else
        kdLogMessagefKHR("[tidelink] error: action refused, not a web or mail link: %s\n", action.c_str());
}

void CBaseUI::OnViewportChanged()
{
    // The base page puts no elements back, so filling the page again is up to its user.
    ClearElements();
    ChooseProfile();
}

void CBaseUI::ClearElements()
{
    // The clicked element is a plain pointer into the list and would dangle once the list is
    // emptied.
    m_clicked = nullptr;
    m_elements.clear();
}

// ---- [busy]

void CBaseUI::AddBusyIndicator(int flags)
{
    // One indicator at most: a second call changes nothing, and its flags are ignored.
    for (const auto& element : m_elements)
        if (std::strcmp(element->GetKind(), "busyindicator") == 0)
            return;
    auto indicator = std::make_unique<CBusyIndicatorItem>(this, flags);
    indicator->Layout(m_device->GetViewport());
    // At the end of the list it is the first element offered a press, and it covers the whole
    // viewport.
    m_elements.push_back(std::move(indicator));
}

void CBaseUI::RemoveBusyIndicator()
{
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        if (std::strcmp((*it)->GetKind(), "busyindicator") == 0)
        {
            m_elements.erase(it);
            // The erase has invalidated the iterator, so the loop must not go on.
            return;
        }
}

void CBaseUI::DrawSpinner(const CPicture& skin, int period, int x, int y, bool centred) const
{
    const KDint32 size = m_profile.spinnerSize;
    if (size <= 0 || period <= 0)
        return;
    // The frames lie side by side in the skin: 192 / 16 makes 12. With a period of 70 a turn takes
    // 840 ms, and at 1000 ms the frame is 14 % 12 = 2, read from 32 pixels into the strip. The
    // lower bound of 1 keeps the remainder from dividing by zero.
    const KDint64 frames = std::max<KDint64>(m_profile.spinnerWidth / size, 1);
    const KDint32 frame = static_cast<KDint32>((PageTimeMilliseconds() / period) % frames);
    if (centred)
    {
        x -= size / 2;
        y -= size / 2;
    }
    skin.Draw(x, y, m_profile.spinnerX + size * frame, m_profile.spinnerY, size, size, 0xFFFFFFFF);
}

// ---- [names]

namespace
{

// An empty path counts as leaving too. Only a whole ".." part is refused, so "a..b.png" passes,
// while "a/../b.png" does not, although it would end up inside.
bool LeavesFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return true;
    for (const std::string& part : Split(path, "/"))
        if (part == "..")
            return true;
    return false;
}

} // namespace

bool CBaseUI::ResolveImageName(const char* name, std::string& path)
{
    const std::string given = name ? name : "";
    // Animation names become paths with the "*" dropped or numbered, so "..*" or ".*." must not
    // pass either.
    std::string frames = given.substr(0, given.find(':'));
    std::erase(frames, '*');
    if (LeavesFolder(given) || LeavesFolder(frames))
    {
        kdLogMessagefKHR("[tidelink] error: image name outside the page's folder refused '%s'\n", given.c_str());
        return false;
    }
    path = ScaledImageName((std::string(GetDirectory()) + given).c_str(), GetScale());
    return true;
}

std::string CBaseUI::SkinPath() const
{
    SContext& c = Context();
    if (!c.mainSite)
        return "";
    ConfigMap& config = GetGameConfig();
    // Looked up with find, because indexing would add an empty entry to the shared config. The
    // path is scaled by the UI scale to match the skin metrics, not by the scale used for page
    // images.
    const auto skin = config.find("ui.png");
    if (skin == config.end() || skin->second.empty())
        return "";
    return ScaledImageName((std::string(c.mainSite->GetSitePath()) + skin->second).c_str(), m_profile.uiScale);
}

void CBaseUI::ApplyPropertyLine(TItemList& list, const std::string& key, const std::string& rawValue, const TMaker& make,
                                std::set<std::string>& rejected)
{
    // "banner.3.button.normal" splits into type "banner", id "3" and property "button.normal"; the
    // property may hold further dots. Keys with fewer than two dots or nothing after the second
    // are ignored.
    const size_t first = key.find('.');
    const size_t second = first == std::string::npos ? first : key.find('.', first + 1);
    if (second == std::string::npos || second + 1 >= key.size())
        return;
    std::string value = Trim(rawValue, " \t\r\n");
    // Expansion comes before the empty test, so a line whose variables expand to nothing is
    // dropped as well.
    ExpandVariables(value, GetGameConfig(), EConfigSource::Downloaded);
    if (value.empty())
        return;
    const std::string elementKey = key.substr(0, second);
    // Without this, a later line for a discarded element would create it anew, without the date
    // that ruled it out. The same set must therefore be passed for all lines of a page.
    if (rejected.count(elementKey))
        return;
    CItem* element = FindElement(list, elementKey);
    if (!element)
    {
        element = make(key.substr(0, first), elementKey, key.substr(first + 1, second - first - 1));
        if (!element)
            return;
        // The list takes ownership of the pointer that make returned. A null from make skips the
        // line.
        list.emplace_back(element);
    }
    if (element->SetProperty(key.c_str() + second + 1, value.c_str()) == 2)
    {
        rejected.insert(elementKey);
        // The pointer to the clicked element has to go before the element is destroyed.
        if (m_clicked == element)
            m_clicked = nullptr;
        std::erase_if(list, [element](const std::unique_ptr<CItem>& e) { return e.get() == element; });
    }
}

} // namespace tidelink
