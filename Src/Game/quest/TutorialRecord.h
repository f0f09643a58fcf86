#pragma once

#include <memory>
#include <string>

namespace base
{
class ImageInfo;
}
namespace layer
{
class ImageLayer;
}

namespace Sexy
{

// One step: the item to click, the item to use another on, or the hint button.
struct TutorialRecord
{
    enum Kind : int
    {
        KIND_NONE = -1,
        KIND_CLICK = 0,
        KIND_USE = 1,
        KIND_USE_HINT = 2,
    };

    TutorialRecord();
    ~TutorialRecord();
    TutorialRecord(TutorialRecord&&) noexcept;
    TutorialRecord& operator=(TutorialRecord&&) noexcept;

    int kind = KIND_NONE;
    // An empty state matches any state.
    std::wstring itemName;
    std::wstring itemState;
    std::wstring dragName;
    std::wstring dragState;
    std::wstring textId;
    // Made from a picture layer of the scene; null when the scene has no such layer.
    std::unique_ptr<layer::ImageLayer> arrow;
    std::unique_ptr<base::ImageInfo> arrowInfo;
    int centerX = 0;
    int centerY = 0;
};

} // namespace Sexy
