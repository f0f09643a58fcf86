#include "tidelink/LandingUI.h"

#include "tidelink/LandingRules.h"

namespace tidelink
{

CLandingUI::CLandingUI(IGraphicsDevice* device, const char* sitePath)
    : CHtmlUI(device, sitePath, "landing.", "landing")
{
    // The first of a run greets the player at once, without sliding in.
    if (TakeFirstLandingPage())
        m_flags |= 1;
    AddBusyIndicator(CBusyIndicatorItem::kSpinner);
}

int CLandingUI::Render()
{
    const int result = CHtmlUI::Render();
    if (IsLoading())
    {
        // The indicator dims the game and spins until the pages are ready.
        for (const auto& element : m_elements)
            if (element->m_visible)
                element->Render();
    }
    else
        RemoveBusyIndicator();
    return result;
}

} // namespace tidelink
