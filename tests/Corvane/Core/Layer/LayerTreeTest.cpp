/*
 * Checks layer trees from linking through drawing, transforms, alpha and boxes to point
 * conversion. A typical test builds a small tree, changes it through setters, runs a pass such as
 * DrawTree, RefreshTransforms or UpdateBBoxTree from some layer, then compares the state that pass
 * left behind. ProbeLayer supplies the evidence: a shared journal for draw order, a counter for
 * content measures and a static counter for deletions. Layers that live on the stack are unlinked
 * with the delete flag off, since a parent told to delete its children must only hold layers made
 * with new.
 */
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Layer/RectHitLayer.h"

#include "LayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace layer::test
{
namespace
{

// Joins the names from the first child, which is the bottom one, to the last, which is on top. The
// cast is unchecked, so call it only for a parent whose children are all ProbeLayers.
std::string Names(const Layer& parent)
{
    std::string out;
    for (const Layer* child : parent.GetChildren())
        out += static_cast<const ProbeLayer*>(child)->name;
    return out;
}

// Each case runs one sequence of link calls on a fresh tree, then checks both directions of the
// links: the order in each parent's child list and the parent pointer of each child.
TEST(LayerTree, ChildOrderAndParents)
{
    struct Tree
    {
        // The parents are declared before the probes and so are destroyed after them. One-letter
        // names let a plain string such as "bca" stand for a child order.
        Layer parent, other;
        ProbeLayer a{"a"}, b{"b"}, c{"c"}, x{"x"};
    };
    struct Case
    {
        const char* what;
        std::function<void(Tree&)> run;
        const char* order;
        const char* otherOrder;
    };
    const Case cases[] = {
        {"add appends on top",
         [](Tree& t) { t.parent.AddChild(&t.a), t.parent.AddChild(&t.b), t.parent.AddChild(&t.c); }, "abc",
         ""},
        {"re-adding moves to the top",
         [](Tree& t) {
             // The second AddChild of a must not list it twice: abc loses its a and gets it back
             // at the end, giving bca.
             t.parent.AddChild(&t.a), t.parent.AddChild(&t.b), t.parent.AddChild(&t.c),
                 t.parent.AddChild(&t.a);
         },
         "bca", ""},
        {"insert at 0 is the bottom",
         [](Tree& t) { t.parent.AddChild(&t.a), t.parent.AddChild(&t.b), t.parent.InsertChild(&t.c, 0); },
         "cab", ""},
        {"insert in the middle",
         [](Tree& t) { t.parent.AddChild(&t.a), t.parent.AddChild(&t.b), t.parent.InsertChild(&t.c, 1); },
         "acb", ""},
        {"the index counts after the child left its place",
         [](Tree& t) {
             // Taking a out of abc leaves bc, and index 2 of that is the end, so the result is
             // bca. Counting the index before the removal would put a in front of c and give bac.
             t.parent.AddChild(&t.a), t.parent.AddChild(&t.b), t.parent.AddChild(&t.c),
                 t.parent.InsertChild(&t.a, 2);
         },
         "bca", ""},
        {"a child moves over from another parent",
         [](Tree& t) {
             // The move has to clean up the old parent as well: x leaves the other list, which
             // keeps only b, and lands below a in the new one.
             t.other.AddChild(&t.x), t.other.AddChild(&t.b), t.parent.AddChild(&t.a),
                 t.parent.InsertChild(&t.x, 0);
         },
         "xa", "b"},
        {"remove keeps the order of the rest",
         [](Tree& t) {
             // RemoveChild only unlinks: b is a member of the tree struct, and its parent pointer
             // is still read below, where null is expected.
             t.parent.AddChild(&t.a), t.parent.AddChild(&t.b), t.parent.AddChild(&t.c),
                 t.parent.RemoveChild(&t.b);
         },
         "ac", ""},
        {"removing a stranger changes nothing",
         [](Tree& t) { t.parent.AddChild(&t.a), t.other.AddChild(&t.x), t.parent.RemoveChild(&t.x); }, "a",
         "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Tree t;
        c.run(t);
        EXPECT_EQ(Names(t.parent), c.order);
        EXPECT_EQ(Names(t.other), c.otherOrder);
        // The expected parent is derived from the two order strings, so a new case needs no extra
        // data. A probe named in neither string, such as one never added or one removed, must have
        // a null parent.
        for (ProbeLayer* l : {&t.a, &t.b, &t.c, &t.x})
        {
            const bool inParent = std::string(c.order).find(l->name) != std::string::npos;
            const bool inOther = std::string(c.otherOrder).find(l->name) != std::string::npos;
            EXPECT_EQ(l->GetParent(), inParent ? &t.parent : inOther ? &t.other : nullptr) << l->name;
        }
        // Unlinks without deleting, because the probes are members of the tree struct and not heap
        // objects.
        t.parent.RemoveAllChildren(false, false);
        t.other.RemoveAllChildren(false, false);
    }
}

TEST(LayerTree, InsertPastTheEndAppends)
{
    Layer parent;
    ProbeLayer a{"a"}, b{"b"};
    parent.AddChild(&a);
    // Release builds append; debug builds flag the caller.
    EXPECT_DEBUG_DEATH(parent.InsertChild(&b, 5), "past the end");
#ifdef NDEBUG
    // Checked only when NDEBUG is set, as the insertion then runs in this process. Otherwise the
    // death test runs it in a child process, and the parent here still holds a alone.
    EXPECT_EQ(Names(parent), "ab");
    EXPECT_EQ(b.GetParent(), &parent);
#endif
    parent.RemoveAllChildren(false, false);
}

// Tries the four flag combinations on a root with children a and b and a grandchild a1 under a.
// What the flags leave alive must be freed by the test, so the clean-up below follows the same
// conditions as the checks.
TEST(LayerTree, RemoveAllChildrenByFlags)
{
    struct Case
    {
        bool recursive, deleteChildren;
        int deleted;
    };
    // Deleting without recursion takes a and b but spares a1, hence 2; with recursion a1 goes as
    // well, hence 3. Recursion alone only unlinks and deletes nothing.
    const Case cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 2}, {true, true, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "recursive " << c.recursive << " delete " << c.deleteChildren);
        // The counter is static and shared by all probes, including those of earlier cases and
        // tests, so it has to start from zero here.
        ProbeLayer::deleted = 0;
        Layer root;
        auto* a = new ProbeLayer("a");
        auto* b = new ProbeLayer("b");
        auto* a1 = new ProbeLayer("a1");
        root.AddChild(a);
        root.AddChild(b);
        a->AddChild(a1);
        root.RemoveAllChildren(c.recursive, c.deleteChildren);
        EXPECT_TRUE(root.GetChildren().empty());
        // Must be read before the clean-up below, whose own deletes raise the same counter.
        EXPECT_EQ(ProbeLayer::deleted, c.deleted);
        if (!c.deleteChildren)
        {
            EXPECT_EQ(a->GetParent(), nullptr);
            EXPECT_EQ(b->GetParent(), nullptr);
            // Without recursion only the root's own links are cut, so a keeps a1; with recursion
            // that link is cut too.
            EXPECT_EQ(a1->GetParent(), c.recursive ? nullptr : a);
            EXPECT_EQ(a->GetChildren().size(), c.recursive ? 0u : 1u);
            delete a;
            delete b;
        }
        // Only the case with both flags set has already deleted a1; touching it there would be a
        // use after free.
        if (!(c.recursive && c.deleteChildren))
        {
            // A grandchild whose parent went is left without one, not pointing at freed memory.
            EXPECT_EQ(a1->GetParent(), nullptr);
            delete a1;
        }
    }
}

// Deletion has to repair links on both sides: the parent's list drops the deleted layer, and its
// children lose their parent pointer without being deleted themselves.
TEST(LayerTree, DeletingALinkedLayerUnlinksIt)
{
    Layer root;
    ProbeLayer grandchild{"g"};
    auto* middle = new ProbeLayer("m");
    ProbeLayer sibling{"s"};
    root.AddChild(middle);
    root.AddChild(&sibling);
    middle->AddChild(&grandchild);
    delete middle;
    EXPECT_EQ(Names(root), "s");
    EXPECT_EQ(grandchild.GetParent(), nullptr);
    EXPECT_EQ(grandchild.GetRoot(), nullptr);

    // The survivor can be linked again, and here the deleted layer is itself the root, so there is
    // no list above it to repair.
    auto* parent = new Layer;
    parent->AddChild(&grandchild);
    EXPECT_EQ(grandchild.GetRoot(), parent);
    delete parent;
    EXPECT_EQ(grandchild.GetParent(), nullptr);
    root.RemoveAllChildren(false, false);
}

TEST(LayerTree, RootIsTheTopmostAncestor)
{
    Layer a, b, c;
    a.AddChild(&b);
    b.AddChild(&c);
    EXPECT_EQ(c.GetRoot(), &a);
    EXPECT_EQ(b.GetRoot(), &a);
    // A layer without a parent reports no root at all, not itself, so callers must handle null
    // even for the topmost layer.
    EXPECT_EQ(a.GetRoot(), nullptr);
    b.RemoveAllChildren(false, false);
    a.RemoveAllChildren(false, false);
}

// [SECTION] Transforms and alpha

math::Point3 World(const Layer& l, const math::Point3& p)
{
    math::Point3 out;
    l.GetWorldTransform().TransformPoint(p, out);
    return out;
}

// Compares each coordinate on its own with an absolute tolerance, so a failure names the axis that
// is off.
void ExpectPoint(const math::Point3& got, const math::Point3& want, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A change of alpha must stay cheap: it may not mark the transform as set, invalidate boxes or
// cause a new content measure. The first draw and box update settle the tree so that whatever is
// seen later comes from SetAlpha alone.
TEST(LayerTransforms, OnlyAlphaChangedKeepsTransformAndBoxes)
{
    Layer root;
    ProbeLayer leaf;
    leaf.SetContent({{0, 0, 0}, {10, 10, 0}});
    root.AddChild(&leaf);
    ASSERT_EQ(root.DrawTree(nullptr), CV_OK);
    EXPECT_TRUE(root.UpdateBBoxTree());
    leaf.SetAlpha(0.5f);
    ASSERT_EQ(root.DrawTree(nullptr), CV_OK);
    EXPECT_FALSE(leaf.IsTransformSet());
    EXPECT_FALSE(root.IsTransformSet());
    EXPECT_FALSE(root.UpdateBBoxTree());
    // The one measure comes from the first UpdateBBoxTree; a second would mean that alpha had
    // invalidated the content box.
    EXPECT_EQ(leaf.measures, 1);
    EXPECT_FLOAT_EQ(leaf.drawnAlpha, 0.5f);
    ExpectPoint(World(leaf, {3, 4, 0}), {3, 4, 0});
    root.RemoveAllChildren(false, false);
}

// A transform that was set stays marked after the draw, and the mark reaches the whole subtree,
// while siblings and ancestors stay unmarked.
TEST(LayerTransforms, AMovedLayerAndItsSubtreeRebuildAtEveryDraw)
{
    Layer root, moved, child, grandchild, untouched;
    root.AddChild(&moved);
    root.AddChild(&untouched);
    moved.AddChild(&child);
    child.AddChild(&grandchild);
    moved.SetPosition(100, 50, 0);
    child.SetScale(2, 2, 1);
    EXPECT_TRUE(moved.IsTransformSet());
    ASSERT_EQ(root.DrawTree(nullptr), CV_OK);
    // The point (1, 1) is doubled by the child's scale to (2, 2) and then moved by (100, 50) to
    // (102, 52). The grandchild has no transform of its own and gets all of this from above.
    ExpectPoint(World(grandchild, {1, 1, 0}), {102, 52, 0});
    for (const Layer* l : {&moved, &child, &grandchild})
    {
        EXPECT_TRUE(l->IsTransformSet()) << "rebuilt again at the next draw";
        // Unlike the transform mark, the parent-changed mark is used up by the draw.
        EXPECT_FALSE(l->IsParentChanged());
    }
    EXPECT_FALSE(untouched.IsTransformSet());
    EXPECT_FALSE(root.IsTransformSet());

    // A layer added under a moved one is told so, and the next draw builds it from the parent's.
    Layer late;
    grandchild.AddChild(&late);
    EXPECT_TRUE(late.IsParentChanged());
    // Only x is replaced and y keeps its 50, so (1, 1) under the late layer becomes (2, 2) and
    // then (12, 52).
    moved.SetPositionX(10);
    ASSERT_EQ(root.DrawTree(nullptr), CV_OK);
    ExpectPoint(World(late, {1, 1, 0}), {12, 52, 0});
    ExpectPoint(World(untouched, {1, 1, 0}), {1, 1, 0});

    // Each call cuts only one layer's own child links, so every layer that has children needs its
    // own call.
    for (Layer* l : {&grandchild, &child, &moved, &root})
        l->RemoveAllChildren(false, false);
}

// The setters compare with the current value first, and the values given here are the defaults.
// NaN is unequal to everything, itself included, so such a comparison can't filter it out and it
// counts as a change.
TEST(LayerTransforms, EqualValuesChangeNothingAndNaNAlwaysDoes)
{
    Layer l;
    l.SetPosition(0, 0, 0);
    l.SetScale(1, 1, 1);
    l.SetRotationZ(0);
    EXPECT_FALSE(l.IsTransformSet());
    EXPECT_TRUE(l.AreBBoxesValid());
    l.SetRotationZ(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(l.IsTransformSet());
    EXPECT_FALSE(l.AreBBoxesValid());
}

TEST(LayerTransforms, RotationThenPositionThroughTheParent)
{
    Layer root, turned;
    root.SetPosition(10, 0, 0);
    root.AddChild(&turned);
    turned.SetRotationZ(float(M_PI / 2));
    turned.SetPosition(5, 0, 0);
    // The call is made on the child alone, yet the root's position, never refreshed by the test,
    // has to be part of the result.
    turned.RefreshTransforms(false);
    // (1, 0) turns to (0, 1), moves by (5, 0), then by the root's (10, 0).
    ExpectPoint(World(turned, {1, 0, 0}), {15, 1, 0});
    root.RemoveAllChildren(false, false);
}

// Alphas multiply down the tree: the parent draws at 0.5 x 0.5 = 0.25 and the inheriting child at
// 0.25 x 0.8 = 0.2. With inheritance off, the child still takes its direct parent's own 0.5,
// giving 0.5 x 0.8 = 0.4, but nothing from the layer above that.
TEST(LayerAlpha, NonInheritingLayerTakesItsParentsOwnAlpha)
{
    Layer grand;
    ProbeLayer parent, child, inheriting;
    grand.SetAlpha(0.5f);
    parent.SetAlpha(0.5f);
    child.SetAlpha(0.8f);
    child.SetInheritAlpha(false);
    inheriting.SetAlpha(0.8f);
    grand.AddChild(&parent);
    parent.AddChild(&child);
    parent.AddChild(&inheriting);
    ASSERT_EQ(grand.DrawTree(nullptr), CV_OK);
    EXPECT_FLOAT_EQ(parent.drawnAlpha, 0.25f);
    EXPECT_FLOAT_EQ(child.drawnAlpha, 0.4f) << "0.5 x own, not 0.25 x own";
    EXPECT_FLOAT_EQ(inheriting.drawnAlpha, 0.2f);

    // The refresh family gives the same without drawing.
    child.SetAlpha(1.0f);
    child.RefreshAlpha(false);
    EXPECT_FLOAT_EQ(child.GetEffectiveAlpha(), 0.5f);
    parent.RemoveAllChildren(false, false);
    grand.RemoveAllChildren(false, false);
}

// Notes the delegate calls in the same journal as the draws.
struct DelegateProbe
{
    std::vector<std::string>* journal;
    std::string failOn;
    CVResultEnum Pre(render::Graphics*, Layer* l) { return Note("pre:", l); }
    CVResultEnum Post(render::Graphics*, Layer* l) { return Note("post:", l); }
    // Writes the entry before deciding the result, so a failing call is still the last thing in
    // the journal. The cast requires that delegates are set on ProbeLayers only.
    CVResultEnum Note(const std::string& kind, Layer* l)
    {
        const std::string entry = kind + static_cast<ProbeLayer*>(l)->name;
        journal->push_back(entry);
        return entry == failOn ? CVResultEnum(7) : CV_OK;
    }
};

// Wraps a probe method as a delegate on the heap and hands it to the DrawDelegate; the test keeps
// no pointer to it. The probe itself is only pointed to, so it must still exist whenever the layer
// draws.
Layer::DrawDelegate Bind(DelegateProbe* p, CVResultEnum (DelegateProbe::*m)(render::Graphics*, Layer*))
{
    return Layer::DrawDelegate(
        new base::MemberDelegate2<DelegateProbe, CVResultEnum, render::Graphics*, Layer*>(p, m));
}

// The order is pre delegate, own draw, children from bottom to top, post delegate. The first
// failure ends the whole walk: when b1 fails, neither post:b nor c nor post:r follows, so a post
// delegate can't be relied on for clean-up.
TEST(LayerDraw, OrderDelegatesAndTheFirstFailure)
{
    struct Case
    {
        const char* failing; // a layer name, or a delegate entry
        const char* journal;
        CVResultEnum result;
    };
    const Case cases[] = {
        {"", "pre:r r a pre:b b b1 post:b c post:r", CV_OK},
        {"a", "pre:r r a", CVResultEnum(7)},
        {"b1", "pre:r r a pre:b b b1", CVResultEnum(7)},
        {"pre:r", "pre:r", CVResultEnum(7)},
        {"pre:b", "pre:r r a pre:b", CVResultEnum(7)},
        {"post:b", "pre:r r a pre:b b b1 post:b", CVResultEnum(7)},
        {"post:r", "pre:r r a pre:b b b1 post:b c post:r", CVResultEnum(7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing);
        std::vector<std::string> journal;
        DelegateProbe probe{&journal, c.failing};
        // The journal and the probe come before the layers that point to them, so they outlive
        // those layers.
        ProbeLayer r{"r", &journal}, a{"a", &journal}, b{"b", &journal}, b1{"b1", &journal},
            cc{"c", &journal};
        r.AddChild(&a);
        r.AddChild(&b);
        r.AddChild(&cc);
        b.AddChild(&b1);
        for (ProbeLayer* l : {&r, &b})
        {
            l->SetPreDrawDelegate(Bind(&probe, &DelegateProbe::Pre));
            l->SetPostDrawDelegate(Bind(&probe, &DelegateProbe::Post));
        }
        // A delegate entry such as "pre:b" equals no layer name, so each failing case triggers in
        // one place only, either here or in the probe's Note.
        for (ProbeLayer* l : {&r, &a, &b, &b1, &cc})
            if (l->name == c.failing)
                l->drawResult = CVResultEnum(7);
        // The failing step's own result must come back unchanged through every level of the walk.
        EXPECT_EQ(r.DrawTree(nullptr), c.result);
        std::string got;
        for (const std::string& e : journal)
            got += (got.empty() ? "" : " ") + e;
        EXPECT_EQ(got, c.journal);
        b.RemoveAllChildren(false, false);
        r.RemoveAllChildren(false, false);
    }
}

TEST(LayerDraw, InvisibleParentHidesItsSubtree)
{
    std::vector<std::string> journal;
    DelegateProbe probe{&journal, ""};
    ProbeLayer root{"r", &journal}, hidden{"h", &journal}, child{"c", &journal}, shown{"s", &journal};
    root.AddChild(&hidden);
    root.AddChild(&shown);
    hidden.AddChild(&child);
    // The delegate shows that invisibility is tested before anything else: no "pre:h" may appear,
    // nor the draw of the visible child below.
    hidden.SetPreDrawDelegate(Bind(&probe, &DelegateProbe::Pre));
    hidden.SetVisible(false);
    ASSERT_EQ(root.DrawTree(nullptr), CV_OK);
    EXPECT_EQ(journal, (std::vector<std::string>{"r", "s"}));
    hidden.RemoveAllChildren(false, false);
    root.RemoveAllChildren(false, false);
}

// [SECTION] Boxes

void ExpectBox(const math::AABB& got, const math::AABB& want, float tolerance = 1e-3f)
{
    ExpectPoint(got.min, want.min, tolerance);
    ExpectPoint(got.max, want.max, tolerance);
}

// Checks three boxes of one layer: its own content, its content merged with its child's, and that
// merged box carried into the parent's space by the layer's transform.
TEST(LayerBoxes, ContentSubtreeAndParentSpace)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    struct Case
    {
        const char* what;
        std::function<void(Layer&)> transform;
        math::AABB parentBox;
    };
    // Content (0, 0, 0)-(100, 50, 0) and a child box reaching z = 5; the layer carries them into
    // its parent's space.
    const Case cases[] = {
        {"untransformed", [](Layer&) {}, {{0, 0, 0}, {100, 50, 5}}},
        {"scale", [](Layer& l) { l.SetScale(2, 3, 1); }, {{0, 0, 0}, {200, 150, 5}}},
        {"mirrored scale stays ordered", [](Layer& l) { l.SetScale(-1, 1, 1); }, {{-100, 0, 0}, {0, 50, 5}}},
        {"position", [](Layer& l) { l.SetPosition(10, -20, 1); }, {{10, -20, 1}, {110, 30, 6}}},
        {"scale then position",
         [](Layer& l) { l.SetScale(2, 2, 1), l.SetPosition(10, 10, 0); },
         {{10, 10, 0}, {210, 110, 5}}},
        // Four turned corners: (0, 0), (100c, 100s), (100c - 50s, 100s + 50c), (-50s, 50c).
        {"z rotation by 0.5",
         [](Layer& l) { l.SetRotationZ(0.5f); },
         {{-50 * s, 0, 0}, {100 * c, 100 * s + 50 * c, 5}}},
        {"z rotation under the threshold",
         [](Layer& l) { l.SetRotationZ(1e-4f); },
         {{0, 0, 0}, {100, 50, 5}}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Layer root;
        ProbeLayer l, child;
        l.SetContent({{0, 0, 0}, {100, 50, 0}});
        child.SetContent({{10, 10, 5}, {20, 20, 5}});
        root.AddChild(&l);
        l.AddChild(&child);
        k.transform(l);
        EXPECT_TRUE(root.UpdateBBoxTree());
        ExpectBox(l.GetContentBBox(), {{0, 0, 0}, {100, 50, 0}});
        // The child's box lies inside the content in x and y and adds only its depth, so the merge
        // just raises the top z from 0 to 5.
        ExpectBox(l.GetSubtreeBBox(), {{0, 0, 0}, {100, 50, 5}});
        // In the threshold case the turn must be ignored altogether: applying 1e-4 would push the
        // upper y to about 50.01, well outside the tolerance of 0.001.
        ExpectBox(l.GetParentBBox(), k.parentBox);
        l.RemoveAllChildren(false, false);
        root.RemoveAllChildren(false, false);
    }
}

TEST(LayerBoxes, XRotationCarriesAllEightCorners)
{
    Layer l;
    ProbeLayer content;
    content.SetContent({{0, 0, 0}, {100, 50, 10}});
    l.AddChild(&content);
    l.SetRotationX(0.5f);
    ASSERT_TRUE(l.UpdateBBoxTree());
    // The expected box is built independently, by turning every corner with a plain rotation
    // matrix and merging the results.
    math::Matrix4 m;
    m.SetRotation({0.5f, 0, 0});
    math::AABB want = math::AABB::Empty();
    for (int i = 0; i < 8; ++i)
        want.Merge(m.TransformedPoint(content.GetContentBBox().GetCorner(i)));
    ExpectBox(l.GetParentBBox(), want);
    // A turn about x mixes y and z: the box grows beyond what the four flat corners give.
    EXPECT_GT(l.GetParentBBox().max.y - l.GetParentBBox().min.y, 50 * std::cos(0.5f) + 1);
    // The turn is about x, so the extent along that axis stays at 100.
    EXPECT_NEAR(l.GetParentBBox().max.x, 100, 1e-3);
    l.RemoveAllChildren(false, false);
}

// UpdateBBoxTree returns whether anything below or at the layer had to be rebuilt. The measure
// counts show that the work stays local: a changed leaf leaves its cousin alone, and a moved layer
// keeps its children's measured content.
TEST(LayerBoxes, UpdateReportsWhereSomethingChanged)
{
    Layer root, middle;
    ProbeLayer leaf, other;
    leaf.SetContent({{0, 0, 0}, {10, 10, 0}});
    other.SetContent({{0, 0, 0}, {5, 5, 0}});
    root.AddChild(&middle);
    root.AddChild(&other);
    middle.AddChild(&leaf);
    EXPECT_TRUE(root.UpdateBBoxTree()) << "first update";
    EXPECT_FALSE(root.UpdateBBoxTree()) << "nothing changed";

    leaf.SetContent({{0, 0, 0}, {30, 10, 0}});
    EXPECT_TRUE(root.UpdateBBoxTree()) << "a leaf changed";
    EXPECT_FLOAT_EQ(root.GetParentBBox().max.x, 30);
    EXPECT_EQ(other.measures, 1);

    middle.SetPosition(100, 0, 0);
    EXPECT_TRUE(root.UpdateBBoxTree()) << "a middle layer moved";
    // The leaf's right edge at 30 moves by the middle layer's 100, far past the other leaf's 5.
    EXPECT_FLOAT_EQ(root.GetParentBBox().max.x, 130);
    EXPECT_EQ(leaf.measures, 2) << "the leaf was not measured again";
    // The move affects the middle layer's box in its parent, not the leaf's, so the leaf has
    // nothing left to update.
    EXPECT_FALSE(leaf.UpdateBBoxTree());

    // An empty subtree gives an empty parent-space box.
    Layer empty;
    // A position must not turn an empty box into one that covers the point (5, 5).
    empty.SetPosition(5, 5, 0);
    EXPECT_TRUE(empty.UpdateBBoxTree());
    EXPECT_TRUE(empty.GetParentBBox().IsEmpty());
    middle.RemoveAllChildren(false, false);
    root.RemoveAllChildren(false, false);
}

// Moving a child must invalidate the parent it leaves as well as the one it joins, or the old
// parent would keep a box around nothing. The child's own content is untouched by linking, so it
// is measured once in the whole test.
TEST(LayerBoxes, LinkingAndUnlinkingRebuildTheParentsBoxes)
{
    ProbeLayer child;
    child.SetContent({{0, 0, 0}, {10, 10, 0}});
    child.UpdateBBoxTree();
    // A measured child under a new parent, then moved to another one, then removed.
    Layer first, second;
    first.AddChild(&child);
    EXPECT_TRUE(first.UpdateBBoxTree());
    EXPECT_FLOAT_EQ(first.GetParentBBox().max.x, 10);
    second.InsertChild(&child, 0);
    EXPECT_TRUE(first.UpdateBBoxTree());
    EXPECT_TRUE(first.GetParentBBox().IsEmpty());
    EXPECT_TRUE(second.UpdateBBoxTree());
    EXPECT_FLOAT_EQ(second.GetParentBBox().max.x, 10);
    second.RemoveChild(&child);
    EXPECT_TRUE(second.UpdateBBoxTree());
    EXPECT_TRUE(second.GetParentBBox().IsEmpty());
    EXPECT_EQ(child.measures, 1);
}

// [SECTION] Points

TEST(LayerPoints, ParentToLocalUndoesLocalToParent)
{
    // The cases stay with turns about z and points at z = 0; layers turned about x are treated
    // differently, as the next test shows.
    struct Case
    {
        const char* what;
        math::Point3 position, rotation, scale;
    };
    const Case cases[] = {
        {"scale", {0, 0, 0}, {0, 0, 0}, {2, 0.5f, 1}},
        {"z rotation", {0, 0, 0}, {0, 0, 0.5f}, {1, 1, 1}},
        {"all three", {30, -7, 0}, {0, 0, -1.2f}, {3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Layer l;
        l.SetPosition(c.position);
        l.SetRotation(c.rotation);
        l.SetScale(c.scale);
        for (const math::Point3& p :
             {math::Point3(0, 0, 0), math::Point3(12, -5, 0), math::Point3(-3, 40, 0)})
            ExpectPoint(l.ParentToLocal(l.LocalToParent(p)), p);
        // The local point agrees with the world transform the drawing uses.
        l.UpdateWorldTransform();
        // The layer has no parent, so its parent's space is the world and the two results can be
        // compared directly.
        ExpectPoint(l.LocalToParent({12, -5, 0}), World(l, {12, -5, 0}));
    }
}

TEST(LayerPoints, SceneToLocalWalksUpAndPassesTiltedLayers)
{
    Layer top, tilted, bottom;
    top.AddChild(&tilted);
    tilted.AddChild(&bottom);
    top.SetPosition(100, 0, 0);
    tilted.SetRotationX(0.5f);
    tilted.SetPosition(7, 7, 0);
    bottom.SetScale(2, 2, 1);
    math::Point3 out;
    // The bottom layer's own step first, the tilted one passes, then the top's.
    Layer::SceneToLocal(&bottom, {120, 40, 0}, out);
    // (120, 40) is halved by the bottom scale to (60, 20) and then loses the top's 100, giving
    // (-40, 20). The tilted layer is skipped whole, its position of (7, 7) included.
    ExpectPoint(out, {-40, 20, 0});
    tilted.SetRotationX(0);
    Layer::SceneToLocal(&bottom, {120, 40, 0}, out);
    // With the tilt gone, the middle position counts again: (60, 20) becomes (53, 13) and then
    // (-47, 13).
    ExpectPoint(out, {-47, 13, 0});
    tilted.RemoveAllChildren(false, false);
    top.RemoveAllChildren(false, false);
}

TEST(LayerPoints, CompareDepthByWorldZ)
{
    Layer root, a, b;
    root.AddChild(&a);
    root.AddChild(&b);
    a.SetPosition(0, 0, 1);
    b.SetPosition(0, 0, 2);
    // The comparison reads world transforms, so both children must be refreshed after the moves;
    // the recursive call on the root does that for them.
    root.RefreshTransforms(true);
    EXPECT_TRUE(Layer::CompareDepth(&a, &b));
    EXPECT_FALSE(Layer::CompareDepth(&b, &a));
    root.RemoveAllChildren(false, false);
}

} // namespace
} // namespace layer::test

#include "Corvane/Core/App/Application.h"

// The font code reaches the application for its scale; these tests run without one.
app::Application* app::CreateApplication()
{
    return nullptr;
}
