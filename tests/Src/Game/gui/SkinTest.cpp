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

namespace
{

constexpr float kStep = 1.0f / 60.0f;

// A show effect that takes its time and a hide effect that closes the dialog when it ends.
class TimedEffects : public widget::DialogEffects
{
public:
    explicit TimedEffects(float seconds) : m_show(seconds), m_hide(seconds) {}
    CVResultEnum StartShow() override
    {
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
        if (m_showing && (m_show -= dt) <= 0.0f)
        {
            m_showing = false;
            return m_dialog->OnShowFinished();
        }
        if (m_hiding && (m_hide -= dt) <= 0.0f)
        {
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
    ~Screen() override { RemoveAllWidgets(true, false); }
    CVResultEnum OnAddedToFrameManager() override
    {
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
        game = dynamic_cast<Game*>(app::Application::Instance());
        ASSERT_NE(game, nullptr);
        auto render = std::make_unique<render::test::FakeRender>();
        render->maskTextures = true;
        ASSERT_EQ(render->InitDefault(), CV_OK);
        game->SetRender(std::move(render));
        // One folder per process: CTest runs the cases side by side.
        folder = testing::TempDir() + "corvane_skin_" + std::to_string(getpid());
        std::filesystem::remove_all(folder);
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
        frames.RemoveAllFrames(true, false);
        frames.Update(0);
    }

    // A screen on top, shown with an effect of the given length (0: none).
    Screen* Open(float effectSeconds)
    {
        clicks = 0;
        auto* screen = new Screen(container.get(), effectSeconds, &clicks);
        EXPECT_EQ(frames.AddModalFrame(screen, false), CV_OK);
        return screen;
    }
    void Run(int frameCount)
    {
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
        for (size_t i = from; i < log.entries.size(); ++i)
            if (log.entries[i].find(L"'" + picture + L"' cannot be made") != std::wstring::npos)
                return true;
        return false;
    }

    static inline Game* game = nullptr;
    static inline std::string folder;
    std::unique_ptr<file::ImageContainer> container;
    widget::FrameManager frames;
    LogCapture log;
    int clicks = 0;
};

// ---- Dialog ----

TEST_F(Skin, ADialogIgnoresThePlayerWhileItShowsAndFromCloseOn)
{
    Screen* screen = Open(0.5f);
    gui::GButton* button = nullptr;
    ASSERT_EQ(CreateGButton(screen, &button, L"x/", L""), CV_OK);
    EXPECT_TRUE(button->IsDisabled());

    // The pointer rests on the button from the start; a click while the dialog slides in is lost.
    Click(130, 115);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->GetState(), widget::Button::STATE_NORMAL);

    // The effect ends after 0.5 s: the button under the still pointer lights up by itself.
    Run(29);
    EXPECT_TRUE(screen->IsDisabled());
    Run(2);
    EXPECT_FALSE(screen->IsDisabled());
    EXPECT_EQ(button->GetState(), widget::Button::STATE_OVER);
    Run(20);
    EXPECT_NEAR(button->GetOverFade(), 1.0f, 1e-4f);

    Click(130, 115);
    EXPECT_EQ(clicks, 1);

    // Closing: nothing reacts while the hide effect still draws the dialog.
    ASSERT_EQ(screen->Close(true), CV_OK);
    EXPECT_TRUE(button->IsDisabled());
    Click(130, 115);
    Run(10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(frames.GetFrames().size(), 1u);
    Run(30);
    EXPECT_TRUE(frames.GetFrames().empty());
}

TEST_F(Skin, ADialogWithoutEffectsIsUsableAtOnce)
{
    Screen* screen = Open(0);
    EXPECT_FALSE(screen->IsDisabled());
    gui::GButton* button = nullptr;
    ASSERT_EQ(CreateGButton(screen, &button, L"x/", L""), CV_OK);
    Click(130, 115);
    EXPECT_EQ(clicks, 1);
}

// ---- Buttons ----

TEST_F(Skin, CreateGButtonCaptionsTheButtonFromTheLanguageFile)
{
    Screen* screen = Open(0);
    struct Case
    {
        const wchar_t* id;
        bool caption;
        const wchar_t* text;
    };
    for (const Case& c :
         {Case{L"", false, L""}, Case{L"yes", true, L"Yes"}, Case{L"no such id", true, L"???"}})
    {
        SCOPED_TRACE(testing::Message() << base::WStringToString(c.id, 1));
        gui::GButton* button = nullptr;
        ASSERT_EQ(CreateGButton(screen, &button, L"x/", c.id), CV_OK);
        EXPECT_EQ(button->GetButtonListener(), screen);
        EXPECT_EQ(button->widget::Widget::GetParent(), screen);
        EXPECT_FLOAT_EQ(button->GetAlpha(), 1.0f);
        const auto& made = button->GetCreatedLayers();
        ASSERT_EQ(made.size(), c.caption ? 1u : 0u);
        if (!c.caption)
            continue;
        auto* text = dynamic_cast<layer::TextLayer*>(made[0]);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetText(), c.text);
        EXPECT_EQ(text->GetParent(), button);
        EXPECT_FALSE(text->IsHitTestable());
        EXPECT_EQ(text->GetFormat().mode, 2);
        EXPECT_EQ(text->GetHorizontalAlignment(), 2);
        EXPECT_EQ(text->GetVerticalAlignment(), 2);
    }
}

TEST_F(Skin, AButtonWithoutItsPicturesIsReportedLeftOutAndInert)
{
    Screen* screen = Open(0);
    gui::GButton* button = nullptr;
    const size_t logged = log.entries.size();
    EXPECT_NE(CreateGButton(screen, &button, L"half/", L"yes"), CV_OK);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(screen->GetWidgets().empty());
    EXPECT_TRUE(Logged(logged, L"half/pr"));
    // What it has still updates and draws.
    EXPECT_EQ(button->Update(kStep), CV_OK);
    render::Graphics graphics(game->GetRender());
    EXPECT_EQ(button->DrawTree(&graphics), CV_OK);
    delete button;

    TorvinButton torvin;
    EXPECT_NE(torvin.InitFromPsd(container.get(), L"t/in", L"t/missing"), CV_OK);
    EXPECT_TRUE(Logged(logged, L"t/missing"));
    EXPECT_EQ(torvin.GetStateLayer(TorvinButton::LAYER_OVER), nullptr);
    ASSERT_EQ(torvin.SetButtonState(widget::Button::STATE_OVER), CV_OK);
    EXPECT_EQ(torvin.Update(kStep), CV_OK);
    EXPECT_EQ(torvin.DrawTree(&graphics), CV_OK);

    TorvinSwitchButton half;
    EXPECT_NE(half.InitFromPsd(container.get(), L"t/in", L"t/ac", L"t/gone", L"t/back"), CV_OK);
    EXPECT_TRUE(Logged(logged, L"t/gone"));
    half.SetChecked(true);
    EXPECT_EQ(half.Update(kStep), CV_OK);
    EXPECT_EQ(half.DrawTree(&graphics), CV_OK);
}

// The state the mediator puts the button in, the frames it is held, then the fades and the scale.
TEST_F(Skin, ATorvinButtonCrossFadesAndShrinksWhilePressed)
{
    TorvinButton button;
    ASSERT_EQ(button.InitFromPsd(container.get(), L"t/in", L"t/ac"), CV_OK);
    EXPECT_TRUE(button.IsKindOf(widget::Button::GetTypeIdStatic()));
    EXPECT_FALSE(button.GetTypeIdVirtual() == widget::Button::GetTypeIdStatic());
    struct Step
    {
        int state, frames;
        float overFade, pressFade, normalAlpha, overAlpha, scale;
    };
    const float halfPressed = 1.0f - 0.05f * 0.5f;
    const Step steps[] = {
        {0, 1, 0, 0, 1, 0, 1},
        // The over picture arrives in a third of a second; the normal one goes only in its last tenth.
        {1, 10, 0.5f, 0, 1, 0.5f, 1},
        {1, 8, 0.9f, 0, 1, 0.9f, 1},
        {1, 2, 1, 0, 0, 1, 1},
        // Held: 95 % after 0.2 s along an eased curve, halfway (in fade) after 0.1 s.
        {2, 6, 1, 0.5f, 0, 1, halfPressed},
        {2, 6, 1, 1, 0, 1, 0.95f},
        // Released over it: back to full size in 0.2 s, still lit.
        {1, 12, 1, 0, 0, 1, 1},
        {0, 20, 0, 0, 1, 0, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message()
                     << "state " << s.state << " over " << s.overFade << " press " << s.pressFade);
        ASSERT_EQ(button.SetButtonState(s.state), CV_OK);
        for (int i = 0; i < s.frames; ++i)
            ASSERT_EQ(button.Update(kStep), CV_OK);
        EXPECT_NEAR(button.GetOverFade(), s.overFade, 1e-4f);
        EXPECT_NEAR(button.GetPressFade(), s.pressFade, 1e-4f);
        EXPECT_NEAR(button.GetStateLayer(TorvinButton::LAYER_NORMAL)->GetAlpha(), s.normalAlpha, 1e-3f);
        EXPECT_NEAR(button.GetStateLayer(TorvinButton::LAYER_OVER)->GetAlpha(), s.overAlpha, 1e-4f);
        EXPECT_NEAR(button.GetScale().x, s.scale, 1e-5f);
        EXPECT_NEAR(button.GetScale().y, s.scale, 1e-5f);
        // Over and pressed: the over picture takes the hits.
        EXPECT_EQ(button.GetStateLayer(TorvinButton::LAYER_OVER)->IsHitTestable(), s.state != 0);
        EXPECT_EQ(button.GetStateLayer(TorvinButton::LAYER_NORMAL)->IsHitTestable(), s.state == 0);
    }
}

TEST_F(Skin, ASwitchButtonThatIsOnShowsItsOnPictureAndIgnoresThePointer)
{
    Screen* screen = Open(0);
    auto* button = new TorvinSwitchButton;
    ASSERT_EQ(button->InitFromPsd(container.get(), L"t/in", L"t/ac", L"t/on", L"t/back"), CV_OK);
    button->SetButtonListener(screen);
    ASSERT_EQ(screen->AddWidget(button, nullptr), CV_OK);
    // The backdrop sits behind the state pictures.
    ASSERT_FALSE(button->GetCreatedLayers().empty());
    EXPECT_EQ(button->GetChildren().front(), button->GetCreatedLayers().front());
    EXPECT_FLOAT_EQ(button->GetStateLayer(TorvinSwitchButton::LAYER_ON)->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(button->GetStateLayer(TorvinSwitchButton::LAYER_NORMAL)->GetAlpha(), 1.0f);

    Click(320, 120);
    EXPECT_EQ(clicks, 1);

    button->SetChecked(true);
    struct Step
    {
        int frames;
        float onFade, onAlpha, normalAlpha;
    };
    // On fade at 5 per second: the on picture is opaque from a fade of 0.1, the others fade out
    // over 0.2 s.
    for (const Step& s :
         {Step{1, 1.0f / 12, 10.0f / 12, 11.0f / 12}, Step{1, 1.0f / 6, 1, 5.0f / 6}, Step{10, 1, 1, 0}})
    {
        SCOPED_TRACE(s.onFade);
        frames.OnMouseMove({10, 10});
        for (int i = 0; i < s.frames; ++i)
            ASSERT_EQ(button->Update(kStep), CV_OK);
        EXPECT_NEAR(button->GetOnFade(), s.onFade, 1e-4f);
        EXPECT_NEAR(button->GetStateLayer(TorvinSwitchButton::LAYER_ON)->GetAlpha(), s.onAlpha, 1e-4f);
        EXPECT_NEAR(button->GetStateLayer(TorvinSwitchButton::LAYER_NORMAL)->GetAlpha(), s.normalAlpha,
                    1e-4f);
    }
    // Movement and presses over it change nothing.
    frames.OnMouseMove({320, 120});
    EXPECT_EQ(button->GetState(), widget::Button::STATE_NORMAL);
    Click(320, 120);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetState(), widget::Button::STATE_NORMAL);

    button->SetChecked(false);
    Click(320, 120);
    EXPECT_EQ(clicks, 2);
}

// ---- Slider ----

// A slider on an open screen, reporting what its listener hears.
class SliderSkin : public Skin, public widget::SliderListener
{
protected:
    void SetUp() override
    {
        Skin::SetUp();
        screen = Open(0);
        slider = new TorvinSlider;
        slider->SetSliderListener(this);
        ASSERT_EQ(
            slider->InitFromPsd(container.get(), L"scroll/sound_line", L"scroll/dot_in", L"scroll/dot_in"),
            CV_OK);
        ASSERT_EQ(screen->AddWidget(slider, nullptr), CV_OK);
        heard.clear();
    }
    CVResultEnum OnSliderValueChanged(widget::Slider*, float value) override
    {
        heard.push_back({true, value});
        return CV_OK;
    }
    CVResultEnum OnSliderValueChanging(widget::Slider*, float value) override
    {
        heard.push_back({false, value});
        return CV_OK;
    }
    size_t Commits() const
    {
        size_t n = 0;
        for (const Heard& h : heard)
            n += h.committed;
        return n;
    }
    float DotX() const { return slider->GetDotHolder()->GetPosition().x; }
    // Scene x of a holder x: the control sits at the centre of its pictures, x 504.
    static float SceneX(float x) { return 504.0f + x; }

    struct Heard
    {
        bool committed;
        float value;
    };
    Screen* screen = nullptr;
    TorvinSlider* slider = nullptr;
    std::vector<Heard> heard;
};

TEST_F(SliderSkin, AfterInitTheDotSitsAtTheRightLimitWithTheMaximum)
{
    // Line 208 wide from x -104, dot 20 wide: limits half the dot in from the line's ends.
    EXPECT_FLOAT_EQ(slider->GetLeftLimit(), -94.0f);
    EXPECT_FLOAT_EQ(slider->GetRightLimit(), 102.0f);
    EXPECT_FLOAT_EQ(DotX(), 102.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(slider->GetDotHolder()->GetPosition().y, 0.0f);
    EXPECT_TRUE(slider->IsKindOf(widget::Slider::GetTypeIdStatic()));

    TorvinSlider fresh;
    fresh.SetSliderListener(this);
    ASSERT_EQ(fresh.InitFromPsd(container.get(), L"scroll/sound_line", L"scroll/dot_in", L""), CV_OK);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].committed);
    EXPECT_FLOAT_EQ(heard[0].value, 1.0f);
}

TEST_F(SliderSkin, APressOnTheLineGlidesTheDotThereWithOneCommit)
{
    // From the left end, a press 100 px right: 0.5 s at 200 px/s, eased at both ends.
    ASSERT_EQ(slider->SetValue(0.0f, true), CV_OK);
    ASSERT_FLOAT_EQ(DotX(), -94.0f);
    const float target = 6.0f;
    struct Case
    {
        const char* what;
        int releaseAfter; // frames after the press
        float dragTo;     // holder x the pointer moves to during the glide; NAN for none
        float releaseAt;  // holder x of the release; NAN: where the dot is
        float finalX;
    };
    // After the glide the release commits the place under the pointer, during it the glide's target.
    for (const Case& c : {Case{"released during the glide", 10, NAN, NAN, target},
                          Case{"released after the glide", 40, NAN, 30.0f, 30.0f},
                          Case{"released during the glide elsewhere", 10, NAN, 60.0f, target},
                          Case{"dragged during the glide", 10, 50.0f, NAN, 50.0f}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(slider->SetValue(0.0f, true), CV_OK);
        heard.clear();
        frames.OnMouseMove({SceneX(target), 305});
        frames.OnMouseDown({SceneX(target), 305}, input::MOUSE_LEFT);
        EXPECT_TRUE(slider->IsGliding());
        std::vector<float> xs;
        for (int i = 1; i <= 40; ++i)
        {
            if (i == 5 && !std::isnan(c.dragTo))
                frames.OnMouseDrag({SceneX(c.dragTo), 305});
            ASSERT_EQ(frames.Update(kStep), CV_OK);
            xs.push_back(DotX());
            if (i == c.releaseAfter)
                frames.OnMouseUp({SceneX(std::isnan(c.releaseAt) ? DotX() : c.releaseAt), 305},
                                 input::MOUSE_LEFT);
        }
        EXPECT_FALSE(slider->IsGliding());
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_FLOAT_EQ(DotX(), c.finalX);
        // Eased: slow start, a quarter of the way at a third of the time, halfway at half of it.
        if (std::isnan(c.dragTo))
        {
            EXPECT_NEAR(xs[9] + 94.0f, 100.0f * 0.25f, 0.5f);
            EXPECT_NEAR(xs[14] + 94.0f, 50.0f, 0.5f);
            EXPECT_LT(xs[28], target);
            EXPECT_FLOAT_EQ(xs[29], target);
        }
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_GE(xs[i], xs[i - 1]);
        ASSERT_EQ(Commits(), 1u);
        EXPECT_TRUE(heard.back().committed);
        EXPECT_NEAR(heard.back().value, (c.finalX + 94.0f) / 196.0f, 1e-5f);
        EXPECT_GT(heard.size(), 20u);
        EXPECT_NEAR(slider->GetValue(), (c.finalX + 94.0f) / 196.0f, 1e-5f);
    }
}

TEST_F(SliderSkin, DraggingTheDotFollowsThePointerClampedAndShrinksTheDot)
{
    // The press 3 px right of the dot's centre: the dot does not jump under the pointer.
    const float grab = SceneX(102.0f) + 3.0f;
    frames.OnMouseMove({grab, 305});
    frames.OnMouseDown({grab, 305}, input::MOUSE_LEFT);
    EXPECT_FALSE(slider->IsGliding());
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FLOAT_EQ(DotX(), 102.0f);
    Run(3);
    EXPECT_NEAR(slider->GetPressFade(), 0.5f, 1e-4f);
    Run(3);
    EXPECT_NEAR(slider->GetDotHolder()->GetScale().x, 0.95f, 1e-5f);

    struct Step
    {
        float pointerX; // scene x
        float dotX;
        float value;
    };
    for (const Step& s : {Step{grab - 98.0f, 4.0f, 0.5f}, Step{grab - 500.0f, -94.0f, 0.0f},
                          Step{grab + 500.0f, 102.0f, 1.0f}})
    {
        SCOPED_TRACE(s.pointerX);
        frames.OnMouseDrag({s.pointerX, 305});
        EXPECT_FLOAT_EQ(DotX(), s.dotX);
        ASSERT_FALSE(heard.empty());
        EXPECT_FALSE(heard.back().committed);
        EXPECT_FLOAT_EQ(heard.back().value, s.value);
    }
    frames.OnMouseUp({grab - 500.0f, 305}, input::MOUSE_LEFT);
    ASSERT_EQ(Commits(), 1u);
    EXPECT_FLOAT_EQ(heard.back().value, 0.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    Run(6);
    EXPECT_FLOAT_EQ(slider->GetDotHolder()->GetScale().x, 1.0f);
}

TEST_F(SliderSkin, EqualLimitsKeepTheDotAtTheLeftAndTheValueAtTheMinimum)
{
    // A line as wide as the dot plus two: no room between the limits.
    TorvinSlider narrow;
    narrow.SetSliderListener(this);
    ASSERT_EQ(narrow.InitFromPsd(container.get(), L"scroll/short_line", L"scroll/dot_in", L""), CV_OK);
    ASSERT_FLOAT_EQ(narrow.GetLeftLimit(), narrow.GetRightLimit());
    EXPECT_FLOAT_EQ(narrow.GetDotHolder()->GetPosition().x, narrow.GetLeftLimit());
    EXPECT_FLOAT_EQ(narrow.ValueAt(narrow.GetLeftLimit()), 0.0f);
    EXPECT_FALSE(std::isnan(narrow.ValueAt(narrow.GetLeftLimit() + 5)));

    // Equal minimum and maximum: the dot at the left limit.
    ASSERT_EQ(slider->SetMinValue(1.0f, true), CV_OK);
    EXPECT_FLOAT_EQ(DotX(), slider->GetLeftLimit());
}

TEST_F(SliderSkin, ASliderWithoutItsPicturesIsReported)
{
    const size_t logged = log.entries.size();
    TorvinSlider broken;
    EXPECT_NE(broken.InitFromPsd(container.get(), L"scroll/sound_line", L"scroll/none", L""), CV_OK);
    EXPECT_TRUE(Logged(logged, L"scroll/none"));
    EXPECT_EQ(broken.Update(kStep), CV_OK);
    TorvinSlider empty;
    EXPECT_NE(empty.InitFromPsd(container.get(), L"", L"", L""), CV_OK);
    EXPECT_EQ(empty.Update(kStep), CV_OK);
}

// ---- Hint bottle ----

class HintSkin : public Skin
{
protected:
    void SetUp() override
    {
        Skin::SetUp();
        gGameConfig.Load(L"res/no_configuration.xml");
        game->mGameMenuOpen = false;
    }
    void TearDown() override
    {
        gGameConfig.Load(L"res/no_configuration.xml");
        game->mHintTime = 60.0f;
        Skin::TearDown();
    }
    void Build(HintButton& bottle)
    {
        const std::wstring back = L"int/hint/back";
        ASSERT_EQ(bottle.Init(container.get(), back, back, back), CV_OK);
    }
    static void Run(HintButton& bottle, int frameCount)
    {
        for (int i = 0; i < frameCount; ++i)
            ASSERT_EQ(bottle.Update(kStep), CV_OK);
    }
};

TEST_F(HintSkin, AnEmptyBottleFillsInTenSecondsAndGlows)
{
    HintButton bottle;
    Build(bottle);
    EXPECT_FLOAT_EQ(bottle.GetHintTime(), 10.0f);
    // Drawn back to front: the state pictures, active, empty bottle, surface, mask, glow.
    const auto& children = bottle.GetChildren();
    ASSERT_GE(children.size(), 5u);
    EXPECT_EQ(children[children.size() - 1], bottle.GetGlowLayer());
    EXPECT_EQ(children[children.size() - 2], bottle.GetMaskLayer());
    EXPECT_EQ(children[children.size() - 3], bottle.GetSurfaceLayer());
    EXPECT_EQ(children[children.size() - 4], bottle.GetFillLayer());
    EXPECT_FLOAT_EQ(bottle.GetGlowLayer()->GetAlpha(), 0.0f);
    // The empty picture sits 2 px above its place, relative to the button at its pictures' centre.
    EXPECT_FLOAT_EQ(bottle.GetFillLayer()->GetPosition().x, -20.0f);
    EXPECT_FLOAT_EQ(bottle.GetFillLayer()->GetPosition().y, -42.0f);

    game->mHintTime = 0.0f;
    // The surface line: fill y + H - ratio H - half its height + 5, with H 80 and half 5.
    struct Step
    {
        int frames;
        bool surface, ready;
    };
    // Frames from empty (a charge of frames / 60), just off the line's 10 % and 95 % marks.
    const Step steps[] = {
        {1, false, false},  {61, true, false},   {300, true, false},
        {568, true, false}, {578, false, false}, {601, false, true},
    };
    int done = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.frames);
        Run(bottle, s.frames - done);
        done = s.frames;
        const float charge = std::min(10.0f, float(s.frames) / 60.0f), ratio = charge / 10.0f;
        EXPECT_NEAR(game->mHintTime, charge, 1e-3f);
        EXPECT_EQ(bottle.GetSurfaceLayer()->IsVisible(), s.surface);
        EXPECT_EQ(bottle.IsReady(), s.ready);
        EXPECT_NEAR(bottle.GetFillLayer()->GetFill(), ratio, 1e-4f);
        EXPECT_NEAR(bottle.GetSurfaceLayer()->GetPosition().y, -42.0f + 80.0f - ratio * 80.0f - 5.0f + 5.0f,
                    1e-3f);
    }
    Run(bottle, 1);
    EXPECT_TRUE(bottle.IsCharged());
    Run(bottle, 60);
    EXPECT_NEAR(bottle.GetGlowLayer()->GetAlpha(), 1.0f, 1e-4f);

    // A use empties it; the glow goes within a second.
    EXPECT_TRUE(bottle.TryUse());
    EXPECT_FLOAT_EQ(game->mHintTime, 0.0f);
    EXPECT_FALSE(bottle.IsCharged());
    Run(bottle, 61);
    EXPECT_FLOAT_EQ(bottle.GetGlowLayer()->GetAlpha(), 0.0f);
}

TEST_F(HintSkin, ARestoredChargeAboveTheFillTimeIsReadyAndSettles)
{
    HintButton bottle;
    Build(bottle);
    game->mHintTime = 12.0f;
    EXPECT_TRUE(bottle.IsReady());
    Run(bottle, 60);
    EXPECT_NEAR(game->mHintTime, 11.0f, 1e-3f);
    EXPECT_TRUE(bottle.IsReady());
    render::Graphics graphics(game->GetRender());
    EXPECT_EQ(bottle.DrawTree(&graphics), CV_OK);
    Run(bottle, 61);
    EXPECT_FLOAT_EQ(game->mHintTime, 10.0f);
    EXPECT_TRUE(bottle.IsCharged());
}

TEST_F(HintSkin, ABottleThatIsNotFullIgnoresAUseAndStandsStillWhileTheMenuIsOpenOrTheGameInactive)
{
    HintButton bottle;
    Build(bottle);
    game->mHintTime = 4.0f;
    EXPECT_FALSE(bottle.TryUse());
    EXPECT_FLOAT_EQ(game->mHintTime, 4.0f);
    for (bool* frozen : {&game->mGameMenuOpen, &game->mInactive})
    {
        *frozen = true;
        Run(bottle, 120);
        *frozen = false;
        EXPECT_FLOAT_EQ(game->mHintTime, 4.0f);
    }
    Run(bottle, 60);
    EXPECT_NEAR(game->mHintTime, 5.0f, 1e-3f);
}

TEST_F(HintSkin, AFillTimeThatIsNoTimeIsTakenAsTen)
{
    for (const char* value : {"0", "-1", "nonsense"})
    {
        SCOPED_TRACE(value);
        gGameConfig.SetValue("Main", "HintTime", value);
        const size_t logged = log.entries.size();
        HintButton bottle;
        EXPECT_FLOAT_EQ(bottle.GetHintTime(), 10.0f);
        EXPECT_EQ(log.entries.size(), logged + 1);
    }
    gGameConfig.SetValue("Main", "HintTime", "4");
    HintButton quick;
    EXPECT_FLOAT_EQ(quick.GetHintTime(), 4.0f);
}

TEST_F(HintSkin, ABottleWithoutItsPicturesIsReportedAndInert)
{
    HintButton bottle;
    const size_t logged = log.entries.size();
    const std::wstring back = L"int/hint/back";
    std::unique_ptr<file::ImageContainer> other(
        file::FileManager::Instance()->OpenImageContainer(base::StringToWString(folder + "/nohint", 1)));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(bottle.Init(other.get(), back, back, back), CV_OK);
    EXPECT_TRUE(Logged(logged, L"int/hint/hint_ac"));
    game->mHintTime = 3.0f;
    EXPECT_EQ(bottle.Update(kStep), CV_OK);
    render::Graphics graphics(game->GetRender());
    EXPECT_EQ(bottle.DrawTree(&graphics), CV_OK);
}

// ---- Interface sounds ----

// The game buttons' sounds, heard through the sound system's trace over the audio layer's pull mode.
class SoundSkin : public Skin
{
protected:
    void SetUp() override
    {
        Skin::SetUp();
        setenv("CORVANE_TRACE_SOUND", "1", 1);
        ASSERT_TRUE(bass::InitPull());
        TempTree::Write("data.dat/sound/enter.wav", sound_test::ToneWav(500, 0.1));
        TempTree::Write("data.dat/sound/press.wav", sound_test::ToneWav(700, 0.1));
        SoundTable::Instance()->Parse("buttonEnter = enter.wav\nbuttonPress = press.wav\n");
    }
    void TearDown() override
    {
        Skin::TearDown();
        SoundTable::Instance()->DeleteSounds();
        delete SoundSystem::InstancePtr();
        bass::Reset();
        unsetenv("CORVANE_TRACE_SOUND");
    }
    int Played(const std::wstring& file) const
    {
        int n = 0;
        for (const std::wstring& e : log.entries)
            n += e.find(L"sound play data.dat/sound/" + file) != std::wstring::npos;
        return n;
    }

    TempTree tree;
};

TEST_F(SoundSkin, AGameButtonSoundsOnEveryEntryAndEveryCapturedRelease)
{
    Screen* screen = Open(0.5f);
    gui::GButton* button = nullptr;
    ASSERT_EQ(CreateGButton(screen, &button, L"x/", L""), CV_OK);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int enters, presses, clicks;
    };
    const Step steps[] = {
        // The dialog still slides in: the button is disabled, and still it sounds.
        {"enter while disabled",
         [&] {
             frames.OnMouseMove({130, 115});
         },
         1, 0, 0},
        {"moving on it",
         [&] {
             frames.OnMouseMove({135, 118});
         },
         1, 0, 0},
        {"leaving",
         [&] {
             frames.OnMouseMove({10, 10});
         },
         1, 0, 0},
        {"usable: entering again",
         [&]
         {
             Run(31);
             frames.OnMouseMove({130, 115});
         },
         2, 0, 0},
        {"a click", [&] { Click(130, 115); }, 2, 1, 1},
        {"pressed, moved off, released",
         [&]
         {
             frames.OnMouseDown({130, 115}, input::MOUSE_LEFT);
             frames.OnMouseDrag({10, 10});
             frames.OnMouseUp({10, 10}, input::MOUSE_LEFT);
         },
         2, 2, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Played(L"enter.wav"), s.enters);
        EXPECT_EQ(Played(L"press.wav"), s.presses);
        EXPECT_EQ(clicks, s.clicks);
    }
}

// ---- Tooltip and banner ----

// The block font in the tooltip's and the banner's slots: 'a' advances 10, a line is 20 high.
class TextSkin : public Skin
{
protected:
    void SetUp() override
    {
        Skin::SetUp();
        const std::wstring blocks =
            base::StringToWString(std::string(CORVANE_FONT_FIXTURES_DIR) + "/blocks", 1);
        for (int slot : {3, 9, 10})
            ASSERT_EQ(game->LoadFont(blocks, 0.0f, game->mFonts[slot]), CV_OK);
        Pointer(100, 300);
    }
    void TearDown() override
    {
        for (int slot : {3, 9, 10})
            game->mFonts[slot] = {};
        Skin::TearDown();
    }
    static void Pointer(int x, int y)
    {
        game->mPointerPos[0] = x;
        game->mPointerPos[1] = y;
    }
    template <class T> static void Updates(T& display, int count)
    {
        for (int i = 0; i < count; ++i)
            display.Update(kStep);
    }
};

TEST_F(TextSkin, TheTooltipSlidesInOnceAndEndsAtTheScreensRightEdge)
{
    struct Case
    {
        const char* what;
        int pointerX;
        std::wstring text;
        int boxWidth;
        int firstX; // after one update: pointer + 10 - slide (1/6) * 10, or the clamp
        int restingX;
    };
    const Case cases[] = {
        {"in the open", 100, L"aaaa", 64, 109, 100},
        {"at the right edge", 900, std::wstring(29, L'a'), 314, 1024 - 314, 1024 - 314},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Sexy::ToolTip tip;
        Pointer(c.pointerX, 300);
        tip.Show(c.text);
        EXPECT_EQ(tip.GetText(), c.text);
        EXPECT_EQ(tip.GetBoxWidth(), c.boxWidth);
        EXPECT_EQ(tip.GetTextHeight(), 20);
        tip.Update(kStep);
        EXPECT_EQ(tip.GetX(), c.firstX);
        // y: pointer + 40 - slide * (20 + 45), truncated.
        EXPECT_EQ(tip.GetY(), 340 - 10);
        Updates(tip, 5);
        EXPECT_FLOAT_EQ(tip.GetSlide(), 1.0f);
        EXPECT_EQ(tip.GetX(), c.restingX);
        // At rest the box's bottom edge (y + 4 + 20) lies one pixel above the pointer.
        EXPECT_EQ(tip.GetY(), 300 - 25);
        EXPECT_NEAR(tip.GetOpacity(), 1.0f, 1e-5f);
        render::Graphics graphics(game->GetRender());
        tip.Draw(&graphics);
    }
}

TEST_F(TextSkin, TheTooltipHidesAfterThreeSecondsUnlessAskedAgain)
{
    Sexy::ToolTip tip;
    tip.Show(L"key");
    Updates(tip, 170);
    // The same text again restarts the delay and keeps no pending text.
    tip.Show(L"key");
    EXPECT_TRUE(tip.GetPendingText().empty());
    Updates(tip, 170);
    EXPECT_NEAR(tip.GetOpacity(), 1.0f, 1e-5f);
    Updates(tip, 20);
    EXPECT_NEAR(tip.GetOpacity(), 0.0f, 1e-5f);

    // Another text: the old one fades out first, then the new one comes in its place.
    tip.Show(L"box");
    Updates(tip, 7);
    EXPECT_EQ(tip.GetText(), L"box");
    Updates(tip, 6);
    EXPECT_NEAR(tip.GetOpacity(), 1.0f, 1e-5f);
}

TEST_F(TextSkin, TheBannerSlidesDownStaysItsReadingTimeAndSlidesUp)
{
    Sexy::MessageBubble banner({false, 0, 1024, 0, 0, 202, 0, 202, 8}, {1, 1, 1, 1});
    EXPECT_EQ(banner.GetLayoutWidth(), 620);
    // Twenty characters: 2.1 s.
    banner.Show(std::wstring(20, L'a'));
    EXPECT_FLOAT_EQ(banner.GetShowTime(), 2.1f);
    // The first update takes the text, then it comes down at 300 px/s (5 a frame) to its height of 20.
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_DOWN);
    EXPECT_EQ(banner.GetBannerHeight(), 20);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 0.0f);
    Updates(banner, 1);
    EXPECT_NEAR(banner.GetSlide(), 5.0f, 1e-3f);
    Updates(banner, 3);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_SHOWING);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 20.0f);
    // Fully down, it stays 2.1 s (126 frames, give or take the sum of the steps).
    int shown = 0;
    while (banner.GetState() == Sexy::MessageBubble::STATE_SHOWING && shown < 1000)
    {
        Updates(banner, 1);
        ++shown;
    }
    EXPECT_GE(shown, 126);
    EXPECT_LE(shown, 128);
    // Up at 500 px/s.
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_UP);
    Updates(banner, 2);
    EXPECT_NEAR(banner.GetSlide(), 20.0f - 2 * 500.0f / 60, 1e-3f);
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_IDLE);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 0.0f);
    EXPECT_TRUE(banner.GetText().empty());
}

TEST_F(TextSkin, TheBannerTakesRepeatsHidesAndEmptyTexts)
{
    Sexy::MessageBubble banner({false, 0, 1024, 0, 0, 202, 0, 202, 8}, {1, 1, 1, 1});
    // Idle: an empty text and a hide change nothing.
    banner.Show(L"");
    banner.Hide();
    Updates(banner, 10);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_IDLE);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 0.0f);

    banner.Show(L"welcome", 0, 0, 5.0f);
    Updates(banner, 6);
    ASSERT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_SHOWING);
    EXPECT_TRUE(banner.IsCovering(500, 20));
    EXPECT_FALSE(banner.IsCovering(500, 21));
    // The same text while it shows: nothing pending, it stays.
    banner.Show(L"welcome");
    EXPECT_TRUE(banner.GetPendingText().empty());
    Updates(banner, 10);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_SHOWING);

    // A hide: up at once.
    banner.Hide();
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_UP);
    // The same text while it slides up comes down again.
    banner.Show(L"welcome");
    EXPECT_EQ(banner.GetPendingText(), L"welcome");
    Updates(banner, 3);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_IDLE);
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_DOWN);
    EXPECT_EQ(banner.GetText(), L"welcome");
    // Eased: a quarter of the way down is less than a quarter of the height.
    Updates(banner, 1);
    EXPECT_LT(banner.GetOffset(), banner.GetSlide());
    render::Graphics graphics(game->GetRender());
    banner.Draw(&graphics);
}

} // namespace
