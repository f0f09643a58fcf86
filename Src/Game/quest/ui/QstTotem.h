#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/quest/ui/ComixDialog.h"

#include <array>
#include <memory>
#include <string>

class GameServices;

class PsdItemSet;
struct PsdItemImage;

namespace gui
{
class GButton;
}

namespace render
{
class Image;
class ParticleEmitter;
}

namespace Sexy
{

class QstItem;

// The in-game board; the board is never deleted through this interface.
class QstTotemListener
{
public:
    virtual void OnTotemClosed() = 0;
    virtual void OnTotemMouseMove(const math::Point3& point) = 0;
};

// The progress totem: ten tablets, lit for the artefacts set into it. Pressing on it while an
// artefact is dragged out of the inventory sets that artefact in and plays the ceremony: the totem
// opens, the artefact rises, its comic page opens, and a click on the bobbing artefact closes the
// totem and gives back the item the artefact stands for.
class QstTotem : public widget::Frame,
                 public widget::ButtonListener,
                 public widget::WidgetListener,
                 public widget::WidgetHitTestListener,
                 public ComixDialogListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/progress_final";
    static constexpr int kArtefacts = 10;
    static constexpr int kOpenFrames = 7;
    static constexpr int kCloseFrames = 6;
    // The journal record each artefact adds.
    static const char* const kRecordIds[kArtefacts];

    enum Mode
    {
        MODE_CLOSED = 0,
        MODE_OPEN = 1,
        MODE_CLOSING = 2,
    };

    // The services (not owned) give the totem record, the cursor and the screen; null takes those
    // the game handed the game state.
    explicit QstTotem(QstTotemListener* listener, GameServices* services = nullptr);
    ~QstTotem() override;

    // 0, or the close button's failing code; the window then fades out by itself.
    int Build();

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& point) override;
    void OnComixDialogClosed() override;

    // What the ceremony is doing, for the board and the tests.
    int GetMode() const { return m_mode; }
    bool IsOpening() const { return m_opening; }
    bool IsClosing() const { return m_closing; }
    int GetOpenFrame() const { return m_openFrame; }
    int GetCloseFrame() const { return m_closeFrame; }
    bool IsRising() const { return m_rising; }
    float GetRiseOffset() const { return m_riseOffset; }
    int GetComicState() const { return m_comicState; }
    bool IsTaking() const { return m_taking; }
    int GetTakeStage() const { return m_takeStage; }
    float GetTakeProgress() const { return m_takeProgress; }
    float GetTakeDelay() const { return m_takeDelay; }
    int GetShownArtefact() const { return m_shownArtefact; }
    int GetInsertedArtefact() const { return m_insertedArtefact; }
    QstItem* GetPendingItem() const { return m_pendingItem; }
    ComixDialog* GetComicDialog() const { return m_comic; }
    float GetOpacity() const { return m_opacity; }
    float GetOpacityTarget() const { return m_opacityTarget; }
    gui::GButton* GetCloseButton() const { return m_close; }
    // The small artefact picture of that number; null for another number or before Build.
    const PsdItemImage* GetSmallPicture(int artefact) const;
    render::ParticleEmitter* GetEmitter(int index) const { return m_emitters[size_t(index)].get(); }

    // The bob's phase, one for the whole run.
    static float& BobPhase();

private:
    void Insert(QstItem* dragged);
    void ReturnPendingItem();
    void OpenComic();
    void StartEmitter(render::ParticleEmitter* emitter);

    QstTotemListener* m_listener;
    GameServices* m_services;
    // The game state's shared set (not owned).
    PsdItemSet* m_set = nullptr;
    render::Image* m_back = nullptr;
    int m_backRect[4] = {0, 0, 0, 0};
    gui::GButton* m_close = nullptr;
    float m_opacity = 0.0f;
    float m_opacityTarget = 1.0f;
    std::unique_ptr<PsdItemImage> m_artefact;
    std::array<std::unique_ptr<PsdItemImage>, kArtefacts> m_small;
    std::unique_ptr<PsdItemImage> m_itemsPatch;
    std::array<std::unique_ptr<PsdItemImage>, kArtefacts> m_tablets;
    std::array<std::unique_ptr<PsdItemImage>, kOpenFrames> m_openFrames;
    std::unique_ptr<PsdItemImage> m_glow;
    std::array<std::unique_ptr<PsdItemImage>, kCloseFrames> m_closeFrames;
    std::array<std::unique_ptr<PsdItemImage>, kArtefacts> m_big;
    bool m_started = false;
    bool m_opening = false;
    int m_openFrame = 0;
    float m_frameTimer = 0.0f;
    float m_openFrameTime = 0.3f;
    float m_burstTimer = 0.0f;
    bool m_burstStarted = false;
    bool m_closing = false;
    float m_closeFrameTime = 0.3f;
    int m_closeFrame = 0;
    // First burst, second burst, left eye, right eye; owned.
    std::array<std::unique_ptr<render::ParticleEmitter>, 4> m_emitters;
    int m_mode = MODE_CLOSED;
    bool m_rising = false;
    float m_riseOffset = 0.0f;
    int m_comicState = 0;
    int m_shownArtefact = 0;
    bool m_taking = false;
    int m_takeStage = 0;
    float m_takeOffsetX = 0.0f;
    float m_takeOffsetY = 0.0f;
    float m_takeProgress = 0.0f;
    float m_takeDelay = 0.0f;
    int m_takeArtefact = 0;
    QstItem* m_pendingItem = nullptr;
    int m_insertedArtefact = 0;
    ComixDialog* m_comic = nullptr;
    bool m_built = false;
    bool m_closedTold = false;
};

} // namespace Sexy
