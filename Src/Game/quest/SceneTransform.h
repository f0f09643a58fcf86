#pragma once

#include <vector>

namespace Sexy
{

// The key-framed zoom and pan of a scene.
struct SceneTransform
{
    struct SceneTransformItem
    {
        float time = 0.0f;
        float scale = 0.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };

    // A key centring the view on a point of the logical 1024 x 768 screen.
    void AddKey(float keyTime, float keyScale, float pointX, float pointY);
    // Drops the keys and restarts the clock; the current scale and offsets stay.
    void Reset();
    // Advances the clock and interpolates between the keys around it; once the clock has left the
    // last segment (or there is no segment) the values are zero and the transform is done.
    void Update(float dt);

    std::vector<SceneTransformItem> keys;
    float time = 0.0f;
    float scale = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool done = false;
};

// The process-wide zoom of the shown scene: 1.0 unless a scripted zoom runs. Animation layers
// scale their positions by it; close-ups show exit arrows only while it is exactly 1.
float GetSceneZoom();
void SetSceneZoom(float zoom);

// The distortion record a scene file can ask for.
struct TModGraph
{
    TModGraph(int width, int height) : screenWidth(width), screenHeight(height) {}

    float time = 0.0f;
    int screenWidth;
    int screenHeight;
    int columns = 10;
    int rows = 10;
    float factor1 = 1.0f;
    float factor2 = 2.0f;
};

} // namespace Sexy
