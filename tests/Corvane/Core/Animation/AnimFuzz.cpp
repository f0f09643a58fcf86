// libFuzzer target. Every input is read both as a mesh library (".lib") and as a scene (".scn"); a
// scene that reads is played on a scene layer at a few times, which walks its parent links and
// evaluates every envelope. Every input must give a status and leave nothing behind. Seeds are the
// test fixtures as they are.
#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Base/Stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        base::MemoryStream stream(data, uint32_t(size));
        lightwave::MeshLibrary library;
        library.Read(&stream);
    }
    base::MemoryStream stream(data, uint32_t(size));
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
