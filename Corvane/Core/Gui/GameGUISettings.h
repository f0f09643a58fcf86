#pragma once

namespace gui
{

// How fast game buttons fade, in fade units per second.
class GameGUISettings
{
public:
    static float ButtonOverSpeed()
    {
        static float aFadeSpeed = 3.0f;
        return aFadeSpeed;
    }
    static float ButtonDownSpeed()
    {
        static float aFadeSpeed = 5.0f;
        return aFadeSpeed;
    }
};

} // namespace gui
