#pragma once

namespace Sexy
{

// The game's button callbacks; every default does nothing, and the forms with a click count pass the
// id on to the plain ones.
class ButtonListener
{
public:
    virtual ~ButtonListener() = default;
    virtual void ButtonPress(int /*id*/) {}
    virtual void ButtonPress(int id, int /*clickCount*/) { ButtonPress(id); }
    virtual void ButtonDepress(int /*id*/) {}
    virtual void ButtonDepress(int id, int /*clickCount*/) { ButtonDepress(id); }
    virtual void ButtonDownTick(int /*id*/) {}
    virtual void ButtonMouseEnter(int /*id*/) {}
    virtual void ButtonMouseLeave(int /*id*/) {}
    virtual void ButtonMouseMove(int /*id*/, int /*x*/, int /*y*/) {}
};

} // namespace Sexy
