#pragma once

#include "Corvane/Core/Gui/GameControlHelper.h"
#include "Corvane/Core/Layer/Layer.h"

#include <cstddef>
#include <string>

namespace gui
{

// A layer built from the pictures of a picture set. Its state layers (one picture per state of
// the control, in storage the subclass provides) are its children and deleted with it, before the
// layers its helper attached.
class GameControl : public layer::Layer, public GameControlHelper
{
public:
    // The union of the state pictures made so far, in pixels of the layered picture.
    struct StateBounds
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool valid = false;
    };

    GameControl() = default;
    ~GameControl() override { DeleteStateLayers(); }

    const StateBounds& GetStateBounds() const { return m_stateBounds; }
    layer::Layer* GetStateLayer(size_t index) const
    {
        return index < m_stateLayerCount ? m_stateLayers[index] : nullptr;
    }
    size_t GetStateLayerCount() const { return m_stateLayerCount; }

protected:
    // Subclasses holding the storage call this from their own destructor, while it still exists.
    void DeleteStateLayers();
    // The named picture as the state layer at index (replacing one made before) and grows the
    // union; an empty name makes none. The loader's error otherwise, the slot left as it was.
    CVResultEnum CreateStateLayerAt(size_t index, const std::wstring& name, layer::Layer** out);
    // Puts a layer the subclass made itself into a state slot, growing the union by its picture.
    void SetStateLayer(size_t index, layer::Layer* layer, const PictureRect& rect);
    // Centres the control on the floored centre of the pictures' union, each state layer keeping
    // its place on screen as the control's child.
    void ArrangeStateLayers();

    StateBounds m_stateBounds;
    layer::Layer** m_stateLayers = nullptr;
    size_t m_stateLayerCount = 0;
};

} // namespace gui
