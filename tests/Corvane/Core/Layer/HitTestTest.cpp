/*
 * Drives HitTestTree over small layer trees and checks which listeners hear of a hit, in what
 * order and at which point. Listeners write their deliveries to a shared journal, whose joined
 * text is compared with an expected string, so a missing, extra or reordered call fails. The
 * answer steers the walk: 0 handles the hit, 1 lets it go on to what lies below, 2 ends it once
 * the stopping layer's own content has been tested. Enclosing layers can also hear of the hit
 * through their child slots if their bubble mask allows it.
 */
#include "Corvane/Core/Layer/HitTest.h"
#include "Corvane/Core/Layer/RectHitLayer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace layer::test
{
namespace
{

std::string Name(const Layer* l);

// A named rectangle layer; its name shows in the journal.
class Box : public RectHitLayer
{
public:
    Box(std::string n, float x, float y, float w, float h) : name(std::move(n)) { SetRect(x, y, w, h); }
    std::string name;
};

std::string Name(const Layer* l)
{
    // The cast gives null both for a plain Layer, such as the root, and for a null pointer, so
    // either is shown as "?".
    const auto* box = dynamic_cast<const Box*>(l);
    return box ? box->name : "?";
}

// Notes every delivery as "listener:slot hit=<layer> at=(x,y)" (a * after the slot when handled
// below) and answers with the next of its queued results (the last one repeats).
class Listener : public HitTestListener
{
public:
    // answers needs at least one entry, because Note reads the front unchecked. The journal is not
    // owned and must outlive the listener.
    Listener(std::vector<std::string>* journal, std::string name, std::deque<int32_t> answers = {0})
        : m_journal(journal), m_name(std::move(name)), m_answers(std::move(answers))
    {
    }

    CVResultEnum OnLayerMouseDown(const math::Point3& p, input::MouseButton b) override
    {
        // The button's number becomes part of the slot, so a left press reads down1 and a right
        // one down3.
        return Note("down" + std::to_string(b), p);
    }
    CVResultEnum OnLayerMouseUp(const math::Point3& p, input::MouseButton) override { return Note("up", p); }
    CVResultEnum OnLayerMouseMove(const math::Point3& p) override { return Note("move", p); }
    CVResultEnum OnLayerMouseDrag(const math::Point3& p) override { return Note("drag", p); }
    CVResultEnum OnLayerMouseWheel(const math::Point3& p, int16_t d) override
    {
        return Note("wheel" + std::to_string(d), p);
    }
    CVResultEnum OnChildLayerMouseDown(const math::Point3& p, input::MouseButton) override
    {
        return Note("child-down", p);
    }
    CVResultEnum OnChildLayerMouseUp(const math::Point3& p, input::MouseButton) override
    {
        return Note("child-up", p);
    }
    CVResultEnum OnChildLayerMouseMove(const math::Point3& p) override { return Note("child-move", p); }
    CVResultEnum OnChildLayerMouseDrag(const math::Point3& p) override { return Note("child-drag", p); }
    CVResultEnum OnChildLayerMouseWheel(const math::Point3& p, int16_t) override
    {
        return Note("child-wheel", p);
    }

    // The returned code is separate from the answer in result: an error aborts the walk, while
    // result steers it.
    CVResultEnum error = CV_OK;

private:
    CVResultEnum Note(const std::string& slot, const math::Point3& p)
    {
        char at[64];
        std::snprintf(at, sizeof at, "(%g,%g)", p.x, p.y);
        m_journal->push_back(m_name + ":" + slot + (handledBelow ? "*" : "") + " hit=" + Name(hitLayer) +
                             " at=" + at);
        // The point arrives both as argument and as field, and the two must be equal. currentLayer
        // is the layer this listener is set on, whereas hitLayer may be a descendant whose hit was
        // passed up.
        EXPECT_EQ(p.x, currentPoint.x);
        EXPECT_EQ(p.y, currentPoint.y);
        EXPECT_EQ(currentLayer->GetHitTestListener(), this);
        result = m_answers.front();
        // The last answer stays queued, so {2, 0} gives 2 once and then 0 for good.
        if (m_answers.size() > 1)
            m_answers.pop_front();
        return error;
    }

    std::vector<std::string>* m_journal;
    std::string m_name;
    std::deque<int32_t> m_answers;
};

struct Outcome
{
    CVResultEnum result;
    bool handled;
};

template <class Event> Outcome HitOf(Layer& root, float x, float y, const Event& event = Event())
{
    // Starts true, so a miss reads as not handled only if HitTestTree writes false itself.
    bool handled = true;
    const CVResultEnum r = HitTestTree(&root, x, y, event, handled);
    return {r, handled};
}

// An empty journal joins to an empty string, which is how a case says that nothing was delivered.
std::string Joined(const std::vector<std::string>& journal)
{
    std::string out;
    for (const std::string& e : journal)
        out += (out.empty() ? "" : " | ") + e;
    return out;
}

// The box covers x from 10 to 40 and y from 20 to 60, near edges included and far edges not. Two
// boxes side by side therefore never both claim a point on their shared border.
TEST(HitTest, HalfOpenEdges)
{
    std::vector<std::string> journal;
    Layer root;
    Box box("box", 10, 20, 30, 40);
    Listener listener(&journal, "L");
    box.SetHitTestListener(&listener);
    root.AddChild(&box);
    struct Case
    {
        float x, y;
        bool hit;
    };
    const Case cases[] = {{10, 20, true},  {39.9f, 59.9f, true}, {40, 20, false},
                          {10, 60, false}, {9.99f, 30, false},   {25, 19.99f, false}};
    for (const Case& c : cases)
    {
        journal.clear();
        const Outcome o = HitOf<OnMouseDown>(root, c.x, c.y);
        EXPECT_EQ(o.result, CV_OK);
        EXPECT_EQ(o.handled, c.hit) << c.x << "," << c.y;
        EXPECT_EQ(journal.size(), c.hit ? 1u : 0u);
    }
    root.RemoveAllChildren(false, false);
}

// The routing cases, each over its own small tree built by the case.
struct RoutingCase
{
    const char* what;
    float x, y;
    const char* journal;
    bool handled;
};

// The layers of each case are locals of the test body; deleting them unlinks them from the tree.
class HitRouting : public testing::Test
{
protected:
    static void Add(Layer& parent, Box& child) { parent.AddChild(&child); }
    // Clearing the journal lets one test check several points in turn. The listeners are not
    // reset, so a queue of answers goes on where the last hit left it.
    void Expect(const RoutingCase& c)
    {
        SCOPED_TRACE(c.what);
        journal.clear();
        const Outcome o = HitOf<OnMouseDown>(root, c.x, c.y, OnMouseDown{input::MOUSE_LEFT});
        EXPECT_EQ(o.result, CV_OK);
        EXPECT_EQ(o.handled, c.handled);
        EXPECT_EQ(Joined(journal), c.journal);
    }

    std::vector<std::string> journal;
    Layer root;
};

// high is added last and so lies on top. Both boxes cover (60, 60), and since each answers 1 the
// walk runs out with the hit unhandled.
TEST_F(HitRouting, OverlappingSiblingsAnsweringGoOnTopFirst)
{
    Box low("low", 0, 0, 100, 100), high("high", 50, 50, 100, 100);
    Listener lowL(&journal, "low", {1}), highL(&journal, "high", {1});
    low.SetHitTestListener(&lowL);
    high.SetHitTestListener(&highL);
    Add(root, low);
    Add(root, high);
    Expect({"both answer 1", 60, 60, "high:down1 hit=high at=(60,60) | low:down1 hit=low at=(60,60)", false});
    Expect({"only the lower one is under the point", 20, 20, "low:down1 hit=low at=(20,20)", false});
}

// Root point (115, 120) is (15, 20) in the parent and (5, 10) in the child. That is outside the
// parent's own 10 by 10 content, so only the child can have been hit. At (102, 103) the child
// would see (-8, -7) and is missed.
TEST_F(HitRouting, AHitWithoutListenerGoesToTheParentsOwnSlot)
{
    Box parent("parent", 0, 0, 10, 10), child("child", 0, 0, 50, 50);
    Listener parentL(&journal, "P");
    parent.SetHitTestListener(&parentL);
    parent.SetPosition(100, 100, 0);
    child.SetPosition(10, 10, 0);
    Add(root, parent);
    Add(parent, child);
    // The point in the parent's space, the hit layer the child.
    Expect({"child hit", 115, 120, "P:down1 hit=child at=(15,20)", true});
    Expect({"the parent's own content", 102, 103, "P:down1 hit=parent at=(2,3)", true});
}

// Both boxes lie under the point, so the geometry matches; with nobody to deliver to, the hit
// still counts as not handled.
TEST_F(HitRouting, NoListenerAnywhereIsNotHandled)
{
    Box a("a", 0, 0, 100, 100), b("b", 0, 0, 10, 10);
    Add(root, a);
    Add(a, b);
    Expect({"nothing delivered", 5, 5, "", false});
}

// The parent's listener stays set throughout, so its silence at (50, 50), where the child does not
// reach, shows that the flag opens up the children only.
TEST_F(HitRouting, NotHitTestableWithTestChildren)
{
    Box parent("parent", 0, 0, 100, 100), child("child", 0, 0, 10, 10);
    Listener parentL(&journal, "P"), childL(&journal, "C");
    parent.SetHitTestListener(&parentL);
    child.SetHitTestListener(&childL);
    parent.SetHitTestable(false);
    Add(root, parent);
    Add(parent, child);
    Expect({"without the flag the subtree is skipped", 5, 5, "", false});
    parent.SetTestChildrenWhenNotHitTestable(true);
    Expect({"the children are tested", 5, 5, "C:down1 hit=child at=(5,5)", true});
    Expect({"but not the layer's own content", 50, 50, "", false});
}

// The child itself is visible and has a listener, so only the hidden parent can keep it silent.
TEST_F(HitRouting, InvisibleLayerHidesItsSubtree)
{
    Box parent("parent", 0, 0, 100, 100), child("child", 0, 0, 10, 10);
    Listener childL(&journal, "C");
    child.SetHitTestListener(&childL);
    Add(root, parent);
    Add(parent, child);
    parent.SetVisible(false);
    Expect({"hidden", 5, 5, "", false});
}

// Above the threshold, the layer's origin is tested instead of the point, wherever the point is.
// The first rectangle runs from -10 to 190 and contains the origin; the second runs from 5 to 205
// and does not, although (50, 20) lies inside it. A tilt of 1e-4 counts as flat, so the child is
// reached at the real point.
TEST_F(HitRouting, TiltedLayerSkipsItsChildrenAndTestsItsOrigin)
{
    Box tilted("tilted", -10, -10, 200, 200), child("child", 0, 0, 100, 100);
    Listener tiltedL(&journal, "T"), childL(&journal, "C");
    tilted.SetHitTestListener(&tiltedL);
    child.SetHitTestListener(&childL);
    Add(root, tilted);
    Add(tilted, child);
    tilted.SetRotationX(0.01f);
    Expect({"own content at the origin", 50, 20, "T:down1 hit=tilted at=(0,0)", true});
    tilted.SetRect(5, 5, 200, 200);
    Expect({"an origin outside the content", 50, 20, "", false});
    tilted.SetRotationX(1e-4f);
    Expect({"under the threshold it is flat", 50, 20, "C:down1 hit=child at=(50,20)", true});
}

TEST_F(HitRouting, StopFromAChildsHitTestsTheStopLayersOwnContent)
{
    // The child has no listener, so its hit reaches the parent's listener, which answers 2 and
    // then 0 for its own content; the lower sibling is not tested.
    Box parent("parent", 0, 0, 100, 100), lower("lower", 0, 0, 50, 50), child("child", 0, 0, 50, 50);
    Listener parentL(&journal, "P", {2, 0}), lowerL(&journal, "low");
    parent.SetHitTestListener(&parentL);
    lower.SetHitTestListener(&lowerL);
    Add(root, parent);
    // Added before child, so it lies beneath it. It covers (10, 10) too, which makes its silence
    // the effect of the stop.
    Add(parent, lower);
    Add(parent, child);
    Expect({"stop then own content", 10, 10, "P:down1 hit=child at=(10,10) | P:down1 hit=parent at=(10,10)",
            true});
}

// Here the 2 answers for the layer's own content, so there is nothing more of that layer to try.
// An answer of 1 would have let the walk go on to below.
TEST_F(HitRouting, StopFromTheStopLayersOwnContentEndsTheTest)
{
    Box below("below", 0, 0, 100, 100), stop("stop", 0, 0, 100, 100);
    Listener belowL(&journal, "B"), stopL(&journal, "S", {2});
    below.SetHitTestListener(&belowL);
    stop.SetHitTestListener(&stopL);
    Add(root, below);
    Add(root, stop);
    Expect({"not handled, nothing below tested", 10, 10, "S:down1 hit=stop at=(10,10)", false});
}

// The child sits at (20, 0) in the parent, which sits at (0, 20) in grand, so root point (25, 25)
// is (25, 5) in the parent and (5, 5) in the child. Each listener gets the point in its own
// layer's space, and neither enclosing box has its own content there.
TEST_F(HitRouting, BubblingByMask)
{
    Box grand("grand", 0, 0, 10, 10), parent("parent", 0, 0, 10, 10), child("child", 0, 0, 50, 50);
    Listener grandL(&journal, "G", {0}), parentL(&journal, "P", {0}), childL(&journal, "C", {0});
    grand.SetHitTestListener(&grandL);
    parent.SetHitTestListener(&parentL);
    child.SetHitTestListener(&childL);
    parent.SetPosition(0, 20, 0);
    child.SetPosition(20, 0, 0);
    Add(root, grand);
    Add(grand, parent);
    Add(parent, child);
    Expect({"masks 0: no bubbling", 25, 25, "C:down1 hit=child at=(5,5)", true});

    parentL.bubbleMask = BUBBLE_MOUSE_DOWN;
    grandL.bubbleMask = BUBBLE_MOUSE_DOWN | BUBBLE_MOUSE_UP;
    Expect({"nearest enclosing first, handled below", 25, 25,
            "C:down1 hit=child at=(5,5) | P:child-down* hit=child at=(25,5) | G:child-down* hit=child "
            "at=(25,25)",
            true});

    // Assigning into the same object keeps the child's listener pointer valid while the answers
    // and fields start afresh. The answer 1 leaves the hit unhandled, so the parent's entry has no
    // star; the parent then answers 0, so grand's entry has one.
    childL = Listener(&journal, "C", {1});
    childL.bubbleMask = 0;
    Expect(
        {"nothing handled below the first bubble", 25, 25,
         "C:down1 hit=child at=(5,5) | P:child-down hit=child at=(25,5) | G:child-down* hit=child at=(25,25)",
         true});

    // A layer whose mask lacks the bit is passed over without ending the bubbling. Grand's 0 is
    // enough to make the hit handled, although the child answered 1.
    parentL.bubbleMask = BUBBLE_MOUSE_UP;
    Expect({"another kind's bit", 25, 25, "C:down1 hit=child at=(5,5) | G:child-down hit=child at=(25,25)",
            true});
}

// Visits only the children from index 1 up, as a layer that keeps helpers below its content does.
class SkipsFirstChild : public Box
{
public:
    using Box::Box;
    size_t HitTestLayersEnd() const override { return 1; }
};

TEST_F(HitRouting, TheVisitedRangeOfChildrenIsTheLayersChoice)
{
    // The parent's own 1 by 1 content is clear of both points, so at (5, 5) only the first child
    // could answer, and it has a listener.
    SkipsFirstChild parent("parent", 0, 0, 1, 1);
    Box first("first", 0, 0, 10, 10), second("second", 20, 0, 10, 10);
    Listener firstL(&journal, "F"), secondL(&journal, "S");
    first.SetHitTestListener(&firstL);
    second.SetHitTestListener(&secondL);
    Add(root, parent);
    Add(parent, first);
    Add(parent, second);
    Expect({"the first child is left out", 5, 5, "", false});
    Expect({"the second is tested", 25, 5, "S:down1 hit=second at=(25,5)", true});
}

// Each kind runs twice, first with only its own bit in the parent's mask and then without it. The
// parent's content is 1 by 1, so at (5, 5) it can hear of the hit only through its child slots.
TEST(HitTest, EachEventKindHasItsSlotsAndBubbleBit)
{
    std::vector<std::string> journal;
    Layer root;
    Box parent("parent", 0, 0, 1, 1), child("child", 0, 0, 10, 10);
    Listener parentL(&journal, "P"), childL(&journal, "C");
    parent.SetHitTestListener(&parentL);
    child.SetHitTestListener(&childL);
    root.AddChild(&parent);
    parent.AddChild(&child);
    struct Case
    {
        uint32_t bit;
        std::function<Outcome()> run;
        const char* journal;
    };
    const Case cases[] = {
        {BUBBLE_MOUSE_DOWN, [&] { return HitOf(root, 5, 5, OnMouseDown{input::MOUSE_RIGHT}); },
         "C:down3 hit=child at=(5,5) | P:child-down* hit=child at=(5,5)"},
        {BUBBLE_MOUSE_UP, [&] { return HitOf(root, 5, 5, OnMouseUp{}); },
         "C:up hit=child at=(5,5) | P:child-up* hit=child at=(5,5)"},
        {BUBBLE_MOUSE_MOVE, [&] { return HitOf(root, 5, 5, OnMouseMove{}); },
         "C:move hit=child at=(5,5) | P:child-move* hit=child at=(5,5)"},
        {BUBBLE_MOUSE_DRAG, [&] { return HitOf(root, 5, 5, OnMouseDrag{}); },
         "C:drag hit=child at=(5,5) | P:child-drag* hit=child at=(5,5)"},
        {BUBBLE_MOUSE_WHEEL, [&] { return HitOf(root, 5, 5, OnMouseWheel{-3}); },
         "C:wheel-3 hit=child at=(5,5) | P:child-wheel* hit=child at=(5,5)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.journal);
        journal.clear();
        parentL.bubbleMask = c.bit;
        const Outcome o = c.run();
        EXPECT_TRUE(o.handled);
        EXPECT_EQ(Joined(journal), c.journal);
        // Every other kind's bit leaves this kind unbubbled.
        journal.clear();
        // 0x3F sets the six lowest bits. With this kind's bit taken out, the one entry expected is
        // the child's own delivery.
        parentL.bubbleMask = 0x3F & ~c.bit;
        c.run();
        EXPECT_EQ(journal.size(), 1u);
    }
    parent.RemoveAllChildren(false, false);
    root.RemoveAllChildren(false, false);
}

TEST(HitTest, AListenerErrorAbortsWithItsCode)
{
    std::vector<std::string> journal;
    Layer root;
    Box low("low", 0, 0, 10, 10), high("high", 0, 0, 10, 10);
    // high answers 1, which by itself would let the walk go on to low, so low's absence from the
    // journal is due to the error.
    Listener lowL(&journal, "low"), highL(&journal, "high", {1});
    highL.error = CVResultEnum(9);
    low.SetHitTestListener(&lowL);
    high.SetHitTestListener(&highL);
    root.AddChild(&low);
    root.AddChild(&high);
    bool handled = true;
    EXPECT_EQ(HitTestTree(&root, 5, 5, OnMouseDown{}, handled), CVResultEnum(9));
    EXPECT_EQ(Joined(journal), "high:down1 hit=high at=(5,5)");

    // A null tree is simply not handled.
    EXPECT_EQ(HitTestTree(static_cast<Layer*>(nullptr), 5, 5, OnMouseDown{}, handled), CV_OK);
    EXPECT_FALSE(handled);
    root.RemoveAllChildren(false, false);
}

TEST(HitTest, ListenerFieldsAreZeroAndDelegatesAreShared)
{
    // A fresh listener handles what it is given, since result is 0, and stays out of bubbling
    // until its mask is set.
    HitTestListener l;
    EXPECT_EQ(l.hitLayer, nullptr);
    EXPECT_EQ(l.currentLayer, nullptr);
    EXPECT_EQ(l.result, 0);
    EXPECT_FALSE(l.handledBelow);
    EXPECT_EQ(l.bubbleMask, 0u);
    // Addresses are compared because the same delegate object has to come back from each call, not
    // an equal copy.
    EXPECT_EQ(&Layer::GetEventDelegate<OnMouseDown>(), &Layer::GetEventDelegate<OnMouseDown>());
    EXPECT_FALSE(Layer::GetEventDelegate<OnMouseWheel>().IsEmpty());
    EXPECT_FALSE(Layer::GetEventDelegate<OnMouseDoubleClick>().IsEmpty());
}

} // namespace
} // namespace layer::test
