/*
 * Parses small XML snippets into real action groups and actions, then compares child names, hit
 * codes or printed XML with fixed expectations. Group builds the tree from text, and its Fake
 * children come from the kind each test registers first, since an element of an unknown kind gives
 * no child. The fake is declared before the group, so it stays registered until the tree is freed.
 */
#include "QuestTest.h"

#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>

namespace
{

using Sexy::QstXmlElement;

// Stream printing leaves out line breaks and indentation, so a whole element can be compared with
// one string literal.
std::string Print(TiXmlElement* element)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element->Accept(&printer);
    return printer.CStr();
}

using GroupPtr = std::unique_ptr<Sexy::QstActionsGroupData, Sexy::QstActionTreeDeleter>;

// A group read from the text of its element; it frees its whole tree.
GroupPtr Group(const std::string& xml, const std::wstring& name = L"G")
{
    // The document is gone when this returns, so whatever a test reads from the group later must
    // have been copied during Create. FakeActionData does that in DoParce.
    TiXmlDocument document;
    document.Parse(xml.c_str());
    return GroupPtr(
        Sexy::QstActionsGroupData::Create(QstXmlElement(document.RootElement(), {}), name, false));
}

std::vector<std::wstring> ChildNames(const Sexy::QstActionsGroupData& group)
{
    std::vector<std::wstring> names;
    for (const auto& child : group.GetChildren())
        names.push_back(child.name);
    return names;
}

TEST(QstActionsGroupData, NamesItsChildrenAfterItself)
{
    quest_test::FakeActionKind fake;
    auto group = Group("<OnClick><Fake/><Unknown/><Fake name=\"own\"/><Fake/></OnClick>", L"door.a_OnClick");
    EXPECT_EQ(group->GetName(), L"door.a_OnClick");
    // Only children that keep the generated name use up a number; unknown kinds are skipped.
    EXPECT_EQ(ChildNames(*group),
              (std::vector<std::wstring>{L"door.a_OnClick_00", L"own", L"door.a_OnClick_01"}));
    EXPECT_EQ(group->GetChildren()[1].data->GetName(), L"own");
    // A name attribute on the group's own element wins over the name passed in.
    EXPECT_EQ(Group("<OnEnter name=\"start\"/>", L"OnEnter")->GetName(), L"start");
    // Two digits are a minimum width, not a limit: 7 is padded, 123 stays whole.
    EXPECT_EQ(Sexy::TwoDigitNumber(7), L"07");
    EXPECT_EQ(Sexy::TwoDigitNumber(123), L"123");
}

TEST(QstActionsGroupData, HitTestTakesTheStrongestChild)
{
    quest_test::FakeActionKind fake;
    const struct
    {
        const char* children;
        int code;
    } cases[] = {
        {"", 0},
        {"<Fake hit=\"4\"/><Fake hit=\"3\"/>", 3},
        {"<Fake hit=\"4\"/><Fake hit=\"5\"/><Fake hit=\"3\"/>", 5},
        {"<Fake hit=\"5\"/><Fake hit=\"1\"/><Fake hit=\"2\"/>", 1},
        {"<Fake hit=\"3\"/><Fake hit=\"7\"/>", 7},
        {"<Fake hit=\"2\"/>", 2},
        {"<Fake hit=\"4\"/>", 4},
        {"<Fake hit=\"0\"/><Fake hit=\"6\"/>", 0},
    };
    // Neither the size of a code nor its place decides: 3 beats 4, 5 beats both 4 and 3, 1 beats 5
    // and 2, and 7 beats 3. A 6 beside a 0 gives 0, the same as an empty group.
    for (const auto& c : cases)
    {
        auto group = Group(std::string("<G>") + c.children + "</G>");
        std::wstring text;
        EXPECT_EQ(group->DoHitTest(nullptr, text, nullptr, nullptr, nullptr, nullptr), c.code) << c.children;
    }
    // Out values pass through; a child's conditional flag raises the group's.
    auto group =
        Group("<G><Fake hit=\"4\" text=\"box\" flag=\"1\" force_hint=\"1\" third=\"1\"/><Fake hit=\"1\" "
              "scene=\"street\"/></G>");
    // The two children fill different outs: the first gives the text and all three flags with code
    // 4, the second the scene with code 1. The weaker child's outs must survive although the
    // second one's code is returned.
    std::wstring text, scene;
    bool conditional = false, force = false, video = false;
    EXPECT_EQ(group->DoHitTest(nullptr, text, &conditional, &scene, &force, &video), 1);
    EXPECT_EQ(text, L"box");
    EXPECT_EQ(scene, L"street");
    EXPECT_TRUE(conditional);
    EXPECT_TRUE(force);
    EXPECT_TRUE(video);
}

TEST(QstActionsGroupData, AnUnregisteredTreeIsFreedWhole)
{
    quest_test::FakeActionKind fake;
    // Nested groups and their children belong to nobody until registered; the leak checker
    // sees what the deleter misses.
    auto group = Group("<G><Action><Fake/><Action><Fake name=\"deep\"/></Action></Action><Fake/></G>");
    EXPECT_EQ(ChildNames(*group), (std::vector<std::wstring>{L"G_00", L"G_01"}));
    // The inner Action element becomes a group named G_00, and that name is the prefix for its own
    // children.
    const auto* nested = dynamic_cast<const Sexy::QstActionsGroupData*>(group->GetChildren()[0].data);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(ChildNames(*nested), (std::vector<std::wstring>{L"G_00_00", L"G_00_01"}));
}

TEST(QstAction, SavesItsDescriptionDoneFlagAndCaller)
{
    quest_test::FakeActionKind fake;
    auto group = Group("<G><Fake updates=\"2\"/></G>");
    Sexy::QstItem caller(nullptr, L"");
    caller.m_fullName = L"hall:door";
    Sexy::QstActionData* data = group->GetChildren()[0].data;
    std::unique_ptr<Sexy::QstAction> action(
        data->DoCreateAction(nullptr, &caller, Sexy::QstRunActionCallback(), true));
    // With two updates the start does not finish the action; the first update leaves 1, which is
    // the number saved below.
    action->DoStart();
    action->DoUpdate(0.1f);
    EXPECT_FALSE(action->IsDone());
    QstXmlElement writer("Action", {});
    action->DoSaveToProfile(writer);
    EXPECT_EQ(Print(writer.GetElement()),
              "<Action action_data=\"G_00\" is_done=\"0\" caller=\"hall:door\" updates_left=\"1\" />");
    // The wrapper does not free an element it made by name, so the test deletes it after printing.
    delete writer.GetElement();
    action->DoUpdate(0.1f);
    EXPECT_TRUE(action->IsDone());

    // Without a caller the attribute is left out rather than written empty. This action was never
    // started or updated, so its own count is still 2.
    std::unique_ptr<Sexy::QstAction> noCaller(
        data->DoCreateAction(nullptr, nullptr, Sexy::QstRunActionCallback(), true));
    QstXmlElement second("Action", {});
    noCaller->DoSaveToProfile(second);
    EXPECT_EQ(Print(second.GetElement()), "<Action action_data=\"G_00\" is_done=\"0\" updates_left=\"2\" />");
    delete second.GetElement();
}

} // namespace
