// The players dialog over the game's slots and the player store on disk.

// GCC 12 takes std::regex's own std::function members for uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "MenuTest.h"

#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/menus/ProfilesDialog.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/story/DialogYesNo.h"

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{

using test::LayerRow;

// The picture set of the players dialog. The left-out name is a full layer name such as
// "buttons/close/close_ac", and it takes effect for button pictures only; the three plain layers
// are always there.
std::vector<LayerRow> ProfileLayers(const std::string& leftOut = "")
{
    std::vector<LayerRow> rows = {{"back", 0, 0, 600, 500}, {"title", 100, 10, 400, 60},
                                  {"placeholders/profile", 100, 10, 400, 60}};
    // The four buttons start at 20, 160, 300 and 440, so the last ends at 560, inside the 600 wide
    // back.
    int x = 20;
    for (const char* button : {"close", "create", "rename", "delete"})
    {
        menu_test::AddButton(rows, std::string("buttons/") + button + "/" + button + "_", x, 430, 120, 50, leftOut);
        x += 140;
    }
    // The folders count from 1 while the game's slots count from 0. The tops run from 90 to 370,
    // and the last row ends at 430, just where the buttons below begin.
    for (int slot = 1; slot <= 5; ++slot)
        menu_test::AddButton(rows, "profiles/profile" + std::to_string(slot) + "/profile_", 150, 20 + 70 * slot, 300,
                             60, leftOut);
    return rows;
}

// The player names in profiles.xml on disk, in file order, without the store's stand-in for none.
std::vector<std::wstring> NamesOnDisk(const std::string& xml)
{
    std::vector<std::wstring> names;
    // The match is on the raw text, so a name with markup characters would come back in its
    // escaped form. The cases that compare names here use plain ones.
    const std::regex profile("<Profile name=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), profile); it != std::sregex_iterator(); ++it)
        if ((*it)[1].str() != "Player01234567890123456789")
            names.push_back(base::StringToWString((*it)[1].str(), base::STRING_MODE_UTF8));
    return names;
}

// Keeps three views of the players side by side: the slots in the game, the store in memory and
// the file on disk. Players() brings all three into line, and the tests then check which of them
// an operation in the dialog has changed.
class ProfilesDialogTest : public menu_test::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The dialog cannot be initialised without this folder, so it is written before any test
        // opens one.
        ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/profiles_final", ProfileLayers()));
    }
    // profiles.xml with these players, the first current, read into the store and the slots.
    void Players(const std::vector<std::string>& names, const std::string& lastScene = "scene:cabin_2048")
    {
        // Names go into the XML as they are, so they must not contain quotes, angle brackets or
        // ampersands.
        std::string xml = "<Profiles currentProfile=\"" + (names.empty() ? "" : names[0]) + "\">\n";
        for (const std::string& name : names)
            xml += "  <Profile name=\"" + name + "\"><Section name=\"Main\"><ProfileData key=\"LastScene\" value=\"" +
                   lastScene + "\"/><ProfileData key=\"SoundVolume\" value=\"0.25\"/></Section></Profile>\n";
        m_data.WriteProfiles(xml + "</Profiles>\n");
        // The file is written before the stores are dropped, so that the new ones load these
        // players and not the earlier ones.
        delete Prof::InstancePtr();
        delete file::Profiles::InstancePtr();
        Prof::Instance()->Load();
        std::vector<std::wstring> slots;
        for (const std::wstring& name : file::Profiles::Instance()->GetProfileNames())
            slots.push_back(name);
        game->FillSlots(slots);
        // The current player is set by hand once the slots are filled. With no names the selection
        // stays as it was.
        if (!names.empty())
        {
            game->Player().mPlayerSlot = 0;
            game->Player().mPlayerName = game->Player().mPlayerNames[0];
        }
    }
    // The tests do not delete the dialog themselves; it goes when its frames are removed, and the
    // pointer must not be used after that. The frame is only queued by the add, so it is settled
    // before a test clicks on anything.
    ProfilesDialog* Open()
    {
        auto* dialog = new ProfilesDialog(game);
        EXPECT_EQ(dialog->Init(), CV_OK);
        game->GetFrameManager()->AddModalFrame(dialog, true);
        Settle();
        return dialog;
    }
    // The questions asked since the last call ("caption id:text"); they are dropped unanswered.
    std::vector<std::wstring> TakeQuestions()
    {
        std::vector<std::wstring> asked;
        // The list is taken before settling, because settling empties the queue it is read from.
        std::vector<DialogYesNo*> questions = Questions();
        // The caption is turned back into its id by comparing it with the loaded texts. A question
        // with some other caption is not reported, but it is removed like the rest.
        for (DialogYesNo* q : questions)
            for (const wchar_t* id : {L"CreatePlayer", L"RenamePlayer", L"DeletePlayer"})
                if (q->GetCaption() == lang::Lang::Get(L"Interface", id))
                    asked.push_back(std::wstring(id) + L":" + q->GetText());
        // The first settling turns the queued questions into frames that can be removed, and the
        // second carries out the removals.
        Settle();
        for (DialogYesNo* q : questions)
            game->GetFrameManager()->RemoveFrame(q, true, true);
        Settle();
        return asked;
    }
    std::vector<std::wstring> UsedSlots() const
    {
        // Free slots are told by their flag, not by their name, since the dialog writes its empty
        // label into the names of free slots.
        std::vector<std::wstring> used;
        for (int i = 0; i < PlayerState::kMaxSlots; ++i)
            used.push_back(game->Player().mSlotUsed[i] ? game->Player().mPlayerNames[i] : L"-");
        return used;
    }
};

// Runs short scripts of clicks and answers and then compares the questions, slots, selection,
// current name and file. The selection and the current name are checked apart because they can
// differ: after Ann adds Bob, slot 1 is selected while the game's player is still Ann, and only
// closing makes it Bob. Creating leaves the file alone even after closing, whereas a rename or a
// delete is in the file at once.
TEST_F(ProfilesDialogTest, PlayerOperationsReachTheSlotsAndTheFileOnDisk)
{
    struct Step
    {
        char what; // c create, r rename, d delete, s slot, y yes, n no, x close
        // The zero-based slot number for s and the typed name for y; the other steps ignore it.
        std::wstring text;
    };
    const struct
    {
        const char* what;
        std::vector<std::string> players;
        std::vector<Step> steps;
        // Caption id and text in the order asked. A delete question has no text, so it reads
        // "DeletePlayer:".
        std::vector<std::wstring> asked;
        std::vector<std::wstring> slots;
        int selected;
        std::wstring current;
        std::vector<std::wstring> onDisk;
    } cases[] = {
        {"five players: create asks nothing", {"A", "B", "C", "D", "E"}, {{'c', L""}}, {},
         {L"A", L"B", L"C", L"D", L"E"}, 0, L"A", {L"A", L"B", L"C", L"D", L"E"}},
        {"the suggestion skips taken names", {"Player1", "Player3"}, {{'c', L""}, {'n', L""}},
         {L"CreatePlayer:Player2"}, {L"Player1", L"Player3", L"-", L"-", L"-"}, 0, L"Player1",
         {L"Player1", L"Player3"}},
        {"a new player is selected, the store switched, the disk not yet written", {"Ann"},
         {{'c', L""}, {'y', L"Bob"}}, {L"CreatePlayer:Player1"}, {L"Ann", L"Bob", L"-", L"-", L"-"}, 1, L"Ann",
         {L"Ann"}},
        {"empty and taken names are refused", {"Ann"}, {{'c', L""}, {'y', L""}, {'c', L""}, {'y', L"Ann"}},
         {L"CreatePlayer:Player1", L"CreatePlayer:Player1"}, {L"Ann", L"-", L"-", L"-", L"-"}, 0, L"Ann", {L"Ann"}},
        {"a name in other case is another name", {"Ann"}, {{'c', L""}, {'y', L"ann"}}, {L"CreatePlayer:Player1"},
         {L"Ann", L"ann", L"-", L"-", L"-"}, 1, L"Ann", {L"Ann"}},
        {"rename to its own name", {"Ann", "Bob"}, {{'r', L""}, {'y', L"Ann"}}, {L"RenamePlayer:Ann"},
         {L"Ann", L"Bob", L"-", L"-", L"-"}, 0, L"Ann", {L"Ann", L"Bob"}},
        {"rename to another player's name is refused", {"Ann", "Bob"}, {{'r', L""}, {'y', L"Bob"}},
         {L"RenamePlayer:Ann"}, {L"Ann", L"Bob", L"-", L"-", L"-"}, 0, L"Ann", {L"Ann", L"Bob"}},
        {"rename is saved at once", {"Ann", "Bob"}, {{'s', L"1"}, {'r', L""}, {'y', L"Cleo"}}, {L"RenamePlayer:Bob"},
         {L"Ann", L"Cleo", L"-", L"-", L"-"}, 1, L"Cleo", {L"Ann", L"Cleo"}},
        {"deleting the selected player makes the lowest remaining current", {"Ann", "Bob", "Cy"},
         {{'s', L"1"}, {'d', L""}, {'y', L""}}, {L"DeletePlayer:"}, {L"Ann", L"-", L"Cy", L"-", L"-"}, 0, L"Ann",
         {L"Ann", L"Cy"}},
        {"deleting the last player leaves none, and close only closes", {"Ann"},
         {{'d', L""}, {'y', L""}, {'x', L""}}, {L"DeletePlayer:"}, {L"-", L"-", L"-", L"-", L"-"}, -1, L"", {}},
        {"no keeps the player", {"Ann"}, {{'d', L""}, {'n', L""}}, {L"DeletePlayer:"},
         {L"Ann", L"-", L"-", L"-", L"-"}, 0, L"Ann", {L"Ann"}},
        {"an empty slot keeps the marker where it was", {"Ann", "Bob"}, {{'s', L"1"}, {'s', L"3"}}, {},
         {L"Ann", L"Bob", L"-", L"-", L"-"}, 1, L"Ann", {L"Ann", L"Bob"}},
        {"the selection becomes the player at close", {"Ann", "Bob"}, {{'s', L"1"}, {'x', L""}}, {},
         {L"Ann", L"Bob", L"-", L"-", L"-"}, 1, L"Bob", {L"Ann", L"Bob"}},
        {"a new player is the game's player once closed", {"Ann"}, {{'c', L""}, {'y', L"Bob"}, {'x', L""}},
         {L"CreatePlayer:Player1"}, {L"Ann", L"Bob", L"-", L"-", L"-"}, 1, L"Bob", {L"Ann"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case rebuilds the file, the stores and the slots, so nothing carries over from the
        // case before.
        Players(c.players);
        ProfilesDialog* dialog = Open();
        std::vector<std::wstring> asked;
        for (const Step& step : c.steps)
        {
            switch (step.what)
            {
            case 'c':
                dialog->OnButtonClick(dialog->GetCreateButton());
                break;
            case 'r':
                dialog->OnButtonClick(dialog->GetRenameButton());
                break;
            case 'd':
                dialog->OnButtonClick(dialog->GetDeleteButton());
                break;
            case 's':
                dialog->OnButtonClick(dialog->GetSlotButton(std::stoi(step.text)));
                break;
            case 'y':
                // The answer goes straight to the dialog, as the question frame itself was already
                // dropped after the step that asked it.
                dialog->OnDialogYes(step.text);
                break;
            case 'n':
                dialog->OnDialogNo();
                break;
            case 'x':
                // This is the last step in each case that has it, because the settling that
                // follows may dispose of the closed dialog.
                dialog->OnButtonClick(dialog->GetCloseButton());
                break;
            }
            for (const std::wstring& q : TakeQuestions())
                asked.push_back(q);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(UsedSlots(), c.slots);
        EXPECT_EQ(game->Player().mPlayerSlot, c.selected);
        EXPECT_EQ(game->Player().mPlayerName, c.current);
        EXPECT_EQ(NamesOnDisk(ProfilesOnDisk()), c.onDisk);
        game->GetFrameManager()->RemoveAllFrames(true, true);
        Settle();
    }
}

TEST_F(ProfilesDialogTest, FreeSlotsShowTheEmptyLabelAndTheSuggestionTestsIt)
{
    Players({"Ann"});
    ProfilesDialog* dialog = Open();
    const std::wstring empty = lang::Lang::Get(L"Interface", L"EmptyPlayer");
    EXPECT_EQ(dialog->GetEmptyLabel(), empty);
    // Slot 0 belongs to Ann, so the free slots begin at 1.
    for (int i = 1; i < PlayerState::kMaxSlots; ++i)
        EXPECT_EQ(game->Player().mPlayerNames[i], empty) << i;
    // A label that reads like a suggestion is passed over as well.
    game->Player().mPlayerNames[3] = L"Player1";
    // Slot 3 is still unused, so the suggestion must look at the names whatever the used flag
    // says. Player1 is found there and Player2 is the next one free.
    EXPECT_EQ(dialog->SuggestedName(), L"Player2");
    for (int i = 0; i < PlayerState::kMaxSlots; ++i)
        EXPECT_NE(dialog->GetMarker(i).image, nullptr) << i;
}

TEST_F(ProfilesDialogTest, CloseWithoutChangesReloadsTheStoreAndTheSettings)
{
    Players({"Ann"});
    ProfilesDialog* dialog = Open();
    // What was never saved is gone; what is on disk comes back.
    Prof::Instance()->SetValue("Main", "SoundVolume", "0.9");
    // The store and the game's own copy are both moved to 0.9 while the file still holds 0.25, so
    // the checks below can tell a reload from values left alone.
    game->Player().mSoundVolume = 0.9f;
    Sexy::GameControllerCommon::Instance()->mIsLoaded = true;
    dialog->OnButtonClick(dialog->GetCloseButton());
    EXPECT_EQ(Prof::Instance()->GetString("Main", "SoundVolume"), "0.25");
    EXPECT_FLOAT_EQ(game->Player().mSoundVolume, 0.25f);
    EXPECT_EQ(Prof::Instance()->GetPlayerName(), L"Ann");
    // The scenario took the game back up.
    EXPECT_TRUE(Sexy::GameControllerCommon::Instance()->mIsLoaded);
    // The scene comes from the LastScene value "scene:cabin_2048", logged without its prefix, and
    // the count of one shows that closing starts the game only once.
    EXPECT_EQ(CountLog(L"\"Ann\" plays on \"cabin_2048\""), 1);
}

TEST_F(ProfilesDialogTest, ANameWithMarkupAndAccentsRoundTripsThroughTheFile)
{
    Players({"Ann"});
    ProfilesDialog* dialog = Open();
    const std::wstring name = L"B<&\u00e9";
    dialog->OnButtonClick(dialog->GetCreateButton());
    // The result is not needed; the call is made to clear the question away before the answer is
    // given.
    TakeQuestions();
    dialog->OnDialogYes(name);
    dialog->OnButtonClick(dialog->GetCloseButton());
    // Creating and closing do not write the new player to the file, so the test saves explicitly
    // before reading it.
    ASSERT_EQ(Prof::Instance()->Save(), CV_OK);
    const std::string disk = ProfilesOnDisk();
    // The bytes c3 a9 are the UTF-8 form of the accented letter, while the bracket and the
    // ampersand are stored as entities.
    EXPECT_NE(disk.find("B&lt;&amp;\xc3\xa9"), std::string::npos) << disk;
    // Without the stores in memory, the names compared below can only come from the file.
    delete Prof::InstancePtr();
    delete file::Profiles::InstancePtr();
    Prof::Instance()->Load();
    EXPECT_EQ(file::Profiles::Instance()->GetProfileNames(), (std::vector<std::wstring>{L"Ann", name}));
}

TEST_F(ProfilesDialogTest, WithoutItsCloseButtonTheDialogIsNotBuiltAndOtherButtonsMayBeMissing)
{
    Players({"Ann"});
    const struct
    {
        std::string leftOut;
        bool built;
    } cases[] = {{"buttons/close/close_ac", false}, {"buttons/rename/rename_pr", true},
                 {"profiles/profile2/profile_pr", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.leftOut);
        // The old folder has to go first, or the picture meant to be missing would still be there
        // from the full set.
        std::filesystem::remove_all("data.dat/gui/profiles_final");
        ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/profiles_final", ProfileLayers(c.leftOut)));
        // This dialog lives on the stack and is never given to the frame manager, so it is
        // destroyed at the end of each round.
        ProfilesDialog dialog(game);
        EXPECT_EQ(dialog.Init() == CV_OK, c.built);
        // A missing button is only absent: a click on nothing does nothing.
        dialog.OnButtonClick(dialog.GetRenameButton());
        dialog.OnButtonClick(nullptr);
    }
    std::filesystem::remove_all("data.dat/gui/profiles_final");
    ProfilesDialog none(game);
    EXPECT_NE(none.Init(), CV_OK);
    // Four dialogs were initialised with something missing, three from the table and the last with
    // no pictures at all, and the log must have at least that many entries about it.
    EXPECT_GE(CountLog(L"players dialog"), 4);
}

} // namespace
