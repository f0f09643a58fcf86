#include "Corvane/Framework/GameApplication.h"

#include "Corvane/Core/App/Display.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/UserData.h"
#include "Corvane/Framework/GameWindow.h"

#include <cstdlib>

namespace framework
{

GameApplication* gGameApplication = nullptr;

GameApplication::GameApplication() : app::Application(true)
{
    gGameApplication = this;
    base::Messenger::RegisterHandler(this, &GameApplication::SwitchScreenMode);
    m_traceInput = std::getenv("CORVANE_TRACE_INPUT") != nullptr;
}

GameApplication::~GameApplication()
{
    Flush();
    m_input.reset();
    delete mWindow;
    mWindow = nullptr;
    if (gGameApplication == this)
        gGameApplication = nullptr;
}

CVResultEnum GameApplication::PostInitApplication()
{
    // The data path becomes the current directory; the result is not examined.
    file::FileManager::Instance()->ChangeDirectory(GetDataPath());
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
    // The renderer's OpenGL view becomes the content once the renderer exists; a plain view
    // shows the window until then.
    mWindow->SetContentView(new NSView);

    AddTask(mWindow);
    return InitGame();
}

CVResultEnum GameApplication::UpdateFrame(float dt)
{
    if (m_input)
        m_input->DispatchEvents();
    if (const CVResultEnum result = UpdateGame(dt))
        return result;
    Flush();
    return CV_OK;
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
