#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Sexy
{

class QstAction;
class QstActor;
class QstItem;
class QstItemState;
class QstXmlElement;

// Hands a description to its owner's registry; false when the registry refused it.
using QstRegActionCallback = std::function<bool(class QstActionData*)>;
// Runs a registered description by name: (caller item, name, keep, start, delay, create children).
using QstRunActionCallback = std::function<QstAction*(QstItem*, const std::wstring&, bool, bool, bool, bool)>;

// Hit codes: what running a description would do now.
enum EQstHitCode
{
    kHitNothing = 0,
    kHitOtherScene = 1,
    kHitEnterHog = 2,
    kHitChangesScene = 3,
    kHitMessageOnly = 4,
    kHitOpensField = 5,
    kHitOtherSceneList = 7,
};

// One action of a scene script as read from the scene file. The scene that registered it owns it.
class QstActionData
{
public:
    explicit QstActionData(std::wstring name) : m_name(std::move(name)) {}
    virtual ~QstActionData() = default;
    QstActionData(const QstActionData&) = delete;
    QstActionData& operator=(const QstActionData&) = delete;

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

    // Registers the description itself and, for a group, every action inside it; the answer is
    // the registry's for the description itself.
    virtual bool DoRecursiveRegActionData(const QstRegActionCallback& reg) { return reg(this); }
    // What running it would do now, without running it; every out pointer may be null.
    virtual int DoHitTest(QstActor* actor, std::wstring& outText, bool* outFlag, std::wstring* outName,
                          bool* forceHint, bool* outThird) = 0;
    // Appends the hidden-object scene descriptions among it.
    virtual void DoEnumHogs(std::vector<QstActionData*>& /*hogs*/) {}
    // A new running action owned by the caller.
    virtual QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                                      bool createChildren) = 0;
    virtual bool DoIsWantGenerateHintIds(QstActor* /*actor*/, QstItem* /*item*/, QstItemState* /*state*/)
    {
        return false;
    }

protected:
    std::wstring m_name;
};

} // namespace Sexy
