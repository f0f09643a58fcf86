/*
 * Plays a video inside a scene layer and runs an action group when it ends. DoParce reads name,
 * place and scales; DoLoadResources opens the player and creates the picture it decodes into.
 * QstVideoLayer::DoUpdate then advances the player, and DoDraw shows the picture. Player, picture
 * and the done flag live in the description and are shared by its layers, while each layer has its
 * own stopped flag.
 */
#include "Src/Game/quest/Layer/QstVideoLayer.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/Layer/QstLayerAnchor.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <algorithm>

namespace Sexy
{

// [SECTION] the description

QstVideoLayerData::~QstVideoLayerData()
{
    DoReleaseResources();
}

bool QstVideoLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    // The order matters: the name has to be read before CheckDataName can test it.
    if (!element.ReadWString("video_name", m_videoName) || !element.CheckDataName("video_name", m_videoName) ||
        !element.ReadFloat("x", m_posX) || !element.ReadFloat("y", m_posY))
        return false;
    m_xScale = element.GetFloat("scale_x", m_xScale);
    m_yScale = element.GetFloat("scale_y", m_yScale);
    bool answer = false;
    // A false return means parsing ends here with answer as its result, so a true answer succeeds
    // without an end group being read.
    if (!ReadAnchoredPoint(element, layers, "video", m_posX, m_posY, m_zOrder, position, fieldLayer, answer))
        return answer;
    m_endGroupName = ReadLayerEndGroup(element, m_listener, L"_OnVideoDone");
    return true;
}

void QstVideoLayerData::DoLoadResources()
{
    // A set player marks the resources as loaded; a repeated call must not restart the video.
    if (m_player)
        return;
    // The player stays local until the picture exists too. A failure on the way destroys it and
    // leaves GetPlayer null, which the layer's update and draw test for.
    auto player = std::make_unique<video::TheoraVideoPlayer>(this);
    if (player->Open(GetFilePath()) != CV_OK)
    {
        if (!m_isOpenFailed)
            CV_LOG_ERROR(L"Video \"%s\" cannot be opened", GetFilePath());
        m_isOpenFailed = true;
        return;
    }
    render::Render* render = Services() ? Services()->Renderer() : nullptr;
    render::DynamicImage* image = nullptr;
    if (!render || render->CreateDynamicImage(player->GetWidth(), player->GetHeight(), &image) != CV_OK)
    {
        if (!m_isOpenFailed)
            CV_LOG_ERROR(L"Video \"%s\" has no picture to play into", GetFilePath());
        m_isOpenFailed = true;
        return;
    }
    m_image.reset(image);
    // The box takes the unscaled video size; DoDraw applies the scales separately.
    DoSetWidth(float(player->GetWidth()));
    DoSetHeight(float(player->GetHeight()));
    m_player = std::move(player);
    // Cleared on each opening, otherwise a reloaded video would count as finished and never
    // advance.
    m_isDone = false;
}

void QstVideoLayerData::DoReleaseResources()
{
    m_player.reset();
    m_image.reset();
    // After a release, a new failure may be logged again.
    m_isOpenFailed = false;
}

bool QstVideoLayerData::DoSetWidth(float width)
{
    // This changes the box and with it the corner DoDraw starts from, not the size of the picture,
    // which follows m_xScale.
    m_width = width;
    return true;
}

bool QstVideoLayerData::DoSetHeight(float height)
{
    m_height = height;
    return true;
}

void QstVideoLayerData::OnVideoDone(video::TheoraVideoPlayer* /*player*/)
{
    // Only the flag is set here; QstVideoLayer::DoUpdate reads it once the player's Update has
    // returned and runs the end group from there.
    m_isDone = true;
}

// [SECTION] the runtime layer

QstVideoLayer::QstVideoLayer(QstLayerListener* listener, bool /*defer*/, QstVideoLayerData* data)
    : QstLayer(listener, data), m_videoData(data)
{
}

QstLayer* QstVideoLayer::Duplicate()
{
    // The copy shares the player but not the stopped flag, which starts as false even when this
    // layer is stopped.
    return new QstVideoLayer(*this);
}

void QstVideoLayer::DoUpdate(float dt)
{
    QstLayer::DoUpdate(dt);
    video::TheoraVideoPlayer* player = m_videoData->GetPlayer();
    // The done test keeps the end group from running again: layers sharing the description leave
    // here once the end was reported.
    if (m_isStopped || !IsVisible() || !player || m_videoData->m_isDone)
        return;
    // A frame the picture cannot take is skipped; the clock and the end still come.
    player->Update(dt, *m_videoData->GetImage());
    if (!m_videoData->m_isDone)
        return;
    // Stopped before the action runs, so that the action already finds IsPlaying false.
    m_isStopped = true;
    if (m_listener && !m_videoData->m_endGroupName.empty())
        m_listener->DoLayerRunAction(m_videoData->m_endGroupName);
}

bool QstVideoLayer::DoSaveToProfile(QstXmlElement& writer)
{
    writer.SetBool("is_play", !m_isStopped);
    return true;
}

bool QstVideoLayer::DoLoadFromProfile(QstXmlElement& reader)
{
    // Without the attribute the layer keeps its present state. The position in the video is not
    // part of the profile.
    m_isStopped = !reader.GetBool("is_play", !m_isStopped);
    return true;
}

void QstVideoLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& transform,
                           TModGraph* /*mesh*/)
{
    const video::TheoraVideoPlayer* player = m_videoData->GetPlayer();
    // Nothing before the first frame, and nothing once the video is over.
    if (m_isStopped || !player || player->GetFrameIndex() == 0 || m_data->m_isNoDraw)
        return;
    // The earlier colour is kept to be put back at the end, so the tint and fade do not reach
    // later drawing.
    const math::Color saved = MultiplyLayerColor(graphics, m_data->m_color, m_alpha);
    // The transform's origin is the centre of the box; the scaled video starts at its corner.
    math::Transform2D local;
    local.Scale(m_videoData->m_xScale, m_videoData->m_yScale);
    // The shift uses the box without the scale: a 640 wide box moves the start 320 to the left at
    // any scale.
    local.Translate(-m_data->m_width / 2, -m_data->m_height / 2);
    math::Transform2D full = transform;
    full *= local;
    {
        // The block ends the life of draw before the colour is put back.
        render::DrawTransform2DParam<render::DrawImageParam> draw(
            render::DrawImageParam(graphics, m_videoData->GetImage()), full);
    }
    graphics->SetColor(saved);
}

} // namespace Sexy
