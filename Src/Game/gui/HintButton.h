#pragma once

#include "Corvane/Core/Gui/GameButton.h"
#include "Corvane/Core/Layer/ImageLayer.h"

#include <string>

class GameServices;

namespace layer
{
class ParticlesLayer;
}

// The empty part of the hint bottle: the top (1 - fill) of its picture.
class HintLayer : public layer::ImageLayer
{
public:
    CVResultEnum Draw(render::Graphics* graphics) override;

    void SetFill(float fill) { m_fill = fill; }
    float GetFill() const { return m_fill; }

private:
    float m_fill = 0.7f;
};

// The in-game board's hint bottle. It fills the game's hint charge toward its fill time while the
// player plays, glows once full, and a use empties it. Nothing moves while the game is inactive or
// its menu is open.
class HintButton : public gui::GameButton
{
public:
    // Seconds for a full bottle when the configuration gives none, or none that makes sense.
    static constexpr float kDefaultHintTime = 10.0f;

    // Reads the fill time from the game's configuration, "Main"/"HintTime". The charge is the
    // services' hint time; without services the bottle stays empty and still.
    explicit HintButton(GameServices* services = nullptr);
    ~HintButton() override;

    // The state pictures and the bottle's layers from the interface picture set; the first
    // failing step's code, its picture logged.
    CVResultEnum Init(file::ImageContainer* folder, const std::wstring& normal, const std::wstring& over,
                      const std::wstring& pressed);

    bool IsReady() const;
    // Empties a full bottle; false (nothing changes) otherwise.
    bool TryUse();

    // Fills, glows and places the surface line, in place of the state cross-fade.
    CVResultEnum Update(float dt) override;
    // Only the over picture takes hits, whatever the state.
    CVResultEnum OnChangeButtonState(int state) override;
    CVResultEnum CreateStateLayer(int index, const std::wstring& name, layer::Layer** out) override;

    float GetHintTime() const { return m_hintTime; }
    bool IsCharged() const { return m_charged; }
    float GetGlow() const { return m_glow; }
    float GetOverFadeOfBottle() const { return m_overFade; }
    HintLayer* GetFillLayer() const { return m_fill; }
    layer::Layer* GetActiveLayer() const { return m_active; }
    layer::Layer* GetSurfaceLayer() const { return m_surface; }
    layer::Layer* GetMaskLayer() const { return m_mask; }
    layer::Layer* GetGlowLayer() const { return m_glowLayer; }
    layer::ParticlesLayer* GetParticlesLayer() const { return m_particles; }

private:
    GameServices* m_services;
    HintLayer* m_fill = nullptr;
    layer::Layer* m_active = nullptr;
    layer::Layer* m_surface = nullptr;
    layer::Layer* m_mask = nullptr;
    layer::Layer* m_glowLayer = nullptr;
    float m_hintTime = kDefaultHintTime;
    bool m_charged = false;
    float m_glow = 0.0f;
    float m_overFade = 0.0f;
    layer::ParticlesLayer* m_particles = nullptr;
};
