#pragma once

#include <string>

namespace base
{

// One named image of a picture set: its place on the logical screen, opacity, layer order and
// where its pixels come from.
class ImageInfo
{
public:
    ImageInfo() = default;
    ImageInfo(const std::wstring& name, int x, int y, int width, int height, int opacity, int index, bool hasImage,
              bool inMemory, float scale);
    virtual ~ImageInfo() = default;

    ImageInfo(const ImageInfo&) = default;
    ImageInfo& operator=(const ImageInfo&) = default;

    std::wstring name;
    int opacity = 255;
    int index = 0;
    bool hasImage = true;
    bool inMemory = false;
    bool inAtlas = false;
    std::wstring atlasPath;
    float texU = 0.0f;
    float texV = 0.0f;
    float texWidth = 1.0f;
    float texHeight = 1.0f;
    float scale = 1.0f;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace base
