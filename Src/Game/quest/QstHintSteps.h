#pragma once

#include <string>

namespace Sexy
{

class QstField;
class QstFieldItemLayer;
class QstItem;
class QstItemState;

// One possible click the hint search may offer. Pointers are not owned.
struct SAvailClick
{
    QstField* field = nullptr;
    QstFieldItemLayer* layer = nullptr;
    QstItemState* state = nullptr;
    QstItem* item = nullptr;
    // Counts but is never marked.
    bool silent = false;
    // The field the click opens (hit code 5), possibly scene-qualified.
    std::wstring popupField;
    // The scene the click leads to.
    std::wstring targetScene;
    // Counts without looking into the target scene.
    bool noSearch = false;
    int depth = 0;
    // Listed by an item state at a layer's request; no hint is given while one exists.
    bool blocksHint = false;
    // Belongs to an animation or movie layer rather than to the item state itself.
    bool layerClick = false;
    // Useful at once.
    bool forced = false;
};

} // namespace Sexy
