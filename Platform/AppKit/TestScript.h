#pragma once

#include <string>
#include <vector>

class NSRunLoop;

// Scripted runs for end-to-end tests of the real program. CORVANE_APPKIT_SCRIPT holds steps
// separated by ';', each "<seconds> <command> [arguments]":
//   move X Y | down X Y | up X Y | click X Y   pointer at (X, Y) from the content's top-left
//   wheel DY                                    wheel by DY (fractions allowed)
//   key SPEC                                    press and release, e.g. "a", "ctrl+f", "alt+return"
//   type TEXT                                   key and text events for each character
//   report                                      one "appkit: ..." line on the standard output
//   shot PATH                                   the next presented frame as a PNG file, then
//                                               "appkit: shot PATH WxH" ("... failed" when it cannot
//                                               be written or no frame comes before the end); at
//                                               time 0 it is armed before launching finishes, so
//                                               it takes the first frame the program presents
//   close                                       the key window's close button
//   quit                                        as the system's quit request
// The run loop then runs on simulated time: each wait jumps to the next deadline, so every
// simulated second holds exactly the ticks of the timers. With CORVANE_APPKIT_PACE=real as well, a
// wait also lasts until that much real time has passed since the start, so simulated time never runs
// ahead of what the audio device plays (it still falls behind when frames take longer).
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

// Installs the script and the simulated clock when the variable is set; false otherwise.
bool InstallTestScriptFromEnvironment(NSRunLoop& loop);

// True once a script is installed; scripted runs also report when windows go away.
bool IsScriptedRun();

// The run loop has ended: a shot still waiting for its frame fails.
void EndTestScript();

} // namespace appkit
