#pragma once

#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/app/SplashWidgetListener.h"

#include <memory>
#include <string>

namespace render
{
class Image;
}

// The logos before the intro video, from "logo/logo.ini": each shows 4 s (1 s in, 2 s held, 1 s
// out) and cannot be clicked away. At the first empty slot, or after the last one, the listener
// (not owned) is told once, and the splash removes itself.
class SplashWidget : public widget::Frame, public widget::WidgetListener, public widget::WidgetHitTestListener
{
public:
    static constexpr int kLogoCount = 5;
    static constexpr float kLogoSeconds = 4.0f;
    static constexpr const wchar_t* kListPath = L"logo/logo.ini";

    explicit SplashWidget(SplashWidgetListener* listener);
    ~SplashWidget() override;
    SplashWidget(const SplashWidget&) = delete;
    SplashWidget& operator=(const SplashWidget&) = delete;

    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    // Taken, so that nothing below sees it.
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;

    // The logo's opacity after t seconds of showing.
    static float LogoAlpha(float t);
    // The slot names the list text gives: split at ';', "LogoList" skipped, every other piece a
    // ',' list written from slot 0 on over what an earlier piece left.
    static void ReadLogoNames(const std::string& text, std::wstring (&names)[kLogoCount]);

    render::Image* GetLogo(int slot) const { return mLogos[slot].get(); }
    int GetLogoIndex() const { return mLogoIndex; }
    float GetLogoTime() const { return mLogoTime; }

private:
    SplashWidgetListener* m_listener;
    float mLogoTime = 0.0f;
    int mLogoIndex = 0;
    std::unique_ptr<render::Image> mLogos[kLogoCount];
    bool m_introStarted = false;
};
