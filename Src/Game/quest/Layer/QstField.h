#pragma once

#include "Corvane/Core/Math/Point.h"
#include "Src/Game/app/ButtonListener.h"
#include "Src/Game/quest/Layer/ExitZones.h"
#include "Src/Game/quest/Layer/QstFieldHost.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstHintSteps.h"
#include "Src/Game/quest/Layer/QstStateListener.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PsdItemSet;

namespace render
{
class Graphics;
class Image;
} // namespace render

class GameServices;

namespace Sexy
{

class FieldButton;
class QstFieldItemLayer;
class QstFieldLayer;
class QstItem;
class QstItemState;
class QstScene;
class QstXmlElement;

// The cursor kind a scene asks for: the index of the game cursor's picture.
enum EQstCursorType
{
    kCursorArrow = 0,
    kCursorActive = 1,
    kCursorActive2 = 2,
    kCursorDoor = 3,
    kCursorItem = 4,
    kCursorMagnifier = 5,
    kCursorRed = 6,
};

// One pane of a scene: "main" is the scene picture itself, every close-up and minigame another
// field. It owns its field layers; the scene owns the field.
class QstField : public ButtonListener, public QstLayerDataListener
{
public:
    // The close button's id.
    static constexpr int kCloseButtonId = 325;

    struct SVisibleGroup
    {
        bool isVisible = true;
        std::wstring name;
        std::wstring mask;
        // The field's layers in the group; not owned.
        std::vector<QstFieldLayer*> layers;
    };

    // The host (the owning scene) is not owned; null for a field without a scene.
    QstField(QstFieldHost* host, PsdItemSet* pictureSet);
    // The host's game services, else those the game handed the game state.
    GameServices* Services() const;
    ~QstField() override;
    QstField(const QstField&) = delete;
    QstField& operator=(const QstField&) = delete;

    // The close button hides the field and takes it off the popup stack.
    void ButtonDepress(int id, int clickCount) override;
    using ButtonListener::ButtonDepress;

    // The Field element: name, mask, border, the field's items and visible groups.
    virtual bool Parce(const QstXmlElement& element, SLoadLayers& layers);
    // Makes the layers of the picture layers under the mask, takes the item-state layers made
    // from them, and sorts everything by drawing order.
    virtual void CreateLayers(SLoadLayers& layers);
    // The visible groups that differ from their parsed state, and CloseHidden.
    virtual bool SaveToProfile(QstXmlElement& element);
    // A bad VisibleGroup is reported and skipped; the others and CloseHidden still load, and the
    // answer is false.
    virtual bool LoadFromProfile(const QstXmlElement& element);
    // The frame and the layers' pictures; the rectangle and the layer placement on the first call.
    virtual void LoadResources();
    // Gives back the pictures of every layer and the frame.
    virtual void ReleaseResources();
    virtual void Draw(render::Graphics* graphics);
    // The frame, the on-top layers and the framed buttons.
    virtual void DrawOnTop(render::Graphics* graphics);
    // The fixed fade step; the field leaves the scene's stack once faded out.
    virtual void Update(float dt);
    virtual void MouseEnter(int x, int y);
    virtual void MouseLeave();
    // Lights the layer under the point, picks the hover layer and the cursor kind.
    virtual void MouseMove(int x, int y);
    virtual void MouseDrag(int x, int y);
    // True while a dragged inventory item stays in the hand.
    virtual bool MouseDown(int x, int y, int button, int clickCount);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    virtual void SetRect(int x, int y, int width, int height);
    virtual void Show();
    virtual void SetMinigameMode(bool /*mode*/, bool /*wantSkip*/) {}
    virtual bool IsMinigameMode() { return false; }
    virtual bool CheatWinMinigame() { return false; }
    virtual void Restart() {}
    // An item layer's move offered to the field first; true takes it.
    virtual bool DoMouseMove(int /*x*/, int /*y*/, QstFieldItemLayer* /*layer*/, int& /*cursor*/)
    {
        return false;
    }
    // A press on a layer (or on none) offered to the field first; true takes it.
    virtual bool CheckItemClick(int /*x*/, int /*y*/, QstFieldItemLayer* /*layer*/) { return false; }
    virtual const std::wstring& GetMinigameMessage() { return m_minigameMessage; }
    virtual bool OnPoolClick(QstItem* /*item*/, QstItemState* /*state*/) { return true; }
    std::wstring DoGetLayerOwnerDesc() override { return m_name + L"_"; }
    bool DoLayerRegActionData(QstActionData* data) override;
    render::Image* DoLayerTakeTexture(const std::wstring& name) override;
    virtual void OnWinMinigame() {}
    // The item and state under the hover layer that a dragged item would be used on.
    virtual bool GetUseItem(int x, int y, const std::wstring& draggedItem, const std::wstring& draggedState,
                            std::wstring& targetItem, std::wstring& targetState);
    virtual bool IsHaveClickItem(int /*x*/, int /*y*/) { return true; }
    virtual bool DoIsMinigame() { return false; }
    virtual void DerivedMouseMove(int /*x*/, int /*y*/, int& /*hitCode*/) {}
    virtual void DerivedMouseDown(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {}
    virtual void DerivedMouseLeave() {}
    virtual void DerivedLayersLoaded() {}
    virtual void DerivedLayersResized() {}

    void FillVisibleGroups();
    void AttachLayers();
    // Opens the field; one that cannot be closed is shown at once instead of fading in.
    void Open(bool closable);
    // Starts the fade-out, unless the tutorial keeps the field open.
    void Hide();
    void DisableClose();
    // The first group of the name and its layers.
    void SetVisibleGroup(const std::wstring& name, bool visible, bool immediately);
    void ReplaceLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer);
    void GetAvailSteps(const std::vector<SInPoolItem>& carried, SAvailClicks& clicks, SAvailUses& uses,
                       bool allow, int depth);
    void Reset() {}
    // The first group of that name, or null.
    SVisibleGroup* FindVisibleGroup(const std::wstring& name);

    // Set 1 (frameless) or set 0 (framed) of the close and skip buttons, from the interface set.
    void CreateButtons(bool frameless);
    // Deletes both sets' buttons with their pictures.
    void DeleteButtons();
    // The active set: set 0 for a framed field, set 1 otherwise.
    int ActiveButtonSet() const { return m_isBordered ? 0 : 1; }
    // The button of the active set under the point becomes the hot one; true when there is one.
    bool TrackButtonHover(int x, int y);
    // Some button of the active set that has not faded out lies under the point.
    bool IsShownButtonAt(int x, int y) const;
    // A press on the hot button; true when the press ends there.
    bool PressButton(int clickCount);
    // The release of a pressed button; true when the release ends there.
    bool ReleaseButton(int clickCount);
    void LeaveButtons();
    void UpdateButtons(float dt);
    void DrawButtons(render::Graphics* graphics);
    // The close and skip buttons of the active set follow the close-wanted and skip-wanted flags.
    void ApplyButtonFlags();
    // The skip button of the active set, or null before the resources are loaded.
    FieldButton* GetSkipButton() const;
    // The exits the layers report this frame, handed to the exit zones.
    void CollectExitZones();
    math::Point2<float> GetCloseButtonCenter() const;
    void HintExitZone(const std::wstring& target);
    math::Point2<float> GetExitZonePoint(const std::wstring& target) const;
    // Only at zoom exactly 1 and without the cinema fade.
    void DrawExitZones(render::Graphics* graphics);

    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetMask() const { return m_mask; }
    const SRect& GetRect() const { return m_rect; }

    // Owned, in drawing order.
    std::vector<std::unique_ptr<QstFieldLayer>> m_layers;
    QstFieldLayer* m_hoverLayer = nullptr;
    int m_hitCode = 0;
    std::wstring m_name;
    std::wstring m_mask;
    bool m_isBordered = true;
    bool m_isTemporaryPopup = false;
    std::multimap<std::wstring, SVisibleGroup> m_visibleGroups;
    bool m_isRectComputed = false;
    float m_fade = 0.0f;
    float m_fadeTarget = 1.0f;
    std::wstring m_minigameMessage;
    render::Image* m_frameImage = nullptr;
    bool m_isMouseInside = false;
    bool m_isMousePressed = false;
    // The scene as the field reaches it.
    QstFieldHost* m_host;
    QstScene* m_scene;
    PsdItemSet* m_pictureSet;
    bool m_isCloseWanted = true;
    bool m_isSkipWanted = false;
    bool m_isFrameShown = true;
    bool m_isClosed = false;
    bool m_isCloseHidden = false;
    int m_lastClickX = 0;
    int m_lastClickY = 0;
    SRect m_rect;
    int m_fieldX = 0;
    int m_fieldY = 0;
    int m_fieldWidth = 0;
    int m_fieldHeight = 0;
    bool m_isCovered = false;
    std::vector<std::unique_ptr<FieldButton>> m_buttons[2];
    // Per set: the button under the pointer and the one being pressed, -1 for none.
    int m_hotButton[2] = {-1, -1};
    int m_pressedButton[2] = {-1, -1};
    ExitZones m_exitZones;

protected:
    void LeaveHoverLayer();
    // The rectangle of the layers' boxes and the layers placed in it; once per field.
    void ComputeRect();
    // Some use target of the dragged item's state shows in this field.
    bool IsUseTargetVisible(QstItem* dragged) const;
};

} // namespace Sexy
