#include "Corvane/Core/App/Application.h"

// The benchmarks make windows and renderers without an application object.
app::Application* app::CreateApplication()
{
    return nullptr;
}
