// The demo's sample players: each profiles.xml loads into the progress record and the map state,
// saves and is written again byte for byte.
#include "ProgressTest.h"

#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/ScenesInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace progress_test
{
namespace
{

std::vector<std::filesystem::path> Samples()
{
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(CORVANE_DEMO_DIR "/profiles"))
        samples.push_back(entry.path());
    // Directory iteration has no set order, so sorting keeps the runs alike.
    std::sort(samples.begin(), samples.end());
    return samples;
}

class ProfileSamples : public ProgressTest
{
};

TEST_F(ProfileSamples, EveryPlayerLoadsAndSavesUnchanged)
{
    const std::vector<std::filesystem::path> samples = Samples();
    // Without a minimum, an empty directory would let the loop below pass without checking a
    // thing.
    ASSERT_GE(samples.size(), 4u);
    const std::string scenesIni = TempTree::Read(CORVANE_DEMO_RESOURCES "/res/scenes.ini");
    for (const std::filesystem::path& sample : samples)
    {
        SCOPED_TRACE(sample.filename().string());
        const std::string bytes = TempTree::Read(sample.string());
        m_data.WriteProfiles(bytes);
        // The name and values of the sample before are dropped, so what is saved below comes from
        // this file.
        m_prof.RenameProfile(L"");
        m_prof.Clear();
        m_prof.Load();

        Sexy::PlayerInfo info;
        ScenesInfo map;
        // The map gets its scenes from the ini text first, and the profile's state is then loaded
        // onto them.
        map.Parse(scenesIni);
        info.Load();
        map.LoadFromProfile();
        // The record and the map both save into the same store before the single write to disk, so
        // neither may disturb the other's values.
        info.Save();
        map.SaveToProfile();
        ASSERT_EQ(m_prof.Save(), CV_OK);
        EXPECT_EQ(m_data.ReadProfiles(), bytes);
    }
    // Loading and saving the samples must not log anything either.
    EXPECT_TRUE(m_log.entries.empty());
}

TEST_F(ProfileSamples, TheStoryPlayersHoldWhatTheyShould)
{
    struct Case
    {
        const char* sample;
        const wchar_t* player;
        float progress;
        bool complete;
        size_t parts;
        int openedScenes;
    };
    const Case cases[] = {
        {"fresh", L"Anna", 0.0f, false, 0, 0},
        {"chapter3", L"Bruno", 0.6f, false, 1, 4},
        {"complete", L"Clara", 1.0f, true, 1, 5},
        {"platform", L"Greta", 0.4f, false, 1, 3},
        {"six_players", L"Dora", 0.2f, false, 1, 2},
    };
    ScenesInfo map;
    map.Parse(TempTree::Read(CORVANE_DEMO_RESOURCES "/res/scenes.ini"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sample);
        m_data.WriteProfiles(TempTree::Read(std::string(CORVANE_DEMO_DIR "/profiles/") + c.sample + ".xml"));
        m_prof.RenameProfile(L"");
        m_prof.Clear();
        m_prof.Load();
        EXPECT_EQ(m_prof.GetPlayerName(), c.player);
        Sexy::PlayerInfo info;
        info.Load();
        // One map serves all rows. Without the reset, the 5 scenes opened by "complete" would
        // still be counted for "platform", which expects 3.
        map.ResetOpenedFlags();
        map.LoadFromProfile();
        EXPECT_FLOAT_EQ(info.mProgress, c.progress);
        EXPECT_EQ(info.mIsGameComplete, c.complete);
        EXPECT_EQ(info.mParts.size(), c.parts);
        int opened = 0;
        // Goes through every scene of every cluster, adding 1 for each opened one.
        for (auto& [id, item] : map.mClusters)
            for (auto& [index, name] : item.mScenes)
                opened += map.IsSceneOpened(id, index);
        EXPECT_EQ(opened, c.openedScenes);
    }
    // The store still holds the last row's file, so "six_players" has to stay at the end of the
    // table.
    EXPECT_EQ(m_prof.GetProfileNames().size(), 6u);
}

} // namespace
} // namespace progress_test
