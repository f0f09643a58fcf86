#pragma once

#include "Src/Game/quest/actions/QstActionData.h"
#include "Src/Game/quest/actions/QstActionFactory.h"

#include <string>
#include <vector>

namespace Sexy
{

class QstActionWalkDepth;

// The number as "%02d" writes it (at least two digits), for the names of numbered children.
std::wstring TwoDigitNumber(int n);

// A list of actions that all start together: an event element of a scene file, a nested
// "Action" element, or the continuation of an action. Its inline children are registered with
// it and belong to the registry like it; the group holds only its list.
class QstActionsGroupData : public QstActionData
{
public:
    // One child: an inline description, or (data null) a reference by name to an action
    // registered anywhere in the scene, resolved whenever it is needed.
    struct SChild
    {
        std::wstring name;
        QstActionData* data = nullptr;
        // What the reference named when last found: the scene's table never gives a taken name
        // away, and its descriptions live as long as the group, so the answer holds.
        mutable QstActionData* found = nullptr;
    };

    explicit QstActionsGroupData(std::wstring name) : QstActionData(std::move(name)) {}

    static const std::string& GetTagName();

    // A new group of the name read from the element's children. Whether the read succeeded is
    // not asked: a group that failed keeps the children read before the failure. With
    // forceName, a "name" attribute of the element does not rename the group (its children are
    // still named after the attribute). The caller registers the group.
    static QstActionsGroupData* Create(const QstXmlElement& element, const std::wstring& name,
                                       bool forceName);

    // Children in document order: UseAction elements become references; other elements are made
    // by the factory and named "<group>_NN" unless they bring their own name, the number going
    // up only for children that keep the generated name; elements that make no description are
    // skipped. A child that cannot be read ends the read with failure.
    bool DoParce(const QstXmlElement& element) override;
    // Lets a derived group take a child element itself (taken true); false fails the read.
    virtual bool DoDerivedParceChildElement(const std::string& tag, const QstXmlElement& child, bool& taken);

    // The first child answering 1, 2 or 7 ends the test with that code; else 5, 3 or 4 when a
    // child answered it, in that order of preference; else 0. conditionalOut is set when any
    // child set it; a reference to nothing answers 0.
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    // Itself, then every inline child in order.
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    void DoGetSceneLinks(std::set<std::wstring>& links) override;
    // A running group; with createChildren it makes its children by name through run.
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    bool DoIsWantGenerateHintIds(QstActor* actor, QstItem* item, QstItemState* state) override;

    const std::vector<SChild>& GetChildren() const { return m_children; }
    // The child's description: inline, or looked up by name through the actor (once found, the
    // lookup is not repeated; the cursor asks for every pointer move); null for a reference to
    // nothing.
    QstActionData* Resolve(const SChild& child, QstActor* actor) const;
    // Writes the error line of a walk cut short here, once per walk and group.
    void ReportCut(const QstActionWalkDepth& depth, QstActor* actor);

protected:
    std::vector<SChild> m_children;

private:
    unsigned m_reportedCuts = 0;
};

// Hands the description and then its continuation group (when it has one, with everything in it)
// to the registry, so that the group can be run by name.
void RegisterWithGroup(QstActionData* data, QstActionsGroupData* group, const QstRegActionCallback& reg);

} // namespace Sexy
