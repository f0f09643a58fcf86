#pragma once

// The landing page: the "landing.*" HTML pages, offered by the landing rules. The first of a run
// appears at once, the later ones slide in; a busy indicator dims the game while they load.

#include "tidelink/HtmlUI.h"

namespace tidelink
{

class CLandingUI : public CHtmlUI
{
public:
    CLandingUI(IGraphicsDevice* device, const char* sitePath);
    int Render() override;
};

} // namespace tidelink
