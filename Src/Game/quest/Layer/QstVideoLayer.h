#pragma once

#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <memory>
#include <string>

namespace Sexy
{

// A Theora video "data.dat/video/<video_name>" placed among the picture layers. While its
// resources are loaded the description owns the player and the picture it decodes into; the box
// takes the video's size. A video that cannot be opened logs once and draws nothing.
class QstVideoLayerData : public QstLayerData, public video::TheoraVideoListener
{
public:
    QstVideoLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}
    ~QstVideoLayerData() override;

    // The Video element: video_name, x, y, the scales, the anchor, align_layer and the end group.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    void DoLoadResources() override;
    void DoReleaseResources() override;
    bool DoSetWidth(float width) override;
    bool DoSetHeight(float height) override;
    bool DoIsInVisibleGroup(const std::wstring&, const std::wstring&) override { return false; }
    const std::wstring& DoGetStringDesc() override { return m_videoName; }
    void OnVideoDone(video::TheoraVideoPlayer* player) override;

    std::wstring GetFilePath() const { return L"data.dat/video/" + m_videoName; }
    // The player of an opened video, or null.
    video::TheoraVideoPlayer* GetPlayer() const { return m_player.get(); }
    render::DynamicImage* GetImage() const { return m_image.get(); }

    std::wstring m_videoName;
    float m_posX = 0.0f;
    float m_posY = 0.0f;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    std::wstring m_endGroupName;
    // The player reported the end since it was opened.
    bool m_isDone = false;

private:
    std::unique_ptr<video::TheoraVideoPlayer> m_player;
    std::unique_ptr<render::DynamicImage> m_image;
    // The failure to open was logged; not again until the resources are released.
    bool m_isOpenFailed = false;
};

// The video as it plays in a scene: a shown layer with is_play plays; at the video's end it stops
// and its end group runs once. It is never hit and joins no visible group.
class QstVideoLayer : public QstLayer
{
public:
    // The defer flag has no effect.
    QstVideoLayer(QstLayerListener* listener, bool defer, QstVideoLayerData* data);

    QstLayer* Duplicate() override;
    void DoUpdate(float dt) override;
    // is_play, always.
    bool DoSaveToProfile(QstXmlElement& writer) override;
    bool DoLoadFromProfile(QstXmlElement& reader) override;
    // The current frame at the layer's place, scaled, with the colour and the fade.
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    bool DoIsPointVisible(int, int) override { return false; }

    bool IsPlaying() const { return !m_isStopped; }

    QstVideoLayerData* m_videoData;
    bool m_isStopped = false;

protected:
    QstVideoLayer(const QstVideoLayer& other) : QstLayer(other), m_videoData(other.m_videoData) {}
};

} // namespace Sexy
