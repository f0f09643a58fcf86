/*
 * Answers display queries from the system's screen list, which is asked anew on each call, so an
 * index is good only as long as the list stays the same.
 */
#include "Corvane/Core/App/Display.h"

#include "Platform/AppKit/NSScreen.h"

#include <cstddef>

namespace app
{

bool IsDisplayQueryAvailable()
{
    return true;
}

int GetDisplayCount()
{
    return static_cast<int>(NSScreen::screens().size());
}

const DisplayInfo* GetDisplayInfo(int index)
{
    static DisplayInfo info;
    const auto& screens = NSScreen::screens();
    // A refused index returns before the shared record is touched, so an earlier result stays
    // readable.
    if (index < 0 || static_cast<std::size_t>(index) >= screens.size())
        return nullptr;
    // Cleared first, so a null screen entry yields zeros and not the previous display's values.
    info = DisplayInfo();
    if (const NSScreen* screen = screens[index])
    {
        const NSRect f = screen->frame();
        const NSRect v = screen->visibleFrame();
        info.x = static_cast<int>(f.origin.x);
        info.y = static_cast<int>(f.origin.y);
        info.width = static_cast<int>(f.size.width);
        info.height = static_cast<int>(f.size.height);
        info.visibleX = static_cast<int>(v.origin.x);
        info.visibleY = static_cast<int>(v.origin.y);
        info.visibleWidth = static_cast<int>(v.size.width);
        info.visibleHeight = static_cast<int>(v.size.height);
        info.isMainScreen = screen == NSScreen::mainScreen();
    }
    return &info;
}

} // namespace app
