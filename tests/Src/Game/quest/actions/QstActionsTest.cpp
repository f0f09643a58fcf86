/*
 * Drives a quest scene's action system from outside: it parses small XML groups, runs scripted
 * probe descriptions through the scene and checks its lists, log and saved text. A probe plays
 * back an answer script and counts how it is asked, while the action it creates counts passes down
 * to its end. The fixture holds one scene at a time, and replacing it frees the old scene's
 * descriptions and actions, so probe pointers from before are dead afterwards. Most tests go the
 * same way: register descriptions, run one by name, step the scene pass by pass, then compare
 * lists, counters and log lines.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionFactory.h"
#include "Src/Game/quest/actions/QstActionsGroup.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using quest_test::QuestTest;
using Sexy::QstAction;
using Sexy::QstActionData;
using Sexy::QstActionsGroup;
using Sexy::QstActionsGroupData;
using Sexy::QstScene;
using Sexy::QstXmlElement;

// Probes ignore the elapsed time and count passes, so a probe with 60 frames ends after 60 updates
// whatever this step is.
constexpr float kFrame = 1.0f / 60.0f;

// What a probe answers and how long its runs last.
struct SScript
{
    // The code the hit test returns, handed back untouched; ranking codes against each other is
    // left to the group that asks.
    int hit = 0;
    // Empty means the probe leaves the caller's text as it was, so a value written by an earlier
    // child stays visible.
    std::wstring field = {};
    std::wstring target = {};
    bool conditional = false;
    bool forceHint = false;
    bool video = false;
    bool hintIds = false;
    // Updates until done; 0 is done in its start.
    int frames = 0;
    // Run at every start and update of its actions (to add actions meanwhile).
    std::function<void()> onStart = {};
    // Called after the action has set its done flag and the counter has been raised, so a callback
    // sees the state this update leaves behind.
    std::function<void()> onUpdate = {};
    // A hidden-object scene it would enter.
    std::string hog = {};
    // Counts the deletes of its actions; it outlives the scene and the description.
    int* deletes = nullptr;
    // The deletes of the description and of its actions in order, as "data tag" and "action tag".
    std::vector<std::wstring>* gone = nullptr;
    // Marks the entries in the gone list; it is needed where two descriptions share one name and
    // the name cannot tell them apart.
    std::wstring tag = {};
};

// A description made by the test and registered beside parsed groups; it counts what is asked
// of it and of its runs.
class Probe : public QstActionData
{
public:
    // The script is copied, so it must be complete before the probe is made. The deletes and gone
    // pointers still lead to the test's own variables, which have to outlive the scene.
    Probe(const std::wstring& name, const SScript& script) : QstActionData(name), m_script(script) {}
    ~Probe() override
    {
        if (m_script.gone)
            m_script.gone->push_back(L"data " + m_script.tag);
    }

    // The outputs may be null, except the field text. The conditional flag is written on every
    // ask, false included, while the other outputs are touched only when the script sets them. A
    // group that passed one flag straight through to its children would therefore lose an earlier
    // true to a later probe's false.
    int DoHitTest(Sexy::QstActor*, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override
    {
        ++asks;
        if (conditionalOut)
            *conditionalOut = m_script.conditional;
        if (!m_script.field.empty())
            fieldOut = m_script.field;
        if (targetOut && !m_script.target.empty())
            *targetOut = m_script.target;
        if (forceHintOut && m_script.forceHint)
            *forceHintOut = true;
        if (videoOut && m_script.video)
            *videoOut = true;
        return m_script.hit;
    }
    // Only declared here, because the action class reads the probe's script in its constructor and
    // so has to follow this class.
    QstAction* DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem* caller, const Sexy::QstRunActionCallback&,
                              bool) override;
    bool DoIsWantGenerateHintIds(Sexy::QstActor*, Sexy::QstItem*, Sexy::QstItemState*) override
    {
        return m_script.hintIds;
    }
    void DoEnumHogs(std::vector<Sexy::SHogData>& hogs) override
    {
        if (!m_script.hog.empty())
            hogs.push_back({m_script.hog, "item"});
    }

    SScript m_script;
    // The counters sit in the description, so they add up over all runs of that name and can be
    // read after an action is freed. They go with the scene, so read them before replacing it.
    int asks = 0, starts = 0, updates = 0;
};

// A run that ends after a set number of updates. It keeps its own copies of what the destructor
// reports to, so recording a delete never reaches through the description, whichever of the two is
// freed first.
class ProbeAction : public QstAction
{
public:
    ProbeAction(Probe* probe, Sexy::QstActor* actor, Sexy::QstItem* caller)
        : QstAction(probe, actor, caller), m_probe(probe), m_framesLeft(probe->m_script.frames),
          m_deletes(probe->m_script.deletes), m_gone(probe->m_script.gone), m_tag(probe->m_script.tag)
    {
    }
    ~ProbeAction() override
    {
        if (m_deletes)
            ++*m_deletes;
        if (m_gone)
            m_gone->push_back(L"action " + m_tag);
    }
    // The done flag is set before the callback runs. With 0 frames the action is finished when
    // this returns; with 2 it still needs two updates. The remaining count is not reset here, so
    // starting does not undo earlier updates.
    void DoStart() override
    {
        ++m_probe->starts;
        m_isDone = m_framesLeft <= 0;
        if (m_probe->m_script.onStart)
            m_probe->m_script.onStart();
    }
    // Counts down before comparing: from 2, the first update leaves 1 and goes on, the second
    // leaves 0 and finishes. It does not check for a start, so an action that was kept but never
    // started also runs down to its end.
    void DoUpdate(float) override
    {
        ++m_probe->updates;
        m_isDone = --m_framesLeft <= 0;
        if (m_probe->m_script.onUpdate)
            m_probe->m_script.onUpdate();
    }
    // The base attributes are written first, so frames_left comes after them. The save tests
    // compare the whole text, which makes this order part of what they expect.
    bool DoSaveToProfile(QstXmlElement& writer) override
    {
        QstAction::DoSaveToProfile(writer);
        writer.SetInt("frames_left", m_framesLeft);
        return true;
    }
    // Replaces the count taken from the script by the saved one. Without the attribute the count
    // is 0, and the next update brings it to -1, which also ends the action.
    bool DoLoadFromProfile(const QstXmlElement& reader, const Sexy::QstLoadActionCallback& load) override
    {
        QstAction::DoLoadFromProfile(reader, load);
        m_framesLeft = reader.GetInt("frames_left", 0);
        return true;
    }

private:
    Probe* m_probe;
    int m_framesLeft;
    int* m_deletes;
    std::vector<std::wstring>* m_gone;
    std::wstring m_tag;
};

QstAction* Probe::DoCreateAction(Sexy::QstActor* actor, Sexy::QstItem* caller,
                                 const Sexy::QstRunActionCallback&, bool)
{
    return new ProbeAction(this, actor, caller);
}

// Stream printing leaves out line breaks and indentation, so a whole tree can be compared with a
// single-line literal.
std::string Print(TiXmlElement* element)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element->Accept(&printer);
    return printer.CStr();
}

std::vector<std::wstring> ChildNames(const QstActionsGroupData& group)
{
    std::vector<std::wstring> names;
    for (const auto& child : group.GetChildren())
        names.push_back(child.name);
    return names;
}

// Gives the names in the order the table iterates. The expected lists are written sorted by name,
// so G_01 stands before x even where x was read first.
std::vector<std::wstring> TableNames(const QstScene& scene)
{
    std::vector<std::wstring> names;
    for (const auto& [name, data] : scene.m_actionData)
        names.push_back(name);
    return names;
}

class QstActions : public QuestTest
{
protected:
    QstActions() { NewScene(); }

    // The new scene is built before the assignment frees the old one, so both exist for a moment.
    // The door is the caller for the runs made through the fixture, and saved text names it as
    // hall:door. The scene's item table owns it.
    void NewScene()
    {
        m_scene = std::make_unique<QstScene>(L"hall");
        auto* door = new Sexy::QstItem(m_scene.get(), L"");
        door->SetName(L"door");
        m_scene->m_items[L"door"].reset(door);
    }
    // The scene owns the probe, and the returned pointer is for reading counters only. The result
    // of the registration is ignored, so a name already taken still returns a probe, but not the
    // one the scene finds under that name.
    Probe* AddProbe(const std::wstring& name, const SScript& script = {})
    {
        auto* probe = new Probe(name, script);
        m_scene->DoItemRegActionData(probe);
        return probe;
    }
    // The group read from the element text, under the name, registered with the scene.
    QstActionsGroupData* AddGroup(const std::string& xml, const std::wstring& name, bool forceName = false)
    {
        // The parsed document ends with this call, so the group has to take everything it needs
        // while it is created. Registering comes after, and enters the group's inline children in
        // the table along with it.
        TiXmlDocument document;
        document.Parse(xml.c_str());
        QstActionsGroupData* group =
            QstActionsGroupData::Create(QstXmlElement(document.RootElement(), {}), name, forceName);
        m_scene->RegisterGroup(group);
        return group;
    }
    // Log lines holding the text.
    int Lines(const std::wstring& text) const
    {
        int n = 0;
        // Counts entries, not occurrences: the comparison adds 1 or 0 for each entry, even if the
        // text stands in it twice.
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }
    // One turn is one pass of the scene, in which waiting actions are started and running ones
    // updated.
    void Update(int frames)
    {
        for (int i = 0; i < frames; ++i)
            m_scene->UpdateActions(kFrame);
    }
    // Who owns the result depends on the switches. Kept or delayed, it belongs to the scene, and
    // the pointer dies once a pass drops the finished action. With keep and delay both false it
    // belongs to the caller, who must delete it. An unknown name gives null.
    QstAction* Run(const std::wstring& name, bool keep = true, bool start = true, bool delay = false)
    {
        return m_scene->RunAction(m_scene->GetItem(L"door"), name, keep, start, delay, true);
    }
    // The state text of the scene's kept actions.
    std::string Saved()
    {
        // The root belongs to no document, so nothing else frees it; it is deleted once its text
        // has been copied out. With no actions to save, the result is the bare root with its v
        // attribute.
        QstXmlElement root("Scene", {});
        root.SetString("v", "1");
        m_scene->SaveActions(root);
        const std::string text = Print(root.GetElement());
        delete root.GetElement();
        return text;
    }
    // The document lives only for this call, so the scene must read what it needs before
    // returning.
    void Restore(const std::string& text)
    {
        TiXmlDocument document;
        document.Parse(text.c_str());
        m_scene->LoadActions(QstXmlElement(document.RootElement(), {}));
    }

    std::unique_ptr<QstScene> m_scene;
};

// ---- the factory

TEST(QstActionFactory, KnowsTheGameActionNamesExactly)
{
    const std::vector<std::string> expected = {"SetState",
                                               "Action",
                                               "AddPopupField",
                                               "ShowVisibleGroup",
                                               "HideVisibleGroup",
                                               "ToPool",
                                               "Drag",
                                               "RemoveFromPool",
                                               "ToScene",
                                               "CheckState",
                                               "ToHOG",
                                               "Wait",
                                               "AddParticles",
                                               "Sound",
                                               "SoundRnd",
                                               "RemovePopupField",
                                               "MsgBubble",
                                               "MsgBook",
                                               "ToMovie",
                                               "ToVideo",
                                               "AddProgress",
                                               "DisablePopupClose",
                                               "SetMinigameMode",
                                               "Shake",
                                               "TextEvent",
                                               "ClearBlood",
                                               "ForceHint",
                                               "AddQuest",
                                               "CompleteQuest",
                                               "AddDialog",
                                               "AddCoin",
                                               "MovieMode",
                                               "Movie",
                                               "HogMode",
                                               "EnableTheme",
                                               "SetStartDialogText",
                                               "RemoveDialog",
                                               "EnableTutorial"};
    const auto names = Sexy::GetActionTagNames();
    // Compares as a sequence, so a changed order fails as well as a missing or added name.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
    for (const char* name : names)
    {
        // Every game name makes its kind, under the given name.
        std::unique_ptr<QstActionData> made(Sexy::CreateActionData(name, L"x"));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->GetName(), L"x") << name;
        if (std::string(name) == QstActionsGroupData::GetTagName())
        {
            EXPECT_NE(dynamic_cast<QstActionsGroupData*>(made.get()), nullptr);
        }
    }
    // The match is exact in case and spacing. UseAction is refused too, because it is a reference
    // that the group reads itself and not a kind of action. The smart pointer frees anything made
    // by mistake.
    for (const char* other : {"action", "ACTION", "Action ", "UseAction", "", "Fake", "sound", "Sound "})
        EXPECT_EQ(std::unique_ptr<QstActionData>(Sexy::CreateActionData(other, L"x")), nullptr) << other;

    // An extra kind fills a name outside the game's, never a game name.
    auto probe = [](const std::wstring& name) -> QstActionData* { return new Probe(name, {}); };
    // The first two names clash with the game's own and the third does not. Registering a clashing
    // name is allowed, but creation still has to give the game's kind.
    Sexy::RegisterActionKind("Sound", probe);
    Sexy::RegisterActionKind("Action", probe);
    Sexy::RegisterActionKind("Probe", probe);
    std::unique_ptr<QstActionData> sound(Sexy::CreateActionData("Sound", L"s"));
    std::unique_ptr<QstActionData> group(Sexy::CreateActionData("Action", L"g"));
    std::unique_ptr<QstActionData> extra(Sexy::CreateActionData("Probe", L"p"));
    EXPECT_EQ(dynamic_cast<Probe*>(sound.get()), nullptr);
    EXPECT_NE(dynamic_cast<QstActionsGroupData*>(group.get()), nullptr);
    EXPECT_NE(dynamic_cast<Probe*>(extra.get()), nullptr);
    // The registration belongs to no scene and would outlast this test, so what was added is taken
    // out again.
    Sexy::UnregisterActionKind("Probe");
    Sexy::UnregisterActionKind("Sound");
    Sexy::UnregisterActionKind("Action");
}

// ---- parsing, naming and registration

TEST_F(QstActions, GroupsNameAndRegisterTheirChildren)
{
    // The factory does not know Fake by itself, as the test above shows with a null result, and
    // the rows below need that element to be readable.
    quest_test::FakeActionKind fake;
    // An unnamed child is called after its group plus a two-digit number, and a nested group
    // passes its own name on, which gives G_00_00. The number moves on only for unnamed children:
    // in the row Fake, x, Fake the last one is G_01 and not G_02. Unknown elements are skipped and
    // use no number either.
    const struct
    {
        const char* xml;
        // When set, the name given by the caller wins over the name attribute for the group
        // itself. Its children still take the attribute as their prefix, so a group registered as
        // G can hold y_00.
        bool forceName;
        const wchar_t* group;
        // References appear here under the name they point to, so this list can hold names that
        // the table lacks, and the same name twice.
        std::vector<std::wstring> children;
        // What the scene can find afterwards: the group and its inline children at any depth.
        // References are not entered, and a name used twice shows once.
        std::vector<std::wstring> table;
        const wchar_t* line; // a log line the read writes once, or null for none
    } cases[] = {
        {"<G><Action><Fake/><Fake/></Action><Fake/></G>",
         false,
         L"G",
         {L"G_00", L"G_01"},
         {L"G", L"G_00", L"G_00_00", L"G_00_01", L"G_01"},
         nullptr},
        {"<G><Fake/><Fake name=\"x\"/><Fake/></G>",
         false,
         L"G",
         {L"G_00", L"x", L"G_01"},
         {L"G", L"G_00", L"G_01", L"x"},
         nullptr},
        {"<G><UseAction name=\"x\"/><Fake/><Fake/></G>",
         false,
         L"G",
         {L"x", L"G_00", L"G_01"},
         {L"G", L"G_00", L"G_01"},
         nullptr},
        {"<G name=\"y\"><Fake/></G>", true, L"G", {L"y_00"}, {L"G", L"y_00"}, nullptr},
        {"<G name=\"y\"><Fake/></G>", false, L"y", {L"y_00"}, {L"y", L"y_00"}, nullptr},
        {"<G><Fake name=\"x\"/><Fake name=\"x\"/></G>",
         false,
         L"G",
         {L"x", L"x"},
         {L"G", L"x"},
         L"Scene \"hall\": Action \"x\" already exists"},
        {"<G><Unknown/><addParticles name=\"s\"/><Fake/></G>", false, L"G", {L"G_00"}, {L"G", L"G_00"}, nullptr},
        // A child that cannot be read ends the group; what came before stays.
        {"<G><Fake/><Fake fail=\"\"/><Fake/></G>",
         false,
         L"G",
         {L"G_00"},
         {L"G", L"G_00"},
         L"Action <Fake> \"G_01\" cannot be read"},
        {"<G><Fake/><UseAction name=\"\"/><Fake/></G>",
         false,
         L"G",
         {L"G_00"},
         {L"G", L"G_00"},
         L"UseAction without a name in action \"G\""},
        {"<G><Action><UseAction/></Action><Fake/></G>",
         false,
         L"G",
         {},
         {L"G"},
         L"Action <Action> \"G_00\" cannot be read"},
    };
    for (const auto& c : cases)
    {
        // Every row registers G again, so a scene shared between rows would refuse the second one.
        // The log belongs to the fixture and survives the change of scene, so it is cleared
        // separately.
        NewScene();
        m_log.entries.clear();
        QstActionsGroupData* group = AddGroup(c.xml, L"G", c.forceName);
        EXPECT_EQ(group->GetName(), c.group) << c.xml;
        EXPECT_EQ(ChildNames(*group), c.children) << c.xml;
        EXPECT_EQ(TableNames(*m_scene), c.table) << c.xml;
        // A row without a line demands an entirely empty log, so an unexpected warning of any kind
        // fails it.
        if (c.line)
            EXPECT_EQ(Lines(c.line), 1) << c.xml;
        else
            EXPECT_TRUE(m_log.entries.empty()) << c.xml;
    }
    // The first of one name answers to it.
    NewScene();
    // The two children answer with different codes, so the result tells which description the
    // table kept.
    AddGroup("<G><Fake name=\"x\" hit=\"1\"/><Fake name=\"x\" hit=\"2\"/></G>", L"G");
    std::wstring text;
    EXPECT_EQ(m_scene->DoItemHitTestAction(nullptr, L"x", text, nullptr, nullptr, nullptr), 1);
}

// ---- hit codes

TEST_F(QstActions, HitCodesFollowTheStrongestChild)
{
    Probe* hog = AddProbe(L"hog", {.hit = 2});
    AddProbe(L"to_scene_list", {.hit = 7, .target = L"street"});
    AddProbe(L"popup", {.hit = 5, .field = L"box"});
    AddProbe(L"sound", {.hit = 4});
    AddProbe(L"set_state", {.hit = 3});
    AddProbe(L"exit", {.hit = 1, .target = L"yard", .video = true});
    AddProbe(L"check", {.hit = 3, .conditional = true});
    AddProbe(L"hint", {.hit = 0, .forceHint = true});
    AddGroup("<G><UseAction name=\"popup\"/></G>", L"inner");
    // The rows fix how codes combine: 3 replaces 4, 5 replaces 4 and is not replaced by a later 3,
    // and 7 replaces 5. Order matters for the field: popup before to_scene_list leaves box in it
    // although the code ends as 7, while the other way round the field stays empty.
    const struct
    {
        const char* children;
        int code;
        const wchar_t* field;
        const wchar_t* target;
        // The defaults let a row name just the flags it expects to be raised; the others are still
        // checked to be false.
        bool conditional = false, forceHint = false, video = false;
    } cases[] = {
        {"<UseAction name=\"to_scene_list\"/><UseAction name=\"popup\"/>", 7, L"", L"street"},
        {"<UseAction name=\"popup\"/><UseAction name=\"to_scene_list\"/>", 7, L"box", L"street"},
        {"<UseAction name=\"sound\"/><UseAction name=\"set_state\"/>", 3, L"", L""},
        {"<UseAction name=\"sound\"/>", 4, L"", L""},
        {"", 0, L"", L""},
        {"<UseAction name=\"sound\"/><UseAction name=\"popup\"/><UseAction name=\"set_state\"/>", 5, L"box",
         L""},
        {"<UseAction name=\"exit\"/><UseAction name=\"hog\"/>", 1, L"", L"yard", false, false, true},
        {"<UseAction name=\"nowhere\"/><UseAction name=\"sound\"/>", 4, L"", L""},
        {"<UseAction name=\"nowhere\"/>", 0, L"", L""},
        {"<UseAction name=\"check\"/><UseAction name=\"sound\"/>", 3, L"", L"", true},
        {"<UseAction name=\"hint\"/><UseAction name=\"sound\"/>", 4, L"", L"", false, true},
        {"<Action><UseAction name=\"set_state\"/></Action><UseAction name=\"sound\"/>", 3, L"", L""},
        {"<UseAction name=\"inner\"/><UseAction name=\"set_state\"/>", 5, L"box", L""},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // The groups stay registered in one scene, so that they can refer to the shared probes,
        // and each therefore needs a name of its own.
        const std::wstring name = L"row" + std::to_wstring(n++);
        QstActionsGroupData* group = AddGroup(std::string("<G>") + c.children + "</G>", name);
        // Fresh for every row, because probes do not clear what they leave unset and a value from
        // the row before would pass for a result.
        std::wstring field, target;
        bool conditional = false, forceHint = false, video = false;
        EXPECT_EQ(group->DoHitTest(m_scene->m_actor, field, &conditional, &target, &forceHint, &video),
                  c.code)
            << c.children;
        EXPECT_EQ(field, c.field) << c.children;
        EXPECT_EQ(target, c.target) << c.children;
        EXPECT_EQ(conditional, c.conditional) << c.children;
        EXPECT_EQ(forceHint, c.forceHint) << c.children;
        EXPECT_EQ(video, c.video) << c.children;
        // The scene asks the same without the conditional flag.
        std::wstring sceneField;
        EXPECT_EQ(m_scene->DoItemHitTestAction(nullptr, name, sceneField, nullptr, nullptr, nullptr), c.code);
    }
    // An exit ends the test: the hog after it was never asked.
    EXPECT_EQ(hog->asks, 0);
    // A missing reference is a quiet 0 in a hit test; a missing name asked of the scene is an error.
    EXPECT_EQ(Lines(L"nowhere"), 0);
    std::wstring text;
    EXPECT_EQ(m_scene->DoItemHitTestAction(nullptr, L"nope", text, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Lines(L"Try to create action with type \"nope\" that doesn't exists"), 1);

    // The question is answered with yes if one child says yes, also through a nested group. A
    // reference to nothing counts as no.
    AddProbe(L"wants", {.hintIds = true});
    const struct
    {
        const char* children;
        bool wish;
    } wishes[] = {
        {"<UseAction name=\"sound\"/><UseAction name=\"wants\"/>", true},
        {"<Action><UseAction name=\"wants\"/></Action>", true},
        {"<UseAction name=\"nowhere\"/><UseAction name=\"sound\"/>", false},
        {"", false},
    };
    for (const auto& w : wishes)
    {
        // The counter simply goes on from the 13 rows above, so the first group here is wish13.
        QstActionsGroupData* group =
            AddGroup(std::string("<G>") + w.children + "</G>", L"wish" + std::to_wstring(n++));
        EXPECT_EQ(group->DoIsWantGenerateHintIds(m_scene->m_actor, nullptr, nullptr), w.wish) << w.children;
    }
}

// A kind made by the factory that leads to the scene of its "scene" attribute.
class Link : public Probe
{
public:
    explicit Link(const std::wstring& name) : Probe(name, {}) {}
    bool DoParce(const QstXmlElement& element) override
    {
        QstActionData::DoParce(element);
        m_scene = element.GetWString("scene", L"");
        return true;
    }
    // Adds to the caller's set, so the links of nested groups gather in one place and a scene
    // named twice appears once.
    void DoGetSceneLinks(std::set<std::wstring>& links) override { links.insert(m_scene); }

    std::wstring m_scene;
};

TEST_F(QstActions, SceneLinksComeFromInlineChildrenOnly)
{
    // The kind is needed only while elements are parsed. It is registered before the groups are
    // read and removed right after, and the links already made keep working.
    Sexy::RegisterActionKind("Link",
                             [](const std::wstring& name) -> QstActionData* { return new Link(name); });
    AddGroup("<G><Link scene=\"far\"/></G>", L"elsewhere");
    QstActionsGroupData* group = AddGroup("<G><Link scene=\"street\"/><Action><Link "
                                          "scene=\"yard\"/></Action><UseAction name=\"elsewhere\"/></G>",
                                          L"G");
    Sexy::UnregisterActionKind("Link");
    // A reference is skipped: what it names is in the table and asked there.
    std::set<std::wstring> links;
    // The scene far is reachable only through the reference to elsewhere, so its absence shows
    // that the reference was not followed. The nested group is inline, so yard is expected.
    group->DoGetSceneLinks(links);
    EXPECT_EQ(links, (std::set<std::wstring>{L"street", L"yard"}));
}

// ---- running and removing

TEST_F(QstActions, GroupsFinishWithTheirLastChild)
{
    AddProbe(L"quick");
    Probe* slow = AddProbe(L"slow", {.frames = 60});
    AddGroup("<G/>", L"empty");
    AddGroup("<G><UseAction name=\"quick\"/><UseAction name=\"quick\"/></G>", L"at_once");
    AddGroup("<G><UseAction name=\"quick\"/><UseAction name=\"slow\"/></G>", L"one_second");

    // Both groups are finished when the run returns, one for having no children and one because
    // its children end in their start. They still stay on the running list until the next pass
    // drops them.
    for (const wchar_t* name : {L"empty", L"at_once"})
    {
        QstAction* action = Run(name);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->IsDone()) << base::WStringToString(name, 1);
        EXPECT_EQ(m_scene->m_runningActions.size(), 1u);
        Update(1);
        EXPECT_TRUE(m_scene->m_runningActions.empty());
    }

    auto* group = dynamic_cast<QstActionsGroup*>(Run(L"one_second"));
    ASSERT_NE(group, nullptr);
    // The quick child ended in its start and is not held, so the slow one is the only child left.
    // Both its description and its caller come through the reference unchanged.
    ASSERT_EQ(group->GetChildren().size(), 1u);
    EXPECT_EQ(group->GetChildren()[0]->GetData(), slow);
    EXPECT_EQ(group->GetChildren()[0]->GetCaller(), m_scene->GetItem(L"door"));
    // Stops one update short of the 60 to show that the group does not end early. The next pass
    // finishes it, and it still takes a further pass to leave the list.
    Update(59);
    EXPECT_FALSE(group->IsDone());
    Update(1);
    EXPECT_TRUE(group->IsDone());
    EXPECT_EQ(slow->updates, 60);
    ASSERT_EQ(m_scene->m_runningActions.size(), 1u);
    Update(1);
    EXPECT_TRUE(m_scene->m_runningActions.empty());
}

TEST_F(QstActions, TheFourSwitchesOfARun)
{
    Probe* two = AddProbe(L"two", {.frames = 2});
    Probe* quick = AddProbe(L"quick");

    // A name nobody registered.
    EXPECT_EQ(Run(L"nope"), nullptr);
    EXPECT_EQ(Lines(L"Try to create action with type \"nope\" that doesn't exists"), 1);
    EXPECT_TRUE(m_scene->m_runningActions.empty());
    EXPECT_TRUE(m_scene->m_delayedActions.empty());

    // Kept and delayed: in both lists, started and updated by the next pass.
    QstAction* delayed = Run(L"two", true, true, true);
    EXPECT_EQ(m_scene->m_runningActions.size(), 1u);
    EXPECT_EQ(m_scene->m_delayedActions.size(), 1u);
    EXPECT_EQ(two->starts, 0);
    Update(1);
    EXPECT_EQ(two->starts, 1);
    EXPECT_EQ(two->updates, 1);
    EXPECT_TRUE(m_scene->m_delayedActions.empty());
    Update(1);
    EXPECT_TRUE(delayed->IsDone());
    Update(1);
    EXPECT_TRUE(m_scene->m_runningActions.empty());

    // Started only: the caller's; the scene never updates it.
    std::unique_ptr<QstAction> mine(Run(L"two", false, true, false));
    EXPECT_EQ(two->starts, 2);
    Update(3);
    EXPECT_EQ(two->updates, 2);
    EXPECT_TRUE(m_scene->m_runningActions.empty());

    // Kept only: updated every frame, never started.
    Run(L"two", true, false, false);
    // The count goes from 2 to 3 while the starts stay at 2. Two more passes are needed: one
    // finishes the action, the next drops it.
    Update(1);
    EXPECT_EQ(two->starts, 2);
    EXPECT_EQ(two->updates, 3);
    Update(2);
    EXPECT_TRUE(m_scene->m_runningActions.empty());

    // Delayed but not kept: started by the next pass, then freed when done or kept until it is.
    Run(L"quick", false, true, true);
    Update(1);
    EXPECT_EQ(quick->starts, 1);
    EXPECT_TRUE(m_scene->m_runningActions.empty());
    Run(L"two", false, true, true);
    Update(1);
    EXPECT_EQ(two->starts, 3);
    EXPECT_EQ(m_scene->m_runningActions.size(), 1u);
    Update(2);
    EXPECT_TRUE(m_scene->m_runningActions.empty());
    // One never started is freed with the scene.
    Run(L"two", false, true, true);
}

// Every action the scene holds goes exactly once, whichever lists hold it when the pass frees it or
// the scene goes: a kept and delayed one sits in both lists, a delayed one nobody keeps moves to
// the running list, a restored one waiting for its start is in both.
TEST_F(QstActions, EveryHeldActionIsDeletedOnce)
{
    // With 1 frame and 3 passes, the first pass starts and updates the action to its end, the
    // second frees it, and the third shows that nothing is left to free again. An unkept delayed
    // action with 0 frames is already freed by the pass that starts it.
    const struct
    {
        const char* what;
        bool keep, delay;
        int frames;
        // Passes before the scene goes, and deletes seen by then.
        int passes, deletedByPasses;
        bool restored;
    } cases[] = {
        {"kept and delayed, gone before its start", true, true, 2, 0, 0, false},
        {"kept and delayed, started, still running", true, true, 3, 1, 0, false},
        {"kept and delayed, done and freed by a pass", true, true, 1, 3, 1, false},
        {"delayed unkept, gone before its start", false, true, 2, 0, 0, false},
        {"delayed unkept, done at its start", false, true, 0, 1, 1, false},
        {"delayed unkept, running on the running list", false, true, 3, 1, 0, false},
        {"kept and started at once, still running", true, false, 5, 2, 0, false},
        {"restored, waiting for its start", true, true, 2, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        NewScene();
        int deletes = 0;
        AddProbe(L"counted", {.frames = c.frames, .deletes = &deletes});
        // The delay_action mark puts the restored action on both lists, the same state a kept and
        // delayed run creates. The switches of that row are not used.
        if (c.restored)
            Restore("<Scene><Action action_data=\"counted\" frames_left=\"2\" delay_action=\"1\"/></Scene>");
        else
            Run(L"counted", c.keep, true, c.delay);
        if (c.restored)
        {
            ASSERT_EQ(m_scene->m_runningActions.size(), 1u) << c.what;
            ASSERT_EQ(m_scene->m_delayedActions.size(), 1u) << c.what;
        }
        Update(c.passes);
        EXPECT_EQ(deletes, c.deletedByPasses) << c.what;
        // Frees whatever the passes left, inside the loop body, because the actions write to the
        // counter declared there. The total must be 1 both for rows already freed and for rows
        // freed now.
        m_scene.reset();
        EXPECT_EQ(deletes, 1) << c.what;
    }
    NewScene();
}

// The scene frees each description once, after the actions that run them: a name registered twice
// keeps the first description in the table and the refused one apart, and both go with the scene.
TEST_F(QstActions, DescriptionsGoOnceAfterTheActionsThatRunThem)
{
    // The expected order is the same however the action is held: the action before the description
    // it runs, then the refused description last.
    const struct
    {
        const char* what;
        bool keep, delay;
        std::vector<std::wstring> gone;
    } cases[] = {
        {"kept and delayed", true, true, {L"action first", L"data first", L"data refused"}},
        {"delayed unkept", false, true, {L"action first", L"data first", L"data refused"}},
        {"kept and started", true, false, {L"action first", L"data first", L"data refused"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewScene();
        std::vector<std::wstring> gone;
        Probe* first = AddProbe(L"twice", {.frames = 5, .gone = &gone, .tag = L"first"});
        auto* refused = new Probe(L"twice", {.gone = &gone, .tag = L"refused"});
        // The refusal is reported by the result, yet the scene takes the description over, so the
        // test must not delete it. The name goes on leading to the first one.
        EXPECT_FALSE(m_scene->DoItemRegActionData(refused));
        EXPECT_EQ(m_scene->GetActionData(L"twice"), first);
        Run(L"twice", c.keep, true, c.delay);
        // Nothing is freed before the scene goes, which covers the refused description too:
        // refusing it does not delete it.
        EXPECT_TRUE(gone.empty());
        m_scene.reset();
        EXPECT_EQ(gone, c.gone);
    }
    NewScene();
}

TEST_F(QstActions, ActionsAddedWhileTheyRun)
{
    // The last row is the odd one. The late action joins the running list while that list is being
    // walked, so it is updated at once, but the waiting list has already been dealt with in this
    // pass. Its start therefore comes one pass later, after its first update.
    const struct
    {
        const char* what;
        bool fromStart;
        bool delay;
        int starts, updates;
    } cases[] = {
        // A delayed start that schedules another: both start in the same pass, then both update.
        {"start schedules a delayed one", true, true, 1, 1},
        // An update that keeps a new one: visited, and so updated, in the same walk.
        {"update keeps a running one", false, false, 1, 1},
        {"update schedules a delayed one, updated before its start", false, true, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        NewScene();
        Probe* late = AddProbe(L"late", {.frames = 5});
        // The update callback fires on every pass of a five-frame action, so without this flag
        // each pass would add another late one.
        bool once = false;
        // Holds the loop's variables by reference, which works because the passes that call it run
        // within the same turn.
        auto add = [&]
        {
            if (!once)
                Run(L"late", true, true, c.delay);
            once = true;
        };
        // The callback has to be set before the probe is registered, since the probe keeps a copy
        // of the script.
        SScript first{.frames = 5};
        (c.fromStart ? first.onStart : first.onUpdate) = add;
        AddProbe(L"first", first);
        Run(L"first", true, true, true);
        Update(1);
        EXPECT_EQ(late->starts, c.starts);
        EXPECT_EQ(late->updates, c.updates);
        EXPECT_EQ(m_scene->m_runningActions.size(), 2u);
        // Only an action scheduled from an update is still waiting after the pass. One scheduled
        // from a start was picked up in that same pass, and an undelayed one never joins this
        // list.
        EXPECT_EQ(m_scene->m_delayedActions.size(), c.fromStart || !c.delay ? 0u : 1u);
        Update(1);
        EXPECT_EQ(late->starts, 1);
    }
}

TEST_F(QstActions, RegistryQueries)
{
    AddProbe(L"a", {.hog = "cellar"});
    AddProbe(L"b");
    AddProbe(L"c", {.hog = "attic"});
    // A refused description stays the scene's and is freed with it; the warning names the scene.
    m_log.entries.clear();
    EXPECT_FALSE(m_scene->DoItemRegActionData(new Probe(L"a", {.hog = "twice"})));
    EXPECT_EQ(Lines(L"Scene \"hall\": Action \"a\" already exists"), 1);
    EXPECT_EQ(m_scene->m_refusedActionData.size(), 1u);

    std::vector<Sexy::SHogData> hogs;
    // The scenes come in the order of the action names, a before c, so cellar stands before attic.
    // The probe b adds nothing, and the refused description is not asked.
    m_scene->EnumHogs(hogs);
    ASSERT_EQ(hogs.size(), 2u);
    EXPECT_EQ(hogs[0].scene, "cellar");
    EXPECT_EQ(hogs[1].scene, "attic");

    // Can-use: no such action, and no field to reach.
    EXPECT_FALSE(m_scene->DoItemCanUse(L"key", L"normal", L"nope"));
    // Here the action exists, but its probe names no field, so there is nothing the item could be
    // used on.
    EXPECT_FALSE(m_scene->DoItemCanUse(L"key", L"normal", L"a"));
    // The one line is the warning from the refused registration above; neither question has added
    // to it.
    EXPECT_TRUE(m_log.entries.size() == 1u) << "can-use is silent";

    // Hit tests of a name nobody registered log and answer 0.
    std::wstring text;
    EXPECT_EQ(m_scene->DoItemHitTestAction(nullptr, L"nope", text, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Lines(L"Try to create action with type \"nope\" that doesn't exists"), 1);
}

// ---- saving and restoring

TEST_F(QstActions, ARunningTreeSurvivesASave)
{
    // Both scenes need the same descriptions, since a save holds names and progress and not the
    // descriptions themselves. The pointer is set anew each time because the earlier probe goes
    // with its scene.
    const auto setUp = [this](Probe** slow)
    {
        AddProbe(L"quick");
        *slow = AddProbe(L"slow", {.frames = 60});
        AddGroup("<G><UseAction name=\"quick\"/><UseAction name=\"slow\"/></G>", L"G");
    };
    Probe* slow = nullptr;
    setUp(&slow);
    Run(L"G");
    // Halfway through: 60 minus 30 passes leaves the frames_left of 30 in the text below. The
    // quick child has already gone, so it does not appear there.
    Update(30);
    const std::string saved = Saved();
    EXPECT_EQ(
        saved,
        "<Scene v=\"1\"><Action action_data=\"G\" is_done=\"0\" caller=\"hall:door\"><Action "
        "action_data=\"slow\" is_done=\"0\" caller=\"hall:door\" frames_left=\"30\" /></Action></Scene>");

    NewScene();
    setUp(&slow);
    Restore(saved);
    ASSERT_EQ(m_scene->m_runningActions.size(), 1u);
    auto* group = dynamic_cast<QstActionsGroup*>(m_scene->m_runningActions.front().get());
    ASSERT_NE(group, nullptr);
    // The caller was saved as text and is looked up again, so it must be the door of the new scene
    // and not that of the freed one.
    EXPECT_EQ(group->GetCaller(), m_scene->GetItem(L"door"));
    ASSERT_EQ(group->GetChildren().size(), 1u);
    EXPECT_EQ(group->GetChildren()[0]->GetCaller(), m_scene->GetItem(L"door"));
    // The remaining 30 updates are split into 29 and 1, so a restored count that is off by one in
    // either direction fails.
    Update(29);
    EXPECT_FALSE(group->IsDone());
    Update(1);
    EXPECT_TRUE(group->IsDone());
    // Restored actions go on; they are never started again.
    EXPECT_EQ(slow->starts, 0);
    Update(1);
    EXPECT_TRUE(m_scene->m_runningActions.empty());
    EXPECT_EQ(Saved(), "<Scene v=\"1\" />");
}

TEST_F(QstActions, AnActionWaitingForItsStartIsSavedOnce)
{
    Probe* two = AddProbe(L"two", {.frames = 2});
    Run(L"two", true, true, true);
    const std::string saved = Saved();
    // The action sits on both lists but is written once, with delay_action as the mark that its
    // start is still to come.
    EXPECT_EQ(saved, "<Scene v=\"1\"><Action action_data=\"two\" is_done=\"0\" caller=\"hall:door\" "
                     "frames_left=\"2\" delay_action=\"1\" /></Scene>");
    NewScene();
    two = AddProbe(L"two", {.frames = 2});
    Restore(saved);
    EXPECT_EQ(m_scene->m_runningActions.size(), 1u);
    EXPECT_EQ(m_scene->m_delayedActions.size(), 1u);
    // Unlike other restored actions, this one is started, because the mark put it back on the
    // waiting list. It is updated in the same pass.
    Update(1);
    EXPECT_EQ(two->starts, 1);
    EXPECT_EQ(two->updates, 1);
}

TEST_F(QstActions, DamagedSavedActionsLoadWithALine)
{
    Probe* two = AddProbe(L"two", {.frames = 2});
    AddGroup("<G><UseAction name=\"two\"/></G>", L"G");
    // Five actions are listed and four load: the unknown one at the top is dropped. An unknown
    // caller costs only the caller, nested actions in one that is no group are ignored, and a
    // group loses just the child it cannot create.
    Restore(
        "<Scene>"
        "<Action action_data=\"gone\" is_done=\"0\"/>"
        "<Action action_data=\"two\" is_done=\"0\" caller=\"hall:ghost\" frames_left=\"2\"/>"
        "<Action action_data=\"two\" is_done=\"1\" frames_left=\"1\"/>"
        "<Action action_data=\"two\" is_done=\"0\" frames_left=\"2\"><Action action_data=\"two\"/></Action>"
        "<Action action_data=\"G\" is_done=\"0\"><Action action_data=\"gone\"/><Action action_data=\"two\" "
        "frames_left=\"1\"/></Action>"
        "</Scene>");
    // One line comes from the top level and one from inside the group, so a bad child is reported
    // like a bad action.
    EXPECT_EQ(Lines(L"Try to create and load action with type \"gone\" that doesn't exists"), 2);
    EXPECT_EQ(Lines(L"names the caller \"hall:ghost\", which no longer exists"), 1);
    EXPECT_EQ(Lines(L"Saved action \"two\" holds nested actions"), 1);
    ASSERT_EQ(m_scene->m_runningActions.size(), 4u);
    auto it = m_scene->m_runningActions.begin();
    EXPECT_EQ((*it)->GetCaller(), nullptr);
    // Saved after it finished: it comes back finished and goes at the next pass, not into the
    // next save.
    EXPECT_TRUE((*++it)->IsDone());
    // Moves on two places from the finished action, past the one with nested actions, to the group
    // at the end of the list.
    auto* group = dynamic_cast<QstActionsGroup*>((++ ++it)->get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetChildren().size(), 1u);
    Update(1);
    EXPECT_EQ(m_scene->m_runningActions.size(), 3u);
    // Three updates from one pass: the action without a caller, the one whose nested action was
    // ignored, and the group's child. The finished action is dropped without an update.
    EXPECT_EQ(two->updates, 3);
    // The first of these passes drops the group and finishes the two actions that began with 2
    // frames; the second drops those two.
    Update(2);
    EXPECT_EQ(Saved(), "<Scene v=\"1\" />");
    EXPECT_EQ(two->starts, 0);
}

// ---- references that form a cycle

TEST_F(QstActions, CyclesOfReferencesEnd)
{
    // A leads to B and B back to A, so the cycle is found one level down, while S below refers to
    // itself directly.
    AddGroup("<G><UseAction name=\"B\"/></G>", L"A");
    AddGroup("<G><UseAction name=\"A\"/></G>", L"B");
    // Two references per level: without the cut the walks would double at every level.
    AddGroup("<G><UseAction name=\"S\"/><UseAction name=\"S\"/></G>", L"S");
    for (const wchar_t* name : {L"A", L"S"})
    {
        m_log.entries.clear();
        const std::string what = base::WStringToString(name, 1);
        QstActionData* data = m_scene->GetActionData(name);
        std::wstring text;
        bool conditional = false;
        EXPECT_EQ(data->DoHitTest(m_scene->m_actor, text, &conditional, nullptr, nullptr, nullptr), 0)
            << what;
        // Asks a second time on purpose: the walk is cut again, but the log must still hold a
        // single line about it.
        EXPECT_EQ(data->DoHitTest(m_scene->m_actor, text, &conditional, nullptr, nullptr, nullptr), 0)
            << what;
        EXPECT_EQ(Lines(L"the hit test of action"), 1) << what;
        EXPECT_FALSE(data->DoIsWantGenerateHintIds(m_scene->m_actor, nullptr, nullptr)) << what;
        EXPECT_EQ(Lines(L"the hint-id question of action"), 1) << what;
        QstAction* action = Run(name);
        ASSERT_NE(action, nullptr);
        // The cut branch made no children, so the whole tree finishes in its start.
        EXPECT_TRUE(action->IsDone()) << what;
        EXPECT_EQ(Lines(L"the start of action"), 1) << what;
        // One line for each of the three kinds of walk: the hit test, the hint-id question and the
        // start.
        EXPECT_EQ(Lines(L"Scene \"hall\": the"), 3) << what;
        // Drops the finished action, so the next name begins with an empty running list.
        Update(1);
    }
}

// ---- the trace and the load-time reference check

TEST_F(QstActions, TheTraceNamesWhatTheSceneStartsAndFinishes)
{
    ::setenv("CORVANE_TRACE_ACTIONS", "1", 1);
    // The variable is set only while this scene is being built, and the scene goes on tracing
    // after it has been removed. Setting it later would have no effect on a scene that already
    // exists.
    NewScene();
    ::unsetenv("CORVANE_TRACE_ACTIONS");
    AddProbe(L"two", {.frames = 2});
    AddGroup("<G><UseAction name=\"two\"/></G>", L"OnEnter");
    Run(L"OnEnter", true, true, true);
    m_log.entries.clear();
    // The first pass starts the group, the second finishes it, and the others give the scene time
    // to drop it.
    Update(4);
    std::vector<std::wstring> traced;
    for (const std::wstring& entry : m_log.entries)
        if (entry.find(L"action ") == 0)
            traced.push_back(entry.substr(0, entry.find_last_not_of(L"\r\n") + 1));
    // The child named two leaves no trace lines: the scene reports what it starts itself, not what
    // a group starts inside.
    EXPECT_EQ(traced, (std::vector<std::wstring>{L"action start hall OnEnter", L"action done hall OnEnter"}));

    // What a group logs as it starts comes after its start line, also for a group done at once.
    AddProbe(L"says", {.onStart = [] { CV_LOG(L"said at start"); }});
    AddGroup("<G><UseAction name=\"says\"/></G>", L"OnSay");
    for (const bool delay : {false, true})
    {
        m_log.entries.clear();
        // Not kept and started at once, the group is the caller's; a delayed one the scene starts and ends.
        QstAction* group = Run(L"OnSay", false, true, delay);
        Update(1);
        // A delayed group ends in its start and is freed by the pass above, so its pointer is
        // already dead here. Only the undelayed one is left to delete, and that must come after
        // its start and done lines have been logged.
        if (!delay)
            delete group;
        // Keeps just the trace lines and the probe's own line, with line ends cut off, so the
        // comparison shows their order whatever else was logged.
        std::vector<std::wstring> order;
        for (const std::wstring& entry : m_log.entries)
            if (entry.find(L"action ") == 0 || entry.find(L"said") == 0)
                order.push_back(entry.substr(0, entry.find_last_not_of(L"\r\n") + 1));
        EXPECT_EQ(order, (std::vector<std::wstring>{L"action start hall OnSay", L"said at start",
                                                    L"action done hall OnSay"}))
            << "delayed " << delay;
    }

    // Without the variable nothing is traced.
    NewScene();
    AddGroup("<G/>", L"OnEnter");
    m_log.entries.clear();
    Run(L"OnEnter");
    Update(1);
    EXPECT_TRUE(m_log.entries.empty());
}

TEST_F(QstActions, ALoadedSceneNamesReferencesToNothing)
{
    quest_test::FakeActionKind fake;
    WritePicture("cabin", {{"main/bg", 0, 0, 64, 64, 0}});
    WriteScene("cabin",
               "<Scene ambient_sounds=\"forest\"><OnEnter><UseAction name=\"common_creak\"/>"
               "<UseAction name=\"nowhere\"/></OnEnter><OnLeave name=\"common_creak\"><Fake/></OnLeave>"
               "</Scene>");
    // A scene of its own, loaded from the files written above, because the check of references
    // belongs to loading and the fixture's scene is built by hand.
    QstScene scene(L"cabin");
    ASSERT_TRUE(scene.Init()) << scene.GetLoadError();
    EXPECT_EQ(Lines(L"Scene \"cabin\": action \"OnEnter\" uses \"nowhere\", which the scene does not define"),
              1);
    // Covers the whole load: a reference that can be resolved is not mentioned.
    EXPECT_EQ(Lines(L"common_creak"), 0);
    auto* group =
        dynamic_cast<QstActionsGroup*>(scene.RunAction(nullptr, L"OnEnter", true, true, false, true));
    ASSERT_NE(group, nullptr);
    // The check at loading words its line differently, so this one comes from the run, where the
    // missing reference is skipped and the group still starts.
    EXPECT_EQ(Lines(L"doesn't exists"), 1);
    scene.UpdateActions(kFrame);
    scene.UpdateActions(kFrame);
    EXPECT_TRUE(scene.m_runningActions.empty());
}

} // namespace
