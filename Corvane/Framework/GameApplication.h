#pragma once

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/DeferredDelete.h"
#include "Corvane/Core/Base/Messages.h"
#include "Corvane/Core/Input/InputOSX.h"
#include "Corvane/Core/Render/Render.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace render
{
class Graphics;
}

namespace framework
{

class GameWindow;

// Where the window goes: the first five fields are the window's.
struct ScreenSetup
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned clientWidth = 0;
    unsigned clientHeight = 0;
    bool windowed = true;
    bool doesNotFit = false;
};

// The parts of the frame step's drawing, for the count of frames dropped after each one failed.
enum EFrameStep : int
{
    FRAME_STEP_BEGIN_SCENE,
    FRAME_STEP_CLEAR,
    FRAME_STEP_DRAW_GAME,
    FRAME_STEP_END_SCENE,
    FRAME_STEP_PRESENT,
    FRAME_STEP_REPLAY,
    FRAME_STEP_COUNT
};

// The engine's application: start-up, the per-frame step, input and the screen mode.
class GameApplication : public app::Application,
                        public input::InputListener,
                        public input::CoordConverter,
                        public base::DeferredDeleteManager
{
public:
    GameApplication();
    ~GameApplication() override;

    CVResultEnum PostInitApplication() override;
    virtual CVResultEnum UpdateFrame(float dt);
    void OnApplicationActivate() override {}
    void OnApplicationDeactivate() override {}
    virtual void SwitchScreenMode(const SwitchScreenModeRequestMessage& message);

    // Picks the main display and places the window: centred on its visible area when a window
    // of the client size fits there, else full screen on the whole display.
    CVResultEnum ComputeScreenLayout(bool windowed, ScreenSetup& setup);

    input::Point ConvertToScene(const input::Point& windowPoint) override;

    CVResultEnum OnMouseDown(const input::Point& point, input::MouseButton button) override;
    CVResultEnum OnMouseUp(const input::Point& point, input::MouseButton button) override;
    CVResultEnum OnMouseMove(const input::Point& point) override;
    CVResultEnum OnMouseDrag(const input::Point& point) override;
    CVResultEnum OnMouseDoubleClick(const input::Point& point, input::MouseButton button) override;
    CVResultEnum OnMouseWheel(const input::Point& point, int16_t units) override;
    CVResultEnum OnMouseLeave() override { return CV_OK; }
    CVResultEnum OnKeyDown(input::KeyboardButton key) override;
    CVResultEnum OnKeyUp(input::KeyboardButton key) override;
    CVResultEnum OnKeyChar(uint16_t unit) override;
    CVResultEnum OnTouchesBegan(const input::TouchList& touches) override;
    CVResultEnum OnTouchesMoved(const input::TouchList& touches) override;
    CVResultEnum OnTouchesEnded(const input::TouchList& touches) override;
    CVResultEnum OnTouchesCancelled(const input::TouchList& touches) override;

    virtual CVResultEnum InitGame() = 0;
    virtual CVResultEnum UpdateGame(float dt) = 0;
    virtual CVResultEnum ApplySettings() { return CV_OK; }
    // Draws the frame's content after the screen was cleared.
    virtual CVResultEnum DrawGame(render::Graphics& /*graphics*/) { return CV_OK; }

    GameWindow* GetWindow() const { return mWindow; }
    render::Render* GetRender() const { return m_render.get(); }
    // Frees the renderer and its device resources while the window's GL view still exists.
    void ReleaseRender() { m_render.reset(); }
    input::InputOSX* GetInput() const { return m_input.get(); }
    const std::wstring& GetWindowTitle() const { return m_windowTitle; }
    bool IsInputTraced() const { return m_traceInput; }
    // Frames dropped because the given step of their drawing failed.
    uint32_t GetDroppedFrames(EFrameStep step) const { return m_droppedFrames[step]; }
    // Logs how many frames each failing step dropped beyond the first (which was logged when it
    // happened), then starts counting again; the destructor does it too.
    void ReportDroppedFrames();

protected:
    // The renderer's settings for a window placement: the logical screen stretched over the client.
    render::tagRenderSettings MakeRenderSettings(const ScreenSetup& setup);
    // One "Screen layout: content WxH picture X,Y,W,H" line: where the logical screen lies in the
    // window's content, in pixels.
    void LogScreenLayout(const ScreenSetup& setup);
    // Records and replays one frame. When a step fails the scene is closed and the frame dropped:
    // the first failure of each step is logged, later ones are counted, and the next frame draws
    // as usual, so the result is 0 either way.
    CVResultEnum DrawFrame();

    GameWindow* mWindow = nullptr;
    std::unique_ptr<render::Render> m_render;
    std::unique_ptr<input::InputOSX> m_input;
    std::wstring m_userDataFolder1;
    std::wstring m_userDataFolder2;
    std::wstring m_windowTitle;
    unsigned mLogicalWidth = 0;
    unsigned mLogicalHeight = 0;
    bool mWindowedRequest = true;
    input::Point m_inputScale{1.0f, 1.0f};
    input::Point m_inputOffset{0.0f, 0.0f};

private:
    std::array<uint32_t, FRAME_STEP_COUNT> m_droppedFrames{};
    // CORVANE_TRACE_INPUT set: every dispatched event is also written to the main log.
    bool m_traceInput = false;
};

// The application, for engine and game code.
extern GameApplication* gGameApplication;

} // namespace framework
