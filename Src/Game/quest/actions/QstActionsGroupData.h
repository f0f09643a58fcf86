#pragma once

#include "Src/Game/quest/actions/QstActionData.h"

#include <map>
#include <string>
#include <vector>

namespace Sexy
{

class QstXmlElement;

// Makes the description of one action element, or null for a tag that names no action kind. The
// kinds register their makers by tag.
using QstActionDataMaker = QstActionData* (*)(const QstXmlElement& element, const std::wstring& name);
void RegisterActionKind(const std::string& tag, QstActionDataMaker maker);
void UnregisterActionKind(const std::string& tag);
QstActionData* CreateActionData(const QstXmlElement& element, const std::wstring& name);

// The number as "%02d" writes it (at least two digits), for the names of numbered children.
std::wstring TwoDigitNumber(int n);

// A named group of actions read from an element's child action elements; it owns its children.
class QstActionsGroupData : public QstActionData
{
public:
    explicit QstActionsGroupData(std::wstring name) : QstActionData(std::move(name)) {}
    ~QstActionsGroupData() override;

    // A new group from the element's children, each child named after the group ("%s_%02d" with
    // its place) unless it has a name of its own; the element's name attribute, when present,
    // replaces the given name. The caller registers and owns it.
    static QstActionsGroupData* Create(const QstXmlElement& element, const std::wstring& name, int flag);

    // Children the registry took belong to it from then on; the group deletes the others.
    bool DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    // The first child answering 1, 2 or 7; else 5, 3 or 4 when a child answered it; else 0.
    int DoHitTest(QstActor* actor, std::wstring& outText, bool* outFlag, std::wstring* outName,
                  bool* forceHint, bool* outThird) override;
    void DoEnumHogs(std::vector<QstActionData*>& hogs) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;
    bool DoIsWantGenerateHintIds(QstActor* actor, QstItem* item, QstItemState* state) override;

    const std::vector<QstActionData*>& GetChildren() const { return m_children; }

private:
    std::vector<QstActionData*> m_children;
    std::vector<bool> m_ownsChild;
};

} // namespace Sexy
