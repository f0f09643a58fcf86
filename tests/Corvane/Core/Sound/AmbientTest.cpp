// Ambient themes: the theme file and its bad forms, the random draws (seeded, and recomputed from
// the same sequence), delays and pauses, stopping with its fade, and the ambient volume.

#include "SoundTestSupport.h"

#include "Corvane/Core/Base/StringConv.h"

#include <tinyxml2.h>

using namespace sound_test;

namespace
{

// Writes theme files into a temporary tree, loads them into the ambient system, plays themes by
// name and key, and compares traces, channel volumes and theme maps after a stretch of mixed
// output. Two tests of TRandomValue come first and need no sound system; the others share the
// Ambient fixture, where a theme has to be loaded before PlayTheme can find it. PlayTheme itself
// starts no sound: the sounds start in Run, which mixes and updates. Where values are random, the
// test reseeds rand() and repeats the draws, so their number and order matter.
TEST(RandomValue, ANumberOrMinSlashMax)
{
    struct Row
    {
        const char* text;
        float min, max;
    };
    // Without a slash the number fills both ends; with one, a missing side becomes 0, so "/5" is 0
    // to 5 and "5/" is 5 to 0. A third part and letters after a number are ignored, and reversed
    // ends are not swapped.
    const Row rows[] = {
        {"0.5", 0.5f, 0.5f}, {"0.2/0.6", 0.2f, 0.6f}, {" 3/ 4", 3, 4},   {"abc", 0, 0},     {"1/2/3", 1, 2},
        {"/5", 0, 5},         {"5/", 5, 0},           {"0.8/0.2", 0.8f, 0.2f}, {"-1/1", -1, 1}, {"2s", 2, 2},
    };
    for (const Row& r : rows)
    {
        TRandomValue v;
        v.Init(r.text);
        EXPECT_EQ(v.min, r.min) << r.text;
        EXPECT_EQ(v.max, r.max) << r.text;
    }
}

TEST(RandomValue, DrawsRunFromMinInStepsOfOneTenThousandth)
{
    // Reversed ends count down: a rand() remainder of 5000 gives 0.8 - 0.6 * 0.5 = 0.5. The
    // largest remainder, 9999, gives about 0.20006, so min can be drawn but max cannot.
    const TRandomValue down{0.8f, 0.2f};
    srand(11);
    std::vector<int> r;
    for (int i = 0; i < 50; ++i)
        r.push_back(rand());
    // Seeding again gives Draw the numbers just recorded, and comparing them index by index fails
    // if a draw takes more than one.
    srand(11);
    for (int i = 0; i < 50; ++i)
        EXPECT_FLOAT_EQ(down.Draw(), float(0.8f + (0.2f - 0.8f) * ((r[size_t(i)] % 10000) / 10000.0)));
}

// The draw the ambient system makes next, from the same sequence.
float Next(float min, float max)
{
    // One rand() call goes into a draw even when min equals max, so Next(0, 0) returns 0 and still
    // moves the sequence on.
    return float(min + (max - min) * ((rand() % 10000) / 10000.0));
}

class Ambient : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        ambient = AmbientSoundSystem::Instance();
        for (const char* name : {"amb/a.wav", "amb/b.wav", "ambwind.wav", "amb/wind.wav", "wind.wav"})
            TempTree::Write(name, ToneWav(500, 3.0));
    }

    void LoadText(const std::string& xml)
    {
        TempTree::Write("res/ambient.xml", xml);
        ambient->Load(L"res/ambient.xml");
    }
    // A file with one theme "t" holding the given text, the directory "amb/".
    void LoadTheme(const std::string& body)
    {
        LoadText("<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir><Theme name=\"t\">" + body +
                 "</Theme></AmbientSound>");
    }
    TAmbientSound& SoundOf(const std::string& theme, size_t index)
    {
        return *ambient->GetThemes().at(theme)->sounds.at(index);
    }
    uint32_t ChannelOf(const std::string& theme, size_t index)
    {
        const TAmbientSound& s = SoundOf(theme, index);
        return s.current ? s.current->GetChannel() : 0;
    }
    size_t Plays() { return Traces("sound play ").size(); }

    AmbientSoundSystem* ambient = nullptr;
};

TEST_F(Ambient, EachStartDrawsFileVolumePanAndPauseInThatOrder)
{
    struct Row
    {
        const char* volume;
        float ambientVolume;
    };
    const Row rows[] = {{"0.2/0.6", 1.0f}, {"0.2/0.6", 0.5f}, {"0.5", 1.0f}, {"0.5", 0.4f}, {"0.8/0.2", 1.0f}};
    LoadTheme("<Pan>-1/1</Pan><Pause>1/2</Pause><Sound><File>a.wav</File><File>b.wav</File></Sound>");
    for (const Row& r : rows)
    {
        TAmbientTheme& theme = *ambient->GetThemes().at("t");
        theme.params.Volume.Init(r.volume);
        // The sound keeps parameters of its own, so the new range has to be set there too.
        theme.sounds[0]->params.Volume = theme.params.Volume;
        // The ambient volume scales the channel, not the drawn value: a draw of 0.4 at ambient
        // volume 0.5 leaves currentVolume at 0.4 and the channel at 0.2.
        ambient->SetVolume(r.ambientVolume);
        for (unsigned seed : {1u, 2u, 3u})
        {
            srand(seed);
            Next(0, 0); // the delay, at PlayTheme
            // With two files the remainder picks index 0 or 1. This draw and the three after it
            // belong to the start of the sound and must stay in this order, as swapping two would
            // give both the wrong number.
            const int file = rand() % 2;
            const float volume = Next(theme.params.Volume.min, theme.params.Volume.max);
            const float pan = Next(-1, 1);
            const float pause = Next(1, 2);

            srand(seed);
            ambient->PlayTheme("t", "k");
            // Taken after PlayTheme because the start comes with the next frame; the trace at this
            // index is then the one just started.
            const size_t before = Plays();
            Run(1.0 / 60);
            ASSERT_NE(ChannelOf("t", 0), 0u);
            EXPECT_EQ(Traces("sound play ").at(before), file ? "amb/b.wav" : "amb/a.wav");
            EXPECT_FLOAT_EQ(SoundOf("t", 0).currentVolume, volume);
            EXPECT_FLOAT_EQ(Volume(ChannelOf("t", 0)), volume * r.ambientVolume);
            // The fourth character tells the two forms apart: "0.5" has its terminator there,
            // "0.2/0.6" its slash.
            if (!r.volume[3])
            {
                EXPECT_FLOAT_EQ(volume, 0.5f);
            }
            else
            {
                EXPECT_GE(volume, std::min(theme.params.Volume.min, theme.params.Volume.max));
                EXPECT_LE(volume, std::max(theme.params.Volume.min, theme.params.Volume.max));
            }
            // A start value outside -1 to 1 makes a failed read show up in the comparison.
            float gotPan = 9;
            BASS_ChannelGetAttribute(ChannelOf("t", 0), BASS_ATTRIB_PAN, &gotPan);
            EXPECT_FLOAT_EQ(gotPan, pan);
            EXPECT_FLOAT_EQ(SoundOf("t", 0).timer, pause);
            // A sound still held would block the start for the next seed.
            SoundOf("t", 0).current.reset();
        }
    }
}

TEST_F(Ambient, AnAttemptWhileTheSoundStillPlaysStartsNothing)
{
    TempTree::Write("amb/eight.wav", ToneWav(500, 8.0));
    // Attempts fall at 0, 5 and 10 s. The one at 5 s finds the eight-second tone still playing and
    // sets the pause anew, so the end at 8 s does not bring a start before 10 s.
    LoadTheme("<Pause>5/5</Pause><Sound><File>eight.wav</File></Sound>");
    ambient->PlayTheme("t", "k");
    Run(0.1);
    EXPECT_EQ(Plays(), 1u);
    Run(5.0); // the attempt at 5 s
    EXPECT_EQ(Plays(), 1u);
    EXPECT_NE(ChannelOf("t", 0), 0u);
    Run(3.0); // the sound ended at 8 s and went
    EXPECT_EQ(ChannelOf("t", 0), 0u);
    Run(2.0); // the attempt at 10 s
    EXPECT_EQ(Plays(), 2u);
    EXPECT_NE(ChannelOf("t", 0), 0u);
}

TEST_F(Ambient, DelayIsInheritedFromTheThemeAndDefaultsToNothing)
{
    struct Row
    {
        const char* body;
        double quiet; // seconds with nothing started
    };
    const Row rows[] = {
        {"<Delay>2</Delay><Sound><File>a.wav</File></Sound>", 2.0},
        {"<Delay>2</Delay><Sound><Delay>1</Delay><File>a.wav</File></Sound>", 1.0},
        {"<Sound><File>a.wav</File></Sound>", 0.0},
    };
    int index = 0;
    for (const Row& r : rows)
    {
        const std::string name = "t" + std::to_string(index++);
        LoadText("<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir><Theme name=\"" + name + "\">" + r.body +
                 "</Theme></AmbientSound>");
        const size_t before = Plays();
        ambient->PlayTheme(name, name);
        if (r.quiet > 0)
        {
            // The two runs close in on the start: for a delay of 2 s nothing may play by 1.9 s,
            // and one sound must have started by 2.1 s.
            Run(r.quiet - 0.1);
            EXPECT_EQ(Plays(), before) << r.body;
        }
        Run(0.2);
        EXPECT_EQ(Plays(), before + 1) << r.body;
        ambient->StopTheme(name);
    }
}

TEST_F(Ambient, AtAmbientVolumeZeroNothingSoundsOrPilesUp)
{
    LoadTheme("<Pause>0.5</Pause><Sound><File>a.wav</File></Sound><Sound><File>b.wav</File></Sound>");
    ambient->SetVolume(0);
    ambient->PlayTheme("t", "k");
    Run(2.1);
    // Two sounds with attempts at 0, 0.5, 1, 1.5 and 2 s make ten plays. No attempt is blocked by
    // the one before it, because a silent sound is dropped at once.
    EXPECT_EQ(Plays(), 10u);
    EXPECT_EQ(ChannelOf("t", 0), 0u);
    EXPECT_EQ(ChannelOf("t", 1), 0u);
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<resource::ResourceSound>(), 0u);
    EXPECT_EQ(ToneHeard(output, {500}), 0);
}

TEST_F(Ambient, AStoppedThemeLeavesTheActiveMapOnceItsSoundsHaveFaded)
{
    LoadTheme("<Sound><File>a.wav</File></Sound>");
    ambient->PlayTheme("t", "k");
    Run(0.1);
    ambient->StopTheme("k");
    EXPECT_FALSE(ambient->GetThemes().at("t")->active);
    Run(0.9);
    // The fade lasts one second, so the entry is still there after 0.9 s and gone after 1.1 s,
    // while active turned false at the stop itself.
    EXPECT_EQ(ambient->GetActiveThemes().count("k"), 1u);
    EXPECT_GT(Volume(ChannelOf("t", 0)), 0.0f);
    Run(0.2);
    EXPECT_EQ(ambient->GetActiveThemes().count("k"), 0u);
    EXPECT_EQ(ambient->GetThemes().count("t"), 1u);
    EXPECT_EQ(Traces("ambient "), (std::vector<std::string>{"start t", "stop t"}));
}

TEST_F(Ambient, AStoppingThemeStartsNoNewSound)
{
    LoadTheme("<Sound><File>a.wav</File></Sound><Sound><Delay>0.5</Delay><File>b.wav</File></Sound>");
    ambient->PlayTheme("t", "k");
    Run(0.1);
    ambient->StopTheme("k");
    Run(1.2); // the second sound's delay ran out while the first faded
    EXPECT_EQ(Traces("sound play "), std::vector<std::string>{"amb/a.wav"});
    EXPECT_EQ(ambient->GetActiveThemes().count("k"), 0u);
}

TEST_F(Ambient, PlayingAStoppingThemeAgainMakesItActiveWithFreshDelays)
{
    LoadTheme("<Delay>0.5</Delay><Pause>0.2</Pause><Sound><File>a.wav</File></Sound>");
    ambient->PlayTheme("t", "k");
    Run(0.6);
    ambient->StopTheme("k");
    Run(0.3);
    ambient->PlayTheme("t", "k");
    EXPECT_TRUE(ambient->GetThemes().at("t")->active);
    // The new delay ends at 1.4 s, but the old sound fades until 1.6 s, so that attempt starts
    // nothing. Further attempts follow 0.2 s apart, and the second play comes before 1.9 s.
    EXPECT_FLOAT_EQ(SoundOf("t", 0).timer, 0.5f);
    Run(1.0); // the fading sound goes silent and is dropped; the next one starts
    EXPECT_EQ(Plays(), 2u);
    EXPECT_EQ(ambient->GetActiveThemes().count("k"), 1u);
}

TEST_F(Ambient, VolumeWhileStoppingIsAppliedAtOnceAndEndsTheFade)
{
    LoadTheme("<Volume>0.6</Volume><Sound><File>a.wav</File></Sound>");
    ambient->PlayTheme("t", "k");
    Run(0.1);
    ambient->StopTheme("k");
    Run(0.5);
    EXPECT_NEAR(Volume(ChannelOf("t", 0)), 0.3f, 0.02f);
    // Setting a volume replaces the running slide: 0.6 * 0.25 = 0.15 applies at once and stays.
    // With no slide reaching zero the entry remains in the map, until volume 0 silences the sound.
    ambient->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(Volume(ChannelOf("t", 0)), 0.15f);
    Run(1.0);
    EXPECT_FLOAT_EQ(Volume(ChannelOf("t", 0)), 0.15f);
    EXPECT_EQ(ambient->GetActiveThemes().count("k"), 1u);
    ambient->SetVolume(0); // as the game does on deactivation: the sound goes
    Run(0.1);
    EXPECT_EQ(ambient->GetActiveThemes().count("k"), 0u);
    EXPECT_EQ(Traces("volume ambient "), (std::vector<std::string>{"0.25", "0"}));
}

TEST_F(Ambient, KeysAndNamesThatAreNotThereDoNothing)
{
    LoadTheme("<Sound><File>a.wav</File></Sound>");
    ambient->PlayTheme("none", "k");
    ambient->StopTheme("k");
    ambient->PlayTheme("t", "k");
    ambient->StopTheme("other");
    Run(0.1);
    EXPECT_EQ(ambient->GetActiveThemes().size(), 1u);
    EXPECT_EQ(Plays(), 1u);
}

TEST_F(Ambient, OneThemeUnderTwoKeys)
{
    LoadTheme("<Sound><File>a.wav</File></Sound>");
    ambient->PlayTheme("t", "k1");
    ambient->PlayTheme("t", "k2");
    Run(0.1);
    EXPECT_EQ(ambient->GetActiveThemes().size(), 2u);
    // Both keys lead to the same theme object, which holds its sound once, so the second entry
    // starts no second sound.
    EXPECT_EQ(Plays(), 1u);
}

TEST_F(Ambient, TheDirectoryIsJoinedWithNothingBetween)
{
    struct Row
    {
        const char* dir; // null: no element
        const char* played;
    };
    const Row rows[] = {{"amb/", "amb/wind.wav"}, {"amb", "ambwind.wav"}, {nullptr, "wind.wav"}, {"", "wind.wav"}};
    int index = 0;
    for (const Row& r : rows)
    {
        // Directory and themes live in the system, so a new one keeps the last row's directory and
        // its theme "t" out of this row.
        delete AmbientSoundSystem::InstancePtr();
        ambient = AmbientSoundSystem::Instance();
        const std::string dir = !r.dir ? "" : *r.dir ? std::string("<AmbientSoundDir>") + r.dir + "</AmbientSoundDir>"
                                                     : "<AmbientSoundDir/>";
        LoadText("<AmbientSound>" + dir + "<Theme name=\"t\"><Sound><File>wind.wav</File></Sound></Theme></AmbientSound>");
        ambient->PlayTheme("t", "k");
        Run(0.05);
        EXPECT_EQ(Traces("sound play ").at(size_t(index++)), r.played) << (r.dir ? r.dir : "(none)");
    }
}

TEST_F(Ambient, ElementsWithoutTextCountAsAbsent)
{
    // The empty elements stand where an effect would show: the second directory must not clear
    // "amb/", the empty files must add no names, and a Pause holding a blank must leave the
    // theme's 3 in force.
    LoadText("<AmbientSound><AmbientSoundDir>amb/</AmbientSoundDir><AmbientSoundDir/>"
             "<Theme name=\"t\"><Volume/><Pause>3</Pause>"
             "<Sound><File/><File>a.wav</File><File></File><Pan></Pan><Pause> </Pause><Volume>0.3</Volume></Sound>"
             "</Theme></AmbientSound>");
    EXPECT_EQ(ambient->GetSoundDirectory(), "amb/");
    const TAmbientTheme& theme = *ambient->GetThemes().at("t");
    EXPECT_EQ(theme.params.Volume.min, 1.0f);
    EXPECT_EQ(theme.params.Pause.max, 3.0f);
    const TAmbientSound& s = *theme.sounds.at(0);
    EXPECT_EQ(s.files, std::vector<std::string>{"a.wav"});
    EXPECT_EQ(s.params.Pan.max, 0.0f);
    EXPECT_EQ(s.params.Pause.min, 3.0f);
    EXPECT_EQ(s.params.Volume.min, 0.3f);
}

TEST_F(Ambient, ThemesWithoutNameOrWithANameTakenAreSkipped)
{
    // A missing and an empty name are both skipped, and the second "t" with 0.9 does not replace
    // the first. "u" is kept although it holds no sounds, which makes two themes.
    LoadText("<AmbientSound><Theme><Volume>0.1</Volume></Theme><Theme name=\"\"/>"
             "<Theme name=\"t\"><Volume>0.2</Volume><Sound/></Theme>"
             "<Theme name=\"t\"><Volume>0.9</Volume></Theme><Theme name=\"u\"/></AmbientSound>");
    ASSERT_EQ(ambient->GetThemes().size(), 2u);
    EXPECT_EQ(ambient->GetThemes().at("t")->params.Volume.min, 0.2f);
    // A sound without files plays the directory's empty name: a silent sound, dropped at once.
    ambient->PlayTheme("t", "k");
    Run(0.05);
    EXPECT_EQ(ChannelOf("t", 0), 0u);
}

TEST_F(Ambient, ABadFileLoadsNothingAndSaysWhy)
{
    struct Row
    {
        const char* text; // null: no file
        const char* reason;
    };
    const Row rows[] = {
        {nullptr, "file not found"},
        {"<AmbientSound><Theme name=\"t\">", "Error"},
        {"<Ambient><Theme name=\"t\"/></Ambient>", "no AmbientSound element"},
        {"", "Error"},
        {"\xef\xbb\xbf<AmbientSound><Theme name=\"t\"><Sound><File>a.wav</Sound></Theme></AmbientSound>", "Error"},
    };
    for (const Row& r : rows)
    {
        std::filesystem::remove("res/ambient.xml");
        if (r.text)
            TempTree::Write("res/ambient.xml", r.text);
        const size_t before = log.entries.size();
        ambient->Load(L"res/ambient.xml");
        EXPECT_TRUE(ambient->GetThemes().empty()) << (r.text ? r.text : "(none)");
        ASSERT_EQ(log.entries.size(), before + 1) << (r.text ? r.text : "(none)");
        const std::string line = base::WStringToString(log.entries.back(), base::STRING_MODE_UTF8);
        EXPECT_NE(line.find("res/ambient.xml"), std::string::npos) << line;
        EXPECT_NE(line.find(r.reason), std::string::npos) << line;
    }
}

} // namespace
