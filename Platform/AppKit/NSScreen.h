#pragma once

#include "Platform/Foundation/NSGeometry.h"

#include <vector>

// One display, in Cocoa screen coordinates. The main screen is display 0.
class NSScreen
{
public:
    // The current displays; the objects stay valid until the next call.
    static const std::vector<NSScreen*>& screens();
    static NSScreen* mainScreen();

    const NSRect& frame() const { return m_frame; }
    const NSRect& visibleFrame() const { return m_visibleFrame; }
    int displayIndex() const { return m_index; }

    // The SDL y of the main screen's bottom edge: the pivot between SDL and Cocoa coordinates.
    static int flipY();

private:
    NSRect m_frame;
    NSRect m_visibleFrame;
    int m_index = 0;
};
