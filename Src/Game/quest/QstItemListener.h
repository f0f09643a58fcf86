#pragma once

#include <string>

class GameServices;

namespace render
{
class Image;
}

namespace Sexy
{

class QstAction;
class QstActionData;
class QstActionsGroupData;
class QstActor;
class QstFieldLayer;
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

    // What the states use of their scene besides: the picture-set layer's image (the caller's; null
    // when there is none), its groups and descriptions, its actor, its items, the hint bubble and its
    // field layers.
    virtual render::Image* DoItemTakeTexture(const std::wstring& name) = 0;
    virtual void DoItemRegisterGroup(QstActionsGroupData* group) = 0;
    virtual QstActionData* DoItemGetActionData(const std::wstring& name) = 0;
    virtual QstActor* DoItemGetActor() = 0;
    virtual QstItem* DoItemFindItem(const std::wstring& name) = 0;
    virtual void DoItemShowHint(const std::wstring& text, const std::wstring& hintId) = 0;
    virtual void DoItemReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer) = 0;
};

} // namespace Sexy
