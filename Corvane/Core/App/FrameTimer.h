#pragma once

#include "Platform/Foundation/NSDate.h"

#include <deque>

namespace app
{

// The frame clock: Tick gives the seconds since the previous tick; a window of samples gives
// a running average.
class FrameTimer
{
public:
    void Start();
    void Tick();
    float GetFrameTime() const { return m_frameTime; }

    void SetAverageWindow(int length, float initialSample);
    void AddSample(float frameTime);
    float GetAverage() const;
    const std::deque<float>& GetSamples() const { return m_samples; }

private:
    float m_frameTime = 0.0f;
    std::deque<float> m_samples;
    int m_windowLength = 1;
    float m_initialSample = 0.0f;
    NSDate m_previous;
};

} // namespace app
