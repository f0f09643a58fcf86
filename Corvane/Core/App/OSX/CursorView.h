#pragma once

namespace app
{

// A content view that shows and hides the system cursor itself, only while the pointer is over
// it: the window hands its cursor switch to such a view.
class CursorView
{
public:
    virtual ~CursorView() = default;
    virtual void showCursors(bool show) = 0;
};

} // namespace app
