/*
 * Tests how scene data drives layers, from a single animated object up to a whole scene. LayerAnim
 * evaluates an object's envelopes at a time and writes the results to one layer, and
 * AnimController runs a list of such animations at its clock's time. SceneLWLayer makes a layer
 * per object, links parents, poses them when the time changes and draws them by depth. The last
 * tests cover what happens to those layers when the data is replaced or when somebody else deletes
 * them.
 */
#include "Corvane/Core/Animation/AnimController.h"
#include "Corvane/Core/Animation/MeshLWLayer.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"

#include "AnimTestSupport.h"
#include "Corvane/Core/Layer/LayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace animation::test
{
namespace
{

// A single key is enough, as a curve with one key has that key's value before and after it.
Envelope Constant(float v)
{
    Envelope e;
    Envelope::tagEnvKey k;
    k.value = v;
    e.keys.push_back(k);
    return e;
}

// An envelope without keys evaluates to 0. That is the default for position and rotation but would
// shrink the layer to nothing, so the scales are set to 1 and the pose equals a fresh layer's.
AnimObjectData Posed()
{
    AnimObjectData o(nullptr);
    for (int c : {CHANNEL_SCALE_X, CHANNEL_SCALE_Y, CHANNEL_SCALE_Z})
        o.channels[c] = Constant(1.0f);
    return o;
}

TEST(LayerAnim, DissolveBecomesAlpha)
{
    struct Case
    {
        float dissolve, alpha;
    };
    // Alpha is 1 - dissolve, held within 0 and 1: 0.25 gives 0.75, 1.5 would give -0.5 and gives
    // 0, and -1 would give 2 and gives 1. NaN counts as not dissolved, so a broken curve leaves
    // the layer visible.
    const Case cases[] = {{0.0f, 1.0f}, {0.25f, 0.75f}, {1.5f, 0.0f}, {-1.0f, 1.0f}, {std::nanf(""), 1.0f}};
    for (const Case& c : cases)
    {
        AnimObjectData o = Posed();
        o.channels[CHANNEL_DISSOLVE] = Constant(c.dissolve);
        layer::Layer l;
        LayerAnim anim(&l, &o);
        EXPECT_EQ(anim.Apply(0), CV_OK);
        EXPECT_EQ(l.GetAlpha(), c.alpha) << c.dissolve;
        EXPECT_FALSE(l.IsTransformSet()) << "alpha marks nothing, and the pose equals the defaults";
    }
}

TEST(LayerAnim, ChannelsReachTheirFieldsAndColoursAreClamped)
{
    AnimObjectData o = Posed();
    // Channels 0 to 8 in order: position x, y, z, then heading, pitch and the turn about z, then
    // scale x, y, z. The nine values differ, so two swapped channels would show.
    const float values[] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 6};
    for (int c = 0; c < 9; ++c)
        o.channels[c] = Constant(values[c]);
    // Colour envelopes are optional and absent by default. The first three are red, green and
    // blue, the fourth is the tint amount; here three of the four lie outside 0 to 1.
    o.colorEnvelopes = std::make_unique<std::array<Envelope, 4>>();
    (*o.colorEnvelopes)[0] = Constant(0.25f);
    (*o.colorEnvelopes)[1] = Constant(2.0f);
    (*o.colorEnvelopes)[2] = Constant(-1.0f);
    (*o.colorEnvelopes)[3] = Constant(1.5f);
    layer::Layer l;
    l.SetColor(0, 0, 0, 0.5f);
    LayerAnim anim(&l, &o);
    EXPECT_EQ(anim.Apply(0), CV_OK);
    EXPECT_EQ(l.GetPosition(), math::Point3(1, 2, 3));
    // Heading is the turn about y, pitch about x.
    EXPECT_EQ(l.GetRotation(), math::Point3(0.2f, 0.1f, 0.3f));
    EXPECT_EQ(l.GetScale(), math::Point3(4, 5, 6));
    EXPECT_TRUE(l.IsTransformSet());
    // The boxes were computed for the old transform, so a changed pose has to mark them as out of
    // date.
    EXPECT_FALSE(l.AreBBoxesValid());
    EXPECT_EQ(l.GetColor().r, 0.25f);
    EXPECT_EQ(l.GetColor().g, 1.0f);
    EXPECT_EQ(l.GetColor().b, 0.0f);
    EXPECT_EQ(l.GetColor().a, 0.5f) << "the colour's alpha is the layer's own";
    EXPECT_EQ(l.GetTintAmount(), 1.0f);
}

TEST(AnimController, AppliesInOrderAtTheClocksTimeAndStopsAtTheFirstError)
{
    // Notes the time it is given and returns a fixed result, so the list shows which animations
    // ran and when.
    struct Probe : Anim
    {
        Probe(std::vector<float>* seen, CVResultEnum result) : seen(seen), result(result) {}
        CVResultEnum Apply(float time) override
        {
            seen->push_back(time);
            return result;
        }
        std::vector<float>* seen;
        CVResultEnum result;
    };
    TimeController clock;
    // The clock adds its steps up: 0.25 + 0.5 = 0.75, exact in a float, so the times can be
    // compared for equality.
    clock.UpdateTime(0.25f);
    clock.UpdateTime(0.5f);
    AnimController controller(&clock);
    std::vector<float> seen;
    controller.Add(new Probe(&seen, CV_OK));
    controller.Add(new Probe(&seen, CV_FAIL));
    controller.Add(new Probe(&seen, CV_OK));
    EXPECT_EQ(controller.Apply(), CV_FAIL);
    // Two entries: the failing probe ran, the one after it did not.
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 0.75f}));
    controller.DeleteAll();
    EXPECT_TRUE(controller.GetAnims().empty());
    EXPECT_EQ(controller.Apply(), CV_OK);
}

class SceneLayers : public layer::test::FakeFrame
{
protected:
    // The scenes are locals of the tests and gone by now, so data still counted here would be a
    // handle that a layer failed to give back.
    void TearDown() override
    {
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<AnimData>(), 0u);
        EXPECT_TRUE(render.GetTextures().empty());
    }
    resource::ResPtr<AnimData> Load(const char* name)
    {
        CVResultEnum r;
        resource::ResPtr<AnimData> data = LoadFixture<AnimData>(name, &render, &r);
        EXPECT_EQ(r, CV_OK) << name;
        return data;
    }
    // The x at which each quad's first vertex reached the device; quads of one picture drawn one
    // after the other replay as one device draw.
    std::vector<float> DrawnX()
    {
        std::vector<float> xs;
        // A quad has four vertices, so every fourth one starts a new quad. Adding 0.5 takes back
        // the half pixel that drawing subtracts.
        for (const auto& d : render.draws)
            for (size_t i = 0; i < d.vertices.size(); i += 4)
                xs.push_back(d.vertices[i].x + 0.5f);
        return xs;
    }
};

TEST_F(SceneLayers, DrawsByDepthAndSkipsTheFadedAndTheFront)
{
    layer::SceneLWLayer scene;
    // The handle passed in is a temporary, so from here on the scene itself keeps the data loaded.
    ASSERT_EQ(scene.SetAnimData(Load("cards.scn")), CV_OK);
    ASSERT_EQ(scene.GetObjectLayers().size(), 6u);
    EXPECT_NE(dynamic_cast<layer::MeshLWLayer*>(scene.GetObjectLayers()[0]), nullptr);
    EXPECT_EQ(scene.GetEndTime(), 4.0f);
    // The scene draws whatever its own visibility says.
    scene.SetVisible(false);
    Frame([&](render::Graphics& g) { EXPECT_EQ(scene.DrawTree(&g), CV_OK); });
    // z -3 (x 30), -2 (x 20), -1 (x 10), 0 (x 0); the faded one (x 40) and the one at z 0.5 (x 50)
    // are not drawn.
    EXPECT_EQ(DrawnX(), (std::vector<float>{30, 20, 10, 0}));
}

TEST_F(SceneLayers, ParentsLinkLaterObjectsAndBadParentsHangBelowTheScene)
{
    {
        layer::SceneLWLayer scene;
        ASSERT_EQ(scene.SetAnimData(Load("plain.scn")), CV_OK);
        const auto& objects = scene.GetObjectLayers();
        ASSERT_EQ(objects.size(), 5u);
        EXPECT_EQ(objects[0]->GetParent(), objects[1]) << "the parent comes after its child in the file";
        EXPECT_EQ(objects[1]->GetParent(), &scene);
        // Five objects, one of them hanging below another, leave four directly below the scene.
        EXPECT_EQ(scene.GetChildren().size(), 4u);
        EXPECT_FALSE(objects[2]->IsInheritAlpha()) << "own alpha";
        EXPECT_TRUE(objects[4]->IsInheritAlpha()) << "a flag word of 2 is off";
        // Posed at 0, not at the data's start time 0.5.
        EXPECT_EQ(objects[0]->GetPosition().x, 0.0f);
        EXPECT_EQ(objects[1]->GetPosition().x, 100.0f);
        EXPECT_EQ(scene.SetTime(0.5f), CV_OK);
        EXPECT_EQ(objects[0]->GetPosition().x, 5.0f);
        // The world transforms are brought up to date before one is read. The child's own 5 on top
        // of its parent's 100 gives 105.
        scene.RefreshTransforms(true);
        math::Point3 world;
        objects[0]->GetWorldTransform().TransformPoint(math::Point3(), world);
        EXPECT_EQ(world.x, 105.0f);
    }
    for (const char* name : {"parent_past.scn", "cycle.scn"})
    {
        SCOPED_TRACE(name);
        layer::SceneLWLayer scene;
        ASSERT_EQ(scene.SetAnimData(Load(name)), CV_OK);
        // A parent number past the last object names no layer, and a chain that closes on itself
        // has no way up to the scene, so both fall back to the scene and still get drawn.
        for (layer::Layer* l : scene.GetObjectLayers())
            EXPECT_EQ(l->GetParent(), &scene);
        Frame([&](render::Graphics& g) { EXPECT_EQ(scene.DrawTree(&g), CV_OK); });
    }
}

TEST_F(SceneLayers, TheClockRunsOnlyWhilePlaying)
{
    layer::SceneLWLayer scene;
    ASSERT_EQ(scene.SetAnimData(Load("plain.scn")), CV_OK);
    layer::Layer* child = scene.GetObjectLayers()[0];
    // Without playing, the update passes no time on and the pose stays. The child moves 10 units a
    // second, so 2 * 0.25 s of playing puts it at 5.
    EXPECT_EQ(scene.Update(0.5f), CV_OK);
    EXPECT_EQ(scene.GetTime(), 0.0f);
    EXPECT_EQ(child->GetPosition().x, 0.0f);
    scene.SetPlaying(true);
    EXPECT_EQ(scene.Update(0.25f), CV_OK);
    EXPECT_EQ(scene.Update(0.25f), CV_OK);
    EXPECT_EQ(scene.GetTime(), 0.5f);
    EXPECT_EQ(child->GetPosition().x, 5.0f);
    EXPECT_EQ(scene.Update(10.0f), CV_OK);
    EXPECT_EQ(scene.GetTime(), 10.5f) << "no stop at the end time";
    scene.SetPlaying(false);
    // Setting the time poses the objects at once, without an update and while the clock stands
    // still.
    EXPECT_EQ(scene.SetTime(0.25f), CV_OK);
    EXPECT_EQ(child->GetPosition().x, 2.5f);
}

TEST_F(SceneLayers, ASecondDataReplacesTheObjectLayers)
{
    layer::SceneLWLayer scene;
    ASSERT_EQ(scene.SetAnimData(Load("cards.scn")), CV_OK);
    ASSERT_EQ(scene.SetAnimData(Load("plain.scn")), CV_OK);
    EXPECT_EQ(scene.GetObjectLayers().size(), 5u);
    EXPECT_EQ(scene.GetChildren().size(), 4u);
    // A child that is not among the current object layers would be left over from the first data.
    for (layer::Layer* l : scene.GetChildren())
        EXPECT_NE(std::find(scene.GetObjectLayers().begin(), scene.GetObjectLayers().end(), l),
                  scene.GetObjectLayers().end());
    EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<lightwave::MeshLibrary>(), 0u)
        << "the first data and its library went with its layers";
    EXPECT_EQ(scene.SetTime(1.0f), CV_OK);
    Frame([&](render::Graphics& g) { EXPECT_EQ(scene.DrawTree(&g), CV_OK); });
    EXPECT_TRUE(render.draws.empty()) << "plain objects draw nothing";
}

TEST_F(SceneLayers, ObjectLayersAreDeletedOnceWhoeverDeletesThem)
{
    // A user that removes and deletes the whole subtree first (and then only sets a new data or
    // deletes the scene layer) leaves it nothing to delete again; one that takes a layer out keeps it.
    auto scene = std::make_unique<layer::SceneLWLayer>();
    ASSERT_EQ(scene->SetAnimData(Load("plain.scn")), CV_OK);
    // Object 3 hangs directly below the scene, so removing it from the scene takes it out of the
    // tree and makes it the test's to delete.
    layer::Layer* taken = scene->GetObjectLayers()[3];
    scene->RemoveChild(taken);
    scene->RemoveAllChildren(true, true);
    // Replacing the data makes the scene clear its old object layers, which are already deleted.
    // There is no value to check: a second delete would show as a crash or in a memory checker.
    ASSERT_EQ(scene->SetAnimData(Load("cards.scn")), CV_OK);
    scene.reset();
    // Deleted after the scene, which shows that the scene's end left the removed layer alone.
    delete taken;
}

} // namespace
} // namespace animation::test
