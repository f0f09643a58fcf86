#pragma once

#include "Corvane/Core/Base/Result.h"

#include <memory>
#include <string>
#include <vector>

namespace file
{
class ImageContainer;
}

namespace layer
{
class HitTestListener;
class Layer;
}

namespace widget
{
class TrapHitTestListener;
class Widget;
}

namespace gui
{

// A made layer goes out of its parent before it is deleted.
struct DetachAndDeleteLayer
{
    void operator()(layer::Layer* layer) const;
};
using OwnedLayer = std::unique_ptr<layer::Layer, DetachAndDeleteLayer>;

// How an attached layer answers hits.
enum EHitMode : int
{
    HIT_MODE_KEEP = 0,      // its own behaviour (a created layer carries the helper's listener)
    HIT_MODE_NONE = 1,      // not hit-testable
    HIT_MODE_TRAP = 2,      // hits are swallowed by the owner's trap listener
};

// A picture's place within its layered picture, in whole pixels.
struct PictureRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Makes picture layers by name from a picture set, places them relative to a default parent,
// gives them a hit behaviour and deletes the ones it attached when it goes. The container is
// deleted with the helper only when it was handed over as owned; the owner widget, the listener
// and the parents are not owned.
class GameControlHelper
{
public:
    GameControlHelper() = default;
    virtual ~GameControlHelper();
    GameControlHelper(const GameControlHelper&) = delete;
    GameControlHelper& operator=(const GameControlHelper&) = delete;

    // Opens the picture set through the file manager; 1 when nothing opens. Without a parent the
    // layers go under the owner's widget layer.
    CVResultEnum InitFromPsd(const std::wstring& containerName, widget::Widget* owner,
                             layer::HitTestListener* listener, layer::Layer* parent, bool ownsContainer);
    CVResultEnum Init(file::ImageContainer* container, widget::Widget* owner, layer::HitTestListener* listener,
                      layer::Layer* parent, bool ownsContainer);

    // Made for the owner on first use.
    widget::TrapHitTestListener* GetTrapHitTestListener();

    // A new image layer of the named picture at its place in the layered picture, carrying the
    // listener; the loader's error otherwise. The layer is the caller's until attached.
    CVResultEnum CreateLayer(const std::wstring& name, PictureRect* rect, layer::Layer** out);
    CVResultEnum CreateLayer(const std::wstring& name, layer::Layer** out) { return CreateLayer(name, nullptr, out); }

    // Gives the layer the hit mode, takes it over and puts it in front of (or behind) the other
    // children of the parent, the default parent when null.
    CVResultEnum AttachLayer(layer::Layer* layer, int hitMode, layer::Layer* parent = nullptr);
    CVResultEnum AttachLayerBehind(layer::Layer* layer, int hitMode, layer::Layer* parent = nullptr);
    // CreateLayer and AttachLayer, the position made relative to the default parent (whichever
    // parent is given).
    CVResultEnum AddLayer(const std::wstring& name, int hitMode, layer::Layer* parent = nullptr,
                          layer::Layer** out = nullptr);
    CVResultEnum AddLayerBehind(const std::wstring& name, int hitMode, layer::Layer* parent = nullptr,
                                layer::Layer** out = nullptr);

    file::ImageContainer* GetContainer() const { return m_container; }
    widget::Widget* GetOwnerWidget() const { return m_ownerWidget; }
    layer::Layer* GetDefaultParent() const { return m_defaultParent; }
    layer::HitTestListener* GetLayerListener() const { return m_layerListener; }
    const std::vector<OwnedLayer>& GetCreatedLayers() const { return m_createdLayers; }

private:
    CVResultEnum Attach(layer::Layer* layer, int hitMode, layer::Layer* parent, bool behind);
    CVResultEnum Add(const std::wstring& name, int hitMode, layer::Layer* parent, layer::Layer** out, bool behind);

    std::vector<OwnedLayer> m_createdLayers;
    file::ImageContainer* m_container = nullptr;
    bool m_ownsContainer = false;
    widget::Widget* m_ownerWidget = nullptr;
    layer::Layer* m_defaultParent = nullptr;
    layer::HitTestListener* m_layerListener = nullptr;
    std::unique_ptr<widget::TrapHitTestListener> m_trapListener;
};

} // namespace gui
