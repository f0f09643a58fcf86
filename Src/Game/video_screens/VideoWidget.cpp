/*
 * Runs the intro screen with the widget registered as its own listener, so updates, drawing,
 * pointer moves and presses all come back to this one object. The constructor loads the subtitles,
 * makes the skip button and starts the sound; the destructor undoes this. A press on the caption
 * area and a click of the button both end in Skip, which hands control to the listener.
 */
#include "Src/Game/video_screens/VideoWidget.h"

#include "Corvane/Core/Layer/Layer.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/app/Subtitles.h"
#include "Src/Game/app/VideoWidgetListener.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"

VideoWidget::VideoWidget(VideoWidgetListener* listener, render::DynamicImage* /*image*/, GameServices* services)
    : m_listener(listener), m_services(services ? services : Sexy::GameControllerCommon::Services())
{
    SetListener(this, true);
    SetOwner(this);
    if (layer::Layer* l = GetLayer())
        l->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));

    m_subtitles = video_screen::LoadSubtitles(kSubtitles);
    m_skip.Create(this, this, L"the intro", m_services);
    SoundTable::Instance()->Play(kSound);
}

VideoWidget::~VideoWidget()
{
    SoundTable::Instance()->Pause(kSound);
    m_subtitles.reset();
    // The button is a child of this widget, so it has to go here, before the base class
    // destructors run.
    m_skip.Release(this);
}

CVResultEnum VideoWidget::Update(float dt)
{
    if (m_subtitles)
        m_subtitles->Update(dt);
    m_skip.Update(dt);
    return CV_OK;
}

CVResultEnum VideoWidget::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    // The game's picture, which goes with the player when the intro ends.
    video_screen::DrawPicture(graphics, m_listener ? m_listener->GetIntroPicture() : nullptr);
    // Subtitles and caption come after the picture, which would otherwise cover them.
    if (m_subtitles)
        m_subtitles->Draw(graphics);
    m_skip.Draw(graphics, m_services);
    return CV_OK;
}

CVResultEnum VideoWidget::OnWidgetMouseMove(const math::Point3& point)
{
    m_skip.OnMouseMove(point);
    return CV_OK;
}

CVResultEnum VideoWidget::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    if (m_skip.Takes(point))
        Skip();
    return CV_OK;
}

CVResultEnum VideoWidget::OnButtonClick(widget::Button* button)
{
    if (m_skip.IsButton(button))
        Skip();
    return CV_OK;
}

void VideoWidget::Skip()
{
    if (gui::GButton* button = m_skip.GetButton())
        button->SetDisabled(true);
    // The listener may end the intro from this call, so it comes last: neither Skip nor its
    // callers touch a member afterwards.
    if (m_listener)
        m_listener->OnVideoDone();
}
