// The skinned widgets' shared fixture: a picture set written once per process, a game over a
// recording renderer, and a screen that counts its buttons' clicks.
#pragma once

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Widget/DialogEffects.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/HintButton.h"
#include "Src/Game/gui/ToolTip.h"
#include "Src/Game/gui/TorvinButton.h"
#include "Src/Game/gui/TorvinDialog.h"
#include "Src/Game/gui/TorvinSlider.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"
#include "Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skin_test
{

// The suite gives the game a fake renderer and writes the pictures to disk, and each test then
// opens them through a container of its own. Open builds a screen over that container and adds it
// to the test's frame manager, which Run steps by this sixtieth of a second and Click feeds with
// mouse events. A screen given an effect length counts its show and its hide down in those steps,
// so tests must run enough frames before they expect either to end.
constexpr float kStep = 1.0f / 60.0f;

// A show effect that takes its time and a hide effect that closes the dialog when it ends.
class TimedEffects : public widget::DialogEffects
{
public:
    // Show and hide each get the full length. Starting either does not refill its time, so one
    // object serves one show and one hide.
    explicit TimedEffects(float seconds) : m_show(seconds), m_hide(seconds) {}
    CVResultEnum StartShow() override
    {
        // Only marks the show as running; its end is reported later, from DoUpdate.
        m_showing = true;
        return CV_OK;
    }
    CVResultEnum StartHide() override
    {
        m_hiding = true;
        return CV_OK;
    }

protected:
    CVResultEnum DoUpdate(float dt) override
    {
        if (!m_dialog)
            return CV_OK;
        // The flag is tested first, so time is taken off only while a show runs. With 0.04 seconds
        // and steps of 1/60 about 0.023 and 0.007 remain, and the third update ends it.
        if (m_showing && (m_show -= dt) <= 0.0f)
        {
            m_showing = false;
            return m_dialog->OnShowFinished();
        }
        if (m_hiding && (m_hide -= dt) <= 0.0f)
        {
            // Cleared before the close, and no member is read after it, because closing deletes
            // the screen.
            m_hiding = false;
            return m_dialog->DoClose();
        }
        return CV_OK;
    }

private:
    float m_show, m_hide;
    bool m_showing = false, m_hiding = false;
};

// A screen over the test's picture set that counts the clicks of its buttons.
class Screen : public TorvinDialog, public widget::ButtonListener
{
public:
    Screen(file::ImageContainer* folder, float effectSeconds, int* clicks)
        : clicks(clicks), m_effectSeconds(effectSeconds)
    {
        GameControlHelper::Init(folder, this, nullptr, nullptr, false);
    }
    // Runs while the screen's own part still exists, before the base destructors.
    ~Screen() override { RemoveAllWidgets(true, false); }
    CVResultEnum OnAddedToFrameManager() override
    {
        // Stays null for a length of zero or less, and SetEffects is then given null.
        TimedEffects* effects = nullptr;
        if (m_effectSeconds > 0)
        {
            effects = new TimedEffects(m_effectSeconds);
            effects->InitEffects(this);
        }
        return SetEffects(effects);
    }
    CVResultEnum OnButtonClick(widget::Button*) override
    {
        // Any button counts, as the argument is ignored.
        ++*clicks;
        return CV_OK;
    }

    // Outlives the screen, which its close deletes.
    int* clicks;

private:
    float m_effectSeconds;
};

class Skin : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        file::RegisterImageContainers();
        // The cast yields null unless the running application is a Game, so one must exist before
        // the suite starts.
        game = dynamic_cast<Game*>(app::Application::Instance());
        ASSERT_NE(game, nullptr);
        auto render = std::make_unique<render::test::FakeRender>();
        render->maskTextures = true;
        ASSERT_EQ(render->InitDefault(), CV_OK);
        game->SetRender(std::move(render));
        // One folder per process: CTest runs the cases side by side.
        folder = testing::TempDir() + "corvane_skin_" + std::to_string(getpid());
        // A folder left by an earlier process with the same id would mix its files into this set.
        std::filesystem::remove_all(folder);
        // Pictures of one control share a place: the three under "x" all have 100, 100, 60, 30, so
        // one point, such as 130, 115, suits every state.
        ASSERT_TRUE(
            test::WriteLayerFolder(folder, {{"x/in", 100, 100, 60, 30, 0, 0xFF3C5AA0u},
                                            {"x/ac", 100, 100, 60, 30, 1, 0xFF5A82D2u},
                                            {"x/pr", 100, 100, 60, 30, 2, 0xFFC07820u},
                                            {"t/in", 300, 100, 40, 40, 3, 0xFF3C5AA0u},
                                            {"t/ac", 300, 100, 40, 40, 4, 0xFF5A82D2u},
                                            {"t/on", 300, 100, 40, 40, 5, 0xFF20A040u},
                                            {"t/back", 290, 90, 60, 60, 6, 0xFF402850u},
                                            {"scroll/sound_line", 400, 300, 208, 10, 7, 0xFF808080u},
                                            {"scroll/dot_in", 400, 295, 20, 20, 8, 0xFFFFFFFFu},
                                            {"scroll/short_line", 400, 400, 12, 10, 9, 0xFF808080u},
                                            {"half/in", 500, 500, 10, 10, 10, 0xFF808080u},
                                            {"int/hint/back", 600, 600, 40, 80, 11, 0xFF304060u},
                                            {"int/hint/hint_ac", 600, 600, 40, 80, 12, 0xFF5070A0u},
                                            {"int/hint/hint_empty", 600, 600, 40, 80, 13, 0xFF101010u},
                                            {"int/hint/surface", 600, 640, 40, 10, 14, 0xFFA0C0FFu},
                                            {"int/hint/maska", 600, 600, 40, 80, 15, 0x80FFFFFFu},
                                            {"int/hint/glow", 590, 590, 60, 100, 16, 0x80FFFF80u}}));
        // An interface set with the bottle's state picture only.
        ASSERT_TRUE(test::WriteLayerFolder(folder + "/nohint",
                                           {{"int/hint/back", 600, 600, 40, 80, 0, 0xFF304060u}}));
        const std::string langFile = folder + "/lang.xml";
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before Load reads it.
        std::ofstream(langFile) << "<Lang><Interface><T id=\"yes\">Yes</T></Interface></Lang>";
        lang::Lang::Instance()->Load(base::StringToWString(langFile, 1));
    }
    static void TearDownTestSuite()
    {
        game->ReleaseRender();
        std::filesystem::remove_all(folder);
    }
    void SetUp() override
    {
        container.reset(file::FileManager::Instance()->OpenImageContainer(base::StringToWString(folder, 1)));
        ASSERT_NE(container, nullptr);
    }
    void TearDown() override
    {
        // Done while the container and the click counter that the screens point to are still
        // alive.
        frames.RemoveAllFrames(true, false);
        frames.Update(0);
    }

    // A screen on top, shown with an effect of the given length (0: none).
    Screen* Open(float effectSeconds)
    {
        // Each opening counts from zero, and screens opened in one test share this counter.
        clicks = 0;
        auto* screen = new Screen(container.get(), effectSeconds, &clicks);
        // EXPECT is used because a fatal assertion cannot return from a function with a result.
        // The returned pointer is good only until the screen closes; read the fixture's counter
        // after that.
        EXPECT_EQ(frames.AddModalFrame(screen, false), CV_OK);
        return screen;
    }
    void Run(int frameCount)
    {
        // A failed update ends this loop but not the calling test.
        for (int i = 0; i < frameCount; ++i)
            ASSERT_EQ(frames.Update(kStep), CV_OK);
    }
    void Click(float x, float y)
    {
        frames.OnMouseMove({x, y});
        frames.OnMouseDown({x, y}, input::MOUSE_LEFT);
        frames.OnMouseUp({x, y}, input::MOUSE_LEFT);
    }

    // Whether a log line since the first `from` names the picture as one a control lacks.
    bool Logged(size_t from, const std::wstring& picture) const
    {
        // Pass the entry count taken before the action as `from`. The quotes are part of the
        // match, so "x/in" does not match a line about 'half/x/in'.
        for (size_t i = from; i < log.entries.size(); ++i)
            if (log.entries[i].find(L"'" + picture + L"' cannot be made") != std::wstring::npos)
                return true;
        return false;
    }

    static inline Game* game = nullptr;
    static inline std::string folder;
    // Declared before the frames, so it is destroyed after them.
    std::unique_ptr<file::ImageContainer> container;
    widget::FrameManager frames;
    LogCapture log;
    int clicks = 0;
};

} // namespace skin_test
