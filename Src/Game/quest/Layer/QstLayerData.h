#pragma once

#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Math/Point.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <string>

namespace render
{
class Graphics;
class Image;
} // namespace render

class GameServices;

namespace Sexy
{

class QstActionData;
class QstFieldLayer;
class QstXmlElement;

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
    // A layer of the owner takes no part in the owner's bounding rectangle (a movie).
    virtual void DoLayerIgnoreBRect() {}
    // The game's services; by default those the game handed the game state.
    virtual GameServices* DoLayerGetServices();
};

// What the scene file and the picture set say about one quest layer, and the pictures and other
// resources it holds while loaded. A runtime layer owns it unless the runtime layer is a copy;
// several runtime layers may share one.
class QstLayerData
{
public:
    QstLayerData(QstLayerDataListener* listener, int zOrder) : m_listener(listener), m_zOrder(zOrder) {}
    // The owner's game services, else those the game handed the game state.
    GameServices* Services() const;
    // A kind's destructor gives its resources back first when they are loaded.
    virtual ~QstLayerData() = default;
    QstLayerData(const QstLayerData&) = delete;
    QstLayerData& operator=(const QstLayerData&) = delete;

    // Reads the attributes every layer element has; a kind reads its own after them. position
    // takes the layer's top-left corner when the reader knows one; fieldLayer is the wrapper the
    // reader attaches to the picture-layer records it uses.
    virtual bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                         math::Point2<float>* position, QstFieldLayer* fieldLayer);
    virtual void DoLoadResources() = 0;
    virtual void DoReleaseResources() = 0;
    virtual bool DoSetWidth(float /*width*/) { return false; }
    virtual bool DoSetHeight(float /*height*/) { return false; }
    virtual bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) = 0;
    // The layer's descriptive name (picture-layer name, mask or resource name).
    virtual const std::wstring& DoGetStringDesc() = 0;
    // A PNG of the layer's first frame for the developer report; empty when the kind has none.
    virtual std::string DoGetFirstFramePngFileName(int& /*width*/, int& /*height*/) { return std::string(); }
    virtual bool DoIsIgnoreBRect() const { return m_isIgnoreBRect; }
    virtual bool DoIsDrawOnTop() const { return m_isDrawOnTop; }

    // Takes the place of a picture layer: drawn above what the record already holds, at its
    // corner; the record is marked used and holds the wrapper from now on.
    void TakeRecordPlace(SLoadLayerData& record, math::Point2<float>* position, QstFieldLayer* fieldLayer);
    // Flags that a picture-layer name or a mask carries; each rule only sets its flag.
    void ApplyNameFlags(const std::wstring& name);
    // The fade changes at once instead of over time.
    bool IsFadeInstant() const;

    QstLayerDataListener* m_listener;
    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_isActive = true;
    bool m_isGroupVisible = true;
    bool m_isDisabled = false;
    bool m_isMouseVisible = true;
    int m_zOrder;
    math::Color m_color{1.0f, 1.0f, 1.0f, 1.0f};
    // The last data-level visibility change asked to be immediate.
    bool m_isInstant = false;
    bool m_isLoaded = false;
    bool m_isLoadRequested = false;
    bool m_isForceLoad = false;
    // Alpha change per second; infinite for a change at once.
    float m_fadeSpeed = 2.0f;
    bool m_isDrawOnTop = false;
    bool m_isNoDraw = false;
    bool m_isIgnoreBRect = false;
};

// The first record from first on whose name begins with the mask, or end.
SLoadLayerData* FindLoadLayerDataByMask(SLoadLayerData* first, SLoadLayerData* end, const std::wstring& mask);

// One fixed 0.03 step of value toward target, for fades that move once per frame; true once the
// value has arrived.
bool FadeStep(float& value, float target);
// A fading picture darkens to 40 % grey while it turns transparent.
math::Color FadeColor(float a);
void SetFadeColor(render::Graphics* graphics, float a);
// Multiplies the graphics' colour by the layer's own colour and its alpha; returns the colour it
// replaced, for the caller to put back.
math::Color MultiplyLayerColor(render::Graphics* graphics, const math::Color& own, float alpha);

} // namespace Sexy
