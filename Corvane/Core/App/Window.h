/*
 * Adds virtual getters for the client size that the OS X window task stores.
 */
#pragma once

#include "Corvane/Core/App/OSX/WindowOSX.h"

namespace app
{

class Window : public WindowOSX
{
public:
    using WindowOSX::WindowOSX;

    // The client size.
    virtual int GetWidth() const { return m_width; }
    virtual int GetHeight() const { return m_height; }
};

} // namespace app
