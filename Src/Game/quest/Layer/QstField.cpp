// The close-up field: reading, its popup life, resources, the frame step, the pointer and saved state.
//
// Index of this file:
// [SECTION] reading
// [SECTION] the popup life
// [SECTION] resources
// [SECTION] frame step
// [SECTION] the pointer
// [SECTION] groups and hints
// [SECTION] saved state

#include "Src/Game/quest/Layer/QstField.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/Layer/FieldButton.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <algorithm>
#include <set>

namespace Sexy
{
namespace
{

// The two doors whose close-ups never offer a close button.
bool IsDoorWithoutClose(const std::wstring& name)
{
    return name == L"door_gadalka" || name == L"door_bakery";
}

// The pick forgives a miss of two pixels around the pointer.
constexpr int kPickOffsets[9][2] = {{0, 0},   {0, -2}, {0, 2},  {-2, 0}, {2, 0},
                                    {-2, -2}, {-2, 2}, {2, -2}, {2, 2}};

// Only the useful code depends on hog; a code without a case of its own gets the active cursor.
int CursorForHitCode(int code, bool hog)
{
    switch (code)
    {
    case kHitExit:
        return kCursorDoor;
    case kHitEnterHog:
    case kHitOpensField:
    case kHitSceneAtList:
        return kCursorMagnifier;
    case kHitUseful:
        return hog ? kCursorActive : kCursorItem;
    case kHitPlainCursor:
        return kCursorArrow;
    default:
        return kCursorActive;
    }
}

void SetCursor(GameServices* services, int kind)
{
    if (services)
        services->SetCursorType(kind);
}

// Comma-separated names, blanks and tabs around each trimmed, empty ones dropped.
std::set<std::string> SplitNames(const std::string& text)
{
    std::set<std::string> names;
    size_t start = 0;
    // The last name has no comma behind it, so end becomes the text size and start then passes it,
    // which ends the loop. " a, ,b" gives a and b, and a repeated name is kept once.
    while (start <= text.size())
    {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        size_t a = start, b = end;
        while (a < b && (text[a] == ' ' || text[a] == '\t'))
            ++a;
        while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
            --b;
        if (b > a)
            names.insert(text.substr(a, b - a));
        start = end + 1;
    }
    return names;
}

} // namespace

QstField::QstField(QstFieldHost* host, PsdItemSet* pictureSet)
    : m_host(host), m_scene(host ? host->FieldScene() : nullptr), m_pictureSet(pictureSet)
{
}

QstField::~QstField()
{
    // The layers go first, front to back, as they always have.
    m_layers.clear();
    // The frame and the buttons normally go with the release; a field deleted while loaded must
    // not leak them.
    delete m_frameImage;
    DeleteButtons();
}

GameServices* QstField::Services() const
{
    // Only this lookup and the constructor allow for a null host among the basics; reading, the
    // frame step and the pointer methods call the host directly and need one.
    return m_host ? m_host->FieldServices() : GameControllerCommon::Services();
}

void QstField::ButtonDepress(int id, int /*clickCount*/)
{
    if (id != kCloseButtonId)
        return;
    Hide();
    m_host->FieldRemovePopup(m_name);
}

// [SECTION] reading

bool QstField::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!element.ReadWString("name", m_name) || !element.ReadWString("mask", m_mask))
        return false;
    // A field without a type gets no close button either. Open checks the door names again, since
    // it would otherwise set the wish for a button anew.
    if (IsDoorWithoutClose(m_name) || !element.HasAttribute("type"))
    {
        m_isCloseHidden = true;
        m_isCloseWanted = false;
    }
    // The border is on unless the attribute is there with the value 0.
    m_isBordered = !element.HasAttribute("border") || element.GetInt("border", 1) != 0;
    if (!m_host->FieldLoadItems(element, layers, m_mask))
        return false;
    for (QstXmlElement child = element.FirstChild("VisibleGroup"); !child.IsNull();
         child = child.NextSibling("VisibleGroup"))
    {
        SVisibleGroup group;
        if (!child.ReadWString("name", group.name) || !child.ReadWString("mask", group.mask))
            return false;
        // The group has only its name and mask so far; FillVisibleGroups adds the layers once
        // CreateLayers has made them.
        m_visibleGroups.emplace(group.name, std::move(group));
    }
    return true;
}

void QstField::CreateLayers(SLoadLayers& layers)
{
    for (SLoadLayerData& record : layers.records)
    {
        // A used record with no waiting layer is already part of another layer, such as a later
        // frame of a flip-book, and must not appear a second time as a picture.
        if (record.used && record.fieldLayers.empty())
            continue;
        if (record.name.compare(0, m_mask.size(), m_mask) != 0)
            continue;
        if (!record.used)
            m_layers.push_back(std::make_unique<QstFieldLayer>(
                QstImageLayer::CreateForRecord(this, nullptr, layers, record, record.z)));
        if (!record.fieldLayers.empty())
        {
            // The raw pointers become owned by m_layers here. Clearing the list keeps a later pass
            // over the same records from taking them again, which would delete them twice.
            for (QstFieldLayer* layer : record.fieldLayers)
                m_layers.emplace_back(layer);
            record.fieldLayers.clear();
        }
    }
    // The vector runs from back to front: Draw goes through it forwards and the pick backwards.
    // The stable sort leaves layers of equal order in the order of their records.
    std::stable_sort(m_layers.begin(), m_layers.end(),
                     [](const std::unique_ptr<QstFieldLayer>& a, const std::unique_ptr<QstFieldLayer>& b)
                     { return a->GetZOrder() < b->GetZOrder(); });
}

void QstField::FillVisibleGroups()
{
    // Runs after CreateLayers, as it only sees layers that exist. The groups keep plain pointers
    // to layers owned by m_layers, and one layer may be in several groups.
    for (auto& [name, group] : m_visibleGroups)
        for (const auto& layer : m_layers)
            if (layer->IsInVisibleGroup(group.name, group.mask))
                group.layers.push_back(layer.get());
}

void QstField::AttachLayers()
{
    for (const auto& layer : m_layers)
        layer->SetField(this);
}

// [SECTION] the popup life

void QstField::Open(bool closable)
{
    if (IsDoorWithoutClose(m_name))
        m_isCloseWanted = false;
    else
    {
        m_isCloseWanted = closable;
        // A closable field leaves its fade alone, so Show can raise it step by step; one that
        // cannot be closed is fully there at once.
        if (closable)
            return;
    }
    m_fade = m_fadeTarget = 1.0f;
}

void QstField::Show()
{
    // Only the target changes here; Update moves the fade towards it.
    m_fadeTarget = 1.0f;
    m_isClosed = false;
    ApplyButtonFlags();
}

void QstField::Hide()
{
    // While the tutorial holds the field open, nothing changes: no layer is told and the fade
    // target stays.
    if (TutorialManager::Instance()->BlocksFieldClose())
        return;
    for (const auto& layer : m_layers)
        if (QstLayer* runtime = layer->GetLayer())
            runtime->CreateActionEnd();
    // This only starts the fade out. The host hears of the closing from Update, once the fade is
    // through.
    m_fadeTarget = 0.0f;
}

void QstField::DisableClose()
{
    // SaveToProfile writes this flag, so the button stays away after a reload too.
    m_isCloseHidden = true;
    m_isCloseWanted = false;
    ApplyButtonFlags();
}

void QstField::SetRect(int x, int y, int width, int height)
{
    m_fieldX = x;
    m_fieldY = y;
    m_fieldWidth = width;
    m_fieldHeight = height;
}

// [SECTION] resources

void QstField::LoadResources()
{
    // The frame is taken only when none is held, so a repeated load does not lose the earlier one.
    if (!m_frameImage && GameControllerCommon::InstancePtr())
        if (PsdItemSet* interface = GameControllerCommon::Instance()->GetRamka())
            m_frameImage = interface->TakeTexture(L"closeup_frame/frame");
    CreateButtons(true);
    CreateButtons(false);
    // The layers load before ComputeRect because their sizes can depend on their pictures, as with
    // the flip-book.
    for (const auto& layer : m_layers)
        layer->LoadResources();
    DerivedLayersLoaded();
    // ComputeRect also moves the runtime layers, so it runs for the first load only; a second run
    // would work on positions already moved.
    if (!m_isRectComputed)
        ComputeRect();
    // ReleaseResources deletes the buttons, so new ones have to be moved into place after every
    // load, even when the rectangle is kept from an earlier one.
    for (const auto& button : m_buttons[0])
        button->Move(int(m_rect.x - 257.0f), int(m_rect.y - 129.0f));
    ApplyButtonFlags();
}

void QstField::ComputeRect()
{
    m_isRectComputed = true;

    // The union starts from the first layer that counts; starting from 0,0 would stretch it to the
    // origin. With no such layer the rectangle stays empty and the field becomes 1 x 1.
    bool first = true;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (const auto& layer : m_layers)
    {
        // Such a layer does not widen the rectangle but is still moved with the others below.
        if (layer->IsIgnoreBRect())
            continue;
        float x, y, w, h;
        layer->GetRect(x, y, w, h);
        if (first)
        {
            left = x, top = y, right = x + w, bottom = y + h;
            first = false;
            continue;
        }
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    }
    m_rect = {left, top, right - left, bottom - top};
    // The cast drops the fraction and the added pixel covers it: a width of 640.4 becomes 641. An
    // even 640 becomes 641 as well.
    SetRect(int(m_rect.x), int(m_rect.y), int(m_rect.width) + 1, int(m_rect.height) + 1);
    for (const auto& layer : m_layers)
    {
        if (QstLayer* runtime = layer->GetLayer())
        {
            // This takes the fraction of the rectangle's corner out of the layer's place: with
            // m_rect.x 12.5 and m_fieldX 12, a layer at 20.5 goes to 20. SetRect must have run
            // before, since m_fieldX comes from it.
            runtime->m_x = runtime->m_x - m_rect.x + float(m_fieldX);
            runtime->m_y = runtime->m_y - m_rect.y + float(m_fieldY);
        }
        layer->SetField(this);
    }
    DerivedLayersResized();
}

void QstField::ReleaseResources()
{
    for (const auto& layer : m_layers)
        layer->ReleaseResources();
    DeleteButtons();
    delete m_frameImage;
    // Null lets LoadResources take the frame again and keeps the destructor from deleting it
    // twice. The computed rectangle stays valid for the next load.
    m_frameImage = nullptr;
}

bool QstField::DoLayerRegActionData(QstActionData* data)
{
    return m_host->FieldRegActionData(data);
}

render::Image* QstField::DoLayerTakeTexture(const std::wstring& name)
{
    return m_host->FieldTakeTexture(name);
}

// [SECTION] frame step

void QstField::Update(float dt)
{
    if (FadeStep(m_fade, m_fadeTarget) && m_fadeTarget == 0.0f)
    {
        // Update goes on using the field after this call, so the host must not delete it from
        // inside FieldClosePopup.
        m_host->FieldClosePopup(this);
        m_isClosed = true;
    }
    for (const auto& layer : m_layers)
        layer->Update(dt);
    UpdateButtons(dt);
    m_exitZones.Update(dt);
    CollectExitZones();
}

// The field's fade, tinted by its scene's colour.
static void SetFieldColor(render::Graphics* graphics, float fade, const QstFieldHost* host)
{
    math::Color colour = FadeColor(fade);
    if (host)
    {
        const math::Color& tint = host->FieldTint();
        colour = {colour.r * tint.r, colour.g * tint.g, colour.b * tint.b, colour.a * tint.a};
    }
    graphics->SetColor(colour);
}

void QstField::Draw(render::Graphics* graphics)
{
    SetFieldColor(graphics, m_fade, m_host);
    const math::Color colour = graphics->GetColor();
    for (const auto& layer : m_layers)
    {
        // A dragged layer is left out of this pass, though DrawOnTop still calls it.
        if (layer->GetIsDrag())
            continue;
        // Each layer starts from the field's colour, whatever colour the one before it left
        // behind.
        graphics->SetColor(colour);
        if (layer->HasAlpha())
            layer->Draw(graphics);
    }
}

void QstField::DrawOnTop(render::Graphics* graphics)
{
    SetFieldColor(graphics, m_fade, m_host);
    const math::Color colour = graphics->GetColor();
    // The frame comes first, then the layers' top parts, then the buttons, so the buttons lie over
    // everything the field draws.
    if (m_isFrameShown && m_isBordered && m_frameImage)
        render::DrawTranslate2DParam<render::DrawImageParam> frame(
            render::DrawImageParam(graphics, m_frameImage), m_rect.x - 30.0f, m_rect.y - 37.0f);
    for (const auto& layer : m_layers)
    {
        graphics->SetColor(colour);
        layer->DrawOnTop(graphics);
    }
    graphics->SetColor(colour);
    DrawButtons(graphics);
}

// [SECTION] the pointer

void QstField::LeaveHoverLayer()
{
    if (!m_hoverLayer)
        return;
    m_hoverLayer->m_isMouseInside = false;
    m_hoverLayer->DoMouseLeave();
    // With the pointer cleared, a second call does nothing, so a layer is not told twice that the
    // mouse left.
    m_hoverLayer = nullptr;
}

void QstField::MouseEnter(int /*x*/, int /*y*/)
{
    m_isMouseInside = true;
}

void QstField::MouseLeave()
{
    m_isMouseInside = false;
    m_exitZones.MouseLeave();
    // With the button held down the hover layer is kept, so it still gets the drag and the
    // release; MouseUp lets go of it if the pointer is still outside.
    if (!m_isMousePressed)
        LeaveHoverLayer();
    LeaveButtons();
    m_hitCode = 0;
    // The cursor is left alone while the host's cinema fade is not 0.
    if (m_host->FieldCinemaFade() == 0.0f)
        SetCursor(Services(), kCursorActive);
    DerivedMouseLeave();
}

void QstField::MouseMove(int x, int y)
{
    // The flag goes off everywhere first, because only the topmost layer under the exact point
    // gets it back.
    for (const auto& layer : m_layers)
        layer->SetUnderMouse(false);
    // The layer under the exact point, and so the pick's answer unless a layer above it is hit
    // within two pixels. Layers that hold nothing near the point are passed by cheaply.
    auto under = m_layers.rend();
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        if ((*it)->MayHoldPointsNear(x, y, 0) && (*it)->IsPointVisible(x, y))
        {
            (*it)->SetUnderMouse(true);
            under = it;
            break;
        }

    int code = 0;
    QstFieldLayer* picked = nullptr;
    // A button or an exit zone under the pointer takes the move from the layers.
    const bool overOwn = TrackButtonHover(x, y) || m_exitZones.HitTest(x, y);
    // The exact point, the first of the nine, already missed the layers above that one.
    for (auto it = m_layers.rbegin(); it != under && !picked && !overOwn; ++it)
        if ((*it)->MayHoldPointsNear(x, y, 2))
            for (const auto& offset : kPickOffsets)
                if ((offset[0] || offset[1]) && (*it)->IsPointVisible(x + offset[0], y + offset[1]))
                {
                    // With the pointer at 100,50 and a small picture above whose nearest opaque
                    // pixel is at 102,50, the offset 2,0 hits it, and it wins over a large layer
                    // lying exactly under the pointer.
                    picked = it->get();
                    break;
                }
    if (!picked && !overOwn && under != m_layers.rend())
        picked = under->get();
    // Over a button or an exit zone the hover layer stays as it was: it is neither left nor sent
    // the move.
    if (overOwn)
    {
    }
    else if (!picked)
        LeaveHoverLayer();
    else if (picked->DoCheckItemMove(x, y, code))
    {
        // The check has taken the move for itself, so no layer is hovered and the stored hit code
        // is 0.
        LeaveHoverLayer();
        code = 0;
    }
    else
    {
        if (m_hoverLayer != picked)
        {
            // The old layer is left before the new one is entered. Enter is sent on a change only,
            // the move every time.
            LeaveHoverLayer();
            m_hoverLayer = picked;
            picked->m_isMouseInside = true;
            picked->DoMouseEnter(x, y);
        }
        picked->DoMouseMove(x, y);
        // While an item is carried no hit test is made, so the code stays 0 from the layers' side
        // and the pointer does not promise a click.
        if (!m_host->FieldDragItem())
        {
            std::wstring scratch;
            code = picked->DoHitTest(scratch, nullptr);
        }
    }

    const GameServices* services = Services();
    const int fx = services ? services->mInterfaceOffset[0] : -82;
    const int fy = services ? services->mInterfaceOffset[1] : 0;
    // A negative offset widens the range on both sides: -82 with a field 640 wide lets x run from
    // -82 to 721. A point on a shown button is not passed on.
    if (fx <= x && x < m_fieldWidth - fx && fy <= y && y < m_fieldHeight - fy && !IsShownButtonAt(x, y))
        DerivedMouseMove(x, y, code);

    m_hitCode = code;
    SetCursor(Services(), CursorForHitCode(code, m_host->FieldIsHog()));

    m_exitZones.m_anyHovered = m_hoverLayer && m_hitCode == kHitExit;
    m_exitZones.m_hoverLayer = m_hoverLayer;
    // The exit zones were first tested with the hover layer of the previous move; this second test
    // works with the values just stored.
    m_exitZones.HitTest(x, y);
}

void QstField::MouseDrag(int x, int y)
{
    // A drag makes no new pick, so the layer that was hovered at the press keeps getting the drag
    // even when the pointer leaves its picture.
    TrackButtonHover(x, y);
    if (m_hoverLayer)
        m_hoverLayer->DoMouseDrag(x, y);
}

bool QstField::GetUseItem(int /*x*/, int /*y*/, const std::wstring& /*draggedItem*/,
                          const std::wstring& /*draggedState*/, std::wstring& targetItem,
                          std::wstring& targetState)
{
    // The point is not looked at: the answer comes from the hover layer, so MouseMove must have
    // run for this point, as MouseDown sees to.
    return m_hoverLayer && m_hoverLayer->DoGetUseItem(targetItem, targetState);
}

bool QstField::IsUseTargetVisible(QstItem* dragged) const
{
    QstStateListener* state = dragged->GetStateListener();
    if (!state)
        return false;
    std::vector<STargetItem> targets;
    state->GetTargetItems(targets);
    const std::wstring own = m_host->FieldSceneName() + L":";
    for (const STargetItem& target : targets)
    {
        // Targets may name their scene. In a scene "cellar", "cellar:lamp" becomes "lamp" and a
        // bare "lamp" stays, while "attic:lamp" is skipped because it cannot be in this field.
        std::wstring name = target.targetItem;
        if (name.compare(0, own.size(), own) == 0)
            name.erase(0, own.size());
        else if (name.find(L':') != std::wstring::npos)
            continue;
        QstItem* item = m_host->FieldItem(name);
        if (!item)
            continue;
        // An empty target state stands for any state of the item.
        if (!target.targetItemState.empty() && target.targetItemState != item->GetStateName())
            continue;
        QstStateListener* current = item->GetStateListener();
        if (!current)
            continue;
        for (QstFieldItemLayer* layer : current->FieldLayers())
        {
            const QstLayer* runtime = layer->GetLayer();
            // The layer must belong to this field and be both active and shown by its group; a
            // target in another field does not count.
            if (layer->GetField() == this && runtime && runtime->m_data->m_isActive &&
                runtime->m_data->m_isGroupVisible)
                return true;
        }
    }
    return false;
}

bool QstField::MouseDown(int x, int y, int /*button*/, int clickCount)
{
    // Set before the early returns, so a press that goes to a dialogue or a button counts as held
    // too, until MouseUp clears it.
    m_isMousePressed = true;
    if (m_host->FieldDialogueOpen())
        return false;
    if (PressButton(clickCount))
        return false;
    // The press can come without a move to the same point before it, so the hover layer and the
    // hit code are worked out anew.
    MouseMove(x, y);
    // A copy, because the moves further down overwrite m_hitCode while the rest still has to know
    // what was clicked.
    const int code = m_hitCode;
    QstItem* drag = m_host->FieldDragItem();
    bool result = false;
    // Only a click that hit nothing skips the cursor step.
    bool cursorStep = true;
    if (drag)
    {
        std::wstring targetItem, targetState;
        QstStateListener* state = drag->GetStateListener();
        const std::wstring stateName = drag->GetStateName();
        if (!GetUseItem(x, y, drag->GetFullName(), stateName, targetItem, targetState))
        {
            CV_LOG(L"Use of \"%s\": no item under the pointer at %d,%d", drag->GetFullName(), x, y);
            // A carried scene item's drop group is its use: it ran, so nothing went wrong.
            if (!m_host->FieldEndDrag(false))
                m_host->FieldWrongUse();
        }
        else
        {
            // The count before the use shows afterwards whether the use opened or closed a
            // close-up.
            const size_t open = m_host->FieldPopupCount();
            bool used = false, byLayer = false;
            // As for clicks, the tutorial gates uses only while it is on: a player who turned it
            // off never advances its steps, so it must not hold their uses either.
            const PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
            if (state && (!player || !player->mIsShowTutorial ||
                          TutorialManager::Instance()->OnItemUse(targetItem, targetState, drag->GetName(),
                                                                 state->GetName())))
                used = state->UseItem(targetItem, targetState);
            // Only when the state had no use for the target may the hover layer open its field for
            // the carried item. byLayer remembers this, as the item then stays in hand more easily
            // and another host call follows.
            if (!used)
                used = byLayer =
                    m_hoverLayer && m_hoverLayer->DoAutoOpenFieldOnUse(x, y, drag->GetFullName(), stateName);
            // The item stays in hand if it is still in the pool and either the layer opened its
            // field, or the use left the number of close-ups unchanged and another target is
            // visible here.
            const bool keeps =
                m_host->FieldPoolHasItem(drag) &&
                (byLayer || (used && m_host->FieldPopupCount() == open && IsUseTargetVisible(drag)));
            // FieldEndDrag is called only for an item that is not kept. Without a use, its true
            // result means the item was dropped, which is logged but not treated as a wrong use.
            const bool dropped = !keeps && m_host->FieldEndDrag(used);
            if (!used && dropped)
                CV_LOG(L"Use of \"%s\" (%s) on \"%s\" (%s): dropped", drag->GetFullName(), stateName, targetItem,
                       targetState);
            else if (!used)
            {
                CV_LOG(L"Use of \"%s\" (%s) on \"%s\" (%s): no use", drag->GetFullName(), stateName, targetItem,
                       targetState);
                m_host->FieldWrongUse();
            }
            else if (byLayer)
                m_host->FieldUse();
            else
                m_host->FieldItemUse();
            // True only while the carried item stays in hand.
            result = keeps;
        }
    }
    else if (m_exitZones.Press(Services() && Services()->mMoviePlaying))
    {
    }
    else if (m_host->FieldCinemaFade() == 0.0f)
    {
        if (IsHaveClickItem(x, y))
        {
            // Stored before the handlers run, so they already find the place of this click.
            m_lastClickX = x;
            m_lastClickY = y;
            // The hover layer gets the click; without one the field handles it itself.
            if (m_hoverLayer)
                m_hoverLayer->DoMouseDown(x, y);
            else
                CheckItemClick(x, y, nullptr);
        }
        if (code == kHitNothing)
        {
            m_host->FieldMissClick();
            MouseMove(x, y);
            cursorStep = false;
        }
        else if (code != kHitExit && code != kHitCommentOnly && code != kHitOpensField)
            m_host->FieldUse();
    }

    if (cursorStep)
    {
        // The click may have changed what lies under the pointer, so the move is repeated. After
        // opening a field the code and cursor are only reset, and after an exit both stay as they
        // are.
        if (code == kHitOpensField)
        {
            m_hitCode = 0;
            SetCursor(Services(), kCursorActive);
        }
        else if (code != kHitExit)
            MouseMove(x, y);
    }
    // A press outside the rectangle closes the close-up unless it hit a layer reaching over the
    // edge. The right and bottom edges are outside: from 100 with width 200, x 299 is in and 300
    // is out.
    if ((float(x) < m_rect.x || float(x) >= m_rect.x + m_rect.width || float(y) < m_rect.y ||
         float(y) >= m_rect.y + m_rect.height) &&
        !m_hoverLayer)
        m_host->FieldClosePopup(this);
    return result;
}

void QstField::MouseUp(int x, int y, int /*button*/, int clickCount)
{
    m_isMousePressed = false;
    if (ReleaseButton(clickCount))
        return;
    if (m_hoverLayer)
        m_hoverLayer->DoMouseUp(x, y);
    // Makes up for the leave that MouseLeave put off while the button was held.
    if (!m_isMouseInside)
        LeaveHoverLayer();
}

// [SECTION] groups and hints

QstField::SVisibleGroup* QstField::FindVisibleGroup(const std::wstring& name)
{
    auto it = m_visibleGroups.find(name);
    return it == m_visibleGroups.end() ? nullptr : &it->second;
}

void QstField::SetVisibleGroup(const std::wstring& name, bool visible, bool immediately)
{
    SVisibleGroup* group = FindVisibleGroup(name);
    if (!group)
        return;
    // The group's wish is kept apart from the layers' own flags, which may differ later;
    // SaveToProfile writes these differences as exceptions.
    group->isVisible = visible;
    for (QstFieldLayer* layer : group->layers)
        if (QstLayer* runtime = layer->GetLayer())
            runtime->SetGroupVisible(visible, immediately);
}

void QstField::ReplaceLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer)
{
    // The old layer is the caller's again; the field owns the new one.
    for (std::unique_ptr<QstFieldLayer>& layer : m_layers)
        if (layer.get() == oldLayer)
        {
            (void)layer.release();
            layer.reset(newLayer);
        }
    // The groups and the hover pointer hold the old layer without owning it, so they have to
    // follow the change or would point to a layer the field has given away.
    for (auto& [name, group] : m_visibleGroups)
        std::replace(group.layers.begin(), group.layers.end(), oldLayer, newLayer);
    if (m_hoverLayer == oldLayer)
        m_hoverLayer = newLayer;
}

void QstField::GetAvailSteps(const std::vector<SInPoolItem>& carried, SAvailClicks& clicks, SAvailUses& uses,
                             bool allow, int depth)
{
    for (const auto& layer : m_layers)
        layer->DoGetAvailSteps(carried, clicks, uses, allow, depth);
}

// [SECTION] saved state

bool QstField::SaveToProfile(QstXmlElement& element)
{
    for (auto& [name, group] : m_visibleGroups)
    {
        std::wstring exceptions;
        for (QstFieldLayer* layer : group.layers)
        {
            const QstLayer* runtime = layer->GetLayer();
            // Only layers that differ from their group are listed: a hidden group with "lamp"
            // still shown is saved as is_visible 0 with the exception "lamp".
            if (!runtime || runtime->m_data->m_isGroupVisible == group.isVisible)
                continue;
            if (!exceptions.empty())
                exceptions += L",";
            exceptions += layer->GetStringDesc();
        }
        // A visible group without exceptions is the default and needs no entry.
        if (exceptions.empty() && group.isVisible)
            continue;
        QstXmlElement child(&element, "VisibleGroup");
        child.SetWString("name", group.name);
        child.SetString("is_visible", group.isVisible ? "1" : "0");
        child.SetWString("exception", exceptions);
    }
    if (m_isCloseHidden)
        element.SetString("CloseHidden", "1");
    return true;
}

bool QstField::LoadFromProfile(const QstXmlElement& element)
{
    bool ok = true;
    for (QstXmlElement child = element.FirstChild("VisibleGroup"); !child.IsNull();
         child = child.NextSibling("VisibleGroup"))
    {
        // A bad entry costs only itself: the groups after it and CloseHidden still load.
        std::wstring name;
        if (!child.ReadWString("name", name))
        {
            ok = false;
            continue;
        }
        SVisibleGroup* group = FindVisibleGroup(name);
        if (!group)
        {
            child.ReportError("Try to load from profile visible group that does not exists: \"" +
                              base::WStringToString(name, 1) + "\"");
            ok = false;
            continue;
        }
        bool visible = true;
        std::string exception;
        // Both values are read before anything is changed, so a bad entry leaves its group as it
        // was.
        if (!child.ReadBool("is_visible", visible) || !child.ReadString("exception", exception))
        {
            ok = false;
            continue;
        }
        group->isVisible = visible;
        const std::set<std::string> inverted = SplitNames(exception);
        for (QstFieldLayer* layer : group->layers)
        {
            QstLayer* runtime = layer->GetLayer();
            if (!runtime)
                continue;
            // A listed layer gets the opposite of its group: hidden group and listed gives shown,
            // visible group and listed gives hidden. The description is converted because the
            // exceptions were read as narrow strings.
            const bool on =
                visible != (inverted.count(base::WStringToString(layer->GetStringDesc(), 1)) != 0);
            runtime->SetGroupVisible(on, true);
            // One tiny step right away lets the layer take in its new visibility before the
            // field's next Update.
            runtime->DoUpdate(0.001f);
        }
    }
    // The presence of the attribute is enough, whatever its value. The buttons follow when
    // ApplyButtonFlags next runs, from LoadResources or Show.
    if (element.HasAttribute("CloseHidden"))
    {
        m_isCloseHidden = true;
        m_isCloseWanted = false;
    }
    return ok;
}

} // namespace Sexy
