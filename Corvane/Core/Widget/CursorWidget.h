#pragma once

#include "Corvane/Core/Widget/Widget.h"

namespace widget
{

// The widget whose layer the frame manager moves with the pointer and draws above every frame.
class CursorWidget : public Widget
{
public:
    CV_WIDGET_TYPE_ID(Widget)
};

} // namespace widget
