/*
 * Plays the QstMG_guitar puzzle, in which the player repeats a melody that grows by one note per
 * stage. The tests follow m_state from waiting through "Be ready", the countdown, the playing and
 * "Repeat" to the player's turn, then pluck strings by clicking on them. A press sounds at once
 * but is judged about a second later, so each check of an answer must wait that long. Eight stages
 * win, and a wrong colour leads back to stage 1.
 */
#include "MinigameHarness.h"

#include "Src/Game/quest/minigames/QstMG_guitar.h"

#include <string>

namespace
{

using namespace Sexy;
using minigame_test::LayerRow;
using minigame_test::MinigameTest;
using Guitar = QstMG_guitar;

// The three tables share one index, the colour number from 0 to 3 in the order red, green, yellow,
// blue. Reordering one of them alone would pair a string with the wrong picture or sound.
constexpr const char* kStrings[4] = {"r", "g", "y", "b"};
constexpr const char* kLit[4] = {"red", "green", "yellow", "blue"};
constexpr const wchar_t* kSounds[4] = {L"red", L"green", L"yellow", L"blue"};
constexpr int kStarX = 950, kStarY = 600;

int StringX(int colour) { return 200 + 100 * colour; }

std::vector<LayerRow> Strings(const std::string& missing = "")
{
    std::vector<LayerRow> rows;
    for (int c = 0; c < 4; ++c)
    {
        // The resting and the lit picture of a string share one rectangle. Strings are 60 wide at
        // a pitch of 100, so a click on one cannot touch its neighbour.
        rows.push_back({kStrings[c], StringX(c), 200, 60, 300});
        rows.push_back({kLit[c], StringX(c), 200, 60, 300});
    }
    rows.push_back({"lightning", 0, 0, 40, 80});
    rows.push_back({"star_off", 900, kStarY, 30, 30});
    rows.push_back({"star_on", kStarX, kStarY, 30, 30});
    std::erase_if(rows, [&](const LayerRow& row) { return row.name == missing; });
    return rows;
}

class ColourSequence : public MinigameTest
{
protected:
    Guitar* Make(const std::string& missing = "")
    {
        game = BuildAs<Guitar>("guitar_mg", Strings(missing));
        return game;
    }
    // Frames until the state is reached; false after a minute of frames.
    bool RunTo(int state)
    {
        // The state is checked before each frame, so one that is already reached costs no time.
        for (int i = 0; i < 3600; ++i)
        {
            if (game->m_state == state)
                return true;
            Frames(1);
        }
        return false;
    }
    // The click goes to the middle of the string: 30 of its 60 pixels across, and 350 between 200
    // and 500.
    void Pluck(int colour) { Click(StringX(colour) + 30, 350); }
    // At the player's turn: the colours 0.15 s apart, then the time to judge the last one.
    void Answer(const std::vector<int>& colours)
    {
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on and must
        // check the state for itself.
        ASSERT_TRUE(RunTo(Guitar::kPlayerTurn));
        for (int colour : colours)
        {
            Pluck(colour);
            // Nine frames at 60 a second make the 0.15 s. With the second that follows, the last
            // press is 1.15 s old and surely judged.
            Frames(9);
        }
        Seconds(1.0f);
    }
    std::vector<int> Melody(int count) const
    {
        std::vector<int> notes;
        for (int i = 0; i < count; ++i)
            notes.push_back(Guitar::kMelody[i]);
        return notes;
    }
    int StarsLit()
    {
        int lit = 0;
        // Lit stars stand 50 pixels apart going up from y 600, so the eighth is at 250. The unlit
        // picture is in a column of its own at x 900 and is not counted.
        for (int i = 0; i < 8; ++i)
            lit += Has(Drawn(), kStarX, kStarY - 50 * i, kStarX + 30, kStarY - 50 * i + 30);
        return lit;
    }
    Guitar* game = nullptr;
};

TEST_F(ColourSequence, TheStagesRunThroughTheirCaptionsNotesAndTurns)
{
    ASSERT_NE(Make(), nullptr);
    EXPECT_FALSE(game->m_isFrameShown);
    EXPECT_EQ(game->m_state, Guitar::kWaiting);
    EXPECT_EQ(game->m_caption, L"Press any key to start...");
    EXPECT_EQ(game->m_level, 0);
    EXPECT_EQ(game->m_captionScale, 2.0f) << "zoomed in and staying";
    EXPECT_EQ(StarsLit(), 0);

    // This point is away from the strings: any press starts the game, not just a pluck.
    Click(20, 20);
    EXPECT_EQ(game->m_state, Guitar::kBeReady);
    EXPECT_EQ(game->m_level, 1);
    EXPECT_EQ(game->m_caption, L"Be ready...");
    EXPECT_EQ(game->m_captionScale, 0.0f);
    EXPECT_EQ(StarsLit(), 1);
    struct Step
    {
        int state;
        const wchar_t* caption;
    } steps[] = {{Guitar::kThree, L"3"}, {Guitar::kTwo, L"2"}, {Guitar::kOne, L"1"}};
    for (const Step& step : steps)
    {
        ASSERT_TRUE(RunTo(step.state));
        EXPECT_EQ(game->m_caption, step.caption);
        // A string plucked during the countdown is neither heard nor kept.
        Pluck(Guitar::kRed);
    }
    EXPECT_TRUE(sounds.empty());
    ASSERT_TRUE(RunTo(Guitar::kPlaying));
    // The clock starts again with the playing state. The limit allows a little more than one frame
    // of about 0.017 s.
    EXPECT_LT(game->m_time, 0.02f);
    Frames(1);
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"red"}));
    ASSERT_TRUE(RunTo(Guitar::kRepeat));
    EXPECT_EQ(game->m_caption, L"Repeat");
    EXPECT_EQ(game->m_lastNote, -1);
    ASSERT_TRUE(RunTo(Guitar::kPlayerTurn));

    // Heard at once, judged a second later.
    sounds.clear();
    Pluck(Guitar::kRed);
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"red"}));
    // The two waits stand on either side of the one second delay: nothing is judged at 0.9 s, and
    // by 1.1 s the answer has passed the stage.
    Seconds(0.9f);
    EXPECT_TRUE(game->m_answers.empty());
    Drawn(); // the lit string and the lightning of the press
    Seconds(0.2f);
    EXPECT_EQ(game->m_state, Guitar::kBeReady);
    EXPECT_EQ(game->m_level, 2);

    // Stage 2: note n at second n.
    ASSERT_TRUE(RunTo(Guitar::kPlaying));
    sounds.clear();
    Seconds(0.5f);
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"red"}));
    Drawn();
    // The checks fall at 0.5, 1.1 and 2.1 s, away from the moments when a note starts. Red sounds
    // at 0, green at 1, and the turn to "Repeat" comes at 2.
    Seconds(0.6f);
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"red", L"green"}));
    Seconds(1.0f);
    EXPECT_EQ(game->m_state, Guitar::kRepeat);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(ColourSequence, AWrongColourStartsTheMelodyAgainFromOneNote)
{
    struct Case
    {
        const char* what;
        int level;
        std::vector<int> answer;
        // In the third case the first two colours alone would pass the stage, so the wrong third
        // one must count although the melody is already complete.
        bool fails;
    } cases[] = {
        {"a wrong first colour", 1, {Guitar::kGreen}, true},
        {"a wrong last colour", 2, {Guitar::kRed, Guitar::kYellow}, true},
        {"the last right and a wrong one judged together", 2, {Guitar::kRed, Guitar::kGreen, Guitar::kYellow}, true},
        {"a fourth right colour at level 3", 3, Melody(4), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Make(), nullptr);
        Click(20, 20);
        // Earlier stages are played through properly, as the level rises only by right answers.
        for (int level = 1; level < c.level; ++level)
            Answer(Melody(level));
        ASSERT_TRUE(RunTo(Guitar::kPlayerTurn));
        ASSERT_EQ(game->m_level, c.level);
        // All in one frame, all judged in one.
        for (int colour : c.answer)
            Pluck(colour);
        // The plucks all fall due together after one second, and the extra 0.05 s leaves three
        // frames for the judging.
        Seconds(1.05f);
        if (c.fails)
        {
            EXPECT_EQ(game->m_state, Guitar::kFailed);
            EXPECT_EQ(game->m_caption, L"Fail. Try again");
            ASSERT_TRUE(RunTo(Guitar::kBeReady));
            EXPECT_EQ(game->m_level, 1);
            EXPECT_EQ(game->m_caption, L"Be ready...");
        }
        else
        {
            EXPECT_EQ(game->m_state, Guitar::kPlayerTurn) << "neither passed nor failed";
            EXPECT_EQ(game->m_answers.size(), 4u);
            // Two more seconds show that the turn does not end by itself later on.
            Seconds(2.0f);
            EXPECT_EQ(game->m_state, Guitar::kPlayerTurn);
        }
    }
}

TEST_F(ColourSequence, EightRightStagesWinOnceAndLaterPressesCountForNothing)
{
    ASSERT_NE(Make(), nullptr);
    Click(20, 20);
    for (int level = 1; level <= 8; ++level)
    {
        SCOPED_TRACE(level);
        ASSERT_TRUE(RunTo(Guitar::kPlayerTurn));
        EXPECT_EQ(StarsLit(), level);
        Answer(Melody(level));
    }
    // The last stage leaves the state at the player's turn, so the state alone does not show the
    // win. Look at m_isWon for that.
    EXPECT_EQ(game->m_state, Guitar::kPlayerTurn);
    EXPECT_EQ(game->m_level, 8);
    EXPECT_EQ(Wins(), 1);
    EXPECT_TRUE(game->m_isWon);
    // A ninth press after the win is dropped: no failure, no read past the melody.
    Pluck(Guitar::kBlue);
    Seconds(1.5f);
    EXPECT_EQ(game->m_state, Guitar::kPlayerTurn);
    EXPECT_EQ(game->m_answers.size(), 8u);
    EXPECT_TRUE(game->m_presses.empty());
    EXPECT_EQ(Wins(), 1);
}

TEST_F(ColourSequence, AMissingPictureLeavesAQuietBoard)
{
    // One picture of each kind is left out in turn: a string, a star and the lightning. Each must
    // stop the whole game, so that neither the click nor the pluck gets it out of kWaiting.
    for (const char* missing : {"g", "star_on", "lightning"})
    {
        SCOPED_TRACE(missing);
        m_log.entries.clear();
        ASSERT_NE(Make(missing), nullptr);
        EXPECT_TRUE(game->m_isBoardEmpty);
        EXPECT_TRUE(Logged(L"mg/" + std::wstring(missing, missing + std::strlen(missing))));
        Click(20, 20);
        Seconds(8.0f);
        Pluck(Guitar::kRed);
        Seconds(2.0f);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(game->m_state, Guitar::kWaiting);
        EXPECT_EQ(Wins(), 0);
        Drawn();
    }
}

TEST(ColourSequenceSounds, EachColourPlaysItsSoundAndOthersNothing)
{
    std::vector<std::wstring> played;
    // The sound table is shared by the whole process and this hook refers to a local vector. It
    // must be taken off again before the test returns, or a later sound would write to a vector
    // that is gone.
    SoundTable::Instance()->onPlay = [&](const std::wstring& name) { played.push_back(name); };
    // The range goes one past the four colours at both ends, so -1 and 4 must play nothing.
    for (int colour = -1; colour <= 4; ++colour)
        Guitar::PlayColor(Guitar::TColors(colour));
    SoundTable::Instance()->onPlay = nullptr;
    EXPECT_EQ(played, (std::vector<std::wstring>{kSounds, kSounds + 4}));
}

} // namespace
