#pragma once

#include "Corvane/Core/Base/Singletone.h"

namespace Sexy
{

// The story flow.
class Scenario : public base::Singletone<Scenario>
{
public:
    // The scene's "end" text event; nothing further happens.
    void OnGameComplete() { ++m_gameCompleteCalls; }

    int m_gameCompleteCalls = 0;
};

} // namespace Sexy
