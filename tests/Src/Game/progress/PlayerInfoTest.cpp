/*
 * Takes a player's progress record through the profile store in both directions and checks the
 * text that results. Values are placed in the store, Load turns them into fields, Save turns the
 * fields back into stored strings, and the store's own Save then writes the disk. The expected
 * text is built from one fresh record plus a list of changes, so a table row names only what
 * differs. Other tests look at the fields directly, at progress steps that write the disk by
 * themselves, at a record written by another process, and at how the resume step is parsed.
 */
#include "ProgressTest.h"

#include "Corvane/Core/File/IniXml.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/ScenarioBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace progress_test
{
namespace
{

using Sexy::PlayerInfo;
using Sexy::SInterfaceDataCluster;

// The "Main" keys a save writes, in the store's (byte) order, with a fresh record's values.
const std::vector<Stored> kFreshMain = {
    {"Main", "CurTutor", ""},
    {"Main", "IsExpertMode", "0"},
    {"Main", "IsFirstVideoPlay", "0"},
    {"Main", "IsGameComplete", "0"},
    {"Main", "IsMedalonComplete", "0"},
    {"Main", "IsShowTutorial", "0"},
    {"Main", "IsTutorialDialogComplete", "0"},
    {"Main", "IsTutorialStarted", "0"},
    {"Main", "IsWasMedalonCompleteAction", "0"},
    {"Main", "Parts", ""},
    {"Main", "Progress", "0"},
    {"Main", "SkipTutorialAsk", "0"},
    {"Main", "TutorialAlbumPlay", "0"},
    {"Main", "TutorialAlbumThumb", "0"},
};

// The order matters because the result is compared as text: "Levels" comes before "Main", as in
// the written profile.
std::vector<Stored> FreshRecord()
{
    std::vector<Stored> values = {{"Levels", "TimePlayed", "0"}};
    values.insert(values.end(), kFreshMain.begin(), kFreshMain.end());
    return values;
}

// The fresh record's values with some replaced or added.
std::vector<Stored> With(std::vector<Stored> values, const std::vector<Stored>& changes)
{
    // A change can replace or add a value but cannot remove one. A replaced value keeps its
    // position, and an added one goes to the end in the order listed, so changes that add sections
    // must be listed in the order the file will have them.
    for (const Stored& change : changes)
    {
        auto it =
            std::find_if(values.begin(), values.end(),
                         [&](const Stored& v) { return v.section == change.section && v.key == change.key; });
        if (it != values.end())
            it->value = change.value;
        else
            values.push_back(change);
    }
    return values;
}

class PlayerInfoTest : public ProgressTest
{
protected:
    // Loads the stored values into a fresh record, saves it again and writes the disk.
    void LoadAndSave(const std::vector<Stored>& values)
    {
        // The record is not reset here. A caller that loads more than once must assign a new
        // PlayerInfo first, because Load leaves some fields as they were.
        LoadStore(values);
        m_info.Load();
        m_info.Save();
        ASSERT_EQ(m_prof.Save(), CV_OK);
    }

    PlayerInfo m_info;
};

TEST_F(PlayerInfoTest, AFreshRecordWritesEveryKeyAndNoPart)
{
    // Starting from an empty store shows that Save writes the keys itself, including those whose
    // value is empty or 0. With no parts in the record, no Notebook or Heart entry appears.
    LoadStore({});
    m_info.Save();
    ASSERT_EQ(m_prof.Save(), CV_OK);
    EXPECT_EQ(m_data.ReadProfiles(), ProfilesText("Tess", FreshRecord()));
}

TEST_F(PlayerInfoTest, StoredValuesLoadAndSaveBackAsTheyWere)
{
    // (what, stored values beside a fresh record, the values a save writes instead when they differ)
    struct Case
    {
        const char* what;
        std::vector<Stored> stored;
        // Left empty when the stored values must come back exactly as they were.
        std::vector<Stored> saved;
    };
    // A Notebook entry is page, new, flag, then pairs of record id and pages. A Heart entry is
    // medal, then pairs of spot number and cleared flag. So "0,0,0,a,,b" gives a and b with 0
    // pages each. Repeats are treated differently by list: CurTutor keeps the first step
    // (",a,2,a,5" gives ",a,2"), Heart takes the last flag ("0,4,1,4,0" gives "0,4,0"), and a
    // repeated part name is listed once.
    const std::vector<Case> cases = {
        {"a part with a record and a cleared spot",
         {{"Main", "Parts", "1"}, {"Notebook", "1", "2,1,0,rec01_key,2"}, {"Heart", "1", "0,3,1"}},
         {}},
        {"records and spots keep their order",
         {{"Main", "Parts", "cave"},
          {"Notebook", "cave", "4,0,1,b_rec,1,a_rec,3"},
          {"Heart", "cave", "1,2,0,5,1,9,1"}},
         {}},
        {"the tutorial steps", {{"Main", "CurTutor", ",cabin,3,hotel,1"}}, {}},
        {"a tutorial scene listed twice keeps its first step",
         {{"Main", "CurTutor", ",a,2,a,5"}},
         {{"Main", "CurTutor", ",a,2"}}},
        {"a tutorial scene without a step",
         {{"Main", "CurTutor", "cabin"}},
         {{"Main", "CurTutor", ",cabin,0"}}},
        {"tutorial scenes sort by name",
         {{"Main", "CurTutor", ",zeta,1,alpha,2"}},
         {{"Main", "CurTutor", ",alpha,2,zeta,1"}}},
        {"an empty heart",
         {{"Main", "Parts", "1"}, {"Heart", "1", ""}},
         {{"Notebook", "1", "0,0,0"}, {"Heart", "1", "0"}}},
        {"a medal and nothing else",
         {{"Main", "Parts", "1"}, {"Heart", "1", "1"}},
         {{"Notebook", "1", "0,0,0"}}},
        {"spots sort by number and keep their cleared flag",
         {{"Main", "Parts", "1"}, {"Heart", "1", "0,7,0,4,1"}},
         {{"Notebook", "1", "0,0,0"}, {"Heart", "1", "0,4,1,7,0"}}},
        {"a spot listed twice takes its later flag",
         {{"Main", "Parts", "1"}, {"Heart", "1", "0,4,1,4,0"}},
         {{"Notebook", "1", "0,0,0"}, {"Heart", "1", "0,4,0"}}},
        // Sections the store did not have are added in name order.
        {"a listed part without a Notebook entry",
         {{"Main", "Parts", "1"}},
         {{"Heart", "1", "0"}, {"Notebook", "1", "0,0,0"}}},
        {"short lists read the missing numbers as 0",
         {{"Main", "Parts", "1"}, {"Notebook", "1", "3"}, {"Heart", "1", "1,6"}},
         {{"Notebook", "1", "3,0,0"}, {"Heart", "1", "1,6,0"}}},
        {"a record id without its pages",
         {{"Main", "Parts", "1"}, {"Notebook", "1", "0,0,0,a,,b"}, {"Heart", "1", "0"}},
         {{"Notebook", "1", "0,0,0,a,0,b,0"}}},
        {"text that is not a number",
         {{"Main", "Parts", "1"},
          {"Notebook", "1", "x,yes,1"},
          {"Heart", "1", "z,q,1"},
          {"Main", "Progress", "abc"}},
         {{"Notebook", "1", "0,0,1"}, {"Heart", "1", "0,0,1"}, {"Main", "Progress", "0"}}},
        {"a notebook flag other than 1 is off",
         {{"Main", "Parts", "1"}, {"Notebook", "1", "1,2,5"}, {"Heart", "1", "0"}},
         {{"Notebook", "1", "1,0,0"}}},
        {"parts sort by name; empty and repeated names are skipped",
         {{"Main", "Parts", "b,,a,b"},
          {"Notebook", "a", "0,0,0"},
          {"Notebook", "b", "0,0,0,r,1"},
          {"Heart", "a", "0"},
          {"Heart", "b", "0"}},
         {{"Main", "Parts", "a,b"}}},
        {"a part name in UTF-8",
         {{"Main", "Parts", "Gr\xC3\xBCn"},
          {"Notebook", "Gr\xC3\xBCn", "0,0,0"},
          {"Heart", "Gr\xC3\xBCn", "0"}},
         {}},
        {"numbers in the shortest form",
         {{"Levels", "TimePlayed", "1234.5"}, {"Main", "Progress", "0.4"}},
         {}},
        {"a flag other than 1 is off",
         {{"Main", "IsGameComplete", "true"},
          {"Main", "IsShowTutorial", "2"},
          {"Main", "SkipTutorialAsk", "1"}},
         {{"Main", "IsGameComplete", "0"}, {"Main", "IsShowTutorial", "0"}}},
        {"every flag set",
         {{"Main", "IsGameComplete", "1"},
          {"Main", "IsShowTutorial", "1"},
          {"Main", "IsExpertMode", "1"},
          {"Main", "TutorialAlbumThumb", "1"},
          {"Main", "TutorialAlbumPlay", "1"},
          {"Main", "SkipTutorialAsk", "1"},
          {"Main", "IsMedalonComplete", "1"},
          {"Main", "IsWasMedalonCompleteAction", "1"},
          {"Main", "IsFirstVideoPlay", "1"},
          {"Main", "IsTutorialDialogComplete", "1"}},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row needs a new record, since fields that Load does not replace would otherwise
        // carry over from the row before.
        m_info = PlayerInfo();
        const std::vector<Stored> stored = With(FreshRecord(), c.stored);
        LoadAndSave(stored);
        // The saved changes are laid over the stored values, not over a fresh record, so
        // everything a row does not mention is expected to survive untouched.
        EXPECT_EQ(m_data.ReadProfiles(), ProfilesText("Tess", With(stored, c.saved)));
    }
}

TEST_F(PlayerInfoTest, LoadFillsTheFields)
{
    // The chosen values differ from a fresh record's, so a field that was not read would show. The
    // flag left at 0 checks that the neighbouring ones do not spill over.
    LoadStore(With(FreshRecord(), {{"Levels", "TimePlayed", "61.5"},
                                   {"Main", "Progress", "0.25"},
                                   {"Main", "IsGameComplete", "1"},
                                   {"Main", "SkipTutorialAsk", "1"},
                                   {"Main", "CurTutor", ",cabin,3,hotel,1"},
                                   {"Main", "Parts", "1"},
                                   {"Notebook", "1", "2,1,0,rec01_key,2"},
                                   {"Heart", "1", "0,3,1,8,0"}}));
    m_info.Load();
    EXPECT_FLOAT_EQ(m_info.mTimePlayed, 61.5f);
    EXPECT_FLOAT_EQ(m_info.mProgress, 0.25f);
    EXPECT_TRUE(m_info.mIsGameComplete);
    EXPECT_TRUE(m_info.mSkipTutorialAsk);
    EXPECT_FALSE(m_info.mIsShowTutorial);
    // The text begins with a comma, and the empty item before it must not become a scene.
    EXPECT_EQ(m_info.mCurTutor, (std::map<std::string, uint32_t>{{"cabin", 3}, {"hotel", 1}}));
    ASSERT_EQ(m_info.mParts.size(), 1u);
    // Parts are keyed by wide strings, although the store holds their names as bytes.
    const SInterfaceDataCluster& part = m_info.mParts.at(L"1");
    EXPECT_EQ(part.mNotebookPage, 2u);
    EXPECT_TRUE(part.mNotebookNew);
    EXPECT_FALSE(part.mNotebookFlag);
    EXPECT_EQ(part.mNotes, (std::vector<Sexy::SNotebookDataPart::SNoteRec>{{"rec01_key", 2}}));
    // Both spots are kept, cleared or not: being in the map means listed, and the flag inside says
    // whether it is cleared.
    EXPECT_EQ(part.mSpots, (std::map<int, Sexy::SGemData>{{3, {true}}, {8, {false}}}));
    EXPECT_FALSE(part.mMedal);
}

TEST_F(PlayerInfoTest, ALoadReplacesTheRecordButForTheKeysItKeeps)
{
    // The record is filled with leftovers first, so the checks below can tell a field that was
    // replaced from one that was left alone.
    m_info.mParts[L"old"].mMedal = true;
    m_info.mCurTutor["old_scene"] = 4;
    m_info.mProgress = 0.5f;
    m_info.mIsGameComplete = true;
    m_info.mIsExpertMode = true;
    m_info.mIsTutorialStarted = true;
    m_info.mIsCasualHintSparks = false;
    m_info.mIsExpertHintSparks = true;

    // A player saved by a build that had no expert mode: it stays on, as do the unstored fields.
    LoadStore({{"Main", "Parts", "new"}});
    m_info.Load();
    EXPECT_EQ(m_info.mParts.size(), 1u);
    EXPECT_EQ(m_info.mParts.count(L"new"), 1u);
    // A missing key resets these fields: the scene map is emptied, progress returns to 0 and the
    // completion flag goes off.
    EXPECT_TRUE(m_info.mCurTutor.empty());
    EXPECT_EQ(m_info.mProgress, 0.0f);
    EXPECT_FALSE(m_info.mIsGameComplete);
    EXPECT_TRUE(m_info.mIsExpertMode);
    EXPECT_TRUE(m_info.mIsTutorialStarted);
    EXPECT_FALSE(m_info.mIsCasualHintSparks);
    EXPECT_TRUE(m_info.mIsExpertHintSparks);

    // With its key present, expert mode does follow the store, so it is kept only when the key is
    // missing.
    LoadStore({{"Main", "IsExpertMode", "0"}, {"Main", "IsTutorialStarted", "0"}});
    m_info.Load();
    EXPECT_FALSE(m_info.mIsExpertMode);
    EXPECT_TRUE(m_info.mIsTutorialStarted); // written, never read
}

TEST_F(PlayerInfoTest, ARecordIdMustBeReadableBack)
{
    // The cluster is created on first request, and a second request returns the same object. The
    // reference is used until the end of the test.
    SInterfaceDataCluster& part = m_info.GetInterfaceDataCluster(L"1");
    EXPECT_EQ(&part, &m_info.GetInterfaceDataCluster(L"1"));
    EXPECT_TRUE(part.AddNote("rec01", 2));
    // The list is joined with commas, so this id would come back as two items: rec paired with 02,
    // and then 1 taken for the next id. An empty id is refused too.
    EXPECT_FALSE(part.AddNote("rec,02", 1));
    EXPECT_FALSE(part.AddNote("", 1));
    EXPECT_TRUE(part.AddNote("rec03", 1));
    EXPECT_EQ(part.mNotes, (std::vector<Sexy::SNotebookDataPart::SNoteRec>{{"rec01", 2}, {"rec03", 1}}));
    // One log entry for each refused id.
    ASSERT_EQ(m_log.entries.size(), 2u);
    EXPECT_NE(m_log.entries[0].find(L"\"rec,02\""), std::wstring::npos) << m_log.entries[0];

    // One that got in past AddNote is left out of the save rather than shifting the records after it.
    part.mNotes.insert(part.mNotes.begin() + 1, {"bad,id", 5});
    // Filling the store does not touch the record in memory, so Save below still sees the three
    // notes, including the bad one.
    LoadStore({});
    m_info.Save();
    EXPECT_EQ(m_prof.GetString("Notebook", "1"), "0,0,0,rec01,2,rec03,1");
    // Leaving the bad note out adds a third log entry to the two from AddNote.
    EXPECT_EQ(m_log.entries.size(), 3u);
}

TEST_F(PlayerInfoTest, ProgressPartsReachTheDiskOneByOne)
{
    struct Case
    {
        const char* configured; // null: no such key
        int parts;
        bool warned;
    };
    // A missing setting means 22 parts without a warning. Zero and negative numbers also fall back
    // to 22 but are reported, so each step is never a division by zero.
    const Case cases[] = {
        {nullptr, 22, false}, {"22", 22, false}, {"5", 5, false}, {"0", 22, true}, {"-3", 22, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.configured ? c.configured : "missing");
        // Loaded anew for each row, because the loop below overwrites the setting with 1.
        g_gameIni.Load(L"res/no_configuration.xml");
        if (c.configured)
            g_gameIni.SetValue("ProgressParts", "Game", c.configured);
        LoadStore({});
        // A new record per row makes its first call read that row's setting.
        PlayerInfo info;
        // The log keeps growing over the rows, so warnings are counted from this point.
        const size_t logged = m_log.entries.size();
        for (int i = 1; i <= c.parts; ++i)
        {
            // No Save is called here. The store is cleared and read from disk next, so the value
            // can only be found if this call wrote the file itself.
            info.AddProgressPart();
            // Read back from the disk, as the next run would.
            m_prof.Clear();
            m_prof.Load();
            const float stored = m_prof.GetFloat("Main", "Progress");
            // With 22 parts, the value after part 11 is 0.5. Had the setting been read again, the
            // 1 written below would break the second step.
            ASSERT_NEAR(stored, float(i) / float(c.parts), 1e-5f) << "after part " << i;
            // The configuration is read on the first call only.
            g_gameIni.SetValue("ProgressParts", "Game", "1");
        }
        // Rounding builds up over the steps, so the tolerance grows with their number: for 22
        // parts it is about 1.06e-5.
        EXPECT_NEAR(info.mProgress, 1.0f, 4 * 1.2e-7f * c.parts);
        // At most one warning, however many parts were added.
        EXPECT_EQ(m_log.entries.size() - logged, c.warned ? 1u : 0u);
    }
    // The configuration is global, and the 1 set in the loop would otherwise reach later tests.
    g_gameIni.Load(L"res/no_configuration.xml");
}

// A record with every stored field away from its initial value.
PlayerInfo RichRecord()
{
    // A field left at its initial value would compare equal even if it had never been saved or
    // read. mIsTutorialStarted is not set, because Load does not read it.
    PlayerInfo info;
    info.mTimePlayed = 3600.25f;
    info.mProgress = 0.6f;
    info.mIsGameComplete = true;
    info.mIsShowTutorial = true;
    info.mCurTutor = {{"cabin_2048", 3}, {"beach_right_side", 1}};
    info.mTutorialAlbumThumb = true;
    info.mTutorialAlbumPlay = true;
    info.mSkipTutorialAsk = true;
    info.mIsMedalonComplete = true;
    info.mIsWasMedalonCompleteAction = true;
    info.mIsFirstVideoPlay = true;
    info.mIsExpertMode = true;
    info.mIsTutorialDialogComplete = true;
    SInterfaceDataCluster& first = info.GetInterfaceDataCluster(L"1");
    first.AddNote("rec01_key", 2);
    first.AddNote("rec02_amulet", 1);
    first.mNotebookPage = 2;
    first.mNotebookNew = true;
    first.mNotebookFlag = true;
    // One spot is cleared and one is not, so losing the flag and losing the spot are both noticed.
    first.mSpots = {{3, {true}}, {5, {false}}};
    first.mMedal = true;
    SInterfaceDataCluster& second = info.GetInterfaceDataCluster(L"N\u00F6rd");
    second.mSpots[1].mCleared = true;
    // A part that was only asked for, with no notes or spots, must be stored as well.
    info.GetInterfaceDataCluster(L"empty");
    return info;
}

void ExpectSameStoredFields(const PlayerInfo& a, const PlayerInfo& b)
{
    // Compared exactly, not nearly: the text written for a float has to give back the same float.
    EXPECT_EQ(a.mTimePlayed, b.mTimePlayed);
    EXPECT_EQ(a.mProgress, b.mProgress);
    EXPECT_EQ(a.mParts, b.mParts);
    EXPECT_EQ(a.mCurTutor, b.mCurTutor);
    // Pointers to members let one loop compare the flags. A new stored flag has to be added here
    // and in RichRecord, and the index in the failure message is its position in this list.
    const bool PlayerInfo::*flags[] = {&PlayerInfo::mIsGameComplete,
                                       &PlayerInfo::mIsShowTutorial,
                                       &PlayerInfo::mTutorialAlbumThumb,
                                       &PlayerInfo::mTutorialAlbumPlay,
                                       &PlayerInfo::mSkipTutorialAsk,
                                       &PlayerInfo::mIsMedalonComplete,
                                       &PlayerInfo::mIsWasMedalonCompleteAction,
                                       &PlayerInfo::mIsFirstVideoPlay,
                                       &PlayerInfo::mIsExpertMode,
                                       &PlayerInfo::mIsTutorialDialogComplete};
    for (size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(a.*flags[i], b.*flags[i]) << "flag " << i;
}

TEST_F(PlayerInfoTest, ProgressSurvivesARestart)
{
    // The record is saved in another process, so nothing kept in memory here can stand in for what
    // is on disk.
    const int status = RunInChild(
        []
        {
            Prof* prof = Prof::Instance();
            prof->Load();
            prof->SetCurrentProfile(L"Rhea");
            PlayerInfo info = RichRecord();
            info.Save();
            // Only the exit code comes back from the child, so a failed save is turned into 1.
            return prof->Save() == CV_OK ? 0 : 1;
        });
    // The exit code has a meaning only if the child ended normally, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // This process has never seen the record: the fixture forgot every player.
    m_prof.Load();
    EXPECT_EQ(m_prof.GetPlayerName(), L"Rhea");
    m_info.Load();
    ExpectSameStoredFields(m_info, RichRecord());
    // Page 2 with both flags on, then the notes in the order they were added, not sorted.
    EXPECT_EQ(m_prof.GetString("Notebook", "1"), "2,1,1,rec01_key,2,rec02_amulet,1");
    EXPECT_EQ(m_prof.GetString("Heart", "1"), "1,3,1,5,0");
    // Names sort by character code, so a digit comes first, then the capital N, then the
    // lower-case e.
    EXPECT_EQ(m_prof.GetString("Main", "Parts"), "1,N\xC3\xB6rd,empty");
    EXPECT_EQ(m_prof.GetString("Main", "CurTutor"), ",beach_right_side,1,cabin_2048,3");
}

TEST_F(PlayerInfoTest, TheResumeStepIsCutAtTheFirstCommaAndSplitAtTheFirstColon)
{
    struct Case
    {
        const char* stored; // null: no "Main"/"LastScene"
        std::wstring kind, name;
        bool isScene;
    };
    // The text is cut at the comma first: "scene:xyz,junk:more" becomes "scene:xyz", which splits
    // into scene and xyz. Later colons stay in the name, as in a:b. Without a colon the whole text
    // serves as both kind and name. With a comma in front nothing is left, so both are empty.
    const Case cases[] = {
        {nullptr, L"scene", L"cabin_2048", true},
        {"scene:xyz", L"scene", L"xyz", true},
        {"scene:xyz,junk:more", L"scene", L"xyz", true},
        {"scene:a:b", L"scene", L"a:b", true},
        {"video:intro", L"video", L"intro", false},
        {"scene:", L"scene", L"", false},
        {"xyz", L"xyz", L"xyz", false},
        {",scene:xyz", L"", L"", false},
        {"", L"", L"", false},
        {"scene:Gr\xC3\xBCn", L"scene", L"Gr\u00FCn", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "no key");
        if (c.stored)
            LoadStore({{"Main", "LastScene", c.stored}});
        else
            LoadStore({});
        // The scene passed in is used only when the key is missing. A key that is present but
        // empty gives an empty step.
        const Sexy::SResumeStep step = Sexy::GetResumeStep(L"cabin_2048");
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.name, c.name);
        // The kind alone is not enough: "scene:" has the right kind but no name, and does not
        // count as a scene.
        EXPECT_EQ(step.IsScene(), c.isScene);
    }
}

} // namespace
} // namespace progress_test
