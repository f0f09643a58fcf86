/*
 * Checks how a scene's progress becomes the XML text kept in the profile and how that text is read
 * back, together with the totem record saved beside it. The fixture sets up one small scene named
 * "hall". Tests either change a fresh scene, save it and compare the text, or put a text into the
 * profile themselves and load it into another fresh scene. The profile, the totem and the stores
 * outlive a single test, so the fixture resets them, and the table-driven tests set again whatever
 * a case depends on. Loading has to go on past elements that no longer fit the scene.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using quest_test::QuestTest;
using Sexy::QstField;
using Sexy::QstScene;

// Three fields, three items with two states each, a list, a dialogue and a scene group.
const char kHallXml[] =
    "<Scene ambient_sounds=\"\" is_frog=\"1\">\n"
    "<Romashka name=\"list\"><RomashkaItem tag=\"t\" item=\"a\"/>"
    "<RomashkaItem tag=\"u\"><RomashkaItemPart item=\"p1\"/><RomashkaItemPart item=\"p2\"/></RomashkaItem>"
    "</Romashka>\n"
    "<Dialog id=\"talk\" start_text=\"hi\"/>\n"
    "<OnEnter><Fake updates=\"5\"/></OnEnter>\n"
    "<OnLeave><Fake updates=\"9\"/></OnLeave>\n"
    "<Item name=\"a\"><State name=\"s1\"/><State name=\"s2\"/></Item>\n"
    "<Item name=\"b\"><State name=\"s1\"/><State name=\"s2\"/></Item>\n"
    "<Item name=\"c\"><State name=\"s1\"/><State name=\"s2\"/></Item>\n"
    "<Field name=\"main\" mask=\"main/\" type=\"scene\"/>\n"
    "<Field name=\"desk\" mask=\"desk/\" type=\"closeup\"/>\n"
    "<Field name=\"box\" mask=\"box/\" type=\"closeup\"/>\n"
    "</Scene>\n";

class QstSceneState : public QuestTest
{
protected:
    QstSceneState()
    {
        // The profile is one shared instance, so it is emptied first; a "hall" entry left by an
        // earlier test would otherwise be there for this one to load.
        Prof::Instance()->Clear();
        // The layer names begin with the masks of the three fields in kHallXml (main/, desk/,
        // box/), so the picture and the XML have to be changed together.
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"desk/bg", 100, 100, 400, 300, 1},
                              {"box/bg", 200, 200, 100, 100, 2}});
        WriteScene("hall", kHallXml);
        Totem() = QstTotemData();
    }
    // Scenes are locals of the test bodies and are already destroyed when this runs, so the stores
    // are released after their last user is gone.
    ~QstSceneState() override { Sexy::StoreAll::Instance()->ReleaseAll(); }

    // Uses EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT. A
    // scene whose Init() failed is therefore still returned, with its load error in the test
    // output.
    static std::unique_ptr<QstScene> Fresh()
    {
        auto scene = std::make_unique<QstScene>(L"hall");
        EXPECT_TRUE(scene->Init()) << scene->GetLoadError();
        return scene;
    }
    static QstTotemData& Totem() { return *quest_test::TheGame()->Player().mTotemData; }
    // Goes through the real save, so the "hall" entry in the profile is overwritten as a side
    // effect; a later LoadFromProfile() reads this text.
    static std::string Saved(QstScene& scene)
    {
        scene.SaveToProfile();
        return Prof::Instance()->GetString("Scenes", "hall");
    }
    static void Store(const std::string& text) { Prof::Instance()->SetValue("Scenes", "hall", text); }
    // Keeps the order of m_popupFields, so comparisons check the order in which fields were opened
    // as well as their names.
    static std::vector<std::wstring> Open(const QstScene& scene)
    {
        std::vector<std::wstring> names;
        for (const QstField* field : scene.m_popupFields)
            names.push_back(field->GetName());
        return names;
    }
    int Lines(const std::wstring& text) const
    {
        // Each comparison adds 0 or 1, so an entry that holds the text twice still counts once.
        int n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }

    quest_test::FakeActionKind m_fake;
    // Tests look for the error dumps in this tree's Folder(), and check that no file of the same
    // name lands in the working directory.
    UserDataTree m_data;
};

// What a scene writes when nothing was done in it: no Item elements, as all three are in their
// start state, and no draw_fields, as only "main" is open. The second RomashkaItem has an empty
// name because kHallXml gives it parts but no item of its own.
const std::string kUntouched = "<Scene is_blood=\"0\" is_photo_mode=\"0\" is_auto_photo=\"0\" is_cinema_mode=\"0\" "
                               "cur_romashka=\"\" cur_dlg=\"\">\n"
                               "    <Romashka name=\"list\" done=\"0\">\n"
                               "        <RomashkaItem name=\"a\" complete=\"0\" />\n"
                               "        <RomashkaItem name=\"\" complete=\"0\">\n"
                               "            <RomashkaItemPart name=\"p1\" complete=\"0\" />\n"
                               "            <RomashkaItemPart name=\"p2\" complete=\"0\" />\n"
                               "        </RomashkaItem>\n"
                               "    </Romashka>\n"
                               "    <Dialog id=\"talk\" start_text=\"hi\" activ_theme=\"-1\" />\n"
                               "</Scene>\n";

TEST_F(QstSceneState, AnUntouchedSceneWritesItsFlagsListsAndDialogues)
{
    auto scene = Fresh();
    // Changed after the scene was built and with no save of its own, so the third flag can reach
    // the profile only through the scene's save below.
    Totem().m_placed[2] = true;
    EXPECT_EQ(Saved(*scene), kUntouched);
    // The totem goes with every scene save.
    EXPECT_EQ(Prof::Instance()->GetString("Main", "Totem"), "0,0,1,0,0,0,0,0,0,0");
    EXPECT_EQ(Prof::Instance()->GetString("Main", "TotemOpen"), "0");
}

TEST_F(QstSceneState, ProgressRoundTripsThroughItsText)
{
    auto scene = Fresh();
    scene->m_isBlood = true;
    scene->m_isCinemaMode = true;
    scene->m_curRomashka = L"list";
    scene->m_curDialog = L"talk";
    scene->GetItem(L"b")->SetState(L"s2", true);
    // Finds one part of two: in the text below p2 turns to 1 while its item and the whole list
    // stay at 0.
    scene->m_romashkas[L"list"]->MarkFound(L"p2");
    scene->m_dialogs[L"talk"]->m_startText = L"hello";
    scene->AddPopupField(L"desk", false, true);
    scene->AddPopupField(L"box", false, true);
    // A kept action still waiting for its start, and one running.
    scene->RunAction(nullptr, L"OnEnter", true, true, true, true);
    // Only the fifth argument differs in kind from the call above, and only the first action gets
    // delay_action="1" in the text.
    scene->RunAction(nullptr, L"OnLeave", true, true, false, true);
    const std::string text = Saved(*scene);
    // "main" is open too but is not listed in draw_fields. Only item "b" has left its start state,
    // so it alone gets an Item element. The inner actions are named after their group plus an
    // index, and updates_left starts from the updates value in kHallXml, 5 and 9.
    EXPECT_EQ(text, "<Scene is_blood=\"1\" is_photo_mode=\"0\" is_auto_photo=\"0\" is_cinema_mode=\"1\" "
                    "cur_romashka=\"list\" cur_dlg=\"talk\" draw_fields=\"desk,box\">\n"
                    "    <Item state=\"s2\" name=\"b\" />\n"
                    "    <Romashka name=\"list\" done=\"0\">\n"
                    "        <RomashkaItem name=\"a\" complete=\"0\" />\n"
                    "        <RomashkaItem name=\"\" complete=\"0\">\n"
                    "            <RomashkaItemPart name=\"p1\" complete=\"0\" />\n"
                    "            <RomashkaItemPart name=\"p2\" complete=\"1\" />\n"
                    "        </RomashkaItem>\n"
                    "    </Romashka>\n"
                    "    <Dialog id=\"talk\" start_text=\"hello\" activ_theme=\"-1\" />\n"
                    "    <Action action_data=\"OnEnter\" is_done=\"0\" delay_action=\"1\">\n"
                    "        <Action action_data=\"OnEnter_00\" is_done=\"0\" updates_left=\"5\" />\n"
                    "    </Action>\n"
                    "    <Action action_data=\"OnLeave\" is_done=\"0\">\n"
                    "        <Action action_data=\"OnLeave_00\" is_done=\"0\" updates_left=\"9\" />\n"
                    "    </Action>\n"
                    "</Scene>\n");

    auto restored = Fresh();
    restored->LoadFromProfile();
    EXPECT_TRUE(restored->m_isBlood);
    EXPECT_TRUE(restored->m_isCinemaMode);
    // The fade is not part of the text; loading with cinema mode on puts it straight at its end
    // value.
    EXPECT_EQ(restored->m_cinemaFade, 1.0f);
    EXPECT_EQ(restored->m_curRomashka, L"list");
    EXPECT_EQ(restored->m_curDialog, L"talk");
    EXPECT_EQ(restored->GetItem(L"b")->GetStateName(), L"s2");
    // The text holds nothing for "a", so it must keep the start state that Init() gave it.
    EXPECT_EQ(restored->GetItem(L"a")->GetStateName(), restored->GetItem(L"a")->m_startStateName);
    EXPECT_TRUE(restored->m_romashkas[L"list"]->m_items[1]->m_parts[1]->m_isFound);
    EXPECT_EQ(restored->m_dialogs[L"talk"]->m_startText, L"hello");
    // "main" comes first although the text never names it; the listed fields follow in their
    // written order.
    EXPECT_EQ(Open(*restored), (std::vector<std::wstring>{L"main", L"desk", L"box"}));
    EXPECT_TRUE(restored->GetField(L"desk")->m_isCloseWanted);
    // The delayed one is in both lists, once.
    ASSERT_EQ(restored->m_runningActions.size(), 2u);
    // An ASSERT, because front() on an empty list below would be undefined.
    ASSERT_EQ(restored->m_delayedActions.size(), 1u);
    // The delayed list holds a plain pointer to an action owned by the running list, so an action
    // taken out of the running list must not stay behind in the delayed one.
    EXPECT_EQ(restored->m_delayedActions.front(), restored->m_runningActions.front().get());
    // Saving what was loaded gives the same text again, so nothing is lost or added by a full
    // round. It also leaves that text in the profile for the second load.
    EXPECT_EQ(Saved(*restored), text);

    // Loading the same text again appends the actions once more.
    restored->LoadFromProfile();
    // Two actions were there and the text adds two, giving 4; of these one more is delayed, giving
    // 2. Loading does not clear the lists first.
    EXPECT_EQ(restored->m_runningActions.size(), 4u);
    EXPECT_EQ(restored->m_delayedActions.size(), 2u);
}

TEST_F(QstSceneState, DrawFieldsAreTrimmedAndEmptyPiecesSkipped)
{
    // In the first case the text splits into " desk ", " " and "box ", which trim to desk, nothing
    // and box. In the third "gone" is no field of this scene and drops out, while box stays ahead
    // of desk as written.
    const struct
    {
        const char* drawFields;
        std::vector<std::wstring> open;
    } cases[] = {
        {" desk , ,box ", {L"main", L"desk", L"box"}},
        {",,", {L"main"}},
        {"box,gone,desk", {L"main", L"box", L"desk"}},
        {"", {L"main"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.drawFields);
        auto scene = Fresh();
        // Fields open before the load are closed first.
        scene->AddPopupField(L"box", false, true);
        // "box" is open at this point in every case; the case with only commas shows that it is
        // closed, as just "main" is left.
        Store(std::string("<Scene draw_fields=\"") + c.drawFields + "\"/>");
        scene->LoadFromProfile();
        EXPECT_EQ(Open(*scene), c.open);
    }
    // Two fields or more are needed to write the attribute.
    auto scene = Fresh();
    // With "main" that makes two open fields, yet only "desk" is written. With "main" alone, as in
    // kUntouched, the attribute is missing.
    scene->AddPopupField(L"desk", false, true);
    EXPECT_NE(Saved(*scene).find("draw_fields=\"desk\""), std::string::npos);
}

TEST_F(QstSceneState, WhatTheGameNoLongerHasIsSkippedAndTheRestLoads)
{
    const struct
    {
        const char* what;
        // Inserted at three places in the text, among elements that do load.
        const char* child;
        const wchar_t* line;
        // The dump expected in the data folder, or null; only the removed field leaves one.
        const char* dump;
    } cases[] = {
        {"removed item", "<Item name=\"gone\" state=\"s2\"/>", L"item \"gone\"", nullptr},
        {"unnamed item", "<Item state=\"s2\"/>", L"Item element has no name", nullptr},
        {"removed field", "<Field name=\"shelf\" CloseHidden=\"1\"/>", L"field \"shelf\"", "error2.xml"},
        {"removed list", "<Romashka name=\"old\" done=\"1\"/>", L"hidden-object list \"old\"", nullptr},
        {"removed dialogue", "<Dialog id=\"chat\" start_text=\"x\" activ_theme=\"1\"/>", L"dialogue \"chat\"",
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the dump of an earlier case, so that the check below speaks about this case
        // alone.
        std::filesystem::remove(m_data.Folder() + "error2.xml");
        Prof::Instance()->SetValue("Main", "Totem", "1,1,0,0,0,0,0,0,0,0");
        Prof::Instance()->SetValue("Main", "TotemOpen", "1");
        // Resets the totem in memory, so the flags checked below can only come from the record
        // stored just above.
        Totem() = QstTotemData();
        // The bad element comes after the field, again between the two items and again after the
        // list. A loader that stopped at any of them would miss a later check.
        const std::string text = std::string("<Scene is_blood=\"1\" draw_fields=\"desk\">") +
                                 "<Field name=\"desk\" CloseHidden=\"1\"/>" + c.child +
                                 "<Item name=\"a\" state=\"s2\"/>" + c.child + "<Item name=\"c\" state=\"s2\"/>" +
                                 "<Romashka name=\"list\" done=\"0\"><RomashkaItem name=\"a\" complete=\"1\"/>"
                                 "</Romashka>" +
                                 c.child + "<Dialog id=\"talk\" start_text=\"hi\" activ_theme=\"2\"/>" +
                                 "<Action action_data=\"OnEnter\" is_done=\"0\" delay_action=\"1\"/></Scene>";
        Store(text);
        m_log.entries.clear();
        auto scene = Fresh();
        scene->LoadFromProfile();
        EXPECT_TRUE(scene->m_isBlood);
        EXPECT_TRUE(scene->GetField(L"desk")->m_isCloseHidden);
        EXPECT_EQ(scene->GetItem(L"a")->GetStateName(), L"s2");
        EXPECT_EQ(scene->GetItem(L"c")->GetStateName(), L"s2");
        EXPECT_TRUE(scene->m_romashkas[L"list"]->m_items[0]->m_isFound);
        EXPECT_EQ(scene->m_dialogs[L"talk"]->m_startText, L"hi");
        // The stored group lists no inner actions and still comes back as one running action.
        EXPECT_EQ(scene->m_runningActions.size(), 1u);
        EXPECT_EQ(Open(*scene), (std::vector<std::wstring>{L"main", L"desk"}));
        EXPECT_TRUE(Totem().m_placed[1]);
        EXPECT_TRUE(Totem().m_isOpened);
        // One line per skipped element (the text names it three times).
        EXPECT_EQ(Lines(c.line), 3) << c.what;
        // The stored progress stays as it was until the next save.
        EXPECT_EQ(Prof::Instance()->GetString("Scenes", "hall"), text);
        EXPECT_EQ(std::filesystem::exists(m_data.Folder() + "error2.xml"), c.dump != nullptr);
        EXPECT_FALSE(std::filesystem::exists("error2.xml"));
    }
}

TEST_F(QstSceneState, AFieldRefusingItsStateIsDumpedAndTheLoadGoesOn)
{
    // "desk" exists in the scene but does not accept this state, unlike an unknown field. The dump
    // is error1.xml here and error2.xml there. The item after it shows that the load continued.
    Store("<Scene><Field name=\"desk\"><VisibleGroup is_visible=\"0\"/></Field>"
          "<Item name=\"a\" state=\"s2\"/></Scene>");
    auto scene = Fresh();
    scene->LoadFromProfile();
    EXPECT_EQ(scene->GetItem(L"a")->GetStateName(), L"s2");
    EXPECT_TRUE(std::filesystem::exists(m_data.Folder() + "error1.xml"));
    EXPECT_FALSE(std::filesystem::exists("error1.xml"));
}

TEST_F(QstSceneState, UnreadableStatesLoadOnlyTheTotem)
{
    const struct
    {
        const char* what;
        const char* text;
        // Whether the totem is expected to load; it also decides if a "saved state" line is
        // logged. A broken text still loads the totem and logs once, an empty one does neither.
        bool totem;
    } cases[] = {
        {"not XML", "<Scene is_blood=\"1\"", true},
        {"another root", "<Level is_blood=\"1\"/>", true},
        {"empty text", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A record shorter than the ten slots: only slot 0 is set, which is the one checked.
        Prof::Instance()->SetValue("Main", "Totem", "1");
        Totem() = QstTotemData();
        Store(c.text);
        m_log.entries.clear();
        auto scene = Fresh();
        scene->LoadFromProfile();
        EXPECT_FALSE(scene->m_isBlood);
        EXPECT_EQ(Totem().m_placed[0], c.totem);
        EXPECT_EQ(Lines(L"saved state"), c.totem ? 1 : 0);
    }
    // Nothing stored: nothing changes, not even the totem.
    Prof::Instance()->Clear();
    // The totem record exists but the scene has no entry, so the load ends before it gets to the
    // totem.
    Prof::Instance()->SetValue("Main", "Totem", "1");
    Totem() = QstTotemData();
    Fresh()->LoadFromProfile();
    EXPECT_FALSE(Totem().m_placed[0]);
}

TEST_F(QstSceneState, TheTotemRecordReadsWhatItCan)
{
    const struct
    {
        const char* placed;
        const char* open;
        // The second record has twelve pieces: " 1 " is trimmed and set, " x " reads as false, the
        // next eight fill slots 2 to 9 and the last two are ignored.
        std::vector<bool> flags;
        bool opened;
    } cases[] = {
        {"1,0,1", "1", {true, false, true, false, false, false, false, false, false, false}, true},
        {" 1 , x ,1,1,1,1,1,1,1,1,1,1", nullptr, {true, false, true, true, true, true, true, true, true, true}, false},
        {"", "0", std::vector<bool>(10, false), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.placed);
        Prof::Instance()->Clear();
        Prof::Instance()->SetValue("Main", "Totem", c.placed);
        if (c.open)
            Prof::Instance()->SetValue("Main", "TotemOpen", c.open);
        QstTotemData totem;
        // Both values are set beforehand, so a slot the record does not name, such as the tenth in
        // "1,0,1", or a missing "TotemOpen" must be cleared by Load() and not merely left alone.
        totem.m_placed[9] = true;
        totem.m_isOpened = true;
        totem.Load();
        EXPECT_EQ(std::vector<bool>(std::begin(totem.m_placed), std::end(totem.m_placed)), c.flags);
        EXPECT_EQ(totem.m_isOpened, c.opened);
    }
}

} // namespace
