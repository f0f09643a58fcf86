#pragma once

#include <string>

class GameServices;

namespace Sexy
{

class QstAction;
class QstActionData;
class QstItem;
class QstScene;

// How items, their states and their layers reach their scene.
class QstItemListener
{
public:
    virtual ~QstItemListener() = default;
    // Enters the description under its name; false when the name is taken.
    virtual bool DoItemRegActionData(QstActionData* data) = 0;
    virtual bool DoItemRename(QstItem* item, const std::wstring& oldName, const std::wstring& newName) = 0;
    virtual bool DoItemIsNameFree(QstItem* item, const std::wstring& name) = 0;
    virtual bool DoItemCanUse(const std::wstring& usedItem, const std::wstring& usedState,
                              const std::wstring& action) = 0;
    virtual QstAction* DoItemRunAction(QstItem* caller, const std::wstring& name, bool keep, bool start,
                                       bool delay, bool createChildren) = 0;
    virtual int DoItemHitTestAction(QstItem* caller, const std::wstring& name, std::wstring& outText,
                                    std::wstring* outName, bool* forceHint, bool* outThird) = 0;
    virtual const std::wstring& DoItemGetSceneName() = 0;
    virtual QstScene* DoItemGetScene() = 0;
    // The game's services for what the items make; by default those the game handed the game state.
    virtual GameServices* DoItemGetServices();
};

} // namespace Sexy
