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

// Sent by the window when the window system gives its content a size other than the one it kept
// (a resize, or a mode switch granted less or more than was asked for).
struct WindowResizedMessage
{
    int width = 0;
    int height = 0;
};
