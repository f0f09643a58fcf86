#pragma once

#include "Corvane/Core/Gui/GameControl.h"
#include "Corvane/Core/Widget/Button.h"

#include <string>

namespace file
{
class ImageContainer;
}

// A two-picture button, normal and over, that cross-fades with its state and shrinks slightly
// while pressed. Built empty, then InitFromPsd; a button whose InitFromPsd failed must not be
// added, though its update and draw skip the pictures it lacks.
class TorvinButton : public gui::GameControl, public widget::Button, public widget::ButtonMediator
{
public:
    enum EStateLayer : int
    {
        LAYER_NORMAL = 0,
        LAYER_OVER = 1,
    };

    TorvinButton();
    ~TorvinButton() override;

    CV_WIDGET_TYPE_ID(widget::Button)

    // The first failing step's code; the missing picture is logged. The folder is not owned.
    CVResultEnum InitFromPsd(file::ImageContainer* folder, const std::wstring& normalName,
                             const std::wstring& overName);

    CVResultEnum Update(float dt) override;
    CVResultEnum OnChangeButtonState(int state) override;

    float GetOverFade() const { return m_overFade; }
    float GetPressFade() const { return m_pressFade; }

private:
    layer::Layer* m_states[2] = {nullptr, nullptr};
    float m_overFade = 0.0f;
    float m_pressFade = 0.0f;
};

// A button with a third picture for an on state, in which it stops reacting to the pointer, and a
// backdrop behind it.
class TorvinSwitchButton : public gui::GameControl, public widget::Button, public widget::ButtonMediator
{
public:
    enum EStateLayer : int
    {
        LAYER_ON = 0,
        LAYER_NORMAL = 1,
        LAYER_OVER = 2,
    };

    TorvinSwitchButton();
    ~TorvinSwitchButton() override;

    CV_WIDGET_TYPE_ID(widget::Button)

    CVResultEnum InitFromPsd(file::ImageContainer* folder, const std::wstring& normalName,
                             const std::wstring& overName, const std::wstring& onName,
                             const std::wstring& backdropName);
    // On: only the on picture (a trap) can be hit, so the button cannot be entered or pressed.
    void SetChecked(bool on);
    bool IsChecked() const { return m_on; }

    CVResultEnum Update(float dt) override;
    CVResultEnum OnChangeButtonState(int state) override;

    float GetOverFade() const { return m_overFade; }
    float GetPressFade() const { return m_pressFade; }
    float GetOnFade() const { return m_onFade; }

private:
    layer::Layer* m_states[3] = {nullptr, nullptr, nullptr};
    bool m_on = false;
    float m_overFade = 0.0f;
    float m_pressFade = 0.0f;
    float m_onFade = 0.0f;
};
