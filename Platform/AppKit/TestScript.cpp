#include "Platform/AppKit/TestScript.h"

#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/OpenGL/CGL.h"

#include <SDL2/SDL.h>
#include <utf8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

namespace appkit
{
namespace
{

class SimulatedClock final : public RunLoopClock
{
public:
    SimulatedClock()
    {
        const char* pace = std::getenv("CORVANE_APPKIT_PACE");
        m_realPace = pace && std::string(pace) == "real";
    }

    double now() override { return m_now; }

    void waitUntil(double deadline) override
    {
        // A little real time, so that the display server can keep up with the window changes.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return;
        if (std::isfinite(deadline) && deadline > m_now)
        {
            if (m_realPace)
                std::this_thread::sleep_until(m_start + std::chrono::duration<double>(deadline));
            m_now = deadline;
        }
    }

private:
    double m_now = 0;
    bool m_realPace = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

Uint32 TargetWindowId()
{
    NSApplication& app = NSApplication::sharedApplication();
    NSWindow* window = app.keyWindow();
    if (!window && !app.windows().empty())
        window = app.windows().front();
    return window ? window->windowNumber() : 0;
}

void PushKey(Uint32 type, SDL_Scancode code, Uint16 mods)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = TargetWindowId();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
}

void PushText(const std::string& utf8Char)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = TargetWindowId();
    SDL_strlcpy(e.text.text, utf8Char.c_str(), sizeof(e.text.text));
    SDL_PushEvent(&e);
}

Uint32 gButtons = 0;

void PushMotion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = TargetWindowId();
    e.motion.state = gButtons;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void PushButton(bool down, int x, int y)
{
    gButtons = down ? SDL_BUTTON_LMASK : 0;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = TargetWindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

bool PushKeySpec(const std::string& spec)
{
    Uint16 mods = 0;
    std::string rest = spec;
    for (;;)
    {
        const size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size())
            break;
        const std::string mod = rest.substr(0, plus);
        if (mod == "ctrl")
            mods |= KMOD_LCTRL;
        else if (mod == "alt")
            mods |= KMOD_LALT;
        else if (mod == "shift")
            mods |= KMOD_LSHIFT;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    const SDL_Scancode code = SDL_GetScancodeFromName(rest.c_str());
    if (code == SDL_SCANCODE_UNKNOWN)
        return false;
    PushKey(SDL_KEYDOWN, code, mods);
    PushKey(SDL_KEYUP, code, mods);
    return true;
}

void PushTyping(const std::string& text)
{
    auto it = text.begin();
    while (it != text.end())
    {
        auto start = it;
        utf8::next(it, text.end());
        const std::string character(start, it);
        SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
        if (character.size() == 1)
            code = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(std::tolower(character[0])));
        if (code != SDL_SCANCODE_UNKNOWN)
            PushKey(SDL_KEYDOWN, code, 0);
        PushText(character);
        if (code != SDL_SCANCODE_UNKNOWN)
            PushKey(SDL_KEYUP, code, 0);
    }
}

void Report(double time)
{
    NSApplication& app = NSApplication::sharedApplication();
    NSWindow* window = app.keyWindow();
    if (!window && !app.windows().empty())
        window = app.windows().front();
    const NSRect frame = window ? window->frame() : NSRect{};
    int w = 0;
    int h = 0;
    if (window && window->sdlWindow())
        SDL_GetWindowSize(window->sdlWindow(), &w, &h);
    std::printf(
        "appkit: t=%.3f updates=%llu windows=%zu fullscreen=%d frame=%.0f,%.0f,%.0f,%.0f content=%dx%d\n",
        time, static_cast<unsigned long long>(NSRunLoop::currentRunLoop().repeatingTimerFires()),
        app.windows().size(), window && window->isFullScreen() ? 1 : 0, frame.origin.x, frame.origin.y,
        frame.size.width, frame.size.height, w, h);
    std::fflush(stdout);
}

bool Run(const ScriptStep& step)
{
    const auto& a = step.arguments;
    auto number = [&](size_t i) { return std::atof(a[i].c_str()); };
    auto point = [&](auto push)
    {
        if (a.size() != 2)
            return false;
        push(static_cast<int>(number(0)), static_cast<int>(number(1)));
        return true;
    };
    if (step.command == "move")
        return point([](int x, int y) { PushMotion(x, y); });
    if (step.command == "down")
        return point([](int x, int y) { PushButton(true, x, y); });
    if (step.command == "up")
        return point([](int x, int y) { PushButton(false, x, y); });
    if (step.command == "click")
        return point(
            [](int x, int y)
            {
                PushMotion(x, y);
                PushButton(true, x, y);
                PushButton(false, x, y);
            });
    if (step.command == "wheel" && a.size() == 1)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = TargetWindowId();
        e.wheel.preciseY = static_cast<float>(number(0));
        e.wheel.y = static_cast<Sint32>(number(0));
        SDL_PushEvent(&e);
        return true;
    }
    if (step.command == "key" && a.size() == 1)
        return PushKeySpec(a[0]);
    if (step.command == "type" && !a.empty())
    {
        std::string text = a[0];
        for (size_t i = 1; i < a.size(); ++i)
            text += " " + a[i];
        if (!utf8::is_valid(text.begin(), text.end()))
            return false;
        PushTyping(text);
        return true;
    }
    if (step.command == "report" && a.empty())
    {
        Report(step.time);
        return true;
    }
    if (step.command == "shot" && a.size() == 1)
    {
        const std::string path = a[0];
        CGLCaptureNextFrame(path,
                            [path](bool written, int width, int height)
                            {
                                if (written)
                                    std::printf("appkit: shot %s %dx%d\n", path.c_str(), width, height);
                                else
                                    std::printf("appkit: shot %s failed\n", path.c_str());
                                std::fflush(stdout);
                            });
        return true;
    }
    if (step.command == "close" && a.empty())
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = TargetWindowId();
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        return true;
    }
    if (step.command == "quit" && a.empty())
    {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        return true;
    }
    return false;
}

const char* const kCommands[] = {"move", "down",   "up",   "click", "wheel", "key",
                                 "type", "report", "shot", "close", "quit"};

bool gScripted = false;

} // namespace

std::vector<ScriptStep> ParseTestScript(const std::string& script)
{
    std::vector<ScriptStep> steps;
    std::stringstream all(script);
    std::string text;
    while (std::getline(all, text, ';'))
    {
        std::stringstream words(text);
        ScriptStep step;
        std::string time;
        if (!(words >> time))
            continue;
        char* end = nullptr;
        step.time = std::strtod(time.c_str(), &end);
        const bool known = (words >> step.command) && std::find(std::begin(kCommands), std::end(kCommands),
                                                                step.command) != std::end(kCommands);
        if (*end != '\0' || !std::isfinite(step.time) || step.time < 0 || !known)
        {
            std::fprintf(stderr, "appkit: script step left out: '%s'\n", text.c_str());
            continue;
        }
        for (std::string word; words >> word;)
            step.arguments.push_back(word);
        steps.push_back(std::move(step));
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.time < b.time; });
    return steps;
}

bool InstallTestScriptFromEnvironment(NSRunLoop& loop)
{
    const char* script = std::getenv("CORVANE_APPKIT_SCRIPT");
    if (!script)
        return false;
    static SimulatedClock clock;
    loop.setClock(&clock);
    gScripted = true;
    for (const ScriptStep& step : ParseTestScript(script))
    {
        // A shot at time 0 waits from the start for the next frame, which may come while launching
        // finishes, before any timer runs: the very first frame.
        if (step.time == 0 && step.command == "shot")
        {
            if (!Run(step))
                std::fprintf(stderr, "appkit: script step failed: %s\n", step.command.c_str());
            continue;
        }
        auto timer = NSTimer::timerWithTimeInterval(
            step.time - clock.now(),
            [step](NSTimer&)
            {
                if (!Run(step))
                    std::fprintf(stderr, "appkit: script step failed: %s\n", step.command.c_str());
            },
            false);
        loop.addTimer(timer, NSDefaultRunLoopMode);
    }
    return true;
}

bool IsScriptedRun()
{
    return gScripted;
}

void EndTestScript()
{
    if (gScripted)
        CGLCancelFrameCapture();
}

} // namespace appkit
