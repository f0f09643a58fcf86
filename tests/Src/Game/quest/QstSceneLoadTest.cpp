/*
 * Loads a scene called hall from generated XML over a fixed picture of five layers and checks what
 * Init builds and what is left after a failed load. LoadHall writes the files, runs Init and
 * returns the scene even when loading fails, so a test can inspect what had been read by then. The
 * checks follow the data from picture layers through item states, which claim them, to the fields
 * that hold them, and from action elements to the registry of names. Tests that count the log
 * lines of one step among several clear the log first.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace
{

using quest_test::LayerRow;
using quest_test::QuestTest;
using Sexy::QstScene;

// Container order: background first; the scene lists them last first.
const std::vector<LayerRow> kPicture = {
    {"main/bg", 0, 0, 1024, 768, 0},        {"main/door", 100, 200, 50, 80, 1},
    {"main/key", 300, 400, 10, 5, 2},       {"shelf/back", 500, 100, 200, 150, 3},
    {"shelf/lamp_fx", 520, 110, 20, 30, 4},
};

// Always writes ambient_sounds, because a scene without it does not load. Cases about a missing
// root or attribute spell out their own XML.
std::string SceneXml(const std::string& attributes, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Scene ambient_sounds=\"forest\" " + attributes + ">\n" + body +
           "</Scene>\n";
}

// An unknown item gives an empty list, so a comparison fails cleanly instead of following a null
// pointer.
std::vector<std::wstring> StateNames(QstScene& scene, const std::wstring& item)
{
    std::vector<std::wstring> names;
    if (Sexy::QstItem* i = scene.GetItem(item))
        i->GetStateNames(names);
    return names;
}

// Loads scenes directly rather than through StoreAll, so every call gives a new scene that the
// test owns.
class QstSceneLoad : public QuestTest
{
protected:
    // Loads hall from the text over the standard picture.
    std::unique_ptr<QstScene> LoadHall(const std::string& xml, bool* ok = nullptr, bool picture = true)
    {
        // Passing false only skips the writing. Files from an earlier load would still be found,
        // so a test that wants no picture has to remove them first.
        if (picture)
            WritePicture("hall", kPicture);
        WriteScene("hall", xml);
        auto scene = std::make_unique<QstScene>(L"hall");
        const bool loaded = scene->Init();
        // Callers that pass no flag can still tell a failure from GetLoadError.
        if (ok)
            *ok = loaded;
        // Returned after a failure too, since several tests check what a broken load leaves
        // behind.
        return scene;
    }
    // A member outlives the scenes held as locals in the test bodies, so the kind is still there
    // when they are destroyed.
    quest_test::FakeActionKind m_fake;
};

// Records come out in reverse container order with z at 100 times the layer index: main/bg has
// index 0 and comes last with z 0, shelf/lamp_fx has index 4 and comes first with z 400.
TEST_F(QstSceneLoad, MinimalSceneReversesThePictureLayers)
{
    bool ok = false;
    auto scene = LoadHall(SceneXml("", ""), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(scene->m_ambientSounds, "forest");
    EXPECT_EQ(scene->m_filePath, L"data.dat/scenes/hall.xml");
    EXPECT_EQ(scene->m_pictureSetName, L"data.dat/scenes/hall");
    EXPECT_EQ(scene->m_pictureLayers.pictureSetName, L"data.dat/scenes/hall");
    const auto& records = scene->m_pictureLayers.records;
    // Stops here on a wrong count, because the loop below runs over records and indexes the five
    // expected rows with the same number.
    ASSERT_EQ(records.size(), 5u);
    const struct
    {
        const wchar_t* name;
        int z;
        // Compared exactly, which works because small whole numbers have exact float values.
        float x, y, w, h;
    } expected[] = {
        {L"shelf/lamp_fx", 400, 520, 110, 20, 30}, {L"shelf/back", 300, 500, 100, 200, 150},
        {L"main/key", 200, 300, 400, 10, 5},       {L"main/door", 100, 100, 200, 50, 80},
        {L"main/bg", 0, 0, 0, 1024, 768},
    };
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].name, expected[i].name);
        EXPECT_EQ(records[i].z, expected[i].z);
        EXPECT_EQ(records[i].x, expected[i].x);
        EXPECT_EQ(records[i].y, expected[i].y);
        EXPECT_EQ(records[i].width, expected[i].w);
        EXPECT_EQ(records[i].height, expected[i].h);
        // No item claims a layer in this scene, so none is marked as used.
        EXPECT_FALSE(records[i].used);
    }
    EXPECT_TRUE(scene->m_fields.empty());
    // Without a field called main nothing opens.
    EXPECT_TRUE(scene->m_popupFields.empty());
    EXPECT_EQ(scene->m_distortion, nullptr);
    EXPECT_FALSE(scene->m_isHog);
    EXPECT_TRUE(Errors().empty());
    // The time is checked by range only, from 15 to 20 with both ends allowed.
    EXPECT_GE(scene->m_autoHintTime, 15.0f);
    EXPECT_LE(scene->m_autoHintTime, 20.0f);
}

// Every kind of child, once in the order of processing and once shuffled.
const char* const kKinds[] = {
    "  <Romashka name=\"list\" pos=\"3,4\"><RomashkaItem tag=\"k\" item=\"key\"/><Complete><Fake/></Complete>"
    "</Romashka>\n",
    "  <Dialog id=\"talk\" start_text=\"hi\"/>\n",
    "  <OnEnter><Fake hit=\"3\"/><Fake name=\"own\"/></OnEnter>\n",
    "  <OnCompleteLoad/>\n",
    "  <OnLeave/>\n",
    "  <OnPhotoDone name=\"photo\"/>\n",
    "  <Item name=\"door\" start_state=\"closed\"><State name=\"closed\" "
    "image=\"main/door\"><OnClick><Fake/></OnClick>"
    "</State><State name=\"open\"/></Item>\n",
    "  <Field name=\"main\" mask=\"main/\" type=\"x\"/>\n",
    "  <Field name=\"shelf\" mask=\"shelf/\"><Item name=\"key\"><State name=\"normal\" "
    "image=\"main/key\"/></Item>"
    "<VisibleGroup name=\"lamp\" mask=\"shelf/lamp\"/></Field>\n",
    "  <Avatar><OnUse target_item=\"door\" target_item_state=\"open\"/></Avatar>\n",
    "  <Tutorial/>\n",
};

// Children are processed by kind, not by their place in the file, so both orders must give the
// same scene. The detailed checks then need only one of the two.
TEST_F(QstSceneLoad, ChildKindsCountWhereverTheyStand)
{
    std::string ordered, shuffled;
    for (const char* kind : kKinds)
        ordered += kind;
    // Names every index from 0 to 10 exactly once; an entry added to kKinds needs its index here
    // too. The shelf field (8) comes first, ahead of the door item and of main, which would show
    // any dependence on file order.
    for (int i : {8, 2, 6, 0, 10, 5, 3, 9, 1, 7, 4})
        shuffled += kKinds[i];
    bool ok = false;
    auto a = LoadHall(SceneXml("", ordered), &ok);
    ASSERT_TRUE(ok) << a->GetLoadError();
    // Overwrites the files of the first scene, which has already been read and is not affected.
    auto b = LoadHall(SceneXml("", shuffled), &ok);
    ASSERT_TRUE(ok) << b->GetLoadError();
    // The summaries are compared as text, so the test sees a difference only in what DescribeScene
    // writes out.
    EXPECT_EQ(Sexy::DescribeScene(*a), Sexy::DescribeScene(*b));

    QstScene& s = *a;
    EXPECT_EQ(s.m_romashkas.size(), 1u);
    EXPECT_EQ(s.m_romashkas[L"list"]->m_posX, 3);
    // Built from the scene name, the list name and a fixed ending, so lists of the same name in
    // two scenes get different groups.
    EXPECT_EQ(s.m_romashkas[L"list"]->m_completeGroup, L"hall_list_OnCompleteRomashka");
    EXPECT_EQ(s.m_dialogs.size(), 1u);
    // A group without a name attribute is called after its element; OnPhotoDone has one and is
    // therefore registered as photo.
    EXPECT_EQ(s.m_onEnterGroup, L"OnEnter");
    EXPECT_EQ(s.m_onCompleteLoadGroup, L"OnCompleteLoad");
    EXPECT_EQ(s.m_onLeaveGroup, L"OnLeave");
    EXPECT_EQ(s.m_onPhotoDoneGroup, L"photo");
    // Groups and, inside them, every action under its own name.
    for (const wchar_t* name :
         {L"OnEnter", L"OnEnter_00", L"own", L"photo", L"door.closed_OnClick", L"door.closed_OnClick_00",
          L"Avatar_OnUse00", L"hall_list_OnCompleteRomashka"})
        EXPECT_NE(s.GetActionData(name), nullptr) << base::WStringToString(name, 1);
    // Names are looked up with exact case.
    EXPECT_EQ(s.GetActionData(L"door.closed_onclick"), nullptr);
    // The XML declares closed and open only; the off state is there without being declared.
    EXPECT_EQ(StateNames(s, L"door"), (std::vector<std::wstring>{L"closed", L"off", L"open"}));
    EXPECT_EQ(s.GetItem(L"door")->GetStateName(), L"closed");
    EXPECT_EQ(s.GetItem(L"door")->GetFullName(), L"hall:door");
    // Field items share the scene's item table.
    ASSERT_NE(s.GetItem(L"key"), nullptr);
    // The key has no start_state and stands in normal.
    EXPECT_EQ(s.GetItem(L"key")->GetStateName(), L"normal");
    ASSERT_EQ(s.m_avatarUses.size(), 1u);
    // The XML says just door. A target without a scene prefix gets the name of the scene it was
    // read in.
    EXPECT_EQ(s.m_avatarUses[0].targetItem, L"hall:door");
    EXPECT_NE(Sexy::TutorialManager::Instance()->FindSequence(L"hall"), nullptr);

    // The main field takes every picture layer no item claimed, in drawing order; the shelf its
    // own. Item layers sit on their picture layer's z.
    Sexy::QstField* main = s.GetField(L"main");
    Sexy::QstField* shelf = s.GetField(L"shelf");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(shelf, nullptr);
    std::vector<std::pair<std::wstring, int>> mainLayers, shelfLayers;
    // Description and z are gathered together, so one comparison checks which layers a field got
    // and the order they are drawn in.
    for (const auto& l : main->m_layers)
        mainLayers.emplace_back(l->GetStringDesc(), l->GetZOrder());
    for (const auto& l : shelf->m_layers)
        shelfLayers.emplace_back(l->GetStringDesc(), l->GetZOrder());
    EXPECT_EQ(mainLayers, (std::vector<std::pair<std::wstring, int>>{
                              {L"main/bg", 0}, {L"main/door", 100}, {L"main/key", 200}}));
    EXPECT_EQ(shelfLayers,
              (std::vector<std::pair<std::wstring, int>>{{L"shelf/back", 300}, {L"shelf/lamp_fx", 400}}));
    for (const auto& l : main->m_layers)
        EXPECT_EQ(l->GetField(), main);
    // Item layers go to the first field in name order whose mask they match, whichever field
    // declared the item: the shelf's key lies under main's mask.
    EXPECT_NE(dynamic_cast<Sexy::QstFieldItemLayer*>(main->m_layers[1].get()), nullptr);
    // A plain field layer would turn this cast into null, so the check tells an item's layer from
    // one the field made itself.
    EXPECT_NE(dynamic_cast<Sexy::QstFieldItemLayer*>(main->m_layers[2].get()), nullptr);
    // Every claimed layer found a field here; those that match none would stay in this list.
    EXPECT_TRUE(s.m_fieldLayers.empty());
    auto group = shelf->m_visibleGroups.find(L"lamp");
    ASSERT_NE(group, shelf->m_visibleGroups.end());
    // The group's mask matches by beginning: shelf/lamp takes shelf/lamp_fx and leaves shelf/back
    // out.
    ASSERT_EQ(group->second.layers.size(), 1u);
    EXPECT_EQ(group->second.layers[0]->GetStringDesc(), L"shelf/lamp_fx");
    // main opened, without its frame.
    ASSERT_EQ(s.m_popupFields.size(), 1u);
    EXPECT_EQ(s.m_popupFields[0], main);
    EXPECT_FALSE(main->m_isFrameShown);
    EXPECT_TRUE(shelf->m_isFrameShown);
    EXPECT_TRUE(shelf->m_isCloseHidden); // no type
    // Main was given the type x, which is enough to keep its close button from being hidden.
    EXPECT_FALSE(main->m_isCloseHidden);
}

TEST_F(QstSceneLoad, OnUseNamesAndTargets)
{
    // 102 uses take the generated numbers past two digits. Each needs its own target, because two
    // uses with the same target and state fail the load.
    std::string uses;
    for (int i = 0; i < 102; ++i)
        uses += "<OnUse target_item=\"t" + std::to_string(i) + "\" target_item_state=\"s\"/>";
    bool ok = false;
    auto scene =
        LoadHall(SceneXml("", "<Item name=\"box\"><State name=\"normal\">"
                              "<OnUse target_item=\"door\" target_item_state=\"open\" no_hint=\"0\"/>"
                              "<OnUse target_item=\"cellar:door\" target_item_state=\"open\"/>"
                              "<OnUse target_item=\"door\" target_item_state=\"closed\" name=\"custom\"/>"
                              "</State></Item><Avatar>" +
                                  uses + "</Avatar>"),
                 &ok);
    ASSERT_TRUE(ok) << scene->GetLoadError();
    // The box's third use aims at the same door as the first but in another state, so the two do
    // not count as equal.
    const auto& boxUses = scene->GetItem(L"box")->GetState(L"normal")->m_uses;
    ASSERT_EQ(boxUses.size(), 3u);
    EXPECT_EQ(boxUses[0].targetItem, L"hall:door");
    EXPECT_EQ(boxUses[0].targetItemState, L"open");
    EXPECT_TRUE(boxUses[0].noHint); // present, whatever its value
    EXPECT_EQ(boxUses[0].action, L"box.normal_OnUse00");
    // A target that already names a scene is left as it is.
    EXPECT_EQ(boxUses[1].targetItem, L"cellar:door");
    EXPECT_FALSE(boxUses[1].noHint);
    EXPECT_EQ(boxUses[1].action, L"box.normal_OnUse01");
    // A name attribute replaces the generated name.
    EXPECT_EQ(boxUses[2].action, L"custom");
    ASSERT_EQ(scene->m_avatarUses.size(), 102u);
    EXPECT_EQ(scene->m_avatarUses[0].action, L"Avatar_OnUse00");
    EXPECT_EQ(scene->m_avatarUses[2].action, L"Avatar_OnUse02");
    EXPECT_EQ(scene->m_avatarUses[9].action, L"Avatar_OnUse09");
    EXPECT_EQ(scene->m_avatarUses[99].action, L"Avatar_OnUse99");
    // Numbers are padded to at least two digits and never cut: 9 gives 09, 99 stays 99 and 101 is
    // written in full.
    EXPECT_EQ(scene->m_avatarUses[101].action, L"Avatar_OnUse101");
    // The use has no child actions, yet its group is registered.
    EXPECT_NE(scene->GetActionData(L"Avatar_OnUse101"), nullptr);
}

// Repeats a text n times, with an empty result for zero. Used to nest 300 open Item tags, beyond
// the limit of 256.
std::string Repeat(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// A failed load: false, one log line naming the scene and the cause, the scene kept and usable.
struct FailureCase
{
    // Shown through SCOPED_TRACE, so a failed check tells which case it belongs to.
    const char* what;
    std::string xml;
    const char* cause; // part of the error line
    // Extra checks on the scene after the failure; null where the common ones are enough.
    std::function<void(QstScene&)> check;
    // False loads without writing a picture, which only the missing picture set case needs.
    bool picture = true;
};

// Loading stops at the first error and what was complete by then remains. A duplicate item or
// field leaves the first one in place, while an item with a duplicate state is not stored at all,
// so m_items is empty in that case.
TEST_F(QstSceneLoad, FailuresKeepWhatWasRead)
{
    const FailureCase cases[] = {
        {"missing root", "<?xml version=\"1.0\"?><Other ambient_sounds=\"x\"/>",
         "Root \"Scene\" element not found",
         [](QstScene& s)
         {
             // The picture set opens before the root is looked at.
             EXPECT_EQ(s.m_pictureLayers.records.size(), 5u);
         }},
        {"unparsable", "<Scene ambient_sounds=\"x\">\n<Item name=\"a\">\n</Scene>", "(row 3, column",
         nullptr},
        {"empty file", "", "Error document empty", nullptr},
        {"nested too deep", SceneXml("", Repeat("<Item>", 300)), "Elements nest deeper than 256 levels",
         nullptr},
        {"missing ambient_sounds", "<Scene/>", "Attribute \"ambient_sounds\" not found", nullptr},
        {"duplicate item",
         SceneXml("",
                  "<Item name=\"door\" start_state=\"a\"><State name=\"a\"/></Item><Item name=\"door\"/>"),
         "Item \"door\" already exists",
         [](QstScene& s) { EXPECT_EQ(s.GetItem(L"door")->GetStateName(), L"a"); }},
        {"duplicate field",
         SceneXml("",
                  "<Field name=\"f\" mask=\"main/door\" border=\"0\"/><Field name=\"f\" mask=\"main/key\"/>"),
         "Field \"f\" already exists",
         [](QstScene& s)
         {
             ASSERT_EQ(s.m_fields.size(), 1u);
             // The mask of the first f stands; the refused second one had main/key.
             EXPECT_EQ(s.GetField(L"f")->GetMask(), L"main/door");
             EXPECT_FALSE(s.GetField(L"f")->m_isBordered);
         }},
        {"duplicate OnUse",
         SceneXml("", "<Romashka name=\"l\"/><Avatar><OnUse target_item=\"a\" target_item_state=\"s\"/>"
                      "<OnUse target_item=\"hall:a\" target_item_state=\"s\"><Fake/></OnUse></Avatar>"),
         "Found 2 equal OnUse actions\n(target_item=\"hall:a\", target_item_state=\"s\"",
         [](QstScene& s)
         {
             // Inside hall the target a becomes hall:a, so the two uses are equal although they
             // are spelled differently. Only the first is kept.
             ASSERT_EQ(s.m_avatarUses.size(), 1u);
             EXPECT_NE(s.GetActionData(L"Avatar_OnUse00"), nullptr);
             // The refused use's group is discarded unregistered.
             EXPECT_EQ(s.GetActionData(L"Avatar_OnUse01"), nullptr);
             // The refused use had one unnamed child, which would have been registered under this
             // name.
             EXPECT_EQ(s.GetActionData(L"Avatar_OnUse01_00"), nullptr);
             // The list had been read before the uses and survives their failure.
             EXPECT_EQ(s.m_romashkas.size(), 1u);
         }},
        {"OnUse without target", SceneXml("", "<Avatar><OnUse target_item_state=\"s\"/></Avatar>"),
         "Attribute \"target_item\" not found", nullptr},
        {"duplicate state",
         SceneXml("", "<Item name=\"a\"><State name=\"s\" image=\"main/door\"/><State name=\"s\"/></Item>"),
         "State \"s\" already exists", [](QstScene& s) { EXPECT_TRUE(s.m_items.empty()); }},
        {"unknown start state", SceneXml("", "<Item name=\"a\" start_state=\"b\"/>"),
         "Start state \"b\" not found in item states", nullptr},
        {"field without mask", SceneXml("", "<Field name=\"f\"/>"), "Field \"f\" cannot be read", nullptr},
        {"missing picture set", SceneXml("", ""), "Picture set \"data.dat/scenes/hall\" not found",
         [](QstScene& s) { EXPECT_NE(s.m_pictureSet, nullptr); }, false},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case counts its own error lines, so those of the previous case have to go.
        m_log.entries.clear();
        // Removes the previous case's files; otherwise the case without a picture would still find
        // the old one.
        std::filesystem::remove_all("data.dat");
        // Starts as true so that the false below has to come from the load itself.
        bool ok = true;
        auto scene = LoadHall(c.xml, &ok, c.picture);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(scene->m_popupFields.empty());
        const std::vector<std::wstring> errors = Errors();
        // Exactly one line per failure, and errors[0] below relies on it.
        ASSERT_EQ(errors.size(), 1u);
        const std::string line = base::WStringToString(errors[0], 1);
        EXPECT_NE(line.find("Scene \"hall\" not loaded"), std::string::npos) << line;
        EXPECT_NE(line.find(c.cause), std::string::npos) << line;
        // The same cause is kept in the scene, so a caller can report it without the log.
        EXPECT_NE(scene->GetLoadError().find(c.cause), std::string::npos) << scene->GetLoadError();
        if (c.check)
            c.check(*scene);
        // Still usable: a summary reads everything that is there.
        EXPECT_FALSE(Sexy::DescribeScene(*scene).empty());
    }
}

// Only the picture is written here. The XML is opened first, so unlike the missing root case the
// load stops before touching the picture set.
TEST_F(QstSceneLoad, UnreadableSceneFile)
{
    WritePicture("hall", kPicture);
    QstScene scene(L"hall");
    EXPECT_FALSE(scene.Init());
    EXPECT_NE(scene.GetLoadError().find("Can't load file"), std::string::npos);
    EXPECT_EQ(Errors().size(), 1u);
    // No picture set opened without a file.
    EXPECT_EQ(scene.m_pictureSet, nullptr);
}

TEST_F(QstSceneLoad, AbsurdLayerIndexFailsTheLoad)
{
    // The second index is the largest 32-bit int. Since z is 100 times the index, it could not be
    // held in an int, so the load has to refuse it and name the layer.
    WritePicture("hall", {{"bg", 0, 0, 1, 1, 0}, {"far", 0, 0, 1, 1, 2147483647}});
    WriteScene("hall", SceneXml("", ""));
    QstScene scene(L"hall");
    EXPECT_FALSE(scene.Init());
    EXPECT_NE(scene.GetLoadError().find("Layer \"far\" has an index out of range"), std::string::npos)
        << scene.GetLoadError();
}

// Repeated lists and dialogues are no error, unlike repeated items and fields: the later one wins,
// so m_posX is 2.
TEST_F(QstSceneLoad, RepeatedListsAndDialoguesReplaceTheEarlier)
{
    bool ok = false;
    // The earlier list and dialogue are freed (the leak checker watches).
    auto scene = LoadHall(SceneXml("", "<Romashka name=\"l\" pos=\"1,1\"/><Dialog id=\"d\" start_text=\"t\"/>"
                                       "<Romashka name=\"l\" pos=\"2,2\"/><Dialog id=\"d\" start_text=\"t\"/>"),
                          &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(scene->m_romashkas.size(), 1u);
    EXPECT_EQ(scene->m_romashkas[L"l"]->m_posX, 2);
    EXPECT_EQ(scene->m_dialogs.size(), 1u);
}

// Only the exact value 1 creates the distortion; yes, 0 and a missing attribute all leave it null
// without failing the load.
TEST_F(QstSceneLoad, DistortionOnlyForOne)
{
    const struct
    {
        const char* attribute;
        bool made;
    } cases[] = {
        {"", false}, {"distortion=\"1\"", true}, {"distortion=\"yes\"", false}, {"distortion=\"0\"", false}};
    for (const auto& c : cases)
    {
        bool ok = false;
        auto scene = LoadHall(SceneXml(c.attribute, ""), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(scene->m_distortion != nullptr, c.made) << c.attribute;
        // Null in three of the four cases, so the grid is looked at only where it was made.
        if (scene->m_distortion)
        {
            EXPECT_EQ(scene->m_distortion->columns, 10);
            EXPECT_EQ(scene->m_distortion->screenWidth, 1024);
        }
    }
}

// The is_frog attribute is what sets m_isHog, and exit_scene is read along with it. Leaving
// exit_scene out keeps the name empty but does not fail the load.
TEST_F(QstSceneLoad, HiddenObjectSceneReadsItsExit)
{
    bool ok = false;
    auto hog = LoadHall(SceneXml("is_frog=\"1\" exit_scene=\"street\"", ""), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(hog->m_isHog);
    EXPECT_EQ(hog->m_exitScene, "street");
    // A missing exit_scene is reported to the silent callback and the load goes on.
    auto noExit = LoadHall(SceneXml("is_frog=\"1\"", ""), &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(noExit->m_exitScene.empty());
}

TEST_F(QstSceneLoad, ItemStatesClaimTheirPictureLayers)
{
    bool ok = false;
    // Two states share main/door, the first also claims main/key through its exit, and the third
    // names a layer that does not exist.
    auto scene = LoadHall(
        SceneXml("", "<Field name=\"main\" mask=\"main/\"/>"
                     "<Item name=\"door\"><State name=\"normal\" image=\"main/door\" exit=\"main/key\"/>"
                     "<State name=\"open\" image=\"main/door\" no_hint=\"unchecked\"/>"
                     "<State name=\"gone\" image=\"nothing\" no_hint=\"0\"/></Item>"),
        &ok);
    ASSERT_TRUE(ok) << scene->GetLoadError();
    Sexy::QstItem* door = scene->GetItem(L"door");
    EXPECT_EQ(door->GetStateName(), L"normal");
    // One layer for the image and one for the exit, both held by the state.
    EXPECT_EQ(door->GetState(L"normal")->m_layers.size(), 2u);
    EXPECT_NE(door->GetState(L"normal")->m_exitZone, nullptr);
    // For a state the value unchecked leaves the flag off, while 0 turns it on just as any
    // presence does for an OnUse.
    EXPECT_FALSE(door->GetState(L"open")->m_noHint);
    EXPECT_TRUE(door->GetState(L"gone")->m_noHint);
    // An image that matches no picture layer is not an error; the state simply has nothing to
    // draw.
    EXPECT_TRUE(door->GetState(L"gone")->m_layers.empty());
    // The second state over the same picture layer draws one above the first.
    std::vector<int> doorZ;
    for (const auto& l : scene->GetField(L"main")->m_layers)
        if (l->GetStringDesc() == L"main/door")
            doorZ.push_back(l->GetZOrder());
    // The door has index 1 and so z 100, and the second claim gets 101. The next picture layer
    // starts at 200, so stacked states stay below it.
    EXPECT_EQ(doorZ, (std::vector<int>{100, 101}));
    // bg, the two door layers and the exit layer; the claimed layers get no plain layers.
    EXPECT_EQ(scene->GetField(L"main")->m_layers.size(), 4u);
}

// Main is opened as the last step of a successful Init. The three loads succeed, fail before any
// field is read, and fail after main was read.
TEST_F(QstSceneLoad, InitOpensMainOnlyOnSuccess)
{
    bool ok = false;
    auto good = LoadHall(SceneXml("", "<Field name=\"main\" mask=\"main/\"/>"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(good->m_popupFields.size(), 1u);
    // The Item without a name is what fails this load.
    auto bad = LoadHall(SceneXml("", "<Field name=\"main\" mask=\"main/\"/><Item/>"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bad->m_fields.size(), 0u); // items are read before fields
    EXPECT_TRUE(bad->m_popupFields.empty());
    auto late = LoadHall(
        SceneXml("", "<Field name=\"main\" mask=\"main/\"/><Field name=\"main\" mask=\"main/\"/>"), &ok);
    EXPECT_FALSE(ok);
    // The first main was read and kept, but because its duplicate failed the load it was not
    // opened.
    EXPECT_EQ(late->m_fields.size(), 1u);
    EXPECT_TRUE(late->m_popupFields.empty());
}

// A name that is already taken does not fail the load: the first holder keeps it and the later
// action is left out of the registry.
TEST_F(QstSceneLoad, RegistryKeepsTheFirstOfOneName)
{
    bool ok = false;
    auto scene =
        LoadHall(SceneXml("", "<OnEnter><Fake name=\"x\" hit=\"1\"/><Fake name=\"x\" hit=\"2\"/></OnEnter>"
                              "<OnLeave name=\"OnEnter\"><Fake/></OnLeave>"),
                 &ok);
    ASSERT_TRUE(ok);
    std::wstring text;
    ASSERT_NE(scene->GetActionData(L"x"), nullptr);
    // The hit test returns the action's hit attribute, so 1 shows that the first x is the
    // registered one and not the second, which would give 2.
    EXPECT_EQ(scene->GetActionData(L"x")->DoHitTest(nullptr, text, nullptr, nullptr, nullptr, nullptr), 1);
    // The refused OnLeave group (its name taken) stays with the scene; its child joined the registry.
    EXPECT_EQ(scene->m_onLeaveGroup, L"OnEnter");
    // Both actions of the real OnEnter group are called x, so this name can only come from the
    // unnamed child of OnLeave, numbered under its group's name.
    EXPECT_NE(scene->GetActionData(L"OnEnter_00"), nullptr);
    EXPECT_EQ(scene->GetActionData(L"OnEnter")->DoHitTest(nullptr, text, nullptr, nullptr, nullptr, nullptr),
              1);
    // An empty name counts as free.
    EXPECT_TRUE(scene->DoItemIsNameFree(nullptr, L""));
}

// Items and states are found by name in a table, so renaming has to move the table entry as well.
// A rename to a taken name is refused and changes nothing.
TEST_F(QstSceneLoad, ItemsAndStatesAreRekeyed)
{
    bool ok = false;
    auto scene =
        LoadHall(SceneXml("", "<Item name=\"key\"><State name=\"a\"/></Item><Item name=\"door\"/>"), &ok);
    ASSERT_TRUE(ok);
    Sexy::QstItem* key = scene->GetItem(L"key");
    EXPECT_FALSE(scene->DoItemRename(key, L"key", L"door"));
    EXPECT_EQ(scene->GetItem(L"key"), key);
    EXPECT_NE(scene->GetItem(L"door"), nullptr);
    // A null item asks on nobody's behalf: the name is simply checked against the table.
    EXPECT_FALSE(scene->DoItemIsNameFree(nullptr, L"door"));
    EXPECT_TRUE(scene->DoItemRename(key, L"key", L"lock"));
    // The entry moves to the new name and the object stays the same, so pointers to it remain
    // valid.
    EXPECT_EQ(scene->GetItem(L"lock"), key);
    EXPECT_EQ(scene->GetItem(L"key"), nullptr);
    m_log.entries.clear();
    // The item is stored under lock by now. Passing its old name finds no entry, so the rename is
    // refused and one line is logged.
    EXPECT_FALSE(scene->DoItemRename(key, L"key", L"latch"));
    EXPECT_EQ(m_log.entries.size(), 1u);

    Sexy::QstItemState* a = key->GetState(L"a");
    // Refused because off exists in every item without being declared, as the door's state list
    // shows.
    EXPECT_FALSE(key->DoStateRename(a, L"a", L"off"));
    EXPECT_TRUE(key->DoStateRename(a, L"a", L"b"));
    EXPECT_EQ(key->GetState(L"b"), a);
    // The asking state is not exempt: b is its own name and still counts as taken, while its
    // former name a is free again.
    EXPECT_FALSE(key->DoStateIsNameFree(a, L"b"));
    EXPECT_TRUE(key->DoStateIsNameFree(a, L"a"));
}

TEST_F(QstSceneLoad, ClaimedLayersOutsideEveryFieldStayWithTheSceneUntilDetached)
{
    bool ok = false;
    auto scene =
        LoadHall(SceneXml("", "<Field name=\"main\" mask=\"main/\"/>"
                              "<Item name=\"lamp\"><State name=\"normal\" image=\"shelf/lamp_fx\"/></Item>"),
                 &ok);
    ASSERT_TRUE(ok);
    // No field has the mask shelf/ here, so the lamp's claimed layer finds no home and the scene
    // itself keeps it.
    ASSERT_EQ(scene->m_fieldLayers.size(), 1u);
    EXPECT_EQ(scene->m_fieldLayers[0]->GetStringDesc(), L"shelf/lamp_fx");
    // The background, the door and the key; the lamp's layer is not among them.
    EXPECT_EQ(scene->GetField(L"main")->m_layers.size(), 3u);

    // Detached from its item state, the plain layer takes its place in the scene and the item layer
    // is the caller's: each is freed once (a second delete stops the sanitizer build).
    auto* item = dynamic_cast<Sexy::QstFieldItemLayer*>(scene->m_fieldLayers[0].get());
    ASSERT_NE(item, nullptr);
    // Puts a plain layer into the scene's slot and hands the item layer to the caller, who must
    // delete it. The count stays at one because the slot is reused.
    Sexy::QstFieldLayer* plain = item->DetachToFieldLayer();
    ASSERT_EQ(scene->m_fieldLayers.size(), 1u);
    EXPECT_EQ(scene->m_fieldLayers[0].get(), plain);
    EXPECT_EQ(plain->GetStringDesc(), L"shelf/lamp_fx");
    // Emptied before the delete so that the state keeps no pointer to the layer when the scene is
    // destroyed.
    scene->GetItem(L"lamp")->GetState(L"normal")->m_layers.clear();
    delete item;
    // Destroyed here on purpose, after the item layer, so that a second delete would show up
    // inside this test.
    scene.reset();
}

// Whatever the damage, Init must either load the scene or fail in the ordinary way: one error
// line, a cause and no open field.
TEST_F(QstSceneLoad, DamagedSceneFilesNeverCrash)
{
    // Starts from every kind of child so that the damage falls into each part of the loader, and
    // adds an item with an exit and nested image elements.
    std::string xml;
    for (const char* kind : kKinds)
        xml += kind;
    xml += "  <Item name=\"lamp\"><State name=\"normal\" exit=\"main/bg\"><Image image=\"main/key\" "
           "fade_time=\"0\" color=\"80FFFFFF\"/><SeaBack image=\"main/bg\"/></State></Item>\n";
    xml = SceneXml("distortion=\"1\"", xml);
    WritePicture("hall", kPicture);
    // Every cut of the file, and the file with one byte spoilt in turn.
    std::vector<std::string> damaged;
    // Cuts at 0, 7, 14 and so on; the first gives an empty file.
    for (size_t cut = 0; cut < xml.size(); cut += 7)
        damaged.push_back(xml.substr(0, cut));
    for (size_t at = 0; at < xml.size(); at += 11)
    {
        std::string copy = xml;
        // XOR with a value other than zero always changes the byte, so each copy differs from the
        // intact text in exactly one place.
        copy[at] = char(copy[at] ^ 0x5A);
        damaged.push_back(copy);
    }
    // The explicit length keeps the bytes behind the embedded zero; built from the literal alone,
    // the string would end there.
    damaged.push_back(std::string("<Scene ambient_sounds=\"x\">\0<Item/></Scene>", 40));
    int failed = 0;
    for (const std::string& text : damaged)
    {
        m_log.entries.clear();
        WriteScene("hall", text);
        QstScene scene(L"hall");
        // Damage inside a name or a value may leave a scene that still loads, which is allowed;
        // only failures are checked further.
        if (scene.Init())
            continue;
        ++failed;
        EXPECT_EQ(Errors().size(), 1u) << text;
        EXPECT_FALSE(scene.GetLoadError().empty());
        EXPECT_TRUE(scene.m_popupFields.empty());
    }
    // Makes sure the checks above ran at all, since a loop in which everything loaded would prove
    // nothing.
    EXPECT_GT(failed, 0);
}

// The store creates and initialises a scene on the first request and returns the same object from
// then on, even if its load failed.
TEST_F(QstSceneLoad, TheLevelStoreKeepsEveryScene)
{
    WritePicture("hall", kPicture);
    WriteScene("hall", SceneXml("", "<Field name=\"main\" mask=\"main/\"/>"));
    Sexy::StoreAll& store = *Sexy::StoreAll::Instance();
    QstScene* hall = store.GetLevel(L"hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->m_popupFields.size(), 1u); // initialised
    EXPECT_EQ(store.GetLevel(L"hall"), hall);
    // A scene that does not load is kept all the same.
    QstScene* missing = store.GetLevel(L"cellar");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->GetLoadError().empty());
    EXPECT_EQ(store.GetLevel(L"cellar"), missing);
    // The failed scene counts as well, and repeated requests added nothing.
    EXPECT_EQ(store.m_levels.size(), 2u);
    // Frees both scenes, so hall and missing must not be used after this.
    store.ReleaseAll();
    EXPECT_TRUE(store.m_levels.empty());
}

} // namespace
