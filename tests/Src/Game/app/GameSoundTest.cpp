// The game's sound wiring: the ambient themes loaded at start-up, the audio update in every game
// frame, and silence with paused output while the application is inactive.

#include "Corvane/Core/Widget/Dialog.h"
#include "Src/Game/app/Game.h"

#include "Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace sound_test;

namespace
{

// Drives the application's one Game object through its sound start-up, frame updates, activation
// changes and board switches, and checks volumes, traces and the mixed samples. Each test first
// writes the files it needs, then calls InitSound or plays sounds directly, and lets time pass
// through Frames, which appends what it mixes to the shared output buffer. The Game outlives each
// test, so SetUp insists on an active game and TearDown puts it back in that state.
class GameSound : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        game = dynamic_cast<Game*>(app::Application::Instance());
        ASSERT_NE(game, nullptr);
        ASSERT_FALSE(game->IsInactive());
    }
    void TearDown() override
    {
        // Reactivates even if a test stopped early while the game was inactive; otherwise the
        // check in SetUp would fail for the next test.
        game->OnApplicationActivate();
        SoundTest::TearDown();
    }

    // Game frames: output mixed, then the game's update.
    void Frames(double seconds)
    {
        // Two floats, left and right, for each of the kFrameStep samples of one game frame.
        std::vector<float> block(size_t(kFrameStep) * 2);
        // Rounded because the product may fall just short of a whole number: 0.1 gives 6 frames,
        // 0.2 gives 12.
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i)
        {
            // Mixing comes first, so that the update of the same frame can act on a sound that
            // ended within this block.
            bass::Mix(block.data(), kFrameStep);
            output.insert(output.end(), block.begin(), block.end());
            // A failure here leaves only Frames; the calling test goes on.
            ASSERT_EQ(game->UpdateGame(1.0f / 60), CV_OK);
        }
    }

    Game* game = nullptr;
};

TEST_F(GameSound, StartUpLoadsTheAmbientThemesAndSeedsRand)
{
    TempTree::Write("res/ambient.xml", "<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir>"
                                       "<Theme name=\"start\"><Sound><File>a.wav</File></Sound></Theme>"
                                       "</AmbientSound>");
    srand(1);
    const int unseeded[3] = {rand(), rand(), rand()};
    game->InitSound();
    const int seeded[3] = {rand(), rand(), rand()};
    EXPECT_FALSE(seeded[0] == unseeded[0] && seeded[1] == unseeded[1] && seeded[2] == unseeded[2]);
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    EXPECT_EQ(ambient->GetThemes().count("start"), 1u);
    EXPECT_EQ(ambient->GetSoundDirectory(), "amb/");
}

TEST_F(GameSound, StartUpWithoutTheThemeFileGoesOnWithNone)
{
    game->InitSound();
    EXPECT_TRUE(AmbientSoundSystem::Instance()->GetThemes().empty());
    // The missing file is reported once, by its path, and start-up still returns.
    EXPECT_EQ(CountLogLines("res/ambient.xml"), 1);
}

TEST_F(GameSound, EachGameFrameCarriesOutTheAudioEventsAndAdvancesTheThemes)
{
    TempTree::Write("amb/a.wav", ToneWav(500, 3.0));
    TempTree::Write("sfx/short.wav", ToneWav(700, 0.05));
    TempTree::Write("res/ambient.xml",
                    "<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir>"
                    "<Theme name=\"start\"><Delay>0.2</Delay><Sound><File>a.wav</File></Sound>"
                    "</Theme></AmbientSound>");
    game->InitSound();
    AmbientSoundSystem::Instance()->PlayTheme("start", "board");
    system->PlaySound("sfx/short", 1.0f);
    // 6 frames are 0.1 s: longer than the 0.05 s effect, shorter than the theme's 0.2 s delay.
    Frames(0.1);
    // The one-shot's end has been carried out; the theme waits for its delay.
    EXPECT_EQ(system->GetOneShotCount(), 0u);
    EXPECT_TRUE(Traces("sound play amb/").empty());
    // 12 more frames bring the total to 0.3 s, past the delay.
    Frames(0.2);
    EXPECT_EQ(Traces("sound play "), (std::vector<std::string>{"sfx/short", "amb/a.wav"}));
    // The output covers both calls of Frames, but the 700 Hz effect lasted only 0.05 s, so the
    // theme's 500 Hz outweighs it.
    EXPECT_EQ(ToneHeard(output, {500, 700}), 500);
}

TEST_F(GameSound, InactiveTheGameIsSilentAndPausedAndActiveItsVolumesComeBack)
{
    TempTree::Write("sfx/long.wav", ToneWav(500, 3.0));
    TempTree::Write("music/a.ogg", Tone440());
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    // The player's settings, as the options dialog stores and applies them.
    game->Player().mSoundVolume = 0.7f;
    game->Player().mMusicVolume = 0.5f;
    game->Player().mAmbientVolume = 0.6f;
    system->SetSoundVolume(0.7f);
    system->SetMusicVolume(0.5f);
    ambient->SetVolume(0.6f);
    system->PlayMusic("music/a.ogg");
    system->PlaySound("sfx/long", 1.0f);
    Frames(0.1);
    // Both tones sound; the effect at 0.7 is louder than the music at 0.5.
    EXPECT_EQ(ToneHeard(output, {440, 500}), 500);

    game->OnApplicationDeactivate();
    EXPECT_TRUE(game->IsInactive());
    EXPECT_EQ(system->GetSoundVolume(), 0.0f);
    EXPECT_EQ(system->GetMusicVolume(), 0.0f);
    EXPECT_EQ(ambient->GetVolume(), 0.0f);
    EXPECT_EQ(Volume(system->GetMusicStream()), 0.0f);
    // A second report changes nothing: what comes back are the player's settings.
    game->OnApplicationDeactivate();
    // Dropped so that the exact comparison with zero sees only samples mixed while inactive.
    output.clear();
    Frames(0.2);
    for (float v : output)
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(system->IsMusicPlaying());
    // The effect is held, not ended: it still counts as playing and can be heard again after
    // activation.
    EXPECT_EQ(system->GetOneShotCount(), 1u);

    game->OnApplicationActivate();
    EXPECT_FALSE(game->IsInactive());
    EXPECT_FLOAT_EQ(system->GetSoundVolume(), 0.7f);
    EXPECT_FLOAT_EQ(system->GetMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(ambient->GetVolume(), 0.6f);
    EXPECT_FLOAT_EQ(Volume(system->GetMusicStream()), 0.5f);
    output.clear();
    Frames(0.1);
    // The expected levels are 0.175 and 0.125; the tolerance of 0.02 is less than half their
    // distance, so swapped volumes would fail.
    EXPECT_NEAR(ToneLevel(output, 0, output.size() / 2, 500), 0.25 * 0.7, 0.02);
    EXPECT_NEAR(ToneLevel(output, 0, output.size() / 2, 440), 0.25 * 0.5, 0.02);
    // One drop and one return: the repeated deactivation adds no entry.
    EXPECT_EQ(Traces("volume music "), (std::vector<std::string>{"0.5", "0", "0.5"}));
}

// A board of the game that names an ambient theme.
class ThemedBoard : public widget::BaseBoard
{
public:
    // Matches the theme name in the test's ambient.xml, which is how setting this board starts
    // that theme.
    std::string GetAmbientSoundsId() override { return "start"; }
};

TEST_F(GameSound, TheMenuPlaysTheMenuTrackAndEndsTheThemeOfTheBoardBefore)
{
    TempTree::Write(Game::kMenuMusic, Tone440());
    TempTree::Write("res/ambient.xml", "<AmbientSound><Theme name=\"start\"><Sound><File>a.wav</File></Sound>"
                                       "</Theme></AmbientSound>");
    game->InitSound();
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    game->SetBoard(new ThemedBoard);
    ASSERT_EQ(ambient->GetActiveThemes().size(), 1u);
    EXPECT_EQ(ambient->GetActiveThemes().begin()->second->name, "start");

    // Without its pictures (none in this folder) the menu still plays.
    game->ShowMainMenu();
    EXPECT_EQ(system->GetCurrentMusic(), Game::kMenuMusic);
    EXPECT_TRUE(system->IsMusicPlaying());
    // The stop is traced before any frame runs; the list of active themes is checked only after
    // the frames below.
    EXPECT_EQ(Traces("ambient stop "), (std::vector<std::string>{"start"}));
    Frames(0.2);
    EXPECT_EQ(ToneHeard(output, {440, 660}), 440);
    EXPECT_TRUE(ambient->GetActiveThemes().empty());
    // The game lives on after the test, so the board is removed and the pointer cleared to leave
    // nothing for later tests.
    delete game->mCurrentBoard;
    game->mCurrentBoard = nullptr;
}

} // namespace
