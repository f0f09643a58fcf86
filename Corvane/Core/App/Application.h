#pragma once

#include "Corvane/Core/App/OSX/ApplicationOSX.h"
#include "Corvane/Core/Base/Singletone.h"

#include <list>

namespace app
{

class Application;

// The game's factory for the one application object.
Application* CreateApplication();

} // namespace app

template <> inline app::Application* base::CreateSingletone<app::Application>()
{
    return app::CreateApplication();
}

namespace app
{

// The root of the main thread's task tree and the registry of engine threads.
// Main thread only: the run loop, the framework and the game; a thread registers itself from the
// main thread before it starts.
class Application : public base::Singletone<Application>, public ApplicationOSX
{
public:
    explicit Application(bool autoShutdown) : ApplicationOSX(autoShutdown) {}
    ~Application() override = default;

    virtual CVResultEnum PreInitApplication() { return DoPreInitApplication(); }
    virtual CVResultEnum PostInitApplication() { return DoPostInitApplication(); }
    virtual void ShutdownThreads();
    virtual void CollectFinishedThreads();

    bool RegisterThread(base::Task* thread);
    bool AreThreadsFinished() const;

    float GetImageScale() const { return m_imageScale; }
    float GetSecondScale() const { return m_secondScale; }

protected:
    CVResultEnum DoUpdate(float dt) override;
    void DoShutdown() override { ShutdownThreads(); }

    float m_imageScale = 1.0f;
    float m_secondScale = 1.0f;

private:
    std::list<base::Task*> m_threads;
};

} // namespace app
