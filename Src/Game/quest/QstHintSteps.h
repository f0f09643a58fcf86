#pragma once

#include <list>
#include <map>
#include <string>

namespace Sexy
{

class QstField;
class QstFieldItemLayer;
class QstItem;
class QstPoolItem;
class QstStateListener;

// One record of a carried item, as the hint search collects them.
struct SInPoolItem
{
    QstPoolItem* entry = nullptr;
    QstStateListener* state = nullptr;
    QstItem* item = nullptr;
};

// One click the player could make now.
struct SAvailClick
{
    QstField* field = nullptr;
    QstFieldItemLayer* layer = nullptr;
    QstStateListener* state = nullptr;
    QstItem* item = nullptr;
    // Counts, but is never marked.
    bool silent = false;
    // The field the click opens, possibly scene-qualified.
    std::wstring popupField;
    // The scene the click leads to.
    std::wstring targetScene;
    bool noSearch = false;
    int depth = 0;
    bool blocksHint = false;
    // The click belongs to an animation or movie layer rather than to the state.
    bool layerClick = false;
    bool forced = false;
};

// One use of a carried item on an item state; popupField holds the use's group name.
struct SAvailUse : SAvailClick
{
    SInPoolItem poolItem;
    // The carried item's state has a use for this target at once.
    bool canUse = false;
};

using SAvailClicks = std::list<SAvailClick>;
using SAvailUses = std::list<SAvailUse>;

// One entry of the hint map: a click or a use.
struct SAvailClickOrUse
{
    SAvailClick click;
    SAvailUse use;
    bool isClick = true;

    const SAvailClick& Step() const { return isClick ? click : use; }
};

// The best hint has the smallest key: -3 a click blocking hints, -2 a direct useful click, -1 a
// click opening a close-up or a use, n >= 0 a way out to a scene n scenes from a useful step.
using SHintMap = std::map<int, SAvailClickOrUse>;

} // namespace Sexy
