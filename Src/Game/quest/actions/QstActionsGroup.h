#pragma once

#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <memory>
#include <vector>

namespace Sexy
{

class QstActionsGroupData;

// The running form of a group: its children start together, and each is deleted in the pass
// in which it is found done. The group is done in the pass in which its last child goes. It
// owns its children.
class QstActionsGroup : public QstAction
{
public:
    // With createChildren the children are made now, by name through run, in the order of the
    // description's list; without, they come from a saved state.
    QstActionsGroup(QstActor* actor, QstItem* caller, QstActionsGroupData* data,
                    const QstRunActionCallback& run, bool createChildren);
    ~QstActionsGroup() override;

    // One nested "Action" per child still running, in order, then the group's own attributes.
    bool DoSaveToProfile(QstXmlElement& writer) override;
    // Every nested "Action" rebuilt through load, in document order; those that cannot be are
    // left out.
    bool DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& load) override;
    void DoUpdate(float dt) override;
    void DoStart() override;

    QstActionsGroupData* GetGroupData() const { return m_groupData; }
    const std::vector<std::unique_ptr<QstAction>>& GetChildren() const { return m_children; }

private:
    // Runs step on every child, deleting those then done, and ends the group when none is left.
    template <class Step> void Pass(Step step);

    QstActionsGroupData* m_groupData;
    std::vector<std::unique_ptr<QstAction>> m_children;
};

} // namespace Sexy
