#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Src/Game/app/DialogYesNoListener.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace gui
{
class GButton;
}

class GameServices;
class PsdItemSet;
struct PsdItemImage;

namespace layer
{
class TextLayer;
}

namespace render
{
class ParticleEmitter;
} // namespace render

// One splash on the water: an emitter of "water_1" played once where it was placed.
struct WaterSplash
{
    WaterSplash() = default;
    ~WaterSplash();
    WaterSplash(const WaterSplash&) = delete;
    WaterSplash& operator=(const WaterSplash&) = delete;

    render::ParticleEmitter* emitter = nullptr;
    float x = 0.0f;
    float y = 0.0f;
};

// The main menu board: the island over its water with splashes, fog and flickering lights, the
// logo in the player's language, a welcome line naming the player and the welcome (players),
// options, bonus (credits), exit and play buttons. Without a player it asks for one once. The
// constructor builds nothing; Init builds in order and stops at the first step that fails, and
// what was not built is neither updated nor drawn.
class MainMenu : public widget::ButtonListener, public widget::BaseBoard, public DialogYesNoListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/main_menu_final";
    static constexpr int kMaxSplashes = 20;
    static constexpr int kLightFlickers = 7;
    // "data.dat/fonts/Garamond26B".
    static constexpr int kCaptionFont = 9;

    enum Picture
    {
        PICTURE_BACK,
        PICTURE_ISLAND,
        PICTURE_FRONT,
        PICTURE_FOG,
        PICTURE_LIGHT,
        PICTURE_LOGO_BACK,
        PICTURE_LOGO,
        PICTURE_COUNT
    };
    enum ButtonKind
    {
        BUTTON_WELCOME,
        BUTTON_OPTIONS,
        BUTTON_BONUS,
        BUTTON_EXIT,
        BUTTON_PLAY,
        BUTTON_COUNT
    };

    // The services (not owned) are the game's players, screens and randomness.
    explicit MainMenu(GameServices* services);
    ~MainMenu() override;

    CVResultEnum Init() override;
    std::string GetName() override { return "MainMenu"; }
    std::string GetMusicId() override { return GetName(); }
    std::string GetAmbientSoundsId() override { return {}; }
    CVResultEnum OnCompleteStartTransform() override { return CV_OK; }
    bool BoardTransformIsWait() override { return false; }
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& /*point*/) override { return CV_OK; }
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum PostDraw(render::Graphics* /*graphics*/, layer::Layer* /*layer*/) override { return CV_OK; }
    CVResultEnum Update(float dt) override;
    CVResultEnum OnSetChildOver(bool /*over*/) override { return CV_OK; }
    CVResultEnum OnButtonClick(widget::Button* button) override;
    // The answer to the first-start prompt: a new player, whose game starts.
    void OnDialogYes(const std::wstring& text) override;

    // The welcome line: the selected player (or the guest text), a line break, the welcome text.
    std::wstring WelcomeText() const;

    GameServices* GetServices() const { return m_services; }
    PsdItemSet* GetPictureSet() const { return m_set.get(); }
    const PsdItemImage* GetPicture(Picture picture) const { return m_pictures[picture].get(); }
    gui::GButton* GetButton(ButtonKind kind) const { return m_buttons[kind].get(); }
    gui::GButton* GetPlayButton() const { return m_buttons[BUTTON_PLAY].get(); }
    gui::GButton* GetBonusButton() const { return m_buttons[BUTTON_BONUS].get(); }
    gui::GButton* GetExitButton() const { return m_buttons[BUTTON_EXIT].get(); }
    gui::GButton* GetWelcomeButton() const { return m_buttons[BUTTON_WELCOME].get(); }
    gui::GButton* GetOptionsButton() const { return m_buttons[BUTTON_OPTIONS].get(); }
    layer::TextLayer* GetWelcomeCaption() const { return m_welcomeCaption; }
    const std::vector<std::unique_ptr<WaterSplash>>& GetSplashes() const { return m_splashes; }
    int GetSplashCount() const { return m_splashCount; }
    render::ParticleEmitter* GetVolcano() const { return m_volcano; }
    render::ParticleEmitter* GetLight(int which) const { return m_lights[which].get(); }
    render::ParticleEmitter* GetFog() const { return m_fog; }
    render::ParticleEmitter* GetFlicker(int which) const { return m_flickers[which].get(); }
    render::ParticleEmitter* GetLamp() const { return m_lamp; }
    bool HasPrompted() const { return m_prompted; }

private:
    // The named emitter, or null with one log line unless quiet; every emitter is made through it.
    render::ParticleEmitter* MakeEmitter(const char* name, bool quiet = false);
    gui::GButton* MakeButton(const std::wstring& prefix, const std::wstring& caption);
    // The selected slot's name, null for the guest.
    const std::wstring* WelcomePlayer() const;
    // The welcome line for the player named now.
    void UpdateWelcome();
    void PlaceSplash(WaterSplash& splash);
    void PlaceLight(render::ParticleEmitter* light);
    // The board's frame manager (the game's while the board is not shown).
    widget::FrameManager* BoardFrames() const;

    GameServices* m_services;
    std::unique_ptr<PsdItemSet> m_set;
    std::array<std::unique_ptr<PsdItemImage>, PICTURE_COUNT> m_pictures;
    std::array<std::unique_ptr<gui::GButton>, BUTTON_COUNT> m_buttons;
    render::ParticleEmitter* m_volcano = nullptr;
    std::vector<std::unique_ptr<WaterSplash>> m_splashes;
    int m_splashCount = 0;
    float m_splashTimer = 0.0f;
    std::array<std::unique_ptr<render::ParticleEmitter>, 2> m_lights;
    std::array<float, 2> m_lightTimers = {0.0f, 1.0f};
    render::ParticleEmitter* m_fog = nullptr;
    std::array<std::unique_ptr<render::ParticleEmitter>, kLightFlickers> m_flickers;
    render::ParticleEmitter* m_lamp = nullptr;
    layer::TextLayer* m_welcomeCaption = nullptr;
    // Whom the welcome line names now: a slot's name (compared by value) or null for the guest.
    std::wstring m_welcomeName;
    bool m_welcomeGuest = true;
    bool m_hasWater = false;
    bool m_prompted = false;
};
