/*
 * Pure arithmetic between the two screen axes and between a window's frame and its content;
 * nothing is stored.
 */
#include "Platform/AppKit/CocoaCoordinates.h"

#include <cmath>

namespace appkit
{

NSRect RectFromSDL(const SDL_Rect& rect, int flipY)
{
    // The origin moves from the top edge to the bottom one: with flipY 1080, y 100 and height 200
    // give 780.
    return NSMakeRect(rect.x, flipY - (rect.y + rect.h), rect.w, rect.h);
}

SDL_Rect RectToSDL(const NSRect& rect, int flipY)
{
    const long x = std::lround(rect.origin.x);
    const long w = std::lround(rect.size.width);
    const long h = std::lround(rect.size.height);
    // Subtracts the height already rounded, so that whole numbers return exactly: 1080 - (780 +
    // 200) = 100.
    const long y = flipY - (std::lround(rect.origin.y) + h);
    return SDL_Rect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

NSRect FrameForContent(const NSRect& content, const Borders& b)
{
    return NSMakeRect(content.origin.x - b.left, content.origin.y - b.bottom,
                      content.size.width + b.left + b.right, content.size.height + b.top + b.bottom);
}

NSRect ContentForFrame(const NSRect& frame, const Borders& b)
{
    return NSMakeRect(frame.origin.x + b.left, frame.origin.y + b.bottom, frame.size.width - b.left - b.right,
                      frame.size.height - b.top - b.bottom);
}

NSPoint LocationInWindow(double x, double y, double contentHeight)
{
    return NSMakePoint(x, contentHeight - y);
}

} // namespace appkit
