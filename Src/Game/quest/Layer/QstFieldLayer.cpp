/*
 * Adapts one runtime quest layer to the calls a field makes on it: loading, two drawing passes,
 * pointer tests, clicks, item drops and hint collection. The base class answers from the runtime
 * layer and its description data, and passes a press on to the field. The item layer adds a state,
 * which takes the clicks and is asked what a drop or a hint would do. Both kinds delete their
 * runtime layer, so it needs a single holder, while field and state are only pointed to. The
 * runtime layer may be null, as it is after DetachToFieldLayer.
 */
#include "Src/Game/quest/Layer/QstFieldLayer.h"

#include "Corvane/Core/Math/Transform.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/Layer/QstStateListener.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/actions/QstActionData.h"

namespace Sexy
{

QstFieldLayer::~QstFieldLayer()
{
    // A layer emptied by DetachToFieldLayer holds null here, and deleting null does nothing.
    delete m_layer;
}

bool QstFieldLayer::IsShown() const
{
    return m_layer && m_layer->IsVisible();
}

void QstFieldLayer::LoadResources()
{
    if (!m_layer)
        return;
    QstLayerData* data = m_layer->m_data;
    // All three conditions must hold to postpone. A hidden layer still at alpha 0.3 loads now,
    // because Draw goes by alpha and keeps drawing it until the fade ends.
    if (!m_layer->IsVisible() && m_layer->m_alpha == 0.0f && !data->m_isForceLoad)
    {
        data->m_isLoadRequested = true;
        return;
    }
    if (!data->m_isLoaded)
    {
        // The flag pairs loads with releases: a second request while loaded skips DoLoadResources,
        // and ReleaseResources acts only while the flag is set.
        data->m_isLoaded = true;
        data->DoLoadResources();
    }
    data->m_isLoadRequested = true;
}

void QstFieldLayer::ReleaseResources()
{
    if (!m_layer || !m_layer->m_data->m_isLoaded)
        return;
    m_layer->m_data->m_isLoaded = false;
    m_layer->m_data->DoReleaseResources();
}

bool QstFieldLayer::HasAlpha() const
{
    return m_layer && m_layer->m_alpha != 0.0f;
}

// The caller must have checked m_layer, as Draw and DrawOnTop do. The transform goes to the middle
// of the box, not its corner: a layer at x 100 with width 40 is drawn around x 120.
void QstFieldLayer::DrawLayer(render::Graphics* graphics) const
{
    const QstLayerData* data = m_layer->m_data;
    math::Transform2D transform;
    transform.Translate(m_layer->m_x + data->m_width * 0.5f, m_layer->m_y + data->m_height * 0.5f);
    TModGraph* mesh = nullptr;
    if (m_field && m_field->m_scene)
        mesh = m_field->m_host->FieldDistortion();
    m_layer->DoDraw(graphics, transform, mesh);
}

void QstFieldLayer::Draw(render::Graphics* graphics)
{
    // DoIsDrawOnTop splits the layers between the two passes, so a layer is drawn by at most one
    // of them, and a dragged one by neither.
    if (!m_layer || !(m_layer->m_alpha > 0.0f) || m_layer->m_data->DoIsDrawOnTop() || m_isDrag)
        return;
    DrawLayer(graphics);
}

void QstFieldLayer::DrawOnTop(render::Graphics* graphics)
{
    if (!m_layer || !m_layer->m_isVisible || !m_layer->m_data->DoIsDrawOnTop() || m_isDrag)
        return;
    DrawLayer(graphics);
}

// Only b, d and e count here. b is required, d lets a layer of a hidden group through, and e lets
// an inactive one through. With the group hidden, d true, m_isActive false and e false, the answer
// is still false.
bool QstFieldLayer::IsActive(bool /*a*/, bool b, bool /*c*/, bool d, bool e) const
{
    if (!b || !m_layer)
        return false;
    const QstLayerData* data = m_layer->m_data;
    if (!data->m_isGroupVisible && !d)
        return false;
    return data->m_isActive || e;
}

void QstFieldLayer::Update(float dt)
{
    if (m_layer)
        m_layer->DoUpdate(dt);
}

void QstFieldLayer::DoMouseDown(int x, int y)
{
    // Null tells the field that no item layer stands behind this press; the item layer passes
    // itself instead.
    if (m_field)
        m_field->CheckItemClick(x, y, nullptr);
}

bool QstFieldLayer::IsPointVisible(int x, int y) const
{
    if (!IsShown() || !m_layer->m_data->m_isMouseVisible)
        return false;
    // The layer position is cut to whole pixels before the subtraction, so the point reaches the
    // layer in its own coordinates: x 20 on a layer at 12.7 becomes 8.
    return m_layer->DoIsPointVisible(x - int(m_layer->m_x), y - int(m_layer->m_y));
}

// Uses the same conditions and the same rounding as IsPointVisible. Change them together, or this
// could rule out a point that IsPointVisible accepts.
bool QstFieldLayer::MayHoldPointsNear(int x, int y, int margin) const
{
    if (!IsShown() || !m_layer->m_data->m_isMouseVisible)
        return false;
    return m_layer->DoMayHoldPointsNear(x - int(m_layer->m_x), y - int(m_layer->m_y), margin);
}

void QstFieldLayer::GetRect(float& x, float& y, float& width, float& height) const
{
    x = m_layer ? m_layer->m_x : 0.0f;
    y = m_layer ? m_layer->m_y : 0.0f;
    width = m_layer ? m_layer->m_data->m_width : 0.0f;
    height = m_layer ? m_layer->m_data->m_height : 0.0f;
}

int QstFieldLayer::GetZOrder() const
{
    return m_layer ? m_layer->m_data->m_zOrder : 0;
}

bool QstFieldLayer::IsInVisibleGroup(const std::wstring& name, const std::wstring& mask) const
{
    return m_layer && m_layer->m_data->DoIsInVisibleGroup(name, mask);
}

bool QstFieldLayer::IsMouseVisible() const
{
    return IsShown() && m_layer->m_data->m_isMouseVisible;
}

bool QstFieldLayer::IsIgnoreBRect() const
{
    return m_layer && m_layer->m_data && m_layer->m_data->DoIsIgnoreBRect();
}

const std::wstring& QstFieldLayer::GetStringDesc() const
{
    // Static, because the method returns a reference that must outlive the call.
    static const std::wstring kNone;
    return m_layer ? m_layer->m_data->DoGetStringDesc() : kNone;
}

void QstFieldLayer::SetUnderMouse(bool under)
{
    if (m_layer)
        m_layer->SetUnderMouse(under);
}

// [SECTION] the item layer

QstFieldItemLayer::QstFieldItemLayer(QstLayer* layer, QstStateListener* state)
    : QstFieldLayer(layer), m_state(state)
{
    if (m_layer)
        m_layer->SetVisible(true, true);
}

// Here a is the required flag and b is ignored, the reverse of the base. The group and active
// tests are the same, but the layer's own m_isVisible must also be set unless c is true.
bool QstFieldItemLayer::IsActive(bool a, bool /*b*/, bool c, bool d, bool e) const
{
    if (!a || !m_layer)
        return false;
    const QstLayerData* data = m_layer->m_data;
    if (!data->m_isGroupVisible && !d)
        return false;
    if (!data->m_isActive && !e)
        return false;
    return m_layer->m_isVisible || c;
}

void QstFieldItemLayer::DoMouseDown(int x, int y)
{
    // A disabled or fading layer drops the press before the tutorial, the field or the state hears
    // of it.
    if (!m_layer || m_layer->m_data->m_isDisabled || m_layer->IsFading())
        return;
    const PlayerInfo* player =
        GameControllerCommon::InstancePtr() ? GameControllerCommon::GetPlayerInfo() : nullptr;
    // With the tutorial on, it is told of each press that gets this far, and a false answer ends
    // the press here.
    if (player && player->mIsShowTutorial && m_state &&
        !TutorialManager::Instance()->OnItemClick(m_state->ItemName(), m_state->GetName()))
        return;
    // The field goes before the state: when it handles the press, the state is not clicked as
    // well.
    if (m_field && m_field->CheckItemClick(x, y, this))
        return;
    if (m_state)
        m_state->Click();
}

// On false both strings keep what the caller had in them.
bool QstFieldItemLayer::DoGetUseItem(std::wstring& item, std::wstring& state)
{
    if (!m_state || !m_state->GetItem())
        return false;
    item = m_state->ItemFullName();
    state = m_state->ItemStateName();
    return true;
}

// The carried item's state decides, not this layer's: it is given the name and state of the item
// lying here. Nothing happens when either side has no item or state.
bool QstFieldItemLayer::DoUseItem(QstItem* used, int /*x*/, int /*y*/)
{
    QstStateListener* usedState = used ? used->GetStateListener() : nullptr;
    if (!m_state || !m_state->GetItem() || !usedState)
        return false;
    return usedState->UseItem(m_state->ItemFullName(), m_state->ItemStateName());
}

bool QstFieldItemLayer::DoCheckItemMove(int x, int y, int& cursor)
{
    return m_field && m_field->DoMouseMove(x, y, this, cursor);
}

bool QstFieldItemLayer::DoAutoOpenFieldOnUse(int /*x*/, int /*y*/, const std::wstring& item,
                                             const std::wstring& state)
{
    return m_state && m_state->AutoOpenFieldOnUse(item, state);
}

int QstFieldItemLayer::DoHitTest(std::wstring& text, bool* forceHint)
{
    return m_state ? m_state->HitTest(text, nullptr, forceHint, nullptr) : 0;
}

QstStateListener* QstFieldItemLayer::DoGetExitZone(std::wstring& targetScene)
{
    if (!IsMouseVisible() || !m_state || !m_state->ExitZoneLayer())
        return nullptr;
    std::wstring text;
    // HitTest fills targetScene, which counts only for an exit. For another code it is emptied,
    // yet the state is still returned, so a caller can get a zone without a target.
    if (m_state->HitTest(text, &targetScene, nullptr, nullptr) != kHitExit)
        targetScene.clear();
    return m_state;
}

// Collects what the player could do on this layer: at most one click on the item, plus a use for
// each matching target of the carried items. Only when neither was added is the runtime layer
// asked for steps of its own.
void QstFieldItemLayer::DoGetAvailSteps(const std::vector<SInPoolItem>& carried, SAvailClicks& clicks,
                                        SAvailUses& uses, bool allow, int depth)
{
    if (!IsShown() || !m_state)
        return;
    // A disabled layer offers nothing, unless its kind is disabled only because it never takes
    // clicks (a movie still to watch offers the state's click itself).
    const bool disabled = m_layer->m_data->m_isDisabled;
    if (disabled && !m_layer->DoHasStepsWhileDisabled())
        return;
    QstItem* item = m_state->GetItem();
    if (!disabled && m_layer->m_data->m_isMouseVisible && item)
    {
        // The item may have moved on from the state this layer belongs to.
        QstStateListener* current = m_state->ItemCurrentState();
        bool added = false;
        if (current && !current->IsNoHint())
        {
            std::wstring text, scene;
            bool forced = false, noSearch = false;
            const int code = current->HitTest(text, &scene, &forced, &noSearch);
            // A forced hint passes whatever the code. Otherwise plain comments and empty hits are
            // left out, and exits count only when allow is true.
            if (forced || (code != kHitNothing && code != kHitCommentOnly && (code != kHitExit || allow)))
            {
                SAvailClick click;
                click.field = m_field;
                click.layer = this;
                click.state = current;
                click.item = item;
                // The meaning of text depends on the code, so it is taken as a field name only for
                // this one; scene is likewise copied only for the two codes below.
                if (code == kHitOpensField)
                    click.popupField = text;
                if (code == kHitExit || code == kHitSceneAtList)
                    click.targetScene = scene;
                click.noSearch = noSearch;
                click.depth = depth;
                click.forced = forced;
                // Clicks go to the front, so layers visited later come first in the list, while
                // uses are appended in visiting order.
                clicks.push_front(click);
                added = true;
            }
        }
        // Uses need a current state but not its hint: a state marked IsNoHint offers no click and
        // can still be the target of a carried item.
        if (current)
            for (const SInPoolItem& held : carried)
            {
                if (!held.state)
                    continue;
                std::vector<STargetItem> targets;
                held.state->GetTargetItems(targets);
                for (const STargetItem& target : targets)
                {
                    // The target must name both this item and its current state. One written for
                    // an earlier state of the same item is passed over.
                    if (target.noHint || target.targetItem != m_state->ItemFullName() ||
                        target.targetItemState != current->GetName())
                        continue;
                    SAvailUse use;
                    use.field = m_field;
                    use.layer = this;
                    use.state = current;
                    use.item = item;
                    use.popupField = target.hitText;
                    use.depth = depth;
                    use.poolItem = held;
                    // A match is listed even when it cannot be carried out yet; canUse tells the
                    // two cases apart.
                    use.canUse = held.state->IsHaveUseFor(m_state->ItemFullName(), current->GetName());
                    uses.push_back(use);
                    added = true;
                }
            }
        // Stops here so that the runtime layer does not add a second step for an item already
        // listed.
        if (added)
            return;
    }
    // A playing animation or movie offers the state's click itself.
    m_layer->DoGetAvailSteps(clicks, allow, depth, this);
}

bool QstFieldItemLayer::DoIsActiveHog()
{
    if (!IsShown() || !m_state || !m_state->GetItem())
        return false;
    QstStateListener* current = m_state->ItemCurrentState();
    std::wstring text;
    return current && current->HitTest(text, nullptr, nullptr, nullptr) == kHitEnterHog;
}

bool QstFieldItemLayer::IsIgnoreBRect() const
{
    return m_state && m_state->IsIgnoreBRect();
}

math::Point2<float> QstFieldItemLayer::GetFieldOffset() const
{
    if (!m_field)
        return {0.0f, 0.0f};
    return {float(m_field->m_fieldX), float(m_field->m_fieldY)};
}

void QstFieldItemLayer::SetVisible(bool visible, bool immediately)
{
    if (m_layer)
        m_layer->SetVisible(visible, immediately);
}

void QstFieldItemLayer::ClearAlpha()
{
    if (m_layer)
        m_layer->m_alpha = 0.0f;
}

QstFieldLayer* QstFieldItemLayer::DetachToFieldLayer()
{
    // For a moment both field layers point to the same runtime layer. The new one gets its field
    // first, then replaces this one in the field and in the state.
    auto* plain = new QstFieldLayer(m_layer);
    plain->SetField(m_field);
    if (m_field)
        m_field->ReplaceLayer(this, plain);
    if (m_state)
        m_state->ReplaceFieldLayer(this, plain);
    // Must be cleared before this object is destroyed, or the destructor would delete the runtime
    // layer that the new field layer now owns.
    m_layer = nullptr;
    return plain;
}

} // namespace Sexy
