#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <string>

namespace render
{
class Image;
}

namespace Sexy
{

// One picture layer of the scene's picture set, with the highlight picture that carries the
// picture-layer name plus kLightSuffix when the set has one. Both pictures are owned and live
// while the description is loaded.
class QstImageLayerData : public QstLayerData
{
public:
    static constexpr const wchar_t* kLightSuffix = L"_light_light_light";

    QstImageLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}
    ~QstImageLayerData() override;

    // The Image and SeaBack elements: the common attributes and the picture layer named by image.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    // Takes the pictures from the owner; a picture that cannot be had is logged, and not asked
    // for again until the resources are released and requested anew.
    void DoLoadResources() override;
    void DoReleaseResources() override;
    // The layer's name begins with the group's mask.
    bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) override;
    const std::wstring& DoGetStringDesc() override { return m_layerName; }
    // "loc/" + layer name + ".png", copied there from the picture set when it is not there yet.
    std::string DoGetFirstFramePngFileName(int& width, int& height) override;

    // The scene picture set's name and the picture-layer name.
    std::wstring m_psdName;
    std::wstring m_layerName;
    render::Image* m_texture = nullptr;
    render::Image* m_lightTexture = nullptr;
    // DoLoadResources ran since the last release.
    bool m_loadTried = false;
};

// The runtime layer of a picture: drawn at the layer's box, with its highlight rising while the
// mouse is over it.
class QstImageLayer : public QstLayer
{
public:
    // Highlight alpha change per second.
    static constexpr float kLightSpeed = 2.0f;

    QstImageLayer(QstLayerListener* listener, QstImageLayerData* data);

    QstLayer* Duplicate() override;
    void SetUnderMouse(bool under) override { m_isUnderMouse = under; }
    void SetIsDrag(bool drag) override { m_isDrag = drag; }
    bool GetIsDrag() const override { return m_isDrag; }
    void DoUpdate(float dt) override;
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    // The picture's own alpha mask.
    bool DoIsPointVisible(int x, int y) override;
    // Within margin of the picture's box.
    bool DoMayHoldPointsNear(int x, int y, int margin) override;

    // The layer of a scene picture layer at its place, with the name's flags, drawn at zOrder.
    static QstImageLayer* CreateForRecord(QstLayerDataListener* owner, QstLayerListener* listener,
                                          const SLoadLayers& layers, const SLoadLayerData& record,
                                          int zOrder);

    QstImageLayerData* m_imageData;
    bool m_isUnderMouse = false;
    float m_lightAlpha = 0.0f;
    bool m_isDrag = false;

protected:
    QstImageLayer(const QstImageLayer& other);
};

// A picture that sways like the sea: rotated a little about the screen's centre and rising and
// falling, with a phase that follows the layer's own update time.
class QstSeaLayer : public QstImageLayer
{
public:
    QstSeaLayer(QstLayerListener* listener, QstImageLayerData* data) : QstImageLayer(listener, data) {}

    QstLayer* Duplicate() override;
    void DoUpdate(float dt) override;
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;

    // Seconds of updates so far, within the sway's period.
    float m_phase = 0.0f;

protected:
    QstSeaLayer(const QstSeaLayer& other) : QstImageLayer(other) {}
};

// A layer that draws nothing and holds every point; no element makes one.
class QstBRectLayer : public QstLayer
{
public:
    explicit QstBRectLayer(QstLayerData* data) : QstLayer(nullptr, data), m_brectData(data) {}

    QstLayer* Duplicate() override;
    void DoDraw(render::Graphics*, const math::Transform2D&, TModGraph*) override {}
    bool DoIsPointVisible(int, int) override { return true; }

    QstLayerData* m_brectData;

protected:
    QstBRectLayer(const QstBRectLayer& other) : QstLayer(other), m_brectData(other.m_brectData) {}
};

} // namespace Sexy
