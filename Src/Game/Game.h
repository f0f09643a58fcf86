#pragma once

#include "Corvane/Framework/GameApplication.h"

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

private:
    bool mInactive = false;
};

extern Game* gGame;
