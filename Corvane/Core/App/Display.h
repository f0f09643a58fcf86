#pragma once

namespace app
{

struct DisplayInfo
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int visibleX = 0;
    int visibleY = 0;
    int visibleWidth = 0;
    int visibleHeight = 0;
    bool isMainScreen = false;
};

bool IsDisplayQueryAvailable();
int GetDisplayCount();
// One shared record, overwritten by every call; null for an index at or past the count.
// Rectangles are screen coordinates from the bottom-left of the main screen.
const DisplayInfo* GetDisplayInfo(int index);

} // namespace app
