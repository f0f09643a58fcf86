/*
 * Checks how the hint bottle charges, empties and shows its level. The charge is not kept in the
 * button but in game->mHintTime, which Update moves towards the fill time and TryUse sets back to
 * zero, so the tests write that field to start from a chosen level. They then step the bottle by
 * sixtieths of a second and compare the charge, the ready state and the layers. The game and its
 * configuration are shared between tests, so the HintSkin fixture resets them around each one.
 */
#include "Corvane/Core/File/IniXml.h"
#include "SkinTest.h"

namespace skin_test
{
namespace
{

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
        // The game object lasts for the whole suite, so a charge left here would reach the next
        // test.
        game->mHintTime = 60.0f;
        Skin::TearDown();
    }
    void Build(HintButton& bottle)
    {
        const std::wstring back = L"int/hint/back";
        ASSERT_EQ(bottle.Init(container.get(), back, back, back), CV_OK);
    }
    // Hides Skin::Run, which updates the frame manager. These bottles are on no screen, so they
    // have to be updated directly.
    static void Run(HintButton& bottle, int frameCount)
    {
        for (int i = 0; i < frameCount; ++i)
            ASSERT_EQ(bottle.Update(kStep), CV_OK);
    }
};

TEST_F(HintSkin, AnEmptyBottleFillsInTenSecondsAndGlows)
{
    HintButton bottle(game);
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
    // The pictures are centred on (620, 640) and the empty one starts at (600, 600), so y is 600 -
    // 640 - 2 = -42.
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
        // The table counts frames from empty, so only the difference is run: from 61 to 300 that
        // is 239 updates.
        Run(bottle, s.frames - done);
        done = s.frames;
        const float charge = std::min(10.0f, float(s.frames) / 60.0f), ratio = charge / 10.0f;
        EXPECT_NEAR(game->mHintTime, charge, 1e-3f);
        // The line shows between the two marks: 61 frames are 10.2 % and 568 are 94.7 %, both
        // visible, while 578 are 96.3 % and hide it again.
        EXPECT_EQ(bottle.GetSurfaceLayer()->IsVisible(), s.surface);
        EXPECT_EQ(bottle.IsReady(), s.ready);
        EXPECT_NEAR(bottle.GetFillLayer()->GetFill(), ratio, 1e-4f);
        // Half full, at 300 frames, this gives -42 + 80 - 40 - 5 + 5 = -2. The place is checked
        // even while the line is hidden.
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
    // One frame more than a second, so rounding in the steps cannot leave a trace of glow. The
    // bottle recharges meanwhile, but only to about a tenth.
    Run(bottle, 61);
    EXPECT_FLOAT_EQ(bottle.GetGlowLayer()->GetAlpha(), 0.0f);
}

TEST_F(HintSkin, ARestoredChargeAboveTheFillTimeIsReadyAndSettles)
{
    HintButton bottle(game);
    Build(bottle);
    game->mHintTime = 12.0f;
    EXPECT_TRUE(bottle.IsReady());
    Run(bottle, 60);
    EXPECT_NEAR(game->mHintTime, 11.0f, 1e-3f);
    EXPECT_TRUE(bottle.IsReady());
    render::Graphics graphics(game->GetRender());
    EXPECT_EQ(bottle.DrawTree(&graphics), CV_OK);
    Run(bottle, 61);
    // A charge above the fill time sinks by one a second and stops at 10; without the stop, 121
    // frames would take it to 9.98.
    EXPECT_FLOAT_EQ(game->mHintTime, 10.0f);
    EXPECT_TRUE(bottle.IsCharged());
}

TEST_F(HintSkin, ABottleThatIsNotFullIgnoresAUseAndStandsStillWhileTheMenuIsOpenOrTheGameInactive)
{
    HintButton bottle(game);
    Build(bottle);
    game->mHintTime = 4.0f;
    EXPECT_FALSE(bottle.TryUse());
    EXPECT_FLOAT_EQ(game->mHintTime, 4.0f);
    // Each flag is tried alone and cleared again, for the game outlives the test. Were the bottle
    // not frozen, 120 frames would raise the charge from 4 to 6.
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
        HintButton bottle(game);
        // No Init is needed: the fill time is known from the configuration alone, so the value
        // must be set before the bottle is made. A bad one costs exactly one log line.
        EXPECT_FLOAT_EQ(bottle.GetHintTime(), 10.0f);
        EXPECT_EQ(log.entries.size(), logged + 1);
    }
    gGameConfig.SetValue("Main", "HintTime", "4");
    HintButton quick(game);
    EXPECT_FLOAT_EQ(quick.GetHintTime(), 4.0f);
}

TEST_F(HintSkin, ABottleWithoutItsPicturesIsReportedAndInert)
{
    HintButton bottle(game);
    const size_t logged = log.entries.size();
    const std::wstring back = L"int/hint/back";
    // This set holds the back picture but no hint_ac, so Init finds the state pictures and fails
    // on the bottle's own.
    std::unique_ptr<file::ImageContainer> other(
        file::FileManager::Instance()->OpenImageContainer(base::StringToWString(folder + "/nohint", 1)));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(bottle.Init(other.get(), back, back, back), CV_OK);
    EXPECT_TRUE(Logged(logged, L"int/hint/hint_ac"));
    // A part charge gives the update a level to show although the layers for it are missing.
    game->mHintTime = 3.0f;
    EXPECT_EQ(bottle.Update(kStep), CV_OK);
    render::Graphics graphics(game->GetRender());
    EXPECT_EQ(bottle.DrawTree(&graphics), CV_OK);
}

} // namespace
} // namespace skin_test
