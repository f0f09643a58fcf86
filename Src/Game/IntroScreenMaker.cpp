#include "Src/Game/Game.h"
#include "Src/Game/VideoWidget.h"

namespace
{

// Linked into the program itself, so that it runs before the game object exists.
const bool kInstalled = [] {
    Game::DefaultVideoWidgetMaker() = [](Game* game, render::DynamicImage* image) -> widget::Frame* {
        return new VideoWidget(game, image);
    };
    return true;
}();

} // namespace
