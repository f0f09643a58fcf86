#pragma once

#include "Corvane/Core/Base/Delegate.h"

#include <set>
#include <string>
#include <vector>

namespace Sexy
{

class QstAction;
class QstActionData;
class QstActor;
class QstItem;
class QstItemState;
class QstXmlElement;

// Hands a description to the scene's registry, which owns it from then on, refused or not; the
// answer is false when the name was already taken.
using QstRegActionCallback = base::Callback1<bool, QstActionData*>;
// Runs a registered description by name: (caller item or null, name, keep, start, delay, create
// children) -> the new running action or null.
using QstRunActionCallback =
    base::CallbackN<QstAction*, QstItem*, const std::wstring&, bool, bool, bool, bool>;

// What running a description would do now.
enum EQstHitCode
{
    kHitNothing = 0,
    // Leaves for another scene or a video.
    kHitExit = 1,
    kHitEnterHog = 2,
    // Does something useful here.
    kHitUseful = 3,
    // Only a sound or a speech bubble.
    kHitCommentOnly = 4,
    kHitOpensField = 5,
    // Known to the cursor, made by no description.
    kHitPlainCursor = 6,
    // Enters a scene at a hidden-object list.
    kHitSceneAtList = 7,
};

// A hidden-object scene that an action starts, with the item that stands for it.
struct SHogData
{
    std::string scene;
    std::string hogItem;
};

// One action element of a scene file, parsed once when the scene loads. Once registered it
// belongs to the scene's action table, which deletes it with the scene; a description never
// deletes another.
class QstActionData
{
public:
    explicit QstActionData(std::wstring name) : m_name(std::move(name)) {}
    virtual ~QstActionData() = default;
    QstActionData(const QstActionData&) = delete;
    QstActionData& operator=(const QstActionData&) = delete;

    // Reads the element; the base takes a non-empty "name" attribute as the name. Every kind
    // calls the base first.
    virtual bool DoParce(const QstXmlElement& element);
    // What running it would do now, without running it. conditionalOut is set when the answer
    // depends on a condition; every out pointer may be null.
    virtual int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut,
                          std::wstring* targetOut, bool* forceHintOut, bool* videoOut) = 0;
    // Hands itself, and then every description it made, to the registry.
    virtual void DoRecursiveRegActionData(const QstRegActionCallback& reg) { reg(this); }
    // Adds the scenes it leads to.
    virtual void DoGetSceneLinks(std::set<std::wstring>& /*links*/) {}
    virtual void DoEnumHogs(std::vector<SHogData>& /*hogs*/) {}
    // A new, unstarted running action owned by whoever asked.
    virtual QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                                      bool createChildren) = 0;
    // Whether the item state owning it should get a generated hint id and text.
    virtual bool DoIsWantGenerateHintIds(QstActor* /*actor*/, QstItem* /*item*/, QstItemState* /*state*/)
    {
        return false;
    }

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

protected:
    std::wstring m_name;
};

// Frees a description that was never registered, together with everything it would have
// handed to the registry.
void DeleteActionTree(QstActionData* data);

struct QstActionTreeDeleter
{
    void operator()(QstActionData* data) const { DeleteActionTree(data); }
};

} // namespace Sexy
