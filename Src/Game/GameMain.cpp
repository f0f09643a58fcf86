#include "Src/Game/Game.h"

// Apart from the game class, so that tools and benchmarks linking the game's code can make an
// application of their own.
namespace app
{

Application* CreateApplication()
{
    return new Game;
}

} // namespace app
