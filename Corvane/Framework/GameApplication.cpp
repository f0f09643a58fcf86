// The game application base: start-up, the frame step, the screen layout, images and input.
//
// Index of this file
//   [SECTION] Construction and teardown
//   [SECTION] Start-up
//   [SECTION] The frame step             update, draw, replay
//   [SECTION] Screen layout              the window, the displays and the logical screen
//   [SECTION] Screen-mode switch       and following the size the window really has
//   [SECTION] Images, fonts, frames
//   [SECTION] Input                      window events to the frames, in logical coordinates

#include "Corvane/Framework/GameApplication.h"

#include "Corvane/Core/Base/Fraction.h"
#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/File/UserData.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/ResourceTexture.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Widget/DialogEffects.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Framework/GameWindow.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/TestScript.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace framework
{

// [SECTION] Construction and teardown

GameApplication* gGameApplication = nullptr;

// Publishes the object through the global pointer and as the image layer source; the destructor
// takes each of these back only while it still points here, so a successor that has taken over is
// left alone.
GameApplication::GameApplication() : app::Application(true), m_configuration(std::make_unique<tinyxml2::XMLDocument>())
{
    gGameApplication = this;
    gui::SetImageLayerSource(this);
    // Textures, fonts and shaders outlive the application, which releases them at exit.
    base::SingletoneBase::AddDependency(this, resource::ResourceManager::Instance());
    base::Messenger::RegisterHandler(this, &GameApplication::SwitchScreenMode);
    base::Messenger::RegisterHandler(this, &GameApplication::OnWindowResized);
    // Only the presence of the variable counts: set to an empty value it still turns tracing on.
    m_traceInput = std::getenv("CORVANE_TRACE_INPUT") != nullptr;
}

// The order matters: the off-screen picture and the frames use the renderer, so both go before it.
// The pending drop counts are written out first.
GameApplication::~GameApplication()
{
    ReportDroppedFrames();
    Flush();
    DeleteRenderTarget();
    m_input.reset();
    DeleteFrames();
    m_render.reset();
    delete mWindow;
    mWindow = nullptr;
    if (gui::GetImageLayerSource() == this)
        gui::SetImageLayerSource(nullptr);
    if (gGameApplication == this)
        gGameApplication = nullptr;
}

// Nulling the pointer makes a repeated call harmless and sends DrawScreen down its direct path
// until a new target is made.
void GameApplication::DeleteRenderTarget()
{
    delete m_renderTarget;
    m_renderTarget = nullptr;
}

void GameApplication::DeleteFrames()
{
    // The main frame was handed over; its pictures go before the renderer that holds their textures.
    if (m_frameManager && m_mainFrame)
        m_frameManager->RemoveFrame(m_mainFrame, false, false);
    // The application deletes the frame itself, after it has left the manager, so that the manager
    // does not go on holding a deleted frame. Both members end up empty, so a second call does
    // nothing.
    delete m_mainFrame;
    m_mainFrame = nullptr;
    m_frameManager.reset();
}

// Follows the destructor's order but keeps the window and the input. Afterwards UpdateFrame
// returns at its first test and input events are swallowed, because both the renderer and the
// frame manager are gone.
void GameApplication::ReleaseRender()
{
    DeleteRenderTarget();
    DeleteFrames();
    m_render.reset();
}

// [SECTION] Start-up

CVResultEnum GameApplication::PostInitApplication()
{
    // The data path becomes the current directory; the result is not examined.
    file::FileManager::Instance()->ChangeDirectory(GetDataPath());
    file::SetApplicationImageScale(GetImageScale());
    file::RegisterImageContainers();
    file::UserDataFileContainer::Instance()->SetRoot(m_userDataFolder1 + L"/" + m_userDataFolder2 + L"/");

    app::Application::PostInitApplication();
    if (const CVResultEnum result = ApplySettings())
        return result;

    // The wide screen centred on the logical one, in logical coordinates. With a logical width of
    // 960 and a wide width of 1280, x is (960 - 1280) / 2 = -160 and the rectangle runs from -160
    // to 1120.
    mSceneRect = {(float(mLogicalWidth) - float(mWideWidth)) * 0.5f, 0.0f, float(mWideWidth), float(mLogicalHeight)};
    m_input.reset(input::CreateInputOSX(this, this));
    mWindow = new GameWindow(m_input.get());

    ScreenSetup setup;
    m_render = std::make_unique<render::RenderOSX>();
    // A requested window that does not fit the display is no error here: the setup comes back as
    // full screen and start-up goes on with that.
    if (const CVResultEnum result = ComputeScreenLayout(mWindowedRequest, setup))
        return result;
    if (const CVResultEnum result =
            mWindow->Create(setup.x, setup.y, setup.width, setup.height, !setup.windowed, m_windowTitle))
        return result;
    // Without a system window there is nothing to draw into or take input from.
    if (!mWindow->GetMacWindow())
    {
        CV_LOG_ERROR(L"The game window could not be created");
        return CV_FAIL;
    }
    // The renderer's OpenGL view becomes the window's content.
    if (const CVResultEnum result = m_render->Init(mWindow, MakeRenderSettings(setup)))
    {
        CV_LOG_ERROR(L"The renderer could not be initialised (code %d)", int(result));
        return result;
    }
    // Needs the initialised renderer, and must come before LogScreenLayout, which looks at whether
    // a target exists to choose its scale.
    if (const CVResultEnum result = CreateRenderTarget(setup))
        return result;
    LogScreenLayout(setup);

    AddTask(mWindow);
    // Not a child task: the frame step updates it itself, after the game.
    m_frameManager = std::make_unique<widget::FrameManager>();

    // A missing or malformed configuration only means no dialog effects.
    const std::string configuration = file::ReadTextFile(L"data/game.xml");
    // tinyxml2 takes the whitespace mode only in the constructor, so the document made with the
    // application is replaced instead of being reused.
    m_configuration = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::COLLAPSE_WHITESPACE);
    // A failed parse can leave part of a tree behind; clearing it makes the lookup of the Game
    // element below find nothing.
    if (configuration.empty() || m_configuration->Parse(configuration.c_str(), configuration.size()) != tinyxml2::XML_SUCCESS)
        m_configuration->Clear();
    widget::DialogEffectsManager* dialogEffects = widget::DialogEffectsManager::Instance();
    dialogEffects->SetRender(m_render.get());
    // One bad entry costs only the entries after it (the reader logs which): the game still starts.
    if (const tinyxml2::XMLElement* game = m_configuration->FirstChildElement("Game"))
        if (const tinyxml2::XMLElement* effects = game->FirstChildElement("DialogEffects"))
            if (const CVResultEnum result = dialogEffects->LoadFromXml(effects))
                CV_LOG_ERROR(L"data/game.xml: the dialog effects are read only up to the bad entry (code %d)",
                             int(result));

    // Runs last, when the window, the renderer, the frame manager and the dialog effects are in
    // place; its result becomes the result of start-up.
    return InitGame();
}

// Expects a setup filled by LayoutForClient and no current target: the member is overwritten, so
// callers run DeleteRenderTarget first. It is assigned only after success, and a layout that needs
// no target counts as success.
CVResultEnum GameApplication::CreateRenderTarget(const ScreenSetup& setup)
{
    if (!setup.targetNeeded)
        return CV_OK;
    render::RenderTarget* target = nullptr;
    if (const CVResultEnum result =
            m_render->CreateRenderTarget(int32_t(setup.targetWidth), int32_t(setup.targetHeight), &target, false))
    {
        CV_LOG_ERROR(L"The off-screen picture of %ux%u could not be made (code %d)", setup.targetWidth,
                     setup.targetHeight, int(result));
        return result;
    }
    m_renderTarget = target;
    m_renderTarget->SetProjection(setup.targetTransform);
    m_renderTarget->SetScale(setup.targetScaleX, setup.targetScaleY);
    // The offsets are the negated origin of the picture: with a picture starting at logical x -160
    // the offset is 160, which puts that edge at column 0 of the target.
    m_renderTarget->SetOffset(setup.targetOffsetX, setup.targetOffsetY);
    return CV_OK;
}

// [SECTION] The frame step

CVResultEnum GameApplication::UpdateFrame(float dt)
{
    // While the renderer is not ready nothing happens at all: the queued input waits.
    if (!m_render || !m_render->IsReady())
        return CV_OK;
    // Input goes first, so the game and the frames already react to it in this same step.
    if (m_input)
        m_input->DispatchEvents();
    // An error from the game or from the frames ends the step at once, with neither the flush nor
    // a picture.
    if (const CVResultEnum result = UpdateGame(dt))
        return result;
    if (m_frameManager)
        if (const CVResultEnum result = m_frameManager->Update(dt))
            return result;
    // Comes before the visibility test, so it also runs while the window is hidden.
    Flush();
    // A hidden window stops only the drawing; the input, the game and the frames have already
    // advanced.
    if (!IsPictureSeen())
        return CV_OK;
    return DrawFrame();
}

// A scripted run draws even into a hidden window, and a missing window also counts as seen, so
// only an existing window that is not visible suppresses the picture.
bool GameApplication::IsPictureSeen()
{
    if (appkit::IsScriptedRun())
        return true;
    const NSWindow* window = mWindow ? mWindow->GetMacWindow() : nullptr;
    return !window || window->isVisible();
}

namespace
{

const wchar_t* const kFrameStepNames[] = {L"BeginScene", L"Clear",   L"DrawGame",
                                          L"EndScene",   L"Present", L"ExecuteCommandBuffer"};
// Checks the number of names, not their order: the table is indexed by EFrameStep, so a new step
// needs its name at the matching place.
static_assert(std::size(kFrameStepNames) == FRAME_STEP_COUNT);

} // namespace

// The step is set before each call, so after a failure it names the call that failed, and the
// remaining stages are skipped. The caller gets CV_OK even for a dropped frame, so a drawing error
// does not end the frame step with a failure.
CVResultEnum GameApplication::DrawFrame()
{
    // Everything is recorded first and reaches the device in the one replay at the end.
    EFrameStep step = FRAME_STEP_BEGIN_SCENE;
    CVResultEnum result = m_render->BeginScene();
    if (result == CV_OK)
    {
        // The Graphics object lives only inside this block, so it is destroyed before EndScene is
        // called.
        render::Graphics graphics(m_render.get());
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        step = FRAME_STEP_CLEAR;
        result = graphics.Clear(render::CLEAR_COLOR, black, 1.0f, 0);
        if (result == CV_OK)
        {
            step = FRAME_STEP_DRAW_GAME;
            result = DrawScreen(graphics);
        }
    }
    if (result == CV_OK)
    {
        step = FRAME_STEP_END_SCENE;
        result = m_render->EndScene();
    }
    if (result == CV_OK)
    {
        step = FRAME_STEP_PRESENT;
        result = m_render->Present();
    }
    if (result == CV_OK)
    {
        step = FRAME_STEP_REPLAY;
        result = m_render->ExecuteCommandBuffer();
    }
    if (result == CV_OK)
        return CV_OK;
    // A scene left open would fail every later BeginScene: the frame is dropped whole instead, and
    // the next one starts clean.
    m_render->DiscardFrame();
    // The old value is tested, so only the first drop of a kind is logged here. After five failed
    // presents there is one line in the log and the counter stands at 5.
    if (m_droppedFrames[step]++ == 0)
        CV_LOG_ERROR(L"A frame was dropped: %s failed (code %d). Further drops of this kind are counted.",
                     kFrameStepNames[step], int(result));
    return CV_OK;
}

// The first drop of each kind was logged when it happened, so a counter of 5 is reported as 4 more
// and a counter of 1 not at all.
void GameApplication::ReportDroppedFrames()
{
    for (int step = 0; step < FRAME_STEP_COUNT; ++step)
        if (m_droppedFrames[step] > 1)
            CV_LOG_ERROR(L"%u more frames were dropped after %s failed.",
                         unsigned(m_droppedFrames[step] - 1), kFrameStepNames[step]);
    // With the counters at zero a second report says nothing, and the next drop of each kind is
    // logged in full again.
    m_droppedFrames.fill(0);
}

CVResultEnum GameApplication::DrawScreen(render::Graphics& graphics)
{
    // With a target the game is drawn at the logical size into the off-screen picture, which is
    // then drawn to the window; without one the game draws straight to the window through the
    // renderer's own transform.
    if (m_renderTarget)
    {
        {
            // The inner block ends this Graphics object before the target is used as an image.
            render::Graphics target(m_renderTarget);
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (const CVResultEnum result = target.Clear(render::CLEAR_COLOR, black, 1.0f, 0))
                return result;
            if (const CVResultEnum result = DrawGame(target))
                return result;
        }
        // The finished picture is scaled up once.
        auto draw = graphics.DrawImage(m_renderTarget)
                        .Scale2D(math::Point2<float>(m_layout.targetDrawScale.x, m_layout.targetDrawScale.y))
                        .Translate(m_layout.targetDrawPosition.x, m_layout.targetDrawPosition.y);
        draw->alignX = 2;
        draw->alignY = 2;
    }
    else if (const CVResultEnum result = DrawGame(graphics))
        return result;
    // The bars come last, so they cover whatever the game drew beyond the edges of the picture.
    return m_layout.drawSideBars ? DrawSideBars(graphics) : CV_OK;
}

CVResultEnum GameApplication::DrawGame(render::Graphics& graphics)
{
    // Without a frame manager nothing is drawn and the cleared black background stays.
    return m_frameManager ? m_frameManager->Draw(&graphics) : CV_OK;
}

CVResultEnum GameApplication::DrawSideBars(render::Graphics& graphics)
{
    graphics.SetColor(0.0f, 0.0f, 0.0f, 1.0f);
    // The rectangles are already in the units this Graphics object draws in: window pixels when a
    // target is used, logical units otherwise. LayoutForClient makes that choice.
    for (const ScreenRect& bar : m_layout.bars)
        graphics.FillRect(bar.x, bar.y, bar.width, bar.height);
    return CV_OK;
}

// [SECTION] Screen layout

render::tagRenderSettings GameApplication::MakeRenderSettings(const ScreenSetup& setup)
{
    render::tagRenderSettings settings;
    settings.width = setup.clientWidth;
    settings.height = setup.clientHeight;
    settings.windowed = setup.windowed;
    // Through a target the window shows the picture in pixels: the renderer projects its client.
    settings.ownProjection = setup.useRenderTarget;
    // LayoutForClient fills the transform, scales and offsets only when drawing directly. With a
    // target they keep the values the setup came with, and ownProjection is set.
    settings.projection = setup.transform;
    settings.logicalXScale = setup.scaleX;
    settings.logicalYScale = setup.scaleY;
    settings.logicalXOffset = setup.offsetX;
    settings.logicalYOffset = setup.offsetY;
    return settings;
}

void GameApplication::LogScreenLayout(const ScreenSetup& setup)
{
    // Scripted runs map logical points to window pixels with this line: the logical screen's
    // rectangle in the client, whichever way the picture reaches it.
    const ScreenRect& picture = m_layout.picture;
    // The two paths keep their scale in different places: the target's is in the layout, the
    // direct one in the setup. Call this only after CreateRenderTarget, or the wrong one is taken.
    const float pw = picture.width * (m_renderTarget ? m_layout.targetDrawScale.x : setup.scaleX);
    const float ph = picture.height * (m_renderTarget ? m_layout.targetDrawScale.y : setup.scaleY);
    // An empty picture falls back to a scale of 1, which avoids a division by zero.
    const float sx = picture.width > 0 ? pw / picture.width : 1.0f;
    const float sy = picture.height > 0 ? ph / picture.height : 1.0f;
    // The client position of logical x 0, not of the picture's edge. For a 2000 pixel wide client
    // and a 1600 pixel picture starting at logical -160 with scale 1.25: 200 + 200 = 400.
    const float left = (float(setup.clientWidth) - pw) * 0.5f - picture.x * sx;
    const float top = (float(setup.clientHeight) - ph) * 0.5f - picture.y * sy;
    CV_LOG(L"Screen layout: content %ux%u picture %d,%d,%d,%d", setup.clientWidth, setup.clientHeight,
           int(std::lround(left)), int(std::lround(top)), int(std::lround(float(mLogicalWidth) * sx)),
           int(std::lround(float(mLogicalHeight) * sy)));
}

// Returns copies. Displays without information are skipped, so the list can be shorter than the
// display count.
std::vector<app::DisplayInfo> GameApplication::QueryDisplays()
{
    std::vector<app::DisplayInfo> displays;
    const int count = app::GetDisplayCount();
    for (int i = 0; i < count; ++i)
        if (const app::DisplayInfo* info = app::GetDisplayInfo(i))
            displays.push_back(*info);
    return displays;
}

// Prefers the main display, then the first one listed, then a made-up one, so callers get a
// display in every case and need no check.
app::DisplayInfo GameApplication::PickDisplay()
{
    const std::vector<app::DisplayInfo> displays = QueryDisplays();
    for (const app::DisplayInfo& display : displays)
        if (display.isMainScreen)
            return display;
    if (!displays.empty())
        return displays.front();
    // Without a display the picture still needs a size: the wide logical screen.
    if (!m_noDisplayLogged)
        CV_LOG(L"No display found: the screen layout uses a virtual display of %ux%u", mWideWidth, mLogicalHeight);
    // The display is picked again at each mode switch and size query; the flag keeps the message
    // to a single line.
    m_noDisplayLogged = true;
    app::DisplayInfo virtualDisplay;
    // The visible area is exactly the wide screen, so a window whose frame is any larger than its
    // content does not fit here and ends up full screen.
    virtualDisplay.width = virtualDisplay.visibleWidth = int(mWideWidth);
    virtualDisplay.height = virtualDisplay.visibleHeight = int(mLogicalHeight);
    virtualDisplay.isMainScreen = true;
    return virtualDisplay;
}

void GameApplication::GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight)
{
    // Without a window the frame is taken to be as large as the content.
    frameWidth = width;
    frameHeight = height;
    if (mWindow)
        mWindow->GetFrameSizeForContentSize(width, height, frameWidth, frameHeight);
}

namespace
{

// The renderer's projection, or the same one computed here while there is no renderer yet.
CVResultEnum OrthoProjection(render::Render* render, float width, float height, bool yUp, math::Matrix4& out)
{
    if (render)
        return render->MakeOrthoProjection(width, height, yUp, out);
    render::MakeOrthoProjection(width, height, yUp, out);
    return CV_OK;
}

} // namespace

// Chooses the window or the full screen and its place on the display, then lets LayoutForClient
// work out the picture. That call also replaces the current layout and the input mapping, so this
// is not a mere query.
CVResultEnum GameApplication::ComputeScreenLayout(bool windowed, ScreenSetup& setup)
{
    const app::DisplayInfo display = PickDisplay();

    bool placed = false;
    if (windowed)
    {
        setup.clientWidth = mWideWidth;
        setup.clientHeight = mLogicalHeight;
        int frameWidth = 0;
        int frameHeight = 0;
        GetFrameSizeForContentSize(int(mWideWidth), int(mLogicalHeight), frameWidth, frameHeight);
        setup.width = frameWidth;
        setup.height = frameHeight;
        // The whole frame with its borders has to fit the visible part of the display. A 1280x748
        // frame in a visible area of 1440x875 goes to x 80 and y 63, counted from that area's
        // origin.
        if (frameHeight <= display.visibleHeight && frameWidth <= display.visibleWidth)
        {
            setup.x = (display.visibleWidth - frameWidth) / 2 + display.visibleX;
            setup.y = (display.visibleHeight - frameHeight) / 2 + display.visibleY;
            setup.windowed = true;
            placed = true;
        }
        else
            setup.doesNotFit = true;
    }
    // Reached when full screen was asked for and when the window does not fit. It uses the whole
    // display, not just its visible part.
    if (!placed)
    {
        setup.clientWidth = unsigned(display.width);
        setup.clientHeight = unsigned(display.height);
        setup.x = display.x;
        setup.y = display.y;
        setup.width = display.width;
        setup.height = display.height;
        setup.windowed = false;
    }
    return LayoutForClient(setup);
}

// Works from the client size alone: finds the largest picture with an allowed aspect ratio, the
// bars around it, the drawing transform and the mapping of input points. The members are written
// only at the end, so when a projection fails the old layout and input mapping stay in force
// together.
CVResultEnum GameApplication::LayoutForClient(ScreenSetup& setup)
{
    // The allowed shapes run from the logical ratio to the wide one, for example 4:3 for 960x720
    // and 16:9 for 1280x720. A client between the two is filled completely, without bars.
    const auto [ax, ay] = base::ReduceFraction(mLogicalWidth, mLogicalHeight);
    const auto [wx, wy] = base::ReduceFraction(mWideWidth, mLogicalHeight);
    const unsigned cw = setup.clientWidth;
    const unsigned ch = setup.clientHeight;
    const auto [sx, sy] = base::ReduceFraction(cw, ch);
    ScreenLayout layout;
    unsigned pw = cw;
    unsigned ph = ch;
    unsigned px = sx;
    unsigned py = sy;
    // Compares the ratios in whole numbers. For a 4:3 logical screen and a square client, 3 * 1 /
    // 1 = 3 is below 4, so the client is too narrow. The tests of sy and ay come first to prevent
    // a division by zero.
    if (sy && ay && ((ay * sx) / sy < ax || sx < (ax * sy) / ay))
    {
        // Narrower than the logical screen: bars above and below.
        ph = ay * cw / ax;
        px = ax;
        py = ay;
        layout.drawSideBars = true;
        const float bar = (float(ch) - float(ph)) * 0.5f;
        layout.bars[0] = {0.0f, 0.0f, float(cw), bar};
        layout.bars[1] = {0.0f, float(ch) - bar, float(cw), bar};
    }
    else if (sy && wy && ((sy * wx) / wy < sx || wx < (sx * wy) / sy))
    {
        // Wider than the wide screen: bars left and right.
        pw = wx * ch / wy;
        // A 2000x900 client with a 16:9 wide screen gets 16 * 900 / 9 = 1600 columns, which leaves
        // 200 pixels at each side.
        px = wx;
        py = wy;
        layout.drawSideBars = true;
        layout.barsAtSides = true;
        const float bar = (float(cw) - float(pw)) * 0.5f;
        layout.bars[0] = {0.0f, 0.0f, bar, float(ch)};
        layout.bars[1] = {float(cw) - bar, 0.0f, bar, float(ch)};
    }

    // The height shown is always the full logical height; only the width follows the picture's
    // ratio. At 16:9 and 720 rows it is 16 * 720 / 9 = 1280, at 4:3 it is 960.
    const unsigned logicalWidth = py ? px * mLogicalHeight / py : 0;
    const float lw = float(logicalWidth);
    const float lh = float(mLogicalHeight);
    // Centred on the logical screen, so x is negative when more than the logical width is shown:
    // (960 - 1280) / 2 = -160.
    layout.picture = {(float(mLogicalWidth) - lw) * 0.5f, 0.0f, lw, lh};
    const float x = layout.picture.x;
    const float y = layout.picture.y;

    // Logical units per pixel, the inverse of the drawing scale; an empty picture gets 1 instead
    // of a division by zero.
    const input::Point inputScale(pw ? lw / float(pw) : 1.0f, ph ? lh / float(ph) : 1.0f);
    // The offset is in pixels, because ConvertToScene adds it before scaling; that is why the
    // logical x is divided by the scale. For the 2000x900 client the scale is 1280 / 1600 = 0.8
    // and the offset -200 - 200 = -400.
    const input::Point inputOffset((float(pw) - float(cw)) * 0.5f + x / inputScale.x,
                                   (float(ph) - float(ch)) * 0.5f);

    const float scaleX = lw > 0 ? float(pw) / lw : 1.0f;
    const float scaleY = lh > 0 ? float(ph) / lh : 1.0f;
    // A picture with exactly the logical number of rows, or fewer, is drawn directly even when the
    // target is switched on.
    if (m_pictureThroughTarget && mLogicalHeight < ph)
    {
        // More pixel rows than logical rows: drawn at the logical size and scaled up once.
        setup.targetNeeded = true;
        setup.useRenderTarget = true;
        setup.targetWidth = logicalWidth;
        setup.targetHeight = mLogicalHeight;
        math::Matrix4 projection;
        if (const CVResultEnum result = OrthoProjection(m_render.get(), lw, lh, true, projection))
            return result;
        setup.targetTransform = math::Matrix4();
        // Moves the left edge of the picture to 0 before the projection, which covers a width of
        // lw starting there.
        setup.targetTransform.Translate(math::Point3(-x, -y, 0.0f));
        setup.targetTransform = setup.targetTransform * projection;
        setup.targetOffsetX = -x;
        setup.targetOffsetY = -y;
        layout.targetDrawScale = input::Point(scaleX, scaleY);
        // The middle of the client, which is also the middle of the picture because the bars on
        // both sides are equal.
        layout.targetDrawPosition = input::Point(float(cw) * 0.5f, float(ch) * 0.5f);
    }
    else
    {
        setup.targetNeeded = false;
        setup.useRenderTarget = false;
        const float tx = (float(cw) - float(pw)) * 0.5f;
        const float ty = (float(ch) - float(ph)) * 0.5f;
        math::Matrix4 projection;
        if (const CVResultEnum result = OrthoProjection(m_render.get(), float(cw), float(ch), false, projection))
            return result;
        setup.transform = math::Matrix4();
        // Three steps from logical units to client pixels: shift the picture's origin to 0, scale,
        // then step over the bar. In the 2000x900 example logical -160 becomes 0, then 0, then
        // 200, and logical 1120 becomes 1280, then 1600, then 1800.
        setup.transform.Translate(math::Point3(-x, -y, 0.0f));
        setup.transform.Scale(math::Point3(scaleX, scaleY, 1.0f));
        setup.transform.Translate(math::Point3(tx, ty, 0.0f));
        setup.transform = setup.transform * projection;
        setup.scaleX = scaleX;
        setup.scaleY = scaleY;
        // The same mapping written as an offset added before the scale. With a bar of 200, a scale
        // of 1.25 and x -160 it is 160 + 160 = 320, and (-160 + 320) * 1.25 gives pixel 200 again.
        setup.offsetX = tx / scaleX - x;
        setup.offsetY = ty / scaleY - y;
        // Direct drawing goes through the logical transform, so the pixel bars are converted back
        // to logical units. The left bar of 0 to 200 pixels becomes -320 to -160. With a target
        // they stay in pixels.
        if (layout.drawSideBars)
            for (ScreenRect& bar : layout.bars)
                bar = {(bar.x - tx) / scaleX + x, (bar.y - ty) / scaleY + y, bar.width / scaleX,
                       bar.height / scaleY};
    }
    // From here on nothing can fail, so the input mapping and the layout change together.
    m_inputScale = inputScale;
    m_inputOffset = inputOffset;
    layout.clientWidth = cw;
    layout.clientHeight = ch;
    m_layout = layout;
    return CV_OK;
}

// The opposite of the fit test in ComputeScreenLayout, but without touching the current layout or
// input mapping.
bool GameApplication::IsWindowLargerThanScreen()
{
    const app::DisplayInfo display = PickDisplay();
    int frameWidth = 0;
    int frameHeight = 0;
    GetFrameSizeForContentSize(int(mWideWidth), int(mLogicalHeight), frameWidth, frameHeight);
    return frameHeight > display.visibleHeight || frameWidth > display.visibleWidth;
}

// [SECTION] Screen-mode switch

void GameApplication::SwitchScreenMode(const SwitchScreenModeRequestMessage& /*message*/)
{
    if (!mWindow || !m_render)
        return;
    const bool wasWindowed = mWindow->IsWindowed();
    ScreenSetup setup;
    // Only a request for a window can fail to fit, so the application is full screen at this point
    // and stays so; neither the window nor the renderer has been changed yet.
    if (ComputeScreenLayout(!wasWindowed, setup) != CV_OK || setup.doesNotFit)
        return;
    // The old target has the old size, and CreateRenderTarget would overwrite the pointer without
    // deleting it.
    DeleteRenderTarget();
    CV_LOG(L"mRender->PrepareSwitchScreenMode()");
    if (m_render->PrepareSwitchScreenMode() != CV_OK)
        return;
    if (wasWindowed)
    {
        CV_LOG(L"SwitchWindowMode(false)");
        // Towards full screen the window changes first and the renderer follows with the new
        // client size.
        if (mWindow->SetFullscreen(setup.width, setup.height, false) != CV_OK)
            return;
        CV_LOG(L"mRender->SwitchScreenMode()");
        if (m_render->SwitchScreenMode(MakeRenderSettings(setup)) != CV_OK)
            return;
    }
    else
    {
        CV_LOG(L"mWindow->SetWindowedSize()");
        // The way back has another order: the window gets its size and the renderer its settings
        // before the window leaves full screen.
        mWindow->SetSize(setup.width, setup.height);
        CV_LOG(L"mRender->SwitchScreenMode()");
        if (m_render->SwitchScreenMode(MakeRenderSettings(setup)) != CV_OK)
            return;
        CV_LOG(L"SwitchWindowMode(true)");
        mWindow->SetFullscreen(setup.width, setup.height, true);
    }
    // Made only after the renderer has switched, and before the layout is logged, because the log
    // line depends on whether there is a target.
    if (CreateRenderTarget(setup) != CV_OK)
        return;
    LogScreenLayout(setup);
    // The window system may grant another size than the one asked for: at once (read here), or
    // later (the window task's update sees the change and sends it, OnWindowResized).
    FollowWindowSize();
    // The window is asked again instead of trusting the request: if it did not change its mode, no
    // message is sent.
    if (mWindow->IsWindowed() != wasWindowed)
    {
        SwitchScreenModeMessage switched;
        switched.windowed = mWindow->IsWindowed();
        base::Messenger::Send(switched);
    }
}

// Fits the picture to the size the window really has, without choosing a display or moving the
// window.
void GameApplication::FollowWindowSize()
{
    int width = 0;
    int height = 0;
    if (!mWindow || !m_render || !mWindow->GetContentSize(width, height))
        return;
    // The usual case. It makes this cheap to call after every switch and harmless when a resize
    // message arrives for a size already handled.
    if (unsigned(width) == m_layout.clientWidth && unsigned(height) == m_layout.clientHeight)
        return;
    ScreenSetup setup;
    setup.clientWidth = unsigned(width);
    setup.clientHeight = unsigned(height);
    setup.width = width;
    setup.height = height;
    setup.windowed = mWindow->IsWindowed();
    // The client size is given here, so ComputeScreenLayout, which would choose a size of its own,
    // is bypassed.
    if (LayoutForClient(setup) != CV_OK)
        return;
    DeleteRenderTarget();
    if (m_render->SwitchScreenMode(MakeRenderSettings(setup)) != CV_OK)
        return;
    if (CreateRenderTarget(setup) != CV_OK)
        return;
    LogScreenLayout(setup);
}

void GameApplication::OnWindowResized(const WindowResizedMessage& /*message*/)
{
    // The message is only a prompt: the size is read from the window, so a late or repeated
    // message cannot bring back an old one.
    FollowWindowSize();
}

// [SECTION] Images, fonts, frames

CVResultEnum GameApplication::LoadImageLayer(const std::wstring& name, file::Container* container,
                                             layer::ImageLayer** layer, bool placeAtImageOrigin,
                                             base::ImageInfo* info)
{
    if (!m_render)
        return CV_FAIL;
    render::Image* image = nullptr;
    base::ImageInfo record;
    // On failure neither the layer pointer nor the caller's image information is written.
    if (const CVResultEnum result = m_render->CreateImage(name, container, &image, &record))
        return result;
    auto* imageLayer = new layer::ImageLayer;
    *layer = imageLayer;
    imageLayer->SetImage(image, true);
    // Puts the layer at the position stored with the image; otherwise it keeps the position a new
    // layer has.
    if (placeAtImageOrigin)
    {
        imageLayer->SetPositionX(float(record.x));
        imageLayer->SetPositionY(float(record.y));
    }
    if (info)
        *info = record;
    return CV_OK;
}

void GameApplication::ShowSystemCursor(bool show)
{
    if (mWindow)
        mWindow->ShowCursor(show);
}

// Takes ownership of the frame on every path, so the caller must not delete it after a failure.
// The frame must not be null, since it is used without a test.
CVResultEnum GameApplication::SetMainFrame(widget::Frame* frame)
{
    // The frame is handed over whatever happens, so a refusal deletes it.
    if (!m_frameManager)
    {
        delete frame;
        return CV_FAIL;
    }
    if (m_mainFrame)
    {
        // The old frame leaves first. If the manager refuses, the new frame is deleted and the old
        // one remains the main frame.
        if (const CVResultEnum result = m_frameManager->RemoveFrame(m_mainFrame, true, true))
        {
            delete frame;
            return result;
        }
    }
    // Stored before Init, so a frame whose Init fails still belongs to the application and is
    // deleted by DeleteFrames.
    m_mainFrame = frame;
    // The hit area is the wide scene, not just the logical screen, so points at negative x are
    // inside it too. It is set before Init runs.
    frame->SetHitRect(mSceneRect.x, mSceneRect.y, mSceneRect.width, mSceneRect.height);
    if (const CVResultEnum result = frame->Init())
        return result;
    return m_frameManager->AddFrame(frame, false, true, true);
}

// Returns null on any failure, after deleting an image that may have been handed out despite the
// error. A returned image is the caller's to delete or pass on.
render::Image* GameApplication::CreateImage(const std::wstring& name, file::Container* container)
{
    if (!m_render)
        return nullptr;
    render::Image* image = nullptr;
    if (m_render->CreateImage(name, container, &image) != CV_OK)
    {
        delete image;
        return nullptr;
    }
    return image;
}

bool GameApplication::ImageExists(const std::wstring& name, file::Container* container)
{
    // The cast gives null both for a null container and for one of another kind, so the two cases
    // below still have to be told apart.
    if (auto* images = dynamic_cast<file::ImageContainer*>(container))
        return images->DoExists(name);
    if (container)
    {
        // Other containers are asked by having them create a file record; only its existence
        // matters, and the smart pointer frees it.
        std::unique_ptr<file::FileInfo> found(container->CreateFileInfo(name));
        return found != nullptr;
    }
    // Without a container the file manager looks the name up with the list of texture extensions.
    return file::FileManager::Instance()->IsFileExist(name, resource::ResourceTexture::GetExtensions(),
                                                      resource::ResourceTexture::GetExtensionsCount());
}

CVResultEnum GameApplication::LoadFont(const std::wstring& name, float value, resource::ResPtr<render::BMFont>& out)
{
    resource::ResPtr<render::BMFont> font = resource::ResourceManager::Instance()->Get<render::BMFont>(name);
    if (!font.Get())
        return CV_FAIL;
    // Set before Load and on every call, so a font that was loaded earlier also gets the current
    // renderer.
    font->SetRender(m_render.get());
    if (!font->IsLoaded())
        if (const CVResultEnum result = font->Load())
            return result;
    // Applied to the font object itself, also when it was already loaded, so the latest value
    // holds for everyone sharing that object. The caller's pointer is written only after
    // everything has succeeded.
    font->SetPenOffsetY(value);
    out = font;
    return CV_OK;
}

// [SECTION] Input

input::Point GameApplication::ConvertToScene(const input::Point& p)
{
    // The offset is in pixels and has to be added before scaling. With offset -400 and scale 0.8,
    // pixel 200 becomes -160, the left edge of the picture, and pixel 1000 becomes 480, the middle
    // of a 960 wide logical screen.
    return input::Point((p.x + m_inputOffset.x) * m_inputScale.x, (p.y + m_inputOffset.y) * m_inputScale.y);
}

// Orientations 1 and 3 are quarter turns in opposite directions; other values leave the point
// alone. In an 800x600 window the point (100, 50) becomes (750, 100) for 1 and (50, 500) for 3.
input::Point GameApplication::ApplyOrientation(const input::Point& p, int orientation)
{
    const float width = mWindow ? float(mWindow->GetWidth()) : 0.0f;
    const float height = mWindow ? float(mWindow->GetHeight()) : 0.0f;
    switch (orientation)
    {
    case 1:
        return input::Point(width - p.y, p.x);
    case 3:
        return input::Point(p.y, height - p.x);
    default:
        return p;
    }
}

// Every event goes to the frame manager; a traced run also writes it to the log first.
CVResultEnum GameApplication::OnMouseDown(const input::Point& point, input::MouseButton button)
{
    // The qualified name calls the base class version; an unqualified call would come straight
    // back here without end.
    if (m_traceInput)
        InputListener::OnMouseDown(point, button);
    // The point is passed on as received, so it must already be in scene coordinates. Without a
    // frame manager the event is dropped and counts as handled without error.
    return m_frameManager ? m_frameManager->OnMouseDown(point, button) : CV_OK;
}

CVResultEnum GameApplication::OnMouseUp(const input::Point& point, input::MouseButton button)
{
    if (m_traceInput)
        InputListener::OnMouseUp(point, button);
    return m_frameManager ? m_frameManager->OnMouseUp(point, button) : CV_OK;
}

CVResultEnum GameApplication::OnMouseMove(const input::Point& point)
{
    if (m_traceInput)
        InputListener::OnMouseMove(point);
    return m_frameManager ? m_frameManager->OnMouseMove(point) : CV_OK;
}

CVResultEnum GameApplication::OnMouseDrag(const input::Point& point)
{
    if (m_traceInput)
        InputListener::OnMouseDrag(point);
    return m_frameManager ? m_frameManager->OnMouseDrag(point) : CV_OK;
}

CVResultEnum GameApplication::OnMouseDoubleClick(const input::Point& point, input::MouseButton button)
{
    if (m_traceInput)
        InputListener::OnMouseDoubleClick(point, button);
    return m_frameManager ? m_frameManager->OnMouseDoubleClick(point, button) : CV_OK;
}

CVResultEnum GameApplication::OnMouseWheel(const input::Point& point, int16_t units)
{
    if (m_traceInput)
        InputListener::OnMouseWheel(point, units);
    return m_frameManager ? m_frameManager->OnMouseWheel(point, units) : CV_OK;
}

CVResultEnum GameApplication::OnKeyDown(input::KeyboardButton key)
{
    if (m_traceInput)
        InputListener::OnKeyDown(key);
    return m_frameManager ? m_frameManager->OnKeyDown(key) : CV_OK;
}

CVResultEnum GameApplication::OnKeyUp(input::KeyboardButton key)
{
    if (m_traceInput)
        InputListener::OnKeyUp(key);
    return m_frameManager ? m_frameManager->OnKeyUp(key) : CV_OK;
}

CVResultEnum GameApplication::OnKeyChar(uint16_t unit)
{
    if (m_traceInput)
        InputListener::OnKeyChar(unit);
    // Each 16-bit unit is widened and forwarded by itself; units are not combined, so a character
    // made of two units takes two calls.
    return m_frameManager ? m_frameManager->OnKeyChar(wchar_t(unit)) : CV_OK;
}

CVResultEnum GameApplication::OnTouchesBegan(const input::TouchList& touches)
{
    // Touches go straight to the frame manager, without the trace step that the mouse and keyboard
    // handlers have.
    return m_frameManager ? m_frameManager->OnTouchesBegan(touches) : CV_OK;
}

CVResultEnum GameApplication::OnTouchesMoved(const input::TouchList& touches)
{
    return m_frameManager ? m_frameManager->OnTouchesMoved(touches) : CV_OK;
}

CVResultEnum GameApplication::OnTouchesEnded(const input::TouchList& touches)
{
    return m_frameManager ? m_frameManager->OnTouchesEnded(touches) : CV_OK;
}

CVResultEnum GameApplication::OnTouchesCancelled(const input::TouchList& touches)
{
    return m_frameManager ? m_frameManager->OnTouchesCancelled(touches) : CV_OK;
}

} // namespace framework
