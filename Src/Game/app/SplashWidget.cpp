/*
 * Shows a row of logo pictures one after another and then hands over to the listener. The
 * constructor reads the list text, turns it into slot names and has the listener load a picture
 * for each named slot. Update advances a clock and a slot index, and PreDraw draws the current
 * slot at the opacity that LogoAlpha gives for the clock. An empty slot ends the show, so a name
 * that fails to load also hides the logos after it.
 */
#include "Src/Game/app/SplashWidget.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/util/GameUtil.h"

namespace
{

std::string Trimmed(const std::string& text, const char* chars)
{
    const size_t first = text.find_first_not_of(chars);
    if (first == std::string::npos)
        return std::string();
    // The text has at least one character outside the set here, so find_last_not_of cannot fail
    // either.
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

// Line ends go after the blanks: the last name before a line break, "b\r\n", becomes "b".
std::string TrimmedName(const std::string& text)
{
    std::string name = Trimmed(text, " \t");
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    return name;
}

} // namespace

// Every picture is loaded here, before the first frame. Without a list all slots stay empty, and
// the first Update ends the splash.
SplashWidget::SplashWidget(SplashWidgetListener* listener) : m_listener(listener)
{
    SetListener(this, true);
    SetOwner(this);
    if (layer::Layer* l = GetLayer())
        l->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));

    if (!file::FileManager::Instance()->IsFileExist(kListPath))
    {
        CV_LOG(L"Logo list '%s' is missing; the intro starts at once", std::wstring(kListPath));
        return;
    }
    std::wstring names[kLogoCount];
    ReadLogoNames(file::ReadTextFile(kListPath), names);
    for (int slot = 0; slot < kLogoCount; ++slot)
    {
        if (names[slot].empty())
            continue;
        const std::wstring path = file::JoinDataName(L"logo/", names[slot], kListPath);
        if (path.empty())
            continue;
        // The slot takes over the image that the listener made; without a listener it stays empty.
        mLogos[slot].reset(m_listener ? m_listener->LoadSplashLogo(path) : nullptr);
        if (!mLogos[slot])
            CV_LOG(L"Logo 'logo/%s' could not be loaded", names[slot]);
    }
}

SplashWidget::~SplashWidget() = default;

void SplashWidget::ReadLogoNames(const std::string& text, std::wstring (&names)[kLogoCount])
{
    size_t from = 0;
    while (from <= text.size())
    {
        size_t end = text.find(';', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = Trimmed(text.substr(from, end - from), " \t");
        from = end + 1;
        if (piece == "LogoList")
            continue;
        if (piece.empty())
            continue;
        size_t at = 0;
        // The test with <= lets a trailing comma give one more, empty name: "a,b," sets slots 0
        // and 1 and clears slot 2. Names beyond the last slot are dropped.
        for (int slot = 0; slot < kLogoCount && at <= piece.size(); ++slot)
        {
            size_t comma = piece.find(',', at);
            if (comma == std::string::npos)
                comma = piece.size();
            names[slot] = base::StringToWString(TrimmedName(piece.substr(at, comma - at)), base::STRING_MODE_UTF8);
            at = comma + 1;
        }
    }
}

// Rises for one second, holds until 3 s, then falls: 0.25 s gives 0.25, 2 s gives 1 and 3.25 s
// gives 0.75.
float SplashWidget::LogoAlpha(float t)
{
    if (t < 1.0f)
        return t;
    if (t > 3.0f)
        return 1.0f - (t - 3.0f);
    return 1.0f;
}

CVResultEnum SplashWidget::Update(float dt)
{
    if (mLogoIndex >= kLogoCount || !mLogos[mLogoIndex])
    {
        // Once: the removal is deferred, so a second update may still come.
        if (m_introStarted)
            return CV_OK;
        // Set before the listener is called, so it cannot be told twice.
        m_introStarted = true;
        if (m_listener)
            m_listener->OnSplashDone();
        if (widget::FrameManager* frames = GetFrameManager())
            frames->RemoveFrame(this, true, true);
        return CV_OK;
    }
    Sexy::Approach(mLogoTime, dt, kLogoSeconds);
    if (mLogoTime >= kLogoSeconds)
    {
        ++mLogoIndex;
        // The next logo starts from zero; time left over from a long step is not carried on.
        mLogoTime = 0.0f;
    }
    return CV_OK;
}

CVResultEnum SplashWidget::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    // The index is tested before the array is read, because after the last logo it equals the slot
    // count.
    if (!graphics || mLogoIndex >= kLogoCount || !mLogos[mLogoIndex])
        return CV_OK;
    graphics->SetColor(1.0f, 1.0f, 1.0f, LogoAlpha(mLogoTime));
    graphics->DrawImage(mLogos[mLogoIndex].get());
    return CV_OK;
}

CVResultEnum SplashWidget::OnWidgetMouseDown(const math::Point3& /*point*/, input::MouseButton /*button*/)
{
    return CV_OK;
}
