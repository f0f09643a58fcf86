/*
 * Fills in a quest layer's description from attributes and from its picture name, and runs the
 * fading and visibility of the layers built on it. A layer is shown when two flags of the
 * description and one of its own are all set. The three setters change one flag each and end in
 * FinishVisibilityChange, which loads, snaps or shows as needed; DoUpdate then moves the alpha
 * toward its target. Duplicates share the description without owning it, so the original layer
 * must outlive them.
 */
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Sexy
{
namespace
{

// The length test must come first: the sizes are unsigned, and the subtraction would wrap for a
// text shorter than the ending.
bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// [SECTION] the description

void QstLayerData::ApplyNameFlags(const std::wstring& name)
{
    // Each rule only moves a flag one way, so flags set earlier by attributes are never undone
    // here.
    if (EndsWith(name, L"_fx"))
        m_isMouseVisible = false;
    if (EndsWith(name, L"_hide"))
        m_isNoDraw = true;
    // Only the last step of a path counts: "room/_lamp" is disabled, while "_lamp" without a slash
    // is not.
    const size_t slash = name.rfind(L'/');
    if (slash != std::wstring::npos && slash + 1 < name.size() && name[slash + 1] == L'_')
        m_isDisabled = true;
    // Wants "_over" followed by exactly two more characters: "lamp_over01" matches, plain
    // "lamp_over" does not.
    if (name.size() >= 7 && name.compare(name.size() - 7, 5, L"_over") == 0)
        m_isDrawOnTop = true;
    // Only names ending in a "back" or "_back" step keep the flag as it was; "room/_back" is thus
    // disabled by the rule above yet not made to ignore the rectangle.
    if (!EndsWith(name, L"/back") && !EndsWith(name, L"/_back"))
        m_isIgnoreBRect = true;
}

void QstLayerData::TakeRecordPlace(SLoadLayerData& record, math::Point2<float>* position,
                                   QstFieldLayer* fieldLayer)
{
    // Counts the layers attached so far, before this one is added: with z 100 and two attached the
    // order is 102, and the next gets 103. Without a field layer the count does not grow, so the
    // next caller gets the same order.
    m_zOrder = record.z + int(record.fieldLayers.size());
    if (position)
        *position = {record.x, record.y};
    record.used = true;
    if (fieldLayer)
        record.fieldLayers.push_back(fieldLayer);
}

bool QstLayerData::IsFadeInstant() const
{
    return std::isinf(m_fadeSpeed);
}

bool QstLayerData::DoParce(const QstXmlElement& element, SLoadLayers& /*layers*/,
                           const std::wstring& /*owner*/, math::Point2<float>* /*position*/,
                           QstFieldLayer* /*fieldLayer*/)
{
    // The current values serve as defaults, so an absent attribute changes nothing.
    m_color = element.GetColor("color", m_color);
    m_isMouseVisible = element.GetBool("mouse_visible", m_isMouseVisible);
    m_isDisabled = element.GetBool("disabled", m_isDisabled);
    m_isNoDraw = element.GetBool("no_draw", m_isNoDraw);
    if (element.HasAttribute("fade_time"))
    {
        // A time of 0 or less (or no number) means at once: an infinite speed, which the fade step
        // turns into a jump rather than multiplying it by the frame time.
        const float time = element.GetFloat("fade_time", 0.0f);
        // A fade_time of 0.5 gives a speed of 2, so a full fade lasts half a second.
        m_fadeSpeed = time > 0.0f ? 1.0f / time : std::numeric_limits<float>::infinity();
    }
    // This attribute and the two below count by being present; their values are not read.
    if (element.HasAttribute("force_load"))
        m_isForceLoad = true;
    if (element.HasAttribute("draw_on_top"))
        m_isDrawOnTop = true;
    if (element.HasAttribute("ignore_brect"))
        m_isIgnoreBRect = true;
    return true;
}

SLoadLayerData* FindLoadLayerDataByMask(SLoadLayerData* first, SLoadLayerData* end, const std::wstring& mask)
{
    // Finds the first name that begins with the mask. A miss gives end, not null, so callers must
    // compare with end before using the result.
    return std::find_if(first, end,
                        [&mask](const SLoadLayerData& record)
                        { return record.name.compare(0, mask.size(), mask) == 0; });
}

bool FadeStep(float& value, float target)
{
    // The step is per call and not per second: from 0 to 1 takes 34 calls, whatever the frame
    // time.
    return Approach(value, 0.03f, target);
}

math::Color FadeColor(float a)
{
    // Darkens along with the fade but never to black: alpha 0 gives grey 0.4, 0.5 gives 0.7 and 1
    // gives 1.
    const float grey = std::clamp(0.6f * a + 0.4f, 0.0f, 1.0f);
    return {grey, grey, grey, std::clamp(a, 0.0f, 1.0f)};
}

void SetFadeColor(render::Graphics* graphics, float a)
{
    graphics->SetColor(FadeColor(a));
}

math::Color MultiplyLayerColor(render::Graphics* graphics, const math::Color& own, float alpha)
{
    // The colour already set is multiplied in, so nested tints add up: own alpha 0.5, layer alpha
    // 0.5 and a current alpha of 1 give 0.25. The caller has to set the returned colour back when
    // done.
    const math::Color saved = graphics->GetColor();
    graphics->SetColor(std::clamp(own.r * saved.r, 0.0f, 1.0f), std::clamp(own.g * saved.g, 0.0f, 1.0f),
                       std::clamp(own.b * saved.b, 0.0f, 1.0f),
                       std::clamp(own.a * alpha * saved.a, 0.0f, 1.0f));
    return saved;
}

// [SECTION] the runtime layer

GameServices* QstLayerListener::DoLayerGetServices()
{
    return GameControllerCommon::Services();
}

GameServices* QstLayerDataListener::DoLayerGetServices()
{
    return GameControllerCommon::Services();
}

GameServices* QstLayer::Services() const
{
    // A layer may have no listener, as QstBRectLayer does, and then goes straight to the common
    // services.
    return m_listener ? m_listener->DoLayerGetServices() : GameControllerCommon::Services();
}

GameServices* QstLayerData::Services() const
{
    return m_listener ? m_listener->DoLayerGetServices() : GameControllerCommon::Services();
}

// The data must not be null, since it is read here. The alpha starts at its target, so a new layer
// does not fade in, and taking over the instant flag keeps the first DoUpdate from seeing a
// change.
QstLayer::QstLayer(QstLayerListener* listener, QstLayerData* data)
    : m_data(data), m_listener(listener), m_instantSeen(data->m_isInstant),
      m_alpha(data->m_isActive && data->m_isGroupVisible ? 1.0f : 0.0f)
{
}

QstLayer::QstLayer(const QstLayer& other) : QstLayer(other.m_listener, other.m_data)
{
    // The delegated constructor leaves ownership on; clearing it keeps the description from being
    // deleted twice.
    m_isOwnData = false;
}

QstLayer::~QstLayer()
{
    if (m_isOwnData)
        delete m_data;
}

bool QstLayer::IsVisible() const
{
    return m_data->m_isActive && m_data->m_isGroupVisible && m_isVisible;
}

void QstLayer::DoUpdate(float dt)
{
    const float target = GetTargetAlpha();
    // The layer whose setter was called has already snapped; this is how its duplicates notice. A
    // switch back to false is only remembered, and the alpha fades on.
    if (m_data->m_isInstant != m_instantSeen)
    {
        // A data-level change made at once reaches every layer sharing the description.
        m_instantSeen = m_data->m_isInstant;
        if (m_instantSeen)
            m_alpha = target;
    }
    // Tested before the multiplication, because an infinite speed times a frame time of 0 is not a
    // number.
    if (m_data->IsFadeInstant())
        m_alpha = target;
    else
        Approach(m_alpha, m_data->m_fadeSpeed * dt, target);
}

void QstLayer::DoShow()
{
    m_instantSeen = m_data->m_isInstant;
    m_alpha = 1.0f;
}

bool QstLayer::DoIsContainsPoint(int x, int y)
{
    // A negative extent spans from that value to 0.
    const auto inside = [](float v, float extent)
    { return extent >= 0.0f ? v >= 0.0f && v <= extent : v >= extent && v <= 0.0f; };
    // Both edges count: a width of 100 holds x from 0 to 100.
    return inside(float(x), m_data->m_width) && inside(float(y), m_data->m_height);
}

void QstLayer::SetVisible(bool visible, bool instant)
{
    // Has to be read before the flag changes, or the turn from hidden to shown would go unnoticed.
    const bool wasShown = IsVisible();
    m_isVisible = visible;
    FinishVisibilityChange(wasShown, visible && m_data->m_isActive && m_data->m_isGroupVisible, instant);
}

void QstLayer::SetLayerVisible(bool visible, bool instant)
{
    const bool wasShown = IsVisible();
    m_data->m_isActive = visible;
    m_data->m_isInstant = instant;
    // A layer whose own flag is off but whose alpha is still above 0 is fading out and may still
    // be drawn, so it qualifies for loading as well.
    FinishVisibilityChange(wasShown, visible && m_data->m_isGroupVisible && (m_isVisible || m_alpha > 0.0f),
                           instant);
}

void QstLayer::SetGroupVisible(bool visible, bool instant)
{
    // Works like SetLayerVisible on the group flag; either flag alone hides every layer that
    // shares the description.
    const bool wasShown = IsVisible();
    m_data->m_isGroupVisible = visible;
    m_data->m_isInstant = instant;
    FinishVisibilityChange(wasShown, visible && m_data->m_isActive && (m_isVisible || m_alpha > 0.0f),
                           instant);
}

// Loading comes first, so DoShow finds the resources already requested. An instant change snaps
// the alpha either way, while DoShow follows only on a turn to shown; a change that is not instant
// therefore fades out in DoUpdate but appears at once.
void QstLayer::FinishVisibilityChange(bool wasShown, bool qualifies, bool instant)
{
    if (qualifies && m_data->m_isLoadRequested && !m_data->m_isLoaded)
    {
        m_data->m_isLoaded = true;
        m_data->DoLoadResources();
    }
    if (instant)
        m_alpha = GetTargetAlpha();
    if (!wasShown && IsVisible())
        DoShow();
}

} // namespace Sexy
