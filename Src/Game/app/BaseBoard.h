#pragma once

#include "Corvane/Core/App/FrameTimer.h"

#include <string>

namespace base
{
class ImageInfo;
}

namespace file
{
class ImageContainer;
}

namespace layer
{
class ImageLayer;
class Layer;
class TextLayer;
}

namespace Sexy
{

// The game-side part of a board: the frame timer and the resource-loading hooks. Apart from
// widget::BaseBoard, the frame the board shows.
class BaseBoard
{
public:
    explicit BaseBoard(bool hasResources);
    virtual ~BaseBoard() = default;

    // The seconds since the previous call, in the timer.
    virtual void UpdateTimer();
    virtual std::string GetAmbientSoundsId() { return {}; }
    virtual bool BoardTransformIsWait() { return false; }
    virtual int NumRes() { return 0; }
    virtual void LoadRes() {}
    virtual void ResLoaded() {}
    virtual void OnAppicationLostFocus() {}
    virtual void OnAppicationGotFocus() {}
    virtual void SwitchScreenMode(bool /*windowed*/) {}

    bool mHasResources;
    bool mActive = true;
    app::FrameTimer mTimer;
};

// Texts of the language file's "GUI", "Interface" and "Tutorial" sections ("???" when missing).
std::wstring GetGuiText(const std::wstring& id);
std::wstring GetInterfaceText(const std::wstring& id);
std::wstring GetTutorialText(const std::wstring& id);

// A layer made from an item of a picture set, with a record of the item; both are the caller's.
template <class L> struct CreatedLayer
{
    L* layer = nullptr;
    base::ImageInfo* info = nullptr;
};

// An image layer owning the item's picture, at the item's position, appended to parent when given.
// An item that does not load gives a layer without picture at the origin.
CreatedLayer<layer::ImageLayer> CreateImageLayer(file::ImageContainer* container, const std::wstring& name,
                                                 layer::Layer* parent);
// A text layer in the game's default font (slot 9) at the item's position, with a copy of the
// item's record, appended to parent when given; callers set alignment and box. An item the set does
// not have leaves the record at its defaults and the layer at the origin.
CreatedLayer<layer::TextLayer> CreateTextLayer(file::ImageContainer* container, const std::wstring& name,
                                               const std::wstring& text, layer::Layer* parent);
// Takes the layer out of its parent without deleting it; the first argument is not used.
void RemoveLayerFromParent(void* unused, layer::Layer* layer);

} // namespace Sexy
