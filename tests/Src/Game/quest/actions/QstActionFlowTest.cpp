/*
 * Tests the actions that steer other actions: Wait, Shake and CheckState. A typical test writes a
 * small scene whose "holder" item carries the XML, starts an action by name and steps the scene at
 * 60 frames a second, counting frames until it is done. Children of a Wait or Shake run as a
 * separate continuation action, while CheckState picks its children or its Else when it starts.
 * Saving is checked by writing the running actions to XML, building the scene anew and restoring
 * into it, so Load has to come before Restore.
 */
#include "QuestTest.h"

#include "Src/Game/app/Game.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionFlow.h"

#include <tinyxml.h>

#include <cmath>
#include <memory>

namespace
{

using namespace Sexy;

// Expected frame counts are seconds times 60: 1.5 s makes 90 frames.
constexpr float kFrame = 1.0f / 60;

// Besides the holder there is a lamp, "off" at the start, whose state the conditions read.
class QstActionFlow : public quest_test::QuestTest
{
protected:
    // A scene whose "holder" item keeps the actions under test in its click group.
    QstScene* Load(const std::string& actions)
    {
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/lamp", 10, 10, 20, 20, 1},
                              {"main/holder", 50, 10, 20, 20, 2}});
        WriteScene("hall", "<Scene ambient_sounds=\"x\">"
                           "<Item name=\"lamp\" start_state=\"off\"><State name=\"off\" image=\"main/lamp\"/>"
                           "<State name=\"on\"/></Item>"
                           "<Item name=\"holder\" start_state=\"s\"><State name=\"s\" image=\"main/holder\">"
                           "<OnClick>" +
                               actions +
                               "</OnClick></State></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
        // Replacing the scene frees the previous one, so actions, items and data taken from an
        // earlier Load must not be used after this.
        m_scene = std::make_unique<QstScene>(L"hall");
        // EXPECT and not ASSERT, because a gtest ASSERT needs a function that returns void.
        EXPECT_TRUE(m_scene->Init()) << m_scene->GetLoadError();
        return m_scene.get();
    }
    // Starts the named action with the holder as caller. The scene owns the returned action.
    QstAction* Run(const std::wstring& name)
    {
        return m_scene->RunAction(m_scene->GetItem(L"holder"), name, true, true, false, true);
    }
    // Frames until the first kept action reports itself done (at most limit); the scene frees it
    // in its next pass.
    int FramesToDone(int limit = 1000)
    {
        // -1 means that nothing was running, which differs from 0, an action kept in the list but
        // already done.
        if (m_scene->m_runningActions.empty())
            return -1;
        // The pointer stays valid through the loop because a done action is freed one pass later,
        // and the loop stops as soon as IsDone is true.
        const QstAction* action = m_scene->m_runningActions.front().get();
        int frames = 0;
        while (!action->IsDone() && frames < limit)
        {
            m_scene->UpdateActions(kFrame);
            ++frames;
        }
        // The pass that frees the done action. It is not counted, and nothing else may be left
        // running after it.
        m_scene->UpdateActions(kFrame);
        EXPECT_TRUE(m_scene->m_runningActions.empty());
        return frames;
    }
    std::string Saved()
    {
        QstXmlElement root("Scene", {});
        root.SetString("v", "1");
        m_scene->SaveActions(root);
        TiXmlPrinter printer;
        // Stream printing leaves out line breaks and indents, so the tests can search the text for
        // plain fragments.
        printer.SetStreamPrinting();
        root.GetElement()->Accept(&printer);
        // The element belongs to no document, so it is deleted by hand. The printer has its own
        // copy of the text by now.
        delete root.GetElement();
        return printer.CStr();
    }
    // Puts saved actions into the scene of the latest Load. The document lives just for this call.
    void Restore(const std::string& text)
    {
        TiXmlDocument document;
        document.Parse(text.c_str());
        m_scene->LoadActions(QstXmlElement(document.RootElement(), {}));
    }
    int Lines(const std::wstring& text) const
    {
        int n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }
    // Assigns the state pointer directly instead of calling SetState, so the condition sees the
    // new state without any other state-change handling.
    void SetLamp(const wchar_t* state) { m_scene->GetItem(L"lamp")->m_curState = m_scene->GetItem(L"lamp")->GetState(state); }

    // Declared before m_scene: members are destroyed in reverse order, so the scene and its
    // actions go first.
    quest_test::FakeActionKind m_fake;
    std::unique_ptr<QstScene> m_scene;
};

// Parses one element with a report that fails, as a scene file's does.
template <class Data> bool Parses(const std::string& xml)
{
    TiXmlDocument document;
    document.Parse(xml.c_str());
    struct Refuse
    {
        // Returning false turns a reported problem into a refusal of the element.
        bool On(const std::string&, TiXmlElement*) { return false; }
    } refuse;
    Data data(L"x");
    const bool ok = data.DoParce(QstXmlElement(document.RootElement(), QstXmlErrorCallback::Bind<Refuse, &Refuse::On>(&refuse)));
    // No scene takes over the continuation made while parsing, so it is freed here.
    DeleteActionTree(data.m_continuation);
    return ok;
}

// Frames for the wait and its continuation add up: 0.5 s is 30 frames, plus 10 updates of the Fake
// child, gives 40.
TEST_F(QstActionFlow, WaitsEndOnTheirFrame)
{
    struct Case
    {
        const char* what;
        const char* element;
        int frames;
    } cases[] = {
        {"time 0 continues in the first update, not in the start", "<Wait name=\"w\" time=\"0\"/>", 1},
        {"1.5 s", "<Wait name=\"w\" time=\"1.5\"/>", 90},
        {"the continuation's own actions run on", "<Wait name=\"w\" time=\"0.5\"><Fake updates=\"10\"/></Wait>", 40},
        {"a time that is no number continues at once", "<Wait name=\"w\" time=\"soon\"/>", 1},
    };
    for (const Case& c : cases)
    {
        Load(c.element);
        ASSERT_NE(m_scene->GetActionData(L"w_WaitEnd"), nullptr) << "the continuation always exists";
        Run(L"w");
        // Holds for time 0 too: the start never finishes the wait by itself.
        EXPECT_EQ(m_scene->m_runningActions.size(), 1u) << c.what;
        // One frame of tolerance, because summing 1/60 as a float can cross the limit a frame
        // early or late.
        EXPECT_NEAR(FramesToDone(), c.frames, 1) << c.what;
    }
}

// 1 s is 60 frames and 3 s is 180, plus one for float rounding, hence 181.
TEST_F(QstActionFlow, ARandomWaitStaysInItsRange)
{
    Load("<Wait name=\"w\" time_min=\"1\" time_max=\"3\"/>");
    for (uint32_t seed : {1u, 2u, 3u})
    {
        // Fixed seeds keep the drawn times the same from run to run.
        quest_test::TheGame()->SeedRandom(seed);
        Run(L"w");
        const int frames = FramesToDone();
        EXPECT_GE(frames, 60);
        EXPECT_LE(frames, 181);
    }
}

// A Wait needs either time or both ends of a range; half a range is refused. A Shake needs time.
TEST_F(QstActionFlow, WaitAndShakeNeedTheirTimes)
{
    EXPECT_TRUE(Parses<QstActionDataWait>("<Wait time=\"1\"/>"));
    EXPECT_TRUE(Parses<QstActionDataWait>("<Wait time_min=\"1\" time_max=\"2\"/>"));
    EXPECT_FALSE(Parses<QstActionDataWait>("<Wait time_min=\"1\"/>"));
    EXPECT_FALSE(Parses<QstActionDataWait>("<Wait/>"));
    EXPECT_TRUE(Parses<QstActionDataShake>("<Shake time=\"1\"/>"));
    EXPECT_FALSE(Parses<QstActionDataShake>("<Shake item=\"crab\"/>"));
}

// The whole run takes 60 frames of waiting and 60 of the continuation. Saved after 30 frames, 90
// remain; saved after 90, the wait is over and 30 remain.
TEST_F(QstActionFlow, AWaitSavedMidWayFinishesOnTime)
{
    for (const char* when : {"mid-wait", "mid-continuation"})
    {
        Load("<Wait name=\"w\" time=\"1\"><Fake updates=\"60\"/></Wait>");
        Run(L"w");
        const int before = std::string(when) == "mid-wait" ? 30 : 90;
        for (int i = 0; i < before; ++i)
            m_scene->UpdateActions(kFrame);
        const std::string saved = Saved();
        // Half a second has passed after 30 frames. The search text has no closing quote, so
        // further digits may follow "0.5".
        EXPECT_NE(saved.find(std::string(when) == "mid-wait" ? "time_stay=\"0.5" : "<Action"), std::string::npos)
            << saved;

        // A fresh scene from the same XML has nothing running, so whatever runs next came from the
        // saved text.
        Load("<Wait name=\"w\" time=\"1\"><Fake updates=\"60\"/></Wait>");
        Restore(saved);
        ASSERT_EQ(m_scene->m_runningActions.size(), 1u) << saved;
        EXPECT_NEAR(FramesToDone(), 120 - before, 1) << when;
    }
}

TEST_F(QstActionFlow, ShakesEndAfterTheirTime)
{
    // Without children a Shake takes its own 30 frames; with the Fake child it takes 30 + 30 = 60.
    Load("<Shake name=\"plain\" time=\"0.5\"/><Shake name=\"more\" time=\"0.5\"><Fake updates=\"30\"/></Shake>");
    EXPECT_EQ(m_scene->GetActionData(L"plain_ShakeEnd"), nullptr) << "no children, no continuation";
    ASSERT_NE(m_scene->GetActionData(L"more_ShakeEnd"), nullptr);
    Run(L"plain");
    EXPECT_NEAR(FramesToDone(), 30, 1);
    Run(L"more");
    EXPECT_NEAR(FramesToDone(), 60, 1);

    // A restored shake ends at its first update, then runs its continuation.
    Run(L"more");
    m_scene->UpdateActions(kFrame);
    const std::string saved = Saved();
    Load("<Shake name=\"plain\" time=\"0.5\"/><Shake name=\"more\" time=\"0.5\"><Fake updates=\"30\"/></Shake>");
    Restore(saved);
    // One update to end the shake plus 30 for its child. Resuming the shake where it was saved
    // would give about 59.
    EXPECT_NEAR(FramesToDone(), 31, 1);
}

TEST(QstActorShake, MovesListedLayersAndPutsThemBack)
{
    // Stubs that supply just enough to have a layer with a position.
    struct StillData : QstLayerData
    {
        StillData() : QstLayerData(nullptr, 0) {}
        void DoLoadResources() override {}
        void DoReleaseResources() override {}
        bool DoIsInVisibleGroup(const std::wstring&, const std::wstring&) override { return false; }
        const std::wstring& DoGetStringDesc() override { return name; }
        std::wstring name;
    };
    struct Still : QstLayer
    {
        Still() : QstLayer(nullptr, new StillData) {}
        void DoDraw(render::Graphics*, const math::Transform2D&, TModGraph*) override {}
        QstLayer* Duplicate() override { return nullptr; }
    } layer;
    layer.m_x = 100.0f;
    layer.m_y = 50.0f;
    // Each entry pairs a layer with its resting position. ShakeUpdate computes from that position
    // and not from the current one, so repeated calls do not drift.
    QstActor::ShakeList list{{&layer, 100.0f, 50.0f}};
    for (float t : {0.01f, 0.1f, 0.37f})
    {
        QstActor::ShakeUpdate(list, t);
        // The offset never exceeds 3 pixels, as both sines lie within 1. For t = 0.01 it is 3 *
        // sin(1) * sin(0.2), about 0.50, so x is about 100.50.
        EXPECT_FLOAT_EQ(layer.m_x, 100.0f + 3.0f * std::sin(100.0f * t) * std::sin(20.0f * t));
        EXPECT_FLOAT_EQ(layer.m_y, 50.0f + 3.0f * std::sin(140.0f * t) * std::sin(15.0f * t));
    }
    QstActor::ShakeRestore(list);
    // Exact comparison works because the stored position is put back, not recomputed from the
    // offset.
    EXPECT_EQ(layer.m_x, 100.0f);
    EXPECT_EQ(layer.m_y, 50.0f);
}

TEST_F(QstActionFlow, CheckStateTakesItsBranchAtTheStart)
{
    // The second pair is numbered 3, so it is never read. If it were, the holder, whose state is
    // "s", would fail it and the Else would run even with the lamp on.
    const std::string check =
        "<CheckState name=\"c\" item1=\"lamp\" state1=\"on\" item3=\"holder\" state3=\"nothing\">"
        "<Fake updates=\"10\"/><Else><Fake updates=\"20\"/></Else></CheckState>";
    Load(check);
    ASSERT_NE(m_scene->GetActionData(L"c_else"), nullptr);
    auto* data = dynamic_cast<QstActionDataCheckState*>(m_scene->GetActionData(L"c"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_conditions.size(), 1u) << "the numbering stops at the first missing pair";

    struct Case
    {
        const wchar_t* lamp;
        bool isElse;
        int frames;
    } cases[] = {{L"on", false, 10}, {L"off", true, 20}};
    for (const Case& c : cases)
    {
        SetLamp(c.lamp);
        auto* action = dynamic_cast<QstActionCheckState*>(Run(L"c"));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->m_isDoElse, c.isElse);
        // The branch is chosen once: changing the lamp now changes nothing.
        SetLamp(c.isElse ? L"on" : L"off");
        // The frame count shows which branch ran: 10 for the children, 20 for the Else.
        EXPECT_NEAR(FramesToDone(), c.frames, 1);
    }

    // The hit test always says it depends on a condition.
    bool conditional = false;
    std::wstring text;
    data->DoHitTest(m_scene->m_actor, text, &conditional, nullptr, nullptr, nullptr);
    EXPECT_TRUE(conditional);
}

TEST_F(QstActionFlow, CheckStateEdgeCases)
{
    // The lamp starts "off", so conditions on "off" hold and conditions on "on" fail.
    Load("<CheckState name=\"empty_then\" item1=\"lamp\" state1=\"off\"/>"
         "<CheckState name=\"empty_else\" item1=\"lamp\" state1=\"on\"><Fake updates=\"5\"/></CheckState>"
         "<CheckState name=\"ghost\" item1=\"ghost\" state1=\"here\" item2=\"lamp\" state2=\"off\">"
         "<Fake updates=\"5\"/></CheckState>"
         "<CheckState name=\"two_else\" item1=\"lamp\" state1=\"on\"><Else><Fake updates=\"3\"/></Else>"
         "<Else><Fake updates=\"50\"/></Else><Fake updates=\"70\"/></CheckState>");
    Run(L"empty_then");
    // 0 and not -1: the action was kept in the running list but needed no update.
    EXPECT_EQ(FramesToDone(), 0) << "holds, no actions: done at once";
    Run(L"empty_else");
    EXPECT_EQ(FramesToDone(), 0) << "fails, no Else: done at once";

    // A missing item holds, and is logged once however often it is tested.
    for (int i = 0; i < 3; ++i)
    {
        auto* action = dynamic_cast<QstActionCheckState*>(Run(L"ghost"));
        ASSERT_NE(action, nullptr);
        // The lamp condition holds too, so the missing item alone could have sent this to the
        // Else.
        EXPECT_FALSE(action->m_isDoElse);
        EXPECT_NEAR(FramesToDone(), 5, 1);
    }
    EXPECT_EQ(Lines(L"QstActionDataCheckState name=\"ghost\" can't get state for item \"ghost\""), 1);

    // A second Else stops the reading: the first Else stays, the later child is never read.
    Run(L"two_else");
    // 3 frames come from the first Else; 50 would mean the second had replaced it.
    EXPECT_NEAR(FramesToDone(), 3, 1);
}

TEST_F(QstActionFlow, CheckStateConditionsMustPair)
{
    struct Refuse
    {
        bool On(const std::string& message, TiXmlElement*)
        {
            // Keeps the text for comparison, then refuses the element.
            messages.push_back(message);
            return false;
        }
        std::vector<std::string> messages;
    };
    const struct
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<CheckState name=\"c\" item1=\"lamp\"/>",
         "Attribute \"state1\" can't be void string when \"item1\" found (name=\"c\")"},
        {"<CheckState name=\"c\" state1=\"on\"/>",
         "Attribute \"item1\" can't be void string when \"state1\" found (name=\"c\")"},
        {"<CheckState name=\"c\"/>", "No one condition found (name=\"c\")"},
    };
    for (const auto& c : cases)
    {
        TiXmlDocument document;
        document.Parse(c.xml);
        Refuse refuse;
        QstActionDataCheckState data(L"c");
        EXPECT_FALSE(data.DoParce(QstXmlElement(document.RootElement(), QstXmlErrorCallback::Bind<Refuse, &Refuse::On>(&refuse))));
        // Comparing the whole list proves that reading stopped at the first report: half a pair
        // must not also yield "No one condition found".
        EXPECT_EQ(refuse.messages, (std::vector<std::string>{c.message}));
    }
}

TEST_F(QstActionFlow, ACheckStateSavedInItsElseGoesOnThere)
{
    const std::string check = "<CheckState name=\"c\" item1=\"lamp\" state1=\"on\"><Fake updates=\"10\"/>"
                              "<Else><Fake updates=\"40\"/></Else></CheckState>";
    // With the lamp off the condition fails, so the Else with its 40 updates is what gets saved
    // after 10 of them.
    Load(check);
    Run(L"c");
    for (int i = 0; i < 10; ++i)
        m_scene->UpdateActions(kFrame);
    const std::string saved = Saved();
    EXPECT_NE(saved.find("is_do_else=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Else"), std::string::npos) << saved;
    Load(check);
    SetLamp(L"on"); // the saved branch holds whatever the lamp says now
    Restore(saved);
    // 40 - 10 = 30 frames remain. Testing the condition again would pick the other branch and give
    // about 10.
    EXPECT_NEAR(FramesToDone(), 30, 1);
}

TEST_F(QstActionFlow, ALostContinuationEndsTheAction)
{
    Load("<Wait name=\"w\" time=\"0\"/><Shake name=\"s\" time=\"0\"><Fake/></Shake>");
    for (const wchar_t* name : {L"w", L"s"})
    {
        QstActionData* data = m_scene->GetActionData(name);
        // The action is made outside the scene with an empty run callback, so it has no way to
        // start its continuation. It must log that and end, or it would stay running for good.
        std::unique_ptr<QstAction> action(data->DoCreateAction(m_scene->m_actor, nullptr, QstRunActionCallback(), true));
        action->DoStart();
        // With time 0 the first update already reaches the end.
        action->DoUpdate(kFrame);
        EXPECT_TRUE(action->IsDone()) << name;
    }
    EXPECT_EQ(Lines(L"ends without its continuation"), 2);
}

} // namespace
