#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Src/Game/app/GameBase.h"
#include "Src/Game/board/BoardStandIns.h"
#include "Src/Game/dialogs/GameMenu.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/ui/QstBook.h"
#include "Src/Game/quest/ui/QstMap.h"
#include "Src/Game/quest/ui/QstTotem.h"

#include <memory>
#include <string>

class HintButton;
class PsdItemSet;

namespace gui
{
class GButton;
}

namespace render
{
class Image;
class ParticleEmitter;
} // namespace render

namespace Sexy
{

class MessageBubble;
class PlayerInfo;
class QstItem;
class QstPoolData;
class QstPoolWidget;
class QstScene;
class QuestionDialog;
class ToolTip;

// The frame above every other that draws the item being dragged out of the inventory. It holds
// the board's pool widget, which it does not own; the frame manager owns the frame once added.
class TopBoard : public widget::Frame, public widget::WidgetListener
{
public:
    // owner, when given, is cleared when the frame goes.
    explicit TopBoard(QstPoolWidget* poolWidget, TopBoard** owner = nullptr);
    ~TopBoard() override;

    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    virtual void DrawDrag(render::Graphics* graphics);
    // The board goes before its frame: the frame then draws nothing.
    void Forget()
    {
        m_poolWidget = nullptr;
        m_owner = nullptr;
    }

private:
    QstPoolWidget* m_poolWidget;
    TopBoard** m_owner;
};

// The screen on which the game is played: one quest scene with the interface around it (the
// inventory, the totem, journal, menu, map and hint buttons, the minigame controls, a tooltip and
// a message banner). A new board is made for every scene entered, given its hidden-object list
// and shown through Game::SetBoard, which runs Init.
//
// The scene and the pool are the scene controller's; the interface set is the game state's, shared by
// every board and keeping its decoded pictures. The board owns its images, buttons (as children),
// tooltip, banner, pool widget, start-tutorial question and hint burst; the journal, map, totem and
// top-board frames belong to the frame manager once added, and the board takes them off again.
// Until Init attaches a scene (it stops at a failing step) the board shows what it built and passes
// nothing to a scene.
class GameBoard : public GameBase,
                  public widget::ButtonListener,
                  public widget::BaseBoard,
                  public QstBookListener,
                  public QstTotemListener,
                  public QstMapListener,
                  public GameMenuListener
{
public:
    static constexpr const wchar_t* kInterfaceSet = L"data.dat/gui/interface_final";
    // The message banner's margins.
    static constexpr int kBannerMarginLeft = 202, kBannerMarginTop = 0, kBannerMarginRight = 202,
                         kBannerMarginBottom = 8;
    static constexpr int kMapFrames = 10;
    static constexpr float kMapFrameTime = 0.15f;
    static constexpr float kMapRestTime = 3.0f;
    static constexpr int kKeySkipHog = 104;

    enum EMapState : int
    {
        MAP_IDLE = 0,
        MAP_PLAYING = 1,
        MAP_RESTING = 2,
    };

    explicit GameBoard(const std::wstring& scene);
    ~GameBoard() override;

    // The interface from the picture set, then the scene with its pool; the first failing step's
    // code (logged with the step), the rest left unbuilt.
    CVResultEnum Init() override;
    CVResultEnum UnloadRes() override;
    std::string GetAmbientSoundsId() override;
    std::string GetName() override { return "Game"; }
    // The scene's pool name ("1" without one): it also names the music.
    std::string GetMusicId() override;
    CVResultEnum OnCompleteStartTransform() override;
    void DoResLoaded() override;
    void DoLeaveLevel() override {}
    void ButtonDepress(int /*id*/) override {}
    using GameBase::ButtonDepress;

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& point) override;
    CVResultEnum OnWidgetMouseDrag(const math::Point3& point) override;
    CVResultEnum OnWidgetMouseDoubleClick(const math::Point3& /*point*/, input::MouseButton /*button*/) override
    {
        return CV_OK;
    }
    // 'h' completes the current hidden-object list.
    CVResultEnum OnKeyDown(input::KeyboardButton key) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    void OnBookClosed() override;
    void OnTotemClosed() override;
    void OnTotemMouseMove(const math::Point3& point) override { OnWidgetMouseMove(point); }
    void OnGameMenuResume() override {}
    void OnGameMenuOptions() override;
    void OnGameMenuExit() override;
    void CloseMap() override;
    void OnStartTutorialYes();
    void OnStartTutorialNo();

    // The scene exit's fade-in: the previous scene is updated (not drawn) until the new one has
    // faded in; the point is kept, nothing uses it.
    void StartSceneTransition(QstScene* previous, bool zoomIn, int x, int y);

    // Handlers the board gives the pool and the scene.
    void OnPoolDrop(QstItem* item, int unused, const std::wstring& action);
    void OnPoolTooltip(const std::wstring& text, const std::wstring& section, const std::wstring& key, float seconds);
    void OnSceneMessage(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                        float seconds);

    PlayerInfo* GetPlayerInfo() const;
    std::wstring GetPoolName() const;
    QstScene* GetScene() const { return m_scene; }
    QstPoolData* GetPool() const { return m_pool; }
    QstPoolWidget* GetPoolWidget() const { return m_poolWidget.get(); }
    TopBoard* GetTopBoard() const { return m_topBoard; }
    ToolTip* GetToolTip() const { return m_toolTip.get(); }
    MessageBubble* GetMessageBubble() const { return m_bubble.get(); }
    // The game state's interface set the board was built from; null when it did not open.
    PsdItemSet* GetPictureSet() const { return m_pictures; }
    // The Init step that failed (1 to 19), 0 when none did.
    int GetFailedStep() const { return m_failedStep; }

    gui::GButton* GetChestButton() const { return m_chest; }
    gui::GButton* GetJournalButton() const { return m_journal; }
    gui::GButton* GetMenuButton() const { return m_menu; }
    gui::GButton* GetMapButton() const { return m_map; }
    HintButton* GetHintButton() const { return m_hint; }
    gui::GButton* GetRestartButton() const { return m_restart; }
    gui::GButton* GetSkipButton() const { return m_skip; }
    layer::Layer* GetMapFrameLayer(int index) const;

    int GetMapFrame() const { return m_mapFrame; }
    int GetMapState() const { return m_mapState; }
    float GetMapTimer() const { return m_mapTimer; }
    float GetSkipCharge() const { return m_skipCharge; }
    float GetMessageOpacity() const { return m_messageOpacity; }
    float GetFadeIn() const { return m_fadeIn; }
    float GetZoomValue() const { return m_zoomValue; }
    bool IsZoomRunning() const { return m_zoomRunning; }
    bool IsZoomIn() const { return m_zoomIn; }
    bool IsSceneEntered() const { return m_sceneEntered; }
    QstScene* GetPreviousScene() const { return m_previous; }
    const math::Point2<float>& GetTransitionPoint() const { return m_transitionPoint; }
    QuestionDialog* GetQuestion() const { return m_question; }
    bool IsQuestionShown() const { return m_questionShown; }
    render::ParticleEmitter* GetHintBurst() const { return m_hintBurst; }
    widget::Frame* GetBook() const { return m_book; }
    widget::Frame* GetTotem() const { return m_totem; }
    widget::Frame* GetMapWindow() const { return m_mapWindow; }
    // The seconds the exit zoom lasts: "TimeZoom"/"SceneExit", read when the board was made; zero,
    // negative or missing counts as 0.1.
    float GetZoomTime() const { return m_zoomTime; }

    // The hidden-object list the board shows, set by its maker before Init (empty: the scene's own).
    std::wstring m_listName;

private:
    // One interface image with its layer rectangle; missing from the set, it is not drawn.
    struct InterfaceImage
    {
        std::unique_ptr<render::Image> image;
        PsdRect rect;
    };

    CVResultEnum BuildInterface();
    CVResultEnum AttachScene();
    // The button's x moves by the interface offset, the board hears it and holds it as a child.
    void PlaceButton(widget::Widget* button, layer::Layer* layer);
    CVResultEnum MakeButton(gui::GButton*& out, const std::wstring& prefix, const wchar_t* normal,
                            const std::wstring& caption, bool place = true);
    void TakeImage(InterfaceImage& out, const std::wstring& name);
    void DrawImage(render::Graphics* graphics, const InterfaceImage& image) const;
    CVResultEnum Fail(int step, const std::wstring& what, CVResultEnum code);

    void StartHintBurst();
    void UpdateMapButton(float dt);
    void UpdateMinigameControls(float dt);
    void UpdateCursor();
    // Takes the frame off the frame manager (deleted, deferred) and forgets it.
    void DropFrame(widget::Frame*& frame, bool deferred);
    float OffsetX() const;
    bool IsListedPending(const widget::Frame* frame) const;

    QstScene* m_scene = nullptr;
    QstPoolData* m_pool = nullptr;
    QstScene* m_previous = nullptr;
    float m_fadeIn = 1.0f;
    float m_zoomValue = 0.0f;
    bool m_zoomRunning = false;
    bool m_zoomIn = false;
    float m_zoomTime = 0.1f;
    math::Point2<float> m_transitionPoint;
    bool m_sceneEntered = false;
    int m_failedStep = 0;

    std::unique_ptr<QstPoolWidget> m_poolWidget;
    std::unique_ptr<ToolTip> m_toolTip;
    std::unique_ptr<MessageBubble> m_bubble;
    PsdItemSet* m_pictures = nullptr;
    InterfaceImage m_back;

    gui::GButton* m_chest = nullptr;
    gui::GButton* m_journal = nullptr;
    gui::GButton* m_menu = nullptr;
    gui::GButton* m_map = nullptr;
    HintButton* m_hint = nullptr;
    gui::GButton* m_restart = nullptr;
    gui::GButton* m_skip = nullptr;

    InterfaceImage m_skipBack;
    InterfaceImage m_skipBar;
    InterfaceImage m_minigameBack;
    InterfaceImage m_paperBack;
    InterfaceImage m_itemFrame;

    layer::Layer* m_mapFrames[kMapFrames] = {};
    int m_mapFrame = -1;
    float m_mapTimer = 0.0f;
    int m_mapState = MAP_IDLE;

    float m_skipCharge = 0.0f;
    float m_messageOpacity = 0.0f;

    widget::Frame* m_book = nullptr;
    widget::Frame* m_mapWindow = nullptr;
    widget::Frame* m_totem = nullptr;

    QuestionDialog* m_question = nullptr;
    bool m_questionShown = false;
    // Handed to the frame manager and not taken off again yet.
    bool m_questionQueued = false;

    TopBoard* m_topBoard = nullptr;
    render::ParticleEmitter* m_hintBurst = nullptr;
};

} // namespace Sexy
