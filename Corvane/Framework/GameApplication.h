#pragma once

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/Display.h"
#include "Corvane/Core/Base/DeferredDelete.h"
#include "Corvane/Core/Base/Messages.h"
#include "Corvane/Core/Gui/ImageLayerSource.h"
#include "Corvane/Core/Input/InputOSX.h"
#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace base
{
class ImageInfo;
}

namespace file
{
class Container;
}

namespace layer
{
class ImageLayer;
}

namespace render
{
class Graphics;
class Image;
class RenderTarget;
}

namespace tinyxml2
{
class XMLDocument;
}

namespace widget
{
class Frame;
class FrameManager;
}

namespace framework
{

class GameWindow;

// Where the window goes and how the logical screen reaches it. The first five fields are the
// window's, the rest from the client size on the renderer's (MakeRenderSettings).
struct ScreenSetup
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned clientWidth = 0;
    unsigned clientHeight = 0;
    bool windowed = true;
    // The picture goes through the off-screen target; the renderer then projects window pixels.
    bool useRenderTarget = true;
    // Logical coordinates to clip space when no target is used.
    math::Matrix4 transform;
    // Pixels per logical unit and the logical offset applied with them (1 and 0 with a target).
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool doesNotFit = false;
    bool targetNeeded = false;
    unsigned targetWidth = 0;
    unsigned targetHeight = 0;
    // Logical coordinates to the target's clip space.
    math::Matrix4 targetTransform;
    float targetScaleX = 1.0f;
    float targetScaleY = 1.0f;
    float targetOffsetX = 0.0f;
    float targetOffsetY = 0.0f;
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

// A rectangle of the logical plane or of the window (x, y, width, height).
struct ScreenRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// What the screen layout decides besides the setup: the part of the logical plane the window
// shows, the bars beside it and how the off-screen picture is drawn.
struct ScreenLayout
{
    ScreenRect picture;
    bool drawSideBars = false;
    // Pillar box (bars left and right) rather than letter box.
    bool barsAtSides = false;
    // In logical units when no target is used, else in window pixels.
    ScreenRect bars[2];
    input::Point targetDrawScale{1.0f, 1.0f};
    // Where the centre of the off-screen picture goes in the window.
    input::Point targetDrawPosition{0.0f, 0.0f};
    // The window content size the layout was made for.
    unsigned clientWidth = 0;
    unsigned clientHeight = 0;
};

// The engine's application: start-up, the per-frame step, input and the screen mode. Owns the
// window, the renderer, the off-screen target, the input queue, the frame manager and the main
// frame; its destructor frees them in the order target, input, frame manager (with the main
// frame), renderer, window.
class GameApplication : public app::Application,
                        public input::InputListener,
                        public input::CoordConverter,
                        public base::DeferredDeleteManager,
                        public gui::ImageLayerSource
{
public:
    GameApplication();
    ~GameApplication() override;

    CVResultEnum PostInitApplication() override;
    virtual CVResultEnum DrawSideBars(render::Graphics& graphics);
    virtual CVResultEnum UpdateFrame(float dt);
    // False while the window is minimised or hidden: the frame step then draws nothing. Scripted
    // runs always draw, whatever the display server does with the window.
    virtual bool IsPictureSeen();
    void OnApplicationActivate() override {}
    void OnApplicationDeactivate() override {}
    virtual void SwitchScreenMode(const SwitchScreenModeRequestMessage& message);

    // Fits the logical screen into a window of mWideWidth x mLogicalHeight centred on the main
    // display's visible area, or, when that does not fit or full screen is asked for, into the
    // whole display: letter or pillar boxes where the aspect lies outside the logical to the wide
    // aspect, an off-screen target where the picture has more pixel rows than logical rows. Fills
    // the setup and this application's input mapping and layout.
    CVResultEnum ComputeScreenLayout(bool windowed, ScreenSetup& setup);
    // The same layout for the setup's client size as it stands.
    CVResultEnum LayoutForClient(ScreenSetup& setup);
    // When the window's content is not the size the layout was made for (the window system's
    // answer to a mode switch, or a resize), lays the screen out again for the size it has.
    void FollowWindowSize();
    void OnWindowResized(const WindowResizedMessage& message);

    input::Point ConvertToScene(const input::Point& windowPoint) override;
    // Orientation 1 and 3 turn a point a quarter either way within the window's client size.
    input::Point ApplyOrientation(const input::Point& point, int orientation) override;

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
    // Draws the logical screen's content (the frames) after it was cleared, into the window or the
    // off-screen target.
    virtual CVResultEnum DrawGame(render::Graphics& graphics);

    // A new image layer (the caller's) owning the named picture, looked up in the container when
    // one is given, at the picture's own position when asked; the picture's record goes to info.
    // On failure the loader's code, and layer is left as it was.
    // The game controls' picture layers come from here while the application lives.
    CVResultEnum LoadImageLayer(const std::wstring& name, file::Container* container, layer::ImageLayer** layer,
                                bool placeAtImageOrigin, base::ImageInfo* info) override;
    void ShowSystemCursor(bool show);
    // Whether a window for the wide logical screen is larger than the display's visible area.
    bool IsWindowLargerThanScreen();
    // Shows the frame (handed over: the application deletes it when the next one comes or at
    // exit) over the scene rectangle, after its Init; the old main frame is removed and deleted.
    CVResultEnum SetMainFrame(widget::Frame* frame);
    // A new image (the caller's), or null.
    render::Image* CreateImage(const std::wstring& name, file::Container* container);
    bool ImageExists(const std::wstring& name, file::Container* container);
    // The named font, bound to the renderer and loaded, with value as its pen offset; 1 when the
    // name gives no font.
    CVResultEnum LoadFont(const std::wstring& name, float value, resource::ResPtr<render::BMFont>& out);

    GameWindow* GetWindow() const { return mWindow; }
    render::Render* GetRender() const { return m_render.get(); }
    // Frees what draws (target, frames, renderer) while the window's GL view still exists; a game
    // frees its own pictures first.
    virtual void ReleaseRender();
    input::InputOSX* GetInput() const { return m_input.get(); }
    widget::FrameManager* GetFrameManager() const { return m_frameManager.get(); }
    widget::Frame* GetMainFrame() const { return m_mainFrame; }
    render::RenderTarget* GetRenderTarget() const { return m_renderTarget; }
    // Whether a picture scaled into the window is first drawn at the logical size into an
    // off-screen target (for a game that needs its pixels) instead of straight into the window
    // with the scale in the projection. Read by the next screen layout.
    void SetPictureThroughTarget(bool through) { m_pictureThroughTarget = through; }
    bool IsPictureThroughTarget() const { return m_pictureThroughTarget; }
    const ScreenLayout& GetScreenLayout() const { return m_layout; }
    const input::Point& GetInputScale() const { return m_inputScale; }
    const input::Point& GetInputOffset() const { return m_inputOffset; }
    const ScreenRect& GetSceneRect() const { return mSceneRect; }
    const tinyxml2::XMLDocument* GetConfiguration() const { return m_configuration.get(); }
    const std::wstring& GetWindowTitle() const { return m_windowTitle; }
    unsigned GetLogicalWidth() const { return mLogicalWidth; }
    unsigned GetLogicalHeight() const { return mLogicalHeight; }
    unsigned GetWideWidth() const { return mWideWidth; }
    bool IsInputTraced() const { return m_traceInput; }
    // Frames dropped because the given step of their drawing failed.
    uint32_t GetDroppedFrames(EFrameStep step) const { return m_droppedFrames[step]; }
    // Logs how many frames each failing step dropped beyond the first (which was logged when it
    // happened), then starts counting again; the destructor does it too.
    void ReportDroppedFrames();

protected:
    // The system's displays in query order.
    virtual std::vector<app::DisplayInfo> QueryDisplays();
    // The outer size of a window around that client size.
    virtual void GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight);
    // The renderer's part of the setup.
    static render::tagRenderSettings MakeRenderSettings(const ScreenSetup& setup);
    // One "Screen layout: content WxH picture X,Y,W,H" line: where the logical screen lies in the
    // window's content, in pixels.
    void LogScreenLayout(const ScreenSetup& setup);
    // Makes the off-screen target the setup asks for.
    CVResultEnum CreateRenderTarget(const ScreenSetup& setup);
    // Records and replays one frame. When a step fails the scene is closed and the frame dropped:
    // the first failure of each step is logged, later ones are counted, and the next frame draws
    // as usual, so the result is 0 either way.
    CVResultEnum DrawFrame();
    // The content through the target when there is one, then the bars.
    CVResultEnum DrawScreen(render::Graphics& graphics);

    GameWindow* mWindow = nullptr;
    std::unique_ptr<render::Render> m_render;
    std::unique_ptr<widget::FrameManager> m_frameManager;
    std::unique_ptr<input::InputOSX> m_input;
    std::wstring m_userDataFolder1;
    std::wstring m_userDataFolder2;
    std::wstring m_windowTitle;
    unsigned mLogicalWidth = 0;
    unsigned mLogicalHeight = 0;
    // Not set here: the game gives it.
    unsigned mWideWidth = 0;
    bool mWindowedRequest = true;
    input::Point m_inputScale{1.0f, 1.0f};
    input::Point m_inputOffset{0.0f, 0.0f};
    std::unique_ptr<tinyxml2::XMLDocument> m_configuration;
    render::RenderTarget* m_renderTarget = nullptr;
    ScreenLayout m_layout;
    // The wide logical screen centred on the logical one.
    ScreenRect mSceneRect;
    widget::Frame* m_mainFrame = nullptr;

private:
    // The first display marked main, else the first; with none, a virtual display of the wide
    // logical size (frame = visible frame).
    app::DisplayInfo PickDisplay();
    void DeleteRenderTarget();
    void DeleteFrames();

    std::array<uint32_t, FRAME_STEP_COUNT> m_droppedFrames{};
    // CORVANE_TRACE_INPUT set: every dispatched event is also written to the main log.
    bool m_traceInput = false;
    bool m_pictureThroughTarget = false;
    bool m_noDisplayLogged = false;
};

// The application, for engine and game code.
extern GameApplication* gGameApplication;

} // namespace framework
