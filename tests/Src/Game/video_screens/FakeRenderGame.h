#pragma once

// The program's game object over a recording renderer, for the tests of the game's screens.

#include "Corvane/Core/App/Application.h"
#include "Src/Game/app/Game.h"
#include "Support/FakeRender.h"

#include <memory>

namespace game_test
{

// The one game, given a recording renderer when it has none yet; null when the program's
// application is no game.
inline Game* GameWithFakeRender()
{
    auto* game = dynamic_cast<Game*>(app::Application::Instance());
    if (game && !game->GetRender())
    {
        auto fake = std::make_unique<render::test::FakeRender>();
        if (fake->InitDefault() != CV_OK)
            return nullptr;
        game->SetRender(std::move(fake));
    }
    return game;
}

} // namespace game_test
