#pragma once

#include "Corvane/Core/App/Thread.h"

#include <string>

class AppDelegate;

namespace app
{

// The application on this platform: a thread class whose loop is the system application's run
// loop on the main thread.
class ApplicationOSX : public Thread
{
public:
    explicit ApplicationOSX(bool autoShutdown);
    ~ApplicationOSX() override;

    // The one application object, for the delegate.
    static ApplicationOSX* GetCurrent() { return sm_current; }

    // Makes the delegate and runs the system run loop until the application terminates.
    void Start() override;

    virtual void OnApplicationActivate() {}
    virtual void OnApplicationDeactivate() {}
    virtual int UtilMain(int /*argc*/, char** /*argv*/) { return 0; }
    virtual CVResultEnum DoPreInitApplication();
    virtual CVResultEnum DoPostInitApplication() { return CV_OK; }

    const std::wstring& GetDataPath() const { return m_dataPath; }
    const std::wstring& GetLanguage() const { return m_language; }
    void SetArguments(int argc, char** argv)
    {
        m_argc = argc;
        m_argv = argv;
    }
    int GetArgumentCount() const { return m_argc; }
    char** GetArguments() const { return m_argv; }
    bool IsUtilMode() const { return m_utilMode; }
    AppDelegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(AppDelegate* delegate) { m_delegate = delegate; }

    // Returned by main: 0 unless start-up failed.
    int GetExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }
    // The one way out of a start the game cannot go on from, whichever step found it: one log
    // line, the step's code as the exit status, and the run loop ends.
    void FailStartup(CVResultEnum result);

private:
    static inline ApplicationOSX* sm_current = nullptr;

    std::wstring m_dataPath;
    int m_argc = 0;
    char** m_argv = nullptr;
    AppDelegate* m_delegate = nullptr;
    bool m_utilMode = false;
    std::wstring m_language;
    int m_exitCode = 0;
};

// "/"-separated with a trailing "/".
std::wstring MakeDataPath(const std::wstring& resourcePath);

} // namespace app
