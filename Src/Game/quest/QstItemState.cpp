/*
 * Reads one state of an item and answers for it in play: its layers, its click action, its uses on
 * other items and its hint. Parsing wraps each picture or layer element in a field layer, kept
 * both in m_layers and in the picture record it stands at, and hands the action groups to the
 * scene, keeping just their names. Clicks and uses later look those names up through the item,
 * test them and run them. Use targets have to be marked before hints are generated, since a marked
 * state may get a hint that its click action alone would not give it.
 */
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/Layer/QstMovieLayer.h"
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"
#include "Src/Game/quest/Layer/QstParticlesLayer.h"
#include "Src/Game/quest/Layer/QstSoundLayer.h"
#include "Src/Game/quest/Layer/QstTextLayer.h"
#include "Src/Game/quest/Layer/QstVideoLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemListener.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionData.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <algorithm>
#include <memory>

namespace Sexy
{

QstItemState::QstItemState(QstItem* item, const std::wstring& name) : m_item(item), m_name(name) {}

// Runs the group with the item as caller and with delay on, whereas clicks and uses pass false for
// it.
void QstItemState::DoLayerRunAction(const std::wstring& group)
{
    m_item->DoStateRunAction(m_item, group, true, true, true, true);
}

GameServices* QstItemState::DoLayerGetServices()
{
    return m_item ? m_item->GetServices() : GameControllerCommon::Services();
}

std::wstring QstItemState::DoGetLayerOwnerDesc()
{
    return m_item->GetName() + L"." + m_name;
}

bool QstItemState::DoLayerRegActionData(QstActionData* data)
{
    return m_item->DoStateRegActionData(data);
}

render::Image* QstItemState::DoLayerTakeTexture(const std::wstring& name)
{
    return m_item->m_listener ? m_item->m_listener->DoItemTakeTexture(name) : nullptr;
}

// Leaves outName untouched when the element has no such child, so an empty group name later means
// that the state has no such event.
void ReadEventGroup(QstItemListener* scene, const QstXmlElement& element, const char* tag,
                    const std::wstring& name, std::wstring& outName)
{
    const QstXmlElement child = element.FirstChild(tag);
    if (child.IsNull())
        return;
    QstActionsGroupData* group = QstActionsGroupData::Create(child, name, false);
    // The name is taken before the group is handed to the scene; from there on the state knows the
    // group by name alone.
    outName = group->GetName();
    if (scene)
        scene->DoItemRegisterGroup(group);
    else
        DeleteActionTree(group);
}

// Reads the OnUse children in document order, which is also the order in which UseItem tries them.
// False stops the state's parsing; uses read before the failure stay in the list.
bool ReadOnUse(QstItemListener* scene, const QstXmlElement& element, const std::wstring& prefix,
               const std::wstring& sceneName, std::vector<SUseStruct>& uses)
{
    int n = 0;
    for (QstXmlElement child = element.FirstChild("OnUse"); !child.IsNull();
         child = child.NextSibling("OnUse"), ++n)
    {
        // The counter keeps the group names apart: for the item "key" in state "normal" the first
        // is "key.normal_OnUse" followed by TwoDigitNumber(0). The smart pointer frees the action
        // tree on each early return below.
        std::unique_ptr<QstActionsGroupData, QstActionTreeDeleter> group(
            QstActionsGroupData::Create(child, prefix + L"_OnUse" + TwoDigitNumber(n), false));
        SUseStruct use;
        if (!child.ReadWString("target_item", use.targetItem))
            return false;
        // Targets are stored scene-qualified: in the scene "beach", "lock" becomes "beach:lock",
        // while a name with a colon is kept. Code that compares or looks up a target must use the
        // qualified form.
        if (use.targetItem.find(L':') == std::wstring::npos)
            use.targetItem = sceneName + L":" + use.targetItem;
        // The attribute's presence is enough; its value is not read.
        use.noHint = child.HasAttribute("no_hint");
        if (!child.ReadWString("target_item_state", use.targetItemState))
            return false;
        // The comparison uses the qualified names, so "lock" and "beach:lock" count as equal
        // within the scene "beach".
        for (const SUseStruct& other : uses)
            if (other.targetItem == use.targetItem && other.targetItemState == use.targetItemState)
            {
                child.ReportError("Found 2 equal OnUse actions\n(target_item=\"" + base::WStringToString(use.targetItem, base::STRING_MODE_UTF8) +
                                  "\", target_item_state=\"" + base::WStringToString(use.targetItemState, base::STRING_MODE_UTF8) + "\"");
                return false;
            }
        use.action = group->GetName();
        // Ownership passes to the scene here. Without a scene the smart pointer deletes the group
        // at the end of the pass, and the use keeps the name.
        if (scene)
            scene->DoItemRegisterGroup(group.release());
        uses.push_back(std::move(use));
    }
    return true;
}

namespace
{

const std::wstring& NoName()
{
    // Static because callers receive a reference, which must outlive the call.
    static const std::wstring empty;
    return empty;
}

} // namespace

const std::wstring& QstItemState::ItemName() const
{
    return m_item ? m_item->GetName() : NoName();
}

const std::wstring& QstItemState::ItemFullName() const
{
    return m_item ? m_item->GetFullName() : NoName();
}

// Gives the name of the state the item is in now, which need not be this state.
const std::wstring& QstItemState::ItemStateName() const
{
    return m_item ? m_item->GetStateName() : NoName();
}

QstItemState* QstItemState::ItemCurrentState() const
{
    return m_item ? m_item->GetState(std::wstring()) : nullptr;
}

void QstItemState::ReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer)
{
    if (QstItemListener* scene = m_item ? m_item->m_listener : nullptr)
        scene->DoItemReplaceFieldLayer(oldLayer, newLayer);
}

namespace
{

// An image layer over the picture layer of the record, drawn above what the record already holds.
QstImageLayer* MakeRecordLayer(QstItemState* state, const SLoadLayers& layers, const SLoadLayerData& record)
{
    // Each layer already on the record raises the depth by one: a record at z 300 that holds two
    // layers gives the new one z 302.
    return QstImageLayer::CreateForRecord(state, state, layers, record,
                                          record.z + int(record.fieldLayers.size()));
}

// A name ending in "_over" and two more characters.
bool IsOverName(const std::wstring& name)
{
    // Reads the five characters that start seven from the end: in "door_over01" they begin at
    // index 4 and match. The minimum of 8 asks for at least one character before "_over", so
    // "_over01" does not count.
    return name.size() >= 8 && name.compare(name.size() - 7, 5, L"_over") == 0;
}

} // namespace

// The order of m_layers is fixed here: the picture layers of "image", then the exit zone, then the
// child elements in document order. Profiles address layers by that position, so changing the
// order would apply saved data to the wrong layers.
bool QstItemState::Parce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner)
{
    if (!element.ReadWString("name", m_name))
        return false;
    // A missing attribute counts as "unchecked"; any other text turns the hint off.
    m_noHint = element.GetString("no_hint", "unchecked") != "unchecked";
    m_isIgnoreBRect = element.GetBool("is_ignore_brect", false);
    const bool noDraw = element.GetBool("no_draw", false);

    const std::wstring image = element.GetWString("image", std::wstring());
    if (!image.empty())
    {
        // One image name may match several records, and each of them gets its own layer. When none
        // match, the error is reported but the state is still read.
        const std::vector<size_t> found = layers.FindAll(image);
        for (size_t index : found)
        {
            SLoadLayerData& record = layers.records[index];
            record.used = true;
            QstImageLayer* layer = MakeRecordLayer(this, layers, record);
            QstLayerData* data = layer->m_data;
            // The state's no_draw can only add the flag; a layer already marked keeps it.
            if (!data->m_isNoDraw)
                data->m_isNoDraw = noDraw;
            if (IsOverName(record.name))
                data->m_isDrawOnTop = true;
            auto* fieldLayer = new QstFieldItemLayer(layer, this);
            m_layers.push_back(fieldLayer);
            record.fieldLayers.push_back(fieldLayer);
        }
        if (found.empty())
            element.ReportError("Image \"" + base::WStringToString(image, 1) + "\" not found");
    }

    const std::wstring exit = element.GetWString("exit", std::wstring());
    if (!exit.empty())
    {
        if (SLoadLayerData* record = FindLoadLayerData(layers, exit))
        {
            record->used = true;
            QstImageLayer* layer = MakeRecordLayer(this, layers, *record);
            layer->m_data->m_isForceLoad = true;
            layer->SetLayerVisible(false, true);
            auto* fieldLayer = new QstFieldItemLayer(layer, this);
            // Show switches on every layer in m_layers, this one included, so starting hidden is
            // not enough and the wrapper is marked as well.
            fieldLayer->m_isNeverDrawn = true;
            m_exitZone = fieldLayer;
            m_layers.push_back(fieldLayer);
            record->fieldLayers.push_back(fieldLayer);
        }
        else
            element.ReportError("Image for \"exit\" not found: \"" + base::WStringToString(exit, 1) + "\"");
    }

    // Goes over every child, event elements too; ParceLayerElement passes over tags that are not
    // layer kinds.
    for (QstXmlElement child = element.FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (!ParceLayerElement(child, layers, owner))
            return false;

    QstItemListener* scene = m_item->m_listener;
    // Group names start with item and state, for example "door.normal_OnClick", which keeps the
    // same event of two states apart.
    const std::wstring prefix = m_item->GetName() + L"." + m_name;
    ReadEventGroup(scene, element, "OnClick", prefix + L"_OnClick", m_onClickGroup);
    if (!ReadOnUse(scene, element, prefix, m_item->GetSceneName(), m_uses))
        return false;
    ReadEventGroup(scene, element, "OnComplete", prefix + L"_OnComplete", m_onCompleteGroup);
    return true;
}

// The item calls this when the state becomes current and Hide when it stops being so. With
// immediately set, as on parsing and loading, the layers are told to change at once.
void QstItemState::Show(bool immediately)
{
    for (QstFieldItemLayer* layer : m_layers)
        layer->SetVisible(true, immediately);
}

void QstItemState::Hide(bool immediately)
{
    for (QstFieldItemLayer* layer : m_layers)
        layer->SetVisible(false, immediately);
}

void QstItemState::ClearLayersAlpha()
{
    for (QstFieldItemLayer* layer : m_layers)
        layer->ClearAlpha();
}

void QstItemState::SetIsDrag(bool drag)
{
    for (QstFieldItemLayer* layer : m_layers)
        layer->SetIsDrag(drag);
}

// The smallest box around the layers that do not opt out; all zeros when none is left. Rectangles
// 30 by 40 at (10, 20) and 20 by 20 at (50, 10) give left 10, top 10, right 70 and bottom 60,
// hence a box 60 by 50 at (10, 10).
SRect QstItemState::GetBRect() const
{
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const QstFieldItemLayer* layer : m_layers)
    {
        if (layer->IsIgnoreBRect())
            continue;
        SRect r;
        layer->GetRect(r.x, r.y, r.width, r.height);
        // The first rectangle has to set the edges: starting from the zeros would stretch the box
        // to the origin.
        if (!any)
        {
            left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
            any = true;
            continue;
        }
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return any ? SRect{left, top, right - left, bottom - top} : SRect{};
}

// [SECTION] the scene state

bool QstItemState::SaveToProfile(QstXmlElement& writer)
{
    // Counts every layer, including those that save nothing, so that idx remains the position in
    // m_layers which LoadFromProfile expects.
    int index = 0;
    for (QstFieldItemLayer* fieldLayer : m_layers)
    {
        QstXmlElement child(&writer, "Layer");
        QstLayer* layer = fieldLayer->GetLayer();
        if (layer && !layer->DoSaveToProfile(child))
            return false;
        if (!child.IsNull())
            child.SetInt("idx", index);
        ++index;
    }
    return true;
}

bool QstItemState::LoadFromProfile(const QstXmlElement& element)
{
    // The copy gives access by saved index. A missing idx, one out of range or a layer that fails
    // to load ends the load with false, and layers loaded before it keep their new values.
    const std::vector<QstFieldItemLayer*> layers(m_layers.begin(), m_layers.end());
    for (QstXmlElement child = element.FirstChild("Layer"); !child.IsNull();
         child = child.NextSibling("Layer"))
    {
        int index = 0;
        if (!child.ReadInt("idx", index))
            return false;
        if (index < 0 || size_t(index) >= layers.size())
            return child.ReportError(
                "Try to load from profile layer (item.state.layer) that does not exists: #" +
                std::to_string(index));
        QstLayer* layer = layers[size_t(index)]->GetLayer();
        if (layer && !layer->DoLoadFromProfile(child))
            return false;
    }
    return true;
}

// [SECTION] the player's clicks and uses

namespace
{

// The scene's description of that name with the scene's actor, or nulls.
struct FoundAction
{
    QstActionData* data = nullptr;
    QstActor* actor = nullptr;
};

// Both pointers are null without a scene; data may also be null with one, so callers check it
// before use.
FoundAction FindAction(QstItem* item, const std::wstring& name)
{
    QstItemListener* scene = item->m_listener;
    if (!scene)
        return {};
    return {scene->DoItemGetActionData(name), scene->DoItemGetActor()};
}

} // namespace

// Runs the click action if there is one, then shows the hint when the state has no action or when
// the action had nothing to do or asks for hint generation. An action whose description is not
// found is still run, and no hint follows.
void QstItemState::Click()
{
    if (!m_onClickGroup.empty())
    {
        // Decided before the action runs, because running it may change what the hit test would
        // answer.
        bool regenerate = false;
        const FoundAction found = FindAction(m_item, m_onClickGroup);
        if (found.data)
        {
            std::wstring text;
            regenerate =
                found.data->DoHitTest(found.actor, text, nullptr, nullptr, nullptr, nullptr) == kHitNothing ||
                found.data->DoIsWantGenerateHintIds(found.actor, m_item, this);
        }
        // The totem's artefact lies in one scene; clicking it opens the totem.
        if (m_item->GetName() == L"artefact" && m_item->GetSceneName() == L"beach_right_side")
            if (QstTotemData* totem = m_item->GetServices() ? m_item->GetServices()->TotemRecord() : nullptr)
                totem->m_isOpened = true;
        m_item->DoStateRunAction(m_item, m_onClickGroup, true, true, false, true);
        if (!regenerate)
            return;
    }
    // The hint is generated on first need. The flag is set even when no hint results, so the
    // search is not repeated on each click.
    if (!m_hintGenerated)
        GenerateHintId();
    if (!m_hintText.empty())
        if (QstItemListener* scene = m_item->m_listener)
            scene->DoItemShowHint(m_hintText, m_hintId);
}

namespace
{

// The use applies to the target: an empty target item or state matches any.
bool UseMatches(const SUseStruct& use, const std::wstring& targetItem, const std::wstring& targetState)
{
    return !use.action.empty() && (use.targetItem.empty() || use.targetItem == targetItem) &&
           (use.targetItemState.empty() || use.targetItemState == targetState);
}

} // namespace

// Runs at most one use: the first in document order that matches and whose hit test finds
// something to do. A matching use with nothing to do is passed over, so a later one may still
// apply. The target item must be given scene-qualified.
bool QstItemState::UseItem(const std::wstring& targetItem, const std::wstring& targetState)
{
    for (const SUseStruct& use : m_uses)
    {
        if (!UseMatches(use, targetItem, targetState))
            continue;
        std::wstring text;
        if (m_item->DoStateHitTestAction(m_item, use.action, text, nullptr, nullptr, nullptr) == kHitNothing)
            continue;
        m_item->DoStateRunAction(m_item, use.action, true, true, false, true);
        return true;
    }
    return false;
}

// Here this state is the target of the used item. The click is made only if the scene says that
// the item can be used through the click group; true tells the caller that the click was made.
bool QstItemState::AutoOpenFieldOnUse(const std::wstring& usedItem, const std::wstring& usedState)
{
    if (m_onClickGroup.empty() || !m_item->CanUse(usedItem, usedState, m_onClickGroup))
        return false;
    Click();
    return true;
}

// [SECTION] hints

int QstItemState::HitTest(std::wstring& outText, std::wstring* outName, bool* forceHint, bool* outThird)
{
    // The click action's answer comes first. Only when it finds nothing does a hint text that has
    // already been generated make the state a comment-only target; the text itself is not written
    // to outText.
    if (!m_onClickGroup.empty())
    {
        const int code =
            m_item->DoStateHitTestAction(m_item, m_onClickGroup, outText, outName, forceHint, outThird);
        if (code != kHitNothing)
            return code;
    }
    return !m_noHint && !m_hintText.empty() ? kHitCommentOnly : kHitNothing;
}

// Appends the uses that would do something now, each with the text its hit test wrote. Uses that
// could only give a comment are left out, as are those without an action or a target.
void QstItemState::GetTargetItems(std::vector<STargetItem>& targets)
{
    for (const SUseStruct& use : m_uses)
    {
        if (use.action.empty() || use.targetItem.empty())
            continue;
        std::wstring text;
        const int code = m_item->DoStateHitTestAction(m_item, use.action, text, nullptr, nullptr, nullptr);
        if (code != kHitNothing && code != kHitCommentOnly)
            targets.push_back({use.targetItem, use.targetItemState, text, use.noHint});
    }
}

// The answer is the force-hint flag as the hit tests leave it, not their codes. All matching uses
// share the one flag, and without a match the result is false.
bool QstItemState::IsHaveUseFor(const std::wstring& targetItem, const std::wstring& targetState)
{
    bool forced = false;
    for (const SUseStruct& use : m_uses)
    {
        if (!UseMatches(use, targetItem, targetState))
            continue;
        std::wstring text;
        m_item->DoStateHitTestAction(m_item, use.action, text, nullptr, &forced, nullptr);
    }
    return forced;
}

// Marks the states that this state's uses are aimed at; nothing here takes a mark off again.
void QstItemState::MarkUseTargets()
{
    QstItemListener* scene = m_item->m_listener;
    if (!scene)
        return;
    for (const SUseStruct& use : m_uses)
    {
        if (use.action.empty() || use.targetItem.empty())
            continue;
        // An empty target state marks the one the target item is in at this moment, since GetState
        // gives the current state for an empty name.
        if (QstItem* target = scene->DoItemFindItem(use.targetItem))
            if (QstItemState* state = target->GetState(use.targetItemState))
                state->m_isUseTarget = true;
    }
}

// Finds the hint's id and text. A state with a click action gets a hint only if the action is
// reported useful, asks for one, or the state is marked as a use target; a state without a click
// action needs none of these.
void QstItemState::GenerateHintId()
{
    m_hintGenerated = true;
    if (m_noHint)
        return;
    if (!m_onClickGroup.empty())
    {
        bool useful = false;
        const FoundAction found = FindAction(m_item, m_onClickGroup);
        if (found.data)
        {
            std::wstring text;
            found.data->DoHitTest(found.actor, text, &useful, nullptr, nullptr, nullptr);
            if (!useful)
                useful = found.data->DoIsWantGenerateHintIds(found.actor, m_item, this);
        }
        if (!useful && !m_isUseTarget)
            return;
    }
    // The hint is named after the first layer, in m_layers order, that is enabled and visible to
    // the mouse. With no such layer there is no hint.
    const auto clickable = std::find_if(m_layers.begin(), m_layers.end(),
                                        [](const QstFieldItemLayer* layer)
                                        {
                                            const QstLayer* runtime = layer->GetLayer();
                                            return runtime && !runtime->m_data->m_isDisabled &&
                                                   runtime->m_data->m_isMouseVisible;
                                        });
    if (clickable == m_layers.end())
        return;
    // The key is the scene name, a dot and the layer's description, looked up in the "Hint"
    // section of the language data.
    m_hintId = m_item->GetSceneName() + L"." + (*clickable)->GetStringDesc();
    m_hintText = lang::Lang::Get(L"Hint", m_hintId);
    // Falling back to the id keeps the text non-empty, which is the test Click and HitTest use to
    // decide whether a hint exists.
    if (m_hintText == L"???")
        m_hintText = m_hintId;
}

// Looks the text up again at once, without waiting for the next click, so a language change takes
// effect for states that already had their hint.
void QstItemState::RegenerateHintId()
{
    m_hintGenerated = false;
    GenerateHintId();
}

// [SECTION] layer elements

namespace
{

// The layer kinds a State element may hold, by element name.
struct LayerKind
{
    const char* tag;
    // A new runtime layer owning a new description; null for kinds read elsewhere, skipped here.
    QstLayer* (*make)(QstItemState* state);
};

template <class Layer> QstLayer* MakeImageKind(QstItemState* state)
{
    return new Layer(state, new QstImageLayerData(state, 0));
}

// The description is made first and passed to the layer, which ParceLayerElement then reaches
// through m_data to read the element.
template <class Layer, class Data> QstLayer* MakeKind(QstItemState* state)
{
    return new Layer(state, new Data(state, 0));
}

// The emitter waits for the position the reader finds.
QstLayer* MakeParticles(QstItemState* state)
{
    return new QstParticlesLayer(state, true, new QstParticlesLayerData(state, 0));
}

QstLayer* MakeVideo(QstItemState* state)
{
    return new QstVideoLayer(state, false, new QstVideoLayerData(state, 0));
}

// Tags are compared exactly, including case. A new layer kind needs an entry here, or its elements
// are skipped without an error.
const LayerKind kLayerKinds[] = {
    {"Image", MakeImageKind<QstImageLayer>},
    {"SeaBack", MakeImageKind<QstSeaLayer>},
    {"Anim", MakeKind<QstAnimLayer, QstAnimLayerData>},
    {"MultiAnim", MakeKind<QstMultiAnimLayer, QstMultiAnimLayerData>},
    {"Particles", MakeParticles},
    {"Text", MakeKind<QstTextLayer, QstTextLayerData>},
    {"Video", MakeVideo},
    {"Movie", MakeKind<QstMovieLayer, QstMovieLayerData>},
    {"SoundRnd", MakeKind<QstMultiSoundLayer, QstMultiSoundLayerData>},
};

} // namespace

// Makes the layer for one child element and lets its description read the element. False means
// that the reading failed and stops the state; an unknown tag or a layer without a place in the
// picture gives true, so the rest is still read.
bool QstItemState::ParceLayerElement(const QstXmlElement& child, SLoadLayers& layers,
                                     const std::wstring& owner)
{
    const std::string tag = child.GetTag();
    const auto kind = std::find_if(std::begin(kLayerKinds), std::end(kLayerKinds),
                                   [&tag](const LayerKind& k) { return tag == k.tag; });
    if (kind == std::end(kLayerKinds) || !kind->make)
        return true;
    QstLayer* layer = kind->make(this);
    // Held by a smart pointer until the end, so the wrapper is deleted on each return before the
    // release below. The reader receives its address in order to attach it to a picture record.
    auto fieldLayer = std::make_unique<QstFieldItemLayer>(layer, this);
    math::Point2<float> position(0.0f, 0.0f);
    if (!layer->m_data->DoParce(child, layers, owner, &position, fieldLayer.get()))
    {
        // A reader that failed after attaching the wrapper to a record leaves nothing behind.
        for (SLoadLayerData& record : layers.records)
            std::erase(record.fieldLayers, fieldLayer.get());
        return false;
    }
    // Only a layer standing among the picture's layers reaches a field, which owns it from then
    // on; one that found no picture layer (a multi-animation without items) is left out.
    const bool placed = std::any_of(layers.records.begin(), layers.records.end(), [&](const SLoadLayerData& r)
                                    { return std::find(r.fieldLayers.begin(), r.fieldLayers.end(),
                                                       fieldLayer.get()) != r.fieldLayers.end(); });
    if (!placed)
    {
        CV_LOG_ERROR("%s of item state \"%s\" stands at no picture layer; it is left out", tag.c_str(),
                     base::WStringToString(m_name, 1).c_str());
        return true;
    }
    // The position found by the reader must be set before DoDataInitialized, because the particle
    // emitter waits for it.
    layer->m_x = position.x;
    layer->m_y = position.y;
    layer->DoDataInitialized();
    // Only placed layers get this far, so one that was left out takes no index in the profile.
    m_layers.push_back(fieldLayer.release());
    return true;
}

} // namespace Sexy
