/*
 * Tests the quest actions from two sides. The parse tests feed single XML elements through
 * CheckParses and compare the reports and a one-line summary of the fields; the running tests load
 * a small scene called cabin and compare the calls its actions make on a recording actor. Load
 * must come before Run, because it builds the scene and puts the recorder in it. The running tests
 * share the k...Kinds strings, whose name attributes are the keys their tables look actions up by,
 * so a rename there has to be repeated in the rows. The last test keeps the game's own actor and
 * works on the game's singletons, which it releases itself at the end.
 */
#include "QuestTest.h"
#include "RecordingActor.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstActionFactory.h"
#include "Src/Game/quest/actions/QstActionFields.h"
#include "Src/Game/quest/actions/QstActionPresentation.h"
#include "Src/Game/quest/actions/QstActionProgress.h"
#include "Src/Game/quest/actions/QstActionScenes.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <tinyxml.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::RecordingActor;

// Time step handed to every update here, in seconds: three updates cover 0.05 s, and the 120 popup
// updates of the last test cover 2 s.
constexpr float kFrame = 1.0f / 60;

// The game keeps most names as wide strings while the expected values are narrow literals, so
// names pass through here before they are compared or printed.
std::string U(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

// The separator is added only once the text is non-empty, so an empty part shows up in the middle
// but not at the front: {"a", "", "b"} with "+" gives "a++b", while {"", "b"} gives just "b".
std::string Join(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// "name[children]" of a continuation group, "-" without one.
std::string Group(const QstActionsGroupData* group)
{
    // The count covers direct children only. A group that exists but is empty gives "x_OnDone[0]",
    // which keeps it apart from the "-" of a missing one.
    return group ? U(group->GetName()) + "[" + std::to_string(group->GetChildren().size()) + "]" : "-";
}

// The fields a kind read, in one line.
std::string Fields(QstActionData* data)
{
    // Flags print as digits, so an expected string shows the value that was stored and not the
    // word in the XML: no_to_pool="yes" is read as 0.
    const auto b = [](bool value) { return value ? "1" : "0"; };
    // The casts are tried from top to bottom and the first match returns, so a type derived from
    // another one in this chain has to be tested before its base.
    if (auto* d = dynamic_cast<QstActionDataToScene*>(data))
        return "scene=" + U(d->m_sceneName) + " list=" + U(d->m_listName);
    if (auto* d = dynamic_cast<QstActionDataToHOG*>(data))
        return "scene=" + d->m_sceneName + " items=" + Join(d->m_items, "+") + " no_to_pool=" + b(d->m_noToPool) +
               " hog=" + d->m_hogItem + " fly=" + d->m_stateFly + " win=" + Group(d->m_winGroup);
    // ToVideo and ToMovie share this type and differ here only in the label, which the inner cast
    // picks. The hand flag depends on whether the attribute is present, so hand_cursor="0" still
    // prints hand=1.
    if (auto* d = dynamic_cast<QstActionDataPlayback*>(data))
        return std::string(dynamic_cast<QstActionDataToVideo*>(data) ? "video=" : "movie=") + U(d->m_pictureName) +
               " next=" + U(d->m_nextScene) + " sound=" + d->m_soundName + " hand=" + b(d->m_handCursor) +
               " done=" + Group(d->m_doneGroup);
    // The plain Movie element has no next scene, sound or cursor; its children form the done group
    // directly, without an OnDone tag around them.
    if (auto* d = dynamic_cast<QstActionDataMovie*>(data))
        return "movie=" + d->m_movieName + " done=" + Group(d->m_doneGroup);
    if (auto* d = dynamic_cast<QstActionDataMovieMode*>(data))
        return std::string("cinema=") + b(d->m_cinema);
    if (auto* d = dynamic_cast<QstActionDataHogMode*>(data))
        return "pos=" + std::to_string(d->m_x) + "," + std::to_string(d->m_y);
    if (auto* d = dynamic_cast<QstActionDataAddPopupField*>(data))
        return "field=" + U(d->m_fieldName);
    if (auto* d = dynamic_cast<QstActionDataRemovePopupField*>(data))
        return "field=" + U(d->m_fieldName);
    if (auto* d = dynamic_cast<QstActionDataDisablePopupClose*>(data))
        return "field=" + U(d->m_fieldName);
    if (auto* d = dynamic_cast<QstActionDataSetMinigameMode*>(data))
        return "field=" + U(d->m_fieldName) + " mode=" + b(d->m_isMinigameMode) + " skip=" + b(d->m_isCanSkip);
    if (auto* d = dynamic_cast<QstActionDataSound*>(data))
        return "sound=" + d->m_soundName;
    if (auto* d = dynamic_cast<QstActionDataSoundRnd*>(data))
        return "sounds=" + Join(d->m_soundNames, "+");
    if (auto* d = dynamic_cast<QstActionDataMsgBubble*>(data))
        return "text=" + U(d->m_textId);
    if (auto* d = dynamic_cast<QstActionDataMsgBook*>(data))
        return "record=" + d->m_recordId;
    if (auto* d = dynamic_cast<QstActionDataTextEvent*>(data))
        return "event=" + d->m_event;
    if (auto* d = dynamic_cast<QstActionDataClearBlood*>(data))
        return "num=" + std::to_string(d->m_spot) + " medal=" + b(d->m_showMedal);
    if (auto* d = dynamic_cast<QstActionDataAddParticles*>(data))
        return "particles=" + d->m_particlesName;
    if (auto* d = dynamic_cast<QstActionDataAddCoin*>(data))
        return "item=" + U(d->m_item) + " num=" + std::to_string(d->m_number);
    // AddQuest and CompleteQuest both end up here. They are told apart by the complete flag and by
    // the group name, which ends in _OnDoneAddQuest or _OnDoneCompleteQuest.
    if (auto* d = dynamic_cast<QstActionDataQuest*>(data))
        return "id=" + d->m_id + " text=" + U(d->m_textId) + " caption=" + U(d->m_captionId) +
               " complete=" + b(d->m_complete) + " visible=" + b(d->m_visible) + " group=" + Group(d->m_group);
    if (auto* d = dynamic_cast<QstActionDataAddDialog*>(data))
        return "dialog=" + U(d->m_dialog);
    if (auto* d = dynamic_cast<QstActionDataEnableTheme*>(data))
        return "dialog=" + U(d->m_dialog) + " theme=" + U(d->m_theme) + " enabled=" + b(d->m_enabled);
    if (auto* d = dynamic_cast<QstActionDataSetStartDialogText*>(data))
        return "dialog=" + U(d->m_dialog) + " text=" + U(d->m_text);
    if (auto* d = dynamic_cast<QstActionDataEnableTutorial*>(data))
        return std::string("enable=") + b(d->m_enable);
    // Right for kinds without fields, such as ForceHint, AddProgress and RemoveDialog. A kind that
    // has fields but no branch above also lands here, so a new one needs its own branch before its
    // rows can check anything.
    return "";
}

// One row of a parse table: the element, whether it is read, what it reports, what it holds.
struct ParseRow
{
    // A complete element; its tag selects the kind that the factory creates.
    const char* xml;
    bool ok;
    // Expected reports joined with " | ", or empty when nothing may be reported. The comparison is
    // exact, so an extra message fails the row as well.
    const char* report;
    // Compared only when ok is true; rows that must fail leave it empty.
    const char* fields;
};

// Reads every row through the factory under its element's tag, with a report that fails as a
// scene file's does.
void CheckParses(const std::vector<ParseRow>& rows)
{
    for (const ParseRow& row : rows)
    {
        // Made anew for each row, so reports from one element cannot leak into the next. It also
        // owns the document that the view points into and therefore has to outlive the DoParce
        // call.
        quest_test::Element element(row.xml);
        // The name "x" is what an element without a name attribute goes by, which is why the
        // expected groups read x_OnDone or x_WinHOG. A name in the XML takes its place: name="h1"
        // gives h1_WinHOG.
        std::unique_ptr<QstActionData, QstActionTreeDeleter> data(
            CreateActionData(element.document.RootElement()->ValueStr(), L"x"));
        // A fatal assertion leaves only this function: the remaining rows are skipped, but the
        // calling test carries on after CheckParses.
        ASSERT_NE(data, nullptr) << row.xml;
        EXPECT_EQ(data->DoParce(element.View()), row.ok) << row.xml;
        EXPECT_EQ(Join(element.reports, " | "), row.report) << row.xml;
        // After a failed parse the object may be half filled, so its fields are not looked at.
        if (row.ok)
        {
            EXPECT_EQ(Fields(data.get()), row.fields) << row.xml;
        }
    }
}

// Fixture for tests that need a scene. It owns the scene and borrows the recorder, and each Load
// replaces both, so pointers taken from an earlier scene must not be used after the next Load.
class QstActionKinds : public quest_test::QuestTest
{
protected:
    // A scene "cabin" whose item "door" holds the actions in its click group, with a recording
    // actor in place of the scene's own.
    QstScene* Load(const std::string& actions, const std::string& more = "")
    {
        // The layer names start with main/ or box/, matching the masks of the two fields declared
        // in the scene below: main is the room and box the close-up that the field actions open
        // and close.
        WritePicture("cabin", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/door", 10, 10, 20, 20, 1},
                               {"box/bg", 100, 100, 200, 200, 2}});
        // The item name, its state and the tag together give the click group the name
        // door.s_OnClick, which one test looks up. The text in more goes between the item and the
        // fields, so it can add further elements to the scene.
        WriteScene("cabin", "<Scene ambient_sounds=\"x\"><Item name=\"door\" start_state=\"s\">"
                            "<State name=\"s\" image=\"main/door\"><OnClick>" +
                                actions + "</OnClick></State></Item>" + more +
                                "<Field name=\"main\" mask=\"main/\"/><Field name=\"box\" mask=\"box/\"/></Scene>");
        // Assigning destroys the scene of an earlier Load, and a test can therefore switch from
        // one set of actions to another midway.
        m_scene = std::make_unique<QstScene>(L"cabin");
        // EXPECT_ and not ASSERT_, because the fatal form returns without a value and does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(m_scene->Init()) << m_scene->GetLoadError();
        // Init has to come first, as this step needs the actor the scene already has. It is
        // deleted here because the assignment below drops the last pointer to it.
        delete m_scene->m_actor;
        m_actor = new RecordingActor(m_scene.get());
        m_scene->m_actor = m_actor;
        return m_scene.get();
    }
    // Runs the action (with door as caller or none) and lets the scene update it a few frames;
    // the calls it made, and whether it was done when its start returned.
    std::vector<std::string> Run(const std::wstring& name, bool withCaller, bool* doneAtStart = nullptr)
    {
        // Makes the result hold the calls of this run alone, since one recorder serves several
        // rows.
        m_actor->calls.clear();
        // A null caller stands for an action that no item started. The recorded calls show the
        // difference, for example "cabin:door" against "-" for Movie.
        QstItem* caller = withCaller ? m_scene->GetItem(L"door") : nullptr;
        QstAction* action = m_scene->RunAction(caller, name, true, true, false, true);
        // Again the non-fatal form because of the return value, so the lines below have to cope
        // with a null action.
        EXPECT_NE(action, nullptr) << U(name);
        // Must be read before the updates. They take finished actions off the running list, so the
        // action pointer is not used after this point.
        if (doneAtStart)
            *doneAtStart = action && action->IsDone();
        // One update is enough for the slowest kind here, ClearBlood. The other two would expose
        // an action that makes its call again.
        for (int i = 0; i < 3; ++i)
            m_scene->UpdateActions(kFrame);
        // An action still on the list would keep being updated during the next Run and could add
        // its calls to that result.
        EXPECT_TRUE(m_scene->m_runningActions.empty()) << U(name);
        return m_actor->calls;
    }
    // Counts log entries that contain the text, not occurrences: an entry holding it twice adds
    // one, because the comparison contributes 0 or 1.
    int Lines(const std::wstring& text) const
    {
        int n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }

    // Stays null until the first Load.
    std::unique_ptr<QstScene> m_scene;
    // Points at the actor installed in m_scene and is valid only as long as that scene keeps it.
    RecordingActor* m_actor = nullptr;
};

// ---- the scene-changing kinds

TEST_F(QstActionKinds, SceneChangesParse)
{
    const char* hog = "scene_name=\"s\" hog_item=\"h\"";
    const std::string full = std::string(hog);
    // The kinds differ in how they treat an empty attribute: ToScene reports an empty scene_name
    // as missing, ToHOG accepts it. Items are read from item1 upwards until the first gap or empty
    // value, so item1, item2 and item4 give a+b, and item2 alone gives an error. MovieMode takes
    // exactly four spellings and is case sensitive. HogMode never fails, and a part that is
    // missing or no number becomes 0: " 7 , x " gives 7,0. Two dots inside a name, as in clip..v2,
    // do not count as leaving the data.
    CheckParses({
        {"<ToScene scene_name=\"hall\"/>", true, "", "scene=hall list="},
        {"<ToScene scene_name=\"hall\" romashka_name=\"r\"/>", true, "", "scene=hall list=r"},
        {"<ToScene romashka_name=\"r\"/>", false, "Attribute \"scene_name\" not found", ""},
        {"<ToScene scene_name=\"\"/>", false, "Attribute \"scene_name\" not found", ""},
        {"<ToHOG item1=\"a\" item2=\"b\" item4=\"d\" scene_name=\"s\" hog_item=\"h\"/>", true, "",
         "scene=s items=a+b no_to_pool=0 hog=h fly= win=x_WinHOG[0]"},
        {"<ToHOG item2=\"b\" scene_name=\"s\" hog_item=\"h\"/>", false, "No one item found (name=\"x\")", ""},
        {"<ToHOG item1=\"\" item2=\"b\" scene_name=\"s\" hog_item=\"h\"/>", false, "No one item found (name=\"x\")",
         ""},
        {"<ToHOG name=\"h1\" item1=\"a\" scene_name=\"\" hog_item=\"\" no_to_pool=\"1\" state_fly=\"\" no_fade=\"1\">"
         "<ForceHint/><ForceHint/></ToHOG>",
         true, "", "scene= items=a no_to_pool=1 hog= fly= win=h1_WinHOG[2]"},
        {"<ToHOG item1=\"a\" scene_name=\"s\" hog_item=\"h\" state_fly=\"fly\" no_to_pool=\"yes\"/>", true, "",
         "scene=s items=a no_to_pool=0 hog=h fly=fly win=x_WinHOG[0]"},
        {"<ToHOG item1=\"a\" hog_item=\"h\"/>", false, "Attribute \"scene_name\" not found", ""},
        {"<ToHOG item1=\"a\" scene_name=\"s\"/>", false, "Attribute \"hog_item\" not found", ""},
        {"<ToMovie movie_name=\"m\" next_scene=\"n\" sound_name=\"snd\" hand_cursor=\"0\"><OnDone><ForceHint/>"
         "</OnDone></ToMovie>",
         true, "", "movie=m next=n sound=snd hand=1 done=x_OnDone[1]"},
        {"<ToMovie next_scene=\"n\"><OnDone/></ToMovie>", false, "Attribute \"movie_name\" not found", ""},
        {"<ToMovie movie_name=\"\" next_scene=\"n\"><OnDone/></ToMovie>", false, "Attribute \"movie_name\" not found",
         ""},
        {"<ToMovie movie_name=\"m\"><OnDone/></ToMovie>", false, "Attribute \"next_scene\" not found", ""},
        {"<ToMovie movie_name=\"m\" next_scene=\"\"><OnDone/></ToMovie>", false,
         "Attribute \"next_scene\" not found", ""},
        {"<ToMovie movie_name=\"m\" next_scene=\"n\"/>", false, "Tag OnDone not found", ""},
        {"<ToVideo video_name=\"v\"><OnDone/></ToVideo>", true, "", "video=v next= sound= hand=0 done=x_OnDone[0]"},
        {"<ToVideo video_name=\"v\" next_scene=\"n\" hand_cursor=\"\"><OnDone/></ToVideo>", true, "",
         "video=v next=n sound= hand=1 done=x_OnDone[0]"},
        {"<ToVideo next_scene=\"n\"><OnDone/></ToVideo>", false, "Attribute \"video_name\" not found", ""},
        {"<ToVideo video_name=\"\"><OnDone/></ToVideo>", false, "Attribute \"video_name\" not found", ""},
        {"<ToVideo video_name=\"v\"><Done/></ToVideo>", false, "Tag OnDone not found", ""},
        {"<Movie movie_name=\"m\"><ForceHint/></Movie>", true, "", "movie=m done=x_OnDoneMovie[1]"},
        {"<Movie movie_name=\"\"/>", true, "", "movie= done=x_OnDoneMovie[0]"},
        {"<Movie/>", false, "Attribute \"movie_name\" not found", ""},
        // Names from a scene file stay inside the game's data.
        {"<Movie movie_name=\"../../outside/pan\"/>", false,
         "Attribute \"movie_name\" names \"../../outside/pan\", which leaves the game's data", ""},
        {"<ToVideo video_name=\"/tmp/evil\"><OnDone/></ToVideo>", false,
         "Attribute \"video_name\" names \"/tmp/evil\", which leaves the game's data", ""},
        {"<ToMovie movie_name=\"a\\..\\..\\b\" next_scene=\"n\"><OnDone/></ToMovie>", false,
         "Attribute \"movie_name\" names \"a\\..\\..\\b\", which leaves the game's data", ""},
        {"<ToVideo video_name=\"clip..v2\"><OnDone/></ToVideo>", true, "", "video=clip..v2 next= sound= hand=0 done=x_OnDone[0]"},
        {"<MovieMode set=\"on\"/>", true, "", "cinema=1"},
        {"<MovieMode set=\"1\"/>", true, "", "cinema=1"},
        {"<MovieMode set=\"off\"/>", true, "", "cinema=0"},
        {"<MovieMode set=\"0\"/>", true, "", "cinema=0"},
        {"<MovieMode set=\"ON\"/>", false, "attribute \"set\" must be \"on\" or \"1\" or \"off\" or \"0\"", ""},
        {"<MovieMode set=\"yes\"/>", false, "attribute \"set\" must be \"on\" or \"1\" or \"off\" or \"0\"", ""},
        {"<MovieMode/>", false, "Attribute \"set\" not found", ""},
        {"<HogMode/>", true, "", "pos=0,0"},
        {"<HogMode pos=\"\"/>", true, "", "pos=0,0"},
        {"<HogMode pos=\"300\"/>", true, "", "pos=300,0"},
        {"<HogMode pos=\"12,34\"/>", true, "", "pos=12,34"},
        {"<HogMode pos=\" 7 , x \"/>", true, "", "pos=7,0"},
        {"<HogMode pos=\"a,b,c\"/>", true, "", "pos=0,0"},
    });
}

// Every edge case of the scene-changing kinds as an action of its own.
const char* const kSceneKinds =
    "<ToScene name=\"plain\" scene_name=\"hall\"/>"
    "<ToScene name=\"list\" scene_name=\"cellar\" romashka_name=\"Romashka\"/>"
    "<ToHOG name=\"hog\" item1=\"coin\" item2=\"bead\" scene_name=\"cellar\" hog_item=\"box\" no_to_pool=\"1\" "
    "state_fly=\"fly\"><Sound sound_name=\"won\"/></ToHOG>"
    "<ToHOG name=\"hog2\" item1=\"key\" scene_name=\"attic\" hog_item=\"trunk\"/>"
    "<ToVideo name=\"video_next\" video_name=\"clip\" next_scene=\"hall\" sound_name=\"whoosh\" hand_cursor=\"\">"
    "<OnDone><Sound sound_name=\"after\"/></OnDone></ToVideo>"
    "<ToVideo name=\"video_hand\" video_name=\"clip\" hand_cursor=\"\"><OnDone/></ToVideo>"
    "<ToVideo name=\"video_plain\" video_name=\"clip\"><OnDone/></ToVideo>"
    "<ToMovie name=\"movie_hand\" movie_name=\"intro_cave\" next_scene=\"hall\" hand_cursor=\"\"><OnDone/></ToMovie>"
    "<ToMovie name=\"movie_plain\" movie_name=\"intro_cave\" next_scene=\"hall\" sound_name=\"s\"><OnDone/>"
    "</ToMovie>"
    "<Movie name=\"movie\" movie_name=\"pan\"><Sound sound_name=\"pan_done\"/></Movie>"
    "<MovieMode name=\"cinema\" set=\"on\"/>"
    "<HogMode name=\"panel\" pos=\"300\"/>";

// Every edge case of the close-up field kinds.
const char* const kFieldKinds = "<AddPopupField name=\"open\" field_name=\"box\"/>"
                                "<AddPopupField name=\"open_other\" field_name=\"hall:box\"/>"
                                "<RemovePopupField name=\"close\" field_name=\"box\" no_fade=\"1\"/>"
                                "<RemovePopupField name=\"close_top\"/>"
                                "<DisablePopupClose name=\"lock\" field_name=\"box\"/>"
                                "<SetMinigameMode name=\"mg_default\" field_name=\"box\"/>"
                                "<SetMinigameMode name=\"mg_noskip\" field_name=\"box\" is_can_skip=\"0\"/>"
                                "<SetMinigameMode name=\"mg_true\" field_name=\"box\" is_minigame_mode=\"true\"/>";

// Every edge case of the presentation kinds.
const char* const kPresentationKinds =
    "<Sound name=\"snd\" sound_name=\"door_creak\"/>"
    "<Sound name=\"snd_empty\" sound_name=\"\"/>"
    "<SoundRnd name=\"rnd\"><Sound sound_name=\"a\"/><Sound/><Sound sound_name=\"b\"/><Other sound_name=\"z\"/>"
    "<Sound sound_name=\"c\"/></SoundRnd>"
    "<SoundRnd name=\"rnd_empty\"/>"
    "<MsgBubble name=\"bubble\" text=\"cabin_welcome\"/>"
    "<MsgBook name=\"book\" record=\"7\"/>"
    "<TextEvent name=\"event\" event=\"enable_note\"/>"
    "<ClearBlood name=\"spot0\" num=\"0\"/>"
    "<ClearBlood name=\"medal\" show_medal=\"1\"/>"
    "<ForceHint name=\"force\"/>"
    "<AddParticles name=\"sparks\" particles_name=\"glow\" pos=\"1,2\"/>";

// Every edge case of the progress, quest and dialogue kinds.
const char* const kProgressKinds =
    "<AddProgress name=\"progress\"/>"
    "<AddCoin name=\"coin\" item=\"door\" num=\"12\"/>"
    "<AddCoin name=\"coin_word\" item=\"door\" num=\"abc\"/>"
    "<AddQuest name=\"quest\" id=\"q1\" text=\"quest_text\" caption=\"no_caption\" complete=\"1\" visible=\"1\">"
    "<Sound sound_name=\"q\"/></AddQuest>"
    "<AddQuest name=\"quest_plain\" id=\"\" text=\"quest_text\" caption=\"quest_caption\"/>"
    "<CompleteQuest name=\"done\" id=\"q1\" text=\"quest_text\" caption=\"quest_caption\"/>"
    "<AddDialog name=\"talk\" dialog=\"keeper\"/>"
    "<RemoveDialog name=\"bye\"/>"
    "<EnableTheme name=\"theme_on\" dialog=\"keeper\" theme=\"ask_way\" enabled=\"1\"/>"
    "<EnableTheme name=\"theme_yes\" dialog=\"keeper\" theme=\"ask_way\" enabled=\"yes\"/>"
    "<SetStartDialogText name=\"start\" dialog=\"keeper\" text=\"hello\"/>"
    "<EnableTutorial name=\"tutorial\" enable=\"1\"/>";

// Checks what each action tells the hit test before it runs. The cursor flag works differently for
// the two playback kinds: video_next has a next scene and stays an exit despite hand_cursor, while
// movie_hand becomes kHitUseful although it has one too. The target differs as well: ToVideo names
// its next scene, ToMovie gives "movie_" plus the movie name, so intro_cave becomes
// movie_intro_cave.
TEST_F(QstActionKinds, HitCodesNameTheirTargets)
{
    struct Row
    {
        // One of the k...Kinds strings. Rows that use the same one stand together so that the
        // scene is loaded once for the whole run of them.
        const char* kinds;
        // The name attribute of the action inside kinds.
        const wchar_t* name;
        int code;
        // Text expected in the target output. It stays empty for kinds that lead to a scene
        // without naming it here, such as ToHOG.
        const char* target;
        bool video;
        // The field name as written in the XML, including a scene prefix: hall:box is passed on
        // unsplit.
        const char* field;
        // Set for ForceHint alone, whose hit code is kHitNothing. The flag is then the only trace
        // the action leaves in the hit test.
        bool forceHint;
    } rows[] = {
        {kSceneKinds, L"plain", kHitExit, "hall", false, "", false},
        {kSceneKinds, L"list", kHitSceneAtList, "cellar", false, "", false},
        {kSceneKinds, L"hog", kHitEnterHog, "", false, "", false},
        {kSceneKinds, L"video_next", kHitExit, "hall", true, "", false},
        {kSceneKinds, L"video_hand", kHitUseful, "", true, "", false},
        {kSceneKinds, L"video_plain", kHitExit, "", true, "", false},
        {kSceneKinds, L"movie_hand", kHitUseful, "movie_intro_cave", true, "", false},
        {kSceneKinds, L"movie_plain", kHitExit, "movie_intro_cave", true, "", false},
        {kSceneKinds, L"movie", kHitUseful, "", false, "", false},
        {kSceneKinds, L"cinema", kHitUseful, "", false, "", false},
        {kSceneKinds, L"panel", kHitUseful, "", false, "", false},
        {kFieldKinds, L"open", kHitOpensField, "", false, "box", false},
        {kFieldKinds, L"open_other", kHitOpensField, "", false, "hall:box", false},
        {kFieldKinds, L"close", kHitUseful, "", false, "", false},
        {kFieldKinds, L"lock", kHitUseful, "", false, "", false},
        {kFieldKinds, L"mg_default", kHitUseful, "", false, "", false},
        {kPresentationKinds, L"snd", kHitCommentOnly, "", false, "", false},
        {kPresentationKinds, L"rnd", kHitCommentOnly, "", false, "", false},
        {kPresentationKinds, L"bubble", kHitCommentOnly, "", false, "", false},
        {kPresentationKinds, L"book", kHitUseful, "", false, "", false},
        {kPresentationKinds, L"event", kHitUseful, "", false, "", false},
        {kPresentationKinds, L"spot0", kHitUseful, "", false, "", false},
        {kPresentationKinds, L"force", kHitNothing, "", false, "", true},
        {kPresentationKinds, L"sparks", kHitNothing, "", false, "", false},
        {kProgressKinds, L"progress", kHitUseful, "", false, "", false},
        {kProgressKinds, L"quest", kHitUseful, "", false, "", false},
        {kProgressKinds, L"theme_on", kHitUseful, "", false, "", false},
        {kProgressKinds, L"tutorial", kHitUseful, "", false, "", false},
    };
    // Remembers which string the current scene was built from. Comparing addresses is enough,
    // because all rows of a set hold the same constant.
    const char* loaded = nullptr;
    for (const Row& row : rows)
    {
        if (row.kinds != loaded)
            Load(row.kinds);
        loaded = row.kinds;
        QstActionData* data = m_scene->GetActionData(row.name);
        // Fatal because data is dereferenced below; a mistyped name in a row ends the test here
        // and the message shows which one.
        ASSERT_NE(data, nullptr) << U(row.name);
        std::wstring field, target;
        // conditional starts as true while false is expected, so the check below fails unless the
        // call really writes it. The other outputs start at false or empty and must change where a
        // row says so.
        bool conditional = true, forceHint = false, video = false;
        // The recorder is handed in as the actor, but the hit test only asks and does not run the
        // action.
        EXPECT_EQ(data->DoHitTest(m_actor, field, &conditional, &target, &forceHint, &video), row.code)
            << U(row.name);
        EXPECT_EQ(U(target), row.target) << U(row.name);
        EXPECT_EQ(video, row.video) << U(row.name);
        EXPECT_EQ(U(field), row.field) << U(row.name);
        EXPECT_EQ(forceHint, row.forceHint) << U(row.name);
        EXPECT_FALSE(conditional) << U(row.name);
        // Null outputs are never written.
        data->DoHitTest(m_actor, field, nullptr, nullptr, nullptr, nullptr);
    }
    // A group holding only a ForceHint answers nothing but is offered to the hints.
    Load("<Action name=\"only_force\"><ForceHint/></Action>");
    // The field output is a reference and has to be supplied even where the other outputs are
    // null.
    std::wstring field;
    bool forceHint = false;
    // The name belongs to the enclosing Action and not to its child, so the flag can only have
    // come up from the ForceHint inside the group.
    EXPECT_EQ(m_scene->GetActionData(L"only_force")->DoHitTest(m_actor, field, nullptr, nullptr, &forceHint, nullptr),
              kHitNothing);
    EXPECT_TRUE(forceHint);
}

TEST_F(QstActionKinds, ASceneCollectsItsLinksAndHiddenObjectScenes)
{
    Load(kSceneKinds);
    // A set, because several actions may lead to the same scene; hall and cellar count once
    // however often they are reported.
    std::set<std::wstring> links;
    for (const auto& [name, data] : m_scene->m_actionData)
        data->DoGetSceneLinks(links);
    // The ToHOG scene attic is missing on purpose: hidden-object scenes are listed by EnumHogs
    // instead. The next_scene values do not show up as extra names, since they all say hall.
    EXPECT_EQ(links, (std::set<std::wstring>{L"hall", L"cellar"})) << "only ToScene leads somewhere";
    std::vector<SHogData> hogs;
    m_scene->EnumHogs(hogs);
    // Fatal because the two entries are indexed next.
    ASSERT_EQ(hogs.size(), 2u);
    // The entries are expected in the order of the two ToHOG elements, so cellar comes before
    // attic.
    EXPECT_EQ(hogs[0].scene + "/" + hogs[0].hogItem, "cellar/box");
    EXPECT_EQ(hogs[1].scene + "/" + hogs[1].hogItem, "attic/trunk");
    // The click group asks its children.
    links.clear();
    // Starts from the group alone, so the same two scenes can only be found by going down into its
    // children.
    m_scene->GetActionData(L"door.s_OnClick")->DoGetSceneLinks(links);
    EXPECT_EQ(links, (std::set<std::wstring>{L"hall", L"cellar"}));
}

TEST_F(QstActionKinds, FieldActionsParse)
{
    // RemovePopupField is the one kind here that may go without a field name. The two
    // SetMinigameMode flags default to 1 when absent, but a value that is present must be exactly
    // "1" to count as set: is_minigame_mode="true" gives mode=0 and an empty is_can_skip gives
    // skip=0.
    CheckParses({
        {"<AddPopupField field_name=\"box\"/>", true, "", "field=box"},
        {"<AddPopupField/>", false, "Attribute \"field_name\" not found", ""},
        {"<AddPopupField field_name=\"\"/>", false, "Attribute \"field_name\" not found", ""},
        {"<RemovePopupField/>", true, "", "field="},
        {"<RemovePopupField field_name=\"\" no_fade=\"1\"/>", true, "", "field="},
        {"<RemovePopupField field_name=\"hall:box\"/>", true, "", "field=hall:box"},
        {"<DisablePopupClose field_name=\"box\"/>", true, "", "field=box"},
        {"<DisablePopupClose/>", false, "Attribute \"field_name\" not found", ""},
        {"<DisablePopupClose field_name=\"\"/>", false, "Attribute \"field_name\" not found", ""},
        {"<SetMinigameMode field_name=\"box\"/>", true, "", "field=box mode=1 skip=1"},
        {"<SetMinigameMode field_name=\"box\" is_minigame_mode=\"1\" is_can_skip=\"1\"/>", true, "",
         "field=box mode=1 skip=1"},
        {"<SetMinigameMode field_name=\"box\" is_minigame_mode=\"true\"/>", true, "", "field=box mode=0 skip=1"},
        {"<SetMinigameMode field_name=\"box\" is_minigame_mode=\"0\" is_can_skip=\"\"/>", true, "",
         "field=box mode=0 skip=0"},
        {"<SetMinigameMode field_name=\"box\" is_can_skip=\"0\"/>", true, "", "field=box mode=1 skip=0"},
        {"<SetMinigameMode is_can_skip=\"0\"/>", false, "Attribute \"field_name\" not found", ""},
        {"<SetMinigameMode field_name=\"\"/>", false, "Attribute \"field_name\" not found", ""},
    });
}

TEST_F(QstActionKinds, PresentationActionsParse)
{
    // Also the answer to num="-1" and to show_medal="yes": a negative number counts as no spot and
    // any word but "1" as no medal, which leaves neither of the two.
    const char* oneOf = "Attribute \"num\" or \"show_medal\" required";
    // Given only when both really count. num="3" with show_medal="0" is accepted, because the
    // medal is not asked for.
    const char* notBoth = "Attribute \"num\" or \"show_medal\" (just one, not both) required";
    // An empty value is enough for Sound, MsgBook, TextEvent and AddParticles, where only a
    // missing attribute is an error; MsgBubble refuses both. SoundRnd looks at Sound children
    // alone and keeps one whose name is empty, hence the double plus in a++b, but drops one that
    // has no name attribute at all.
    CheckParses({
        {"<Sound sound_name=\"door\"/>", true, "", "sound=door"},
        {"<Sound sound_name=\"\"/>", true, "", "sound="},
        {"<Sound/>", false, "Attribute \"sound_name\" not found", ""},
        {"<SoundRnd/>", true, "", "sounds="},
        {"<SoundRnd><Sound sound_name=\"a\"/><Sound sound_name=\"\"/><Other sound_name=\"z\"/>"
         "<Sound sound_name=\"b\"/></SoundRnd>",
         true, "", "sounds=a++b"},
        {"<SoundRnd><Sound/><Sound sound_name=\"b\"/></SoundRnd>", true, "", "sounds=b"},
        {"<MsgBubble text=\"hello\"/>", true, "", "text=hello"},
        {"<MsgBubble/>", false, "Attribute \"text\" not found", ""},
        {"<MsgBubble text=\"\"/>", false, "Attribute \"text\" not found", ""},
        {"<MsgBook record=\"7\"/>", true, "", "record=7"},
        {"<MsgBook record=\"\"/>", true, "", "record="},
        {"<MsgBook/>", false, "Attribute \"record\" not found", ""},
        {"<TextEvent event=\"end\"/>", true, "", "event=end"},
        {"<TextEvent/>", false, "Attribute \"event\" not found", ""},
        {"<TextEvent event=\"\"/>", true, "", "event="},
        {"<ClearBlood/>", false, oneOf, ""},
        {"<ClearBlood num=\"0\"/>", true, "", "num=0 medal=0"},
        {"<ClearBlood num=\"-1\"/>", false, oneOf, ""},
        {"<ClearBlood num=\"3\" show_medal=\"1\"/>", false, notBoth, ""},
        {"<ClearBlood num=\"3\" show_medal=\"0\"/>", true, "", "num=3 medal=0"},
        {"<ClearBlood show_medal=\"1\"/>", true, "", "num=-1 medal=1"},
        {"<ClearBlood show_medal=\"yes\"/>", false, oneOf, ""},
        {"<ForceHint/>", true, "", ""},
        {"<AddParticles particles_name=\"glow\" pos=\"1,2\"/>", true, "", "particles=glow"},
        {"<AddParticles pos=\"1,2\"/>", false, "Attribute \"particles_name\" not found", ""},
        {"<AddParticles particles_name=\"\"/>", true, "", "particles="},
    });
    // A Sound child without a name is left out with a line, once per such child.
    quest_test::Element element("<SoundRnd name=\"r\"><Sound/><Sound/></SoundRnd>");
    // Built directly and not through the factory, since the type is known and only its log lines
    // matter. The log shows the element's own name "r", not the "x" given here.
    QstActionDataSoundRnd data(L"x");
    EXPECT_TRUE(data.DoParce(element.View()));
    // The parse still succeeds, so the log is the only place where a dropped child can be noticed.
    EXPECT_EQ(Lines(L"SoundRnd \"r\": a Sound without \"sound_name\" is left out"), 2);
}

TEST_F(QstActionKinds, ProgressQuestAndDialogueActionsParse)
{
    // Only "1" switches a flag on; "yes" and "on" are read as 0 without an error. For AddCoin, num
    // must be present but need not be a number: "abc" and an empty value both give 0, whereas an
    // empty item is refused. A quest id may be empty but not missing, while text and caption must
    // have content. CompleteQuest sets the complete flag by itself, so complete="0" in the XML
    // still gives complete=1.
    CheckParses({
        {"<AddProgress/>", true, "", ""},
        {"<RemoveDialog/>", true, "", ""},
        {"<AddCoin item=\"coin\" num=\"12\"/>", true, "", "item=coin num=12"},
        {"<AddCoin item=\"coin\" num=\"abc\"/>", true, "", "item=coin num=0"},
        {"<AddCoin item=\"coin\" num=\"\"/>", true, "", "item=coin num=0"},
        {"<AddCoin num=\"1\"/>", false, "Attribute \"item\" not found", ""},
        {"<AddCoin item=\"\" num=\"1\"/>", false, "Attribute \"item\" not found", ""},
        {"<AddCoin item=\"coin\"/>", false, "Attribute \"num\" not found", ""},
        {"<AddQuest id=\"q\" text=\"t\" caption=\"c\" complete=\"1\" visible=\"1\"><ForceHint/></AddQuest>", true,
         "", "id=q text=t caption=c complete=1 visible=1 group=x_OnDoneAddQuest[1]"},
        {"<AddQuest id=\"\" text=\"t\" caption=\"c\" complete=\"yes\"/>", true, "",
         "id= text=t caption=c complete=0 visible=0 group=x_OnDoneAddQuest[0]"},
        {"<AddQuest text=\"t\" caption=\"c\"/>", false, "Attribute \"id\" not found", ""},
        {"<AddQuest id=\"q\" caption=\"c\"/>", false, "Attribute \"text\" not found", ""},
        {"<AddQuest id=\"q\" text=\"\" caption=\"c\"/>", false, "Attribute \"text\" not found", ""},
        {"<AddQuest id=\"q\" text=\"t\" caption=\"\"/>", false, "Attribute \"caption\" not found", ""},
        {"<CompleteQuest id=\"q\" text=\"t\" caption=\"c\" complete=\"0\"/>", true, "",
         "id=q text=t caption=c complete=1 visible=0 group=x_OnDoneCompleteQuest[0]"},
        {"<CompleteQuest id=\"q\" text=\"t\"/>", false, "Attribute \"caption\" not found", ""},
        {"<CompleteQuest text=\"t\" caption=\"c\"/>", false, "Attribute \"id\" not found", ""},
        {"<CompleteQuest id=\"q\" caption=\"c\"/>", false, "Attribute \"text\" not found", ""},
        {"<AddDialog dialog=\"keeper\"/>", true, "", "dialog=keeper"},
        {"<AddDialog dialog=\"\"/>", false, "Attribute \"dialog\" not found", ""},
        {"<AddDialog/>", false, "Attribute \"dialog\" not found", ""},
        {"<EnableTheme dialog=\"d\" theme=\"t\" enabled=\"1\"/>", true, "", "dialog=d theme=t enabled=1"},
        {"<EnableTheme dialog=\"d\" theme=\"t\" enabled=\"0\"/>", true, "", "dialog=d theme=t enabled=0"},
        {"<EnableTheme dialog=\"d\" theme=\"t\" enabled=\"yes\"/>", true, "", "dialog=d theme=t enabled=0"},
        {"<EnableTheme dialog=\"d\" theme=\"t\"/>", false, "Attribute \"enabled\" not found", ""},
        {"<EnableTheme dialog=\"d\" theme=\"\" enabled=\"1\"/>", false, "Attribute \"theme\" not found", ""},
        {"<EnableTheme theme=\"t\" enabled=\"1\"/>", false, "Attribute \"dialog\" not found", ""},
        {"<SetStartDialogText dialog=\"d\" text=\"hi\"/>", true, "", "dialog=d text=hi"},
        {"<SetStartDialogText dialog=\"d\" text=\"\"/>", false, "Attribute \"text\" not found", ""},
        {"<SetStartDialogText text=\"hi\"/>", false, "Attribute \"dialog\" not found", ""},
        {"<SetStartDialogText dialog=\"d\"/>", false, "Attribute \"text\" not found", ""},
        {"<EnableTutorial enable=\"1\"/>", true, "", "enable=1"},
        {"<EnableTutorial enable=\"on\"/>", true, "", "enable=0"},
        {"<EnableTutorial/>", false, "Attribute \"enable\" not found", ""},
    });
}

// ---- running over a recording actor

TEST_F(QstActionKinds, EachKindMakesItsActorCall)
{
    TempTree::Write("res/en_lang.xml", "<Lang><QuestLog><T id=\"quest_text\">Find the key</T>"
                                       "<T id=\"quest_caption\">The key</T></QuestLog></Lang>");
    // Has to happen before the quest rows run, because the texts are looked up while the action
    // runs.
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    // One action to run and the calls it must make. Some actions appear twice, with and without a
    // caller, where the caller is part of the call.
    struct Row
    {
        const char* kinds;
        const wchar_t* name;
        // True runs the action with the item door as its caller, false with none.
        bool withCaller;
        // The whole list in order. An empty one means the action finishes without asking the actor
        // for anything, as ForceHint and a SoundRnd without sounds do.
        std::vector<std::string> calls;
        // ClearBlood records in its first update.
        int updates;
    } rows[] = {
        {kSceneKinds, L"plain", true, {"ToScene(hall, )"}, 0},
        {kSceneKinds, L"list", false, {"ToScene(cellar, Romashka)"}, 0},
        {kSceneKinds, L"hog", true, {"ToHOG(cellar, coin+bead, door, hog_WinHOG, box, 1, fly)"}, 0},
        {kSceneKinds, L"hog", false, {"ToHOG(cellar, coin+bead, , hog_WinHOG, box, 1, fly)"}, 0},
        {kSceneKinds, L"video_next", true, {"ToVideo(clip, cabin:door, video_next_OnDone, hall, whoosh)"}, 0},
        {kSceneKinds, L"video_plain", false, {"ToVideo(clip, , video_plain_OnDone, , )"}, 0},
        {kSceneKinds, L"movie_plain", true, {"ToMovie(intro_cave, cabin:door, movie_plain_OnDone, hall, s)"}, 0},
        {kSceneKinds, L"movie_hand", false, {"ToMovie(intro_cave, , movie_hand_OnDone, hall, )"}, 0},
        {kSceneKinds, L"movie", true, {"Movie(pan, movie_OnDoneMovie, cabin:door)"}, 0},
        {kSceneKinds, L"movie", false, {"Movie(pan, movie_OnDoneMovie, -)"}, 0},
        {kSceneKinds, L"cinema", false, {"MovieMode(1)"}, 0},
        {kSceneKinds, L"panel", false, {"HogMode(300, 0)"}, 0},
        // The continuation groups run by name; the actions above never start them.
        {kSceneKinds, L"hog_WinHOG", false, {"PlaySound(won)"}, 0},
        {kSceneKinds, L"video_next_OnDone", true, {"PlaySound(after)"}, 0},
        {kSceneKinds, L"movie_OnDoneMovie", false, {"PlaySound(pan_done)"}, 0},
        {kFieldKinds, L"open", true, {"AddPopupField(box)"}, 0},
        {kFieldKinds, L"open_other", false, {"AddPopupField(hall:box)"}, 0},
        {kFieldKinds, L"close", false, {"RemovePopupField(box)"}, 0},
        {kFieldKinds, L"close_top", false, {"RemovePopupField()"}, 0},
        {kFieldKinds, L"lock", false, {"DisablePopupClose(box)"}, 0},
        {kFieldKinds, L"mg_default", false, {"SetMinigameMode(box, 1, 1)"}, 0},
        {kFieldKinds, L"mg_noskip", false, {"SetMinigameMode(box, 1, 0)"}, 0},
        {kFieldKinds, L"mg_true", false, {"SetMinigameMode(box, 0, 1)"}, 0},
        {kPresentationKinds, L"snd", true, {"PlaySound(door_creak)"}, 0},
        {kPresentationKinds, L"snd_empty", false, {"PlaySound()"}, 0},
        {kPresentationKinds, L"rnd_empty", false, {}, 0},
        {kPresentationKinds, L"bubble", false, {"MsgBubble(cabin_welcome)"}, 0},
        {kPresentationKinds, L"book", false, {"MsgBook(7)"}, 0},
        {kPresentationKinds, L"event", false, {"TextEvent(enable_note)"}, 0},
        {kPresentationKinds, L"spot0", true, {"ClearBlood()", "MarkBloodCleared(0, 0)"}, 1},
        {kPresentationKinds, L"medal", false, {"ClearBlood()", "MarkBloodCleared(-1, 1)"}, 1},
        {kPresentationKinds, L"force", false, {}, 0},
        {kPresentationKinds, L"sparks", false, {}, 0},
        {kProgressKinds, L"progress", false, {"AddProgress()"}, 0},
        {kProgressKinds, L"coin", false, {"AddCoin(door, 12)"}, 0},
        {kProgressKinds, L"coin_word", false, {"AddCoin(door, 0)"}, 0},
        {kProgressKinds,
         L"quest",
         true,
         {"AddQuest(q1, quest_text, no_caption, Find the key, ???, 1, quest_OnDoneAddQuest, cabin:door, 1)"},
         0},
        {kProgressKinds,
         L"quest_plain",
         false,
         {"AddQuest(, quest_text, quest_caption, Find the key, The key, 0, quest_plain_OnDoneAddQuest, -, 0)"},
         0},
        {kProgressKinds,
         L"done",
         false,
         {"CompleteQuest(q1, quest_text, quest_caption, Find the key, The key, 1, done_OnDoneCompleteQuest, -, 0)"},
         0},
        {kProgressKinds, L"quest_OnDoneAddQuest", false, {"PlaySound(q)"}, 0},
        {kProgressKinds, L"talk", false, {"AddDialog(keeper)"}, 0},
        {kProgressKinds, L"bye", false, {"RemoveDialog()"}, 0},
        {kProgressKinds, L"theme_on", true, {"EnableTheme(cabin:door, keeper, ask_way, 1)"}, 0},
        {kProgressKinds, L"theme_yes", false, {"EnableTheme(-, keeper, ask_way, 0)"}, 0},
        {kProgressKinds, L"start", true, {"SetStartDialogText(cabin:door, keeper, hello)"}, 0},
        {kProgressKinds, L"tutorial", false, {"EnableTutorial(1)"}, 0},
    };
    const char* loaded = nullptr;
    for (const Row& row : rows)
    {
        // The recorder is replaced together with the scene, which does no harm because Run reads
        // m_actor anew each time.
        if (row.kinds != loaded)
            Load(row.kinds);
        loaded = row.kinds;
        bool doneAtStart = false;
        // For spot0 the start gives "ClearBlood()" and the first update "MarkBloodCleared(0, 0)".
        // Run updates three times, so a second record would make the list too long and fail the
        // row.
        EXPECT_EQ(Run(row.name, row.withCaller, &doneAtStart), row.calls) << U(row.name);
        EXPECT_EQ(doneAtStart, row.updates == 0) << U(row.name);
    }
    // The language table is a singleton, so it is closed to keep these texts out of later tests.
    // The test uses no fatal assertion of its own, and a failed row therefore does not skip this.
    lang::Lang::Instance()->Close();
}

TEST_F(QstActionKinds, SoundRndPlaysTheEntryTheGameDraws)
{
    // The action rnd also holds a Sound without a name and an element called Other. Neither
    // becomes an entry, which leaves three sounds to draw from.
    Load(kPresentationKinds);
    Game* game = quest_test::TheGame();
    // Must match the usable Sound children of rnd in number and order, because the drawn number is
    // used as an index into this list.
    const std::vector<std::string> names = {"a", "b", "c"};
    std::set<std::string> played;
    // Stops as soon as every name has come up; the limit of 199 seeds only keeps the loop finite
    // if one of them never does.
    for (uint32_t seed = 1; seed < 200 && played.size() < names.size(); ++seed)
    {
        // The test makes the draw itself first in order to learn the answer for this seed.
        game->SeedRandom(seed);
        const std::string expected = names[size_t(game->RandomInt(int(names.size())))];
        // Seeding again puts the generator back, so the action gets the number the test just saw.
        // This holds only while the action's first draw is a RandomInt over the same count; an
        // additional draw before it would break the comparison.
        game->SeedRandom(seed);
        EXPECT_EQ(Run(L"rnd", false), std::vector<std::string>{"PlaySound(" + expected + ")"}) << "seed " << seed;
        played.insert(expected);
    }
    // Without this check, an action that keeps picking one entry could pass whenever the test's
    // own draw agreed with it.
    EXPECT_EQ(played.size(), names.size()) << "every entry is picked for some draw";
}

TEST_F(QstActionKinds, AClearBloodSavedAfterItsStartRecordsOnceAfterTheRestore)
{
    Load(kPresentationKinds);
    // RunAction is called directly because Run would go on to update the action, and this test
    // needs it caught between its start and its first update.
    m_scene->RunAction(m_scene->GetItem(L"door"), L"spot0", true, true, false, true);
    EXPECT_EQ(m_actor->calls, std::vector<std::string>{"ClearBlood()"});
    // Nothing could be saved if the action had already finished, so there is no point in going on.
    ASSERT_EQ(m_scene->m_runningActions.size(), 1u);
    // A free-standing element that belongs to no document, which is why it is deleted by hand
    // below.
    QstXmlElement root("Scene", {});
    root.SetString("v", "1");
    m_scene->SaveActions(root);
    TiXmlPrinter printer;
    root.GetElement()->Accept(&printer);
    // Copied into a string of its own, so the text no longer depends on the element or the
    // printer.
    const std::string saved = printer.CStr();
    delete root.GetElement();

    // Builds a new scene and a new recorder with an empty call list, as when a saved game is
    // opened. The ClearBlood() recorded above is gone with the old recorder.
    Load(kPresentationKinds);
    // Owns the element passed to LoadActions, so it has to stay alive during that call.
    TiXmlDocument document;
    document.Parse(saved.c_str());
    m_scene->LoadActions(QstXmlElement(document.RootElement(), {}));
    // The restored action must still be pending; the saved text is printed on failure to show what
    // was read back.
    ASSERT_EQ(m_scene->m_runningActions.size(), 1u) << saved;
    // The first update makes the missing record, the other two show that it is not made twice.
    for (int i = 0; i < 3; ++i)
        m_scene->UpdateActions(kFrame);
    // A restore that started the action over would put "ClearBlood()" in front.
    EXPECT_EQ(m_actor->calls, std::vector<std::string>{"MarkBloodCleared(0, 0)"}) << "not started again";
    EXPECT_TRUE(m_scene->m_runningActions.empty());
}

// ---- the game's own actor meets names it does not know

TEST_F(QstActionKinds, UnknownNamesChangeNothingAndTheActionsAreDone)
{
    // The same picture as in Load, which is not used here because it would replace the actor this
    // test is about.
    WritePicture("cabin", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/door", 10, 10, 20, 20, 1},
                           {"box/bg", 100, 100, 200, 200, 2}});
    // Adds actions whose field, sound or dialog exists nowhere in this scene to the ordinary field
    // kinds. The only Sound in rnd_empty has no name, so that list ends up empty.
    WriteScene("cabin", std::string("<Scene ambient_sounds=\"x\"><Item name=\"door\" start_state=\"s\">"
                                    "<State name=\"s\" image=\"main/door\"><OnClick>") +
                            kFieldKinds +
                            "<AddPopupField name=\"ghost_open\" field_name=\"ghost\"/>"
                            "<DisablePopupClose name=\"ghost_lock\" field_name=\"ghost\"/>"
                            "<SetMinigameMode name=\"ghost_mg\" field_name=\"ghost\"/>"
                            "<Sound name=\"ghost_sound\" sound_name=\"no_such_sound\"/>"
                            "<SoundRnd name=\"rnd_empty\"><Sound/></SoundRnd>"
                            "<AddDialog name=\"ghost_talk\" dialog=\"nobody\"/>"
                            "<EnableTheme name=\"ghost_theme\" dialog=\"nobody\" theme=\"t\" enabled=\"1\"/>"
                            "<SetStartDialogText name=\"ghost_start\" dialog=\"nobody\" text=\"t\"/>"
                            "<RemoveDialog name=\"bye\"/>"
                            "<ClearBlood name=\"spot0\" num=\"0\"/><ClearBlood name=\"medal\" show_medal=\"1\"/>"
                            "<AddProgress name=\"progress\"/>"
                            "</OnClick></State></Item><Field name=\"main\" mask=\"main/\"/>"
                            "<Field name=\"box\" mask=\"box/\"/></Scene>");
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    // The store keeps this scene and the test only borrows it, so the pointer must not be used
    // after the release at the end.
    QstScene* cabin = StoreAll::Instance()->GetLevel(L"cabin");
    ASSERT_NE(cabin, nullptr);
    // Makes cabin the current level, as it would be in play; the name is taken back before the
    // release.
    controller->SetLevelName(L"cabin");
    // Requires the action to be done when its start returns, then gives the scene one update so
    // that it can drop it. ClearBlood cannot go through here, as it finishes only in its first
    // update.
    const auto run = [cabin](const wchar_t* name)
    {
        QstAction* action = cabin->RunAction(cabin->GetItem(L"door"), name, true, true, false, true);
        EXPECT_TRUE(action && action->IsDone()) << U(name);
        cabin->UpdateActions(kFrame);
    };
    // Taken before the actions run, since a lookup that creates what it does not find would make
    // this number grow.
    const size_t fields = cabin->m_fields.size();
    // Drops what loading the scene wrote, such as the line about the nameless Sound, so that the
    // check below sees only what the actions log.
    m_log.entries.clear();
    // close_top comes last and with nothing but the main field open, so it meets the case where
    // there is no popup to close.
    for (const wchar_t* name : {L"ghost_open", L"ghost_lock", L"ghost_mg", L"ghost_sound", L"rnd_empty",
                                L"ghost_talk", L"ghost_theme", L"ghost_start", L"bye", L"close_top"})
        run(name);
    EXPECT_EQ(cabin->m_fields.size(), fields) << "no field is made for a name the scene lacks";
    EXPECT_EQ(cabin->m_popupFields.size(), 1u) << "the main field alone is never closed";
    // The message is built only when the check fails, and then the list has an entry; front() is
    // not called on an empty one.
    EXPECT_TRUE(m_log.entries.empty()) << U(m_log.entries.front());

    // The counterpart with a name the scene does know: box joins the main field, which makes two.
    run(L"open");
    EXPECT_EQ(cabin->m_popupFields.size(), 2u);
    run(L"close_top");
    // Closing takes time, so the field is still counted right after close_top. Two seconds of
    // updates let it finish.
    for (int i = 0; i < 120; ++i)
        cabin->UpdatePopupFields(kFrame);
    EXPECT_EQ(cabin->m_popupFields.size(), 1u) << "the top popup closes";

    // Blood spots and progress reach the player's record of the scene's part.
    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    ASSERT_NE(player, nullptr);
    // A reference into the player's own data and not a copy, so the checks below see what the
    // actions write.
    SInterfaceDataCluster& part = player->GetInterfaceDataCluster(cabin->GetPoolName());
    // Clears whatever an earlier test left under the same pool name; otherwise the emptiness check
    // below could fail for no fault of this scene.
    part = SInterfaceDataCluster();
    // Set by hand so that the clearing at the start has something to change.
    cabin->m_isBlood = true;
    // Called directly to look at the state between the start and the first update, which the run
    // helper would skip over.
    cabin->RunAction(nullptr, L"spot0", true, true, false, true);
    EXPECT_FALSE(cabin->m_isBlood) << "cleared at the start";
    EXPECT_TRUE(part.mSpots.empty()) << "recorded in the first update";
    cabin->UpdateActions(kFrame);
    // count comes first because indexing a missing key would insert an entry, and that entry would
    // then spoil the size check further down.
    EXPECT_TRUE(part.mSpots.count(0) && part.mSpots[0].mCleared);
    // A numbered spot must not award the medal along with it.
    EXPECT_FALSE(part.mMedal);
    cabin->RunAction(nullptr, L"medal", true, true, false, true);
    cabin->UpdateActions(kFrame);
    EXPECT_TRUE(part.mMedal);
    // The medal action carries -1 as its spot number, so this also proves that no spot was
    // recorded under -1.
    EXPECT_EQ(part.mSpots.size(), 1u);
    // Only the difference is compared, because the player may already have some progress.
    const float before = player->mProgress;
    run(L"progress");
    EXPECT_FLOAT_EQ(player->mProgress - before, 1.0f / 22) << "one part of the 22 counted without a configuration";

    // The controller, the level and the store outlive this test, so they are emptied for the next
    // one. The name goes first, so that nothing still refers to cabin by name when its scene is
    // released.
    controller->SetLevelName(L"");
    GameControllerCommon::Instance()->ReleaseLevel();
    StoreAll::Instance()->ReleaseAll();
}

} // namespace
