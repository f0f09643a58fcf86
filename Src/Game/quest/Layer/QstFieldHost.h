#pragma once

#include <cstddef>
#include <string>

class GameServices;

namespace math
{
struct Color;
}

namespace render
{
class Image;
}

namespace Sexy
{

class QstActionData;
class QstField;
class QstFieldLayer;
class QstItem;
class QstPoolData;
class QstScene;
class QstXmlElement;
struct SLoadLayers;
struct TModGraph;

// What a field and its layers use of the scene that owns them, the way the actions reach theirs
// through QstActor: the field knows the scene only through this. Main thread only.
class QstFieldHost
{
public:
    virtual ~QstFieldHost() = default;

    // The owning scene, as the field keeps it.
    virtual QstScene* FieldScene() = 0;
    virtual GameServices* FieldServices() const = 0;
    virtual const std::wstring& FieldSceneName() const = 0;
    virtual QstItem* FieldItem(const std::wstring& name) const = 0;
    // The scene's inventory; null while it has none.
    virtual QstPoolData* FieldPool() const = 0;
    // What the field does with that inventory: the item dragged from it (null when none is or there
    // is no inventory), whether it holds the item, and the end of the drag as the inventory ends it
    // (false without one).
    QstItem* FieldDragItem() const;
    bool FieldPoolHasItem(QstItem* item) const;
    bool FieldEndDrag(bool silent);

    // Reading: the field's items, its layers' action data and its event groups join the scene.
    virtual bool FieldLoadItems(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner) = 0;
    virtual bool FieldRegActionData(QstActionData* data) = 0;
    // When the element has a child of the tag: the group made from it under the name, registered
    // with the scene, its name into outName.
    virtual void FieldRegisterEventGroup(const QstXmlElement& element, const char* tag, const std::wstring& name,
                                         std::wstring& outName) = 0;
    // The picture-set layer's image, the caller's; null when there is none.
    virtual render::Image* FieldTakeTexture(const std::wstring& name) = 0;

    // The popup stack.
    virtual size_t FieldPopupCount() const = 0;
    virtual void FieldRemovePopup(const std::wstring& name) = 0;
    virtual void FieldClosePopup(QstField* field) = 0;
    virtual void FieldReplaceLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer) = 0;

    // Runs one of the scene's groups on no item's behalf.
    virtual void FieldRunGroup(const std::wstring& group) = 0;
    // What the pointer did, for the scene's reaction.
    virtual void FieldWrongUse() = 0;
    virtual void FieldMissClick() = 0;
    virtual void FieldUse() = 0;
    virtual void FieldItemUse() = 0;

    // The state the fields draw and answer by.
    virtual const math::Color& FieldTint() const = 0;
    virtual float FieldCinemaFade() const = 0;
    virtual bool FieldIsHog() const = 0;
    virtual bool FieldDialogueOpen() const = 0;
    virtual bool FieldButtonsLocked() const = 0;
    virtual TModGraph* FieldDistortion() const = 0;
};

} // namespace Sexy
