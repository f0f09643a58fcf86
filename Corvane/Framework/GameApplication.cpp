#include "Corvane/Framework/GameApplication.h"

#include "Corvane/Core/App/Display.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/File/UserData.h"
#include "Corvane/Framework/GameWindow.h"

#include <cstdlib>
#include <iterator>

namespace framework
{

GameApplication* gGameApplication = nullptr;

GameApplication::GameApplication() : app::Application(true)
{
    gGameApplication = this;
    // Textures, fonts and shaders outlive the application, which releases them at exit.
    base::SingletoneBase::AddDependency(this, resource::ResourceManager::Instance());
    base::Messenger::RegisterHandler(this, &GameApplication::SwitchScreenMode);
    m_traceInput = std::getenv("CORVANE_TRACE_INPUT") != nullptr;
}

GameApplication::~GameApplication()
{
    ReportDroppedFrames();
    Flush();
    m_input.reset();
    ReleaseRender();
    delete mWindow;
    mWindow = nullptr;
    if (gGameApplication == this)
        gGameApplication = nullptr;
}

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

    m_input.reset(input::CreateInputOSX(this, this));
    mWindow = new GameWindow(m_input.get());

    ScreenSetup setup;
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
    m_render = std::make_unique<render::RenderOSX>();
    if (const CVResultEnum result = m_render->Init(mWindow, MakeRenderSettings(setup)))
    {
        CV_LOG_ERROR(L"The renderer could not be initialised (code %d)", int(result));
        return result;
    }

    LogScreenLayout(setup);

    AddTask(mWindow);
    return InitGame();
}

CVResultEnum GameApplication::UpdateFrame(float dt)
{
    if (!m_render || !m_render->IsReady())
        return CV_OK;
    if (m_input)
        m_input->DispatchEvents();
    if (const CVResultEnum result = UpdateGame(dt))
        return result;
    Flush();
    return DrawFrame();
}

namespace
{

const wchar_t* const kFrameStepNames[] = {L"BeginScene", L"Clear",   L"DrawGame",
                                          L"EndScene",   L"Present", L"ExecuteCommandBuffer"};
static_assert(std::size(kFrameStepNames) == FRAME_STEP_COUNT);

} // namespace

CVResultEnum GameApplication::DrawFrame()
{
    // Everything is recorded first and reaches the device in the one replay at the end.
    EFrameStep step = FRAME_STEP_BEGIN_SCENE;
    CVResultEnum result = m_render->BeginScene();
    if (result == CV_OK)
    {
        render::Graphics graphics(m_render.get());
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        step = FRAME_STEP_CLEAR;
        result = graphics.Clear(render::CLEAR_COLOR, black, 1.0f, 0);
        if (result == CV_OK)
        {
            step = FRAME_STEP_DRAW_GAME;
            result = DrawGame(graphics);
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
    if (m_droppedFrames[step]++ == 0)
        CV_LOG_ERROR(L"A frame was dropped: %s failed (code %d). Further drops of this kind are counted.\n",
                     kFrameStepNames[step], int(result));
    return CV_OK;
}

void GameApplication::ReportDroppedFrames()
{
    for (int step = 0; step < FRAME_STEP_COUNT; ++step)
        if (m_droppedFrames[step] > 1)
            CV_LOG_ERROR(L"%u more frames were dropped after %s failed.\n",
                         unsigned(m_droppedFrames[step] - 1), kFrameStepNames[step]);
    m_droppedFrames.fill(0);
}

render::tagRenderSettings GameApplication::MakeRenderSettings(const ScreenSetup& setup)
{
    render::tagRenderSettings settings;
    settings.width = setup.clientWidth;
    settings.height = setup.clientHeight;
    settings.windowed = setup.windowed;
    const float logicalWidth = float(mLogicalWidth ? mLogicalWidth : setup.clientWidth);
    const float logicalHeight = float(mLogicalHeight ? mLogicalHeight : setup.clientHeight);
    settings.ownProjection = false;
    render::MakeOrthoProjection(logicalWidth, logicalHeight, false, settings.projection);
    settings.logicalXScale = logicalWidth > 0 ? float(setup.clientWidth) / logicalWidth : 1.0f;
    settings.logicalYScale = logicalHeight > 0 ? float(setup.clientHeight) / logicalHeight : 1.0f;
    // Window points map back onto the logical screen.
    m_inputScale = input::Point(settings.logicalXScale > 0 ? 1.0f / settings.logicalXScale : 1.0f,
                                settings.logicalYScale > 0 ? 1.0f / settings.logicalYScale : 1.0f);
    m_inputOffset = input::Point(0.0f, 0.0f);
    return settings;
}

void GameApplication::LogScreenLayout(const ScreenSetup& setup)
{
    // Scripted runs map logical points to window pixels with this line. The logical screen is
    // stretched over the whole client area.
    CV_LOG(L"Screen layout: content %ux%u picture %d,%d,%u,%u", setup.clientWidth, setup.clientHeight, 0, 0,
           setup.clientWidth, setup.clientHeight);
}

CVResultEnum GameApplication::ComputeScreenLayout(bool windowed, ScreenSetup& setup)
{
    const int count = app::GetDisplayCount();
    if (count <= 0)
        return CV_FAIL;
    int chosen = 0;
    for (int i = 0; i < count; ++i)
    {
        const app::DisplayInfo* info = app::GetDisplayInfo(i);
        if (info && info->isMainScreen)
        {
            chosen = i;
            break;
        }
    }
    const app::DisplayInfo* info = app::GetDisplayInfo(chosen);
    if (!info)
        return CV_FAIL;
    const app::DisplayInfo display = *info;

    if (windowed)
    {
        setup.clientWidth = mLogicalWidth;
        setup.clientHeight = mLogicalHeight;
        int frameWidth = static_cast<int>(mLogicalWidth);
        int frameHeight = static_cast<int>(mLogicalHeight);
        if (mWindow)
            mWindow->GetFrameSizeForContentSize(frameWidth, frameHeight, frameWidth, frameHeight);
        setup.width = frameWidth;
        setup.height = frameHeight;
        if (frameHeight <= display.visibleHeight && frameWidth <= display.visibleWidth)
        {
            setup.x = (display.visibleWidth - frameWidth) / 2 + display.visibleX;
            setup.y = (display.visibleHeight - frameHeight) / 2 + display.visibleY;
            setup.windowed = true;
            return CV_OK;
        }
        setup.doesNotFit = true;
    }
    setup.clientWidth = static_cast<unsigned>(display.width);
    setup.clientHeight = static_cast<unsigned>(display.height);
    setup.x = display.x;
    setup.y = display.y;
    setup.width = display.width;
    setup.height = display.height;
    setup.windowed = false;
    return CV_OK;
}

void GameApplication::SwitchScreenMode(const SwitchScreenModeRequestMessage& /*message*/)
{
    if (!mWindow)
        return;
    const bool wasWindowed = mWindow->IsWindowed();
    ScreenSetup setup;
    if (ComputeScreenLayout(!wasWindowed, setup) != CV_OK || setup.doesNotFit)
        return;
    if (m_render)
        m_render->PrepareSwitchScreenMode();
    if (wasWindowed)
    {
        CV_LOG(L"SwitchWindowMode(false)\n");
        if (mWindow->SetFullscreen(setup.width, setup.height, false) != CV_OK)
            return;
    }
    else
    {
        CV_LOG(L"mWindow->SetWindowedSize()\n");
        mWindow->SetSize(setup.width, setup.height);
        CV_LOG(L"SwitchWindowMode(true)\n");
        mWindow->SetFullscreen(setup.width, setup.height, true);
    }
    if (m_render)
        m_render->SwitchScreenMode(MakeRenderSettings(setup));
    LogScreenLayout(setup);
    if (mWindow->IsWindowed() != wasWindowed)
    {
        SwitchScreenModeMessage switched;
        switched.windowed = mWindow->IsWindowed();
        base::Messenger::Send(switched);
    }
}

input::Point GameApplication::ConvertToScene(const input::Point& p)
{
    return input::Point((p.x + m_inputOffset.x) * m_inputScale.x, (p.y + m_inputOffset.y) * m_inputScale.y);
}

// The frame manager receives the input once it exists; until then a trace is all there is.
CVResultEnum GameApplication::OnMouseDown(const input::Point& point, input::MouseButton button)
{
    return m_traceInput ? InputListener::OnMouseDown(point, button) : CV_OK;
}

CVResultEnum GameApplication::OnMouseUp(const input::Point& point, input::MouseButton button)
{
    return m_traceInput ? InputListener::OnMouseUp(point, button) : CV_OK;
}

CVResultEnum GameApplication::OnMouseMove(const input::Point& point)
{
    return m_traceInput ? InputListener::OnMouseMove(point) : CV_OK;
}

CVResultEnum GameApplication::OnMouseDrag(const input::Point& point)
{
    return m_traceInput ? InputListener::OnMouseDrag(point) : CV_OK;
}

CVResultEnum GameApplication::OnMouseDoubleClick(const input::Point& point, input::MouseButton button)
{
    return m_traceInput ? InputListener::OnMouseDoubleClick(point, button) : CV_OK;
}

CVResultEnum GameApplication::OnMouseWheel(const input::Point& point, int16_t units)
{
    return m_traceInput ? InputListener::OnMouseWheel(point, units) : CV_OK;
}

CVResultEnum GameApplication::OnKeyDown(input::KeyboardButton key)
{
    return m_traceInput ? InputListener::OnKeyDown(key) : CV_OK;
}

CVResultEnum GameApplication::OnKeyUp(input::KeyboardButton key)
{
    return m_traceInput ? InputListener::OnKeyUp(key) : CV_OK;
}

CVResultEnum GameApplication::OnKeyChar(uint16_t unit)
{
    return m_traceInput ? InputListener::OnKeyChar(unit) : CV_OK;
}

CVResultEnum GameApplication::OnTouchesBegan(const input::TouchList& /*touches*/)
{
    return CV_OK;
}

CVResultEnum GameApplication::OnTouchesMoved(const input::TouchList& /*touches*/)
{
    return CV_OK;
}

CVResultEnum GameApplication::OnTouchesEnded(const input::TouchList& /*touches*/)
{
    return CV_OK;
}

CVResultEnum GameApplication::OnTouchesCancelled(const input::TouchList& /*touches*/)
{
    return CV_OK;
}

} // namespace framework
