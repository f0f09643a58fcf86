#include "Src/Game/app/Game.h"
#include "Src/Game/app/GamePlayHooks.h"

// Apart from the game class, so that tools and benchmarks linking the game's code can make an
// application of their own.
namespace app
{

Application* CreateApplication()
{
    auto* game = new Game;
    InstallPlayHooks(*game);
    return game;
}

} // namespace app
