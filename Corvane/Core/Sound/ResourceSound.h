#pragma once

#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Resource/Resource.h"

#include <cstdint>

namespace resource
{

// A sound sample decoded whole into the audio layer, shared by name (the file name, tried as given,
// then with ".ogg", then with ".wav"). A file that is missing leaves the resource unloaded; one the
// audio layer refuses loads as a silent sample (handle 0).
class ResourceSound : public Resource
{
public:
    ResourceSound() = default;
    ~ResourceSound() override;

    CVResultEnum RemoveFromManager() override { return RemoveFromManagerAs(this); }

    // The audio layer's sample handle; 0 when none.
    uint32_t GetSample() const { return m_sample; }

protected:
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;

private:
    uint32_t m_sample = 0;
};

} // namespace resource
