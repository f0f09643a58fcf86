#pragma once

#include <functional>

// Scripted runs of the program (CORVANE_APPKIT_SCRIPT without CORVANE_APPKIT_PACE=real) live on
// simulated time: the run loop's clock jumps from deadline to deadline, and whatever else keeps time
// (the audio mixer, random choices) follows that clock instead of the wall clock or the speed of a
// thread, so a run is a function of its script and its files.
namespace foundation
{

// Read from the environment once.
bool IsSimulatedTime();

// Seconds of simulated time since the start; 0 outside scripted runs.
double SimulatedNow();

// Called on the main thread with the new time each time simulated time moves on.
void OnSimulatedTime(std::function<void(double now)> listener);

// The clock of the scripted run has moved on to now (never back).
void AdvanceSimulatedTime(double now);

} // namespace foundation
