#pragma once

#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Slider.h"

#include <string>

class GameServices;
class TorvinSlider;

namespace gui
{
class GButton;
}

namespace layer
{
class TextLayer;
}

namespace render
{
class Image;
}

// The settings dialog: sound, music and ambient volume (heard at once, stored on close), the
// custom cursor and the window mode (both stored at the click). Close is its only way out.
class OptionsDialog : public TorvinDialog, public widget::ButtonListener, public widget::SliderListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/options_final";

    using Rect = gui::PictureRect;

    // The services (not owned) hold the volumes, the cursor and the window; without them the dialog
    // changes nothing but the player store.
    explicit OptionsDialog(GameServices* services = nullptr);
    ~OptionsDialog() override;

    // Builds the dialog; the first failing step's code, and then it is not shown.
    CVResultEnum Init() override;
    // The change-mode button names the mode a click switches to.
    CVResultEnum Update(float dt) override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;
    CVResultEnum OnSliderValueChanged(widget::Slider* slider, float value) override;
    CVResultEnum OnSliderValueChanging(widget::Slider* slider, float value) override;

    gui::GButton* GetCloseButton() const { return m_close; }
    gui::GButton* GetChangeModeButton() const { return m_changeMode; }
    gui::GButton* GetCursorOnButton() const { return m_cursorOn; }
    gui::GButton* GetCursorOffButton() const { return m_cursorOff; }
    gui::GButton* GetWideScreenOnButton() const { return m_wideOn; }
    gui::GButton* GetWideScreenOffButton() const { return m_wideOff; }
    TorvinSlider* GetSoundSlider() const { return m_sound; }
    TorvinSlider* GetMusicSlider() const { return m_music; }
    TorvinSlider* GetAmbientSlider() const { return m_ambient; }
    layer::TextLayer* GetWindowedLabel() const { return m_windowedLabel; }
    layer::TextLayer* GetFullScreenLabel() const { return m_fullScreenLabel; }

    // The text ids drawn on the placeholders, and where: the "music" text stands on the sound
    // placeholder and "sound" on the music one, as the picture sets are made.
    struct Label
    {
        const wchar_t* textId;
        const wchar_t* placeholder;
    };
    static const Label kLabels[5];

private:
    CVResultEnum MakeSlider(TorvinSlider*& slider, const std::wstring& line, float value);
    void StoreCursor(bool custom);
    void SetVolume(widget::Slider* slider, float value);

    GameServices* m_services;
    gui::GButton* m_close = nullptr;
    gui::GButton* m_changeMode = nullptr;
    gui::GButton* m_wideOn = nullptr;
    gui::GButton* m_wideOff = nullptr;
    gui::GButton* m_cursorOn = nullptr;
    gui::GButton* m_cursorOff = nullptr;
    TorvinSlider* m_sound = nullptr;
    TorvinSlider* m_music = nullptr;
    TorvinSlider* m_ambient = nullptr;
    layer::TextLayer* m_windowedLabel = nullptr;
    layer::TextLayer* m_fullScreenLabel = nullptr;
    render::Image* m_logo = nullptr;
    Rect m_logoRect;
};
