#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/File/UserDataTree.h"

#include "Corvane/Core/File/XmlFile.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

const char* const kNormal = "Corvane/Core/File/fixtures/profiles-normal.xml";
const std::wstring kJuergen = L"J\u00FCrgen \u00D8deg\u00E5rd \u65E5\u672C";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class PlayerStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is the process's one: forget the player of an earlier test, so that a load
        // takes the file's current player as at start-up.
        prof.RenameProfile(L"");
        prof.Clear();
        data.WriteProfiles(Fixture(kNormal));
    }
    void TearDown() override { prof.Clear(); }

    UserDataTree data;
    Prof& prof = *Prof::Instance();
    LogCapture log;
};

TEST_F(PlayerStore, LoadTakesTheCurrentPlayersFirstSectionsAndLaterKeys)
{
    prof.Load();
    EXPECT_TRUE(prof.IsLoaded());
    EXPECT_EQ(prof.GetPlayerName(), L"Anna");

    struct Case
    {
        const char* section;
        const char* key;
        bool present;
        std::string value;
    };
    const Case cases[] = {
        {"Main", "LastScene", true, "hold"}, // the second Main is not read
        {"Main", "HintTime", true, "45"},    // the later of two keys
        {"Main", "Music", false, ""},        // only in the second Main
        {"Main", "Broken", false, ""},       // no value
        {"Scenes", "hold", true, "<Scene state=\"2\"/>"},
        {"", "Orphan", false, ""}, // a Section without a name
        {"Missing", "LastScene", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(prof.HasValue(c.section, c.key), c.present) << c.section << "/" << c.key;
        EXPECT_EQ(prof.GetString(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
}

TEST_F(PlayerStore, ReadersConvertAndCreateNothing)
{
    struct Case
    {
        const char* value;
        float number;
    };
    const Case cases[] = {{"1.5x", 1.5f}, {"abc", 0.0f}, {"  2.25", 2.25f}, {"-3", -3.0f}, {"", 0.0f}};
    for (const Case& c : cases)
    {
        prof.SetValue("Settings", "Volume", c.value);
        EXPECT_FLOAT_EQ(prof.GetFloat("Settings", "Volume"), c.number) << c.value;
    }
    EXPECT_FLOAT_EQ(prof.GetFloat("Settings", "Missing"), 0.0f);
    EXPECT_EQ(prof.GetString("Nowhere", "Missing"), "");
    EXPECT_FALSE(prof.HasValue("Nowhere", "Missing"));
    EXPECT_FALSE(prof.HasValue("Settings", "Missing"));

    prof.SetValue("Inventory", "Items", " key, rope ,,lamp ");
    base::basic_val_chain<char> items = prof.GetList("Inventory", "Items");
    std::vector<std::string> got;
    for (std::string item; items.get(&item);)
        got.push_back(item);
    EXPECT_EQ(got, (std::vector<std::string>{"key", "rope", "", "lamp"}));
}

TEST_F(PlayerStore, UnsavedValuesAreGoneAfterALoad)
{
    prof.Load();
    prof.SetValue("Main", "LastScene", "deck");
    prof.Load();
    EXPECT_EQ(prof.GetString("Main", "LastScene"), "hold");
}

TEST_F(PlayerStore, SaveUpdatesInPlaceAndAppendsInKeyOrder)
{
    prof.Load();
    prof.SetValue("Zeta", "z", "1");
    prof.SetValue("Alpha", "a", "2");
    prof.SetValue("Main", "LastScene", "deck");
    prof.SetValue("Main", "New", "x");
    ASSERT_EQ(prof.Save(), CV_OK);

    std::string expected = Fixture(kNormal);
    expected = Replace(expected, "key=\"LastScene\" value=\"hold\"", "key=\"LastScene\" value=\"deck\"");
    // The first element of a key takes the value that was loaded from the later one.
    expected = Replace(expected, "key=\"HintTime\" value=\"30\"", "key=\"HintTime\" value=\"45\"");
    expected = Replace(expected, "            <ProfileData value=\"no key\"/>\n",
                       "            <ProfileData value=\"no key\"/>\n"
                       "            <ProfileData key=\"New\" value=\"x\"/>\n");
    expected = Replace(expected,
                       "            <ProfileData key=\"Orphan\" value=\"1\"/>\n"
                       "        </Section>\n",
                       "            <ProfileData key=\"Orphan\" value=\"1\"/>\n"
                       "        </Section>\n"
                       "        <Section name=\"Alpha\">\n"
                       "            <ProfileData key=\"a\" value=\"2\"/>\n"
                       "        </Section>\n"
                       "        <Section name=\"Zeta\">\n"
                       "            <ProfileData key=\"z\" value=\"1\"/>\n"
                       "        </Section>\n");
    EXPECT_EQ(data.ReadProfiles(), expected);

    // What was saved is what loads.
    prof.Load();
    EXPECT_EQ(prof.GetString("Main", "LastScene"), "deck");
    EXPECT_EQ(prof.GetString("Zeta", "z"), "1");
}

TEST_F(PlayerStore, SwitchingPlayers)
{
    prof.Load();
    prof.SetValue("Main", "Unsaved", "1");

    // Clear and Load again: the same player, as saved.
    prof.Clear();
    EXPECT_FALSE(prof.IsLoaded());
    EXPECT_FALSE(prof.HasValue("Main", "LastScene"));
    prof.Load();
    EXPECT_EQ(prof.GetPlayerName(), L"Anna");
    EXPECT_EQ(prof.GetString("Main", "LastScene"), "hold");
    EXPECT_FALSE(prof.HasValue("Main", "Unsaved"));

    prof.Clear();
    prof.SetCurrentProfile(kJuergen);
    prof.Load();
    EXPECT_EQ(prof.GetPlayerName(), kJuergen);
    EXPECT_EQ(prof.GetString("Main", "LastScene"), "altar_01");
    EXPECT_EQ(file::Profiles::Instance()->GetCurrentProfileName(), kJuergen);

    prof.Clear();
    prof.SetCurrentProfile(L"Newcomer");
    prof.Load();
    EXPECT_FALSE(prof.HasValue("Main", "LastScene"));
    EXPECT_EQ(prof.GetProfileNames(), (std::vector<std::wstring>{L"Anna", kJuergen, L"anna", L"Newcomer"}));

    // The switch reaches the disk with the next save; the other players stay as they were.
    ASSERT_EQ(prof.Save(), CV_OK);
    std::string expected = Fixture(kNormal);
    expected = Replace(expected, "currentProfile=\"Anna\"", "currentProfile=\"Newcomer\"");
    expected = Replace(expected, "</Profiles>", "    <Profile name=\"Newcomer\"/>\n</Profiles>");
    EXPECT_EQ(data.ReadProfiles(), expected);
}

TEST_F(PlayerStore, RenameThenSave)
{
    prof.Load();
    prof.RenameProfile(L"Annabel");
    ASSERT_EQ(prof.Save(), CV_OK);
    std::string expected = Fixture(kNormal);
    expected = Replace(expected, "currentProfile=\"Anna\"", "currentProfile=\"Annabel\"");
    expected = Replace(expected, "<Profile name=\"Anna\">", "<Profile name=\"Annabel\">");
    // Every save writes the loaded values back: the first of two keys takes the later value.
    expected = Replace(expected, "key=\"HintTime\" value=\"30\"", "key=\"HintTime\" value=\"45\"");
    EXPECT_EQ(data.ReadProfiles(), expected);
    EXPECT_EQ(prof.GetPlayerName(), L"Annabel");
}

TEST_F(PlayerStore, DeletingAPlayerAsTheGameDoes)
{
    prof.Load();
    prof.DeleteProfile(L"Anna");
    ASSERT_EQ(file::Profiles::Instance()->Save(), CV_OK);
    prof.Clear();
    prof.SetCurrentProfile(prof.GetProfileNames().front());
    prof.Load();

    EXPECT_EQ(prof.GetPlayerName(), kJuergen);
    EXPECT_EQ(prof.GetString("Main", "LastScene"), "altar_01");
    std::string expected = Fixture(kNormal);
    const size_t anna = expected.find("    <Profile name=\"Anna\">");
    expected.erase(anna, expected.find("    <Profile name=\"J") - anna);
    expected = Replace(expected, "currentProfile=\"Anna\"",
                       "currentProfile=\"J\xC3\xBCrgen \xC3\x98"
                       "deg\xC3\xA5rd \xE6\x97\xA5\xE6\x9C\xAC\"");
    EXPECT_EQ(data.ReadProfiles(), expected);
}

TEST_F(PlayerStore, ADeletedPlayersValuesNeverReachAnotherPlayer)
{
    prof.Load();
    prof.SetValue("Main", "Secret", "Anna's");
    prof.DeleteProfile(L"Anna");
    EXPECT_FALSE(prof.IsLoaded());
    ASSERT_EQ(prof.Save(), CV_OK);
    EXPECT_EQ(data.ReadProfiles().find("Secret"), std::string::npos);
}

TEST_F(PlayerStore, SaveWithoutAProfileElementWritesIntoTheCurrentPlayer)
{
    prof.Load();
    prof.Clear();
    prof.SetValue("Main", "After", "1");
    ASSERT_EQ(prof.Save(), CV_OK);
    EXPECT_NE(data.ReadProfiles().find("<ProfileData key=\"After\" value=\"1\"/>"), std::string::npos);
    prof.Load();
    EXPECT_EQ(prof.GetString("Main", "After"), "1");
}

// The profiles document read afresh behind the store's back (another instance changed the file):
// the next save still goes to the store's own player, or fails when that player is gone.
TEST_F(PlayerStore, SaveAfterTheDocumentWasReadAgainGoesToTheStoresPlayer)
{
    prof.Load();
    prof.SetValue("Main", "Reloaded", "1");

    // Another instance made a different player current.
    const std::string other =
        Replace(Fixture(kNormal), "currentProfile=\"Anna\"", "currentProfile=\"anna\"");
    data.WriteProfiles(other);
    file::Profiles::Instance()->Load();
    ASSERT_EQ(prof.Save(), CV_OK);
    const std::string saved = data.ReadProfiles();
    const size_t anna = saved.find("<Profile name=\"Anna\">"), value = saved.find("key=\"Reloaded\"");
    ASSERT_NE(value, std::string::npos);
    EXPECT_LT(anna, value);
    EXPECT_LT(value, saved.find("<Profile name=\"J")) << "inside Anna's Profile";
    EXPECT_NE(saved.find("currentProfile=\"anna\""), std::string::npos);

    // Another instance deleted the player.
    const std::string withoutAnna = Replace(other, "<Profile name=\"Anna\">", "<Profile name=\"Gone\">");
    data.WriteProfiles(withoutAnna);
    file::Profiles::Instance()->Load();
    log.entries.clear();
    EXPECT_EQ(prof.Save(), CV_FAIL);
    EXPECT_EQ(data.ReadProfiles(), withoutAnna);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].find(L"the player 'Anna' is no longer in the profiles file"), std::wstring::npos);
}

// Two processes (two instances of the game, or the game and a tool) load and save the store in a
// loop on one folder: each save either succeeds with its own document renamed into place or is
// refused with a log line because the other wrote since this one loaded, and the file parses
// whenever it is read.
TEST_F(PlayerStore, TwoProcessesSavingAtOnceLoseNoSave)
{
    enum Fault
    {
        kSilentFailure = 1,
        kUnparsable = 2,
        kLostSave = 4,
        kFailed = 8
    };
    static bool foreignTemp;
    const std::string path = data.ProfilesPath();
    auto saver = [&](int id)
    {
        // What is renamed into place must be what this save wrote.
        file::detail::SetTempWrittenHook(
            [](const std::string& temp)
            {
                foreignTemp = TempTree::Read(temp) !=
                              file::PrintXmlDocument(*file::Profiles::Instance()->GetDocument());
            });
        int faults = 0;
        for (int i = 0; i < 150; ++i)
        {
            prof.Load();
            prof.SetValue("Race", "saver" + std::to_string(id), std::to_string(i));
            const size_t logged = log.entries.size();
            foreignTemp = false;
            if (prof.Save() == CV_OK)
                faults |= foreignTemp ? kLostSave : 0;
            else if (log.entries.size() == logged)
                faults |= kSilentFailure;
            else if (log.entries.back().find(L"changed on disk") == std::wstring::npos)
                faults |= kFailed;
            tinyxml2::XMLDocument doc;
            if (doc.Parse(TempTree::Read(path).c_str()) != tinyxml2::XML_SUCCESS)
                faults |= kUnparsable;
        }
        prof.Clear();
        return faults;
    };

    std::fflush(nullptr);
    pid_t pids[2];
    for (int id = 0; id < 2; ++id)
        if ((pids[id] = fork()) == 0)
            _exit(saver(id));
    for (pid_t pid : pids)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int faults = WEXITSTATUS(status);
        EXPECT_FALSE(faults & kSilentFailure) << "a save failed without a log line";
        EXPECT_FALSE(faults & kUnparsable) << "the file did not parse";
        EXPECT_FALSE(faults & kLostSave) << "a save reported success with another save's content";
        EXPECT_FALSE(faults & kFailed) << "a save failed for another reason than the other's write";
    }
    prof.Load();
    EXPECT_TRUE(prof.GetString("Race", "saver0") == "149" || prof.GetString("Race", "saver1") == "149")
        << "the last save is on the disk";
    EXPECT_TRUE(data.ProfilesTempFiles().empty());
}

// At exit the store saves when loaded, then the profiles document is written once more.
TEST_F(PlayerStore, ExitSavesTheLoadedStoreAndThenTheDocument)
{
    struct Case
    {
        const char* what;
        bool clearBeforeExit;
        bool valueSaved;
    };
    const Case cases[] = {{"loaded", false, true}, {"cleared", true, false}};
    for (const Case& c : cases)
    {
        data.WriteProfiles(Fixture(kNormal));
        const bool clear = c.clearBeforeExit;
        const int status = RunInChild(
            [clear]
            {
                Prof* p = Prof::Instance();
                p->Load();
                p->SetValue("Main", "AtExit", "1");
                if (clear)
                    p->Clear();
                // A change to the document alone, which the profiles document's own save writes.
                file::Profiles::Instance()->SelectProfile(L"Newcomer");
                base::SingletoneBase::DestroyAll();
                return 0;
            });
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        const std::string saved = data.ReadProfiles();
        EXPECT_EQ(saved.find("key=\"AtExit\"") != std::string::npos, c.valueSaved) << c.what;
        EXPECT_NE(saved.find("<Profile name=\"Newcomer\"/>"), std::string::npos) << c.what;
    }
}

} // namespace
