#pragma once

#include <map>
#include <string>

// One map cluster (a chapter): its scenes by index and which of them the player has opened.
struct ScenesInfoItem
{
    std::map<int, std::string> mScenes;
    std::map<int, bool> mOpened;
};

// The game's map: the scenes of every cluster as "res/scenes.ini" lists them (lines such as
// 1_3=lost_village_31_hog_final), the scenes the player has opened and the cluster the map shows.
// The opened flags and the current cluster are kept in the player store under "Main".
class ScenesInfo
{
public:
    static constexpr const wchar_t* kFileName = L"res/scenes.ini";

    // An empty table with cluster 0 current; Load fills it.
    ScenesInfo() = default;
    // Reads the table file; a missing or empty file leaves the table empty, with one log line.
    void Load(const std::wstring& path = kFileName);
    // Reads the table from the file's text (byte-order mark and NUL already dealt with).
    void Parse(const std::string& text);

    // The first line naming an index wins.
    void AddScene(int cluster, int index, const std::string& name);
    // Empty when the table has no such cluster or index.
    std::string GetSceneName(int cluster, int index) const;
    bool IsSceneOpened(int cluster, int index);
    // Every index of every cluster that names the scene.
    void MarkSceneOpened(const std::string& name);
    // The position (0 for the first) in cluster-id order of the first cluster listing the scene,
    // not its id; -1 when none does.
    int GetSceneCluster(const std::string& name) const;
    // The cluster of a hidden-object scene from the game's fixed table; 0 for any other name.
    static int GetHogSceneCluster(const std::wstring& name);
    // The map cluster of a later chapter's opening scene ("viewing_platform_final" 1,
    // "pir_hotel_final" 2, "jungle_03_fin" 3); 0 for any other scene.
    static int GetChapterStartCluster(const std::wstring& scene);
    // Entering a chapter's opening scene turns the map to its cluster; other scenes change nothing.
    void FollowChapterStart(const std::wstring& scene);
    // Every opened flag false; the current cluster stays.
    void ResetOpenedFlags();

    // "Main"/"Map" (cluster_index flag, comma-joined, in order) and "Main"/"MapCurCluster".
    void SaveToProfile();
    // Opens the scenes "Main"/"Map" marks "1"; never closes one, so callers reset first.
    void LoadFromProfile();

    std::map<int, ScenesInfoItem> mClusters;
    int mCurCluster = 0;
};
