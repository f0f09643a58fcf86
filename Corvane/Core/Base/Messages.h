#pragma once

// Asks the application to toggle between windowed and full-screen mode.
struct SwitchScreenModeRequestMessage
{
};

// Sent by the application after a screen-mode switch.
struct SwitchScreenModeMessage
{
    bool windowed = true;
};
