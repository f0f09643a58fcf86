/*
 * Reports the displays SDL sees, as rectangles in Cocoa coordinates. screens() reads them from SDL
 * again at every call and converts them around the pivot from flipY(), and mainScreen() takes the
 * first entry of that list, or null when there is no display.
 */
#include "Platform/AppKit/NSScreen.h"

#include "Platform/AppKit/CocoaCoordinates.h"
#include "Platform/AppKit/WindowServer.h"

#include <SDL2/SDL.h>

#include <memory>

int NSScreen::flipY()
{
    SDL_Rect bounds{0, 0, 0, 0};
    if (!appkit::WindowServer::ensureVideo() || SDL_GetDisplayBounds(0, &bounds) != 0)
        return 0;
    // Display 0 at y 0 with a height of 1080 gives 1080.
    return bounds.y + bounds.h;
}

const std::vector<NSScreen*>& NSScreen::screens()
{
    // Never destroyed: windows and singletons may still ask while the program exits.
    static auto& storage = *new std::vector<std::unique_ptr<NSScreen>>;
    static auto& list = *new std::vector<NSScreen*>;
    list.clear();
    const int count = appkit::WindowServer::ensureVideo() ? SDL_GetNumVideoDisplays() : 0;
    // Storage grows but does not shrink, so a display that went away leaves the list while its
    // object stays allocated for reuse.
    while (storage.size() < static_cast<size_t>(count > 0 ? count : 0))
        storage.push_back(std::make_unique<NSScreen>());
    const int pivot = flipY();
    for (int i = 0; i < count; ++i)
    {
        NSScreen& screen = *storage[i];
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_Rect usable{0, 0, 0, 0};
        SDL_GetDisplayBounds(i, &bounds);
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0)
            usable = bounds;
        screen.m_index = i;
        screen.m_frame = appkit::RectFromSDL(bounds, pivot);
        screen.m_visibleFrame = appkit::RectFromSDL(usable, pivot);
        list.push_back(&screen);
    }
    return list;
}

NSScreen* NSScreen::mainScreen()
{
    const auto& all = screens();
    return all.empty() ? nullptr : all.front();
}
