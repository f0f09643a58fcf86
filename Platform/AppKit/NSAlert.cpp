/*
 * Gets an alert's answer from the first source that applies: an installed presenter, the script,
 * SDL's message box, or the first button after a line on standard error. The presenter is shared
 * by all alerts and guarded by one mutex.
 */
#include "Platform/AppKit/NSAlert.h"

#include "Platform/AppKit/TestScript.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{

std::mutex& PresenterMutex()
{
    // Allocated once and not deleted, so an alert raised while static objects are destroyed at
    // exit still finds it.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

NSAlert::Presenter& ThePresenter()
{
    static NSAlert::Presenter* presenter = new NSAlert::Presenter;
    return *presenter;
}

// SDL would fall back to an X11 box of its own even under the dummy driver, and a box nobody
// answers would hold a headless run for ever.
bool CanShowBox()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !(driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0));
}

} // namespace

void NSAlert::setPresenterForTesting(Presenter presenter)
{
    std::lock_guard<std::mutex> lock(PresenterMutex());
    ThePresenter() = std::move(presenter);
}

long NSAlert::runModal()
{
    Presenter presenter;
    {
        // Copied under the lock and called after it is released, so a presenter that itself runs
        // an alert or replaces the presenter does not deadlock.
        std::lock_guard<std::mutex> lock(PresenterMutex());
        presenter = ThePresenter();
    }
    if (presenter)
        return NSAlertFirstButtonReturn + presenter(m_message, m_informative, m_buttons);
    if (std::getenv("CORVANE_APPKIT_SCRIPT"))
    {
        const long answer = appkit::TakeScriptedAnswer(m_buttons.size());
        std::printf("appkit: alert %s: %s: button %ld\n", m_message.c_str(), m_informative.c_str(), answer);
        std::fflush(stdout);
        return NSAlertFirstButtonReturn + answer;
    }
    if (CanShowBox())
    {
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (size_t i = 0; i < m_buttons.size(); ++i)
            buttons.push_back({i == 0 ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u,
                               static_cast<int>(i), m_buttons[i].c_str()});
        // An alert without buttons gets one with id 0, which returns NSAlertFirstButtonReturn like
        // a first button.
        if (buttons.empty())
            buttons.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"});
        const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, nullptr, m_message.c_str(), m_informative.c_str(),
                                     static_cast<int>(buttons.size()), buttons.data(), nullptr};
        int pressed = -1;
        // SDL reports -1 when the box was closed without a button; that and a failed box both fall
        // through to the error output.
        if (SDL_ShowMessageBox(&box, &pressed) == 0 && pressed >= 0)
            return NSAlertFirstButtonReturn + pressed;
    }
    std::fprintf(stderr, "appkit: alert %s: %s\n", m_message.c_str(), m_informative.c_str());
    return NSAlertFirstButtonReturn;
}
