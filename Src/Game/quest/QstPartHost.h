#pragma once

#include <string>

namespace Sexy
{

class QstActionsGroupData;
class QstActor;
class QstScene;
class QstXmlElement;

// What a scene's dialogues and hidden-object lists use of the scene that owns them: they know the
// scene only through this. Main thread only.
class QstPartHost
{
public:
    virtual ~QstPartHost() = default;
    // The owning scene, as the part keeps it.
    virtual QstScene* PartScene() = 0;
    virtual const std::wstring& PartSceneName() = 0;
    // The scene's actor; null before the scene made one.
    virtual QstActor* PartActor() = 0;
    // Takes a group into the scene's actions.
    virtual void PartRegisterGroup(QstActionsGroupData* group) = 0;
    // When the element has a child of the tag: the group made from it under the name, registered
    // with the scene, its name into outName.
    virtual void PartRegisterEventGroup(const QstXmlElement& element, const char* tag, const std::wstring& name,
                                        std::wstring& outName) = 0;
    // Runs one of the scene's groups on no item's behalf.
    virtual void PartRunGroup(const std::wstring& group) = 0;
    // The current dialogue faded out: the scene has none any more.
    virtual void PartDialogClosed() = 0;
};

} // namespace Sexy
