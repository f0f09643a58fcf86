/*
 * Drives a run from a timed text script, or records a run as such a script.
 * InstallTestScriptFromEnvironment parses the script, gives the run loop a simulated clock and
 * makes a one-shot timer of each step, except shots at time 0, which run at once. When a timer
 * fires, Run carries out the step, mostly by building SDL events and posting them to the target,
 * while TakesSystemEvent turns real input away. Without a script, RecordEvent writes events as
 * commands the parser can read back, timed by the frame count that AfterTimers keeps.
 * EndTestScript finishes either kind of run.
 */
#include "Platform/AppKit/TestScript.h"

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/SimulatedTime.h"
#include "Platform/OpenGL/CGL.h"

#include <SDL2/SDL.h>
#include <utf8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace appkit
{
namespace
{

// The target the installed script acts on.
ScriptTarget* gTarget = nullptr;

// The buttons the next message boxes answer; boxes come from any thread's request, shown on the
// main thread, so the list is guarded all the same.
std::mutex& AnswerMutex()
{
    // Allocated once and not freed, so that a thread still asking while the program exits finds a
    // live mutex.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Answers are used in the order the script gave them. Callers hold AnswerMutex while they touch
// the list.
std::deque<int>& Answers()
{
    static auto* answers = new std::deque<int>;
    return *answers;
}

// A clock that stands still while the program works and jumps when the loop waits. With no events
// pending, a wait until 2.5 sets the time to 2.5 after about half a millisecond, or at real pace
// once 2.5 seconds have passed since the clock was made.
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
        // Pumping gathers events without taking them from the queue. If some are waiting, the time
        // stays where it is, so they are handled before the next timer is due.
        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return;
        // An infinite deadline gives no time to jump to, and a past one must not turn the clock
        // back.
        if (std::isfinite(deadline) && deadline > m_now)
        {
            // The sleep ends at a time counted from the clock's start, so small delays do not add
            // up over the run.
            if (m_realPace)
                std::this_thread::sleep_until(m_start + std::chrono::duration<double>(deadline));
            m_now = deadline;
            if (!m_realPace)
                foundation::AdvanceSimulatedTime(m_now);
        }
    }

private:
    double m_now = 0;
    bool m_realPace = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Asked anew for each event, so events follow the target when its window changes. Without a target
// the id is 0.
Uint32 TargetWindowId()
{
    return gTarget ? gTarget->scriptWindow().id : 0;
}

// Hands the event straight to the target instead of SDL's queue; without a target it is dropped.
void Post(const SDL_Event& e)
{
    if (gTarget)
        gTarget->postScriptEvent(e);
}

void PushKey(Uint32 type, SDL_Scancode code, Uint16 mods, bool repeat = false)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = TargetWindowId();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    // The key code follows from the scan code and the current keyboard layout.
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mods;
    Post(e);
}

void PushText(const std::string& utf8Char)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = TargetWindowId();
    // The copy is cut at the size of the event's buffer. PushCodePoints checks the length
    // beforehand, and PushTyping passes one character at a time.
    SDL_strlcpy(e.text.text, utf8Char.c_str(), sizeof(e.text.text));
    Post(e);
}

// The button state that motion events carry: a move between a scripted down and up reports the
// left button as held.
Uint32 gButtons = 0;

void PushMotion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = TargetWindowId();
    e.motion.state = gButtons;
    e.motion.x = x;
    e.motion.y = y;
    Post(e);
}

void PushButton(bool down, int x, int y)
{
    gButtons = down ? SDL_BUTTON_LMASK : 0;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = TargetWindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press counts as a single click, however closely two of them follow each other.
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Post(e);
}

// "ctrl+alt+shift+NAME": NAME as SDL names keys, or "#N" for scan code N.
bool ParseKeySpec(const std::string& spec, SDL_Scancode& code, Uint16& mods)
{
    mods = 0;
    std::string rest = spec;
    for (;;)
    {
        const size_t plus = rest.find('+');
        // A plus sign at the very end belongs to the key name and is no separator: "ctrl++" gives
        // the ctrl modifier and leaves "+" as the name to look up.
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
    // "shift+#4" gives the left shift modifier and scan code 4. A lone "#" has no number and is
    // looked up as a name.
    if (rest.size() > 1 && rest[0] == '#')
    {
        char* end = nullptr;
        const long n = std::strtol(rest.c_str() + 1, &end, 10);
        // Text after the number is refused, and so are numbers outside SDL's scan codes, before
        // the cast.
        if (*end != '\0' || n <= SDL_SCANCODE_UNKNOWN || n >= SDL_NUM_SCANCODES)
            return false;
        code = static_cast<SDL_Scancode>(n);
        return true;
    }
    code = SDL_GetScancodeFromName(rest.c_str());
    return code != SDL_SCANCODE_UNKNOWN;
}

bool PushKeySpec(const std::string& spec)
{
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    Uint16 mods = 0;
    // The whole specification is checked before anything is posted, so a bad one leaves no key
    // half pressed.
    if (!ParseKeySpec(spec, code, mods))
        return false;
    PushKey(SDL_KEYDOWN, code, mods);
    PushKey(SDL_KEYUP, code, mods);
    return true;
}

// "U+68 U+69": the characters of one text event.
bool PushCodePoints(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
    {
        char* end = nullptr;
        // A word without the U+ prefix, or with nothing after it, leaves the end pointer null,
        // which the test below refuses.
        const unsigned long cp = word.size() > 2 && word.compare(0, 2, "U+") == 0
                                     ? std::strtoul(word.c_str() + 2, &end, 16)
                                     : 0;
        // Zero would end the text early, and surrogates and values above 10FFFF have no UTF-8
        // form.
        if (!end || *end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        utf8::append(static_cast<char32_t>(cp), std::back_inserter(text));
    }
    // The size must be below that of the buffer, to leave room for the terminating zero.
    if (text.empty() || text.size() >= sizeof(SDL_TextInputEvent::text))
        return false;
    PushText(text);
    return true;
}

void PushWindowEvent(Uint8 which)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = TargetWindowId();
    e.window.event = which;
    Post(e);
}

// Posts key down, text and key up for each character, as real typing does. The text must be valid
// UTF-8, because utf8::next throws otherwise; Run checks this first.
void PushTyping(const std::string& text)
{
    auto it = text.begin();
    while (it != text.end())
    {
        auto start = it;
        utf8::next(it, text.end());
        const std::string character(start, it);
        SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
        // Just single-byte characters are looked up as keys, in lower case because SDL's letter
        // key codes are lower case. "A" thus comes as the A key without shift plus the text "A",
        // and a character of several bytes comes as text alone.
        if (character.size() == 1)
            code = SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(std::tolower(character[0])));
        if (code != SDL_SCANCODE_UNKNOWN)
            PushKey(SDL_KEYDOWN, code, 0);
        PushText(character);
        if (code != SDL_SCANCODE_UNKNOWN)
            PushKey(SDL_KEYUP, code, 0);
    }
}

std::function<bool(const std::string&)>& NavigateHandler()
{
    static auto* handler = new std::function<bool(const std::string&)>;
    return *handler;
}

void Report(double time)
{
    // Reads the window at the moment of the report; without a target the values are those of an
    // empty ScriptWindow.
    const ScriptWindow w = gTarget ? gTarget->scriptWindow() : ScriptWindow{};
    std::printf(
        "appkit: t=%.3f updates=%llu windows=%zu fullscreen=%d frame=%.0f,%.0f,%.0f,%.0f content=%dx%d\n",
        time, static_cast<unsigned long long>(NSRunLoop::currentRunLoop().repeatingTimerFires()), w.windows,
        w.fullScreen ? 1 : 0, w.x, w.y, w.width, w.height, w.contentWidth, w.contentHeight);
    std::fflush(stdout);
}

// Carries out one step. False means an unknown command or unfit arguments, which the caller
// reports. The copy and navigate commands print their own failures and still return true.
bool Run(const ScriptStep& step)
{
    const auto& a = step.arguments;
    // Reads text that is no number as 0. The argument must exist, so the count is checked before
    // each use.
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
                // The pointer arrives first, so that the target already knows where it is when the
                // button goes down.
                PushMotion(x, y);
                PushButton(true, x, y);
                PushButton(false, x, y);
            });
    if (step.command == "wheel" && a.size() == 1)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = TargetWindowId();
        // The precise field keeps fractions and the whole one cuts them: "wheel 0.5" gives 0.5 and
        // 0.
        e.wheel.preciseY = static_cast<float>(number(0));
        e.wheel.y = static_cast<Sint32>(number(0));
        Post(e);
        return true;
    }
    if (step.command == "key" && a.size() == 1)
        return PushKeySpec(a[0]);
    if ((step.command == "press" && (a.size() == 1 || (a.size() == 2 && a[1] == "repeat"))) ||
        (step.command == "release" && a.size() == 1))
    {
        SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
        Uint16 mods = 0;
        if (!ParseKeySpec(a[0], code, mods))
            return false;
        // The test above lets two arguments through just for a press with "repeat", so the count
        // itself tells whether the key repeats.
        PushKey(step.command == "press" ? SDL_KEYDOWN : SDL_KEYUP, code, mods, a.size() == 2);
        return true;
    }
    if (step.command == "text" && !a.empty())
        return PushCodePoints(a);
    if ((step.command == "focus" || step.command == "unfocus") && a.empty())
    {
        PushWindowEvent(step.command == "focus" ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        return true;
    }
    if (step.command == "type" && !a.empty())
    {
        // The parser split the text at white space, so the words are joined again with one space
        // between them; a longer run of spaces is not kept.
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
        // Copied into the callback, which may run after this step is over.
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
        PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        return true;
    }
    if (step.command == "answer" && a.size() == 1)
    {
        char* end = nullptr;
        // Buttons count from 0, so "answer 1" picks the second one. How many buttons the box has
        // is not known yet; TakeScriptedAnswer checks that.
        const long button = std::strtol(a[0].c_str(), &end, 10);
        if (a[0].empty() || *end != '\0' || button < 0 || button >= 8)
            return false;
        std::lock_guard<std::mutex> lock(AnswerMutex());
        Answers().push_back(static_cast<int>(button));
        return true;
    }
    if (step.command == "copy" && a.size() == 2)
    {
        // A file as it is at this point of the script, e.g. a store the run saves again later.
        std::error_code error;
        // The result is not tested here: if the directory is missing, the copy below fails and
        // says so. That call also sets the error anew, which covers a bare file name with its
        // empty parent path.
        std::filesystem::create_directories(std::filesystem::path(a[1]).parent_path(), error);
        const bool copied = std::filesystem::copy_file(a[0], a[1], std::filesystem::copy_options::overwrite_existing, error);
        std::printf("appkit: copy %s %s\n", a[0].c_str(), copied ? "done" : "failed");
        std::fflush(stdout);
        return true;
    }
    if (step.command == "navigate" && a.size() == 1)
    {
        // An unset handler is tested before it is called, since calling an empty std::function
        // throws.
        if (!NavigateHandler() || !NavigateHandler()(a[0]))
        {
            std::printf("appkit: navigate %s: no page\n", a[0].c_str());
            std::fflush(stdout);
        }
        return true;
    }
    if (step.command == "quit" && a.empty())
    {
        SDL_Event e{};
        e.type = SDL_QUIT;
        Post(e);
        return true;
    }
    return false;
}

// Has to name every command that Run handles: the parser leaves out a step whose command is not
// listed here, so Run would not see it.
const char* const kCommands[] = {"move", "down", "up",     "click", "wheel", "key",   "press", "release",
                                 "type", "text", "report", "shot",  "close", "focus", "unfocus", "quit",
                                 "answer", "copy", "navigate"};

bool gScripted = false;

} // namespace

void SetScriptNavigateHandler(std::function<bool(const std::string& url)> handler)
{
    NavigateHandler() = std::move(handler);
}

// Splits the script at semicolons into steps of a time, a command and arguments. A bad step is
// reported and left out while the others stay. "1 key A; 0.5 move 10 20" gives the move first,
// then the key.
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
        // A piece without words, such as the one after the last semicolon, is no error.
        if (!(words >> time))
            continue;
        char* end = nullptr;
        step.time = std::strtod(time.c_str(), &end);
        const bool known = (words >> step.command) && std::find(std::begin(kCommands), std::end(kCommands),
                                                                step.command) != std::end(kCommands);
        // The number must fill the whole word, so "1x" is refused; strtod also accepts "inf" and
        // "nan", which are no time for a timer.
        if (*end != '\0' || !std::isfinite(step.time) || step.time < 0 || !known)
        {
            std::fprintf(stderr, "appkit: script step left out: '%s'\n", text.c_str());
            continue;
        }
        for (std::string word; words >> word;)
            step.arguments.push_back(word);
        steps.push_back(std::move(step));
    }
    // Stable, so that steps with the same time keep the order they were written in, such as a down
    // and its up.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.time < b.time; });
    return steps;
}

namespace
{

// The script's text: the variable itself, or the file it names after '@'.
std::string ScriptText(const char* value)
{
    if (value[0] != '@')
        return value;
    std::ifstream file(value + 1, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // A file that cannot be opened gives an empty text. The run is still a scripted one then, with
    // no steps.
    if (!file)
        std::fprintf(stderr, "appkit: script file '%s' cannot be read\n", value + 1);
    return text.str();
}

bool gFrameMarks = false;
// The count of repeating timer fires last seen by AfterTimers; it dates the recorded events.
uint64_t gFrames = 0;
FILE* gRecording = nullptr;

// Recorded steps come half a frame after the frame their event came in, in frames of the program's
// update step (1/60 s): in the replay they fall between that frame and the next, as they did.
constexpr double kFrameStep = 1.0 / 60.0;

std::string KeySpec(const SDL_KeyboardEvent& key)
{
    std::string spec;
    // Either ctrl key matches, and the same goes for alt and shift; the replay presses the left
    // one.
    if (key.keysym.mod & KMOD_CTRL)
        spec += "ctrl+";
    if (key.keysym.mod & KMOD_ALT)
        spec += "alt+";
    if (key.keysym.mod & KMOD_SHIFT)
        spec += "shift+";
    // The scan code is written instead of the name, because a name with a space in it would be
    // split into two arguments when the script is read.
    return spec + "#" + std::to_string(static_cast<int>(key.keysym.scancode));
}

} // namespace

// The reverse of Run: the command that would bring this event about again, or an empty string for
// an event that is not recorded.
std::string ScriptCommandFor(const SDL_Event& event)
{
    char text[96];
    switch (event.type)
    {
    case SDL_QUIT:
        return "quit";
    case SDL_KEYDOWN:
        return "press " + KeySpec(event.key) + (event.key.repeat ? " repeat" : "");
    case SDL_KEYUP:
        return "release " + KeySpec(event.key);
    case SDL_TEXTINPUT:
    {
        const char* begin = event.text.text;
        const char* end = begin + SDL_strlen(begin);
        if (begin == end || !utf8::is_valid(begin, end))
            return {};
        std::string command = "text";
        for (auto it = begin; it != end;)
        {
            // Written as code points so that spaces and semicolons survive the parser: "a;"
            // becomes "text U+0061 U+003B".
            std::snprintf(text, sizeof text, " U+%04X", static_cast<unsigned>(utf8::next(it, end)));
            command += text;
        }
        return command;
    }
    case SDL_MOUSEMOTION:
        std::snprintf(text, sizeof text, "move %d %d", event.motion.x, event.motion.y);
        return text;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT)
            return {};
        std::snprintf(text, sizeof text, "%s %d %d", event.type == SDL_MOUSEBUTTONDOWN ? "down" : "up",
                      event.button.x, event.button.y);
        return text;
    case SDL_MOUSEWHEEL:
    {
        // The replayed event has the normal direction, so a flipped wheel is recorded with its
        // sign turned: 1 becomes "wheel -1".
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        std::snprintf(text, sizeof text, "wheel %g", flip * event.wheel.preciseY);
        return text;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return "focus";
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return "unfocus";
        case SDL_WINDOWEVENT_CLOSE:
            return "close";
        default:
            return {};
        }
    default:
        return {};
    }
}

// True when a script drives the run. A script takes precedence over a recording, which is opened
// just when there is none. The target is kept by address and must outlive the steps.
bool InstallTestScriptFromEnvironment(NSRunLoop& loop, ScriptTarget& target)
{
    const char* frames = std::getenv("CORVANE_APPKIT_FRAMES");
    gFrameMarks = frames && std::string(frames) == "1";
    const char* script = std::getenv("CORVANE_APPKIT_SCRIPT");
    if (!script)
    {
        const char* record = std::getenv("CORVANE_APPKIT_RECORD");
        if (record && *record && !gRecording && !(gRecording = std::fopen(record, "w")))
            std::fprintf(stderr, "appkit: the recording '%s' cannot be written\n", record);
        return false;
    }
    gTarget = &target;
    // Never destroyed: the loop reads its clock until the very end, exit handlers and threads that
    // post to the main queue after the loop ended included.
    static auto* clock = new SimulatedClock;
    loop.setClock(clock);
    gScripted = true;
    for (const ScriptStep& step : ParseTestScript(ScriptText(script)))
    {
        // A shot at time 0 waits from the start for the next frame, which may come while launching
        // finishes, before any timer runs: the very first frame.
        if (step.time == 0 && step.command == "shot")
        {
            if (!Run(step))
                std::fprintf(stderr, "appkit: script step failed: %s\n", step.command.c_str());
            continue;
        }
        // The interval counts from the clock's present time: at 0, a step for 2.5 waits 2.5. The
        // timer keeps its own copy of the step, as the parsed list is gone when it fires.
        auto timer = NSTimer::timerWithTimeInterval(
            step.time - clock->now(),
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

// Takes the next answer off the list, or gives 0, the first button, when none is left. An answer
// too large for the box is used up as well.
long TakeScriptedAnswer(size_t buttons)
{
    std::lock_guard<std::mutex> lock(AnswerMutex());
    if (Answers().empty())
        return 0;
    const int answer = Answers().front();
    Answers().pop_front();
    // A box without buttons is treated as having one, so answer 0 fits it. With two buttons,
    // answer 2 is out of range and the first button answers.
    if (static_cast<size_t>(answer) >= std::max<size_t>(buttons, 1))
    {
        std::fprintf(stderr, "appkit: answer %d: the box has %zu buttons; the first answers\n", answer, buttons);
        return 0;
    }
    return answer;
}

// In a scripted run real keys, pointer, focus and close requests are refused, so that they cannot
// disturb the script. Other events, such as window size changes, still pass because the script has
// no command for them.
bool TakesSystemEvent(const SDL_Event& event)
{
    if (!gScripted)
        return true;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return false;
    case SDL_WINDOWEVENT:
        return event.window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
               event.window.event != SDL_WINDOWEVENT_FOCUS_LOST && event.window.event != SDL_WINDOWEVENT_CLOSE;
    default:
        return true;
    }
}

void AfterTimers(const NSRunLoop& loop)
{
    const uint64_t fires = loop.repeatingTimerFires();
    if (fires == gFrames)
        return;
    // Kept up to date even when no marks are printed, because RecordEvent reads it. If several
    // timers fired since the last call, one mark with the newest count is printed.
    gFrames = fires;
    if (gFrameMarks)
    {
        std::printf("appkit: frame %llu\n", static_cast<unsigned long long>(fires));
        std::fflush(stdout);
    }
}

void RecordEvent(const SDL_Event& event)
{
    if (!gRecording)
        return;
    const std::string command = ScriptCommandFor(event);
    if (command.empty())
        return;
    // An event after frame 3 gets (3 + 0.5) / 60, which is written as 0.058333. The line is
    // flushed at once, so the recording so far survives a crash.
    std::fprintf(gRecording, "%.6f %s;\n", (static_cast<double>(gFrames) + 0.5) * kFrameStep, command.c_str());
    std::fflush(gRecording);
}

void EndTestScript()
{
    if (gScripted)
        CGLCancelFrameCapture();
    if (gRecording)
    {
        std::fclose(gRecording);
        // Cleared so that a later RecordEvent does nothing instead of writing to a closed file.
        gRecording = nullptr;
    }
}

} // namespace appkit
