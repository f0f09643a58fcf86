/*
 * Checks the scenes table: parsing lines such as 1_2=beach into clusters of indexed scene names,
 * looking scenes up by name and by position, and keeping the opened flags and the current cluster
 * in the player store. Names and Opened flatten a table into nested maps, so one comparison covers
 * a whole table. The table tests parse text or read a scenes file; the MapState tests add the
 * store fixture and a small table that they change, save and load. MarkSceneOpened works by scene
 * name, so parsing has to come before it.
 */
#include "ProgressTest.h"

#include "Src/Game/progress/ScenesInfo.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

namespace progress_test
{
namespace
{

// Cluster id -> index -> scene name.
using Table = std::map<int, std::map<int, std::string>>;

Table Names(const ScenesInfo& info)
{
    Table table;
    for (const auto& [id, item] : info.mClusters)
        table[id] = item.mScenes;
    return table;
}

// Cluster id -> index -> opened, for every named index.
std::map<int, std::map<int, bool>> Opened(ScenesInfo& info)
{
    std::map<int, std::map<int, bool>> opened;
    // The walk goes over the named indexes, so an opened flag stored for an index without a name
    // does not show up in the result.
    for (const auto& [id, item] : info.mClusters)
        for (const auto& [index, name] : item.mScenes)
            opened[id][index] = info.IsSceneOpened(id, index);
    return opened;
}

TEST(ScenesTable, LinesReadIntoClusters)
{
    struct Case
    {
        const char* what;
        std::string text;
        Table expected;
    };
    const Case cases[] = {
        {"plain lines",
         "1_1=cabin\n1_2=beach\n2_1=deck\n",
         {{1, {{1, "cabin"}, {2, "beach"}}}, {2, {{1, "deck"}}}}},
        {"CRLF line ends and blank lines",
         "1_1=cabin\r\n\r\n\n1_2=beach\r\n",
         {{1, {{1, "cabin"}, {2, "beach"}}}}},
        {"spaces anywhere are removed", "  1 _ 2 = cave_a  \n", {{1, {{2, "cave_a"}}}}},
        {"the first line of an index wins", "1_2 = cave_a\n1_2=cave_b\n", {{1, {{2, "cave_a"}}}}},
        {"tabs inside a name stay, tabs at the ends go", "\t1_1=\tca\tbin\t\n", {{1, {{1, "ca\tbin"}}}}},
        {"a # key is a comment", "#1_1=x\n# 2_1=y\n3_1=z\n", {{3, {{1, "z"}}}}},
        {"a # later in the key is not", "1_1#=x\n", {{1, {{1, "x"}}}}},
        {"a key without _ is index 0", "4=lone\n", {{4, {{0, "lone"}}}}},
        {"text that is not a number reads 0", "a_b=zero\nx1_2y=two\n", {{0, {{0, "zero"}, {2, "two"}}}}},
        {"a line without = has an empty name", "5_5\n", {{5, {{5, ""}}}}},
        {"further = pieces are ignored", "1_1=a=b\n", {{1, {{1, "a"}}}}},
        {"an empty text", "", {}},
        {"only blanks", " \t \n\r\n", {}},
    };
    for (const Case& c : cases)
    {
        ScenesInfo info;
        info.Parse(c.text);
        EXPECT_EQ(Names(info), c.expected) << c.what;
        EXPECT_EQ(info.mCurCluster, 0) << c.what;
        // Parsing has to give each named index its own opened entry, including index 0 and indexes
        // with an empty name, or the two maps drift apart.
        for (const auto& [id, item] : info.mClusters)
            EXPECT_EQ(item.mOpened.size(), item.mScenes.size()) << c.what;
    }
}

TEST(ScenesTable, TheFileThroughTheFileSystem)
{
    TempTree tree;
    LogCapture log;
    {
        // The literal is split after the byte order mark because a hex escape takes in the hex
        // digits that follow it, and 1_1 starts with one. The blank after \0 does the same for the
        // octal escape, which would otherwise swallow the 3.
        TempTree::Write("res/scenes.ini", "\xEF\xBB\xBF"
                                          "1_1=cabin\r\n2_1=deck\0 3_1=after_nul\n");
        ScenesInfo info;
        info.Load();
        EXPECT_EQ(Names(info), (Table{{1, {{1, "cabin"}}}, {2, {{1, "deck"}}}}));
        EXPECT_TRUE(log.entries.empty());
    }
    // The empty string stands for an empty file and nullptr for a missing one; both must leave an
    // empty table and one log entry.
    for (const char* text : std::initializer_list<const char*>{"", nullptr})
    {
        std::filesystem::remove("res/scenes.ini");
        if (text)
            TempTree::Write("res/scenes.ini", text);
        // Counted after the file is set up, so the difference checked below belongs to the load
        // alone.
        const size_t logged = log.entries.size();
        ScenesInfo info;
        info.Load();
        EXPECT_TRUE(info.mClusters.empty());
        ASSERT_EQ(log.entries.size(), logged + 1);
        EXPECT_NE(log.entries.back().find(L"res/scenes.ini"), std::wstring::npos) << log.entries.back();
        // The map and the music find no cluster and go on.
        EXPECT_EQ(info.GetSceneCluster("cabin"), -1);
        EXPECT_EQ(info.GetSceneName(1, 1), "");
        EXPECT_FALSE(info.IsSceneOpened(1, 1));
    }
}

TEST(ScenesTable, QueriesByNameAndPosition)
{
    ScenesInfo demo;
    demo.Parse("1_1=cabin_2048\n1_2=beach_right_side\n2_1=viewing_platform_final\n3_1=pir_hotel_final\n"
               "4_1=jungle_03_fin\n");
    // Clusters are ordered by id and not by line: id 2 is at position 0 and id 7 at position 1.
    // The name late is in both, and the lookup gives the first position, 0.
    ScenesInfo sparse;
    sparse.Parse("7_1=late\n2_3=early\n2_4=late\n");
    struct Case
    {
        ScenesInfo* info;
        const char* name;
        int position;
    };
    const Case cases[] = {
        {&demo, "cabin_2048", 0},
        {&demo, "beach_right_side", 0},
        {&demo, "viewing_platform_final", 1},
        {&demo, "pir_hotel_final", 2},
        {&demo, "jungle_03_fin", 3},
        {&demo, "cabin_hog_03_final", -1},
        {&demo, "", -1},
        {&sparse, "early", 0},
        {&sparse, "late", 0},
        {&sparse, "LATE", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.info->GetSceneCluster(c.name), c.position) << c.name;

    // This lookup takes the cluster id and the scene index as written in the table, while
    // GetSceneCluster above returns a position counted from 0. An unknown id or index gives an
    // empty name.
    EXPECT_EQ(demo.GetSceneName(1, 2), "beach_right_side");
    EXPECT_EQ(demo.GetSceneName(1, 3), "");
    EXPECT_EQ(demo.GetSceneName(9, 1), "");
    EXPECT_EQ(sparse.GetSceneName(7, 1), "late");
}

TEST(ScenesTable, TheFixedTableOfHiddenObjectScenes)
{
    const std::pair<const wchar_t*, int> cases[] = {
        {L"cabin_hog_03_final", 0},
        {L"rent_hog_fin", 0},
        {L"gym_hog_final", 1},
        {L"viewing_platform_hog_final", 1},
        {L"25_lobby_hog_final", 2},
        {L"hotel_out_hog_final", 2},
        {L"35_cave_of_the_cultists_hog_fin", 3},
        {L"38_hog_final", 3},
        {L"lost_village_31_hog_final", 3},
        {L"38_HOG_FINAL", 0},
        {L"cabin_2048", 0},
        {L"", 0},
    };
    // The function is static and needs no parsed table. A name it does not know gives 0, the same
    // answer as for the first cluster's scenes, so callers cannot tell the two apart. The wide
    // name is narrowed character by character for the message, which works because the names are
    // plain ASCII.
    for (const auto& [name, cluster] : cases)
        EXPECT_EQ(ScenesInfo::GetHogSceneCluster(name), cluster) << std::string(name, name + wcslen(name));
}

TEST(ScenesTable, OpenedFlags)
{
    ScenesInfo info;
    info.Parse("1_1=cave\n1_2=hut\n2_5=cave\n");
    EXPECT_FALSE(info.IsSceneOpened(1, 1));
    // Marking goes by name, so cave opens both 1_1 and 2_5, while a name missing from the table
    // changes nothing.
    info.MarkSceneOpened("cave");
    info.MarkSceneOpened("nowhere");
    EXPECT_EQ(Opened(info),
              (std::map<int, std::map<int, bool>>{{1, {{1, true}, {2, false}}}, {2, {{5, true}}}}));
    // Indexes and clusters the table does not hold are never open, and are not added.
    EXPECT_FALSE(info.IsSceneOpened(1, 3));
    EXPECT_FALSE(info.IsSceneOpened(3, 1));
    // The cluster count is checked before mClusters[1] is used, since operator[] on a map would
    // itself add a missing id.
    EXPECT_EQ(info.mClusters.size(), 2u);
    EXPECT_EQ(info.mClusters[1].mOpened.size(), 2u);

    info.mCurCluster = 2;
    // The reset closes the scenes but keeps both their entries and the current cluster.
    info.ResetOpenedFlags();
    EXPECT_EQ(Opened(info),
              (std::map<int, std::map<int, bool>>{{1, {{1, false}, {2, false}}}, {2, {{5, false}}}}));
    EXPECT_EQ(info.mCurCluster, 2);
}

class MapState : public ProgressTest
{
protected:
    MapState() { m_info.Parse("1_1=cave\n1_2=hut\n2_1=deck\n"); }

    ScenesInfo m_info;
};

TEST_F(MapState, SavesEveryNamedIndexInOrder)
{
    // An empty list still writes the player's profile, so the save has a current player to go to.
    LoadStore({});
    m_info.MarkSceneOpened("cave");
    // An opened entry without a name would not be written.
    m_info.mClusters[1].mOpened[9] = true;
    m_info.mCurCluster = -2;
    // Entries are written as id_index, a blank and the flag, joined by commas with none at the
    // end. Index 9 has a flag but no name and is left out, and the negative current cluster is
    // stored as it is.
    m_info.SaveToProfile();
    EXPECT_EQ(m_prof.GetString("Main", "Map"), "1_1 1,1_2 0,2_1 0");
    EXPECT_EQ(m_prof.GetString("Main", "MapCurCluster"), "-2");

    // An empty table still writes the Map key, with an empty value, and so replaces the longer
    // text saved just before.
    ScenesInfo empty;
    empty.SaveToProfile();
    EXPECT_TRUE(m_prof.HasValue("Main", "Map"));
    EXPECT_EQ(m_prof.GetString("Main", "Map"), "");
    EXPECT_EQ(m_prof.GetString("Main", "MapCurCluster"), "0");
}

TEST_F(MapState, LoadingOpensAndNeverCloses)
{
    using Flags = std::map<int, std::map<int, bool>>;
    struct Case
    {
        const char* what;
        std::string map;
        Flags expected; // from all flags false
    };
    const Case cases[] = {
        {"the saved form", "1_1 1,1_2 0,2_1 0", {{1, {{1, true}, {2, false}}}, {2, {{1, false}}}}},
        {"blanks and empty entries", " 1_2 1 ,, 2_1 1,", {{1, {{1, false}, {2, true}}}, {2, {{1, true}}}}},
        {"a flag other than exactly 1",
         "1_1 true,1_2 11,2_1 01",
         {{1, {{1, false}, {2, false}}}, {2, {{1, false}}}}},
        {"two spaces leave the flag empty", "1_1  1", {{1, {{1, false}, {2, false}}}, {2, {{1, false}}}}},
        {"entries naming no scene", "3_1 1,1_7 1,x 1,1", {{1, {{1, false}, {2, false}}}, {2, {{1, false}}}}},
        {"no key", "", {{1, {{1, false}, {2, false}}}, {2, {{1, false}}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoadStore({{"Main", "Map", c.map}});
        // The cases share one table and loading does not switch flags off, so without this reset a
        // flag opened by one case would still be on in the next.
        m_info.ResetOpenedFlags();
        m_info.LoadFromProfile();
        EXPECT_EQ(Opened(m_info), c.expected);
        // Entries such as 3_1 or 1_7 must not add clusters while they are being looked up.
        EXPECT_EQ(m_info.mClusters.size(), 2u);
    }

    // Flags that are on stay on whatever the store says.
    LoadStore({{"Main", "Map", "1_1 1,1_2 0,2_1 0"}});
    // All three scenes are opened by hand while the store holds 0 for hut and deck; a load that
    // copied the stored flags would close those two.
    for (const char* name : {"cave", "hut", "deck"})
        m_info.MarkSceneOpened(name);
    m_info.LoadFromProfile();
    EXPECT_EQ(Opened(m_info), (Flags{{1, {{1, true}, {2, true}}}, {2, {{1, true}}}}));
}

TEST_F(MapState, TheCurrentClusterLoadsOnlyWhenStored)
{
    // No stored case yields 3, so the value shows whether the load left the cluster alone or
    // replaced it.
    m_info.mCurCluster = 3;
    LoadStore({});
    m_info.LoadFromProfile();
    EXPECT_EQ(m_info.mCurCluster, 3);
    for (const auto& [stored, value] :
         std::vector<std::pair<std::string, int>>{{"2", 2}, {"x", 0}, {"-1", -1}, {"", 0}})
    {
        // Put back before each case, because the load replaces it with 0 for text that is no
        // number, the empty text included.
        m_info.mCurCluster = 3;
        LoadStore({{"Main", "MapCurCluster", stored}});
        m_info.LoadFromProfile();
        EXPECT_EQ(m_info.mCurCluster, value) << stored;
    }
}

} // namespace
} // namespace progress_test
