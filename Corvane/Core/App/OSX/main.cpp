#include "Corvane/Core/App/Application.h"
#include "Platform/Foundation/NSAutoreleasePool.h"

int main(int argc, char** argv)
{
    app::Application* application = app::Application::Instance();
    if (application->IsUtilMode())
    {
        NSAutoreleasePool pool;
        const int result = application->UtilMain(argc, argv);
        pool.drain();
        return result;
    }
    application->SetArguments(argc, argv);
    // A failed preparation ends the program with its code before any window exists.
    if (const CVResultEnum result = application->PreInitApplication())
        return result;
    application->Start();
    return application->GetExitCode();
}
