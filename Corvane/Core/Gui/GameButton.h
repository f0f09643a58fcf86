#pragma once

#include "Corvane/Core/Gui/GameControl.h"
#include "Corvane/Core/Widget/Button.h"

#include <string>

namespace gui
{

// A button made of three pictures of a picture set, pressed, normal and over, that cross-fade
// with the button state. The control layer is the button's widget layer, and the button is its
// own mediator; only the picture of the current state is hit-testable. Insert it with AddWidget.
class GameButton : public GameControl, public widget::Button, public widget::ButtonMediator
{
public:
    enum EStateLayer : int
    {
        LAYER_PRESSED = 0,
        LAYER_NORMAL = 1,
        LAYER_OVER = 2,
    };

    GameButton();
    ~GameButton() override;

    CV_WIDGET_TYPE_ID(widget::Button)

    // The pictures of the states by name (an empty name: that state has none); the first loader
    // error returns and leaves the later pictures missing. The container is not owned.
    CVResultEnum Init(file::ImageContainer* container, const std::wstring& normal, const std::wstring& over,
                      const std::wstring& pressed);

    // The fades, every frame through the frame manager's widget update.
    CVResultEnum Update(float dt) override;
    // Makes the picture of the new state the hit-testable one; always accepts the state.
    CVResultEnum OnChangeButtonState(int state) override;
    virtual CVResultEnum CreateStateLayer(int index, const std::wstring& name, layer::Layer** out);

    float GetOverFade() const { return m_overFade; }
    float GetPressedFade() const { return m_pressedFade; }

protected:
    CVResultEnum DoCreateStateLayer(int index, const std::wstring& name, layer::Layer** out)
    {
        return CreateStateLayerAt(size_t(index), name, out);
    }

private:
    layer::Layer* m_states[3] = {nullptr, nullptr, nullptr};
    float m_overFade = 0.0f;
    float m_pressedFade = 0.0f;
};

} // namespace gui
