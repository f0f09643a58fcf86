/*
 * Turns presses on a line and a dot into slider values. GetCaptureData starts the gesture: a hit
 * on the line begins a glide, a hit on the dot a plain drag. The captured drag calls then move the
 * dot or the glide's target, and Update carries a glide to its end even after the button is
 * released. Positions are the x of the dot's holder layer, kept between m_left and m_right;
 * ValueAt and PositionOf convert between them and values. InitFromPsd has to run first, as it
 * makes the pictures and the limits.
 */
#include "Src/Game/gui/TorvinSlider.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Layer/DrawState.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/gui/SkinSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

CVResultEnum SliderLayer::Draw(render::Graphics* graphics)
{
    render::Image* image = GetImage();
    if (!image)
        return CV_OK;
    layer::detail::DrawState state(graphics, *this);
    graphics->SetBlendMode(IsAdditive() ? render::BLEND_ADDITIVE : render::BLEND_ALPHA);
    graphics->DrawImagePart(image, m_srcX, m_srcY, m_srcWidth, m_srcHeight);
    return CV_OK;
}

void SliderLayer::SetImage(render::Image* image, bool owns)
{
    layer::ImageLayer::SetImage(image, owns);
    // A null image leaves the old rectangle in place, which has no effect because Draw returns
    // early without an image.
    if (image)
        SetSourceRect(0, 0, float(image->GetWidth()), float(image->GetHeight()));
}

void SliderLayer::SetSourceRect(float x, float y, float width, float height)
{
    m_srcX = x, m_srcY = y, m_srcWidth = width, m_srcHeight = height;
}

namespace
{

constexpr float kGlideSpeed = 200.0f; // pixels per second
constexpr float kPressFadeSpeed = 10.0f;

} // namespace

TorvinSlider::TorvinSlider(const GameServices* services)
    : widget::WidgetHitTestListener(this), m_services(services)
{
    m_stateLayers = m_states;
    m_stateLayerCount = 2;
    SetListener(static_cast<widget::WidgetListener*>(this), true);
}

TorvinSlider::~TorvinSlider()
{
    // The holder does not delete its child.
    if (m_dot)
    {
        // The dot comes off its holder while the holder still exists; DeleteStateLayers then
        // deletes the holder and the line.
        if (layer::Layer* holder = m_dot->GetParent())
            holder->RemoveChild(m_dot);
        delete m_dot;
    }
    DeleteStateLayers();
}

CVResultEnum TorvinSlider::InitFromPsd(file::ImageContainer* folder, const std::wstring& lineName,
                                       const std::wstring& dotName, const std::wstring& /*thirdName*/)
{
    widget::Slider* slider = this;
    slider->SetLayer(this, false, false);
    auto* hits = static_cast<widget::WidgetHitTestListener*>(this);
    if (const CVResultEnum r = GameControlHelper::Init(folder, slider, hits, nullptr, false); r != CV_OK)
        return r;
    SetHitTestListener(hits);

    base::ImageInfo lineInfo;
    if (!lineName.empty())
    {
        render::Image* image = nullptr;
        if (const CVResultEnum r = skin::CreatePicture(m_services, lineName, folder, &image, &lineInfo); r != CV_OK)
            return skin::ReportMissingPicture(L"slider", lineName, r);
        m_line = new SliderLayer;
        m_line->SetImage(image, true);
        m_line->SetPosition(float(lineInfo.x), float(lineInfo.y));
        SetStateLayer(LAYER_LINE, m_line, {lineInfo.x, lineInfo.y, lineInfo.width, lineInfo.height});
    }
    if (!dotName.empty())
    {
        render::Image* image = nullptr;
        base::ImageInfo info;
        if (const CVResultEnum r = skin::CreatePicture(m_services, dotName, folder, &image, &info); r != CV_OK)
            return skin::ReportMissingPicture(L"slider", dotName, r);
        const int w = info.width, h = info.height;
        m_dot = new layer::ImageLayer;
        m_dot->SetImage(image, true);
        // The holder's origin lies 2 left of the dot's middle: a 20 wide dot at x 50 sits at -8 in
        // a holder at 58, which puts it back at 50. Vertically it is centred on the line, not
        // placed at its own y.
        m_dot->SetPosition(float(2 - w / 2), float(-h / 2));
        auto* holder = new layer::Layer;
        holder->AddChild(m_dot);
        const float lineY = m_line ? m_line->GetPosition().y : 0.0f;
        holder->SetPosition(float(info.x + w / 2 - 2), float(lineInfo.height / 2) + lineY);
        SetStateLayer(LAYER_DOT, holder, {info.x, info.y, info.width, info.height});
    }
    ArrangeStateLayers();
    // Only an empty name leads here, since a picture that could not be made has returned above.
    if (!m_line || !m_dot)
        return skin::ReportMissingPicture(L"slider", m_line ? dotName : lineName, CV_FAIL);

    const int half = int(m_dot->GetImage()->GetWidth()) / 2;
    // A 20 wide dot and a 200 wide line at x 100 give limits of 110 and 298. They are set before
    // the first value, because OnSliderUpdateState places the dot from them.
    m_left = float(half) + m_line->GetPosition().x;
    m_right = m_left + float(int(m_line->GetImage()->GetWidth()) - 2 - half);
    if (const CVResultEnum r = CommitValue(GetMaxValue(), true); r != CV_OK)
        return r;
    return OnChangeSliderState(widget::SLIDER_NORMAL);
}

float TorvinSlider::PositionOf(float value) const
{
    const float range = GetMaxValue() - GetMinValue();
    const float t = range == 0.0f ? 0.0f : (value - GetMinValue()) / range;
    return m_left + (m_right - m_left) * t;
}

float TorvinSlider::ValueAt(float x) const
{
    // A line no wider than the dot leaves no room to move: the value stays at the minimum.
    if (m_right == m_left)
        return GetMinValue();
    return GetMinValue() + (GetMaxValue() - GetMinValue()) * (x - m_left) / (m_right - m_left);
}

float TorvinSlider::Clamp(float x) const
{
    // A very short line can put m_right below m_left, and std::clamp is undefined when the low
    // bound is above the high one.
    return std::clamp(x, m_left, std::max(m_left, m_right));
}

void TorvinSlider::MoveDot(float x)
{
    if (layer::Layer* holder = m_states[LAYER_DOT])
        holder->SetPositionX(x);
}

CVResultEnum TorvinSlider::OnSliderUpdateState()
{
    MoveDot(PositionOf(GetValue()));
    return CV_OK;
}

CVResultEnum TorvinSlider::OnChangeSliderState(widget::ESliderState)
{
    return CV_OK;
}

// Nothing is left to do here: GetCaptureData sets up the press.
CVResultEnum TorvinSlider::OnWidgetMouseDown(const math::Point3&, input::MouseButton)
{
    return CV_OK;
}

CVResultEnum TorvinSlider::GetCaptureData(const math::Point3& point, widget::CaptureData& out)
{
    math::Point3 offset = point;
    layer::Layer* holder = m_states[LAYER_DOT];
    if (holder && m_line && hitLayer == m_line)
    {
        m_dragging = true;
        m_slideStart = holder->GetPosition().x;
        m_slideTarget = Clamp(point.x);
        // From 110 to 210 takes 100 / 200 = 0.5 seconds. A press exactly at the holder's x gives
        // 0, so IsGliding is false and the press becomes a plain drag.
        m_slideDuration = std::fabs(m_slideTarget - m_slideStart) / kGlideSpeed;
        m_slideElapsed = 0.0f;
        offset.x = 0.0f;
    }
    else if (holder && m_dot && hitLayer == m_dot)
    {
        m_dragging = true;
        m_slideDuration = m_slideElapsed = 0.0f;
        // Grabbed at 207 with the holder at 204, the offset is 3; a drag to 230 then puts the
        // holder at 227, so the dot does not jump to the pointer.
        offset.x = point.x - holder->GetPosition().x;
    }
    out.widget = this;
    out.layer = this;
    out.point = offset;
    out.parentSpace = false;
    return CV_OK;
}

CVResultEnum TorvinSlider::OnCapturedMouseDrag(const widget::CaptureData& capture, const math::Point3& point)
{
    if (const CVResultEnum r = widget::WidgetListener::OnCapturedMouseDrag(capture, point); r != CV_OK)
        return r;
    if (!m_dragging)
        return CV_OK;
    const float x = Clamp(point.x - capture.point.x);
    if (IsGliding())
    {
        // Start and duration stay, so the dot still arrives on time at the new target.
        m_slideTarget = x;
        return CV_OK;
    }
    MoveDot(x);
    return TrackValue(ValueAt(x), false);
}

CVResultEnum TorvinSlider::OnCapturedMouseUp(const widget::CaptureData& capture, const math::Point3& point,
                                             input::MouseButton button)
{
    if (const CVResultEnum r = widget::WidgetListener::OnCapturedMouseUp(capture, point, button); r != CV_OK)
        return r;
    // A glide still running is left to Update, which commits at its end once m_dragging is false,
    // so the gesture is not committed twice.
    if (m_dragging && !IsGliding())
    {
        const float x = Clamp(point.x - capture.point.x);
        MoveDot(x);
        if (const CVResultEnum r = CommitValue(ValueAt(x), false); r != CV_OK)
            return r;
    }
    m_dragging = false;
    return CV_OK;
}

CVResultEnum TorvinSlider::Update(float dt)
{
    math::Approach(m_pressFade, kPressFadeSpeed * dt, m_dragging && !IsGliding() ? 1.0f : 0.0f);
    if (layer::Layer* holder = m_states[LAYER_DOT])
    {
        const float s = 1.0f - 0.05f * m_pressFade;
        if (holder->GetScale().x != s || holder->GetScale().y != s)
            holder->SetScale(s, s);
    }
    if (!IsGliding())
        return CV_OK;
    if (math::Approach(m_slideElapsed, dt, m_slideDuration))
    {
        // A zero duration is what ends the glide for IsGliding, and the dot lands on the exact
        // target. With the button still held the value is only tracked, and the release commits
        // it.
        m_slideDuration = m_slideElapsed = 0.0f;
        MoveDot(m_slideTarget);
        const float value = ValueAt(m_slideTarget);
        return m_dragging ? TrackValue(value, false) : CommitValue(value, false);
    }
    // The duration cannot be 0 here, as IsGliding was checked above. A quarter of the time into a
    // glide from 110 to 210 the dot is at about 124.6, and at half the time at 160.
    const float eased = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * m_slideElapsed / m_slideDuration);
    const float x = m_slideStart + eased * (m_slideTarget - m_slideStart);
    MoveDot(x);
    return TrackValue(ValueAt(x), false);
}
