/*
 * Holds the map's table of clusters and scenes, tracks which scenes are opened and carries those
 * flags and the current cluster to and from the player store. Load reads the file, and Parse hands
 * each entry to AddScene, which files the name and the opened flag under the same index in two
 * parallel maps. The table has to be filled before LoadFromProfile, which drops stored entries it
 * can't match. The hidden-object and chapter-start lookups use fixed lists and don't read the
 * table.
 */
#include "Src/Game/progress/ScenesInfo.h"

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/File/Prof.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace
{

const char* const kMain = "Main";

// The hidden-object scenes of the game and the map cluster each belongs to.
struct HogScene
{
    const wchar_t* name;
    int cluster;
};
const HogScene kHogScenes[] = {
    {L"cabin_hog_03_final", 0},
    {L"custom_hog_final", 0},
    {L"damaged_ship_hog_final", 0},
    {L"rent_hog_fin", 0},
    {L"gym_hog_final", 1},
    {L"messroom_hog_fin", 1},
    {L"observatory_hog_fin", 1},
    {L"vent_shaft_hog_final", 1},
    {L"viewing_platform_hog_final", 1},
    {L"25_lobby_hog_final", 2},
    {L"hotel_coridor_hog_fin", 2},
    {L"hotel_out_hog_final", 2},
    {L"35_cave_of_the_cultists_hog_fin", 3},
    {L"38_hog_final", 3},
    {L"lost_village_31_hog_final", 3},
};

// The first two pieces of the text cut at the separator, trimmed; missing pieces are empty.
std::pair<std::string, std::string> Cut(const std::string& text, char separator)
{
    base::basic_val_chain<char> chain(text, separator);
    std::pair<std::string, std::string> pieces;
    chain.get(&pieces.first);
    chain.get(&pieces.second);
    return pieces;
}

// "cluster_index" as atoi reads both halves.
std::pair<int, int> ClusterAndIndex(const std::string& key)
{
    const auto [cluster, index] = Cut(key, '_');
    // Text that doesn't start with a number reads as 0, so "2_5" gives {2, 5}, "2" gives {2, 0}
    // and "abc" gives {0, 0}.
    return {std::atoi(cluster.c_str()), std::atoi(index.c_str())};
}

} // namespace

void ScenesInfo::Load(const std::wstring& path)
{
    const std::string text = file::ReadTextFile(path);
    if (text.empty())
    {
        CV_LOG(L"Scenes table '%s' is missing or empty: the map has no clusters", path);
        return;
    }
    Parse(text);
}

void ScenesInfo::Parse(const std::string& text)
{
    Sexy::ForEachTableEntry(text, [this](const std::string& key, const std::string& name) {
        const auto [cluster, index] = ClusterAndIndex(key);
        AddScene(cluster, index, name);
    });
}

void ScenesInfo::AddScene(int cluster, int index, const std::string& name)
{
    ScenesInfoItem& item = mClusters[cluster];
    // emplace leaves an existing index alone, so a repeated key changes neither the scene's name
    // nor a flag that is already set.
    item.mScenes.emplace(index, name);
    item.mOpened.emplace(index, false);
}

std::string ScenesInfo::GetSceneName(int cluster, int index) const
{
    const auto c = mClusters.find(cluster);
    if (c == mClusters.end())
        return {};
    const auto s = c->second.mScenes.find(index);
    return s == c->second.mScenes.end() ? std::string() : s->second;
}

bool ScenesInfo::IsSceneOpened(int cluster, int index)
{
    const auto c = mClusters.find(cluster);
    // The index is checked in mScenes first, because operator[] on mOpened would insert a false
    // entry for an unknown one.
    if (c == mClusters.end() || !c->second.mScenes.count(index))
        return false;
    return c->second.mOpened[index];
}

void ScenesInfo::MarkSceneOpened(const std::string& name)
{
    for (auto& [id, item] : mClusters)
        for (const auto& [index, scene] : item.mScenes)
            if (scene == name)
                item.mOpened[index] = true;
}

int ScenesInfo::GetSceneCluster(const std::string& name) const
{
    // Counts the clusters passed so far: with ids 0, 2 and 5, a scene found in cluster 5 gives 2.
    int position = 0;
    for (const auto& [id, item] : mClusters)
    {
        for (const auto& [index, scene] : item.mScenes)
            if (scene == name)
                return position;
        ++position;
    }
    return -1;
}

int ScenesInfo::GetHogSceneCluster(const std::wstring& name)
{
    const auto hog = std::find_if(std::begin(kHogScenes), std::end(kHogScenes),
                                  [&name](const HogScene& h) { return name == h.name; });
    // 0 is also the cluster of listed scenes such as "rent_hog_fin", so the result doesn't tell a
    // caller whether the name was found.
    return hog == std::end(kHogScenes) ? 0 : hog->cluster;
}

void ScenesInfo::ResetOpenedFlags()
{
    for (auto& [id, item] : mClusters)
        for (auto& [index, opened] : item.mOpened)
            opened = false;
}

void ScenesInfo::SaveToProfile()
{
    std::string map;
    for (auto& [id, item] : mClusters)
    {
        for (const auto& [index, scene] : item.mScenes)
        {
            if (!map.empty())
                map += ',';
            // Cluster 1 with scene 3 opened and scene 4 closed becomes "1_3 1,1_4 0". Only the
            // numbers are stored, so renumbering the scenes in the table would move the flags to
            // other scenes.
            map += base::StrFormat("%d_%d %s", id, index, item.mOpened[index] ? "1" : "0");
        }
    }
    Prof* prof = Prof::Instance();
    prof->SetValue(kMain, "Map", map);
    prof->SetValue(kMain, "MapCurCluster", base::StrFormat("%d", mCurCluster));
}

void ScenesInfo::LoadFromProfile()
{
    Prof* prof = Prof::Instance();
    base::basic_val_chain<char> entries(prof->GetString(kMain, "Map"), ',', true);
    std::string entry;
    while (entries.get(&entry))
    {
        const auto [key, flag] = Cut(entry, ' ');
        if (flag != "1")
            continue;
        const auto [cluster, index] = ClusterAndIndex(key);
        // find is used instead of operator[] so that a stored entry for a cluster missing from the
        // table doesn't create an empty one.
        const auto c = mClusters.find(cluster);
        if (c != mClusters.end() && c->second.mScenes.count(index))
            c->second.mOpened[index] = true;
    }
    // Without the key the current cluster keeps its value, while text that isn't a number sets it
    // to 0.
    if (prof->HasValue(kMain, "MapCurCluster"))
        mCurCluster = std::atoi(prof->GetString(kMain, "MapCurCluster").c_str());
}

int ScenesInfo::GetChapterStartCluster(const std::wstring& scene)
{
    static const wchar_t* const kStarts[] = {L"viewing_platform_final", L"pir_hotel_final", L"jungle_03_fin"};
    // The array position gives the cluster, so "jungle_03_fin" at i = 2 returns 3. That leaves 0
    // free to mean no match, which FollowChapterStart tests for.
    for (int i = 0; i < 3; ++i)
        if (scene == kStarts[i])
            return i + 1;
    return 0;
}

void ScenesInfo::FollowChapterStart(const std::wstring& scene)
{
    if (const int cluster = GetChapterStartCluster(scene))
        mCurCluster = cluster;
}
