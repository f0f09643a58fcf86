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

    std::vector<SceneTransformItem> keys;
    float time = 0.0f;
    float scale = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool done = false;
};

// The scale of the shown scene's scripted zoom while it runs, else 1; animation layers scale their
// frame offsets by it.
inline float gSceneZoom = 1.0f;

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
