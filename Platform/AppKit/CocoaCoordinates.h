#pragma once

#include "Platform/Foundation/NSGeometry.h"

#include <SDL2/SDL_rect.h>

// Cocoa measures from the bottom-left of the main screen with y upwards, SDL from the top-left
// with y downwards. Both sides of the conversion go through the y of the main screen's bottom
// edge in SDL coordinates (flipY), which makes it its own inverse.
namespace appkit
{

struct Borders
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

NSRect RectFromSDL(const SDL_Rect& rect, int flipY);
SDL_Rect RectToSDL(const NSRect& rect, int flipY);

NSRect FrameForContent(const NSRect& content, const Borders& borders);
NSRect ContentForFrame(const NSRect& frame, const Borders& borders);

// A point of the content area measured from its top-left, as window coordinates (origin at
// the bottom-left of the content area).
NSPoint LocationInWindow(double x, double y, double contentHeight);

} // namespace appkit
