/*
 * Measures the seconds between two ticks and, separately, averages a sliding window of samples; a
 * tick adds no sample itself, the caller does.
 */
#include "Corvane/Core/App/FrameTimer.h"

#include <algorithm>

namespace app
{

void FrameTimer::Start()
{
    m_previous = NSDate::date();
}

void FrameTimer::Tick()
{
    const NSDate now = NSDate::date();
    // The first tick is measured from Start, which must come before it.
    m_frameTime = static_cast<float>(now.timeIntervalSinceDate(m_previous));
    m_previous = now;
}

void FrameTimer::SetAverageWindow(int length, float initialSample)
{
    m_windowLength = length > 0 ? length : 1;
    m_initialSample = initialSample;
    m_samples.clear();
    m_samples.push_back(initialSample);
}

void FrameTimer::AddSample(float frameTime)
{
    // A sample counts for at most 30; past the window length the oldest goes first.
    m_samples.push_back(std::min(frameTime, 30.0f));
    if (m_samples.size() > static_cast<size_t>(m_windowLength))
        m_samples.pop_front();
}

float FrameTimer::GetAverage() const
{
    if (m_samples.empty())
        return 0.0f;
    float sum = 0.0f;
    for (float s : m_samples)
        sum += s;
    return sum / static_cast<float>(m_samples.size());
}

} // namespace app
