/*
 * Ties the engine's application object to the system's one. Start blocks in the system run loop
 * with a delegate that lives just as long as that call, and DoPreInitApplication finds the
 * language and data path and opens the system log. A failed start-up leaves its code for main and
 * ends the run loop.
 */
#include "Corvane/Core/App/OSX/ApplicationOSX.h"

#include "Corvane/Core/App/OSX/AppDelegate.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLocale.h"

#include <algorithm>
#include <memory>

namespace app
{

ApplicationOSX::ApplicationOSX(bool autoShutdown) : Thread(false, autoShutdown, true, true)
{
    SetSkipUpdate(false);
    sm_current = this;
}

ApplicationOSX::~ApplicationOSX()
{
    // A newer application object may have taken the place; it is left alone.
    if (sm_current == this)
        sm_current = nullptr;
}

void ApplicationOSX::Start()
{
    auto delegate = std::make_unique<AppDelegate>();
    NSApplication& application = NSApplication::sharedApplication();
    application.setDelegate(delegate.get());
    application.run();
    // Windows deleted at exit must not reach a delegate that is gone.
    application.setDelegate(nullptr);
    m_delegate = nullptr;
}

void ApplicationOSX::FailStartup(CVResultEnum result)
{
    CV_LOG_ERROR(L"Start-up failed (code %d), quitting", static_cast<int>(result));
    // A result of 0 is replaced by CV_FAIL, so the exit code still tells of a failure.
    SetExitCode(result ? int(result) : int(CV_FAIL));
    NSApplication::sharedApplication().terminate(nullptr);
}

std::wstring MakeDataPath(const std::wstring& resourcePath)
{
    std::wstring path = resourcePath;
    // For example, a\b becomes a/b/, ready for a relative name to be appended.
    std::replace(path.begin(), path.end(), L'\\', L'/');
    path += L'/';
    return path;
}

CVResultEnum ApplicationOSX::DoPreInitApplication()
{
    m_language = base::StringToWString(NSLocale::preferredLanguages().front(), 1);
    m_dataPath = MakeDataPath(base::StringToWString(NSBundle::mainBundle().resourcePath(), 1));
    // Added before the next line, so that the data path reaches this log too.
    base::MainLog::Instance()->AddPlainTextLog(new base::LogNSLog(false));
    CV_LOG(L"Data path: %s", m_dataPath);
    return CV_OK;
}

} // namespace app
