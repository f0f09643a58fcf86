#pragma once

#include <string>

namespace Sexy
{

// The story flow as the game state sees it: the reset that reloads and prepares every scene when a
// player's progress is loaded. The scenario above the quest engine implements it and installs
// itself in the game state.
class ScenarioBase
{
public:
    virtual ~ScenarioBase() = default;
    virtual void Reset() = 0;

    // The scene's "end" text event; nothing further happens in this game.
    void OnGameComplete() {}
};

// Where play resumes: a step text ("scene:cabin_2048") cut at its first ',' and split at its first
// ':' into kind and name; a text without ':' is both.
struct SResumeStep
{
    std::wstring kind;
    std::wstring name;

    bool IsScene() const { return kind == L"scene" && !name.empty(); }
};
SResumeStep SplitResumeStep(std::wstring text);
// The step of "Main"/"LastScene" in the player store, or "scene:" + fallbackScene without one.
SResumeStep GetResumeStep(const std::wstring& fallbackScene);

} // namespace Sexy
