/*
 * Checks how a widget tree passes on attachment, the disabled state, keys and the pointer's
 * whereabouts. The cases build small trees from boxes and frames whose recorders share one
 * journal, act on them, and compare the whole journal text, so order and absence count as much as
 * content. Notes made while a tree is built are thrown away with Take() before the step under
 * test. The widgets are owned by the test and only listed by the tree, so they are taken out of it
 * without deletion before they go out of scope.
 */
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Widget/CursorWidget.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace widget::test
{
namespace
{

// A frame F in a frame manager with the widgets P > (A > C), B ready to be attached by a case.
struct Tree
{
    // Declared first and so destroyed last: the frame's and the boxes' recorders keep a pointer to
    // it.
    Journal journal;
    FrameManager manager;
    TestFrame frame{&journal, "F"};
    Box p{&journal, "P"}, a{&journal, "A"}, b{&journal, "B"}, c{&journal, "C"};

    Tree()
    {
        manager.AddFrame(&frame, false, false, false);
        // Drops whatever adding the frame noted, so that each case starts with an empty journal.
        journal.Take();
    }
    ~Tree()
    {
        // Detached before the widgets go, as the game does.
        manager.RemoveAllFrames(false, false);
    }
};

struct TreeCase
{
    const char* what;
    // Builds the tree, performs the step under test and returns that step's result; results of the
    // preparing calls are mostly ignored.
    std::function<CVResultEnum(Tree&)> run;
    CVResultEnum result;
    // The exact text Take() must give, "" when nobody may be told.
    const char* journal;
    // The parentDisabled flags of P, A, B, C afterwards, as "0101".
    const char* parentDisabled;
};

// The digits follow the order P, A, B, C, not the tree. Only the flag inherited from above is
// read: a P disabled by its own SetDisabled still shows '0', so "0101" means A and C.
std::string ParentDisabled(const Tree& t)
{
    std::string s;
    for (const Box* x : {&t.p, &t.a, &t.b, &t.c})
        s += x->widget.IsParentDisabled() ? '1' : '0';
    return s;
}

TEST(WidgetTree, DisabledStateAndAttachNotifications)
{
    const TreeCase cases[] = {
        {"a detached subtree hears nothing",
         [](Tree& t) { return t.a.widget.AddWidget(&t.c.widget), t.p.widget.AddWidget(&t.a.widget); }, CV_OK, "",
         "0000"},
        {"attaching to a frame: the frame pass, then the frame-manager pass, each pre-order",
         [](Tree& t)
         {
             // The whole subtree exists before P joins the frame, so a single AddWidget has to
             // reach three levels. All three hear frame+ before the first of them hears fm+.
             t.p.widget.AddWidget(&t.a.widget);
             t.a.widget.AddWidget(&t.c.widget);
             return t.frame.AddWidget(&t.p.widget);
         },
         CV_OK, "P:frame+ | A:frame+ | C:frame+ | P:fm+ | A:fm+ | C:fm+", "0000"},
        {"detaching: the frame manager first, then the frame",
         [](Tree& t)
         {
             t.frame.AddWidget(&t.p.widget);
             t.p.widget.AddWidget(&t.a.widget);
             // The attach notes of P and A are not part of this case; only the removal is
             // compared.
             t.journal.Take();
             return t.frame.RemoveWidget(&t.p.widget, true);
         },
         CV_OK, "P:fm- | A:fm- | P:frame- | A:frame-", "0000"},
        {"a child added under a disabled widget starts parent-disabled",
         [](Tree& t)
         {
             // P has no children yet, so this notes nothing. The one note comes from the AddWidget
             // below, which hands P's state to A.
             t.p.widget.SetDisabled(true);
             return t.p.widget.AddWidget(&t.a.widget);
         },
         CV_OK, "A:disabled(1)", "0100"},
        {"its own children follow",
         [](Tree& t)
         {
             // C hangs under A before A joins P, so the add has to carry the flag down two levels:
             // A and C end up set, giving "0101".
             t.a.widget.AddWidget(&t.c.widget);
             t.p.widget.SetDisabled(true);
             return t.p.widget.AddWidget(&t.a.widget);
         },
         CV_OK, "A:disabled(1) | C:disabled(1)", "0101"},
        {"a child removed from a disabled widget is cleared",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             t.p.widget.SetDisabled(true);
             t.journal.Take();
             return t.p.widget.RemoveWidget(&t.a.widget, true);
         },
         CV_OK, "A:disabled(0)", "0000"},
        {"a child added under an enabled widget keeps its flag",
         [](Tree& t)
         {
             // A gets its flag from B and keeps it when B's list is emptied. Joining the enabled P
             // then neither clears nor announces anything, hence "0100" with an empty journal.
             t.b.widget.AddWidget(&t.a.widget);
             t.b.widget.SetDisabled(true);
             t.b.widget.RemoveAllWidgets(false, false); // empties the list, clears nothing
             t.journal.Take();
             return t.p.widget.AddWidget(&t.a.widget);
         },
         CV_OK, "", "0100"},
        {"disabling tells the descendants once, not the widget itself",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             t.a.widget.AddWidget(&t.c.widget);
             t.p.widget.AddWidget(&t.b.widget);
             t.p.widget.SetDisabled(true);
             // The second call sets the value P already has and adds no notes, so each descendant
             // appears once, in pre-order: A, its child C, then B.
             return t.p.widget.SetDisabled(true);
         },
         CV_OK, "A:disabled(1) | C:disabled(1) | B:disabled(1)", "0111"},
        {"enabling again tells them false",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             t.a.widget.AddWidget(&t.c.widget);
             t.p.widget.SetDisabled(true);
             t.journal.Take();
             return t.p.widget.SetDisabled(false);
         },
         CV_OK, "A:disabled(0) | C:disabled(0)", "0000"},
        {"a descendant still covered by a disabled ancestor hears nothing",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             t.a.widget.AddWidget(&t.c.widget);
             // C is now covered by A itself. When P is enabled again A loses its flag, but C keeps
             // the one it has from A, which leaves "0001".
             t.a.widget.SetDisabled(true);
             t.p.widget.SetDisabled(true);
             t.journal.Take();
             return t.p.widget.SetDisabled(false);
         },
         CV_OK, "A:disabled(0)", "0001"},
        {"a widget disabled on its own hears its parent's disabling",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             // A's own state and the one inherited from P are kept apart: this call notes nothing
             // for A, and the parent's disabling below is still told to it.
             t.a.widget.SetDisabled(true);
             return t.p.widget.SetDisabled(true);
         },
         CV_OK, "A:disabled(1)", "0100"},
        {"a failing listener stops the propagation",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             t.p.widget.AddWidget(&t.b.widget);
             // A stands before B in P's list, so its failure means B is neither told nor flagged.
             // A's flag is set all the same: nothing is rolled back.
             t.a.recorder.failOn = "disabled";
             return t.p.widget.SetDisabled(true);
         },
         CVResultEnum(7), "A:disabled(1)", "0100"},
        {"a failing attach stops at once and leaves the child listed",
         [](Tree& t)
         {
             t.p.widget.AddWidget(&t.a.widget);
             // The failure comes in the frame pass, so the frame-manager pass does not begin and
             // no fm+ is noted.
             t.a.recorder.failOn = "frame+";
             const CVResultEnum r = t.frame.AddWidget(&t.p.widget);
             EXPECT_EQ(t.frame.GetWidgets().size(), 1u);
             EXPECT_EQ(t.p.widget.GetLayer()->GetParent(), nullptr) << "the layer is linked after the attach";
             return r;
         },
         CVResultEnum(7), "P:frame+ | A:frame+", "0000"},
        {"removing a stranger answers 1 after the detach steps",
         [](Tree& t)
         {
             // P is disabled and A was not its child. A's flag was not set, so there is nothing to
             // clear and nobody is told, yet the call still fails.
             t.p.widget.SetDisabled(true);
             return t.p.widget.RemoveWidget(&t.a.widget, true);
         },
         CV_FAIL, "", "0000"},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, so that flags, links and failOn settings do not carry over.
        Tree t;
        EXPECT_EQ(c.run(t), c.result);
        EXPECT_EQ(t.journal.Take(), c.journal);
        EXPECT_EQ(ParentDisabled(t), c.parentDisabled);
    }
}

TEST(WidgetTree, ChildLayersFollowTheWidgets)
{
    Journal journal;
    Widget parent;
    // The parent needs a layer of its own, or the children's layers would have nothing to be
    // linked to.
    parent.CreateLayer();
    Box a(&journal, "A"), b(&journal, "B");
    layer::Layer extra;
    parent.AddWidget(&a.widget);
    // The second argument names the layer that takes b's layer instead of the parent's. That is
    // why the parent's layer has one child below although two widgets were added.
    parent.AddWidget(&b.widget, &extra);
    ASSERT_EQ(parent.GetLayer()->GetChildren().size(), 1u);
    EXPECT_EQ(parent.GetLayer()->GetChildren()[0], a.widget.GetLayer());
    EXPECT_EQ(b.widget.GetLayer()->GetParent(), &extra);
    EXPECT_EQ(a.widget.GetParent(), &parent);

    // The removal has to unlink b's layer from extra too, not just from the parent's own layer.
    EXPECT_EQ(parent.RemoveWidget(&b.widget, true), CV_OK);
    EXPECT_EQ(b.widget.GetLayer()->GetParent(), nullptr);
    EXPECT_EQ(b.widget.GetParent(), nullptr);
    EXPECT_EQ(parent.RemoveWidget(&b.widget, true), CV_FAIL);
    EXPECT_EQ(parent.AddWidget(nullptr), CV_FAIL);
    EXPECT_EQ(parent.RemoveWidget(nullptr, true), CV_FAIL);

    // Setting the owned layer again keeps it; replacing it deletes it, which unlinks the child layer.
    parent.SetLayer(parent.GetLayer(), true, true);
    EXPECT_EQ(a.widget.GetLayer()->GetParent(), parent.GetLayer());
    parent.CreateLayer();
    EXPECT_EQ(a.widget.GetLayer()->GetParent(), nullptr);
    // a was declared after parent and is destroyed before it, so the list is emptied while a still
    // exists.
    parent.RemoveAllWidgets(false, false);
}

// Notes deletions of widgets queued by a case.
struct Counted : Widget
{
    explicit Counted(int* deleted) : deleted(deleted) {}
    ~Counted() override { ++*deleted; }
    // Borrowed from the test; it has to outlive the widget, whose destructor writes to it.
    int* deleted;
};

TEST(WidgetTree, RemoveAllWidgetsDeletesOnlyWhenAsked)
{
    int deleted = 0;
    Widget root;
    auto* a = new Counted(&deleted);
    auto* b = new Counted(&deleted);
    root.AddWidget(a);
    a->AddWidget(b);
    Widget keep;
    // keep lives on the stack. It is put under a and taken out again before the deleting call,
    // which would otherwise come upon a widget that was not made with new.
    a->AddWidget(&keep);
    a->RemoveWidget(&keep, true);

    root.RemoveAllWidgets(false, false);
    EXPECT_EQ(deleted, 0);
    // Emptying root's list leaves a's own list alone: b is still in it, keep is not.
    EXPECT_EQ(a->GetWidgets().size(), 1u);
    root.AddWidget(a);
    // Deletes a and, below it, b, so the count goes from 0 to 2. Neither pointer may be used
    // afterwards.
    EXPECT_EQ(root.RemoveAllWidgets(true, true), CV_OK);
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(root.GetWidgets().empty());
}

TEST(WidgetTree, ForgetInFrameClearsOverAndFocus)
{
    // The flag is the second argument of RemoveWidget and decides whether the frame forgets the
    // widgets that leave.
    for (const bool clear : {true, false})
    {
        SCOPED_TRACE(clear);
        Tree t;
        t.frame.AddWidget(&t.p.widget);
        t.p.widget.AddWidget(&t.a.widget);
        ASSERT_EQ(t.frame.SetOverWidget(&t.a.widget), CV_OK);
        t.frame.SetFocusWidget(&t.a.widget);
        t.journal.Take();
        // P is removed, while the over and focus widget is its child A: the frame has to look
        // through the whole subtree that leaves.
        EXPECT_EQ(t.frame.RemoveWidget(&t.p.widget, clear), CV_OK);
        if (clear)
        {
            // Over is cleared first, from A up to F, while the widgets still belong to the frame.
            // The detach notes follow.
            EXPECT_EQ(t.journal.Take(), "A:over(0) | P:childover(0) | F:childover(0) | P:fm- | A:fm- | P:frame- | "
                                        "A:frame-");
            EXPECT_EQ(t.frame.GetOverWidget(), nullptr);
            EXPECT_EQ(t.frame.GetFocusWidget(), nullptr);
        }
        else
        {
            EXPECT_EQ(t.journal.Take(), "P:fm- | A:fm- | P:frame- | A:frame-");
            // Without the clearing the frame goes on pointing at A, which here lives as long as t.
            EXPECT_EQ(t.frame.GetOverWidget(), &t.a.widget);
            EXPECT_EQ(t.frame.GetFocusWidget(), &t.a.widget);
        }
    }
}

TEST(WidgetTree, KeysGoToTheActiveFramesFocusWidget)
{
    Tree t;
    t.frame.AddWidget(&t.a.widget);
    t.journal.Take();
    EXPECT_EQ(t.manager.OnKeyDown(input::KEY_A), CV_OK);
    EXPECT_EQ(t.journal.Take(), "") << "no active frame";

    ASSERT_EQ(t.manager.SetActiveFrame(&t.frame), CV_OK);
    // The frame had no focus widget, so activating it makes the frame itself the one that gets the
    // keys.
    EXPECT_EQ(t.frame.GetFocusWidget(), &t.frame);
    t.journal.Take();
    t.manager.OnKeyDown(input::KEY_A);
    t.manager.OnKeyChar(L'a');
    t.manager.OnKeyUp(input::KEY_A);
    // KEY_A and the character 'a' both have the value 97, so all three notes carry the same
    // number.
    EXPECT_EQ(t.journal.Take(), "F:keydown(97) | F:char(97) | F:keyup(97)");

    t.frame.SetFocusWidget(&t.a.widget);
    t.a.recorder.failOn = "keydown";
    // The listener's own result comes back through the frame manager unchanged.
    EXPECT_EQ(t.manager.OnKeyDown(input::KEY_RETURN), CVResultEnum(7));
    EXPECT_EQ(t.journal.Take(), "A:keydown(13)");

    t.frame.SetFocusWidget(nullptr);
    // A would still fail a key press, so CV_OK here also shows that it was not asked.
    EXPECT_EQ(t.manager.OnKeyDown(input::KEY_A), CV_OK);
    EXPECT_EQ(t.journal.Take(), "");
    t.frame.RemoveAllWidgets(false, false);
}

TEST(WidgetTree, DeleteLaterNeedsAFrameManager)
{
    Journal journal;
    int deleted = 0;
    // Made with new because a DeleteLater that succeeded would take charge of the deletion. Both
    // calls are refused, so the test still owns the widget, takes it out of the frame and deletes
    // it once.
    auto* loose = new Counted(&deleted);
    EXPECT_EQ(loose->DeleteLater(), CV_FAIL);
    TestFrame frame(&journal, "F");
    frame.AddWidget(loose);
    EXPECT_EQ(loose->DeleteLater(), CV_FAIL) << "a frame outside a frame manager";
    frame.RemoveWidget(loose, true);
    delete loose;
    EXPECT_EQ(deleted, 1);
}

// [SECTION] Over tracking

// F > P > (a, b), F > Q > c, all plain widgets heard by recorders.
struct OverTree
{
    Journal journal;
    TestFrame frame{&journal, "F"};
    Box p{&journal, "P"}, q{&journal, "Q"}, a{&journal, "a"}, b{&journal, "b"}, c{&journal, "c"};
    OverTree()
    {
        frame.AddWidget(&p.widget);
        frame.AddWidget(&q.widget);
        p.widget.AddWidget(&a.widget);
        p.widget.AddWidget(&b.widget);
        q.widget.AddWidget(&c.widget);
        journal.Take();
    }
    // The body runs before the members are destroyed, so the boxes still exist while the frame
    // lets go of them.
    ~OverTree() { frame.RemoveAllWidgets(false, true); }
};

TEST(OverTracking, MovesBetweenSiblingsCousinsAndChildren)
{
    // One tree serves all the steps. Each starts from the over widget the step before it left, so
    // their order matters.
    OverTree t;
    struct Step
    {
        const char* what;
        Widget* target;
        const char* journal;
    };
    // The old side is cleared from the widget upwards, then the new side is set the same way, both
    // stopping below the common ancestor. From b to c, P and Q change, while F has childOver
    // before and after and hears nothing.
    const Step steps[] = {
        {"onto a leaf", &t.a.widget, "a:over(1) | P:childover(1) | F:childover(1)"},
        {"the same widget again", &t.a.widget, ""},
        {"to a sibling: the parent keeps childOver untold", &t.b.widget, "a:over(0) | b:over(1)"},
        {"to a cousin", &t.c.widget, "b:over(0) | P:childover(0) | c:over(1) | Q:childover(1)"},
        {"out to the parent", &t.q.widget, "c:over(0) | Q:childover(0) | Q:over(1)"},
        {"into a child", &t.c.widget, "Q:over(0) | c:over(1) | Q:childover(1)"},
        {"onto the frame itself", &t.frame, "c:over(0) | Q:childover(0) | F:childover(0) | F:over(1)"},
        {"off everything", nullptr, "F:over(0)"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(t.frame.SetOverWidget(s.target), CV_OK);
        EXPECT_EQ(t.journal.Take(), s.journal);
        EXPECT_EQ(t.frame.GetOverWidget(), s.target);
    }
    // The flags are checked besides the notes: after the last step no container may still believe
    // the pointer is below it.
    EXPECT_FALSE(t.p.widget.IsChildOver() || t.q.widget.IsChildOver() || t.frame.IsChildOver());
}

TEST(OverTracking, AFailingNotificationStopsTheMove)
{
    OverTree t;
    t.frame.SetOverWidget(&t.a.widget);
    t.journal.Take();
    t.c.recorder.failOn = "over";
    EXPECT_EQ(t.frame.SetOverWidget(&t.c.widget), CVResultEnum(7));
    // The old side is already cleared when c refuses, and it stays so. Q, next in line after c, is
    // not told.
    EXPECT_EQ(t.journal.Take(), "a:over(0) | P:childover(0) | c:over(1)");
}

TEST(OverTracking, AChainOfThreeHundredLevels)
{
    constexpr int kDepth = 300;
    Journal journal;
    TestFrame frame(&journal, "F");
    std::vector<std::unique_ptr<Widget>> chain;
    Widget* parent = &frame;
    // chain[0] hangs under the frame and chain[299] is the deepest.
    for (int i = 0; i < kDepth; ++i)
    {
        chain.push_back(std::make_unique<Widget>());
        parent->AddWidget(chain.back().get());
        parent = chain.back().get();
    }
    Widget* deepest = chain.back().get();
    ASSERT_EQ(frame.SetOverWidget(deepest), CV_OK);
    EXPECT_TRUE(deepest->IsOver());
    for (int i = 0; i + 1 < kDepth; ++i)
        ASSERT_TRUE(chain[size_t(i)]->IsChildOver()) << i;
    // The widgets of the chain have no listener, so the frame's recorder is the only one to note
    // anything: one entry for 300 levels.
    EXPECT_EQ(journal.Take(), "F:childover(1)");

    // To the middle of the chain: only the levels below it lose childOver.
    ASSERT_EQ(frame.SetOverWidget(chain[150].get()), CV_OK);
    EXPECT_FALSE(deepest->IsOver());
    EXPECT_FALSE(chain[200]->IsChildOver());
    EXPECT_TRUE(chain[149]->IsChildOver());
    EXPECT_TRUE(chain[150]->IsOver());
    ASSERT_EQ(frame.SetOverWidget(nullptr), CV_OK);
    // Also covers the move to chain[150]: the frame had childOver before and after it, so that
    // move noted nothing.
    EXPECT_EQ(journal.Take(), "F:childover(0)");
    for (const auto& w : chain)
        ASSERT_FALSE(w->IsOver() || w->IsChildOver());
    // Every link is cut before the vector deletes the widgets, so that none is left listing a
    // child that is gone.
    for (auto& w : chain)
        w->RemoveAllWidgets(false, false);
    frame.RemoveAllWidgets(false, false);
}

TEST(OverTracking, TheOverFrameSwitchesBetweenFrames)
{
    Journal journal;
    FrameManager manager;
    TestFrame one(&journal, "F1"), two(&journal, "F2");
    Box a(&journal, "a"), b(&journal, "b");
    one.AddWidget(&a.widget);
    two.AddWidget(&b.widget);
    manager.AddFrame(&one, false, false, false);
    manager.AddFrame(&two, false, false, false);
    journal.Take();

    ASSERT_EQ(one.SetOverWidget(&a.widget), CV_OK);
    EXPECT_EQ(manager.GetOverFrame(), &one);
    ASSERT_EQ(two.SetOverWidget(&b.widget), CV_OK);
    // The first two entries come from the call on one. The call on two first clears the frame that
    // had the pointer, then sets its own widgets.
    EXPECT_EQ(journal.Take(), "a:over(1) | F1:childover(1) | a:over(0) | F1:childover(0) | b:over(1) | "
                              "F2:childover(1)");
    EXPECT_EQ(manager.GetOverFrame(), &two);
    EXPECT_EQ(one.GetOverWidget(), nullptr);

    // Clearing a frame's over widget leaves it the over frame until the next move elsewhere.
    ASSERT_EQ(two.SetOverWidget(nullptr), CV_OK);
    EXPECT_EQ(manager.GetOverFrame(), &two);
    manager.RemoveAllFrames(false, false);
    one.RemoveAllWidgets(false, false);
    two.RemoveAllWidgets(false, false);
}

TEST(OverTracking, PointerMovesThroughTheFrameManager)
{
    Journal journal;
    FrameManager manager;
    TestFrame frame(&journal, "F");
    Box a(&journal, "a", 10, 10, 20, 20), b(&journal, "b", 40, 10, 20, 20);
    frame.AddWidget(&a.widget);
    frame.AddWidget(&b.widget);
    manager.AddFrame(&frame, false, false, false);
    journal.Take();
    struct Step
    {
        float x, y;
        const char* journal;
    };
    // The boxes cover x from 10 to 30 and from 40 to 60, and moves are told in the box's own
    // coordinates: (45,12) lies in b at (45-40, 12-10) = (5,2). At x = 35 neither is hit.
    const Step steps[] = {
        {15, 15, "a:over(1) | F:childover(1) | a:move(5,5)"},
        {16, 15, "a:move(6,5)"},
        {45, 12, "a:over(0) | b:over(1) | b:move(5,2)"},
        {35, 15, "b:over(0) | F:childover(0)"}, // between them: nothing is hit
        {35, 16, ""},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.x);
        EXPECT_EQ(manager.OnMouseMove({s.x, s.y}), CV_OK);
        EXPECT_EQ(journal.Take(), s.journal);
    }
    // A pointer move that hits nothing clears the over frame too, unlike SetOverWidget(nullptr) in
    // the test above.
    EXPECT_EQ(manager.GetOverFrame(), nullptr);

    // A disabled widget still becomes the over widget, but hears no widget move.
    a.widget.SetDisabled(true);
    manager.OnMouseMove({15, 15});
    EXPECT_EQ(journal.Take(), "a:over(1) | F:childover(1)");
    manager.RemoveAllFrames(false, false);
    frame.RemoveAllWidgets(false, false);
}

} // namespace
} // namespace widget::test
