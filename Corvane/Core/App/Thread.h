#pragma once

#include "Corvane/Core/App/OSX/ThreadOSX.h"

namespace app
{

// The platform-neutral thread class.
class Thread : public ThreadOSX
{
public:
    using ThreadOSX::ThreadOSX;
    void SetPriority(EThreadPriority priority) override { ThreadOSX::SetPriority(priority); }
};

} // namespace app
