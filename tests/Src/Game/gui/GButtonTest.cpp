/*
 * Checks that game buttons get their captions, still update and draw when pictures are missing,
 * and make their sounds. A test opens a screen through the Skin fixture, lets CreateGButton build
 * a button from the pictures under a prefix such as x/, then reads the button's layers or sends
 * pointer events through the frame manager. What the calls do not return is read from the
 * fixture's log: the names of missing pictures, and the traced sounds that SoundSkin counts.
 * Clicks reach a counter in the fixture, which the screen raises as the button's listener.
 */
#include "SkinTest.h"

namespace skin_test
{
namespace
{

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
        ASSERT_EQ(CreateGButton(screen, game, &button, L"x/", c.id), CV_OK);
        EXPECT_EQ(button->GetButtonListener(), screen);
        EXPECT_EQ(button->widget::Widget::GetParent(), screen);
        EXPECT_FLOAT_EQ(button->GetAlpha(), 1.0f);
        const auto& made = button->GetCreatedLayers();
        ASSERT_EQ(made.size(), c.caption ? 1u : 0u);
        if (!c.caption)
            continue;
        auto* text = dynamic_cast<layer::TextLayer*>(made[0].get());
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
    // Taken before the failing call, so Logged searches only what comes after it. The later checks
    // can share this mark because each looks for a different picture name.
    const size_t logged = log.entries.size();
    EXPECT_NE(CreateGButton(screen, game, &button, L"half/", L"yes"), CV_OK);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(screen->GetWidgets().empty());
    EXPECT_TRUE(Logged(logged, L"half/pr"));
    // What it has still updates and draws.
    EXPECT_EQ(button->Update(kStep), CV_OK);
    render::Graphics graphics(game->GetRender());
    EXPECT_EQ(button->DrawTree(&graphics), CV_OK);
    // The screen did not take the button into its widgets, so the test has to delete it.
    delete button;

    TorvinButton torvin;
    EXPECT_NE(torvin.InitFromPsd(container.get(), L"t/in", L"t/missing"), CV_OK);
    EXPECT_TRUE(Logged(logged, L"t/missing"));
    EXPECT_EQ(torvin.GetStateLayer(TorvinButton::LAYER_OVER), nullptr);
    // The over state is chosen on purpose: its picture is the missing one, so the update and the
    // drawing meet the null layer.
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
        // The screen and its buttons go first, then the table's sounds, the sound system and last
        // the audio layer, so users go before what they use.
        Skin::TearDown();
        SoundTable::Instance()->DeleteSounds();
        delete SoundSystem::InstancePtr();
        bass::Reset();
        unsetenv("CORVANE_TRACE_SOUND");
    }
    int Played(const std::wstring& file) const
    {
        int n = 0;
        // Counts from the start of the test, as the log is never cleared between steps.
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
    ASSERT_EQ(CreateGButton(screen, game, &button, L"x/", L""), CV_OK);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        // Running totals after the step, not what the step adds: the click leaves enters at 2 and
        // raises presses from 0 to 1.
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
             // 31 frames are 0.517 s, just past the 0.5 s show effect even if the summed steps
             // round short. The pointer is off the button meanwhile.
             Run(31);
             frames.OnMouseMove({130, 115});
         },
         2, 0, 0},
        {"a click", [&] { Click(130, 115); }, 2, 1, 1},
        {"pressed, moved off, released",
         [&]
         {
             // The pointer already rests on the button after the click, so no entry sounds. The
             // release outside still sounds, raising presses to 2, but clicks stay at 1.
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

} // namespace
} // namespace skin_test
