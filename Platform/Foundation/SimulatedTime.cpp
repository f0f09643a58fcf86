/*
 * Holds one simulated clock and passes each step forward to the registered listeners, in the order
 * they were added.
 */
#include "Platform/Foundation/SimulatedTime.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace foundation
{
namespace
{

struct State
{
    double now = 0;
    std::vector<std::function<void(double)>> listeners;
};

State& St()
{
    // Built on first use, so a listener registered during static initialisation finds it ready.
    static State state;
    return state;
}

} // namespace

bool IsSimulatedTime()
{
    static const bool simulated = []
    {
        const char* pace = std::getenv("CORVANE_APPKIT_PACE");
        return std::getenv("CORVANE_APPKIT_SCRIPT") != nullptr && !(pace && std::string(pace) == "real");
    }();
    return simulated;
}

double SimulatedNow()
{
    return St().now;
}

void OnSimulatedTime(std::function<void(double now)> listener)
{
    St().listeners.push_back(std::move(listener));
}

void AdvanceSimulatedTime(double now)
{
    State& s = St();
    // Written as a negation so that NaN is turned away along with equal and earlier times.
    if (!(now > s.now))
        return;
    // Stored before the calls, so a listener that asks SimulatedNow() gets the new time.
    s.now = now;
    for (const auto& listener : s.listeners)
        listener(now);
}

} // namespace foundation
