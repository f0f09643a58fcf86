#pragma once

#include <string>

namespace render
{
class Image;
}

// The splash's game: it loads the logos and starts the intro once the logos are done.
class SplashWidgetListener
{
public:
    // A new image (the caller's) of the logo at the path; null when it cannot be loaded.
    virtual render::Image* LoadSplashLogo(const std::wstring& path) = 0;
    virtual void OnSplashDone() = 0;

protected:
    ~SplashWidgetListener() = default;
};
