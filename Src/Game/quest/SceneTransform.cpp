/*
 * Plays a scene's zoom and pan by linear interpolation between timed keys, and holds the
 * process-wide scene zoom. Update tries key pairs in the order they were added, so keys belong in
 * ascending time.
 */
#include "Src/Game/quest/SceneTransform.h"

#include <cstddef>

namespace Sexy
{

namespace
{
float gSceneZoom = 1.0f;
}

float GetSceneZoom()
{
    return gSceneZoom;
}

void SetSceneZoom(float zoom)
{
    gSceneZoom = zoom;
}

void SceneTransform::AddKey(float keyTime, float keyScale, float pointX, float pointY)
{
    // The offset brings the point to the screen's middle: (612, 384) gives (-100, 0).
    keys.push_back({keyTime, keyScale, 512.0f - pointX, 384.0f - pointY});
}

void SceneTransform::Reset()
{
    keys.clear();
    time = 0.0f;
    done = false;
}

void SceneTransform::Update(float dt)
{
    if (done)
        return;
    time += dt;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
    {
        const SceneTransformItem& a = keys[i];
        const SceneTransformItem& b = keys[i + 1];
        if (a.time <= time && time <= b.time)
        {
            // Keys of equal time make a jump: the later key holds.
            const float span = b.time - a.time;
            // Between keys at 1 and 3, a clock of 1.5 gives 0.25.
            const float f = span > 0.0f ? (time - a.time) / span : 1.0f;
            scale = a.scale + (b.scale - a.scale) * f;
            offsetX = a.offsetX + (b.offsetX - a.offsetX) * f;
            offsetY = a.offsetY + (b.offsetY - a.offsetY) * f;
            return;
        }
    }
    scale = 0.0f;
    offsetX = 0.0f;
    offsetY = 0.0f;
    done = true;
}

} // namespace Sexy
