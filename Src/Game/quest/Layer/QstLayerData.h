#pragma once

#include "Corvane/Core/Math/Color.h"

#include <string>

namespace render
{
class Image;
}

namespace Sexy
{

class QstActionData;

// The owner of a layer description (an item state or a field).
class QstLayerDataListener
{
public:
    virtual ~QstLayerDataListener() = default;
    // The prefix of the event group names a layer makes.
    virtual std::wstring DoGetLayerOwnerDesc() = 0;
    virtual bool DoLayerRegActionData(QstActionData* data) = 0;
    // The picture-set layer's image, handed to the caller; null when there is none.
    virtual render::Image* DoLayerTakeTexture(const std::wstring& name) = 0;
};

// What the scene file and the picture set say about one quest layer. A runtime layer owns it
// unless the runtime layer is a copy.
class QstLayerData
{
public:
    QstLayerData(QstLayerDataListener* listener, int zOrder) : m_listener(listener), m_zOrder(zOrder) {}
    virtual ~QstLayerData() = default;
    QstLayerData(const QstLayerData&) = delete;
    QstLayerData& operator=(const QstLayerData&) = delete;

    virtual void DoLoadResources() = 0;
    virtual void DoReleaseResources() = 0;
    virtual bool DoSetWidth(float /*width*/) { return false; }
    virtual bool DoSetHeight(float /*height*/) { return false; }
    virtual bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) = 0;
    // The layer's descriptive name (picture-layer name, mask or resource name).
    virtual const std::wstring& DoGetStringDesc() = 0;
    virtual bool DoIsIgnoreBRect() const { return m_isIgnoreBRect; }
    virtual bool DoIsDrawOnTop() const { return m_isDrawOnTop; }

    // Flags that a picture-layer name or a mask carries; each rule only sets its flag.
    void ApplyNameFlags(const std::wstring& name);

    QstLayerDataListener* m_listener;
    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_isActive = true;
    bool m_isGroupVisible = true;
    bool m_isDisabled = false;
    bool m_isMouseVisible = true;
    int m_zOrder;
    math::Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_isInstant = false;
    bool m_isLoaded = false;
    bool m_isLoadRequested = false;
    bool m_isForceLoad = false;
    float m_fadeSpeed = 2.0f;
    bool m_isDrawOnTop = false;
    bool m_isNoDraw = false;
    bool m_isIgnoreBRect = false;
};

} // namespace Sexy
