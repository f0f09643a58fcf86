// libFuzzer target. The first byte picks the reader: even, a scene (".scn") that, when it reads, is
// played on a scene layer at a few times; odd, a mesh library (".lib"). Every input must give a
// status and leave nothing behind.
#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Base/Stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    base::MemoryStream stream(data + 1, uint32_t(size - 1));
    if (data[0] % 2)
    {
        lightwave::MeshLibrary library;
        library.Read(&stream);
        return 0;
    }
    animation::AnimData scene;
    if (scene.Read(&stream) != CV_OK)
        return 0;
    resource::ResPtr<animation::AnimData> handle;
    handle.SetUnowned(&scene);
    layer::SceneLWLayer layer;
    layer.SetAnimData(handle);
    for (float t : {-1.0f, 0.0f, 0.5f, scene.GetStartTime(), scene.GetEndTime(), 1e6f})
    {
        layer.SetTime(t);
        layer.RefreshTransforms(true);
        layer.RefreshAlpha(true);
    }
    return 0;
}
