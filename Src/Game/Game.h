#pragma once

#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Framework/GameApplication.h"

#include <string>

// The game: the one application object.
class Game : public framework::GameApplication
{
public:
    Game();
    ~Game() override;

    CVResultEnum ApplySettings() override;
    CVResultEnum InitGame() override { return CV_OK; }
    CVResultEnum UpdateGame(float /*dt*/) override { return CV_OK; }
    void OnApplicationActivate() override { mInactive = false; }
    void OnApplicationDeactivate() override { mInactive = true; }

    bool IsInactive() const { return mInactive; }

    // Gets the named font into the caller's handle and loads it with the application's renderer.
    CVResultEnum LoadFont(const std::wstring& name, resource::ResPtr<render::BMFont>& font);

private:
    bool mInactive = false;
};

extern Game* gGame;
