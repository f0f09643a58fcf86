// The interface sound table: the sounds.ini reader, one channel per file restarted on each play,
// the effects volume, and the names that play nothing.

#include "Src/Game/app/SoundTable.h"

#include "Support/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace sound_test;

namespace
{

class SoundTableTest : public SoundTest
{
protected:
    void TearDown() override
    {
        table->DeleteSounds();
        SoundTest::TearDown();
    }

    // Game frames of output, each followed by the sound system's update.
    void Frames(int count)
    {
        output.clear();
        Run(count / 60.0);
    }

    SoundTable* table = SoundTable::Instance();
};

TEST_F(SoundTableTest, LinesOfTheFileGiveNameAndFile)
{
    struct Case
    {
        const char* text;
        std::map<std::wstring, std::wstring> entries; // read back by name
        std::vector<std::wstring> absent;
    };
    const Case cases[] = {
        {"a1=press.ogg\n", {{L"a1", L"press.ogg"}}, {}},
        {"a2 \t=\t press.ogg \n", {{L"a2", L"press.ogg"}}, {}},
        {"a3=press.ogg\r\nb3=enter.ogg\r\n", {{L"a3", L"press.ogg"}, {L"b3", L"enter.ogg"}}, {}},
        // Spaces inside a name or a file go; a tab inside stays.
        {"a 4 = pre ss.ogg\n", {{L"a4", L"press.ogg"}}, {L"a 4"}},
        {"#a5=press.ogg\n# b5 = x.ogg\n", {}, {L"#a5", L"a5", L"b5"}},
        {"a6\n", {{L"a6", L""}}, {}},
        {"a7=press.ogg=other.ogg\n", {{L"a7", L"press.ogg"}}, {}},
        {"a8=first.ogg\na8=second.ogg\n", {{L"a8", L"second.ogg"}}, {}},
        {"\n   \n\t\n \r\n", {}, {L""}},
        {"a9=caf\xc3\xa9.ogg", {{L"a9", L"caf\u00e9.ogg"}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        table->Parse(c.text);
        for (const auto& [name, file] : c.entries)
        {
            ASSERT_EQ(table->GetNames().count(name), 1u) << base::WStringToString(name, 1);
            EXPECT_EQ(table->GetFileName(name), file);
        }
        for (const std::wstring& name : c.absent)
            EXPECT_EQ(table->GetNames().count(name), 0u) << base::WStringToString(name, 1);
    }
    // Reading adds to what is there.
    EXPECT_EQ(table->GetFileName(L"a1"), L"press.ogg");
    EXPECT_TRUE(table->GetSounds().empty());
}

TEST_F(SoundTableTest, TheFileIsReadWithoutItsByteOrderMarkAndAMissingOneAddsNothing)
{
    const size_t before = table->GetNames().size();
    table->Load(L"res/no_such_sounds.ini");
    EXPECT_EQ(table->GetNames().size(), before);
    TempTree::Write("res/sounds.ini", "\xEF\xBB\xBF" "bom1=press.ogg\n");
    table->Load();
    EXPECT_EQ(table->GetFileName(L"bom1"), L"press.ogg");
}

TEST_F(SoundTableTest, PlayingANameAgainRestartsItsOneChannel)
{
    TempTree::Write("data.dat/sound/press.wav", ToneWav(700, 0.5));
    table->Parse("restart=press.wav\nrestart_too=press.wav\n");
    system->SetSoundVolume(1.0f);
    Sound* first = table->Play(L"restart");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetChannel(), 0u);
    Frames(6);
    EXPECT_NEAR(ToneLevel(output, 0, output.size() / 2, 700), 0.25, 0.02);
    // The second play starts the same channel from the beginning: still one voice at one level.
    EXPECT_EQ(table->Play(L"restart"), first);
    EXPECT_EQ(bass::ChannelCount(), 1);
    Frames(6);
    EXPECT_NEAR(ToneLevel(output, 0, output.size() / 2, 700), 0.25, 0.02);
    // A name of the same file shares the channel.
    EXPECT_EQ(table->Play(L"restart_too"), first);
    EXPECT_EQ(table->GetSounds().size(), 1u);
    // Restarted 12 frames in, the 30-frame tone still sounds at frame 36.
    Frames(24);
    EXPECT_TRUE(first->IsPlaying());
    table->Pause(L"restart");
    EXPECT_FALSE(first->IsPlaying());
    table->Pause(L"never_listed");
}

TEST_F(SoundTableTest, TheEffectsVolumeIsUsedWhateverTheCallerAsks)
{
    TempTree::Write("data.dat/sound/press.wav", ToneWav(700, 0.5));
    table->Parse("volume_name=press.wav\n");
    system->SetSoundVolume(0.3f);
    Sound* sound = table->Play(L"volume_name", 1.0);
    ASSERT_NE(sound, nullptr);
    EXPECT_FLOAT_EQ(Volume(sound->GetChannel()), 0.3f);
    // The options change the effects volume: the next play takes it.
    system->SetSoundVolume(0.8f);
    table->Play(L"volume_name", 0.1);
    EXPECT_FLOAT_EQ(Volume(sound->GetChannel()), 0.8f);
}

TEST_F(SoundTableTest, ZeroVolumeAnUnknownNameAndAFileThatDoesNotLoadPlayNothing)
{
    TempTree::Write("data.dat/sound/press.wav", ToneWav(700, 0.5));
    table->Parse("silent=press.wav\nbroken=missing.wav\nempty_file\n");
    EXPECT_EQ(table->Play(L"silent", 0.0), nullptr);
    EXPECT_EQ(table->Play(L"not_listed"), nullptr);
    EXPECT_TRUE(table->GetSounds().empty());
    // Forced, zero plays (at the effects volume all the same).
    system->SetSoundVolume(1.0f);
    EXPECT_NE(table->Play(L"silent", 0.0, true), nullptr);

    // The sound system's answer for a file it cannot load is kept and not asked for again.
    Sound* broken = table->Play(L"broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->GetChannel(), 0u);
    EXPECT_EQ(table->Play(L"broken"), broken);
    Sound* empty = table->Play(L"empty_file");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetChannel(), 0u);
    EXPECT_EQ(table->GetSounds().size(), 3u);
    // Only the forced one sounds.
    Frames(3);
    EXPECT_EQ(ToneHeard(output, {700}, output.size() / 2), 700);
}

} // namespace
