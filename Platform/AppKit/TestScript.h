#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class NSRunLoop;
union SDL_Event;

// Scripted runs for end-to-end tests of the real program. CORVANE_APPKIT_SCRIPT holds steps
// separated by ';' (or "@FILE", a file of them), each "<seconds> <command> [arguments]":
//   move X Y | down X Y | up X Y | click X Y   pointer at (X, Y) from the content's top-left
//   wheel DY                                    wheel by DY (fractions allowed)
//   key SPEC                                    press and release, e.g. "a", "ctrl+f", "alt+return"
//   press SPEC [repeat] | release SPEC          one key event; "#N" names a key by its scan code
//   type TEXT                                   key and text events for each character
//   text U+XXXX...                              one text event of those characters
//   focus | unfocus                             the key window gains or loses the focus
//   report                                      one "appkit: ..." line on the standard output
//   shot PATH                                   the next presented frame as a PNG file, then
//                                               "appkit: shot PATH WxH" ("... failed" when it cannot
//                                               be written or no frame comes before the end); at
//                                               time 0 it is armed before launching finishes, so
//                                               it takes the first frame the program presents
//   close                                       the key window's close button
//   quit                                        as the system's quit request
//   answer N                                    the next message box answers button N (0 the
//                                               first); boxes are logged, never shown, and one
//                                               with no answer waiting takes its first button
//   copy FROM TO                                the file as it is now, folders made as needed;
//                                               then "appkit: copy FROM done" (or "failed")
//   navigate URL                                the web page shown last goes to URL, as a click on
//                                               a link of it would (a URL without a scheme is
//                                               relative to the page's folder); "appkit: navigate
//                                               URL: no page" when no web view takes it
// The run loop then runs on simulated time: each wait jumps to the next deadline, so every
// simulated second holds exactly the ticks of the timers, and the window system's own input and
// focus changes are left out: the script is the only input, and the application is active from
// launch. With CORVANE_APPKIT_PACE=real as well, a wait also lasts until that much real time has
// passed since the start, so simulated time never runs ahead of what the audio device plays (it
// still falls behind when frames take longer).
// CORVANE_APPKIT_FRAMES=1 prints "appkit: frame N" after the timers of each frame (N repeating-timer
// fires so far), so that log lines can be told by their frame.
// CORVANE_APPKIT_RECORD=FILE (in a run without a script) writes the input the window system
// delivers as such a script, each step half a frame after the frame it came in, so that replaying
// it gives the same lines in the same frames.
namespace appkit
{

struct ScriptStep
{
    double time = 0;
    std::string command;
    std::vector<std::string> arguments;
};

// Steps in their order of time; a malformed step is reported on the error output and left out.
std::vector<ScriptStep> ParseTestScript(const std::string& script);

// The window a script's input goes to, as its "report" describes it.
struct ScriptWindow
{
    uint32_t id = 0; // 0: no window
    size_t windows = 0;
    bool fullScreen = false;
    double x = 0, y = 0, width = 0, height = 0; // the frame
    int contentWidth = 0, contentHeight = 0;
};

// What a script acts on, handed in by the application that runs it.
class ScriptTarget
{
public:
    virtual ~ScriptTarget() = default;
    // The key window, or the first window when none is key.
    virtual ScriptWindow scriptWindow() const = 0;
    // An event as from the window system, delivered at the loop's next turn before time moves on.
    virtual void postScriptEvent(const SDL_Event& event) = 0;
};

// Installs the script and the simulated clock when the variable is set; false otherwise.
bool InstallTestScriptFromEnvironment(NSRunLoop& loop, ScriptTarget& target);

// True once a script is installed; scripted runs also report when windows go away.
bool IsScriptedRun();

// Who takes the script's "navigate" steps: the web views' layer, which sits above this one, sets
// it; an empty function drops it again. Main thread.
void SetScriptNavigateHandler(std::function<bool(const std::string& url)> handler);

// The button the next message box of a scripted run answers (0 when the script gave none), or
// its first one when the script names a button the box does not have.
long TakeScriptedAnswer(size_t buttons);

// False for the window system's input and focus events in a scripted run: there they come from
// the script alone.
bool TakesSystemEvent(const SDL_Event& event);

// After the timers of one turn of the loop: frame marks and the recorder's frame count.
void AfterTimers(const NSRunLoop& loop);

// An event the application delivers: written down when recording.
void RecordEvent(const SDL_Event& event);

// The run loop has ended: a shot still waiting for its frame fails; a recording is closed.
void EndTestScript();

// The script step that reproduces an event, without its time; empty for events a script cannot
// give (buttons other than the left one, window events other than focus and close).
std::string ScriptCommandFor(const SDL_Event& event);

} // namespace appkit
